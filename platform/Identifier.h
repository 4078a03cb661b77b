#pragma once

#include <QString>

namespace qz {

// The limits of a name that goes into SQL unquoted (a table, column or
// database name that cannot be bound).
struct IdentifierLimits {
    int maxLength = 63;          // PostgreSQL keeps no more
    bool allowUnderscore = true; // database names are letters and digits only
};

// A plain SQL identifier: ASCII letters, digits and (when allowed) the
// underscore, not starting with a digit, 1 to maxLength characters.
bool isSqlIdentifier(const QString &name, IdentifierLimits limits = {});

} // namespace qz
