/*
 * Builds the SQL and the bound values of three revenue views and runs none of them. The views
 * share one list of summed columns from sums() and take their filters from Conditions; the daily
 * journal also joins the receipts by day. Values must be listed in the order in which their
 * placeholders appear in the finished text.
 */
#include "app/finance/RevenueStatistics.h"

#include "app/finance/Period.h"
#include "platform/Dialect.h"

#include <QRegularExpression>

namespace qz {

QString RevenueStatistics::alias(const QString &name) const
{
    return m_dialect.quoteIdentifier(name);
}

// dailyJournal() picks these columns again by their aliases in its outer SELECT, so an alias
// changed here must be changed there too.
QString RevenueStatistics::sums() const
{
    const auto m = [](const QString &e) { return Dialect::money(QStringLiteral("SUM(%1)").arg(e)); };
    // The first arg() call fills %1 to %9 and the second %10 to %15. In 挂账 a bill of 500 with 450
    // received and 5 waived leaves 45. Its COALESCEs matter: one NULL would make the whole
    // difference NULL, and SUM would skip that bill.
    return QStringLiteral("COUNT(*) AS %1, %2 AS %3, %4 AS %5, %6 AS %7, %8 AS %9, %10 AS %11, %12 AS %13, %14 AS %15")
        .arg(alias(QStringLiteral("台数")), m(QStringLiteral("TimesAmount")), alias(QStringLiteral("工时费")),
             m(QStringLiteral("PartsAmount")), alias(QStringLiteral("材料费")), m(QStringLiteral("TotalAMount")),
             alias(QStringLiteral("金额")), m(QStringLiteral("Received")), alias(QStringLiteral("已收")))
        .arg(m(QStringLiteral("COALESCE(TotalAmount, 0) - COALESCE(Received, 0) - COALESCE(DecAmount, 0)")),
             alias(QStringLiteral("挂账")), m(QStringLiteral("DecAmount")), alias(QStringLiteral("不收零头")),
             m(QStringLiteral("CostAmount")), alias(QStringLiteral("材料成本")));
}

// Bills and receipts are each summed per day before they are joined. Joining the single rows would
// count a bill once for every receipt of its day.
BoundStatement RevenueStatistics::dailyJournal(const std::optional<QDate> &day, const QString &shopNo) const
{
    Conditions bills(m_dialect);
    Conditions receipts(m_dialect);
    if (day) {
        bills.addDays(QStringLiteral("BillDate"), *day, *day);
        receipts.addDays(QStringLiteral("ReceivTime"), *day, *day);
    }
    bills.addShop(QStringLiteral("ShopNo"), shopNo);
    receipts.addShop(QStringLiteral("ShopNo"), shopNo);
    const QString billDay = m_dialect.dateOf(QStringLiteral("BillDate"));
    const QString receiptDay = m_dialect.dateOf(QStringLiteral("ReceivTime"));
    // Sums the amounts of one kind of payment and counts the other rows as 0. For 其他 the type is
    // coalesced to '', because NULL NOT IN (...) is not true and would drop receipts without a
    // type.
    const auto part = [](const QString &cond) {
        return Dialect::money(QStringLiteral("SUM(CASE WHEN %1 THEN COALESCE(Amount, 0) ELSE 0 END)").arg(cond));
    };
    // The LEFT JOIN keeps days that have bills but no receipts; their receipt columns are NULL.
    // The arg() calls fill %1 to %9, %10 to %18, then %19 and %20, so no inserted text may itself
    // contain a later marker.
    const QString sql =
        QStringLiteral("SELECT d.Day AS %1, d.%2, d.%3, d.%4, d.%5, d.%6, d.%7, d.%8, d.%9, r.Cash AS %10, "
                       "r.Cheque AS %11, r.Other AS %12 FROM (SELECT %13 AS Day, %14 FROM t_ReceptionMst%15 GROUP BY %13) d "
                       "LEFT JOIN (SELECT %16 AS Day, %17 AS Cash, %18 AS Cheque, %19 AS Other FROM t_ReceptionDlt3%20 "
                       "GROUP BY %16) r ON r.Day = d.Day ORDER BY d.Day")
            .arg(alias(QStringLiteral("日期")), alias(QStringLiteral("台数")), alias(QStringLiteral("工时费")),
                 alias(QStringLiteral("材料费")), alias(QStringLiteral("金额")), alias(QStringLiteral("已收")),
                 alias(QStringLiteral("挂账")), alias(QStringLiteral("不收零头")), alias(QStringLiteral("材料成本")))
            .arg(alias(QStringLiteral("现金")), alias(QStringLiteral("支票")), alias(QStringLiteral("其他")), billDay,
                 sums(), bills.where(), receiptDay, part(QStringLiteral("acctype = '现金'")),
                 part(QStringLiteral("acctype = '支票'")))
            .arg(part(QStringLiteral("COALESCE(acctype, '') NOT IN ('现金', '支票')")), receipts.where());
    // The bills' WHERE stands first in the text, so its values go first. One day and a shop bind
    // six values: from, to and shop for the bills, then the same for the receipts.
    QVariantList values = bills.values();
    values << receipts.values();
    return {sql, values};
}

BoundStatement RevenueStatistics::month(int yearMonth, const QString &shopNo) const
{
    Conditions c(m_dialect);
    // `yearMonth` is compared as a number such as 200307, the form parseMonth() and monthOf()
    // return.
    c.add(QStringLiteral("YearMonth = ?"), {yearMonth});
    c.addShop(QStringLiteral("Shopno"), shopNo);
    return {QStringLiteral("SELECT sIntime AS %1, %2 FROM V_Receiv%3 GROUP BY sIntime ORDER BY sIntime")
                .arg(alias(QStringLiteral("年月")), sums(), c.where()),
            c.values()};
}

BoundStatement RevenueStatistics::years(const QString &shopNo) const
{
    // Without a shop there is no condition at all, and where() adds nothing to the statement.
    Conditions c(m_dialect);
    c.addShop(QStringLiteral("Shopno"), shopNo);
    return {QStringLiteral("SELECT YearMonth AS %1, %2 FROM V_Receiv%3 GROUP BY YearMonth ORDER BY YearMonth")
                .arg(alias(QStringLiteral("年月")), sums(), c.where()),
            c.values()};
}

std::optional<int> RevenueStatistics::parseMonth(const QString &typed)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString t = typed.trimmed();
    // Exactly six digits pass, so the conversion below cannot overflow an int.
    if (!sixDigits.match(t).hasMatch())
        return std::nullopt;
    const int value = t.toInt();
    // The last two digits are the month: 200307 gives 7 and passes, while 200300 and 200313 give 0
    // and 13 and are refused.
    const int m = value % 100;
    if (m < 1 || m > 12)
        return std::nullopt;
    return value;
}

QString RevenueStatistics::badMonthMessage()
{
    return QStringLiteral("月份应为六位数字(年份和两位月份),如200307");
}

} // namespace qz
