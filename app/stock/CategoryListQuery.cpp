/*
 * Builds the condition and the SELECT of a master list, joining the find condition with a category
 * prefix and keeping the bound values in the order of their placeholders.
 */
#include "app/stock/CategoryListQuery.h"

#include "platform/Database.h"

namespace qz {

QString categoryFilterKey(const QString &treeKey)
{
    return treeKey.size() > 2 ? treeKey : QString();
}

QueryCondition categoryListCondition(const QueryCondition &find, const QString &keyColumn, const QString &categoryKey)
{
    QueryCondition out{find.whereClause(), {}};
    // Values are taken only with their text; without it they would outnumber the placeholders.
    if (!out.text.isEmpty())
        out.values = find.values;
    if (!categoryFilterKey(categoryKey).isEmpty()) {
        // With SortKey as the column, key 0001 alone opens a Where clause; after a find condition
        // it is added with "and".
        out.text += out.text.isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" and ");
        out.text += keyColumn + QStringLiteral(" LIKE ? ESCAPE '\\'");
        out.values << Dialect::prefixPattern(categoryKey);
    }
    if (out.text.isEmpty())
        out.text = QStringLiteral("1");
    return out;
}

BoundStatement masterListStatement(const QString &table, const QueryCondition &condition, const QString &orderBy)
{
    const QString where = condition.whereClause();
    return {QStringLiteral("SELECT * FROM ") + table + where + QStringLiteral(" ORDER BY ") + orderBy,
            where.isEmpty() ? QVariantList() : condition.values};
}

} // namespace qz
