/*
 * Fills two hooks that the rest of the program goes through to reach the front office windows.
 * Window classes go into the registry under a text key that equals the class name, so a caller
 * holding only that text can have the window made. The service item picker is handed over as a
 * plain function pointer. Nothing is opened or loaded here, and the headers are included because
 * each template call needs the complete class.
 */
#include "app/front/widgets/FrontWindows.h"

#include "app/front/widgets/LineMasterWindows.h"
#include "app/front/widgets/QuickSpecialWindows.h"
#include "app/front/widgets/ReceptionWindows.h"
#include "app/front/widgets/DispatchWindows.h"
#include "app/front/widgets/ReceiptDialog.h"
#include "app/front/widgets/WorkOrderList.h"
#include "app/front/widgets/ServiceItemWindows.h"
#include "app/front/widgets/ServicePickers.h"
#include "app/front/widgets/WorkerWindows.h"
#include "app/shell/widgets/ServiceItemPick.h"
#include "app/shell/widgets/WindowRegistry.h"

namespace qz {

// Has to run before a window is asked for by name or the shell's service item picker is used.
void RegisterFrontWindows()
{
    // The key is plain text that the compiler can't check against the template argument, so
    // renaming a class means changing both by hand, along with any caller that uses the text.
    RegisterWindowClass<TFrmAServiceItem>(QStringLiteral("TFrmAServiceItem"));
    RegisterWindowClass<TFrmSortSet>(QStringLiteral("TFrmSortSet"));
    RegisterWindowClass<TFrmSortSetEdit>(QStringLiteral("TFrmSortSetEdit"));
    RegisterWindowClass<TFrmAServiceItemEdit>(QStringLiteral("TFrmAServiceItemEdit"));
    RegisterWindowClass<TFrmChangeBatch>(QStringLiteral("TFrmChangeBatch"));
    RegisterWindowClass<TFrmaSelectSItem>(QStringLiteral("TFrmaSelectSItem"));
    RegisterWindowClass<TFrmASelectMultiType>(QStringLiteral("TFrmASelectMultiType"));
    RegisterWindowClass<TFrmAMultiTypeBrow>(QStringLiteral("TFrmAMultiTypeBrow"));
    RegisterWindowClass<TFrmAMultiTypeEdit>(QStringLiteral("TFrmAMultiTypeEdit"));
    RegisterWindowClass<TFrmASItemQsBrow>(QStringLiteral("TFrmASItemQsBrow"));
    RegisterWindowClass<TFrmASItemQsEdit>(QStringLiteral("TFrmASItemQsEdit"));
    RegisterWindowClass<TFrmAWorker>(QStringLiteral("TFrmAWorker"));
    RegisterWindowClass<TFrmAWorkerEdit>(QStringLiteral("TFrmAWorkerEdit"));
    RegisterWindowClass<TFrmReceptionRct>(QStringLiteral("TFrmReceptionRct"));
    RegisterWindowClass<TFrmDayInWx>(QStringLiteral("TFrmDayInWx"));
    RegisterWindowClass<TFrmDayIn>(QStringLiteral("TFrmDayIn"));
    RegisterWindowClass<TFrmReceivRecord>(QStringLiteral("TFrmReceivRecord"));
    RegisterWindowClass<TFrmEditRptControl>(QStringLiteral("TFrmEditRptControl"));
    RegisterWindowClass<TFrmRptControl>(QStringLiteral("TFrmRptControl"));
    RegisterWindowClass<TFrmDayInQs>(QStringLiteral("TFrmDayInQs"));
    RegisterWindowClass<TFrmReceptionRctks>(QStringLiteral("TFrmReceptionRctks"));
    RegisterWindowClass<TFrmASelectSItemks>(QStringLiteral("TFrmASelectSItemks"));
    RegisterWindowClass<TFrmDayRctOther>(QStringLiteral("TFrmDayRctOther"));
    RegisterWindowClass<TFrmRctOtherEdit>(QStringLiteral("TFrmRctOtherEdit"));
    // The setter belongs to the shell layer, which can then call the picker without including
    // front office headers.
    SetServiceItemPicker(&SelectServiceItems);
}

} // namespace qz
