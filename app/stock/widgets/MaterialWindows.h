#pragma once

#include "app/shell/FindCondition.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/stock/widgets/BatchPriceDialog.h"

class QComboBox;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;

namespace qz {

class CategoryTreeWidget;
class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQZEdit;

// The material entry "材料信息" on the current record of a caller's data set
// (its list query) or of its own query over tMaterial. Every save writes the
// input codes of the name (PY, WB, WBH) with the record.
class TFrmAMaterialEdit : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAMaterialEdit(QWidget *parent = nullptr);

    int EditMode = 1; // 1 = a new material, 2 = a stored one

    // Binds to `dataSet` (nullptr: the entry's own query over tMaterial);
    // appends a record in EditMode 1, edits the current one in EditMode 2.
    void editRecord(TDataSet *dataSet, int mode);

    TDataSet *dataSet() const;
    TQZDBEDIT *edtCode() const { return m_code; }
    TQZDBEDIT *edtName() const { return m_name; }

    // CheckMaterialCode: false (after its message) when the save must stop.
    bool CheckMaterialCode();
    bool SaveAddClick();
    bool SaveExitClick();
    void CancelExitClick();
    void ModelClick();
    void CategoryClick();

public slots:
    void reject() override;

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool prepareSave();

    TDataSource *m_source;
    TQZADOQuery *m_own = nullptr;
    TQZDBEDIT *m_code;
    TQZDBEDIT *m_name;
    TQZDBEDIT *m_location = nullptr;
    bool m_checking = false;
};

// The batch price change "批量调价" over the materials of a list's condition.
class TFrmChangeBatchpj : public TBatchPriceDialog {
    Q_OBJECT
public:
    explicit TFrmChangeBatchpj(QWidget *parent = nullptr);

    QueryCondition Condition;

    QComboBox *basisBox() const { return m_basis; }
    TQZEdit *edtFactor() const { return m_factor; }
    void OkClick() override;

private:
    QComboBox *m_basis;
    TQZEdit *m_factor;
};

// Shows the batch price change for a material condition, modally.
void ShowBatchPriceChange(const QueryCondition &condition, QWidget *owner = nullptr);

// The material list "材料档案".
class TFrmAMaterial : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmAMaterial(QWidget *parent = nullptr);

    QueryCondition FindCondition;    // the last 查询's condition, for tree clicks
    QueryCondition CurrentCondition; // the list's condition, for 批量调价

    TQZADOQuery *QryMain() const { return m_query; }
    CategoryTreeWidget *tree() const { return m_tree; }
    QToolButton *BtnImport() const { return m_import; }

    void QueryClick();
    void TreeClick(QTreeWidgetItem *item);
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ChangeCodeClick();
    void BatchPriceClick();
    void PrintClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void openList(const QueryCondition &condition);
    QString selectedCategory() const;

    TQZADOQuery *m_query;
    TQZADOQuery *m_totals; // the report's master: never opened here
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    CategoryTreeWidget *m_tree;
    QToolButton *m_import;
    bool m_loaded = false;
};

} // namespace qz
