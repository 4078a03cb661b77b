/*
 * Loads the service category tree and deletes category branches, detaching their items before the
 * shared CategoryStore code removes the categories.
 */
#include "app/front/ServiceCategories.h"

#include "platform/Database.h"

namespace qz {

CategoryTree LoadServiceCategoryTree(Database &db)
{
    return ServiceCategories(db).tree();
}

ServiceCategories::ServiceCategories(Database &db) : CategoryStore(db, QStringLiteral("tServiceSort")) {}

int ServiceCategories::remove(Transaction &tx, const QString &key)
{
    WorkScope work(tx, m_db);
    // A key no longer than the root's deletes nothing, since its prefix would take in the whole
    // tree.
    if (key.size() <= QString::fromLatin1(CategoryTree::RootKey).size())
        return 0;
    m_db.exec(QStringLiteral("UPDATE tServiceItem SET Sortcode = NULL, SortName = NULL, Sortkey = NULL "
                             "WHERE Sortkey LIKE ? ESCAPE '\\'"),
              {Dialect::prefixPattern(key)});
    return CategoryStore::remove(tx, key);
}

} // namespace qz
