#pragma once

#include "app/shell/widgets/ABase.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace qz {

class CategoryStore;
class CategoryTreeWidget;
class Database;
class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// The entry of one category: 分类编号 and 分类名称 preloaded from
// CategoryCode and CategoryName; 确定 stores both back.
class TCategoryEntry : public TFrmABase {
    Q_OBJECT
public:
    TCategoryEntry(const QString &objectName, const QString &caption, QWidget *parent);

    QString CategoryCode;
    QString CategoryName;

    QLineEdit *edtCode() const { return m_code; }
    QLineEdit *edtName() const { return m_name; }
    void OkClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    QLineEdit *m_code;
    QLineEdit *m_name;
};

// What one category dialog shows apart from its store.
struct CategoryDialogTexts {
    QString objectName;
    QString caption;
    QString codeColumn;   // the grid's caption of SortCode
    QString nameColumn;   // the grid's caption of SortName
    QString refusalTitle; // the title over a refused key ("" the program's)
};

// The category dialog over one category table: keeps the category tree, and
// serves as a picker (PickedSortCode, PickedSortName and PickedSortKey after
// it closes; all empty: nothing chosen; the root gives only its key).
class TCategoryDialog : public TFrmABase {
    Q_OBJECT
public:
    TCategoryDialog(const CategoryDialogTexts &texts, QWidget *parent);

    QString PickedSortCode;
    QString PickedSortName;
    QString PickedSortKey;

    CategoryTreeWidget *tree() const { return m_tree; }
    TQZADOQuery *children() const { return m_children; }
    QPushButton *BtnHelp() const { return m_help; }

    // Rebuilds the tree (the root expanded one level), clears the picked
    // category and lists the top-level categories.
    virtual void LoadTree();
    // Runs first in 删除; does nothing here.
    virtual void BeforeDelete() {}

    void TreeClick(QTreeWidgetItem *item);
    void PickFromTree();
    void PickFromGrid();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void HelpClick();

protected:
    // The store of the dialog's table on `db`.
    virtual std::unique_ptr<CategoryStore> categories(Database &db) const = 0;
    // The entry 新增 and 修改 show.
    virtual std::unique_ptr<TCategoryEntry> newEntry() = 0;
    // The help file F1 and 帮助 open; "" opens nothing.
    virtual QString helpFile() const = 0;

    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void listChildren(const QString &key);
    void clearPicked();

    QString m_refusalTitle;
    CategoryTreeWidget *m_tree;
    TQZADOQuery *m_children;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QPushButton *m_help;
    bool m_shown = false;
};

} // namespace qz
