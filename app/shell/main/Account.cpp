// The program Account: the counter system of the shop.

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/ServerConfig.h"
#include "app/shell/StartupSequence.h"
#include "app/shell/widgets/ALogin.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/MessageBoxService.h"
#include "app/shell/widgets/SetAccount.h"
#include "app/shell/widgets/Startup.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"

#include <QApplication>
#include <memory>

namespace {

// Each subsystem registers its windows with the form factory here, before
// the main form is made.
void registerWindows()
{
    qz::RegisterLoginWindow();
}

} // namespace

int main(int argc, char **argv)
{
    qz::SetStdDateFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Account"));
    QApplication::setQuitOnLastWindowClosed(false);
    qz::MessageBoxService messages;
    qz::MessageService::install(&messages);
    registerWindows();

    std::unique_ptr<qz::TFrmAMain> mainForm;
    qz::StartupSteps steps;
    steps.showSplash = qz::ShowStartupSplash;
    steps.readServerConfig = qz::ReadServerConfig;
    steps.selectAccountSet = qz::SelectAccountSet;
    // The data module opens the account set and the catalogue.
    steps.afterSelection << qz::CreateDataModule;
    // The main form; its first showing runs the login.
    steps.afterSelection << [&] {
        mainForm = std::make_unique<qz::TFrmAMain>();
        mainForm->showMaximized();
        return !mainForm->loginFailed();
    };
    steps.afterSelection << [&] {
        mainForm->ShowDesktop();
        if (qz::appOptions().ShowDailyReminder)
            qz::ShowRegisteredDialog(QStringLiteral("TFrmAlerk"), mainForm.get());
        return true;
    };
    steps.runMessageLoop = [] { return QApplication::exec(); };
    const int code = qz::runStartup(steps);
    mainForm.reset();
    qz::FreeDataModule();
    qz::MessageService::install(nullptr);
    return code;
}
