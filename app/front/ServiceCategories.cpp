#include "app/front/ServiceCategories.h"

#include "platform/Database.h"

namespace qz {

namespace {

const QString kRoot = QString::fromLatin1(CategoryTree::RootKey);
const QString kColumns = QStringLiteral("SELECT sKey, SortCode, SortName, ParentKey FROM tServiceSort");

CategoryRow readRow(SqlQuery &q)
{
    return CategoryRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

} // namespace

CategoryTree LoadServiceCategoryTree(Database &db)
{
    QList<CategoryRow> rows;
    SqlQuery q(db, kColumns + QStringLiteral(" ORDER BY sKey"));
    q.exec();
    while (q.next())
        rows << readRow(q);
    return CategoryTree(std::move(rows));
}

QString ServiceCategories::add(Transaction &tx, const QString &parentKey, const QString &code, const QString &name)
{
    WorkScope work(tx, m_db);
    const QVariant largest =
        m_db.scalar(QStringLiteral("SELECT MAX(sKey) FROM tServiceSort WHERE ParentKey = ?"), {parentKey});
    QString key = MaterialCategories::keyAfter(parentKey, largest.isNull() ? QString() : largest.toString());
    for (;;) {
        Savepoint attempt(tx);
        try {
            m_db.exec(QStringLiteral("INSERT INTO tServiceSort (sKey, SortCode, SortName, ParentKey) VALUES (?,?,?,?)"),
                      {key, code.trimmed(), name.trimmed(), parentKey});
            attempt.release();
            return key;
        } catch (const DbError &e) {
            if (!e.isConstraint())
                throw;
            attempt.rollback();
        }
        // Another counter holds the key: take the next one.
        key = MaterialCategories::keyAfter(parentKey, key);
    }
}

void ServiceCategories::edit(Transaction &tx, const QString &key, const QString &code, const QString &name)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("UPDATE tServiceSort SET SortCode = ?, SortName = ? WHERE sKey = ?"),
              {code.trimmed(), name.trimmed(), key});
}

int ServiceCategories::remove(Transaction &tx, const QString &key)
{
    WorkScope work(tx, m_db);
    if (key.size() <= kRoot.size())
        return 0;
    const QString pattern = Dialect::prefixPattern(key);
    m_db.exec(QStringLiteral("UPDATE tServiceItem SET Sortcode = NULL, SortName = NULL, Sortkey = NULL "
                             "WHERE Sortkey LIKE ? ESCAPE '\\'"),
              {pattern});
    return m_db.execCount(QStringLiteral("DELETE FROM tServiceSort WHERE sKey LIKE ? ESCAPE '\\'"), {pattern});
}

CategoryRow ServiceCategories::row(const QString &key)
{
    SqlQuery q(m_db, kColumns + QStringLiteral(" WHERE sKey = ?"));
    q.exec({key});
    return q.next() ? readRow(q) : CategoryRow{};
}

QList<CategoryRow> ServiceCategories::children(const QString &parentKey)
{
    QList<CategoryRow> out;
    SqlQuery q(m_db, kColumns + QStringLiteral(" WHERE ParentKey = ? ORDER BY sKey"));
    q.exec({parentKey});
    while (q.next())
        out << readRow(q);
    return out;
}

} // namespace qz
