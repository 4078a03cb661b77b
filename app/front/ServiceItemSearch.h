#pragma once

#include "app/shell/BoundStatement.h"

#include <QString>

namespace qz {

class Dialect;

// The search of the item window and the item picker: code and name contain
// the typed text, the input codes PY/WB/WBH begin with it (ASCII case
// ignored), and a category other than the root "00" takes its items and
// those of every category below it (key prefix). Typed text is a bound
// pattern with %, _ and \ escaped.
class ServiceItemSearch {
public:
    // The condition (" WHERE ..." or empty) and its values.
    static BoundStatement condition(const Dialect &dialect, const QString &text, const QString &categoryKey);
    // The whole statement over tServiceItem, in code order.
    static BoundStatement statement(const Dialect &dialect, const QString &text, const QString &categoryKey);
};

// The package picker's search: code or name contains the text.
class PackageSearch {
public:
    static BoundStatement statement(const Dialect &dialect, const QString &text);
};

} // namespace qz
