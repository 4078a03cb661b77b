/*
 * Builds the bound SELECTs for finding service items and packages. For items, condition() collects
 * the SQL parts and their values side by side, and statement() puts the result between the SELECT
 * and the ordering. Values are bound by position, so both lists must grow in the same order.
 */
#include "app/front/ServiceItemSearch.h"

#include "platform/Dialect.h"

#include <QStringList>

namespace qz {

BoundStatement ServiceItemSearch::condition(const Dialect &d, const QString &text, const QString &categoryKey)
{
    QStringList parts;
    QVariantList values;
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        const QString contains = Dialect::containsPattern(t);
        const QString begins = Dialect::prefixPattern(t);
        // The parentheses keep the five ORs together once the category is joined with AND, which
        // binds tighter.
        parts << QStringLiteral("(%1 OR %2 OR %3 OR %4 OR %5)")
                     .arg(d.likeNoCase(QStringLiteral("SItemCode"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("SItemName"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("PY"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("WB"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("WBH"), QStringLiteral("?")));
        // One value per placeholder above: code and name take the contains pattern, the three
        // input codes the prefix pattern.
        values << contains << contains << begins << begins << begins;
    }
    // An empty key or the two-character root adds no filter; "0102" keeps the items whose Sortkey
    // starts with it, such as "010203".
    if (categoryKey.size() > 2) {
        parts << QStringLiteral("Sortkey LIKE ? ESCAPE '\\'");
        values << Dialect::prefixPattern(categoryKey);
    }
    if (parts.isEmpty())
        return {};
    return {QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")), values};
}

BoundStatement ServiceItemSearch::statement(const Dialect &d, const QString &text, const QString &categoryKey)
{
    BoundStatement c = condition(d, text, categoryKey);
    return {QStringLiteral("SELECT * FROM tServiceItem") + c.sql + QStringLiteral(" ORDER BY SItemCode"), c.values};
}

BoundStatement PackageSearch::statement(const Dialect &d, const QString &text)
{
    const QString t = text.trimmed();
    // Blank text lists every package.
    if (t.isEmpty())
        return {QStringLiteral("SELECT * FROM t_MultiItem ORDER BY MultiCode"), {}};
    const QString contains = Dialect::containsPattern(t);
    return {QStringLiteral("SELECT * FROM t_MultiItem WHERE %1 OR %2 ORDER BY MultiCode")
                .arg(d.likeNoCase(QStringLiteral("MultiCode"), QStringLiteral("?")),
                     d.likeNoCase(QStringLiteral("MultiName"), QStringLiteral("?"))),
            {contains, contains}};
}

} // namespace qz
