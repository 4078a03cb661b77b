// The exact decimal of the report expressions: arithmetic keeps every digit
// up to 38, one rounding (half to even) where more are needed, overflow
// instead of a wrong value, and texts without an exponent.
#include "framework/print/ExactDecimal.h"
#include "framework/print/ReportValue.h"

#include <QtTest>

using namespace qz;

namespace {

// Builds an operand from a literal in a test row. A text that parse refuses ends the whole test
// program through qFatal, so a mistyped operand cannot pass for an expected empty result.
ExactDecimal dec(const QString &text)
{
    const auto d = ExactDecimal::parse(text);
    if (!d)
        qFatal("not a decimal: %s", qPrintable(text));
    return *d;
}

} // namespace

// QtTest runs the private slots in the order declared here; a slot named with the suffix _data
// fills the rows that the slot of the same name then fetches one by one with QFETCH.
class TestExactDecimal : public QObject {
    Q_OBJECT
private slots:
    void arithmetic_data();
    void arithmetic();
    void texts_data();
    void texts();
    void rounding_data();
    void rounding();
    void masks_data();
    void masks();
};

void TestExactDecimal::arithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<char>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("result"); // empty: overflow or no result
    // The row's tag is put together from the operands, such as "0.1 + 0.2", so a failure names the
    // sum that went wrong.
    auto row = [](const char *a, char op, const char *b, const char *r) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(a)).arg(op).arg(QLatin1String(b))))
            << QString::fromLatin1(a) << op << QString::fromLatin1(b) << QString::fromLatin1(r);
    };
    row("0.1", '+', "0.2", "0.3");
    row("5.10", '+', "-5.1", "0");
    row("-2", '-', "0.0001", "-2.0001");
    row("0.0001", '-', "1", "-0.9999");
    row("0.1221", '*', "0.1225", "0.01495725");
    row("-1.5", '*', "-1.5", "2.25");
    // The square is 10^22 - 2·10^7 + 10^-8: 22 whole digits and 8 decimals, 30 in all, so nothing
    // may be rounded although a double would lose the tail.
    row("99999999999.9999", '*', "99999999999.9999", "9999999999999980000000.00000001");
    // 38 digits are kept; the 39th rounds half to even.
    row("1234567890123456789012345678901234567.8", '+', "0.05", "1234567890123456789012345678901234567.8");
    // The left operand already fills 38 digits, 37 of them whole. The row above adds up to
    // ...7.85, a tie that stays at the even 8; here ...7.86 is past the half and goes up to 9.
    row("1234567890123456789012345678901234567.8", '+', "0.06", "1234567890123456789012345678901234567.9");
    // The product is 10^-40, far below half a unit of the 38th decimal place, so it becomes zero.
    // That is a rounded result, not an overflow; the next row's 5·10^-38 just fits.
    row("0.00000000000000000001", '*', "0.00000000000000000001", "0");
    row("0.0000000000000000001", '*', "0.0000000000000000005", "0.00000000000000000000000000000000000005");
    // The sum is 10^38, which needs 39 whole digits. Whole digits cannot be rounded away, so there
    // is no result.
    row("99999999999999999999999999999999999999", '+', "1", "");
    row("9999999999999999999", '*', "99999999999999999999", "");
    row("1", '/', "3", "0.33333333333333333333333333333333333333");
    // The digit after the 38th place is a 6, so the last digit goes up to 7, whereas 1/3 above is
    // simply cut.
    row("2", '/', "3", "0.66666666666666666666666666666666666667");
    row("7", '/', "-2", "-3.5");
    row("1", '/', "0.0000001", "10000000");
    // Division by zero reports no result in the same way as an overflow.
    row("1", '/', "0", "");
    row("0", '/', "7", "0");
}

void TestExactDecimal::arithmetic()
{
    QFETCH(QString, a);
    QFETCH(char, op);
    QFETCH(QString, b);
    QFETCH(QString, result);
    const ExactDecimal x = dec(a), y = dec(b);
    // An operator other than +, - and * falls through to division, so a new operator needs its own
    // branch here.
    const auto r = op == '+' ? x.plus(y) : op == '-' ? x.minus(y) : op == '*' ? x.times(y) : x.dividedBy(y);
    // The expected text also goes through dec, so both sides are compared in the form toString
    // gives them. An empty expectation skips dec, which would abort on it, and matches a missing
    // result.
    QCOMPARE(r ? r->toString() : QString(), result.isEmpty() ? QString() : dec(result).toString());
}

void TestExactDecimal::texts_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text"); // empty: refused
    QTest::newRow("plain") << " -12.500 " << "-12.5";
    QTest::newRow("leading point") << ".5" << "0.5";
    QTest::newRow("minus zero") << "-0.000" << "0";
    QTest::newRow("long fraction") << "0.014999" << "0.014999";
    // The first 38 decimals end in 8 and the rest is 5 followed by zeros and a 1, so just over
    // half: the 8 becomes 9. Cutting the tail to a few digits first would leave an exact tie and
    // wrongly keep the 8.
    QTest::newRow("many digits round once") << "0.1234567890123456789012345678901234567850000000000001"
                                            << "0.12345678901234567890123456789012345679";
    QTest::newRow("many digits tie to even") << "0.123456789012345678901234567890123456785"
                                             << "0.12345678901234567890123456789012345678";
    // The 5 stands in the 81st decimal place. Such an input is accepted and rounds to zero; too
    // many decimals are no reason to refuse a text, while too many whole digits are, as the last
    // row shows.
    QTest::newRow("far past 77 digits") << QStringLiteral("0.") + QString(80, u'0') + QStringLiteral("5") << "0";
    QTest::newRow("exponent") << "1e5" << "";
    QTest::newRow("grouping") << "1,000" << "";
    QTest::newRow("two points") << "1.2.3" << "";
    QTest::newRow("nothing") << " - " << "";
    QTest::newRow("whole part too long") << QString(39, u'9') << "";
}

void TestExactDecimal::texts()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    const auto d = ExactDecimal::parse(input);
    QCOMPARE(d ? d->toString() : QString(), text);
}

void TestExactDecimal::rounding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("half to even down") << "0.125" << 2 << "0.12";
    QTest::newRow("half to even up") << "0.135" << 2 << "0.14";
    QTest::newRow("a hair over half") << "1.00500001" << 2 << "1.01";
    QTest::newRow("a hair under half") << "1.00499999" << 2 << "1.00";
    QTest::newRow("negative half") << "-2.5" << 0 << "-2";
    // A value that rounds to zero loses its minus sign but keeps its places.
    QTest::newRow("negative to zero") << "-0.004" << 2 << "0.00";
    QTest::newRow("carry into the whole part") << "9.995" << 2 << "10.00";
    QTest::newRow("more places than digits") << "1.5" << 4 << "1.5000";
    QTest::newRow("tens") << "125" << -1 << "120";
    // In hundreds the value is 12.500001, over the half, so it gives 13. The small fraction
    // decides it: exactly 1250 would be a tie and go to the even 1200.
    QTest::newRow("hundreds") << "1250.0001" << -2 << "1300";
}

void TestExactDecimal::rounding()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, fixed);
    const ExactDecimal d = dec(value);
    // Negative places round to tens or hundreds, where there are no decimals to pad, so those rows
    // go through rounded instead of toFixed.
    if (places >= 0)
        QCOMPARE(d.toFixed(places), fixed);
    else
        QCOMPARE(d.rounded(places)->toString(), fixed);
}

// A display mask rounds the exact value once, for decimals and for doubles
// alike, and numbers never print with an exponent.
void TestExactDecimal::masks_data()
{
    QTest::addColumn<ReportValue>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    // Rounding twice would show here: 0.014999 to three places is 0.015, and that to two places is
    // 0.02. One rounding gives 0.01.
    QTest::newRow("decimal 0.00") << ReportValue::decimal(dec(QStringLiteral("0.014999"))) << "0.00" << "0.01";
    QTest::newRow("decimal grouped") << ReportValue::decimal(dec(QStringLiteral("1234567.125"))) << "#,##0.00"
                                     << "1,234,567.12";
    QTest::newRow("decimal literal text") << ReportValue::decimal(dec(QStringLiteral("1.00500001"))) << "￥0.00"
                                          << "￥1.01";
    QTest::newRow("decimal six places") << ReportValue::decimal(dec(QStringLiteral("0.01495725"))) << "0.000000"
                                        << "0.014957";
    QTest::newRow("real 0.00") << ReportValue::real(0.014999) << "0.00" << "0.01";
    // The double nearest to 2.675 lies slightly below it, so rounding its binary value would give
    // 2.67. The expected 2.68 means that the short decimal 2.675 is rounded, a tie that goes to
    // the even 8.
    QTest::newRow("real half even") << ReportValue::real(2.675) << "0.00" << "2.68";
    QTest::newRow("real small no mask") << ReportValue::real(0.0001) << "" << "0.0001";
    QTest::newRow("real tiny no mask") << ReportValue::real(1e-7) << "" << "0.0000001";
    QTest::newRow("real large no mask") << ReportValue::real(1e20) << "" << "100000000000000000000";
    // 10^40 has 41 digits and does not fit 38, so the text is the double's own full value, and the
    // mask's two places are not added.
    QTest::newRow("real beyond decimals") << ReportValue::real(1e40) << "0.00"
                                          << "10000000000000000303786028427003666890752";
    QTest::newRow("integer") << ReportValue::integer(5) << "0.00" << "5.00";
}

void TestExactDecimal::masks()
{
    QFETCH(ReportValue, value);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QCOMPARE(value.formatNumber(mask), text);
    QVERIFY(!value.formatNumber(mask).contains(u'e'));
}

// The test class is declared in this source file, so its moc output has to be included below it.
QTEST_MAIN(TestExactDecimal)
#include "tst_exactdecimal.moc"
