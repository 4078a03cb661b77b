#include "platform/DriverHandle.h"

#include <QSqlDriver>
#include <QVariant>

namespace qz {

namespace {

// The driver's handle when it is of the named client type.
template <typename Connection>
Connection *driverHandle(const QSqlDatabase &db, const char *typeName)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    return h.isValid() && qstrcmp(h.typeName(), typeName) == 0 ? *static_cast<Connection *const *>(h.constData())
                                                               : nullptr;
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return driverHandle<sqlite3>(db, "sqlite3*");
}

pg_conn *pgHandle(const QSqlDatabase &db)
{
    return driverHandle<pg_conn>(db, "pg_conn*");
}

} // namespace qz
