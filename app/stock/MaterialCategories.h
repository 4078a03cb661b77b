#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace qz {

class Database;
class Transaction;

// One row of tMaterialSort. A key is the parent's key followed by two
// digits: the root "00" (no row), "0001", "000101", ... at most 15 characters.
struct CategoryRow {
    QString key;       // sKey
    QString code;      // SortCode
    QString name;      // SortName
    QString parentKey; // ParentKey, "00" for a top-level category
};

// The category tree every window shows (picker, lists, statistics): a plain
// model that one tree widget displays.
class CategoryTree {
public:
    struct Node {
        QString key;
        QString text; // "code name"; "全部" for the root
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    static constexpr const char *RootKey = "00";

    CategoryTree();
    // Builds the tree from rows in any order (they are taken in key order).
    // A row whose parent is missing hangs under its longest stored prefix,
    // else under the root: no row is lost.
    explicit CategoryTree(QList<CategoryRow> rows);

    const Node &root() const { return *m_root; }
    Node &root() { return *m_root; }
    // The node of a key: the root for a two-character key; nullptr when the
    // tree has no node of that key.
    const Node *find(const QString &key) const;
    // Every key in the tree in depth-first order (root first), for tests and
    // widgets that walk it.
    QStringList keys() const;

    // The text a node shows for a category.
    static QString nodeText(const QString &code, const QString &name);

private:
    std::unique_ptr<Node> m_root;
};

// Reads tMaterialSort and builds the tree (LoadCategoryTree).
CategoryTree LoadCategoryTree(Database &db);
// FindCategoryNode over a built tree.
inline const CategoryTree::Node *FindCategoryNode(const CategoryTree &tree, const QString &key)
{
    return tree.find(key);
}

// The rules every category table shares (tMaterialSort, tServiceSort):
// keys drawn under a parent, code and name stored trimmed, a category
// deleted with its subtree. Writers run in the caller's unit of work.
class CategoryStore {
public:
    // `table` is a plain identifier of the program (never user input).
    CategoryStore(Database &db, const QString &table);
    virtual ~CategoryStore() = default;

    const QString &table() const { return m_table; }

    // The key a new category under `parentKey` gets, after the stored child
    // keys. Throws MasterError "该分类已用完,请重建分类!" when "99" is taken
    // and "分类不支持8层以上,请重新建类!" when the key would pass 15 characters.
    static QString keyAfter(const QString &parentKey, const QString &largestChild);

    // Adds a category under `parentKey` and returns its key. The key is drawn
    // inside `tx` against the primary key: a key another counter took
    // meanwhile is skipped, so two counters under one parent get two keys.
    QString add(Transaction &tx, const QString &parentKey, const QString &code, const QString &name);
    // Changes code and name of a stored category (not the root).
    void edit(Transaction &tx, const QString &key, const QString &code, const QString &name);
    // Deletes a category with all its descendants (the keys beginning with
    // its key); returns the rows deleted. The root cannot be deleted.
    virtual int remove(Transaction &tx, const QString &key);

    // The stored row of a key; empty fields for the root or a missing key.
    CategoryRow row(const QString &key);
    // The children of a key in key order.
    QList<CategoryRow> children(const QString &parentKey);
    // Every row as a tree.
    CategoryTree tree();

protected:
    Database &m_db;

private:
    QString columns() const; // "SELECT <the row's columns> FROM <table>"

    QString m_table;
};

// The material categories (tMaterialSort).
class MaterialCategories : public CategoryStore {
public:
    explicit MaterialCategories(Database &db);
};

} // namespace qz
