/*
 * Fills the window registry so that the stock master windows can be created from their class name
 * as a string. Eleven classes register through the template alone; the two party pickers need a
 * factory. Registration has to run before a party picker is built, because TFrmaSelectParty asks
 * the registry in its constructor whether its entry window exists.
 */
#include "app/stock/widgets/StockMasterWindows.h"

#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/CategoryWindows.h"
#include "app/stock/widgets/MaterialWindows.h"
#include "app/stock/widgets/SelectStock.h"
#include "app/stock/widgets/StorageWindows.h"
#include "app/stock/widgets/SupplierWindows.h"

namespace qz {

void RegisterStockMasterWindows()
{
    RegisterWindowClass<TFrmSortSetpj>(QStringLiteral("TFrmSortSetpj"));
    RegisterWindowClass<TFrmSortSetEditpj>(QStringLiteral("TFrmSortSetEditpj"));
    RegisterWindowClass<TFrmAMaterial>(QStringLiteral("TFrmAMaterial"));
    RegisterWindowClass<TFrmAMaterialEdit>(QStringLiteral("TFrmAMaterialEdit"));
    RegisterWindowClass<TFrmChangeBatchpj>(QStringLiteral("TFrmChangeBatchpj"));
    RegisterWindowClass<TFrmaSelectStock>(QStringLiteral("TFrmaSelectStock"));
    RegisterWindowClass<TFrmAStorage>(QStringLiteral("TFrmAStorage"));
    RegisterWindowClass<TFrmAStorageEdit>(QStringLiteral("TFrmAStorageEdit"));
    RegisterWindowClass<TFrmaSelectStorage>(QStringLiteral("TFrmaSelectStorage"));
    RegisterWindowClass<TFrmASupplierFile>(QStringLiteral("TFrmASupplierFile"));
    RegisterWindowClass<TFrmASupplierFileEdit>(QStringLiteral("TFrmASupplierFileEdit"));
    // A factory is needed because the constructor takes a kind before the owner; the same class
    // serves suppliers and outgoing clients, told apart by that kind.
    RegisterWindowClass(QStringLiteral("TFrmaSelectSupplier"), [](QWidget *owner) -> QWidget * {
        return new TFrmaSelectParty(PartyPickerKind::supplier(), owner);
    });
    RegisterWindowClass(QStringLiteral("TFrmaSelectOutClient"), [](QWidget *owner) -> QWidget * {
        return new TFrmaSelectParty(PartyPickerKind::outClient(), owner);
    });
}

} // namespace qz
