/*
 * Builds the parameterised SELECT behind the stock picker. BuildQtyCondition turns a typed
 * quantity and a Chinese operator word into one SQL comparison. stockPickerStatement embeds that
 * comparison in a shared fragment over t_Stock, which it uses once to sum the displayed quantity
 * and, when a quantity was typed, again to decide which materials are listed. The placeholders are
 * positional, so each piece of SQL and its bound values have to be appended in the same order.
 */
#include "app/stock/StockPickerQuery.h"

#include "app/stock/MasterError.h"
#include "platform/Dialect.h"
#include "platform/Money.h"

namespace qz {

namespace {

const QString kMaterialColumns = QStringLiteral(
    "a.ItemCode, a.ItemName, a.EItemName, a.PartsCode, a.Model, a.Price, a.CostPrice, a.FOBPrice, a.Location, "
    "a.UnitCode, a.PY, a.WB, a.WBH, a.SortKey");

} // namespace

BoundStatement BuildQtyCondition(const QString &field, const QString &value, const QString &operatorText)
{
    // Parsing comes before any SQL is built, so blank or non-numeric text ends in MasterError.
    // stockPickerStatement avoids that for a blank quantity by not calling at all.
    const std::optional<Money> qty = Money::parse(value.trimmed());
    if (!qty)
        throw MasterError(QStringLiteral("库存数量请输入数字！"));
    // Text that matches none of the words below, "等于" included, stays on equality. For example
    // "大于等于" with 5 gives a >= comparison with 5 bound.
    QString op = QStringLiteral("=");
    if (operatorText == QStringLiteral("大于"))
        op = QStringLiteral(">");
    else if (operatorText == QStringLiteral("大于等于"))
        op = QStringLiteral(">=");
    else if (operatorText == QStringLiteral("小于"))
        op = QStringLiteral("<");
    else if (operatorText == QStringLiteral("小于等于"))
        op = QStringLiteral("<=");
    // Both sides as money: SQLite keeps a quantity as a double, so a stock of
    // 0.1 + 0.2 is not the typed 0.30 unless rounded to four places.
    return {Dialect::money(field) + QLatin1Char(' ') + op + QStringLiteral(" CAST(? AS NUMERIC(19,4))"),
            {qty->toVariant()}};
}

BoundStatement stockPickerStatement(const StockPickerFilter &filter, const QString &categoryKey, const QString &shopNo,
                                    const QString &storageNo, const Dialect &d)
{
    // The stock rows of a material in the shop (and warehouse) that meet the
    // quantity condition, joined by the code rule. The quantity is read per
    // listed material, so only the listed rows cost a look-up.
    BoundStatement rows{QStringLiteral("FROM t_Stock b WHERE ") +
                            d.equalsNoCase(QStringLiteral("b.ItemCode"), QStringLiteral("a.ItemCode")) + QStringLiteral(" AND ") +
                            d.equalsNoCase(QStringLiteral("b.ShopNo"), QStringLiteral("?")),
                        {shopNo}};
    if (!storageNo.isEmpty()) {
        rows.sql += QStringLiteral(" AND ") + d.equalsNoCase(QStringLiteral("b.StorageNo"), QStringLiteral("?"));
        rows.values << storageNo;
    }
    // Whitespace alone counts as no quantity condition.
    const bool qtyFilter = !filter.qty.trimmed().isEmpty();
    if (qtyFilter) {
        const BoundStatement qty = BuildQtyCondition(QStringLiteral("b.Qty"), filter.qty, filter.qtyOperator);
        rows.sql += QStringLiteral(" AND ") + qty.sql;
        rows.values += qty.values;
    }

    // The SELECT list comes first in the text, so the fragment's values lead the bound list. With
    // warehouse rows of 3 and 8 and the condition "大于" 5, the shown Qty is 8, not 11.
    BoundStatement out{QStringLiteral("SELECT a.ID, ") + kMaterialColumns +
                           QStringLiteral(", a.MaxStockQty, a.MinStockQty, (SELECT ") + Dialect::money(QStringLiteral("SUM(b.Qty)")) +
                           QLatin1Char(' ') + rows.sql + QStringLiteral(") AS Qty FROM tMaterial a"),
                       rows.values};
    QStringList where;
    if (!filter.text.isEmpty()) {
        const QString contains = Dialect::containsPattern(filter.text);
        const QString prefix = Dialect::prefixPattern(filter.text);
        where << QStringLiteral("(%1 or %2 or %3 or %4 or %5)")
                     .arg(d.likeNoCase(QStringLiteral("a.ItemCode"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("a.ItemName"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("a.PY"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("a.WB"), QStringLiteral("?")),
                          d.likeNoCase(QStringLiteral("a.WBH"), QStringLiteral("?")));
        // Five values for the five placeholders above, in the same order: code and name match
        // anywhere, the three input codes only from their beginning.
        out.values << contains << contains << prefix << prefix << prefix;
    }
    if (!filter.model.isEmpty()) {
        where << d.equalsNoCase(QStringLiteral("a.Model"), QStringLiteral("?"));
        out.values << filter.model;
    }
    if (!filter.location.isEmpty()) {
        where << d.equalsNoCase(QStringLiteral("a.Location"), QStringLiteral("?"));
        out.values << filter.location;
    }
    // The sum in the SELECT list cannot drop a material; it would only come out NULL. EXISTS
    // removes it, and since the fragment appears a second time, its values are bound a second time
    // here.
    if (qtyFilter) {
        where << QStringLiteral("EXISTS (SELECT 1 ") + rows.sql + QLatin1Char(')');
        out.values += rows.values;
    }
    // Keys of up to two characters, such as the root "00", add no restriction. A longer key
    // selects its subtree by prefix on SortKey.
    if (categoryKey.size() > 2) {
        where << QStringLiteral("a.SortKey LIKE ? ESCAPE '\\'");
        out.values << Dialect::prefixPattern(categoryKey);
    }
    if (!where.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Sorting takes effect before the limit, so a cut list keeps the lowest codes.
    out.sql += QStringLiteral(" ORDER BY a.ItemCode") + d.limit(StockPickerRowLimit);
    return out;
}

} // namespace qz
