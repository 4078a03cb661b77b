/*
 * Holds the one set of service functions the shell shares, empty until filled through the returned
 * reference.
 */
#include "app/shell/ShellServices.h"

#include "platform/DbError.h"

namespace qz {

ShellServices &shellServices()
{
    static ShellServices services;
    return services;
}

Database &AccountDatabase()
{
    // Calling an empty std::function would throw std::bad_function_call; callers get a connection
    // DbError instead.
    if (!shellServices().accountDatabase)
        throw DbError(DbError::Kind::Connection, QStringLiteral("帐套数据库未连接"));
    return shellServices().accountDatabase();
}

bool CheckShellRight(const QString &module, const QString &operation, bool showRefusal)
{
    // Without a rights check nothing is granted.
    return shellServices().checkRight && shellServices().checkRight(module, operation, showRefusal);
}

} // namespace qz
