#include "app/stock/widgets/StockMasterWindows.h"

#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/StorageWindows.h"

namespace qz {

void RegisterStockMasterWindows()
{
    RegisterWindowClass<TFrmAStorage>(QStringLiteral("TFrmAStorage"));
    RegisterWindowClass<TFrmAStorageEdit>(QStringLiteral("TFrmAStorageEdit"));
    RegisterWindowClass<TFrmaSelectStorage>(QStringLiteral("TFrmaSelectStorage"));
}

} // namespace qz
