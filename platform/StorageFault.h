#pragma once

#include <QString>

namespace qz {

// Why a file or a database file could not be written, as far as the shop's
// staff can act on it: the disk has no room left, the file grew past the
// size its place allows (a FAT stick's 4 GB, a limit of the account), the
// file or its folder cannot be written (read-only, no permission), or the
// database server that writes it refused the connection or the login.
// Everything else is Other and keeps the message its caller has.
enum class StorageFault { None, DiskFull, FileTooLarge, NotWritable, ServerRefused, Other };

// From an operating-system error number (errno): ENOSPC and EDQUOT are
// DiskFull, EFBIG FileTooLarge; EROFS, EACCES and EPERM NotWritable; 0 None.
StorageFault storageFaultOfErrno(int error);

// From a database engine's or a client tool's text: SQLite's "database or
// disk is full" and PostgreSQL's "No space left on device" / "could not
// extend file" are DiskFull; the system's "File too large" FileTooLarge; a
// connection or login the server's client library reports refused
// ("connection to server ... failed", a failed password) ServerRefused,
// whatever the system's words behind it; SQLite's "attempt to write a
// readonly database", a read-only file system and the system's "Permission
// denied" otherwise NotWritable.
StorageFault storageFaultOfEngineText(const QString &text);

// The cause in words a cashier understands, naming `where` (a file or a
// folder; the server for ServerRefused) when given; empty for None and
// Other.
QString storageFaultText(StorageFault fault, const QString &where = QString());

// Whether the fault is one the staff can act on (every one but None and
// Other).
inline bool namesCause(StorageFault fault)
{
    return fault != StorageFault::None && fault != StorageFault::Other;
}

// Why a file cannot grow past its end now, found by writing one byte there
// (and taking it back): FileTooLarge when the file is at the size its place
// allows, DiskFull when the disk has no room; None when it could grow, or
// when there is no such file. For a write that failed with a bare "disk I/O
// error" or "disk is full" after the writer lost the error number.
StorageFault probeFileEnd(const QString &file);

} // namespace qz
