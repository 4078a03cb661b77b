/*
 * Runs tables of texts, doubles, variants and byte strings through Money and compares what comes
 * back with exact results. Most checks go through toString() or raw(), where raw counts
 * ten-thousandths, so 12 is 120000. Two limits are kept apart: parse() and the decimal readings
 * stop below 10^11, while arithmetic and fromUnits() may go on to the end of int64 and throw
 * MoneyOverflow past it. A refused reading comes back as an empty optional, a cleared ok flag or
 * an exception, depending on the entry point.
 */
#include "platform/Money.h"

#include <QtTest>

using qz::Money;

// Qt Test finds the private slots through the meta-object and runs them in the order declared; a
// slot named X_data fills the rows that X is then run with, once per row. Renaming one of such a
// pair without the other cuts the test off from its rows.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void rounding_data();
    void rounding();
    void arithmetic();
    void format_data();
    void format();
    void overflow();
    void fromVariant();
    void decimalText_data();
    void decimalText();
    void unreadableValues_data();
    void unreadableValues();
    void refusalsSayWhy();
};

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("integer") << "12" << true << qint64(120000);
    QTest::newRow("negative") << "-12.5" << true << qint64(-125000);
    QTest::newRow("grouped") << "1,234.5678" << true << qint64(12345678);
    QTest::newRow("blanks") << "  3.14 " << true << qint64(31400);
    // Half a ten-thousandth sits exactly between raw 0 and 1 and goes to the even 0; the next row,
    // 1.5 ten-thousandths, goes to the even 2. Rounding half up would give 1 in this row.
    QTest::newRow("fifth decimal half even down") << "0.00005" << true << qint64(0);
    QTest::newRow("fifth decimal half even up") << "0.00015" << true << qint64(2);
    QTest::newRow("leading point") << ".5" << true << qint64(5000);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
    // Typed numbers take no exponent: "5e2" is a slip, not 500.
    QTest::newRow("exponent") << "1.5e2" << false << qint64(0);
    QTest::newRow("small exponent") << "5e2" << false << qint64(0);
    // Thousands separators only in groups of three ("1,5" once read as 15).
    QTest::newRow("groups of three") << "1,234,567.5" << true << qint64(12345675000);
    QTest::newRow("negative grouped") << "-12,345" << true << qint64(-123450000);
    QTest::newRow("comma as decimal point") << "1,5" << false << qint64(0);
    QTest::newRow("group of two") << "12,34" << false << qint64(0);
    QTest::newRow("first group too long") << "1234,567" << false << qint64(0);
    QTest::newRow("group of four") << "1,2345" << false << qint64(0);
    QTest::newRow("two separators") << "1,,234" << false << qint64(0);
    QTest::newRow("leading separator") << ",123" << false << qint64(0);
    QTest::newRow("trailing separator") << "1,234," << false << qint64(0);
    QTest::newRow("separator in the decimals") << "1.234,5" << false << qint64(0);
    // The grouping itself is correct here, one digit and then three; it is the leading group of
    // zero that is refused.
    QTest::newRow("zero group") << "0,123" << false << qint64(0);
    // What both engines store exactly: |value| < 10^11 with four decimals.
    QTest::newRow("largest storable") << "99999999999.9999" << true << qint64(999999999999999);
    QTest::newRow("smallest storable") << "-99,999,999,999.9999" << true << qint64(-999999999999999);
    QTest::newRow("past storable") << "100000000000" << false << qint64(0);
    // The range has to be checked after rounding: the text is below 10^11, but its raw value
    // 999999999999999.5 is a tie that goes to the even 1000000000000000, one past the largest
    // storable.
    QTest::newRow("rounds past storable") << "99999999999.99995" << false << qint64(0);
    // Long texts: the 128-bit intermediate overflowed (undefined behaviour).
    QTest::newRow("long whole part and decimals")
        << "123456789012345678.123456789012345678901234567890" << false << qint64(0);
    // The value is small, yet 34 significant digits are refused instead of being cut off. The two
    // rows below are as long but pass, since trailing and leading zeros do not count as
    // significant.
    QTest::newRow("more significant digits than read")
        << "1.234567890123456789012345678901234" << false << qint64(0);
    QTest::newRow("long zero decimals") << "12.500000000000000000000000000000000000000" << true << qint64(125000);
    QTest::newRow("many leading zeros") << "0.0000000000000000000000000000000000000001" << true << qint64(0);
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    auto m = Money::parse(text);
    QCOMPARE(m.has_value(), ok);
    // A refused text leaves the optional empty, so raw is read only for accepted rows; the 0 in
    // the refused rows is a filler that is not compared.
    if (ok)
        QCOMPARE(m->raw(), raw);
}

void TestMoney::rounding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");
    // Ties go to the even neighbour at the last place kept: 15.5 hundredths become 16, while 14.5
    // in the next row become 14. The negative rows mirror this, -12.5 to -12 and -13.5 to -14.
    // toString() still prints four decimals after rounding to fewer.
    QTest::newRow("0.155 half even") << "0.155" << 2 << "0.1600";
    QTest::newRow("0.145 half even") << "0.145" << 2 << "0.1400";
    QTest::newRow("0.125 half even") << "0.125" << 2 << "0.1200";
    QTest::newRow("-0.125 half even") << "-0.125" << 2 << "-0.1200";
    QTest::newRow("-0.135") << "-0.135" << 2 << "-0.1400";
    QTest::newRow("2.5 to units") << "2.5" << 0 << "2.0000";
    QTest::newRow("3.5 to units") << "3.5" << 0 << "4.0000";
}

void TestMoney::rounding()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, expected);
    // The parse result is dereferenced without a check, so each row's value must be a text that
    // parse() accepts.
    QCOMPARE(Money::parse(value)->rounded(places).toString(), expected);
}

void TestMoney::arithmetic()
{
    Money a = *Money::parse("10.10");
    Money b = *Money::parse("0.20");
    QCOMPARE((a + b).toString(), QStringLiteral("10.3000"));
    QCOMPARE((a - b).toString(), QStringLiteral("9.9000"));
    QCOMPARE((a * 3).toString(), QStringLiteral("30.3000"));
    // Both factors carry the scale of 10000, so the product has to be scaled back once: 101000 *
    // 9000 / 10000 = 90900, which prints as 9.0900.
    QCOMPARE(a.mul(*Money::parse("0.9")).toString(), QStringLiteral("9.0900"));
    // 160 / 15 = 10.6666.. -> 10.67 at two places
    QCOMPARE(Money::fromUnits(160).div(Money::fromUnits(15), 2).toString(), QStringLiteral("10.6700"));
    QVERIFY_THROWS_EXCEPTION(std::domain_error, a.div(Money()));
    QVERIFY(a > b);
    // 0.155 has no exact binary form, so equality holds only because fromDouble() settles on the
    // nearest ten-thousandth, raw 1550. In the same way the sum below, slightly more than 0.3 as a
    // double, comes out as 0.3000.
    QVERIFY(Money::fromDouble(0.155) == *Money::parse("0.155"));
    QCOMPARE(Money::fromDouble(0.1 + 0.2).toString(), QStringLiteral("0.3000"));
}

void TestMoney::format_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << "1234.5" << "0.00" << "1234.50";
    QTest::newRow("grouped") << "1234567.891" << "#,##0.00" << "1,234,567.89";
    // A # place is printed only when it has a digit to show, so 12.5 gets one decimal here and 12
    // in the next row drops the point as well.
    QTest::newRow("optional decimals") << "12.5" << "0.##" << "12.5";
    QTest::newRow("optional none") << "12" << "0.##" << "12";
    QTest::newRow("negative") << "-0.5" << "0.00" << "-0.50";
    // With # places alone a zero still prints as "0", not as blank text or a lone point.
    QTest::newRow("zero hashes") << "0" << "#.##" << "0";
    QTest::newRow("literal") << "5" << "0.00元" << "5.00元";
}

void TestMoney::format()
{
    QFETCH(QString, value);
    QFETCH(QString, fmt);
    QFETCH(QString, expected);
    QCOMPARE(Money::parse(value)->format(fmt), expected);
}

void TestMoney::overflow()
{
    // This is the int64 end, far above MaxStorableRaw; fromRaw() takes it, so the checks below
    // meet the limit of the arithmetic, not that of storage.
    Money big = Money::fromRaw(std::numeric_limits<int64_t>::max());
    QVERIFY_THROWS_EXCEPTION(qz::MoneyOverflow, big + Money::fromRaw(1));
    QVERIFY_THROWS_EXCEPTION(qz::MoneyOverflow, big * 2);
    QVERIFY_THROWS_EXCEPTION(qz::MoneyOverflow, big.mul(big));
    // The int64 minimum has no positive counterpart, 9223372036854775808 being one above the
    // maximum, so negation needs its own check.
    QVERIFY_THROWS_EXCEPTION(qz::MoneyOverflow, -Money::fromRaw(std::numeric_limits<int64_t>::min()));
    // Whole units beyond the range, from code or from a driver's integer.
    QCOMPARE(Money::fromUnits(922337203685477).toString(), QStringLiteral("922337203685477.0000"));
    // One unit more than the line above gives raw 9223372036854780000, past the int64 maximum of
    // 9223372036854775807; 922337203685477 units still fit with 5807 to spare.
    QVERIFY_THROWS_EXCEPTION(qz::MoneyOverflow, Money::fromUnits(922337203685478));
    QVERIFY_THROWS_EXCEPTION(qz::MoneyOverflow, Money::fromUnits(-922337203685478));
    // Starts as true so that a fromVariant() which left the flag alone would fail the check below.
    bool ok = true;
    Money::fromVariant(QVariant(qlonglong(9007199254740993LL)), &ok);
    QVERIFY(!ok);
    QVERIFY(!Money::parse(QStringLiteral("922337203685478")).has_value());
}

void TestMoney::fromVariant()
{
    bool ok = true;
    QCOMPARE(Money::fromVariant(QVariant(12.34), &ok).toString(), QStringLiteral("12.3400"));
    QVERIFY(ok);
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("7.1")), &ok).toString(), QStringLiteral("7.1000"));
    QCOMPARE(Money::fromVariant(QVariant(3), &ok).toString(), QStringLiteral("3.0000"));
    // toVariant() and fromVariant() must undo each other, whatever type the variant carries in
    // between.
    QCOMPARE(Money::fromVariant(Money::fromUnits(2).toVariant(), &ok).toString(), QStringLiteral("2.0000"));
    Money::fromVariant(QVariant(), &ok);
    QVERIFY(!ok);
    Money::fromVariant(QVariant(QStringLiteral("abc")), &ok);
    QVERIFY(!ok);
    // Blank text is no value, as null is.
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral(" ")), &ok), Money());
    QVERIFY(!ok);
    // Without a flag, blank text quietly gives zero, unlike text such as "abc", which throws
    // MoneyReadError when no flag is passed.
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral(" "))), Money());
}

// A server's decimal text read straight from its bytes reads as the same
// text typed would; any other form is left to the general reading.
void TestMoney::decimalText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::newRow("four decimals") << QByteArray("50.1000") << true;
    QTest::newRow("negative") << QByteArray("-0.0001") << true;
    QTest::newRow("whole") << QByteArray("12") << true;
    QTest::newRow("fewer decimals") << QByteArray("7.5") << true;
    QTest::newRow("largest storable") << QByteArray("99999999999.9999") << true;
    QTest::newRow("beyond storable") << QByteArray("100000000000.0000") << false;
    // parse() would round this text to 1.0000; the byte reading rounds nothing and hands back an
    // empty optional, so that the caller can fall back.
    QTest::newRow("fifth decimal") << QByteArray("1.00001") << false;
    QTest::newRow("exponent") << QByteArray("1e5") << false;
    QTest::newRow("no digits") << QByteArray("-") << false;
    QTest::newRow("dot without decimals") << QByteArray("3.") << false;
    QTest::newRow("not a number") << QByteArray("NaN") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The value is only 1.5, but this run of zeros is declined too. Declining costs no
    // correctness, as an empty result only means that the text needs the general reading.
    QTest::newRow("long leading zeros") << QByteArray("0000000000001.5") << false;
}

void TestMoney::decimalText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    const std::optional<Money> m = Money::fromDecimalText(text);
    QCOMPARE(m.has_value(), read);
    // parse() serves as the reference, so the two readings cannot drift apart on an accepted text.
    if (read)
        QCOMPARE(*m, *Money::parse(QString::fromLatin1(text)));
}

// A value SQLite hands back as a double past the exact range, or text that
// is no number, is an error: it once read as zero without a word.
void TestMoney::unreadableValues_data()
{
    QTest::addColumn<QVariant>("value");
    // An empty readAs marks a row that must be refused; otherwise it holds the toString() text
    // expected.
    QTest::addColumn<QString>("readAs");
    QTest::newRow("double past the exact range") << QVariant(123456789012.3456) << "";
    QTest::newRow("double past the old guard") << QVariant(1e16) << "";
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << "";
    QTest::newRow("text past storable") << QVariant(QStringLiteral("123456789012")) << "";
    // Doubles near 10^11 lie about 0.000015 apart, fine enough to single out one ten-thousandth,
    // so this value still comes back digit for digit.
    QTest::newRow("largest exact double") << QVariant(99999999999.9999) << "99999999999.9999";
    // Binary subtraction can leave a remainder far below a ten-thousandth; it must read as plain
    // zero and not be refused.
    QTest::newRow("double sum noise") << QVariant(10.3 - 5.1 - 5.2) << "0.0000";
    QTest::newRow("driver text") << QVariant(QStringLiteral("10.3000")) << "10.3000";
}

void TestMoney::unreadableValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, readAs);
    bool ok = true;
    QString why;
    const Money m = Money::fromVariant(value, &ok, &why);
    QCOMPARE(ok, !readAs.isEmpty());
    if (!ok) {
        QVERIFY(!why.isEmpty());
        // The same refusal shows in two ways: with a flag it is reported through ok and why,
        // without one it is thrown.
        QVERIFY_THROWS_EXCEPTION(qz::MoneyReadError, Money::fromVariant(value));
    } else {
        QCOMPARE(m.toString(), readAs);
        QCOMPARE(Money::fromVariant(value).toString(), readAs);
    }
}

void TestMoney::refusalsSayWhy()
{
    // One string serves all three refusals, and each check looks for different words (thousands
    // separator, scientific notation, range), so a reason left over from the call before would not
    // pass.
    QString why;
    QVERIFY(!Money::parse(QStringLiteral("1,5"), &why));
    QVERIFY2(why.contains(QStringLiteral("千位分隔符")), qPrintable(why));
    QVERIFY(!Money::parse(QStringLiteral("5e2"), &why));
    QVERIFY2(why.contains(QStringLiteral("科学计数法")), qPrintable(why));
    QVERIFY(!Money::parse(QStringLiteral("100000000000"), &why));
    QVERIFY2(why.contains(QStringLiteral("范围")), qPrintable(why));
    QVERIFY(Money::fromRaw(Money::MaxStorableRaw).isStorable());
    // fromRaw() accepts a value one past the limit and leaves it to the caller to ask
    // isStorable(); the limit is the same on the negative side.
    QVERIFY(!Money::fromRaw(Money::MaxStorableRaw + 1).isStorable());
    QVERIFY(!Money::fromRaw(-Money::MaxStorableRaw - 1).isStorable());
}

// Supplies a main() without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
