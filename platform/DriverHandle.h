#pragma once

// The client library's connection under a Qt SQL connection, for the few
// calls Qt's drivers do not offer (the session's state, the read-only
// guards, the backup of an embedded set).

#include <QSqlDatabase>

struct sqlite3;
struct pg_conn;

namespace qz {

// The SQLite connection of `db`; null when `db` is not an open SQLite one.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
// The PostgreSQL connection of `db`; null when `db` is not an open
// PostgreSQL one.
pg_conn *pgHandle(const QSqlDatabase &db);

} // namespace qz
