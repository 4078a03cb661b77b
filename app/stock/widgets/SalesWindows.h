#pragma once

#include "app/stock/widgets/PurchaseWindows.h"

namespace qz {

// 销售单: the sales-out editor (receipt offered with 销售管理-收款).
class TFrmAOut : public StockBillEditor {
    Q_OBJECT
public:
    explicit TFrmAOut(QWidget *parent = nullptr);
};

// 销售退货单: the sales return editor (refund offered without a right).
class TFrmAOutT : public StockBillEditor {
    Q_OBJECT
public:
    explicit TFrmAOutT(QWidget *parent = nullptr);
};

// 调拨单: the transfer editor, from 调出仓 to 调入仓.
class TFrmAMoveStk : public StockBillEditor {
    Q_OBJECT
public:
    explicit TFrmAMoveStk(QWidget *parent = nullptr);
};

// 销售管理
class TFrmAOutBowser : public StockBillBrowser {
    Q_OBJECT
public:
    explicit TFrmAOutBowser(QWidget *parent = nullptr);
};

// 销售退货
class TFrmAOutTBowser : public StockBillBrowser {
    Q_OBJECT
public:
    explicit TFrmAOutTBowser(QWidget *parent = nullptr);
};

// 调拨管理
class TFrmAMoveStkBowser : public StockBillBrowser {
    Q_OBJECT
public:
    explicit TFrmAMoveStkBowser(QWidget *parent = nullptr);
};

// Registers the sales, sales return and transfer windows.
void RegisterSalesWindows();

} // namespace qz
