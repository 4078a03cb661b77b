#pragma once

// The main form's surroundings for window tests: an account set on one
// engine, a rights check over a set of granted rights that reports refusals
// through the message service, and a login that sets the operator.

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/ShellServices.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QSet>

namespace qz::test {

class ShellServicesFixture {
public:
    explicit ShellServicesFixture(const QString &engine) : scratch(engine, true)
    {
        appSession() = AppSession();
        appSession().currentUserCode = QStringLiteral("u1");
        appOptions() = AppOptions();
        ShellServices &s = shellServices();
        s.accountDatabase = [this]() -> Database & { return scratch.db(); };
        s.connectionString = [] { return QStringLiteral("Engine=SQLite;Database=test"); };
        s.checkRight = [this](const QString &module, const QString &op, bool show) {
            asked << module + QLatin1Char('-') + op;
            if (granted.contains(module + QLatin1Char('-') + op))
                return true;
            if (show)
                showMessage(QStringLiteral("提示"), QStringLiteral("对不起你没有 [") + op + QStringLiteral("] 的权限"));
            return false;
        };
        s.closeConnection = [this] { ++closed; };
    }
    ~ShellServicesFixture() { shellServices() = ShellServices(); }

    Database &db() { return scratch.db(); }

    ScratchDatabase scratch;
    QSet<QString> granted;
    QStringList asked;
    int closed = 0;
};

} // namespace qz::test
