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

// The service item categories (tServiceSort), on the rules every category
// table shares (CategoryStore). Refusals are MasterError with the window's
// text.
class ServiceCategories : public CategoryStore {
public:
    explicit ServiceCategories(Database &db);

    // Deletes a category and every category below it, and clears the
    // category of the items filed under them: a key given again later would
    // otherwise take those items over. Returns the categories deleted.
    int remove(Transaction &tx, const QString &key) override;
};

} // namespace qz
