#pragma once

#include "platform/Database.h"

#include <QString>

namespace qz {

// A connection written as one text, as the program hands it to the query
// library: "Engine=PostgreSQL;Host=...;Port=...;User=...;Password=...;
// Database=...". Values escape ";" and "\" with a backslash.
QString connectionString(const ConnectionParams &params);
// The connection of a text made by connectionString; throws DbError(Connection)
// for a text that names no engine or database.
ConnectionParams parseConnectionString(const QString &text);

} // namespace qz
