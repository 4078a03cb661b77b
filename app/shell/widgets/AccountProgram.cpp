#include "app/shell/widgets/AccountProgram.h"

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/ServerConfig.h"
#include "app/shell/StartupSequence.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/SetAccount.h"
#include "app/shell/widgets/Startup.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzImeSettings.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "framework/data/widgets/QzTranOut.h"
#include "framework/forms/QzFrameworkLookups.h"
#include "framework/forms/QzImeForm.h"
#include "framework/print/widgets/QZdbgridChart.h"

#include <QGuiApplication>
#include <QScreen>
#include <memory>

namespace qz {

int RunAccountProgram(const std::function<int(TFrmAMain &)> &messageLoop)
{
    std::unique_ptr<TFrmAMain> mainForm;
    StartupSteps steps;
    steps.showSplash = ShowStartupSplash;
    steps.readServerConfig = ReadServerConfig;
    steps.selectAccountSet = SelectAccountSet;
    // The data module opens the account set and the catalogue.
    steps.afterSelection << CreateDataModule;
    // Names are looked up by input code in the chosen account set.
    steps.afterSelection << [] {
        InstallImeLookup(&AccountDatabase(), &AccountDatabase());
        // Every grid's title menu offers its chart; grids print through the grid printer.
        InstallGridPrinting();
        return true;
    };
    // The framework's data paths (bill structures, the selection dialog)
    // work in the account set too; its settings start as designed.
    steps.afterSelection << [] {
        InstallDataModule(dmdataUnit()->ADOConnection, dmdataUnit()->ADOConnection);
        InstallFrameworkLookups();
        return true;
    };
    // Every grid offers 数据输出; the import wizard writes into the account
    // set for the shop of the operator logged in.
    steps.afterSelection << [] {
        InstallGridExport();
        InstallImportConnection([] { return &AccountDatabase(); }, [] { return appSession().currentShopNo; });
        return true;
    };
    // The main form: options row and date cards when made, the login at its
    // first showing.
    steps.afterSelection << [&] {
        mainForm = std::make_unique<TFrmAMain>();
        // The whole screen also where no window manager maximises it.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            mainForm->setGeometry(screen->availableGeometry());
        mainForm->showMaximized();
        return !mainForm->loginFailed();
    };
    steps.afterSelection << [&] {
        mainForm->ShowDesktop();
        if (appOptions().ShowDailyReminder)
            ShowRegisteredDialog(QStringLiteral("TFrmAlerk"), mainForm.get());
        return true;
    };
    steps.runMessageLoop = [&] { return messageLoop(*mainForm); };
    const int code = runStartup(steps);
    mainForm.reset();
    // The look-ups must not keep the connections of the freed module.
    imeSettings().setConnections(nullptr, nullptr);
    InstallDataModule(nullptr, nullptr);
    InstallImportConnection({}, {});
    FreeDataModule();
    return code;
}

} // namespace qz
