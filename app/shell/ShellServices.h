#pragma once

#include <QString>
#include <functional>

namespace qz {

class Database;

// What the shell's windows take from the application data module: the
// account-set connection, its connection text for the query library, and the
// rights check. The start-up fills them once the data module exists; tests
// fill them with their own.
struct ShellServices {
    // The account-set connection every window runs its SQL on.
    std::function<Database &()> accountDatabase;
    // The same connection as the text the query library connects with.
    std::function<QString()> connectionString;
    // CheckRight(module, operation, showRefusal): true when the current
    // operator holds "module-operation"; a refusal is shown when asked.
    std::function<bool(const QString &module, const QString &operation, bool showRefusal)> checkRight;
    // Closes the account-set connection (the main form's exit).
    std::function<void()> closeConnection;
};

ShellServices &shellServices();

// Shorthands over the installed services.
Database &AccountDatabase();
bool CheckShellRight(const QString &module, const QString &operation, bool showRefusal = true);

} // namespace qz
