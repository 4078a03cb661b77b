#pragma once

#include "platform/DbError.h"
#include "platform/StorageFault.h"

#include <QString>

namespace qz {

// A write of an account set, of a set made beside it or of a backup that
// failed for want of room or of the right to write: the message names the
// place and the cause in the staff's words (storageFaultText); detail()
// keeps the engine's or the system's own text for the log.
class StorageFailure : public DbError {
public:
    StorageFailure(StorageFault fault, const QString &place, const QString &detail = QString())
        : DbError(DbError::Kind::Usage, storageFaultText(fault, place)), m_fault(fault), m_place(place),
          m_detail(detail)
    {
    }
    StorageFault fault() const { return m_fault; }
    QString place() const { return m_place; }
    QString detail() const { return m_detail; }

private:
    StorageFault m_fault;
    QString m_place;
    QString m_detail;
};

// Whether a folder takes a new file now: makes a small one there, writes
// it through to the disk and removes it. None when it could; otherwise why
// not (DiskFull, NotWritable, Other).
StorageFault probeFolder(const QString &folder);

// Whether an existing file can be written; None when it can or when there
// is no such file.
StorageFault probeFile(const QString &file);

// Whether the fault is one the staff can act on (a full disk, a place that
// cannot be written).
inline bool namesCause(StorageFault fault)
{
    return fault == StorageFault::DiskFull || fault == StorageFault::NotWritable;
}

// A database server's files as the staff read them in a cause: the server
// keeps them on its own disk.
inline QString serverPlace(const QString &host)
{
    return QStringLiteral("数据库服务器 %1").arg(host.isEmpty() ? QStringLiteral("localhost") : host);
}

// After a failed write into `folder`: throws StorageFailure naming `place`
// (the folder itself when empty) when the failure's own text says the disk
// is full or the place cannot be written, or, when it says neither and
// `probe` is set, when a probe of the folder finds so (an engine may only
// say "disk I/O error"). Returns when neither finds such a cause.
void raiseStorageFailure(const QString &failureText, const QString &folder, bool probe,
                         const QString &place = QString());

// Why an embedded account set's file cannot be worked in: the file or its
// journals cannot be written (each named; journals of the program's own
// first get the set's mode, see keepJournalsOwnerOnly), or its folder
// takes no new file (the folder named). Returns when it can be.
void checkSetWritable(const QString &setFile);

// Gives the journals of an embedded set (its -wal, -shm and -journal files)
// the mode the program keeps for the set's files, readable and writable by
// the owner only: the engine makes them with the mode of the set file as it
// finds it (a set once made read-only would leave them open to everybody
// and unwritable after the set is writable again).
void keepJournalsOwnerOnly(const QString &setFile);

} // namespace qz
