/*
 * Builds the SELECT text and bound values for a reminder tab; nothing is executed here.
 * reminderStatement chooses the query and binds the tab's own values, then addFilter appends the
 * typed filter. The marks are positional, so each piece of SQL and its value must be added in the
 * same order.
 */
#include "app/admin/Reminders.h"

#include "platform/Dialect.h"

namespace qz {

bool isStockReminder(ReminderTab tab)
{
    return tab == ReminderTab::OverStock || tab == ReminderTab::UnderStock;
}

namespace {

QString vehicleDateColumn(ReminderTab tab)
{
    switch (tab) {
    case ReminderTab::YearlyCheck:
        return QStringLiteral("YCheckDate");
    case ReminderTab::QuarterCheck:
        return QStringLiteral("SCheckDate");
    case ReminderTab::Insurance:
        return QStringLiteral("InSureDate");
    case ReminderTab::Notes:
        return QStringLiteral("BillDate");
    default:
        // Serves Maintenance. The birthday and stock tabs have their own cases in
        // reminderStatement and do not ask for a column here.
        return QStringLiteral("SanbaoDate");
    }
}

// The typed filter: a code equal (letter case aside) or a name containing
// the text; the windows keep only one of them filled.
void addFilter(const Dialect &d, BoundStatement &st, const QString &codeColumn, const QString &nameColumn,
               const ReminderFilter &f)
{
    // A code of blanks counts as no filter. The name is not trimmed, so blanks in it are searched
    // for, and if both are filled a row must match both.
    if (!f.code.trimmed().isEmpty()) {
        st.sql += QStringLiteral(" AND ") + d.equalsNoCase(codeColumn, QStringLiteral("?"));
        st.values << f.code.trimmed();
    }
    if (!f.name.isEmpty()) {
        st.sql += QStringLiteral(" AND ") + d.likeNoCase(nameColumn, QStringLiteral("?"));
        st.values << Dialect::containsPattern(f.name);
    }
}

} // namespace

BoundStatement reminderStatement(const Dialect &d, ReminderTab tab, const ReminderFilter &f)
{
    BoundStatement st;
    switch (tab) {
    case ReminderTab::OverStock:
        // Strictly greater, so a quantity exactly at its limit is not listed. With 12 in stock and
        // a maximum of 10, OverQty is 2.
        st.sql = QStringLiteral("SELECT v.*, v.Qty - v.MaxStockQty AS OverQty FROM v_Stock v "
                                "WHERE %1 > %2 AND v.ShopNo = ?")
                     .arg(Dialect::money(QStringLiteral("v.Qty")), Dialect::money(QStringLiteral("v.MaxStockQty")));
        st.values << f.shopNo;
        addFilter(d, st, QStringLiteral("v.StorageNo"), QStringLiteral("v.StorageName"), f);
        break;
    case ReminderTab::UnderStock:
        // The subtraction is turned round so that OverQty is positive here too: a minimum of 5
        // with 3 in stock gives 2.
        st.sql = QStringLiteral("SELECT v.*, v.MinStockQty - v.Qty AS OverQty FROM v_Stock v "
                                "WHERE %1 > %2 AND v.ShopNo = ?")
                     .arg(Dialect::money(QStringLiteral("v.MinStockQty")), Dialect::money(QStringLiteral("v.Qty")));
        st.values << f.shopNo;
        addFilter(d, st, QStringLiteral("v.StorageNo"), QStringLiteral("v.StorageName"), f);
        break;
    case ReminderTab::Birthday:
        // The year and the to date do not count.
        st.sql = QStringLiteral("SELECT * FROM tVehicle WHERE %1 = ? AND %2 = ?")
                     .arg(d.dayOf(QStringLiteral("BornDate")), d.monthOf(QStringLiteral("BornDate")));
        // Day first, then month, as the marks stand: a from date of 8 March binds 8 and 3.
        st.values << f.from.day() << f.from.month();
        addFilter(d, st, QStringLiteral("CCode"), QStringLiteral("CName"), f);
        break;
    default: {
        const QString table = tab == ReminderTab::Notes ? QStringLiteral("t_ReceptionMst") : QStringLiteral("tVehicle");
        const QString column = vehicleDateColumn(tab);
        // Whole days: a time of day on the last date still counts.
        st.sql = QStringLiteral("SELECT * FROM %1 WHERE %2 >= ? AND %2 < ?").arg(table, column);
        // The upper bound is the day after the last one and is itself excluded. For 1 to 31 March
        // the values are 1 March and 1 April, so a bill of 31 March at 15:30 is listed and one of
        // 1 April at midnight is not.
        st.values << QVariant(f.from) << QVariant(f.to.addDays(1));
        addFilter(d, st, QStringLiteral("CCode"), QStringLiteral("CName"), f);
        break;
    }
    }
    return st;
}

} // namespace qz
