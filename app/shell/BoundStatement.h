#pragma once

#include <QString>
#include <QVariantList>

namespace qz {

// A statement (or a piece of one) with its values to bind, in order.
struct BoundStatement {
    QString sql;
    QVariantList values;
};

} // namespace qz
