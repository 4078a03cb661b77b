#pragma once

#include <QString>

namespace qz {

// Why a file or a database file could not be written, as far as the shop's
// staff can act on it: the disk has no room left, or the file or its folder
// cannot be written (read-only, no permission). Everything else is Other and
// keeps the message its caller has.
enum class StorageFault { None, DiskFull, NotWritable, Other };

// From an operating-system error number (errno): ENOSPC, EDQUOT and EFBIG are
// DiskFull; EROFS, EACCES and EPERM NotWritable; 0 None.
StorageFault storageFaultOfErrno(int error);

// From a database engine's text: SQLite's "database or disk is full" and
// PostgreSQL's "No space left on device" / "could not extend file" and the
// system's "File too large" (a file past the size the account may write)
// are DiskFull; SQLite's "attempt to write a readonly database", a
// read-only file system and the system's "Permission denied" are
// NotWritable.
StorageFault storageFaultOfEngineText(const QString &text);

// The cause in words a cashier understands, naming `where` (a file or a
// folder) when given; empty for None and Other.
QString storageFaultText(StorageFault fault, const QString &where = QString());

} // namespace qz
