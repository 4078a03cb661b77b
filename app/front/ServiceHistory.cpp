/*
 * Supplies each history tab with its caption, its right and a bound SELECT. The bill tabs share
 * one query shape and differ in the column matched, plate or customer code; the line tabs share
 * another and differ in the detail table. The date range is worked out once for both shapes.
 */
#include "app/front/ServiceHistory.h"

#include "platform/Dialect.h"

namespace qz {

QString ServiceHistory::caption(Tab tab)
{
    switch (tab) {
    case Bills:
        return QStringLiteral("车辆美容历史");
    case ServiceLines:
        return QStringLiteral("项目美容历史");
    case MaterialLines:
        return QStringLiteral("材料美容历史");
    case CustomerBills:
        return QStringLiteral("客户美容历史");
    }
    return QString();
}

QString ServiceHistory::right(Tab tab)
{
    switch (tab) {
    case Bills:
        return QStringLiteral("美容历史工单别");
    case ServiceLines:
        return QStringLiteral("美容历史项目别");
    case MaterialLines:
        return QStringLiteral("美容历史材料别");
    case CustomerBills:
        return QStringLiteral("美容历史单位别");
    }
    return QString();
}

BoundStatement ServiceHistory::statement(Tab tab, const QString &plate, const QString &customer, const QDate &from,
                                         const QDate &to, const Dialect &d)
{
    // A day's bills whatever their time: from <= BillDate < the day after to.
    const QVariant start = QDateTime(from, QTime(0, 0));
    // The end is exclusive: with to = 31 May it is 1 June 00:00, so a bill of 31 May 23:59 is
    // found and one of 1 June 00:00 is not.
    const QVariant end = QDateTime(to.addDays(1), QTime(0, 0));
    // A NULL amount counts as 0, otherwise the whole difference would be NULL: total 100, received
    // 60 and no DecAmount give 40.
    const QString noReceiv =
        Dialect::money(QStringLiteral("COALESCE(m.TotalAmount, 0) - COALESCE(m.Received, 0) - COALESCE(m.DecAmount, 0)"));
    switch (tab) {
    case Bills:
    case CustomerBills:
        return {QStringLiteral("SELECT m.*, %1 AS NoReceiv FROM t_ReceptionMst m WHERE %2 AND m.BillDate >= ? AND "
                               "m.BillDate < ? ORDER BY m.BillDate, m.BillNo")
                    .arg(noReceiv, d.equalsNoCase(tab == Bills ? QStringLiteral("m.VIN") : QStringLiteral("m.CCode"),
                                                  QStringLiteral("?"))),
                {(tab == Bills ? plate : customer).trimmed(), start, end}};
    case ServiceLines:
    case MaterialLines:
        // Detail rows are matched through their bill, which holds the plate and date.
        return {QStringLiteral("SELECT a.*, m.BillDate FROM %1 a JOIN t_ReceptionMst m ON a.BillNo = m.BillNo "
                               "WHERE %2 AND m.BillDate >= ? AND m.BillDate < ? ORDER BY m.BillDate, m.BillNo, a.ItemIndex")
                    .arg(tab == ServiceLines ? QStringLiteral("t_ReceptionDlt") : QStringLiteral("t_ReceptionDlt2"),
                         d.equalsNoCase(QStringLiteral("m.VIN"), QStringLiteral("?"))),
                {plate.trimmed(), start, end}};
    }
    return {};
}

} // namespace qz
