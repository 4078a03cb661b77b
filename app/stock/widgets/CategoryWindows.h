#pragma once

#include "app/shell/widgets/ABase.h"

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace qz {

class CategoryTreeWidget;
class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// The category entry "材料分类": 分类编号 and 分类名称 preloaded from
// CategoryCode and CategoryName; 确定 stores both back.
class TFrmSortSetEditpj : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmSortSetEditpj(QWidget *parent = nullptr);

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

// The category dialog "材料分类": keeps the category tree, and serves as
// a picker (PickedSortCode not empty after it closes: a category was chosen).
class TFrmSortSetpj : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmSortSetpj(QWidget *parent = nullptr);

    QString PickedSortCode;
    QString PickedSortName;
    QString PickedSortKey;

    CategoryTreeWidget *tree() const { return m_tree; }
    TQZADOQuery *children() const { return m_children; }
    QPushButton *BtnHelp() const { return m_help; }

    // Rebuilds the tree (not expanded), clears the picked code and name and
    // lists the top-level categories.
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
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void listChildren(const QString &key);

    CategoryTreeWidget *m_tree;
    TQZADOQuery *m_children;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QPushButton *m_help;
    bool m_shown = false;
};

} // namespace qz
