/*
 * Stores categories whose key spells out their place, each level adding two digits to the parent's
 * key, and turns the rows into a tree for display. CategoryStore writes and reads the rows; tree()
 * hands them to CategoryTree, which links them in key order. Because a descendant's key begins
 * with its ancestor's, a whole subtree can be deleted by prefix, and a row whose parent is missing
 * can still be placed.
 */
#include "app/stock/MaterialCategories.h"

#include "app/stock/MasterError.h"
#include "platform/Database.h"
#include "platform/Identifier.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace qz {

namespace {

const QString kRoot = QString::fromLatin1(CategoryTree::RootKey);
// Keys grow from 00 in steps of two, so the longest that passes has 14 characters, six levels
// below the root; the next would have 16.
constexpr int kMaxKeyLength = 15;

// Reads by position: the order must stay that of the SELECT list in columns().
CategoryRow readRow(SqlQuery &q)
{
    return CategoryRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

} // namespace

CategoryTree::CategoryTree() : m_root(std::make_unique<Node>())
{
    m_root->key = kRoot;
    m_root->text = QStringLiteral("全部");
}

CategoryTree::CategoryTree(QList<CategoryRow> rows) : CategoryTree()
{
    // Key order puts every parent before its children; a node is hung only
    // under a node made before it, so a damaged table cannot make a cycle.
    std::sort(rows.begin(), rows.end(), [](const CategoryRow &a, const CategoryRow &b) { return a.key < b.key; });
    // The raw pointers stay valid while the tree grows, because each node has its own heap block
    // and the children vectors move only the owning pointers.
    QHash<QString, Node *> byKey;
    byKey.insert(kRoot, m_root.get());
    for (const CategoryRow &r : rows) {
        // Keys of two characters or fewer would stand for the root or less, and of several rows
        // with one key only the first met is hung.
        if (r.key.size() <= kRoot.size() || byKey.contains(r.key))
            continue;
        Node *parent = byKey.value(r.parentKey);
        // A missing parent: the longest prefix of the key that is stored.
        for (qsizetype len = r.key.size() - 2; !parent && len > kRoot.size(); len -= 2)
            parent = byKey.value(r.key.left(len));
        if (!parent)
            parent = m_root.get();
        auto node = std::make_unique<Node>();
        node->key = r.key;
        node->text = nodeText(r.code, r.name);
        node->parent = parent;
        byKey.insert(r.key, node.get());
        parent->children.push_back(std::move(node));
    }
}

// The pointer belongs to the tree and is valid only while the tree lives. Any two-character key
// gives the root, whatever its characters; an empty key gives nullptr.
const CategoryTree::Node *CategoryTree::find(const QString &key) const
{
    if (key.size() == kRoot.size())
        return m_root.get();
    // Walk down: at each level the child whose key agrees with the wanted
    // key that far (an exact match ends the walk).
    const Node *current = m_root.get();
    while (current) {
        const Node *next = nullptr;
        for (const auto &child : current->children) {
            if (child->key == key)
                return child.get();
            // For 000102 the walk takes 0001 at the first level and finds the exact key at the
            // second. When no child fits, `next` stays null and the walk ends.
            if (!next && key.startsWith(child->key))
                next = child.get();
        }
        current = next;
    }
    // An orphan hangs elsewhere than its key says: look everywhere.
    std::vector<const Node *> stack{m_root.get()};
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        if (n->key == key)
            return n;
        for (const auto &child : n->children)
            stack.push_back(child.get());
    }
    return nullptr;
}

QStringList CategoryTree::keys() const
{
    QStringList out;
    std::vector<const Node *> stack{m_root.get()};
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        out << n->key;
        // The stack returns the last pushed first, so children go on in reverse to come out in key
        // order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return out;
}

QString CategoryTree::nodeText(const QString &code, const QString &name)
{
    return code + QLatin1Char(' ') + name;
}

CategoryTree LoadCategoryTree(Database &db)
{
    return MaterialCategories(db).tree();
}

CategoryStore::CategoryStore(Database &db, const QString &table) : m_db(db), m_table(table)
{
    // The table's name goes into the statements as it is.
    if (!isSqlIdentifier(table))
        throw std::invalid_argument("category table: not an identifier");
}

// Only the last two digits of the largest child count: under 0001, a largest child 000107 gives
// 000108, and no child gives 000101. Gaps left by deleted categories below the largest are not
// filled.
QString CategoryStore::keyAfter(const QString &parentKey, const QString &largestChild)
{
    QString key;
    if (largestChild.isEmpty()) {
        key = parentKey + QStringLiteral("01");
    } else {
        bool ok = false;
        const int d = largestChild.right(2).toInt(&ok);
        if (!ok || d >= 99)
            throw MasterError(QStringLiteral("该分类已用完,请重建分类!"));
        key = parentKey + QStringLiteral("%1").arg(d + 1, 2, 10, QLatin1Char('0'));
    }
    if (key.size() > kMaxKeyLength)
        throw MasterError(QStringLiteral("分类不支持8层以上,请重新建类!"));
    return key;
}

QString CategoryStore::add(Transaction &tx, const QString &parentKey, const QString &code, const QString &name)
{
    WorkScope work(tx, m_db);
    // Sibling keys have the same length, so the largest text is also the largest number. Without
    // children MAX gives NULL, which becomes the empty string keyAfter expects.
    const QVariant largest =
        m_db.scalar(QStringLiteral("SELECT MAX(sKey) FROM %1 WHERE ParentKey = ?").arg(m_table), {parentKey});
    QString key = keyAfter(parentKey, largest.isNull() ? QString() : largest.toString());
    for (;;) {
        // The savepoint undoes a failed INSERT alone, so the caller's transaction can go on with
        // the next key.
        Savepoint attempt(tx);
        try {
            m_db.exec(QStringLiteral("INSERT INTO %1 (sKey, SortCode, SortName, ParentKey) VALUES (?,?,?,?)").arg(m_table),
                      {key, code.trimmed(), name.trimmed(), parentKey});
            attempt.release();
            return key;
        } catch (const DbError &e) {
            if (!e.isConstraint())
                throw;
            attempt.rollback();
        }
        // Another counter (or a stray row) holds the key: take the next one.
        key = keyAfter(parentKey, key);
    }
}

// The key itself never changes here, so the subtree keeps its place. A key that is not stored
// updates no row and raises no error.
void CategoryStore::edit(Transaction &tx, const QString &key, const QString &code, const QString &name)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("UPDATE %1 SET SortCode = ?, SortName = ? WHERE sKey = ?").arg(m_table),
              {code.trimmed(), name.trimmed(), key});
}

int CategoryStore::remove(Transaction &tx, const QString &key)
{
    WorkScope work(tx, m_db);
    // As a prefix, 00 or an empty key would match the whole table; such a call deletes nothing and
    // returns 0.
    if (key.size() <= kRoot.size())
        return 0;
    return m_db.execCount(QStringLiteral("DELETE FROM %1 WHERE sKey LIKE ? ESCAPE '\\'").arg(m_table),
                          {Dialect::prefixPattern(key)});
}

CategoryRow CategoryStore::row(const QString &key)
{
    SqlQuery q(m_db, columns() + QStringLiteral(" WHERE sKey = ?"));
    q.exec({key});
    return q.next() ? readRow(q) : CategoryRow{};
}

QList<CategoryRow> CategoryStore::children(const QString &parentKey)
{
    QList<CategoryRow> out;
    SqlQuery q(m_db, columns() + QStringLiteral(" WHERE ParentKey = ? ORDER BY sKey"));
    q.exec({parentKey});
    while (q.next())
        out << readRow(q);
    return out;
}

CategoryTree CategoryStore::tree()
{
    QList<CategoryRow> rows;
    SqlQuery q(m_db, columns() + QStringLiteral(" ORDER BY sKey"));
    q.exec();
    while (q.next())
        rows << readRow(q);
    return CategoryTree(std::move(rows));
}

QString CategoryStore::columns() const
{
    // readRow depends on this column order; row(), children() and tree() all start from this text.
    return QStringLiteral("SELECT sKey, SortCode, SortName, ParentKey FROM ") + m_table;
}

MaterialCategories::MaterialCategories(Database &db) : CategoryStore(db, QStringLiteral("tMaterialSort")) {}

} // namespace qz
