#pragma once

#include "app/shell/widgets/ABase.h"
#include "app/stock/StockBill.h"

#include <QDate>
#include <QList>
#include <QMap>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qz {

class TDataSource;
class TQZDBEDIT;
class TQZDBGrid;
class TQZEdit;

// How one head control of a bill editor behaves.
enum class HeadEdit {
    Plain,     // typed
    ReadOnly,  // shown only
    Date,      // a date
    Supplier,  // the supplier picker (button or double click)
    Customer,  // the customer picker
    Staff,     // ShowFieldLookup: the staff list
    Lookup,    // ShowFieldLookup on double click
    Warehouse, // the warehouse code edit (not bound), with its picker
    Warehouse2,// a transfer's target warehouse edit
};

struct HeadControl {
    QString field;   // the head column (a warehouse edit: the caption of its name edit)
    QString caption;
    HeadEdit edit = HeadEdit::Plain;
};

struct LineColumn {
    QString field;
    QString title;
    bool readOnly = false;
    bool button = false;   // the cell button opens the stock picker
    bool unitList = false; // the pick list of units
    bool hidden = false;
};

// What one kind of bill editor shows: its caption, the head rows, the line
// grid, the bottom row, the key help, and whether it has the receipt button.
struct StockEditorLayout {
    QString caption;
    QList<HeadControl> headRow1;
    QList<HeadControl> headRow2;
    QList<LineColumn> columns;
    QList<HeadControl> bottom;
    QString keyHelp = QStringLiteral("ESC 取消退出  F2 保存增加 F3 保存退出 [F4] 审核  [+] 或双击选取数据  F9 打印");
    QString gridName = QStringLiteral("dbgdetail1");
    QString paymentRight; // "购货管理-付款" as module + operation; empty module: offered without a right
    QString paymentModule;
    bool offersPayment = false;
    QString receivWindow; // the payment dialog's configuration ("TFrmReceivRecord2" ...)
    QString approveCaption = QStringLiteral("保存审核"); // the approval button (a transfer: 审核)
};

// The base of the stock bill editors (入库单, 采购退货单, 盘点单, 销售单 ...):
// a maximised modal editor with the tool panel at the top (取消退出, 保存增加,
// 保存退出, 保存审核, 打印, the hidden 收款 and 保存后立即打印), the head
// controls, the line grid and the key help; the rules are the StockBill's.
class StockBillEditor : public TFrmABase {
    Q_OBJECT
    // Callers that reach an editor through the window registry (a payment
    // voucher's purchase line) name the bill by this property.
    Q_PROPERTY(QString OpenBillNo MEMBER OpenBillNo)
public:
    StockBillEditor(const StockBillKind &kind, StockEditorLayout layout, QWidget *parent = nullptr);
    ~StockBillEditor() override;

    // Set by the caller before showing.
    QString OpenBillNo;
    QDate WorkDate;

    StockBill *bill() const { return m_bill; }
    const StockEditorLayout &layout() const { return m_layout; }
    TQZDBGrid *grid() const { return m_grid; }
    QLabel *lblBillType() const { return m_title; }
    QPushButton *button(const QString &caption) const { return m_buttons.value(caption); }
    QCheckBox *chkPrint() const { return m_print; }
    TQZEdit *edtWarehouse() const { return m_warehouse; }
    TQZEdit *edtWarehouseName() const { return m_warehouseName; }
    TQZEdit *edtWarehouse2() const { return m_warehouse2; }
    TQZEdit *edtWarehouseName2() const { return m_warehouseName2; }
    TQZDBEDIT *headEdit(const QString &field) const { return m_headEdits.value(field.toLower()); }
    QWidget *body() const { return m_body; }

    // Opened to view only: the saving buttons are disabled (and, with
    // `disableBody`, head and grid too); 打印 as `allowPrint` says.
    void setViewOnly(bool disableBody, bool allowPrint);
    bool viewOnly() const { return m_viewOnly; }

    void LoadBill();
    // The save; true when it committed (a refusal or failure is shown).
    bool SaveBill(bool approve = false);
    void BtnAddClick();
    void BtnSaveClick();
    void BtnCheckClick();
    void BtnPrintClick();
    void BtnReceivClick();
    void BtnCloseClick();
    void EdtckDblClick(bool target = false);
    void dbgdetail1EditButtonClick();

    // The last committed save (number and head ID), for the payment dialog.
    DocumentSaveResult lastSave() const { return m_lastSave; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;
    // After a save by 保存增加 / 保存退出: the payment offer.
    virtual void offerPayment();

private:
    void buildHead(QWidget *parent, const QList<HeadControl> &row);
    void showWarehouses();
    void warehouseLeft(bool target);
    void applyViewOnly();
    void afterSave(bool close);

    StockBill *m_bill;
    StockEditorLayout m_layout;
    TDataSource *m_headSource;
    TDataSource *m_lineSource;
    QLabel *m_title;
    QWidget *m_body;
    TQZDBGrid *m_grid;
    QCheckBox *m_print;
    TQZEdit *m_warehouse = nullptr;
    TQZEdit *m_warehouseName = nullptr;
    TQZEdit *m_warehouse2 = nullptr;
    TQZEdit *m_warehouseName2 = nullptr;
    QMap<QString, QPushButton *> m_buttons;
    QMap<QString, TQZDBEDIT *> m_headEdits;
    DocumentSaveResult m_lastSave;
    bool m_viewOnly = false;
    bool m_disableBody = false;
    bool m_allowPrint = true;
    bool m_shown = false;
};

} // namespace qz
