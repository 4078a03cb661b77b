/*
 * Builds a bill list's heads statement and its matching sums statement as SQL text with bound
 * values; each selection passes its condition through build().
 */
#include "app/stock/StockBillListQuery.h"

#include "app/documents/TableShape.h"
#include "platform/DbError.h"
#include "platform/Dialect.h"

namespace qz {

BillListQuery::BillListQuery(QString table, QList<BillListTotal> totals, QString extraColumns)
    : m_table(std::move(table)), m_totals(std::move(totals)), m_extra(std::move(extraColumns))
{
    // A table name cannot be a bound parameter and is spliced into the SQL, so a bad one throws
    // here, before any statement is built.
    if (!isPlainIdentifier(m_table))
        throw DbError(DbError::Kind::Usage, QStringLiteral("不是表名: %1").arg(m_table));
}

BillListStatements BillListQuery::build(const QString &where, const QVariantList &values) const
{
    // `where` directly follows the table name, so it must be empty or begin with a blank.
    BillListStatements s;
    s.main.sql = QStringLiteral("SELECT *") + (m_extra.isEmpty() ? QString() : QStringLiteral(", ") + m_extra) +
                 QStringLiteral(" FROM ") + m_table + where;
    s.main.values = values;
    // A list without sums has no sums statement.
    if (m_totals.isEmpty())
        return s;
    QStringList sums;
    for (const BillListTotal &t : m_totals)
        sums << Dialect::money(QStringLiteral("SUM(%1)").arg(t.expression)) + QStringLiteral(" AS ") + t.caption;
    // Same condition and values as the heads, so the sums cover exactly the listed rows.
    s.totals.sql = QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table + where;
    s.totals.values = values;
    return s;
}

BillListStatements BillListQuery::forDay(const QDate &day) const
{
    return build(QStringLiteral(" WHERE BillDate >= ? AND BillDate < ?"),
                 {day.startOfDay(), day.addDays(1).startOfDay()});
}

BillListStatements BillListQuery::none() const
{
    // Matches no row, yet the heads query still returns its columns.
    return build(QStringLiteral(" WHERE 1 = 0"), {});
}

BillListStatements BillListQuery::all() const
{
    return build(QString(), {});
}

BillListStatements BillListQuery::forCondition(const QString &where, const QVariantList &values) const
{
    return build(where, values);
}

} // namespace qz
