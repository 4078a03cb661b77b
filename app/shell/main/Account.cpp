// The program Account: the counter system of the shop.

#include "app/shell/AppSession.h"
#include "app/shell/ServerConfig.h"
#include "app/shell/StartupSequence.h"
#include "app/shell/widgets/MessageBoxService.h"
#include "app/shell/widgets/SetAccount.h"
#include "app/shell/widgets/Startup.h"
#include "framework/controls/QzFormUtils.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qz::SetStdDateFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Account"));
    qz::MessageBoxService messages;
    qz::MessageService::install(&messages);

    qz::StartupSteps steps;
    steps.showSplash = qz::ShowStartupSplash;
    steps.readServerConfig = qz::ReadServerConfig;
    steps.selectAccountSet = qz::SelectAccountSet;
    const int code = qz::runStartup(steps);
    qz::MessageService::install(nullptr);
    return code;
}
