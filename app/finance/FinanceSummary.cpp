#include "app/finance/FinanceSummary.h"

#include "app/finance/ReadSnapshot.h"
#include "platform/Database.h"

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

// Reads the sums of one table over the period; each select item is a sum.
class SumReader {
public:
    SumReader(Database &db, const Period &period) : m_db(db), m_period(period) {}

    QList<Money> read(const QStringList &sums, const QString &table, const QString &dateColumn,
                      const QString &shopColumn, const QString &extra = QString(), const QVariantList &extraValues = {})
    {
        Conditions c(m_db.dialect());
        c.addDays(dateColumn, m_period.from, m_period.to);
        if (m_period.hasShop())
            c.addShop(shopColumn, m_period.shopNo);
        if (!extra.isEmpty())
            c.add(extra, extraValues);
        SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM %2%3").arg(sums.join(QStringLiteral(", ")), table, c.where()));
        q.exec(c.values());
        QList<Money> out;
        const bool has = q.next();
        for (int i = 0; i < sums.size(); ++i)
            out << (has ? Money::fromVariant(q.value(i)) : Money());
        return out;
    }

    // The receipts of a table in one pass: all, cash, and the rest.
    QList<Money> receipts(const QString &table, const QString &shopColumn, const QString &extra = QString(),
                          const QVariantList &extraValues = {})
    {
        const QString cash = QStringLiteral("现金");
        Conditions c(m_db.dialect());
        c.addDays(QStringLiteral("ReceivTime"), m_period.from, m_period.to);
        if (m_period.hasShop() && extra.isEmpty())
            c.addShop(shopColumn, m_period.shopNo);
        if (!extra.isEmpty())
            c.add(extra, extraValues);
        SqlQuery q(m_db, QStringLiteral("SELECT %1, %2, %3 FROM %4%5")
                             .arg(sumOf(QStringLiteral("Amount")),
                                  sumOf(QStringLiteral("CASE WHEN acctype = ? THEN Amount END")),
                                  sumOf(QStringLiteral("CASE WHEN COALESCE(acctype, '') <> ? THEN Amount END")), table,
                                  c.where()));
        QVariantList all{cash, cash};
        all << c.values();
        q.exec(all);
        const bool has = q.next();
        QList<Money> out;
        for (int i = 0; i < 3; ++i)
            out << (has ? Money::fromVariant(q.value(i)) : Money());
        return out;
    }

private:
    Database &m_db;
    const Period &m_period;
};

} // namespace

QString FinanceSummary::profitLabel()
{
    return heading(10, QStringLiteral("总利润"));
}

QList<StatementRow> FinanceSummary::compute(const Period &period)
{
    QList<StatementRow> rows;
    const auto separator = [&] { rows << StatementRow{true, QString(), std::nullopt}; };
    const auto head = [&](int blanks, const QString &text) { rows << StatementRow{false, heading(blanks, text), std::nullopt}; };
    const auto value = [&](const QString &text, Money m) { rows << StatementRow{false, item(text), m}; };

    ReadSnapshot snapshot(m_db);
    SumReader r(m_db, period);
    const QString shop = QStringLiteral("ShopNo");
    const QString date = QStringLiteral("BillDate");

    // Settlement bills: what was taken less the material cost.
    const QList<Money> bills = r.read(
        {sumOf(QStringLiteral("PartsAmount")), sumOf(QStringLiteral("TimesAmount")),
         sumOf(QStringLiteral("TotalAmount")),
         sumOf(nz(QStringLiteral("TotalAmount")) + QLatin1Char('-') + nz(QStringLiteral("Received")) + QLatin1Char('-') +
               nz(QStringLiteral("DecAmount"))),
         sumOf(QStringLiteral("DecAmount")), sumOf(QStringLiteral("CostAmount"))},
        QStringLiteral("t_ReceptionMst"), QStringLiteral("INtime"), shop);
    head(18, QStringLiteral("美容部分"));
    value(QStringLiteral("材料费"), bills[0]);
    value(QStringLiteral("工时费"), bills[1]);
    value(QStringLiteral("总美容金额"), bills[2]);
    value(QStringLiteral("其中挂账"), bills[3]);
    value(QStringLiteral("不收零头"), bills[4]);
    value(QStringLiteral("材料成本"), bills[5]);
    Money profit = bills[2] - bills[3] - bills[4] - bills[5];

    const QString total = sumOf(QStringLiteral("TotalAmount"));
    const QString cost = sumOf(QStringLiteral("CostAmount"));
    const Money purchases = r.read({total}, QStringLiteral("t_InMst"), date, shop)[0];
    separator();
    head(18, QStringLiteral("采购部分"));
    value(QStringLiteral("购件费"), purchases);

    const Money purchaseReturns = r.read({total}, QStringLiteral("t_InTMst"), date, shop)[0];
    separator();
    head(18, QStringLiteral("采购退货部分"));
    value(QStringLiteral("采购退货"), purchaseReturns);

    const QList<Money> sales = r.read({total, cost}, QStringLiteral("t_OutMst"), date, shop);
    separator();
    head(18, QStringLiteral("材料销售部分"));
    value(QStringLiteral("材料销售收入"), sales[0]);
    value(QStringLiteral("材料销售成本"), sales[1]);
    profit = profit + sales[0] - sales[1];

    const QList<Money> returns = r.read({total, cost}, QStringLiteral("t_OutTMst"), date, shop);
    separator();
    head(18, QStringLiteral("销售退货部分"));
    value(QStringLiteral("销售退货"), returns[0]);
    value(QStringLiteral("退货成本"), returns[1]);
    profit = profit - returns[0] + returns[1];

    const QList<Money> other = r.read({sumOf(QStringLiteral("JAmount")), sumOf(QStringLiteral("DAmount"))},
                                      QStringLiteral("t_DayAccount"), date, shop);
    separator();
    head(18, QStringLiteral("其他收支部分"));
    value(QStringLiteral("其他收入"), other[0]);
    value(QStringLiteral("其他支出"), other[1]);
    profit = profit + other[0] - other[1];

    separator();
    rows << StatementRow{false, profitLabel(), profit};

    const Money recharges = r.read({sumOf(QStringLiteral("Amount"))}, QStringLiteral("t_CardAdd"), date, shop)[0];
    separator();
    head(18, QStringLiteral("充值收入"));
    value(QStringLiteral("卡充值部分"), recharges);

    const auto receiptBlock = [&](const QString &title, const QList<Money> &m) {
        head(17, title);
        value(title, m[0]);
        value(QStringLiteral("其中现金"), m[1]);
        value(QStringLiteral("其他收款"), m[2]);
    };
    receiptBlock(QStringLiteral("美容收款"), r.receipts(QStringLiteral("t_ReceptionDlt3"), shop));
    // The receipts of sales and returns carry no shop: theirs is the bill's.
    const auto ofShop = [&](const QString &head) {
        return QStringLiteral("BillNo IN (SELECT BillNo FROM %1 WHERE %2)")
            .arg(head, m_db.dialect().equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")));
    };
    const auto headReceipts = [&](const QString &table, const QString &headTable) {
        if (!period.hasShop())
            return r.receipts(table, shop);
        return r.receipts(table, shop, ofShop(headTable), {period.shopNo.trimmed()});
    };
    receiptBlock(QStringLiteral("销售收款"), headReceipts(QStringLiteral("t_Outdlt1"), QStringLiteral("t_OutMst")));
    receiptBlock(QStringLiteral("销售退货退款"), headReceipts(QStringLiteral("t_OutTdlt1"), QStringLiteral("t_OutTMst")));
    return rows;
}

} // namespace qz
