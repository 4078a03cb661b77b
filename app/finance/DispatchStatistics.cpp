/*
 * Builds the labour sums of dispatch lines joined to their bills, per worker or as one total, and
 * the arguments for the detail report. perWorker() and totals() share build(), so both read the
 * same rows and the total agrees with the list.
 */
#include "app/finance/DispatchStatistics.h"

#include "platform/Dialect.h"

namespace qz {

BoundStatement DispatchStatistics::build(const Period &period, bool perWorker) const
{
    Conditions c(m_dialect);
    // The join is itself a condition; without it each line would pair with every bill of the
    // period.
    c.add(QStringLiteral("a.BillNo = b.BillNo"));
    c.addPeriod(period, QStringLiteral("b.INtime"), QStringLiteral("b.ShopNo"));
    const QString sums = QStringLiteral("%1 AS TimeQty, %2 AS TimeAmount")
                             .arg(Dialect::money(QStringLiteral("SUM(a.TimeQty)")),
                                  Dialect::money(QStringLiteral("SUM(a.TimeAmount)")));
    if (perWorker)
        return {QStringLiteral("SELECT a.MainWorker AS MainWorker, %1 FROM t_Receptiondltpg a, t_ReceptionMst b%2 "
                               "GROUP BY a.MainWorker ORDER BY a.MainWorker")
                    .arg(sums, c.where()),
                c.values()};
    // Without GROUP BY the engine returns one row even when no line matches.
    return {QStringLiteral("SELECT %1 FROM t_Receptiondltpg a, t_ReceptionMst b%2").arg(sums, c.where()), c.values()};
}

BoundStatement DispatchStatistics::perWorker(const Period &period) const
{
    return build(period, true);
}

BoundStatement DispatchStatistics::totals(const Period &period) const
{
    return build(period, false);
}

QStringList DispatchStatistics::detailValues(const Period &period, const QString &worker)
{
    // A blank name gives no arguments, but any other name is passed on untrimmed.
    if (worker.trimmed().isEmpty())
        return {};
    const QString f = QStringLiteral("yyyy-MM-dd");
    return {period.from.toString(f), period.to.toString(f), worker};
}

} // namespace qz
