#include "platform/StorageFault.h"

#include <QDir>

#include <cerrno>

namespace qz {

StorageFault storageFaultOfErrno(int error)
{
    switch (error) {
    case 0:
        return StorageFault::None;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return StorageFault::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return StorageFault::NotWritable;
    default:
        return StorageFault::Other;
    }
}

StorageFault storageFaultOfEngineText(const QString &text)
{
    if (text.isEmpty())
        return StorageFault::None;
    if (text.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("could not extend file"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("Disk quota exceeded"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("File too large"), Qt::CaseInsensitive))
        return StorageFault::DiskFull;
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
    const QString place = QDir::toNativeSeparators(where);
    switch (fault) {
    case StorageFault::DiskFull:
        return place.isEmpty() ? QStringLiteral("磁盘已满,没有剩余空间")
                               : QStringLiteral("“%1”所在的磁盘已满,没有剩余空间").arg(place);
    case StorageFault::NotWritable:
        return place.isEmpty() ? QStringLiteral("文件不能写入(只读或没有写入权限)")
                               : QStringLiteral("“%1”不能写入(只读或没有写入权限)").arg(place);
    case StorageFault::None:
    case StorageFault::Other:
        break;
    }
    return QString();
}

} // namespace qz
