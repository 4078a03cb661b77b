/*
 * Sorts storage failures into a few causes and words them for the staff. A cause comes from an
 * errno, from the text of a database engine, or from trying to lengthen the file;
 * storageFaultText() then makes the message, which is empty where no cause is known. Matching on
 * text depends on order, because one message can hold the words of several causes. Apart from the
 * probe, which touches the file for a moment, the functions work on their arguments alone.
 */
#include "platform/StorageFault.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

StorageFault storageFaultOfErrno(int error)
{
    switch (error) {
    case 0:
        return StorageFault::None;
    case ENOSPC:
    case EDQUOT:
        return StorageFault::DiskFull;
    case EFBIG:
        return StorageFault::FileTooLarge;
    case EROFS:
    case EACCES:
    case EPERM:
        return StorageFault::NotWritable;
    default:
        return StorageFault::Other;
    }
}

namespace {

// libpq's words for a connection or a login that did not come about; the
// system's text after them ("Permission denied" on the server's socket) is
// no file of the caller's.
bool refusedConnection(const QString &text)
{
    // These phrases settle it alone; "connection to server" does not, and needs a "failed" after
    // it.
    static const char *const said[] = {"could not connect to server", "password authentication failed",
                                       "no password supplied", "no pg_hba.conf entry"};
    for (const char *s : said)
        if (text.contains(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    const qsizetype at = text.indexOf(QLatin1String("connection to server"), 0, Qt::CaseInsensitive);
    // The search starts at the phrase, so a "failed" earlier in the text does not count. Without
    // one, indexOf gives -1, which is not above `at`.
    return at >= 0 && text.indexOf(QLatin1String("failed"), at, Qt::CaseInsensitive) > at;
}

} // namespace

StorageFault storageFaultOfEngineText(const QString &text)
{
    if (text.isEmpty())
        return StorageFault::None;
    // Must come before the file tests: "connection to server on socket ... failed: Permission
    // denied" would otherwise end as NotWritable.
    if (refusedConnection(text))
        return StorageFault::ServerRefused;
    if (text.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("could not extend file"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("Disk quota exceeded"), Qt::CaseInsensitive))
        return StorageFault::DiskFull;
    if (text.contains(QLatin1String("File too large"), Qt::CaseInsensitive))
        return StorageFault::FileTooLarge;
    if (text.contains(QLatin1String("readonly database"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("read-only file system"), Qt::CaseInsensitive)
        // The system's text (strerror) only: PostgreSQL's "permission denied
        // for table" is a refused privilege, not a file.
        || text.contains(QLatin1String("Permission denied"), Qt::CaseSensitive))
        return StorageFault::NotWritable;
    return StorageFault::Other;
}

QString storageFaultText(StorageFault fault, const QString &where)
{
    // An empty `where` stays empty, and the wording without a place is chosen.
    const QString place = QDir::toNativeSeparators(where);
    switch (fault) {
    case StorageFault::DiskFull:
        return place.isEmpty() ? QStringLiteral("磁盘已满,没有剩余空间")
                               : QStringLiteral("“%1”所在的磁盘已满,没有剩余空间").arg(place);
    case StorageFault::FileTooLarge:
        return place.isEmpty() ? QStringLiteral("文件太大,超出了所在位置允许的文件大小")
                               : QStringLiteral("文件太大,超出了“%1”允许的文件大小").arg(place);
    case StorageFault::NotWritable:
        return place.isEmpty() ? QStringLiteral("文件不能写入(只读或没有写入权限)")
                               : QStringLiteral("“%1”不能写入(只读或没有写入权限)").arg(place);
    case StorageFault::ServerRefused:
        return QStringLiteral("不能连接或登录%1:连接或登录被拒绝")
            .arg(place.isEmpty() ? QStringLiteral("数据库服务器") : place);
    case StorageFault::None:
    case StorageFault::Other:
        break;
    }
    return QString();
}

StorageFault probeFileEnd(const QString &file)
{
    // Opened without O_CREAT, so a missing file is not made. A file that cannot be opened for
    // writing gives None too, as its end was not tried.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return StorageFault::None;
    StorageFault fault = StorageFault::None;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        // The one byte is the literal's terminating zero, put just past the last byte: in a file
        // of 4096 bytes it goes to offset 4096, and the truncation brings the size back to 4096.
        if (::pwrite(fd, "", 1, st.st_size) == 1) {
            if (::ftruncate(fd, st.st_size) != 0)
                qWarning("%s keeps a byte more: %s", qPrintable(file), strerror(errno));
        } else {
            // errno is read at once, before close() can change it. Other errors say nothing about
            // room at the end, so they leave None.
            const StorageFault found = storageFaultOfErrno(errno);
            if (found == StorageFault::DiskFull || found == StorageFault::FileTooLarge)
                fault = found;
        }
    }
    ::close(fd);
    return fault;
}

} // namespace qz
