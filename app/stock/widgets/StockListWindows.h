#pragma once

#include "app/shell/FindCondition.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/stock/widgets/StockBillList.h"

#include <QMap>
#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace qz {

class CategoryTreeWidget;
class TDataSource;
class TField;
class TQZADOQuery;
class TQZDBGrid;
class TQZEdit;
class TQzMemTable;

// 修改成本价: the cost-price change of one stock row of this shop.
class TFrmAStockEdit : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAStockEdit(QWidget *parent = nullptr);

    int EditMode = 2;
    // Shows the row; without the right to see costs the cost edit is hidden
    // and no cost is written.
    void setRow(qlonglong stockId, bool mayEditCost);
    TQZEdit *edit(const QString &field) const { return m_edits.value(field.toLower()); }
    QToolButton *ModelButton() const { return m_model; }
    void SaveClick();
    void CancelClick();
    void ModelClick();

private:
    TQZEdit *addEdit(QWidget *form, const QString &label, const QString &field, bool readOnly);
    QMap<QString, TQZEdit *> m_edits;
    QToolButton *m_model;
    qlonglong m_id = -1;
    bool m_mayEditCost = false;
    bool m_modelChanged = false;
};

// 库存管理: every shop's stock rows by category and find condition, with
// their totals; listed for every operator (查询 is asked by its button and
// the tree); opens 期初库存, changes a row's cost, deletes rows.
class TFrmAstock : public StockBillList {
    Q_OBJECT
public:
    explicit TFrmAstock(QWidget *parent = nullptr);

    CategoryTreeWidget *tree() const { return m_tree; }

    QueryCondition FindCondition{QStringLiteral("1"), {}};

    void TreeClick(const QString &key);
    void FirstInClick();
    void EditCostClick();
    void DeleteClick();

protected:
    void FormShow() override;
    std::optional<QueryCondition> narrowFind(const QueryCondition &found) override;
    void afterOpen() override;
    QString layoutSuffix(bool saving) const override;

private:
    bool seesCost() const;

    CategoryTreeWidget *m_tree;
    bool m_treeLoaded = false;
};

// 期初入库单: opening-stock lines of one warehouse.
class TFrmAFirstin : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAFirstin(QWidget *parent = nullptr);
    ~TFrmAFirstin() override;

    TQZEdit *edtStorageNo() const { return m_storageNo; }
    TQZEdit *edtStorageName() const { return m_storageName; }
    TQzMemTable *lines() const { return m_lines; }
    TQZDBGrid *dbgdetail2() const { return m_grid; }
    QCheckBox *chkPrint() const { return m_print; }
    QToolButton *button(const QString &caption) const { return m_buttons.value(caption); }

    // The set-text rule of every line field.
    void BillFieldSetText(TField *field, const QString &text);
    bool SaveBill();
    void SaveAddClick();
    void SaveExitClick();
    void CancelClick();
    void PrintClick();
    void StorageExit();
    void StoragePick();
    int savedCount() const { return m_saved; }

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLines();
    bool copyMaterial(const QString &code);
    void pickLines();

    TQZEdit *m_storageNo;
    TQZEdit *m_storageName;
    TQzMemTable *m_lines;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QCheckBox *m_print;
    QMap<QString, QToolButton *> m_buttons;
    bool m_shown = false;
    bool m_copying = false;
    int m_saved = 0;
};

// 期初库存: the stored opening rows of every shop with their totals 数量 and
// 金额; empty without 期初库存-查询.
class TFrmAFirstinBowser : public StockBillList {
    Q_OBJECT
public:
    explicit TFrmAFirstinBowser(QWidget *parent = nullptr);

    void AddClick() override;
    void DeleteClick();
};

// Registers the stock list, the opening stock and the tool windows.
void RegisterStockListWindows();

} // namespace qz
