#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

namespace {

// The file or folder a cause names: a full disk and a size limit are the
// folder's, a refused write the file's when it exists and cannot be
// written, else its folder's.
QString placeOf(StorageFault fault, const QString &fileName)
{
    const QFileInfo info(fileName);
    if (fault == StorageFault::NotWritable && info.exists() && !info.isWritable())
        return fileName;
    if (namesCause(fault))
        return info.absolutePath();
    return fileName;
}

// Why a write into `fd` cannot go on, found by trying one more byte at its
// end (the file is dropped anyway): the error the writer met earlier and
// whose number is gone meanwhile.
int errorAtEnd(int fd)
{
    if (fd < 0)
        return 0;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        return errno;
    errno = 0;
    return ::pwrite(fd, "", 1, end) == 1 ? 0 : errno;
}

FileSaveFailure failureOf(const QString &fileName, int error)
{
    FileSaveFailure f;
    f.fileName = fileName;
    f.fault = storageFaultOfErrno(error);
    if (f.fault == StorageFault::None)
        f.fault = StorageFault::Other;
    f.where = placeOf(f.fault, fileName);
    return f;
}

// The failure as it concerns `fileName`, whose bytes were being written
// under another name.
FileSaveFailure failureFor(FileSaveFailure failure, const QString &fileName)
{
    failure.fileName = fileName;
    failure.where = placeOf(failure.fault, fileName);
    return failure;
}

// Gives the open file `fd` the mode of the file `replaced` it is to take
// the place of (none when there is no such file); the error number or 0.
int takeModeOf(const QByteArray &replaced, int fd)
{
    struct stat st {};
    if (::stat(replaced.constData(), &st) != 0)
        return 0;
    return ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}

// Keeps the earlier `file` at `aside`: a second name for it where the file
// system has them, else a whole copy with its mode. Empty when kept.
FileSaveFailure keepAside(const QString &file, const QString &aside)
{
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0)
        return {};
    QFile original(file);
    errno = 0;
    if (!original.open(QIODevice::ReadOnly))
        return failureOf(file, errno ? errno : EIO);
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError)
        return failureOf(file, EIO);
    const FileSaveFailure copied = WholeFile::save(aside, bytes);
    if (!copied.failed())
        QFile::setPermissions(aside, original.permissions());
    return copied;
}

} // namespace

QString FileSaveFailure::cause() const
{
    const QString text = storageFaultText(fault, where);
    return text.isEmpty() ? QStringLiteral("写入时出错") : text;
}

QString FileSaveFailure::message() const
{
    return fileNotSavedText(QStringList{fileName} + together, cause());
}

QString fileNotSavedText(const QStringList &fileNames, const QString &why)
{
    QStringList names;
    for (const QString &name : fileNames)
        names << QStringLiteral("“%1”").arg(QDir::toNativeSeparators(name));
    const QString last = names.isEmpty() ? QString() : names.takeLast();
    const QString all = names.isEmpty() ? last : names.join(QStringLiteral("、")) + QStringLiteral("和") + last;
    return QStringLiteral("文件%1未能保存：%2").arg(all, why);
}

WholeFile::WholeFile(const QString &fileName) : m_fileName(fileName), m_file(fileName) {}

WholeFile::~WholeFile()
{
    if (!m_done)
        m_file.cancelWriting();
}

bool WholeFile::open()
{
    errno = 0;
    if (m_file.open(QIODevice::WriteOnly)) {
        m_checked.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        return true;
    }
    int error = errno;
    // The temporary file is made in the folder; a file that exists is
    // replaced only when it may be written.
    const QFileInfo info(m_fileName);
    const QFileInfo folder(info.absolutePath());
    if ((info.exists() && !info.isWritable()) || (folder.isDir() && !folder.isWritable()))
        error = EACCES;
    fail(error);
    m_done = true;
    return false;
}

bool WholeFile::write(const QByteArray &bytes)
{
    return m_checked.write(bytes) == bytes.size();
}

qint64 WholeFile::CheckedWrites::writeData(const char *data, qint64 size)
{
    if (m_owner.m_failure.failed())
        return -1;
    errno = 0;
    const qint64 written = m_owner.m_file.write(data, size);
    if (written != size)
        m_owner.fail(errno ? errno : errorAtEnd(m_owner.m_file.handle()));
    return written;
}

void WholeFile::fail(int error)
{
    if (m_failure.failed())
        return;
    if (error == 0 && m_file.error() == QFileDevice::ResourceError)
        error = ENOSPC; // Qt's own name for a full disk
    m_failure = failureOf(m_fileName, error);
}

bool WholeFile::commit()
{
    if (m_done)
        return !m_failure.failed();
    if (!m_failure.failed() && m_file.error() != QFileDevice::NoError)
        fail(errorAtEnd(m_file.handle()));
    if (!m_failure.failed()) {
        errno = 0;
        if (!m_file.flush())
            fail(errno ? errno : errorAtEnd(m_file.handle()));
    }
    // What the disk did not take shows at the latest when it is synced.
    if (!m_failure.failed() && ::fsync(m_file.handle()) != 0)
        fail(errno);
    m_done = true;
    m_checked.close();
    if (m_failure.failed()) {
        m_file.cancelWriting();
        m_file.commit(); // discards the temporary file
        return false;
    }
    errno = 0;
    if (!m_file.commit()) {
        fail(errno);
        return false;
    }
    return true;
}

void WholeFile::cancel()
{
    if (m_done)
        return;
    m_checked.close();
    m_file.cancelWriting();
    m_file.commit();
    m_done = true;
}

FileSaveFailure WholeFile::save(const QString &fileName, const QByteArray &bytes)
{
    WholeFile file(fileName);
    if (file.open() && file.write(bytes))
        file.commit();
    else
        file.cancel();
    return file.failure();
}

bool WholeFile::save(const QString &fileName, const QByteArray &bytes, QString *error)
{
    const FileSaveFailure failure = save(fileName, bytes);
    if (failure.failed() && error)
        *error = failure.message();
    return !failure.failed();
}

FileSaveFailure WholeFile::place(const QString &finished, const QString &fileName, bool complete, int written)
{
    int error = complete ? 0 : written;
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray into = QFile::encodeName(replacedFile(fileName));
    const int fd = ::open(from.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = complete ? errno : error;
        complete = false;
    } else {
        if (!complete && error == 0)
            error = errorAtEnd(fd);
        if (complete && ((error = takeModeOf(into, fd)) != 0 || ::fsync(fd) != 0)) {
            error = error ? error : errno;
            complete = false;
        }
        ::close(fd);
    }
    if (complete && ::rename(from.constData(), into.constData()) != 0) {
        error = errno;
        complete = false;
    }
    if (complete)
        return {};
    QFile::remove(finished);
    return failureOf(fileName, error);
}

FileSaveFailure WholeFile::saveTogether(const QList<std::pair<QString, QByteArray>> &files)
{
    QStringList names;
    for (const auto &file : files)
        names << file.first;
    const auto naming = [&names](FileSaveFailure failure) {
        for (const QString &name : names)
            if (name != failure.fileName)
                failure.together << name;
        return failure;
    };
    const auto removeAll = [](const QStringList &paths) {
        for (const QString &path : paths)
            if (!path.isEmpty())
                QFile::remove(path);
    };

    QStringList parts;
    for (const auto &[name, bytes] : files) {
        const QString part = partBeside(name);
        const FileSaveFailure failure = save(part, bytes);
        if (failure.failed()) {
            removeAll(parts);
            return naming(failureFor(failure, name));
        }
        parts << part;
    }

    // The earlier file of each one put in place (empty: there was none).
    QStringList earlier;
    const auto putBack = [&] {
        for (qsizetype i = earlier.size() - 1; i >= 0; --i) {
            const QString placed = replacedFile(names.at(i));
            if (earlier.at(i).isEmpty())
                QFile::remove(placed);
            else
                ::rename(QFile::encodeName(earlier.at(i)).constData(), QFile::encodeName(placed).constData());
        }
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString replaced = replacedFile(names.at(i));
        QString aside;
        // The last one needs no copy: when it cannot be put in place it stays.
        if (i + 1 < parts.size() && QFileInfo::exists(replaced)) {
            aside = partBeside(names.at(i));
            const FileSaveFailure kept = keepAside(replaced, aside);
            if (kept.failed()) {
                QFile::remove(aside);
                removeAll(parts.mid(i));
                putBack();
                return naming(failureFor(kept, names.at(i)));
            }
        }
        const FileSaveFailure failure = place(parts.at(i), names.at(i), true);
        if (failure.failed()) {
            QFile::remove(aside);
            removeAll(parts.mid(i + 1));
            putBack();
            return naming(failure);
        }
        earlier << aside;
    }
    removeAll(earlier);
    return {};
}

QString WholeFile::replacedFile(const QString &fileName)
{
    // As QSaveFile follows links, to where the last one leads even when no
    // file is there yet.
    QFileInfo info(fileName);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

QString WholeFile::partBeside(const QString &fileName, const QString &suffix)
{
    const QFileInfo replaced(replacedFile(fileName));
    return replaced.absoluteDir().filePath(QStringLiteral(".%1.%2.part%3")
                                               .arg(replaced.fileName())
                                               .arg(QRandomGenerator::global()->generate(), 0, 16)
                                               .arg(suffix));
}

} // namespace qz
