#pragma once

#include "platform/DbError.h"
#include "platform/StorageFault.h"

#include <QString>

namespace qz {

// A write of an account set, of a set made beside it or of a backup that
// failed for want of room, for a file too large for its place, for want of
// the right to write, or because the server refused the connection or the
// login: the message names the place and the cause in the staff's words
// (storageFaultText); detail() keeps the engine's or the system's own text
// for the log.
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
// not (DiskFull, FileTooLarge, NotWritable, Other).
StorageFault probeFolder(const QString &folder);

// Whether an existing file can be written; None when it can or when there
// is no such file.
StorageFault probeFile(const QString &file);

// A database server's files as the staff read them in a cause: the server
// keeps them on its own disk.
inline QString serverPlace(const QString &host)
{
    return QStringLiteral("数据库服务器 %1").arg(host.isEmpty() ? QStringLiteral("localhost") : host);
}

// After a failed write into `folder`: throws StorageFailure naming `place`
// (the folder itself when empty) when a cause is found, and returns when
// none is. The engine or the tool may only say "disk I/O error", or say
// "disk is full" when the file grew past the size its place allows; so the
// end of `written` (the file the write was growing, while it is still
// there) is tried first, then the failure's own text, then, when `probe`
// is set, a small file in the folder.
void raiseStorageFailure(const QString &failureText, const QString &folder, bool probe,
                         const QString &place = QString(), const QString &written = QString());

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
