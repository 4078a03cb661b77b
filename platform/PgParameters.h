#pragma once

#include <QByteArray>
#include <QVariantList>
#include <vector>

namespace qz {

// The values of a statement in the forms the client library sends: text
// as PostgreSQL reads it, bytes as binary, and NULL where Qt's driver
// would send one (an empty variant, or a null text, bytes, date or time).
// The values are taken as the database hands them to SQL already.
struct PgParameters {
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit PgParameters(const QVariantList &list);
};

} // namespace qz
