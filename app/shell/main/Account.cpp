// The program Account: the counter system of the shop.

#include "app/admin/widgets/AdminRegistration.h"
#include "app/customers/widgets/CustomerRegistration.h"
#include "app/finance/widgets/FinanceRegistration.h"
#include "app/front/widgets/FrontWindows.h"
#include "app/reports/AReportDialog.h"
#include "app/shell/widgets/ALogin.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/AccountApplication.h"
#include "app/shell/widgets/AccountProgram.h"
#include "app/shell/widgets/MessageBoxService.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/StockListWindows.h"
#include "app/stock/widgets/PurchaseWindows.h"
#include "app/stock/widgets/SalesWindows.h"
#include "app/stock/widgets/StockMasterWindows.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/forms/QzCodeBar.h"

namespace {

// Each subsystem registers its windows with the form factory here, before
// the main form is made: a command whose window is not registered stays in
// the menu disabled.
void registerWindows()
{
    qz::RegisterLoginWindow();
    qz::RegisterWindowClass<qz::TFrmCodeBar>(QStringLiteral("TFrmCodeBar"));
    qz::RegisterStockMasterWindows();
    qz::RegisterStockListWindows();
    qz::RegisterPurchaseWindows();
    qz::RegisterSalesWindows();
    qz::RegisterReportWindows();
    qz::RegisterCustomerWindows();
    qz::RegisterFrontWindows();
    qz::RegisterAdminWindows();
    qz::RegisterFinanceWindows();
}

} // namespace

int main(int argc, char **argv)
{
    qz::SetStdDateFormats();
    qz::TAccountApplication app(argc, argv);
    qz::NameApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    qz::MessageBoxService messages;
    qz::MessageService::install(&messages);
    registerWindows();
    const int code = qz::RunAccountProgram([](qz::TFrmAMain &) { return QApplication::exec(); });
    qz::MessageService::install(nullptr);
    return code;
}
