#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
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

} // namespace

QString FileSaveFailure::cause() const
{
    const QString text = storageFaultText(fault, where);
    return text.isEmpty() ? QStringLiteral("写入时出错") : text;
}

QString FileSaveFailure::message() const
{
    return QStringLiteral("文件“%1”未能保存：%2").arg(QDir::toNativeSeparators(fileName), cause());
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
    const int fd = ::open(from.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = complete ? errno : error;
        complete = false;
    } else {
        if (!complete && error == 0)
            error = errorAtEnd(fd);
        if (complete && ::fsync(fd) != 0) {
            error = errno;
            complete = false;
        }
        ::close(fd);
    }
    if (complete && ::rename(from.constData(), QFile::encodeName(fileName).constData()) != 0) {
        error = errno;
        complete = false;
    }
    if (complete)
        return {};
    QFile::remove(finished);
    return failureOf(fileName, error);
}

} // namespace qz
