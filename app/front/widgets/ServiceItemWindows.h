#pragma once

#include "app/shell/FindCondition.h"
#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/MasterListWindow.h"
#include "app/shell/widgets/RecordEntryDialog.h"
#include "app/stock/widgets/BatchPriceDialog.h"
#include "app/stock/widgets/CategoryDialog.h"
#include "platform/DataSetTypes.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;

namespace qz {

class CategoryTreeWidget;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQZEdit;

// The new-item dialog "录入美容项目" over a caller's data set (the item
// list's query) or its own query over tServiceItem. New records take
// TimeType "按工时" and, when given, the category of NewSortKey.
class TFrmAServiceItemEdit : public RecordEntryDialog {
    Q_OBJECT
public:
    explicit TFrmAServiceItemEdit(QWidget *parent = nullptr);

    // Binds and appends a record (nullptr: the dialog's own query); a code
    // given is put into the new record.
    void editNew(TDataSet *dataSet = nullptr, const QString &code = QString());

    QString NewSortKey; // the list's selected category, "" for none
    void CategoryClick();
    void MemoDblClick();

protected:
    void checkNewKey(const QString &code) override;
    void setNewRecordValues(TDataSet &ds) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillNewRecord(TDataSet *ds);

    QWidget *m_remark = nullptr;
};

// The category entry "项目分类".
class TFrmSortSetEdit : public TCategoryEntry {
    Q_OBJECT
public:
    explicit TFrmSortSetEdit(QWidget *parent = nullptr);
};

// The category window "项目分类" over tServiceSort: the editor of the
// service item categories (main menu) and their picker (the item windows
// read PickedSortCode, PickedSortName and PickedSortKey after it closes).
class TFrmSortSet : public TCategoryDialog {
    Q_OBJECT
public:
    explicit TFrmSortSet(QWidget *parent = nullptr);

protected:
    std::unique_ptr<CategoryStore> categories(Database &db) const override;
    std::unique_ptr<TCategoryEntry> newEntry() override;
    QString helpFile() const override;
};

// The batch price change "批量调价" of all service items.
class TFrmChangeBatch : public TBatchPriceDialog {
    Q_OBJECT
public:
    explicit TFrmChangeBatch(QWidget *parent = nullptr);

    static constexpr int Rows = 5;
    QComboBox *sourceBox(int row) const { return m_sources[row]; }
    TQZEdit *factorEdit(int row) const { return m_factors[row]; }
    // Applies the filled rows in one unit; a factor that is not a number
    // changes nothing and leaves the dialog open.
    void OkClick() override;

private:
    QComboBox *m_sources[Rows];
    TQZEdit *m_factors[Rows];
};

// The condition of the item list: the find dialog's condition and, for a
// category other than the root, its key and the keys below it.
QueryCondition serviceItemListCondition(const QueryCondition &find, const QString &categoryKey);

// The service item list "美容项目" with the category tree and the edit page
// 项目编辑.
class TFrmAServiceItem : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TFrmAServiceItem(QWidget *parent = nullptr);

    QueryCondition FindCondition; // the last 查询's condition, for tree clicks

    CategoryTreeWidget *tree() const { return m_tree; }
    TQZDBEDIT *edtCode() const { return m_code; }
    QToolButton *BtnImport() const { return m_import; }

    // 查询: the find dialog's condition within the chosen category.
    void QueryClick() override;
    void TreeClick(QTreeWidgetItem *item);
    // 保存: also the name's input codes.
    void SaveClick() override;
    void BatchPriceClick();
    // 更改: renames the current item's code everywhere it is held.
    void ChangeCodeClick() override;
    void CategoryClick();

protected:
    void openNewEntry() override;
    void rereadAfterCodeChange() override;
    // Also the category tree.
    void readOnFirstShow() override;

private:
    void openList(const QueryCondition &condition);
    QString selectedCategory() const;

    CategoryTreeWidget *m_tree;
    TQZDBEDIT *m_code;
    QToolButton *m_import;
    QueryCondition m_current;
};

} // namespace qz
