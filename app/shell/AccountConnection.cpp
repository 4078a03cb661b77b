/*
 * Keeps one database connection to the chosen account set for the whole program and routes the
 * shell's services through it. OpenAccountConnection takes the set's name and parameters from the
 * session, connects, and only then fills in the service callbacks. Those callbacks look the
 * connection up on each call, so they need one successful open first.
 */
#include "app/shell/AccountConnection.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/Operators.h"
#include "app/shell/ServerConfig.h"
#include "app/shell/ShellServices.h"
#include "platform/ConnectionString.h"
#include "platform/Database.h"

#include <memory>

namespace qz {

namespace {

std::unique_ptr<Database> &account()
{
    static std::unique_ptr<Database> db;
    return db;
}

bool operatorHasRight(Database &db, const QString &module, const QString &operation, bool show)
{
    const QString user = appSession().currentUserCode;
    // The administrator holds every right.
    if (user.compare(administratorCode(), Qt::CaseInsensitive) == 0)
        return true;
    bool found = false;
    // Rights are rows keyed by user and "module-operation": module Sale with operation Print looks
    // for "Sale-Print". Only whether a row came back counts.
    db.scalar(QStringLiteral("SELECT 1 FROM t_UserDB WHERE ") + db.dialect().equalsNoCase("UserCode", "?") +
                  QStringLiteral(" AND ") + db.dialect().equalsNoCase("TRIM(Rights)", "?"),
              {user, module + QLatin1Char('-') + operation}, &found);
    if (!found && show)
        ShowPlainMessage(QStringLiteral("对不起你没有 [") + operation + QStringLiteral("] 的权限"));
    return found;
}

} // namespace

bool OpenAccountConnection()
{
    const AppSession &s = appSession();
    const auto params = s.server.accountParams(s.accountDBName);
    if (!params)
        return false;
    try {
        auto db = std::make_unique<Database>();
        openAccountDatabase(*db, *params);
        // The slot changes only after the open succeeded, so a failed attempt leaves an earlier
        // connection in place.
        account() = std::move(db);
    } catch (const DbError &e) {
        ShowPlainMessage(e.message());
        return false;
    }
    ShellServices &sv = shellServices();
    sv.accountDatabase = []() -> Database & { return *account(); };
    sv.connectionString = [] { return connectionString(account()->params()); };
    sv.checkRight = [](const QString &module, const QString &op, bool show) {
        return operatorHasRight(*account(), module, op, show);
    };
    sv.closeConnection = [] { account()->close(); };
    return true;
}

} // namespace qz
