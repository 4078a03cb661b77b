/*
 * Makes the finance windows available by name, so that other modules can open them without
 * including their headers.
 */
#include "app/finance/widgets/FinanceRegistration.h"

#include "app/finance/widgets/DayAccountWindows.h"
#include "app/finance/widgets/PayWindows.h"
#include "app/finance/widgets/StatisticsWindows.h"
#include "app/finance/widgets/StockTotalWindows.h"
#include "app/shell/widgets/WindowRegistry.h"

namespace qz {

void RegisterFinanceWindows()
{
    // The string is the key by which a window is asked for, as the voucher editor does with
    // CreateRegisteredWindow for its purchase editor. A key changed here is no longer found by
    // callers using the old one.
    RegisterWindowClass<TFrmtj>(QStringLiteral("TFrmtj"));
    RegisterWindowClass<TFrmTotal>(QStringLiteral("TFrmTotal"));
    RegisterWindowClass<TFrmTotal2>(QStringLiteral("TFrmTotal2"));
    RegisterWindowClass<TFrmpgtj>(QStringLiteral("TFrmpgtj"));
    RegisterWindowClass<TFrmTotalStk>(QStringLiteral("TFrmTotalStk"));
    RegisterWindowClass<TFrmTotalStkDlt>(QStringLiteral("TFrmTotalStkDlt"));
    RegisterWindowClass<TFrmAPayBowser>(QStringLiteral("TFrmAPayBowser"));
    RegisterWindowClass<TFrmAPay>(QStringLiteral("TFrmAPay"));
    RegisterWindowClass<TFrmADayAccount>(QStringLiteral("TFrmADayAccount"));
    RegisterWindowClass<TFrmADayAccountEdit>(QStringLiteral("TFrmADayAccountEdit"));
}

} // namespace qz
