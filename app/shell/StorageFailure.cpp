#include "app/shell/StorageFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

namespace {

// What the probe writes: room for a save's few pages at the least.
constexpr int kProbeBytes = 64 * 1024;

const char *const kJournals[] = {"-wal", "-shm", "-journal"};

} // namespace

StorageFault probeFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(QDir(folder).filePath(
        QStringLiteral(".qz-room-%1").arg(::getpid())));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return storageFaultOfErrno(errno);
    int error = 0;
    const QByteArray block(kProbeBytes, '\0');
    qsizetype written = 0;
    while (written < block.size()) {
        const ssize_t n = ::write(fd, block.constData() + written, size_t(block.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += n;
    }
    // Some file systems tell of the missing room only when the data goes
    // to the disk.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(name.constData());
    return error ? storageFaultOfErrno(error) : StorageFault::None;
}

StorageFault probeFile(const QString &file)
{
    // Asked, not opened: closing a file the process has open elsewhere
    // would end the engine's locks on it. With the rights the process
    // writes with (its effective ones).
    if (::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), W_OK, AT_EACCESS) == 0)
        return StorageFault::None;
    return errno == ENOENT ? StorageFault::None : storageFaultOfErrno(errno);
}

namespace {

// The cause raiseStorageFailure finds, None when there is none.
StorageFault storageCauseOf(const QString &failureText, const QString &folder, bool probe, const QString &written)
{
    if (!written.isEmpty()) {
        const StorageFault atEnd = probeFileEnd(written);
        if (namesCause(atEnd))
            return atEnd;
    }
    const StorageFault said = storageFaultOfEngineText(failureText);
    if (namesCause(said))
        return said;
    if (!probe || folder.isEmpty())
        return StorageFault::None;
    const StorageFault found = probeFolder(folder);
    return namesCause(found) ? found : StorageFault::None;
}

} // namespace

void raiseStorageFailure(const QString &failureText, const QString &folder, bool probe, const QString &place,
                         const QString &written)
{
    const StorageFault cause = storageCauseOf(failureText, folder, probe, written);
    if (cause != StorageFault::None)
        throw StorageFailure(cause, place.isEmpty() ? folder : place, failureText);
}

void checkSetWritable(const QString &setFile)
{
    // Journals an earlier opening left at another mode are the program's
    // own to put right.
    keepJournalsOwnerOnly(setFile);
    for (const QString &file : {setFile, setFile + QLatin1String(kJournals[0]), setFile + QLatin1String(kJournals[1]),
                                setFile + QLatin1String(kJournals[2])}) {
        const StorageFault fault = probeFile(file);
        if (namesCause(fault))
            throw StorageFailure(fault, file);
    }
    const QString folder = QFileInfo(setFile).absolutePath();
    const StorageFault fault = probeFolder(folder);
    if (namesCause(fault))
        throw StorageFailure(fault, folder);
}

void keepJournalsOwnerOnly(const QString &setFile)
{
    for (const char *side : kJournals) {
        const QByteArray name = QFile::encodeName(setFile + QLatin1String(side));
        struct stat st;
        // Another account's file is left as it is (it cannot be changed).
        if (::stat(name.constData(), &st) == 0 && (st.st_mode & 07777) != 0600 && st.st_uid == ::geteuid())
            ::chmod(name.constData(), 0600);
    }
}

} // namespace qz
