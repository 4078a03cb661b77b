/*
 * Runs the summary engine on small hand-made query results and compares the rows it leaves. A test
 * typically sets up a TQZQueryControl with keys, totals or formulas, fills its Result, calls
 * BuildGroupSummary, ComputeSQLTotals or ComputeCalcAndTotals, and reads the same Result back,
 * often as text lines from rows(). Where group summary and SQL totals are combined, the summary
 * runs first, because the totals depend on the row kinds it writes. The final tests check money
 * rounding and the copy of a result into a memory table.
 */
#include "control/engine/QueryControl.h"
#include "control/engine/ResultSummary.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/Money.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qz;

namespace {

// Parses decimal text so that the amount is exact; it must be valid money text, since the parse
// result is dereferenced.
QVariant money(const char *text)
{
    return Money::parse(QLatin1String(text))->toVariant();
}

// Null and an empty string both come out empty. Money is picked out before the general case and
// formatted by its own toString, which gives four decimals, as in 5.1000.
QString cell(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>().toString();
    return v.toString();
}

// Gives one line per row in column order. In a summarised result the kind comes last, so a line
// ending in 3 is a group header.
QStringList rows(const QueryResult &r)
{
    QStringList out;
    for (const QueryResult::Row &row : r.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cell(v);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A bill list by shop: ShopNo, BillNo, Amount (money), Qty (integer),
// Cost (money), Price (float).
void billRows(TQZQueryControl &rule, const QList<QVariantList> &data)
{
    // The rule may carry an earlier result, so it is cleared first. The open flag matters: the
    // compute functions return false for a result that is not open.
    QueryResult &r = rule.Result();
    r.clear();
    r.open = true;
    r.columns = {{QStringLiteral("ShopNo"), ResultType::Text, 10},   {QStringLiteral("BillNo"), ResultType::Text, 10},
                 {QStringLiteral("Amount"), ResultType::Money, 0},   {QStringLiteral("Qty"), ResultType::Integer, 0},
                 {QStringLiteral("Cost"), ResultType::Money, 0},     {QStringLiteral("Price"), ResultType::Float, 0}};
    for (const QVariantList &values : data)
        r.rows.push_back(QueryResult::Row(values.begin(), values.end()));
}

// Bills of one shop stand together, as a group begins where the key changes. The costs are all
// negative and the prices all positive, so a maximum or minimum that wrongly started from 0 would
// show.
const QList<QVariantList> Bills = {
    {"01", "A1", money("5.10"), 1, money("-1.10"), 2.5},
    {"01", "A2", money("5.20"), 2, money("-2.20"), 1.25},
    {"02", "B1", money("-3.30"), 4, money("-0.55"), 4.0},
};

void groupByShop(TQZQueryControl &rule, bool subtotals)
{
    rule.QueryIndex = 1;
    // Turns on the subtotal and the blank row after a group; headers come without it.
    rule.GSSum = subtotals;
    auto *key = rule.GroupFieldSections()->Add();
    key->FieldName = QStringLiteral("ShopNo");
    key->disFieldName = QStringLiteral("BillNo");
    // The header text goes into this column: a blank, the prefix and the key value, such as 门店01.
    key->CdisFieldName = QStringLiteral("BillNo");
    key->PreFix = QStringLiteral("门店");
    // Wider than BillNo's size of 10, so the label column has to grow to 40.
    key->FieldLen = 40;
    rule.GroupSumSections()->Add()->FieldName = QStringLiteral("Amount");
    rule.GroupSumSections()->Add()->FieldName = QStringLiteral("Qty");
}

// The kind word, such as 合计, selects the calculation. The SQL tests name the result column and
// leave the table empty; the wizard test gives captions for both field and table.
void addTotal(TQZQueryControl &rule, const QString &field, const QString &kind, const QString &table = QString())
{
    auto *t = rule.SumFieldSections()->Add();
    t->FieldName = field;
    t->TableName = table;
    t->FieldValue = kind;
}

} // namespace

class TestResultSummary : public QObject {
    Q_OBJECT
private slots:
    void groupSummary_data();
    void groupSummary();
    void groupSummaryWidensTheHeaderColumn();
    void secondPassStartsAfresh();
    void sqlTotals_data();
    void sqlTotals();
    void sqlTotalsSkipHeadersAndSubtotals();
    void wizardCalcAndTotals();
    void formulas_data();
    void formulas();
    void unknownReferenceIsReportedOncePerPass();
    void missingColumnIsAnError();
    void withoutResultNothingRuns();
    void groupLabelColumn();
    void moneyFromDoubleRoundsAsTheMoneyType();
    void resultGoesIntoAMemoryTable();
};

void TestResultSummary::groupSummary_data()
{
    QTest::addColumn<QList<QVariantList>>("data");
    QTest::addColumn<bool>("subtotals");
    QTest::addColumn<QStringList>("expected");

    // The last cell is the row kind: 3 header, 0 bill, 4 subtotal, 1 blank row. Shop 01 sums to
    // 5.10 + 5.20 = 10.30 and 1 + 2 = 3; Cost and Price have no subtotal.
    QTest::newRow("headers, subtotals and blank rows")
        << Bills << true
        << QStringList{"| 门店01|||||3",
                       "01|A1|5.1000|1|-1.1000|2.5|0",
                       "01|A2|5.2000|2|-2.2000|1.25|0",
                       "|小计:|10.3000|3|||4",
                       "||||||1",
                       "| 门店02|||||3",
                       "02|B1|-3.3000|4|-0.5500|4|0",
                       "|小计:|-3.3000|4|||4",
                       "||||||1"};
    QTest::newRow("headers only without GSSum")
        << Bills << false
        << QStringList{"| 门店01|||||3", "01|A1|5.1000|1|-1.1000|2.5|0", "01|A2|5.2000|2|-2.2000|1.25|0",
                       "| 门店02|||||3", "02|B1|-3.3000|4|-0.5500|4|0"};
    // The first group gets its header even when its key is empty.
    QTest::newRow("empty key first")
        << QList<QVariantList>{{"", "X1", money("1.00"), 1, QVariant(), 0.0}, {"02", "B1", money("2.00"), 1, QVariant(), 0.0}}
        << false << QStringList{"| 门店|||||3", "|X1|1.0000|1||0|0", "| 门店02|||||3", "02|B1|2.0000|1||0|0"};
    // ab and AB form one group, so one header stands for both, spelled as in the first row.
    QTest::newRow("keys compare without regard to case")
        << QList<QVariantList>{{"ab", "X1", money("1.00"), 1, QVariant(), 0.0}, {"AB", "X2", money("2.00"), 1, QVariant(), 0.0}}
        << false << QStringList{"| 门店ab|||||3", "ab|X1|1.0000|1||0|0", "AB|X2|2.0000|1||0|0"};
}

void TestResultSummary::groupSummary()
{
    QFETCH(QList<QVariantList>, data);
    QFETCH(bool, subtotals);
    QFETCH(QStringList, expected);
    TQZQueryControl rule;
    groupByShop(rule, subtotals);
    billRows(rule, data);
    BuildGroupSummary(rule);
    QCOMPARE(rule.Result().columns.last().name, QStringLiteral("Vostrelid"));
    QCOMPARE(rows(rule.Result()), expected);
}

void TestResultSummary::groupSummaryWidensTheHeaderColumn()
{
    TQZQueryControl rule;
    groupByShop(rule, false);
    billRows(rule, Bills);
    // A result that already has the kind column (in any case) keeps it.
    rule.Result().columns << QueryColumn{QStringLiteral("VOSTRELID"), ResultType::Integer, 0};
    // The added column needs a cell in each row, since a row holds its values by column position.
    for (auto &row : rule.Result().rows)
        row << QVariant();
    BuildGroupSummary(rule);
    // Six bill columns and the kind column; a case-sensitive lookup would have added an eighth.
    QCOMPARE(rule.Result().columns.size(), 7);
    QCOMPARE(rule.Result().columns[1].size, 40);
    QCOMPARE(rule.Result().columns[0].size, 10);
}

void TestResultSummary::secondPassStartsAfresh()
{
    TQZQueryControl rule;
    groupByShop(rule, false);
    billRows(rule, Bills);
    BuildGroupSummary(rule);
    const QStringList first = rows(rule.Result());
    // The same rule object runs again on the same rows: the first group's
    // key equals the last key of the pass before, and still gets its header.
    billRows(rule, {Bills[2]});
    BuildGroupSummary(rule);
    QCOMPARE(rows(rule.Result()), (QStringList{"| 门店02|||||3", "02|B1|-3.3000|4|-0.5500|4|0"}));
    QCOMPARE(first.size(), 5);
}

void TestResultSummary::sqlTotals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // Amounts 5.10 + 5.20 - 3.30; costs all negative; prices all positive.
    QTest::newRow("sum of money") << "Amount" << "合计" << "7.0000";
    QTest::newRow("sum of integers") << "Qty" << "合计" << "7";
    QTest::newRow("maximum of negatives") << "Cost" << "最大值" << "-0.5500";
    QTest::newRow("minimum of positives") << "Price" << "最小值" << "1.25";
    QTest::newRow("minimum") << "Amount" << "最小值" << "-3.3000";
    QTest::newRow("count of rows") << "Qty" << "记录数" << "3";
    QTest::newRow("average") << "Amount" << "平均值" << "2.3333";
    // A text column has nothing to add up, so its cell can label the total row.
    QTest::newRow("text column shows the kind word") << "BillNo" << "合计" << "合计";
    // An unrecognised word leaves the cell empty; the total row is still appended, as the row
    // count in sqlTotals requires.
    QTest::newRow("unknown kind word stays empty") << "Amount" << "总计" << "";
}

void TestResultSummary::sqlTotals()
{
    QFETCH(QString, field);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    billRows(rule, Bills);
    addTotal(rule, field, kind);
    // No group summary ran before, so there is no kind column and each of the three bills counts;
    // the total becomes the fourth row.
    QVERIFY(ComputeSQLTotals(rule));
    const QueryResult &r = rule.Result();
    QCOMPARE(int(r.rows.size()), 4);
    QCOMPARE(cell(r.rows.back()[r.columnIndex(field)]), expected);
}

void TestResultSummary::sqlTotalsSkipHeadersAndSubtotals()
{
    TQZQueryControl rule;
    groupByShop(rule, true);
    billRows(rule, Bills);
    addTotal(rule, QStringLiteral("Amount"), QStringLiteral("合计"));
    addTotal(rule, QStringLiteral("Qty"), QStringLiteral("记录数"));
    addTotal(rule, QStringLiteral("Cost"), QStringLiteral("最大值"));
    // (2.5 + 1.25 + 4) / 3 gives 2.5833.
    addTotal(rule, QStringLiteral("Price"), QStringLiteral("平均值"));
    // Must run before the totals: it writes the kinds that tell the three bills from the six other
    // rows.
    BuildGroupSummary(rule);
    QVERIFY(ComputeSQLTotals(rule));
    // Headers, subtotals and blank rows count for nothing: their empty
    // values would make the maximum 0 and the count 9.
    QCOMPARE(rows(rule.Result()).last(), QStringLiteral("||7.0000|3|-0.5500|2.5833|4"));

    // An SQL rule without totals gets no total row; one without rows neither.
    TQZQueryControl plain;
    plain.QueryIndex = 1;
    billRows(plain, Bills);
    // True means that a result was there, not that a total row was added.
    QVERIFY(ComputeSQLTotals(plain));
    QCOMPARE(int(plain.Result().rows.size()), 3);
    billRows(rule, {});
    QVERIFY(ComputeSQLTotals(rule));
    QVERIFY(rule.Result().rows.empty());
}

void TestResultSummary::wizardCalcAndTotals()
{
    TQZQueryControl rule;
    rule.QueryIndex = 0;
    // Pairs a physical name with its caption. The formula and the totals below refer to captions,
    // as in [商品.金额], while the result columns of these fields carry the physical names, so the
    // engine has to map one to the other.
    auto field = [&](const char *name, const char *caption) {
        auto *f = rule.FieldSections()->Add();
        f->FieldName = QLatin1String(name);
        f->CFieldName = QString::fromUtf8(caption);
        f->TableName = QStringLiteral("tGoods");
        f->CTableName = QStringLiteral("商品");
    };
    field("Code", "编号");
    field("Amount", "金额");
    field("Cost", "成本");
    auto *calc = rule.CalcFieldSections()->Add();
    calc->FieldName = QStringLiteral("毛利");
    calc->Expression = QStringLiteral("[商品.金额]-[商品.成本]");
    // 计算 stands in as the table of the calculated fields. This total needs the formula values
    // first: 5.10 - 0.2999 = 4.8001, with the empty row adding nothing.
    addTotal(rule, QStringLiteral("毛利"), QStringLiteral("合计"), QStringLiteral("计算"));
    // 10.30 + 5.10 + 0.0001 is 15.4001; a third of it rounds to 5.1334.
    addTotal(rule, QStringLiteral("金额"), QStringLiteral("平均值"), QStringLiteral("商品"));
    // 编号 is a text column, so the total row shows the word 记录数 there and not the count 3.
    addTotal(rule, QStringLiteral("编号"), QStringLiteral("记录数"), QStringLiteral("商品"));
    addTotal(rule, QStringLiteral("成本"), QStringLiteral("最小值"), QStringLiteral("商品"));

    QueryResult &r = rule.Result();
    r.open = true;
    r.columns = {{QStringLiteral("Code"), ResultType::Text, 10},
                 {QStringLiteral("Amount"), ResultType::Money, 0},
                 {QStringLiteral("Cost"), ResultType::Money, 0},
                 {QStringLiteral("毛利"), ResultType::Money, 0},
                 {QStringLiteral("VostrelID"), ResultType::Integer, 0}};
    r.rows = {{"G1", money("10.30"), money("5.20"), {}, {}},
              {"G2", money("5.10"), money("5.10"), {}, {}},
              {"G3", money("0.0001"), money("0.30"), {}, {}}};
    QStringList messages;
    QVERIFY(ComputeCalcAndTotals(rule, [&](const QString &m) { messages << m; }));
    QVERIFY(messages.isEmpty());
    // 10.30 - 5.20 is 5.10 exactly; a difference of 0 stays empty.
    QCOMPARE(rows(r), (QStringList{"G1|10.3000|5.2000|5.1000|", "G2|5.1000|5.1000||", "G3|0.0001|0.3000|-0.2999|",
                                   "记录数|5.1334|0.3000|4.8001|4"}));
}

void TestResultSummary::formulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact money sum") << "[计算.A]+[计算.B]" << money("5.10") << money("5.20") << "10.3000";
    // A negative value acts as if bracketed: 3-(-5) is 8, where the parser rejects the bare form
    // A--B.
    QTest::newRow("negative value in brackets") << "[计算.A]-[计算.B]" << QVariant(3) << QVariant(-5) << "8.0000";
    // A result of 0 leaves the cell empty, so the empty expectations in this table stand for 0,
    // whether computed or taken after an error.
    QTest::newRow("0 divided stays empty") << "[计算.A]/[计算.B]" << QVariant(0) << QVariant(5) << "";
    QTest::newRow("division by 0 is 0") << "[计算.A]/[计算.B]" << QVariant(7) << QVariant(0) << "";
    // A zero dividend inside a longer formula does not end the evaluation.
    QTest::newRow("0/B+100 is 100") << "[计算.A]/[计算.B]+100" << QVariant(0) << QVariant(5) << "100.0000";
    // 5/20000 is 0.00025, halfway between 0.0002 and 0.0003; the even last digit wins.
    QTest::newRow("rounded half to even") << "[计算.A]/[计算.B]" << QVariant(5) << QVariant(20000) << "0.0002";
    QTest::newRow("third") << "[计算.A]/3" << QVariant(1) << QVariant() << "0.3333";
    // (-3)^2 is 9; without brackets the parser would read -(3^2), which is -9.
    QTest::newRow("square of a negative") << "[计算.A]^2" << QVariant(-3) << QVariant() << "9.0000";
    QTest::newRow("power by a value") << "2^[计算.A]" << QVariant(-1) << QVariant() << "0.5000";
    // With 5 this acts like 2*-5, a signed number, which the parser accepts. With -5 in the next
    // row it acts like 2*-(-5), where a sign follows an operator without a number behind it, so
    // the formula fails and the cell stays empty.
    QTest::newRow("signed literal after an operator") << "2*-[计算.A]" << QVariant(5) << QVariant() << "-10.0000";
    QTest::newRow("signed negative after an operator fails") << "2*-[计算.A]" << QVariant(-5) << QVariant() << "";
    // The reference behaves like text put in place: 1 followed by 5 is 15.
    QTest::newRow("value glued to a digit") << "1[计算.A]" << QVariant(5) << QVariant() << "15.0000";
    // LN(0) compiles but fails in evaluation; the error becomes 0 and does not reach the caller.
    QTest::newRow("parser error gives 0") << "LN([计算.A])" << QVariant(0) << QVariant() << "";
    QTest::newRow("syntax error gives 0") << "[计算.A]*" << QVariant(2) << QVariant() << "";
    QTest::newRow("text that is no number gives 0") << "[计算.A]*2" << QVariant("abc") << QVariant() << "";
    QTest::newRow("empty value counts 0") << "[计算.A]+1" << QVariant() << QVariant() << "1.0000";
    QTest::newRow("function of two references") << "MAX([计算.A],[计算.B])" << QVariant(2) << QVariant(3.5) << "3.5000";
}

void TestResultSummary::formulas()
{
    QFETCH(QString, formula);
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(QString, expected);
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.CalcFieldSections()->Add()->FieldName = QStringLiteral("R");
    rule.CalcFieldSections()->Items(0)->Expression = formula;
    QueryResult &r = rule.Result();
    r.open = true;
    // A and B are declared as text, yet their cells may hold an int, a double, money, text or
    // nothing; the formula has to cope with what the cell holds.
    r.columns = {{QStringLiteral("A"), ResultType::Text, 0},
                 {QStringLiteral("B"), ResultType::Text, 0},
                 {QStringLiteral("R"), ResultType::Money, 0}};
    // Twice, so that a compiled formula is evaluated again with new values.
    r.rows = {{QVariant(1), QVariant(1), {}}, {a, b, {}}};
    QVERIFY(ComputeCalcAndTotals(rule));
    QCOMPARE(cell(r.rows[1][2]), expected);
    QCOMPARE(int(r.rows.size()), 2); // an SQL rule gets no total row here
}

void TestResultSummary::unknownReferenceIsReportedOncePerPass()
{
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    // Two fields over three rows meet the bad reference six times, but the message must come once.
    for (const char *name : {"R", "S"}) {
        auto *c = rule.CalcFieldSections()->Add();
        c->FieldName = QLatin1String(name);
        c->Expression = QStringLiteral("[无此表.字段]+1");
    }
    QueryResult &r = rule.Result();
    r.open = true;
    r.columns = {{QStringLiteral("R"), ResultType::Money, 0}, {QStringLiteral("S"), ResultType::Money, 0}};
    // The cells start filled, so empty ones afterwards show that the pass overwrote them.
    r.rows = {{1, 1}, {2, 2}, {3, 3}};
    QStringList messages;
    QVERIFY(ComputeCalcAndTotals(rule, [&](const QString &m) { messages << m; }));
    QCOMPARE(messages, QStringList{QStringLiteral("计算字段与数据字典不同步请重设计算字段!")});
    QCOMPARE(rows(r), (QStringList{"|", "|", "|"}));
}

void TestResultSummary::missingColumnIsAnError()
{
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    auto *c = rule.CalcFieldSections()->Add();
    c->FieldName = QStringLiteral("R");
    c->Expression = QStringLiteral("[计算.Nope]+1");
    rule.Result().open = true;
    rule.Result().columns = {{QStringLiteral("R"), ResultType::Money, 0}};
    // The result has no rows, so the error must come from looking up the columns, not from
    // calculating a row.
    QVERIFY_THROWS_EXCEPTION(QueryError, ComputeCalcAndTotals(rule));
    // The formula now needs no column, but the field that takes its value has none in the result.
    c->FieldName = QStringLiteral("Missing");
    c->Expression = QStringLiteral("1");
    QVERIFY_THROWS_EXCEPTION(QueryError, ComputeCalcAndTotals(rule));
}

void TestResultSummary::withoutResultNothingRuns()
{
    TQZQueryControl rule;
    // A fresh rule's result is not open. Both compute functions report that with false, and
    // BuildGroupSummary leaves the rows empty.
    QVERIFY(!ComputeCalcAndTotals(rule));
    QVERIFY(!ComputeSQLTotals(rule));
    BuildGroupSummary(rule);
    QVERIFY(rule.Result().rows.empty());
}

void TestResultSummary::groupLabelColumn()
{
    TQZQueryControl rule;
    auto key = [&](const char *field, const char *label) {
        auto *k = rule.GroupFieldSections()->Add();
        k->FieldName = QLatin1String(field);
        k->CdisFieldName = QLatin1String(label);
    };
    // ItemCode labels the first key but is also the second key's own column, so it is passed over.
    key("ShopNo", "ItemCode");
    key("ItemCode", "BillNo");
    // The first label that is no key's column.
    QCOMPARE(GroupLabelColumn(rule), QStringLiteral("BillNo"));
    // Matches the key column ShopNo without regard to case, so no label is left and the name is
    // empty.
    rule.GroupFieldSections()->Items(1)->CdisFieldName = QStringLiteral("shopno");
    QCOMPARE(GroupLabelColumn(rule), QString());
}

void TestResultSummary::moneyFromDoubleRoundsAsTheMoneyType()
{
    // Halves (0.00025 rounds to even), values past the fast range and a
    // sweep of products like a calculated column makes.
    for (double v : {0.00025, 0.00035, -0.00025, 5.1, 5.1 * 2, -3.3 * 4, 1e10 + 0.00005, 123456.78915})
        QCOMPARE(moneyFromDouble(v), Money::fromDouble(v));
    QRandomGenerator random(1212);
    for (int i = 0; i < 20000; ++i) {
        // Amounts from -10000.00 to 9999.99 times a quantity of 1 to 49; the division by 7 gives
        // fractions that need rounding. The fixed seed makes a failure repeatable.
        const double v = double(random.bounded(2000000) - 1000000) / 100.0 * double(random.bounded(1, 50)) / 7.0;
        QCOMPARE(moneyFromDouble(v), Money::fromDouble(v));
    }
}

void TestResultSummary::resultGoesIntoAMemoryTable()
{
    QueryResult r;
    r.open = true;
    r.columns = {{QStringLiteral("Code"), ResultType::Text, 2, QStringLiteral("编号")},
                 {QStringLiteral("Qty"), ResultType::Integer, 0, QString()},
                 {QStringLiteral("Amount"), ResultType::Money, 0, QString()},
                 {QStringLiteral("Paid"), ResultType::Boolean, 0, QString()},
                 {QStringLiteral("VostrelID"), ResultType::Integer, 0, QString()}};
    // A header text longer than the column and one in a numeric column.
    r.rows = {{QStringLiteral(" 门店01 总店"), QStringLiteral("小计:"), {}, {}, 3},
              {"G1", 2, money("10.30"), true, {}},
              {"G2", 3, money("5.20"), false, {}}};
    TQzMemTable table;
    // Loading must keep texts that do not fit the declared column: the header is longer than
    // Code's size of 2, and 小计: goes into the integer column Qty.
    loadResultIntoTable(r, table);
    QCOMPARE(table.RecordCount(), 3);
    QCOMPARE(table.FieldByName(QStringLiteral("Code"))->DisplayLabel(), QStringLiteral("编号"));
    QCOMPARE(table.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral(" 门店01 总店"));
    QCOMPARE(table.FieldByName(QStringLiteral("Qty"))->AsString(), QStringLiteral("小计:"));
    // The table stands on the first row after loading, so this moves to bill G1.
    table.Next();
    QCOMPARE(table.FieldByName(QStringLiteral("Amount"))->AsVariant().value<Money>(), Money::parse(QStringLiteral("10.30")).value());
    // True shows as a check mark and false as an empty text, so a blank display does not mean
    // null.
    QCOMPARE(table.FieldByName(QStringLiteral("Paid"))->DisplayText(), QStringLiteral("√"));
    table.Next();
    QCOMPARE(table.FieldByName(QStringLiteral("Paid"))->DisplayText(), QString());
    // The kind of a bill is null in the result and has to stay null in the table, not become 0.
    QVERIFY(table.FieldByName(QStringLiteral("VostrelID"))->IsNull());
}

QTEST_APPLESS_MAIN(TestResultSummary)
#include "tst_resultsummary.moc"
