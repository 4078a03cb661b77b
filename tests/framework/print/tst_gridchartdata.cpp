// The chart window's series: totals in exact money, the messages for
// missing axes or fields, one pie per Y column, checked entries counted and
// the data set's record put back.
#include "ReportTestData.h"
#include "framework/print/GridChartData.h"

#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

// The amounts are chosen so that the sum, the last record and the middle record give different
// numbers in both columns. Price holds Money and Qty holds doubles, which the chart also has to
// turn into Money.
std::unique_ptr<TQzMemTable> amounts()
{
    return table({{"Item", TFieldType::ftString, 8}, {"Price", TFieldType::ftCurrency}, {"Qty", TFieldType::ftFloat}},
                 {{"a", QVariant::fromValue(*Money::parse("1.5")), 1.0},
                  {"b", QVariant::fromValue(*Money::parse("2.25")), 2.0},
                  {"c", QVariant::fromValue(*Money::parse("3")), 4.0}});
}

// Each entry is a caption, a field name and a flag; the flag decides whether the column is offered
// for the Y axis. The chart is asked by caption, not by field name.
QList<GridChartColumn> columns()
{
    return {{QStringLiteral("品名"), QStringLiteral("Item"), false},
            {QStringLiteral("单价"), QStringLiteral("Price"), true},
            {QStringLiteral("数量"), QStringLiteral("Qty"), true}};
}

Money money(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

class TestGridChartData : public QObject {
    Q_OBJECT
private slots:
    void compareRow_data();
    void compareRow();
    void compareAsksForCheckedFields();
    void recordsNeedAxes();
    void pieWithTwoYColumns();
    void unknownTypeDoesNothing();
};

void TestGridChartData::compareRow_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<Money>("price");
    QTest::addColumn<Money>("qty");
    // The total adds the records up: 1.5 + 2.25 + 3 = 6.75 and 1 + 2 + 4 = 7.
    QTest::newRow("合计") << "合计" << money("6.75") << money("7");
    QTest::newRow("最后一行") << "最后一行" << money("3") << money("4");
    QTest::newRow("当前行") << "当前行" << money("2.25") << money("2");
}

void TestGridChartData::compareRow()
{
    QFETCH(QString, data);
    auto t = amounts();
    t->First();
    // Record b is neither the first nor the last, so the current row cannot be mistaken for
    // another, and a cursor left behind by the summing shows up at the end of the test.
    t->Next(); // the grid's current record: b
    GridChartData chart(t.get(), columns());
    QCOMPARE(chart.yCaptions(), QStringList({QStringLiteral("单价"), QStringLiteral("数量")}));
    // Comparing checked fields gives one series with a point per field, labelled with the field's
    // caption, in the order the captions were passed.
    const GridChartResult r = chart.compare({QStringLiteral("单价"), QStringLiteral("数量")}, QStringLiteral("饼形"), data);
    QVERIFY(r.message.isEmpty());
    QCOMPARE(r.series.size(), 1);
    QCOMPARE(r.series[0].type, GridChartType::Pie);
    QCOMPARE(r.series[0].points.size(), 2);
    QCOMPARE(r.series[0].points[0].label, QStringLiteral("单价"));
    QTEST(r.series[0].points[0].value, "price");
    QTEST(r.series[0].points[1].value, "qty");
    // The grid stays on its record.
    QCOMPARE(t->FieldByName(QStringLiteral("Item"))->AsString(), QStringLiteral("b"));
}

void TestGridChartData::compareAsksForCheckedFields()
{
    auto t = amounts();
    GridChartData chart(t.get(), columns());
    // With nothing checked the answer is a message and no series, even though the chart type and
    // the row choice are valid.
    const GridChartResult none = chart.compare({}, QStringLiteral("柱形"), QStringLiteral("合计"));
    QCOMPARE(none.message, QStringLiteral("请选择比较字段"));
    QVERIFY(none.series.isEmpty());
}

void TestGridChartData::recordsNeedAxes()
{
    // The single column is not flagged for Y, so the list of Y captions is empty and the caller
    // has nothing to pass.
    auto t = table({{"Item", TFieldType::ftString, 8}}, {{"a"}});
    GridChartData chart(t.get(), {{QStringLiteral("品名"), QStringLiteral("Item"), false}});
    QVERIFY(chart.yCaptions().isEmpty());
    QCOMPARE(chart.byRecords(QStringLiteral("品名"), {}, QStringLiteral("柱形")).message,
             QStringLiteral("请设置Y坐标字段"));
    // Both axes are missing here, and the X axis is the one reported, so it is checked before Y.
    QCOMPARE(chart.byRecords(QString(), {}, QStringLiteral("柱形")).message, QStringLiteral("请设置X坐标字段"));
}

void TestGridChartData::pieWithTwoYColumns()
{
    auto t = amounts();
    // The cursor starts on the last record, yet the points below must begin with a: the series
    // covers the whole data set, not the records from the cursor on.
    t->Last();
    GridChartData chart(t.get(), columns());
    const GridChartResult r =
        chart.byRecords(QStringLiteral("品名"), {QStringLiteral("单价"), QStringLiteral("数量")}, QStringLiteral("饼形"));
    QCOMPARE(r.series.size(), 2);
    QCOMPARE(r.series[0].title, QStringLiteral("单价"));
    QCOMPARE(r.series[1].type, GridChartType::Pie);
    // The labels come from the X column and the points follow the record order. The second Y
    // column makes a pie of its own instead of a second ring of values in this one.
    QCOMPARE(r.series[0].points,
             QList<GridChartPoint>({{"a", money("1.5")}, {"b", money("2.25")}, {"c", money("3")}}));
    QCOMPARE(t->FieldByName(QStringLiteral("Item"))->AsString(), QStringLiteral("c"));
}

void TestGridChartData::unknownTypeDoesNothing()
{
    auto t = amounts();
    GridChartData chart(t.get(), columns());
    // The field and the row choice are valid, so the unknown chart type alone has to turn the call
    // into one that did not act.
    QVERIFY(!chart.compare({QStringLiteral("单价")}, QStringLiteral("面积"), QStringLiteral("合计")).acted);
}

QTEST_MAIN(TestGridChartData)
#include "tst_gridchartdata.moc"
