#pragma once

// Every window the program opens, registered with the form factory by its
// subsystem. The program calls it at start, before the main form is made;
// the window checks call it to open each window the program can open.

#include "app/admin/widgets/AdminRegistration.h"
#include "app/customers/widgets/CustomerRegistration.h"
#include "app/finance/widgets/FinanceRegistration.h"
#include "app/front/widgets/FrontWindows.h"
#include "app/reports/AReportDialog.h"
#include "app/shell/widgets/ALogin.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/PurchaseWindows.h"
#include "app/stock/widgets/SalesWindows.h"
#include "app/stock/widgets/StockListWindows.h"
#include "app/stock/widgets/StockMasterWindows.h"
#include "framework/forms/QzCodeBar.h"

namespace qz {

// A command whose window is not registered stays in the menu disabled.
inline void RegisterProgramWindows()
{
    RegisterLoginWindow();
    RegisterWindowClass<TFrmCodeBar>(QStringLiteral("TFrmCodeBar"));
    RegisterStockMasterWindows();
    RegisterStockListWindows();
    RegisterPurchaseWindows();
    RegisterSalesWindows();
    RegisterReportWindows();
    RegisterCustomerWindows();
    RegisterFrontWindows();
    RegisterAdminWindows();
    RegisterFinanceWindows();
}

} // namespace qz
