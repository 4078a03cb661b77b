#pragma once

#include <QList>
#include <functional>

namespace qz {

// The start-up of the program after the date formats and the application
// are set up: splash, server test, account-set selection, then the steps
// that build the running program (data module, main form with the login,
// desktop, reminders) and the message loop. A failed server test, a
// cancelled selection or a step that answers false ends the program before
// anything further is made.
struct StartupSteps {
    std::function<void()> showSplash;
    std::function<bool()> readServerConfig;
    std::function<bool()> selectAccountSet;
    QList<std::function<bool()>> afterSelection;
    // Runs until the main form closes; without one the program ends after
    // the last step.
    std::function<int()> runMessageLoop;
};

// Runs the steps in order; returns the process's exit code.
int runStartup(const StartupSteps &steps);

} // namespace qz
