/*
 * Turns a built category tree into widget items and stores each category's key in its item, so
 * windows can go from an item to its key and back. setTree() and later single additions both
 * create child items through addCategory(), which keeps the key in one place.
 */
#include "app/stock/widgets/CategoryTreeWidget.h"

#include "app/stock/MaterialCategories.h"

#include <QHeaderView>

namespace qz {

namespace {

constexpr int KeyRole = Qt::UserRole + 1;

// Recurses depth first, so children appear in the order the node holds them.
void addChildren(CategoryTreeWidget *tree, QTreeWidgetItem *item, const CategoryTree::Node &node)
{
    for (const auto &child : node.children)
        addChildren(tree, tree->addCategory(item, child->key, child->text), *child);
}

} // namespace

CategoryTreeWidget::CategoryTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
}

void CategoryTreeWidget::setTree(const CategoryTree &tree, bool expandRoot)
{
    // Deletes all items; item pointers kept from before are invalid afterwards.
    clear();
    auto *root = new QTreeWidgetItem(this, QStringList{tree.root().text});
    root->setData(0, KeyRole, tree.root().key);
    addChildren(this, root, tree.root());
    if (expandRoot)
        root->setExpanded(true);
}

void CategoryTreeWidget::load(Database &db, bool expandRoot)
{
    setTree(LoadCategoryTree(db), expandRoot);
}

QString CategoryTreeWidget::keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString CategoryTreeWidget::currentKey() const
{
    return keyOf(currentItem());
}

QTreeWidgetItem *CategoryTreeWidget::itemOfKey(const QString &key) const
{
    // The iterator accepts only a non-const tree, hence the cast; nothing is changed. The first
    // match from the top wins.
    for (QTreeWidgetItemIterator it(const_cast<CategoryTreeWidget *>(this)); *it; ++it)
        if (keyOf(*it) == key)
            return *it;
    return nullptr;
}

QTreeWidgetItem *CategoryTreeWidget::addCategory(QTreeWidgetItem *parent, const QString &key, const QString &text)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    item->setData(0, KeyRole, key);
    return item;
}

} // namespace qz
