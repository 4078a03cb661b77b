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
    for (const test::WorkedCase &w : test::workedCases())
        QTest::newRow(w.name) << QString::fromLatin1(w.startQty) << QString::fromLatin1(w.startCost)
                              << QString::fromLatin1(w.rule) << QString::fromLatin1(w.q) << QString::fromLatin1(w.c)
                              << QString::fromLatin1(w.expected);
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
