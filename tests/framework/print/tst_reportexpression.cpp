// The report dialect: precedence, IF, text joined with numbers, fields of
// the report's links, aggregates with reset, and what a bad text gives.
#include "framework/print/ReportExpression.h"

#include <QtTest>

using namespace qz;
using Kind = ReportValue::Kind;

namespace {

// The page and span numbers can be set by a test, while the counts stay at 9 and 2, so a foot line
// row varies just what PAGENUM and SPANPAGENUM read.
struct FixedPages : ReportPageContext {
    int page = 1, span = 1;
    int pageNumber() const override { return page; }
    int pageCount() const override { return 9; }
    int spanPageNumber() const override { return span; }
    int spanPageCount() const override { return 2; }
};

// Fields by "link.Field"; the bare names belong to the link "band".
class FieldTable : public ReportFieldResolver {
public:
    // Keys must be inserted in lower case as "link.field", since resolveField lowers the name
    // before it looks; a key with a capital would not be found. The table is public so that a test
    // can change a value after compiling.
    QHash<QString, ReportValue> values;
    std::function<ReportValue()> resolveField(const QString &link, const QString &field) const override
    {
        // "Mstdataset.Amount" becomes "mstdataset.amount", and a bare "Qty", which comes with an
        // empty link, becomes "band.qty".
        const QString key = (link.isEmpty() ? QStringLiteral("band") : link.toLower()) + u'.' + field.toLower();
        // An empty function means that the field is unknown, and compile() then fails. The check
        // is for the key and not for the value, because a field that holds null, such as
        // band.remark, must still resolve.
        if (!values.contains(key))
            return {};
        // The key is captured by value but the table by pointer, so each call looks the value up
        // afresh. The table has to outlive the use of the compiled expression.
        return [this, key] { return values.value(key); };
    }
};

} // namespace

// Each slot ending in _data fills a table, and QtTest runs the slot of the same name once for each
// of its rows.
class TestReportExpression : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void badTexts_data();
    void badTexts();
    void defaultFootLine_data();
    void defaultFootLine();
    void fields();
    void aggregates_data();
    void aggregates();
    void pageCountCalls_data();
    void pageCountCalls();
};

void TestReportExpression::values_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    auto row = [](const char *name, const char *expr, Kind kind, const char *text) {
        // The types streamed here must match the columns exactly, so the kind goes in as int and
        // is compared as int in values().
        QTest::newRow(name) << QString::fromUtf8(expr) << int(kind) << QString::fromUtf8(text);
    };
    row("product before sum", "1+2*3", Kind::Integer, "7");
    row("parentheses", "(1+2)*3", Kind::Integer, "9");
    row("left to right", "10-4-3", Kind::Integer, "3");
    row("unary minus", "-2*3", Kind::Integer, "-6");
    row("division is exact", "7/2", Kind::Decimal, "3.5");
    // The display text drops trailing zeros: 10.30 reads as 10.3.
    row("money stays exact", "5.10+5.20", Kind::Decimal, "10.3");
    row("exact equality", "5.10+5.20=10.30", Kind::Boolean, "True");
    row("decimal times integer", "1.15*3", Kind::Decimal, "3.45");
    // The literal is the largest signed 64-bit integer. One more does not wrap to a negative
    // number; the result changes its kind to Decimal.
    row("integer overflow stays exact", "9223372036854775807+1", Kind::Decimal, "9223372036854775808");
    row("product keeps every decimal", "0.1221*0.1225", Kind::Decimal, "0.01495725");
    row("long literal keeps every decimal", "1.00500001-1", Kind::Decimal, "0.00500001");
    row("quotient reads as 15 digits", "10/3", Kind::Decimal, "3.33333333333333");
    // The value carries more digits than the 15 it shows: 3.33333333333333*3 would read
    // 9.99999999999999, not 10.
    row("quotient keeps its digits", "10/3*3", Kind::Decimal, "10");
    row("small value in plain digits", "1/10000", Kind::Decimal, "0.0001");
    row("tiny value in plain digits", "0.00000001*0.5", Kind::Decimal, "0.000000005");
    row("large value in plain digits", "100000000000*100000000000", Kind::Decimal, "10000000000000000000000");
    row("division by zero", "1/0", Kind::Error, "除数为零");
    row("comparison before AND", "2>1 AND 1>2", Kind::Boolean, "False");
    row("NOT before OR", "NOT 1>2 OR 1>2", Kind::Boolean, "True");
    // The right side would be an error, 除数为零, so True shows that it has no say once the left side
    // is true.
    row("or short circuits", "1>0 OR 1/0>1", Kind::Boolean, "True");
    row("texts compare", "'a'<'b'", Kind::Boolean, "True");
    // Integer 3 and decimal 3.00 compare by value across kinds, so they are equal.
    row("unequal", "3<>3.00", Kind::Boolean, "False");
    // Mixed kinds give an error here, not False.
    row("text with number compares no", "'a'=1", Kind::Error, "比较类型不匹配");
    row("if true", "IF(1>0,'yes','no')", Kind::Text, "yes");
    // The result takes the kind of the chosen side, so the same IF can give a text or an integer.
    row("if false", "IF(1<0,'yes',2)", Kind::Integer, "2");
    row("if takes only the chosen side", "IF(1>0,1,1/0)", Kind::Integer, "1");
    row("if needs a condition", "IF(1,'a','b')", Kind::Error, "IF 的条件必须是逻辑值");
    // One text operand turns + into a join, even if the text reads as a number: "12", not 3.
    row("text plus number", "'1'+2", Kind::Text, "12");
    row("number plus text", "1.50+'x'", Kind::Text, "1.5x");
    row("quote inside text", "'it''s'", Kind::Text, "it's");
    row("text minus number", "'a'-1", Kind::Error, "运算类型不匹配");
    // The join does not swallow the failure: the message of the inner call becomes the whole
    // result.
    row("error goes through", "'x'+STRTOINT('y')", Kind::Error, "'y' 不是有效的整数");
    row("true and false words", "TRUE AND NOT false", Kind::Boolean, "True");
}

void TestReportExpression::values()
{
    QFETCH(QString, expression);
    QFETCH(int, kind);
    QFETCH(QString, text);
    ReportExpression e;
    // Rows that expect an error must compile too. Their errors, such as 1/0, arise when the value
    // is asked for.
    QVERIFY2(e.compile(expression), qPrintable(e.errorText()));
    const ReportValue v = e.value();
    QCOMPARE(int(v.kind()), kind);
    QCOMPARE(v.toDisplayText(), text);
}

void TestReportExpression::badTexts_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("dangling operator") << "1+";
    QTest::newRow("open text") << "'abc";
    QTest::newRow("unknown name") << "FOO(1)";
    // The argument count of IF is checked while compiling. A wrong count for a registered
    // function, such as STRLEN('a','b'), compiles and gives an error value instead.
    QTest::newRow("if with two arguments") << "IF(1>0,2)";
    QTest::newRow("nested aggregate") << "SUM(SUM(1))";
    QTest::newRow("two values") << "1 2";
    QTest::newRow("stray character") << "1 # 2";
    QTest::newRow("missing parenthesis") << "(1+2";
    QTest::newRow("empty") << "";
    QTest::newRow("two points") << "1.2.3";
}

void TestReportExpression::badTexts()
{
    QFETCH(QString, expression);
    ReportExpression e;
    QVERIFY(!e.compile(expression));
    QVERIFY(!e.errorText().isEmpty());
    // A bad expression prints its error instead of stopping the report.
    QVERIFY(e.value().isError());
    QCOMPARE(e.value().toDisplayText(), e.errorText());
}

void TestReportExpression::defaultFootLine_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("span");
    QTest::addColumn<QString>("text");
    // The blank at the end comes from the other side of IF: span 1 is not above 1, so ' ' is
    // joined.
    QTest::newRow("first span page") << 2 << 1 << QStringLiteral("第 2 页 ");
    QTest::newRow("continued span page") << 2 << 2 << QStringLiteral("第 2 页 (续页)");
}

void TestReportExpression::defaultFootLine()
{
    QFETCH(int, page);
    QFETCH(int, span);
    QFETCH(QString, text);
    FixedPages pages;
    pages.page = page;
    pages.span = span;
    const ReportValue v = ReportExpression::evaluate(
        QStringLiteral("'第 '+PAGENUM+' 页'+IF(SPANPAGENUM>1,' (续页)',' ')"), &pages);
    QCOMPARE(v.toDisplayText(), text);
}

void TestReportExpression::fields()
{
    FieldTable t;
    t.values.insert(QStringLiteral("mstdataset.amount"), ReportValue::decimal(*Money::parse(QStringLiteral("5.10"))));
    t.values.insert(QStringLiteral("dltdataset1.amount"), ReportValue::decimal(*Money::parse(QStringLiteral("5.20"))));
    t.values.insert(QStringLiteral("band.qty"), ReportValue::integer(3));
    // A null value under a known key, to tell an empty field from an unknown one.
    t.values.insert(QStringLiteral("band.remark"), ReportValue());
    ReportExpression e;
    QVERIFY2(e.compile(QStringLiteral("Mstdataset.Amount+DltDataset1.Amount"), ReportFunctionRegistry::standard(), &t),
             qPrintable(e.errorText()));
    QCOMPARE(e.value(), ReportValue::decimal(*Money::parse(QStringLiteral("10.30"))));
    // The value is read when asked, so the next record shows through.
    t.values[QStringLiteral("mstdataset.amount")] = ReportValue::decimal(*Money::parse(QStringLiteral("1.01")));
    QCOMPARE(e.value().toDisplayText(), QStringLiteral("6.21"));

    // The same object is compiled again, and the new text replaces the old one.
    QVERIFY(e.compile(QStringLiteral("Qty*2+'件'"), ReportFunctionRegistry::standard(), &t));
    QCOMPARE(e.value().toDisplayText(), QStringLiteral("6件"));
    // A null field joins as empty text and counts as 0.
    QVERIFY(e.compile(QStringLiteral("'['+Remark+']'+(Remark+1)"), ReportFunctionRegistry::standard(), &t));
    QCOMPARE(e.value().toDisplayText(), QStringLiteral("[]1"));

    QVERIFY(!e.compile(QStringLiteral("Mstdataset.Nothing"), ReportFunctionRegistry::standard(), &t));
    // The message quotes the name as the report wrote it, not the lower-case key.
    QVERIFY(e.errorText().contains(QStringLiteral("Mstdataset.Nothing")));
}

void TestReportExpression::aggregates_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("afterThree");
    QTest::addColumn<QString>("afterReset");
    QTest::newRow("sum stays exact") << "SUM(Amount)" << "10.35" << "0";
    QTest::newRow("count") << "COUNT" << "3" << "0";
    QTest::newRow("count of an argument") << "COUNT(Amount)" << "3" << "0";
    // With no records there is no smallest or largest value, so MIN and MAX fall back to empty
    // text, while the sum, count and average read 0.
    QTest::newRow("min") << "MIN(Amount)" << "0.05" << "";
    QTest::newRow("max") << "MAX(Amount)" << "5.2" << "";
    // 10.35/3 = 3.45; after the reset the count is 0, and the result is 0 rather than a division
    // error.
    QTest::newRow("average") << "AVERAGE(Amount)" << "3.45" << "0";
    QTest::newRow("aggregate in a text") << "'合计：'+SUM(Amount)" << "合计：10.35" << "合计：0";
}

void TestReportExpression::aggregates()
{
    QFETCH(QString, expression);
    QFETCH(QString, afterThree);
    QFETCH(QString, afterReset);
    FieldTable t;
    ReportExpression e;
    // The field must exist before compile(), or its name would be refused. The null is replaced
    // before the first aggregate().
    t.values.insert(QStringLiteral("band.amount"), ReportValue());
    QVERIFY2(e.compile(expression, ReportFunctionRegistry::standard(), &t), qPrintable(e.errorText()));
    QVERIFY(e.hasAggregate());
    for (const char *amount : {"5.10", "5.20", "0.05"}) {
        // Set the value first: aggregate() takes in what the field holds at that moment, as moving
        // to the next record does in a report.
        t.values[QStringLiteral("band.amount")] = ReportValue::decimal(*Money::parse(QString::fromLatin1(amount)));
        e.aggregate();
    }
    QCOMPARE(e.value().toDisplayText(), afterThree);
    e.reset();
    QCOMPARE(e.value().toDisplayText(), afterReset);
    t.values[QStringLiteral("band.amount")] = ReportValue::decimal(Money::fromUnits(2));
    e.aggregate();
    // After one record the sum, minimum, maximum and average all end in that amount's last digit,
    // 2, and the count is 1. Comparing the end lets the row with the prefix 合计： share the check.
    QVERIFY(e.value().toDisplayText().endsWith(expression.startsWith(QLatin1String("COUNT")) ? QStringLiteral("1")
                                                                                             : QStringLiteral("2")));
}

void TestReportExpression::pageCountCalls_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("callsPageCount");
    QTest::newRow("page count") << "'共 '+PAGECOUNT+' 页'" << true;
    // SPANPAGECOUNT contains the letters PAGECOUNT, so the search has to match whole function
    // names.
    QTest::newRow("span page count only") << "'共 '+SPANPAGECOUNT+' 拼页'" << false;
    QTest::newRow("both, span page count first")
        << "'共'+SPANPAGECOUNT+'拼页 第'+PAGENUM+'/'+PAGECOUNT+'页'" << true;
    // Inside quotes the word is plain text and not a call.
    QTest::newRow("word in a text") << "'PAGECOUNT'" << false;
}

void TestReportExpression::pageCountCalls()
{
    QFETCH(QString, expression);
    QFETCH(bool, callsPageCount);
    ReportExpression e;
    QVERIFY(e.compile(expression));
    // The answer comes from the compiled expression alone: no page context is given and nothing is
    // evaluated.
    QCOMPARE(e.callsFunction(QStringLiteral("PAGECOUNT")), callsPageCount);
}

// Runs with a core application, so no display is needed. The moc include below must stay, because
// a class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestReportExpression)
#include "tst_reportexpression.moc"
