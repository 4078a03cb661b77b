#pragma once

#include <QString>

namespace qz {

// Makes `file` anew (an earlier one goes), empty and readable and writable
// by its owner only, whatever the umask: files that hold the shop's data or
// a password never lie open to the computer's other accounts, not even
// while they are written. False when it cannot be made.
bool createOwnerOnlyFile(const QString &file);

} // namespace qz
