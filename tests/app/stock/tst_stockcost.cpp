#include "app/stock/StockCost.h"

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

    QTest::newRow("first purchase creates the row") << "" << "" << "in" << "5" << "12" << "5.0000@12.0000";
    QTest::newRow("in 5@12 into 10@10") << "10" << "10" << "in" << "5" << "12" << "15.0000@10.6700";
    QTest::newRow("in 5@12 into -2@10") << "-2" << "10" << "in" << "5" << "12" << "3.0000@13.3300";
    QTest::newRow("in to exactly zero keeps cost") << "-5" << "10" << "in" << "5" << "12" << "0.0000@10.0000";
    QTest::newRow("out 2@8 leaves at line cost") << "10" << "10" << "out" << "2" << "8" << "8.0000@10.5000";
    QTest::newRow("out to zero keeps cost") << "10" << "10" << "out" << "10" << "8" << "0.0000@10.0000";
    QTest::newRow("out below zero keeps cost") << "10" << "10" << "out" << "12" << "8" << "-2.0000@10.0000";
    QTest::newRow("out of a missing row") << "" << "" << "out" << "4" << "30" << "-4.0000@30.0000";
    QTest::newRow("delete of purchase 10@12 from 15@10.67") << "15" << "10.67" << "out" << "10" << "12" << "5.0000@8.0100";
    QTest::newRow("return 2@12 from 10@10") << "10" << "10" << "out" << "2" << "12" << "8.0000@9.5000";
    QTest::newRow("return deleted again") << "8" << "9.5" << "in" << "2" << "12" << "10.0000@10.0000";
    QTest::newRow("transfer into 6@36") << "6" << "36" << "in" << "4" << "30" << "10.0000@33.6000";
    QTest::newRow("tie 10.625 goes to even") << "2" << "10" << "in" << "2" << "11.25" << "4.0000@10.6200";
    QTest::newRow("tie 10.375 goes to even") << "8" << "10" << "in" << "8" << "10.75" << "16.0000@10.3800";
    QTest::newRow("exact 0.155 (double says 0.15)") << "2" << "0.15" << "in" << "2" << "0.16" << "4.0000@0.1600";
    QTest::newRow("exact 0.145") << "2" << "0.14" << "in" << "2" << "0.15" << "4.0000@0.1400";
    QTest::newRow("fractional quantities") << "0.5" << "10" << "in" << "0.25" << "13" << "0.7500@11.0000";
    QTest::newRow("add quantity keeps cost") << "8" << "40" << "add" << "-2" << "0" << "6.0000@40.0000";
    QTest::newRow("sale from a missing row") << "" << "" << "add" << "-3" << "0" << "-3.0000@0.0000";
    QTest::newRow("count into a missing row") << "" << "" << "add" << "5" << "12" << "5.0000@12.0000";
}

void TestStockCost::rules()
{
    QFETCH(QString, startQty);
    QFETCH(QString, startCost);
    QFETCH(QString, rule);
    QFETCH(QString, q);
    QFETCH(QString, c);
    QFETCH(QString, expected);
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
