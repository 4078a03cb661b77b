/*
 * Checks the financial statement that FinanceSummary computes, against one seeded month and on the
 * engines the test support offers. Each test row builds its own ScratchDatabase, so no data passes
 * from one row to the next. In statement(), seed() fills the tables, compute() turns them into a
 * list of StatementRow, and valuesOf() flattens the rows that carry an amount into one string, so
 * a mismatch shows the whole statement at once. The other two tests look at the order of headings
 * and separators, and at what is left when a query fails halfway. The expected amounts in
 * statement_data() are worked out from the figures in seed(), so the two have to be changed
 * together.
 */
#include "app/finance/FinanceSummary.h"
#include "tests/app/finance/FinanceTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestFinanceSummary : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added.
    void statement_data();
    void statement();
    void layout_data() { addEngineRows(); }
    void layout();
    void failureGivesNoRows_data() { addEngineRows(); }
    void failureGivesNoRows();
};

namespace {

// The month of July 2003 of shop 01, with rows of shop 02 and rows outside
// the month that must not count.
void seed(Database &db)
{
    // JS1 leaves 100.00 - 80.00 - 5.00 = 15.00 owed and JS2 is paid in full, so 其中挂账 is 15.00. The
    // last two amounts are the parts and labour shares: 60.10 + 120.20 = 180.30 and 39.90 + 79.80
    // = 119.70.
    addBill(db, QStringLiteral("JS1"), at(2003, 7, 1, 9), "100.00", "80.00", "5.00", "30.00", QStringLiteral("01"), "60.10",
            "39.90");
    // Late on the last day: still in the period.
    addBill(db, QStringLiteral("JS2"), at(2003, 7, 31, 23, 30), "200.00", "200.00", "0", "50.00", QStringLiteral("01"),
            "120.20", "79.80");
    // JS3 has no parts or labour share, so with all shops 材料费 stays at 180.30 while 总美容金额 grows
    // from 300.00 to 1299.00.
    addBill(db, QStringLiteral("JS3"), at(2003, 7, 10), "999.00", "999.00", "0", "1.00", QStringLiteral("02"));
    // Dated the day after the period, for the shop that is asked for: only the date keeps this
    // bill out.
    addBill(db, QStringLiteral("JS4"), at(2003, 8, 1), "999.00", "999.00", "0", "1.00", QStringLiteral("01"));
    addStockHead(db, QStringLiteral("t_InMst"), QStringLiteral("GJ1"), at(2003, 7, 5), "500.00");
    // The 7.00 of shop 02 shows only with all shops, where 购件费 becomes 507.00.
    addStockHead(db, QStringLiteral("t_InMst"), QStringLiteral("GJ2"), at(2003, 7, 5), "7.00", nullptr, QStringLiteral("02"));
    addStockHead(db, QStringLiteral("t_InTMst"), QStringLiteral("GT1"), at(2003, 7, 6), "10.30");
    addStockHead(db, QStringLiteral("t_OutMst"), QStringLiteral("XS1"), at(2003, 7, 7), "150.00", "90.00");
    addStockHead(db, QStringLiteral("t_OutMst"), QStringLiteral("XS2"), at(2003, 7, 7), "33.00", "3.00", QStringLiteral("02"));
    addStockHead(db, QStringLiteral("t_OutTMst"), QStringLiteral("XT1"), at(2003, 7, 8), "20.00", "12.00");
    addDayAccount(db, at(2003, 7, 9), QStringLiteral("收入"), "40.00", "0");
    addDayAccount(db, at(2003, 7, 9), QStringLiteral("支出"), "0", "15.00");
    addDayAccount(db, at(2003, 7, 9), QStringLiteral("支出"), "0", "99.00", QStringLiteral("02"));
    // Recharges have a row of their own and stay out of the profit: the 277.00 of shop 01 is
    // reached without these 300.00.
    db.exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, Amount, BillDate, ShopNo) VALUES (?,?,?,?)"),
            {QStringLiteral("K1"), money("300.00"), at(2003, 7, 2), QStringLiteral("01")});
    db.exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, Amount, BillDate, ShopNo) VALUES (?,?,?,?)"),
            {QStringLiteral("K2"), money("1.00"), at(2003, 7, 2), QStringLiteral("02")});
    // Receipts paid in parts: 5.10 + 5.20 cash, 270.00 other.
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS1"), at(2003, 7, 1), "5.10", QStringLiteral("现金"));
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS1"), at(2003, 7, 1), "5.20", QStringLiteral("现金"));
    // With this cheque the receipts of shop 01 match what its bills received: 10.30 + 269.70 =
    // 280.00 = 80.00 + 200.00.
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS2"), at(2003, 7, 31, 22), "269.70",
               QStringLiteral("支票"));
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS3"), at(2003, 7, 10), "999.00",
               QStringLiteral("现金"), QStringLiteral("02"));
    addReceipt(db, QStringLiteral("t_Outdlt1"), QStringLiteral("XS1"), at(2003, 7, 7), "150.00", QStringLiteral("现金"));
    // XS1 and XS2 are entered alike, without a shop. As 销售收款 must be 150.00 for shop 01 and 183.00
    // for all shops, the shop of a sales receipt has to come from the head it belongs to.
    addReceipt(db, QStringLiteral("t_Outdlt1"), QStringLiteral("XS2"), at(2003, 7, 7), "33.00", QStringLiteral("现金"));
    addReceipt(db, QStringLiteral("t_OutTdlt1"), QStringLiteral("XT1"), at(2003, 7, 8), "20.00", QStringLiteral("其他"));
}

// "label=value" of the value rows, "|" between rows.
QString valuesOf(const QList<StatementRow> &rows)
{
    // Headings and separators have no value and drop out, while an amount of zero stays as "0.00".
    // Labels are trimmed because their indentation is checked in layout().
    QStringList out;
    for (const StatementRow &r : rows)
        if (r.value)
            out << r.remark.trimmed() + QLatin1Char('=') + r.value->toFixed(2);
    return out.join(QLatin1Char('|'));
}

} // namespace

void TestFinanceSummary::statement_data()
{
    // The engine column has to come first: engineRow() fills it, and the values streamed after it
    // go to the columns below in this order.
    addEngineColumn();
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("expected");
    const QDate from(2003, 7, 1), to(2003, 7, 31);
    for (const QString &e : engines()) {
        // Profit: 300 - 15 - 5 - 80 + 150 - 90 - 20 + 12 + 40 - 15 = 277.
        engineRow(e, "one shop") << "01" << from << to
                                 << "材料费=180.30|工时费=119.70|总美容金额=300.00|其中挂账=15.00|不收零头=5.00|材料成本=80.00|"
                                    "购件费=500.00|采购退货=10.30|材料销售收入=150.00|材料销售成本=90.00|销售退货=20.00|"
                                    "退货成本=12.00|其他收入=40.00|其他支出=15.00|总利润=277.00|卡充值部分=300.00|"
                                    "美容收款=280.00|其中现金=10.30|其他收款=269.70|销售收款=150.00|其中现金=150.00|"
                                    "其他收款=0.00|销售退货退款=20.00|其中现金=0.00|其他收款=20.00";
        // Blanks around the shop number must make no difference, so the expected text is the one
        // of the row above.
        engineRow(e, "shop typed with blanks") << " 01 " << from << to
                                                 << "材料费=180.30|工时费=119.70|总美容金额=300.00|其中挂账=15.00|不收零头=5.00|材料成本=80.00|"
                                                    "购件费=500.00|采购退货=10.30|材料销售收入=150.00|材料销售成本=90.00|销售退货=20.00|"
                                                    "退货成本=12.00|其他收入=40.00|其他支出=15.00|总利润=277.00|卡充值部分=300.00|"
                                                    "美容收款=280.00|其中现金=10.30|其他收款=269.70|销售收款=150.00|其中现金=150.00|"
                                                    "其他收款=0.00|销售退货退款=20.00|其中现金=0.00|其他收款=20.00";
        // All shops: shop 02 adds 999 - 1 to the bills, 33 - 3 to sales, -99.
        engineRow(e, "all shops") << "" << from << to
                                  << "材料费=180.30|工时费=119.70|总美容金额=1299.00|其中挂账=15.00|不收零头=5.00|材料成本=81.00|"
                                     "购件费=507.00|采购退货=10.30|材料销售收入=183.00|材料销售成本=93.00|销售退货=20.00|"
                                     "退货成本=12.00|其他收入=40.00|其他支出=114.00|总利润=1206.00|卡充值部分=301.00|"
                                     "美容收款=1279.00|其中现金=1009.30|其他收款=269.70|销售收款=183.00|其中现金=183.00|"
                                     "其他收款=0.00|销售退货退款=20.00|其中现金=0.00|其他收款=20.00";
        // A period running backwards holds no day, on both engines.
        engineRow(e, "reversed period") << "01" << to << from
                                        << "材料费=0.00|工时费=0.00|总美容金额=0.00|其中挂账=0.00|不收零头=0.00|材料成本=0.00|"
                                        "购件费=0.00|采购退货=0.00|材料销售收入=0.00|材料销售成本=0.00|销售退货=0.00|"
                                        "退货成本=0.00|其他收入=0.00|其他支出=0.00|总利润=0.00|卡充值部分=0.00|"
                                        "美容收款=0.00|其中现金=0.00|其他收款=0.00|销售收款=0.00|其中现金=0.00|"
                                        "其他收款=0.00|销售退货退款=0.00|其中现金=0.00|其他收款=0.00";
        // First and last day may be the same. Only XS1 falls on 7 July, which leaves a profit of
        // 150.00 - 90.00 = 60.00.
        engineRow(e, "one day") << "01" << QDate(2003, 7, 7) << QDate(2003, 7, 7)
                                << "材料费=0.00|工时费=0.00|总美容金额=0.00|其中挂账=0.00|不收零头=0.00|材料成本=0.00|"
                                   "购件费=0.00|采购退货=0.00|材料销售收入=150.00|材料销售成本=90.00|销售退货=0.00|"
                                   "退货成本=0.00|其他收入=0.00|其他支出=0.00|总利润=60.00|卡充值部分=0.00|"
                                   "美容收款=0.00|其中现金=0.00|其他收款=0.00|销售收款=150.00|其中现金=150.00|"
                                   "其他收款=0.00|销售退货退款=0.00|其中现金=0.00|其他收款=0.00";
        // A period without data still yields each row, with amounts of 0.00 rather than missing
        // ones.
        engineRow(e, "empty period") << "01" << QDate(2004, 1, 1) << QDate(2004, 1, 31)
                                     << "材料费=0.00|工时费=0.00|总美容金额=0.00|其中挂账=0.00|不收零头=0.00|材料成本=0.00|"
                                        "购件费=0.00|采购退货=0.00|材料销售收入=0.00|材料销售成本=0.00|销售退货=0.00|"
                                        "退货成本=0.00|其他收入=0.00|其他支出=0.00|总利润=0.00|卡充值部分=0.00|"
                                        "美容收款=0.00|其中现金=0.00|其他收款=0.00|销售收款=0.00|其中现金=0.00|"
                                        "其他收款=0.00|销售退货退款=0.00|其中现金=0.00|其他收款=0.00";
    }
}

void TestFinanceSummary::statement()
{
    QFETCH(QString, engine);
    QFETCH(QString, shop);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    seed(s.db());
    const bool postgres = !s.db().dialect().isSQLite();
    // 2500 differs from PostgreSQL's default of 1000, so the check at the end can tell a setting
    // that was put back from one that was merely reset to the default.
    if (postgres)
        s.db().exec(QStringLiteral("SET parallel_setup_cost = 2500"));
    // One object serves both runs, so anything it kept from the first would show up in the second.
    FinanceSummary summary(s.db());
    const QList<StatementRow> first = summary.compute({from, to, shop});
    QCOMPARE(valuesOf(first), expected);
    // A second run gives the same rows, not a doubled statement.
    QCOMPARE(summary.compute({from, to, shop}), first);
    // The statement prices its parallel workers apart; the session's later
    // statements plan as before.
    if (postgres)
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT current_setting('parallel_setup_cost')")).toString(),
                 QStringLiteral("2500"));
}

void TestFinanceSummary::layout()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    // A bill without receipts (Received missing) is owed in full.
    addBill(s.db(), QStringLiteral("JS1"), at(2003, 7, 1), "10.30", nullptr, "0", "0");
    const QList<StatementRow> rows = FinanceSummary(s.db()).compute({QDate(2003, 7, 1), QDate(2003, 7, 1), QString()});
    QStringList shape;
    // The brackets keep the leading blanks of each label visible in the comparison, as the
    // indentation is part of the layout.
    for (const StatementRow &r : rows)
        shape << (r.separator ? QStringLiteral("-") : QLatin1Char('[') + r.remark + QLatin1Char(']'));
    QCOMPARE(shape.join(QLatin1Char(',')),
             QStringLiteral("[                  美容部分],[  材料费],[  工时费],[  总美容金额],[  其中挂账],[  不收零头],[  材料成本],"
                            "-,[                  采购部分],[  购件费],-,[                  采购退货部分],[  采购退货],"
                            "-,[                  材料销售部分],[  材料销售收入],[  材料销售成本],"
                            "-,[                  销售退货部分],[  销售退货],[  退货成本],"
                            "-,[                  其他收支部分],[  其他收入],[  其他支出],-,[          总利润],"
                            "-,[                  充值收入],[  卡充值部分],"
                            "[                 美容收款],[  美容收款],[  其中现金],[  其他收款],"
                            "[                 销售收款],[  销售收款],[  其中现金],[  其他收款],"
                            "[                 销售退货退款],[  销售退货退款],[  其中现金],[  其他收款]"));
    // Amounts on the item rows and the profit; none on headings and separators.
    const auto isItem = [](const StatementRow &r) {
        // An item is indented by exactly two blanks and a heading by many more. The profit label
        // is indented deeply as well but carries an amount, so it is matched by name.
        return r.remark == FinanceSummary::profitLabel() ||
               (r.remark.startsWith(QStringLiteral("  ")) && !r.remark.startsWith(QStringLiteral("   ")));
    };
    for (const StatementRow &r : rows)
        QCOMPARE(r.value.has_value(), isItem(r));
    // Section 3, counted from zero, is the fourth amount. A missing Received has to count as zero
    // here: 10.30 - 0 - 0 = 10.30.
    QCOMPARE(valuesOf(rows).section(QLatin1Char('|'), 3, 3), QStringLiteral("其中挂账=10.30"));
}

void TestFinanceSummary::failureGivesNoRows()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    seed(s.db());
    // The card recharges come after the profit: a failure there still gives no statement.
    s.db().exec(QStringLiteral("DROP TABLE t_CardAdd"));
    // Declared outside the try block so that it can be examined after the exception.
    QList<StatementRow> rows;
    bool threw = false;
    try {
        rows = FinanceSummary(s.db()).compute({QDate(2003, 7, 1), QDate(2003, 7, 31), QStringLiteral("01")});
    } catch (const std::exception &) {
        threw = true;
    }
    QVERIFY(threw);
    QVERIFY(rows.isEmpty());
    // The exception must not leave a transaction open, or later statements on this connection
    // would run inside it.
    QVERIFY(!s.db().inTransaction());
}

// No widget is used here, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestFinanceSummary)
#include "tst_financesummary.moc"
