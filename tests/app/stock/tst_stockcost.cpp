#include "app/stock/StockCost.h"
#include "tests/app/stock/WorkedNumbers.h"

#include <QtTest>

using namespace qz;

namespace {

Money m(const char *t)
{
    return *Money::parse(QString::fromLatin1(t));
}

QString text(const StockBalance &b)
{
    return b.qty.toFixed(4) + QLatin1Char('@') + b.costPrice.toFixed(4);
}

} // namespace

class TestStockCost : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void takeBackAfterLaterMoves_data();
    void takeBackAfterLaterMoves();
    void valueIn_data();
    void valueIn();
    void roundCost_data();
    void roundCost();
};

// The worked numbers of the moving average: start row, rule, q @ c, result.
void TestStockCost::rules_data()
{
    QTest::addColumn<QString>("startQty"); // empty: no row yet
    QTest::addColumn<QString>("startCost");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("back");
    for (const test::WorkedCase &w : test::workedCases())
        QTest::newRow(w.name) << QString::fromLatin1(w.startQty) << QString::fromLatin1(w.startCost)
                              << QString::fromLatin1(w.rule) << QString::fromLatin1(w.q) << QString::fromLatin1(w.c)
                              << QString::fromLatin1(w.expected) << QString::fromLatin1(w.back);
}

void TestStockCost::rules()
{
    QFETCH(QString, startQty);
    QFETCH(QString, startCost);
    QFETCH(QString, rule);
    QFETCH(QString, q);
    QFETCH(QString, c);
    QFETCH(QString, expected);
    QFETCH(QString, back);
    StockBalance row;
    if (startQty.isEmpty())
        row.exists = false;
    else
        row = {*Money::parse(startQty), *Money::parse(startCost), true};
    const Money mq = *Money::parse(q), mc = *Money::parse(c);
    StockBalance after = rule == QLatin1String("in")    ? StockIn(row, mq, mc)
                         : rule == QLatin1String("out") ? StockOut(row, mq, mc)
                                                        : StockAddQty(row, mq, mc);
    QVERIFY(after.exists);
    QCOMPARE(text(after), expected);
    QVERIFY(!after.costPrice.isNegative());

    // Taken back right away with what it did to the average.
    const CostTrail trail{row.exists ? row.costPrice : after.costPrice, after.costPrice};
    const StockBalance undone = rule == QLatin1String("add") ? StockAddQty(after, -mq, mc)
                                                             : StockTakeBack(after, rule == QLatin1String("out"), mq, mc, trail);
    QCOMPARE(text(undone), back);
}

// A movement taken back after later ones changed the average: the
// opposite rule runs at the price the movement moved the value at, and the
// result is what the stock would hold had the movement never been.
void TestStockCost::takeBackAfterLaterMoves_data()
{
    QTest::addColumn<QString>("expected");
    // 10@10, in 10@20 -> 20@15 (10 -> 15), in 10@30 -> 30@20; back out
    // 10@20: (600 - 200) / 20 = 20, as 10@10 + 10@30.
    QTest::newRow("purchase, later purchase") << "20.0000@20.0000";
    // 2@10, return 1@25 -> 1@10 (kept 10), in 1@12 -> 2@11; back in at the
    // kept 10: (22 + 10) / 3 = 10.67, as 2@10 + 1@12 (at 25: 15.67).
    QTest::newRow("guarded return, later purchase") << "3.0000@10.6700";
    // 10@10, in 10@20 -> 20@15, sale of 25 -> -5@15 (the average is still
    // the purchase's): back to 10, as 10@10 less 25 sold.
    QTest::newRow("purchase, later sale") << "-15.0000@10.0000";
    // 10@10, in 10@20 -> 20@15, revalued at 18 -> 20@18; back out 10@20:
    // (360 - 200) / 10 = 16.
    QTest::newRow("purchase, later cost change") << "10.0000@16.0000";
}

void TestStockCost::takeBackAfterLaterMoves()
{
    QFETCH(QString, expected);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    StockBalance row{m("10"), m("10"), true};
    StockBalance result;
    if (name.startsWith(QLatin1String("guarded return"))) {
        row = {m("2"), m("10"), true};
        const StockBalance returned = StockOut(row, m("1"), m("25"));
        QCOMPARE(text(returned), QStringLiteral("1.0000@10.0000"));
        const StockBalance later = StockIn(returned, m("1"), m("12"));
        result = StockTakeBack(later, true, m("1"), m("25"), CostTrail{row.costPrice, returned.costPrice});
    } else {
        const StockBalance bought = StockIn(row, m("10"), m("20"));
        QCOMPARE(text(bought), QStringLiteral("20.0000@15.0000"));
        StockBalance later = bought;
        if (name.endsWith(QLatin1String("purchase")))
            later = StockIn(bought, m("10"), m("30"));
        else if (name.endsWith(QLatin1String("sale")))
            later = StockAddQty(bought, m("-25"), Money());
        else
            later.costPrice = m("18");
        result = StockTakeBack(later, false, m("10"), m("20"), CostTrail{row.costPrice, bought.costPrice});
    }
    QCOMPARE(text(result), expected);
}

// Opening stock moves quantity and value: the price is value / quantity.
void TestStockCost::valueIn_data()
{
    QTest::addColumn<QString>("start"); // "qty@cost"; empty: no row
    QTest::addColumn<QString>("dq");
    QTest::addColumn<QString>("dv");
    QTest::addColumn<QString>("expected");
    QTest::newRow("10 worth 50 into no row") << "" << "10" << "50" << "10.0000@5.0000";
    // (24 + 50) / 14 = 5.2857...
    QTest::newRow("10 worth 50 into 4@6") << "4@6" << "10" << "50" << "14.0000@5.2900";
    // (77 - 50) / 4 = 6.75 lies above 5.5 and the 5 the goods were worth.
    QTest::newRow("10 worth 50 out of 14@5.5") << "14@5.5" << "-10" << "-50" << "4.0000@5.5000";
    // (42 - 40) / 4 = 0.5 lies in [0, 6].
    QTest::newRow("10 worth 40 out of 14@3") << "14@3" << "-10" << "-40" << "4.0000@0.5000";
    QTest::newRow("10 worth 50 onto -3@9") << "-3@9" << "10" << "50" << "7.0000@5.0000";
    QTest::newRow("2 worth 10 more onto 4@6") << "4@6" << "2" << "10" << "6.0000@5.6700";
    // (-30 + 50) / 0 : nothing to weigh, the cost stays.
    QTest::newRow("back to zero") << "-10@3" << "10" << "50" << "0.0000@3.0000";
}

void TestStockCost::valueIn()
{
    QFETCH(QString, start);
    QFETCH(QString, dq);
    QFETCH(QString, dv);
    QFETCH(QString, expected);
    StockBalance row;
    row.exists = !start.isEmpty();
    if (row.exists)
        row = {*Money::parse(start.section(QLatin1Char('@'), 0, 0)), *Money::parse(start.section(QLatin1Char('@'), 1)), true};
    QCOMPARE(text(StockValueIn(row, *Money::parse(dq), *Money::parse(dv), m("7"))), expected);
}

void TestStockCost::roundCost_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("down") << "10.6649" << "10.6600";
    QTest::newRow("up") << "10.6651" << "10.6700";
    QTest::newRow("tie to even below") << "10.6250" << "10.6200";
    QTest::newRow("tie to even above") << "10.6350" << "10.6400";
    QTest::newRow("1.005") << "1.0050" << "1.0000";
    QTest::newRow("negative tie") << "-10.6250" << "-10.6200";
}

void TestStockCost::roundCost()
{
    QFETCH(QString, x);
    QFETCH(QString, expected);
    QCOMPARE(RoundCost(*Money::parse(x)).toString(), expected);
    // The exact quotient, not a four-decimal intermediate: 160 / 15.
    QCOMPARE(CostSum().addAmount(m("160")).perUnit(m("15")).toString(), QStringLiteral("10.6700"));
}

QTEST_GUILESS_MAIN(TestStockCost)
#include "tst_stockcost.moc"
