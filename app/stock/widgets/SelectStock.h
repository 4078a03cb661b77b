#pragma once

#include "app/stock/widgets/CategoryPicker.h"
#include "app/stock/StockPickerQuery.h"

class QComboBox;
class QPushButton;
class QTreeWidgetItem;

namespace qz {

class TDataSet;
class TQZDBGrid;
class TQZEdit;

// The stock picker "选择材料": the materials with the current shop's stock
// (one warehouse, or the sum of the shop's), filtered by code, name, input
// codes, car model, place, quantity and category. It copies picked rows
// into a caller's line table, or (PickMode 2) returns one material code.
class TFrmaSelectStock : public TCategoryPicker {
    Q_OBJECT
public:
    explicit TFrmaSelectStock(QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;
    int PickMode = 0;      // 2: return one code
    QString StorageFilter; // empty: all warehouses of the shop
    QString PickedItemCode;
    StockPickerFilter LastCondition; // the filters of the last search, without the category

    TQZEdit *edtText() const { return m_text; }
    TQZEdit *edtModel() const { return m_model; }
    TQZEdit *edtLocation() const { return m_location; }
    QComboBox *qtyOperator() const { return m_qtyOp; }
    TQZEdit *edtQty() const { return m_qty; }
    TQZDBGrid *dbgStock() const { return grid(); }
    QPushButton *BtnAddToBill() const { return m_addToBill; }
    QPushButton *BtnNew() const { return m_new; }

    void Search() override;
    void TreeClick(QTreeWidgetItem *item) override;
    // Double click and 加入单据 keep the dialog open; Enter picks and closes.
    void PickCurrent(bool close);
    void AddClick();
    void CloseClick();
    void LocationLookup();

protected:
    void firstShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const StockPickerFilter &filter, const QString &categoryKey);
    bool seesCost() const;

    TQZEdit *m_text;
    TQZEdit *m_model;
    TQZEdit *m_location;
    QComboBox *m_qtyOp;
    TQZEdit *m_qty;
    QPushButton *m_addToBill;
    QPushButton *m_new;
};

// The caller's entry: shows the picker over `target` with the search text
// and the document's warehouse; the picked materials are in the target
// when it returns.
void SelectStockItems(TDataSet *target, const QString &text, const QString &warehouse, QWidget *owner = nullptr);
// One material code, or "" when the picker was closed without a pick.
QString SelectStockItemCode(QWidget *owner = nullptr);

} // namespace qz
