#include "app/finance/FinanceSummary.h"

#include "platform/Database.h"
#include "platform/SessionSetting.h"

namespace qz {

namespace {

QString heading(int blanks, const QString &text)
{
    return QString(blanks, QLatin1Char(' ')) + text;
}

QString item(const QString &text)
{
    return QStringLiteral("  ") + text;
}

QString nz(const QString &column)
{
    return QStringLiteral("COALESCE(%1, 0)").arg(column);
}

// A sum of one column (SUM skips missing values; a sum over nothing reads as 0).
QString sumOf(const QString &expr)
{
    return Dialect::money(QStringLiteral("SUM(%1)").arg(expr));
}

// The sums of every table over the period, gathered into one statement:
// each table's sums are one pass over its rows (a one-row aggregate), and
// the one-row results are joined side by side. One statement reads one
// snapshot on either engine, in one round trip.
class SumStatement {
public:
    SumStatement(Database &db, const Period &period) : m_db(db), m_period(period) {}

    // A table's sums; returns the column the first of them will be read from.
    int add(const QStringList &sums, const QString &table, const QString &dateColumn, const QString &shopColumn,
            const QString &extra = QString(), const QVariantList &extraValues = {})
    {
        Conditions c(m_db.dialect());
        c.addDays(dateColumn, m_period.from, m_period.to);
        if (m_period.hasShop())
            c.addShop(shopColumn, m_period.shopNo);
        if (!extra.isEmpty())
            c.add(extra, extraValues);
        return addPass(sums, {}, table, c);
    }

    // The receipts of a table in one pass: all, cash, and the rest.
    int addReceipts(const QString &table, const QString &shopColumn, const QString &extra = QString(),
                    const QVariantList &extraValues = {})
    {
        const QString cash = QStringLiteral("现金");
        Conditions c(m_db.dialect());
        c.addDays(QStringLiteral("ReceivTime"), m_period.from, m_period.to);
        if (m_period.hasShop() && extra.isEmpty())
            c.addShop(shopColumn, m_period.shopNo);
        if (!extra.isEmpty())
            c.add(extra, extraValues);
        return addPass({sumOf(QStringLiteral("Amount")), sumOf(QStringLiteral("CASE WHEN acctype = ? THEN Amount END")),
                        sumOf(QStringLiteral("CASE WHEN COALESCE(acctype, '') <> ? THEN Amount END"))},
                       {cash, cash}, table, c);
    }

    // Runs the statement: every sum, in the order added (a missing one as 0).
    QList<Money> run()
    {
        SqlQuery q(m_db, QStringLiteral("SELECT * FROM ") + m_passes.join(QStringLiteral(" CROSS JOIN ")));
        // PostgreSQL may start parallel workers for each table's pass, and
        // starting them costs more than it reckons by default: a month's
        // statement took a quarter longer with workers than without. Priced
        // higher, they serve only the passes big enough to gain (a year's
        // bills); the setting is given back once the row is read.
        SessionSetting dearerWorkers(m_db, QStringLiteral("parallel_setup_cost"), QStringLiteral("10000"));
        q.exec(m_values);
        const bool has = q.next();
        QList<Money> out;
        for (int i = 0; i < m_columns; ++i)
            out << (has ? Money::fromVariant(q.value(i)) : Money());
        return out;
    }

private:
    int addPass(const QStringList &sums, const QVariantList &sumValues, const QString &table, const Conditions &c)
    {
        const int first = m_columns;
        QStringList items;
        for (const QString &sum : sums)
            items << QStringLiteral("%1 AS s%2").arg(sum, QString::number(m_columns++));
        m_passes << QStringLiteral("(SELECT %1 FROM %2%3) t%4")
                        .arg(items.join(QStringLiteral(", ")), table, c.where(), QString::number(m_passes.size()));
        m_values << sumValues << c.values();
        return first;
    }

    Database &m_db;
    const Period &m_period;
    QStringList m_passes;
    QVariantList m_values;
    int m_columns = 0;
};

} // namespace

QString FinanceSummary::profitLabel()
{
    return heading(10, QStringLiteral("总利润"));
}

QList<StatementRow> FinanceSummary::compute(const Period &period)
{
    const QString shop = QStringLiteral("ShopNo");
    const QString date = QStringLiteral("BillDate");
    const QString total = sumOf(QStringLiteral("TotalAmount"));
    const QString cost = sumOf(QStringLiteral("CostAmount"));
    // The receipts of sales and returns carry no shop: theirs is the bill's.
    const auto ofShop = [&](const QString &head) {
        return QStringLiteral("BillNo IN (SELECT BillNo FROM %1 WHERE %2)")
            .arg(head, m_db.dialect().equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")));
    };

    SumStatement sums(m_db, period);
    // Settlement bills: what was taken less the material cost.
    const int bills = sums.add(
        {sumOf(QStringLiteral("PartsAmount")), sumOf(QStringLiteral("TimesAmount")),
         sumOf(QStringLiteral("TotalAmount")),
         sumOf(nz(QStringLiteral("TotalAmount")) + QLatin1Char('-') + nz(QStringLiteral("Received")) + QLatin1Char('-') +
               nz(QStringLiteral("DecAmount"))),
         sumOf(QStringLiteral("DecAmount")), sumOf(QStringLiteral("CostAmount"))},
        QStringLiteral("t_ReceptionMst"), QStringLiteral("INtime"), shop);
    const int purchases = sums.add({total}, QStringLiteral("t_InMst"), date, shop);
    const int purchaseReturns = sums.add({total}, QStringLiteral("t_InTMst"), date, shop);
    const int sales = sums.add({total, cost}, QStringLiteral("t_OutMst"), date, shop);
    const int returns = sums.add({total, cost}, QStringLiteral("t_OutTMst"), date, shop);
    const int other = sums.add({sumOf(QStringLiteral("JAmount")), sumOf(QStringLiteral("DAmount"))},
                               QStringLiteral("t_DayAccount"), date, shop);
    const int recharges = sums.add({sumOf(QStringLiteral("Amount"))}, QStringLiteral("t_CardAdd"), date, shop);
    const int billReceipts = sums.addReceipts(QStringLiteral("t_ReceptionDlt3"), shop);
    const auto headReceipts = [&](const QString &table, const QString &headTable) {
        if (!period.hasShop())
            return sums.addReceipts(table, shop);
        return sums.addReceipts(table, shop, ofShop(headTable), {period.shopNo.trimmed()});
    };
    const int salesReceipts = headReceipts(QStringLiteral("t_Outdlt1"), QStringLiteral("t_OutMst"));
    const int returnRefunds = headReceipts(QStringLiteral("t_OutTdlt1"), QStringLiteral("t_OutTMst"));
    const QList<Money> m = sums.run();

    QList<StatementRow> rows;
    const auto separator = [&] { rows << StatementRow{true, QString(), std::nullopt}; };
    const auto head = [&](int blanks, const QString &text) { rows << StatementRow{false, heading(blanks, text), std::nullopt}; };
    const auto value = [&](const QString &text, Money v) { rows << StatementRow{false, item(text), v}; };

    head(18, QStringLiteral("美容部分"));
    value(QStringLiteral("材料费"), m[bills]);
    value(QStringLiteral("工时费"), m[bills + 1]);
    value(QStringLiteral("总美容金额"), m[bills + 2]);
    value(QStringLiteral("其中挂账"), m[bills + 3]);
    value(QStringLiteral("不收零头"), m[bills + 4]);
    value(QStringLiteral("材料成本"), m[bills + 5]);
    Money profit = m[bills + 2] - m[bills + 3] - m[bills + 4] - m[bills + 5];

    separator();
    head(18, QStringLiteral("采购部分"));
    value(QStringLiteral("购件费"), m[purchases]);

    separator();
    head(18, QStringLiteral("采购退货部分"));
    value(QStringLiteral("采购退货"), m[purchaseReturns]);

    separator();
    head(18, QStringLiteral("材料销售部分"));
    value(QStringLiteral("材料销售收入"), m[sales]);
    value(QStringLiteral("材料销售成本"), m[sales + 1]);
    profit = profit + m[sales] - m[sales + 1];

    separator();
    head(18, QStringLiteral("销售退货部分"));
    value(QStringLiteral("销售退货"), m[returns]);
    value(QStringLiteral("退货成本"), m[returns + 1]);
    profit = profit - m[returns] + m[returns + 1];

    separator();
    head(18, QStringLiteral("其他收支部分"));
    value(QStringLiteral("其他收入"), m[other]);
    value(QStringLiteral("其他支出"), m[other + 1]);
    profit = profit + m[other] - m[other + 1];

    separator();
    rows << StatementRow{false, profitLabel(), profit};

    separator();
    head(18, QStringLiteral("充值收入"));
    value(QStringLiteral("卡充值部分"), m[recharges]);

    const auto receiptBlock = [&](const QString &title, int first) {
        head(17, title);
        value(title, m[first]);
        value(QStringLiteral("其中现金"), m[first + 1]);
        value(QStringLiteral("其他收款"), m[first + 2]);
    };
    receiptBlock(QStringLiteral("美容收款"), billReceipts);
    receiptBlock(QStringLiteral("销售收款"), salesReceipts);
    receiptBlock(QStringLiteral("销售退货退款"), returnRefunds);
    return rows;
}

} // namespace qz
