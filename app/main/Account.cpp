// The program Account: the counter system of the shop.

#include "app/main/ProgramWindows.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/AccountApplication.h"
#include "app/shell/widgets/AccountProgram.h"
#include "app/shell/widgets/MessageBoxService.h"
#include "framework/controls/QzFormUtils.h"

int main(int argc, char **argv)
{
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
