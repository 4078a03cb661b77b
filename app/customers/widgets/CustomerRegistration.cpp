/*
 * Ties nineteen window classes of the customer area to string keys, so that code holding only a
 * name can ask the form factory for the window. The one function here makes one call per class and
 * keeps no state of its own. No call uses the result of another, and no two share a key.
 */
#include "app/customers/widgets/CustomerRegistration.h"

#include "app/customers/widgets/CardListWindow.h"
#include "app/customers/widgets/GiftCatalogueWindows.h"
#include "app/customers/widgets/PointsGiftWindows.h"
#include "app/customers/widgets/RechargeWindows.h"
#include "app/customers/widgets/CardWindows.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/customers/widgets/InspectionWindows.h"
#include "app/customers/widgets/VehicleList.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/shell/widgets/WindowRegistry.h"

namespace qz {

// A window class added to this area needs its header included above and its own line here, because
// the template argument must name a declared class.
void RegisterCustomerWindows()
{
    // The compiler checks the template argument but not the text beside it. When a class is
    // renamed, change both, keeping the exact letter case, as in TFrmA and TFrma.
    RegisterWindowClass<TFrmAClientFile>(QStringLiteral("TFrmAClientFile"));
    RegisterWindowClass<TFrmAClient>(QStringLiteral("TFrmAClient"));
    RegisterWindowClass<TFrmAClientFileEdit>(QStringLiteral("TFrmAClientFileEdit"));
    RegisterWindowClass<TFrmaSelectClient>(QStringLiteral("TFrmaSelectClient"));
    RegisterWindowClass<TFrmAVehicle>(QStringLiteral("TFrmAVehicle"));
    RegisterWindowClass<TFrmAVehicleEdit>(QStringLiteral("TFrmAVehicleEdit"));
    RegisterWindowClass<TFrmaSelectVehicle>(QStringLiteral("TFrmaSelectVehicle"));
    RegisterWindowClass<TFrmaSelectModel>(QStringLiteral("TFrmaSelectModel"));
    RegisterWindowClass<TFrmACheck>(QStringLiteral("TFrmACheck"));
    RegisterWindowClass<TFrmACheckEdit>(QStringLiteral("TFrmACheckEdit"));
    RegisterWindowClass<TFrmACardTypeFileBrow>(QStringLiteral("TFrmACardTypeFileBrow"));
    RegisterWindowClass<TFrmACardTypeFileEdit>(QStringLiteral("TFrmACardTypeFileEdit"));
    RegisterWindowClass<TFrmACardVinEdit>(QStringLiteral("TFrmACardVinEdit"));
    RegisterWindowClass<TFrmACardTimeEdit>(QStringLiteral("TFrmACardTimeEdit"));
    RegisterWindowClass<TFrmACard>(QStringLiteral("TFrmACard"));
    RegisterWindowClass<TFrmACardAdd>(QStringLiteral("TFrmACardAdd"));
    RegisterWindowClass<TFrmACardCheck>(QStringLiteral("TFrmACardCheck"));
    RegisterWindowClass<TFrmACardZsItem>(QStringLiteral("TFrmACardZsItem"));
    RegisterWindowClass<TFrmACardZs>(QStringLiteral("TFrmACardZs"));
}

} // namespace qz
