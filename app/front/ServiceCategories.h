#pragma once

#include "app/stock/MaterialCategories.h"

#include <QList>
#include <QString>

namespace qz {

class Database;
class Transaction;

// Reads tServiceSort and builds the category tree the item windows and the
// item picker show (the same tree model as the material categories).
CategoryTree LoadServiceCategoryTree(Database &db);

// The service item categories (tServiceSort). Keys follow the material
// categories' rule (MaterialCategories::keyAfter). Writers run in the
// caller's unit of work; refusals are MasterError with the window's text.
class ServiceCategories {
public:
    explicit ServiceCategories(Database &db) : m_db(db) {}

    // Adds a category under `parentKey` and returns its key, drawn inside
    // `tx`: a key another counter took meanwhile is skipped.
    QString add(Transaction &tx, const QString &parentKey, const QString &code, const QString &name);
    void edit(Transaction &tx, const QString &key, const QString &code, const QString &name);
    // Deletes a category and every category below it, and clears the
    // category of the items filed under them: a key given again later would
    // otherwise take those items over. Returns the categories deleted.
    int remove(Transaction &tx, const QString &key);

    CategoryRow row(const QString &key);
    QList<CategoryRow> children(const QString &parentKey);

private:
    Database &m_db;
};

} // namespace qz
