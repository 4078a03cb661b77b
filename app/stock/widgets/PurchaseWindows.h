#pragma once

#include "app/stock/widgets/StockBillEditor.h"
#include "app/stock/widgets/StockBillList.h"

namespace qz {

// 入库单: the purchase-in bill editor.
class TFrmAin : public StockBillEditor {
    Q_OBJECT
public:
    explicit TFrmAin(QWidget *parent = nullptr);
};

// 采购退货单: the purchase return editor (refund offered without a right).
class TFrmAinT : public StockBillEditor {
    Q_OBJECT
public:
    explicit TFrmAinT(QWidget *parent = nullptr);
};

// 盘点单: the stocktaking editor; a stored bill is only viewed.
class TFrmCheckM : public StockBillEditor {
    Q_OBJECT
public:
    explicit TFrmCheckM(QWidget *parent = nullptr);
};

// What a list of bills with an editor needs: its editor, the payment
// dialog and the caption of the payment button.
struct BillListEditing {
    const StockBillKind *kind = nullptr;
    std::function<StockBillEditor *(QWidget *owner)> makeEditor;
    QString receivWindow;   // "TFrmReceivRecord2" ...; empty: no payment button
    QString receivCaption;  // 付款, 退款, 收款
    bool editAndDelete = true; // 修改 and 删除 (the stocktaking list has neither)
    bool doubleClickEdits = false; // the grid's double click is 修改 (the transfer list)
};

// The list of bills that opens an editor: 增加, 修改, 删除, 查询, 取消审核,
// the payment button, 打印 and 辅助 (as the kind has them); a double click
// views the bill.
class StockBillBrowser : public StockBillList {
    Q_OBJECT
public:
    StockBillBrowser(const QString &caption, BillListQuery query, const QString &findPage,
                     const QList<GridColumnDef> &columns, BillListEditing editing, QWidget *parent = nullptr);

    void AddClick() override;
    void EditClick() override;
    void ViewClick() override;
    void DeleteClick();
    void CancelApprovalClick();
    void ReceivClick();

    // The editor last opened (for tests that drive it while it is modal).
    std::function<void(StockBillEditor *)> onEditorOpened;

protected:
    // Shows the editor modally and reads the list again.
    void runEditor(StockBillEditor *editor);
    // The check of 修改 before an editor opens on the current bill; true: go on.
    virtual bool mayEdit();

    BillListEditing m_editing;
};

// 购货管理
class TFrmAinBowser : public StockBillBrowser {
    Q_OBJECT
public:
    explicit TFrmAinBowser(QWidget *parent = nullptr);
};

// 采购退货
class TFrmAinTBowser : public StockBillBrowser {
    Q_OBJECT
public:
    explicit TFrmAinTBowser(QWidget *parent = nullptr);
};

// 盘点管理
class TFrmCheckBowser : public StockBillBrowser {
    Q_OBJECT
public:
    explicit TFrmCheckBowser(QWidget *parent = nullptr);
};

// Registers the purchase, return and stocktaking windows.
void RegisterPurchaseWindows();

} // namespace qz
