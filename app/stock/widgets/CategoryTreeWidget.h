#pragma once

#include <QTreeWidget>

namespace qz {

class CategoryTree;
class Database;

// The one tree of material categories every window shows (the category
// dialog, the material list, the stock picker): each item carries its
// category key; the root "全部" has the key "00".
class CategoryTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryTreeWidget(QWidget *parent = nullptr);

    // Rebuilds the items from a built tree, or from the database
    // (LoadCategoryTree); the root is expanded one level when asked.
    void setTree(const CategoryTree &tree, bool expandRoot = true);
    void load(Database &db, bool expandRoot = true);

    static QString keyOf(const QTreeWidgetItem *item);
    // The key of the current item; empty when none is current.
    QString currentKey() const;
    QTreeWidgetItem *rootItem() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    QTreeWidgetItem *itemOfKey(const QString &key) const;
    // Adds a child item under `parent`.
    QTreeWidgetItem *addCategory(QTreeWidgetItem *parent, const QString &key, const QString &text);
};

} // namespace qz
