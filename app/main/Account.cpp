// The program Account: the counter system of the shop.

#include "app/main/ProgramWindows.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/AccountApplication.h"
#include "app/shell/widgets/AccountProgram.h"
#include "app/shell/widgets/MessageBoxService.h"
#include "framework/controls/QzFormUtils.h"

#include <csignal>

int main(int argc, char **argv)
{
    // A file past the size the account may write fails with EFBIG and is
    // reported (by the program and by the client tools it starts) instead
    // of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    qz::SetStdDateFormats();
    qz::TAccountApplication app(argc, argv);
    qz::NameApplication();
    qz::LoadQtChineseTexts();
    QApplication::setQuitOnLastWindowClosed(false);
    qz::MessageBoxService messages;
    qz::MessageService::install(&messages);
    qz::RegisterProgramWindows();
    const int code = qz::RunAccountProgram([](qz::TFrmAMain &) { return QApplication::exec(); });
    qz::MessageService::install(nullptr);
    return code;
}
