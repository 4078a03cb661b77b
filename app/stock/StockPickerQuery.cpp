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
    const std::optional<Money> qty = Money::parse(value.trimmed());
    if (!qty)
        throw MasterError(QStringLiteral("库存数量请输入数字！"));
    QString op = QStringLiteral("=");
    if (operatorText == QStringLiteral("大于"))
        op = QStringLiteral(">");
    else if (operatorText == QStringLiteral("大于等于"))
        op = QStringLiteral(">=");
    else if (operatorText == QStringLiteral("小于"))
        op = QStringLiteral("<");
    else if (operatorText == QStringLiteral("小于等于"))
        op = QStringLiteral("<=");
    return {field + QLatin1Char(' ') + op + QStringLiteral(" ?"), {qty->toVariant()}};
}

BoundStatement stockPickerConditions(const StockPickerFilter &filter, const Dialect &d)
{
    BoundStatement out;
    if (!filter.text.isEmpty()) {
        const QString contains = Dialect::containsPattern(filter.text);
        const QString prefix = Dialect::prefixPattern(filter.text);
        out.sql += QStringLiteral(" and (%1 or %2 or %3 or %4 or %5)")
                       .arg(d.likeNoCase(QStringLiteral("a.ItemCode"), QStringLiteral("?")),
                            d.likeNoCase(QStringLiteral("a.ItemName"), QStringLiteral("?")),
                            d.likeNoCase(QStringLiteral("a.PY"), QStringLiteral("?")),
                            d.likeNoCase(QStringLiteral("a.WB"), QStringLiteral("?")),
                            d.likeNoCase(QStringLiteral("a.WBH"), QStringLiteral("?")));
        out.values << contains << contains << prefix << prefix << prefix;
    }
    if (!filter.model.isEmpty()) {
        out.sql += QStringLiteral(" and ") + d.equalsNoCase(QStringLiteral("a.Model"), QStringLiteral("?"));
        out.values << filter.model;
    }
    if (!filter.location.isEmpty()) {
        out.sql += QStringLiteral(" and ") + d.equalsNoCase(QStringLiteral("a.Location"), QStringLiteral("?"));
        out.values << filter.location;
    }
    if (!filter.qty.trimmed().isEmpty()) {
        // On the stock rows before they are summed: materials without a row drop out.
        const BoundStatement qty = BuildQtyCondition(QStringLiteral("b.Qty"), filter.qty, filter.qtyOperator);
        out.sql += QStringLiteral(" and ") + qty.sql;
        out.values += qty.values;
    }
    return out;
}

BoundStatement stockPickerStatement(const BoundStatement &conditions, const QString &categoryKey, const QString &shopNo,
                                    const QString &storageNo, const Dialect &d)
{
    BoundStatement out;
    // The stock rows of the shop (and warehouse), joined by the code rule.
    QString stock = QStringLiteral("(SELECT ItemCode, Qty FROM t_Stock WHERE ") +
                    d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"));
    out.values << shopNo;
    if (!storageNo.isEmpty()) {
        stock += QStringLiteral(" AND ") + d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?"));
        out.values << storageNo;
    }
    stock += QStringLiteral(") b ON ") + d.equalsNoCase(QStringLiteral("a.ItemCode"), QStringLiteral("b.ItemCode"));

    QString where = conditions.sql;
    out.values += conditions.values;
    if (categoryKey.size() > 2) {
        where += QStringLiteral(" and a.SortKey LIKE ? ESCAPE '\\'");
        out.values << Dialect::prefixPattern(categoryKey);
    }
    if (!where.isEmpty())
        where = QStringLiteral(" WHERE") + where.mid(4); // drop the leading " and"

    if (!storageNo.isEmpty()) {
        out.sql = QStringLiteral("SELECT a.ID, ") + kMaterialColumns + QStringLiteral(", a.MaxStockQty, a.MinStockQty, b.Qty "
                  "FROM tMaterial a LEFT JOIN ") + stock + where + QStringLiteral(" ORDER BY a.ItemCode");
    } else {
        out.sql = QStringLiteral("SELECT a.ID, ") + kMaterialColumns + QStringLiteral(", a.MaxStockQty, a.MinStockQty, "
                  "SUM(b.Qty) AS Qty FROM tMaterial a LEFT JOIN ") + stock + where +
                  QStringLiteral(" GROUP BY a.ID, ") + kMaterialColumns +
                  QStringLiteral(", a.MaxStockQty, a.MinStockQty ORDER BY a.ItemCode");
    }
    out.sql += QLatin1Char(' ') + d.limit(StockPickerRowLimit);
    return out;
}

} // namespace qz
