// The 31 report functions: exact results, errors for wrong counts, kinds
// and ranges, and the registry they live in.
#include "framework/print/ReportExpression.h"
#include "framework/print/ReportFunctions.h"

#include <QLocale>
#include <QtTest>

using namespace qz;
using Kind = ReportValue::Kind;

namespace {

// All four numbers can be set, so pageFunctions() can give each a different value and a mixed-up
// function would show.
struct FixedPages : ReportPageContext {
    int page = 1, count = 1, span = 1, spans = 1;
    int pageNumber() const override { return page; }
    int pageCount() const override { return count; }
    int spanPageNumber() const override { return span; }
    int spanPageCount() const override { return spans; }
};

// Blank places of RMBDX: an ASCII space and the unit.
QString blanks(const char *units) { QString r; for (QChar u : QString::fromUtf8(units)) r += QLatin1Char(' ') + QString(u); return r; }

} // namespace

// results() checks kind and text over all kinds of outcome, errors included. exactMoney() accepts
// no error and looks at the text alone, which is where the rounding shows.
class TestReportFunctions : public QObject {
    Q_OBJECT
private slots:
    void results_data();
    void results();
    void exactMoney_data();
    void exactMoney();
    void realsRoundAsTheirDecimal();
    void pageFunctions();
    void registry();
    void firstRegistrationWins();
};

void TestReportFunctions::results_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text"); // not compared for errors

    // The text may be left out for an error whose wording does not matter; results() then checks
    // just the kind.
    auto row = [](const char *name, const char *expr, Kind kind, const QString &text = QString()) {
        QTest::newRow(name) << QString::fromUtf8(expr) << int(kind) << text;
    };
    // The eight places from 仟 down to 元, all blank: what stands before an amount below one 角,
    // which starts at the 角 place with ￥.
    const QString allBlank = blanks("仟佰拾万仟佰拾元");
    // RMBDX: two characters a place; ￥ in the place before the first digit.
    row("rmbdx 0", "RMBDX(0)", Kind::Text, QString());
    row("rmbdx 0.01", "RMBDX(0.01)", Kind::Text, allBlank + QStringLiteral("￥角壹分"));
    // 100 is 10000 fen, five digits, so 壹 lands on 佰, ￥ takes the 仟 place before it and the four
    // places above stay blank.
    row("rmbdx 100", "RMBDX(100)", Kind::Text, blanks("仟佰拾万") + QStringLiteral("￥仟壹佰零拾零元零角零分"));
    row("rmbdx 123.45", "RMBDX(123.45)", Kind::Text, blanks("仟佰拾万") + QStringLiteral("￥仟壹佰贰拾叁元肆角伍分"));
    row("rmbdx integer 5", "RMBDX(5)", Kind::Text, blanks("仟佰拾万仟佰") + QStringLiteral("￥拾伍元零角零分"));
    // 12.5 fen lies halfway and goes to the even 12; in the next row 13.5 goes to 14.
    row("rmbdx 0.125 half to even", "RMBDX(0.125)", Kind::Text, blanks("仟佰拾万仟佰拾") + QStringLiteral("￥元壹角贰分"));
    row("rmbdx 0.135 half to even", "RMBDX(0.135)", Kind::Text, blanks("仟佰拾万仟佰拾") + QStringLiteral("￥元壹角肆分"));
    row("rmbdx 9999999.99", "RMBDX(9999999.99)", Kind::Text, QStringLiteral("￥仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"));
    // Ten digits of fen fill every place, so none is left for ￥.
    row("rmbdx ten digits without sign", "RMBDX(10000000)", Kind::Text,
        QStringLiteral("壹仟零佰零拾零万零仟零佰零拾零元零角零分"));
    // Eleven digits do not fit, and the result is an empty text, not an error. A negative amount,
    // in contrast, is an error.
    row("rmbdx 100000000", "RMBDX(100000000)", Kind::Text, QString());
    row("rmbdx negative", "RMBDX(-1)", Kind::Error);
    // A text is refused even if it reads as a number; nothing is converted silently.
    row("rmbdx text", "RMBDX('12')", Kind::Error);
    row("rmbdx no argument", "RMBDX()", Kind::Error);
    row("rmb", "RMB(1234.5)", Kind::Text, QStringLiteral("￥1,234.50"));
    // The minus sign stands after ￥, not before it.
    row("rmb negative", "RMB(-5)", Kind::Text, QStringLiteral("￥-5.00"));
    row("rmb half to even", "RMB(0.125)", Kind::Text, QStringLiteral("￥0.12"));
    row("rmb text", "RMB('x')", Kind::Error, QStringLiteral("数据类型必须为整数或浮点数"));

    // ROUND on the exact decimal, halves to the even neighbour.
    row("round 126.12,1", "ROUND(126.12,1)", Kind::Decimal, QStringLiteral("126.1"));
    // Negative places round to the left of the point: -1 rounds to tens, 12.612 tens become 13,
    // which is 130.
    row("round 126.12,-1", "ROUND(126.12,-1)", Kind::Decimal, QStringLiteral("130"));
    row("round 0.125,2", "ROUND(0.125,2)", Kind::Decimal, QStringLiteral("0.12"));
    // 267.5 hundredths is an exact half and goes to the even 268. The nearest double lies a little
    // below 2.675 and would give 2.67.
    row("round 2.675,2", "ROUND(2.675,2)", Kind::Decimal, QStringLiteral("2.68"));
    row("round -2.5,0", "ROUND(-2.5,0)", Kind::Decimal, QStringLiteral("-2"));
    // Written as 1250.0 because ROUND refuses an integer argument, as a row below shows. 12.5
    // hundreds go to the even 12.
    row("round 1250,-2", "ROUND(1250.0,-2)", Kind::Decimal, QStringLiteral("1200"));
    row("round of a long number text reads its decimal", "ROUND(STRTONUM('2.675000001'),2)", Kind::Decimal,
        QStringLiteral("2.68"));
    row("round integer is an error", "ROUND(5,0)", Kind::Error);
    row("round places not integer", "ROUND(5.5,1.5)", Kind::Error);
    row("round one argument", "ROUND(126.12)", Kind::Error);

    // Dates: the process date format; a non-date is an error or a blank template.
    row("longdate", "LongDate('2003-07-15')", Kind::Text, QStringLiteral("2003年07月15日"));
    // LongDate and LongDate1 keep the width of a printed date: the digits become blanks, and
    // LongDate leaves 年, 月 and 日 standing.
    row("longdate no date", "LongDate('x')", Kind::Text, QStringLiteral("    年  月  日"));
    row("longdate1", "LongDate1('2003-7-5')", Kind::Text, QStringLiteral("2003-07-05"));
    // The 30th of February has the form of a date but does not exist, so it counts as no date.
    row("longdate1 no date", "LongDate1('2003-02-30')", Kind::Text, QString(10, QLatin1Char(' ')));
    // Second date minus first, so swapping the two changes the sign, as the next row shows.
    row("datediff", "DATEDIFF('2003-01-01','2003-01-31')", Kind::Real, QStringLiteral("30"));
    row("datediff backwards", "DATEDIFF('2003-01-31','2003-01-01')", Kind::Real, QStringLiteral("-30"));
    row("datediff no date", "DATEDIFF('x','2003-01-31')", Kind::Error);
    // The arguments after the date are days, months and years. One month on is the 31st of
    // February, which runs three days past the 28th to the 3rd of March; the day is not cut to the
    // month's end.
    row("calcdate runs on into march", "CALCDATE('2003-01-31',0,1,0)", Kind::Text, QStringLiteral("2003-03-03"));
    row("calcdate minus 12 months", "CALCDATE('2003-01-10',0,-12,0)", Kind::Text, QStringLiteral("2002-01-10"));
    // 5-7 is month -2. Month 0 is December of the year before, so -2 is October 2002.
    row("calcdate minus 7 months", "CALCDATE('2003-05-10',0,-7,0)", Kind::Text, QStringLiteral("2002-10-10"));
    // December is the edge case of month arithmetic: 12 modulo 12 is 0, which must not move the
    // date to another year.
    row("calcdate december stays", "CALCDATE('2003-12-10',0,0,0)", Kind::Text, QStringLiteral("2003-12-10"));
    // One year on is 2004-12-31, and one more day crosses into 2005.
    row("calcdate days and years", "CALCDATE('2003-12-31',1,0,1)", Kind::Text, QStringLiteral("2005-01-01"));
    // This row and the next three fix the range: 1900-01-01 and 2079-06-06 are both still valid,
    // and one day beyond either is an error.
    row("calcdate first day", "CALCDATE('1900-01-02',-1,0,0)", Kind::Text, QStringLiteral("1900-01-01"));
    row("calcdate last day", "CALCDATE('2079-06-05',1,0,0)", Kind::Text, QStringLiteral("2079-06-06"));
    row("calcdate before range", "CALCDATE('1900-01-01',-1,0,0)", Kind::Error);
    row("calcdate after range", "CALCDATE('2079-06-06',1,0,0)", Kind::Error);
    // A huge month count must end as an error like other dates out of range, not wrap round to
    // some valid date.
    row("calcdate far months", "CALCDATE('2003-01-01',0,99999999,0)", Kind::Error);
    row("calcdate no date", "CALCDATE('x',0,0,0)", Kind::Error);
    row("calcdate three arguments", "CALCDATE('2003-01-01',0,0)", Kind::Error);
    row("calcdate real days", "CALCDATE('2003-01-01',1.5,0,0)", Kind::Error);
    // The time wraps at midnight in both directions and carries no day: 24:00:00 reads 00:00:00,
    // and 10-11 hours reads 23.
    row("calctime to midnight", "CALCTIME('23:59:30',0,0,30)", Kind::Text, QStringLiteral("00:00:00"));
    row("calctime back over midnight", "CALCTIME('10:00:00',-11,0,0)", Kind::Text, QStringLiteral("23:00:00"));
    row("calctime an hour of seconds", "CALCTIME('10:00:00',0,0,3600)", Kind::Text, QStringLiteral("11:00:00"));
    // The seconds may be missing in the argument but are written in the result.
    row("calctime borrow a minute", "CALCTIME('10:00',0,-1,0)", Kind::Text, QStringLiteral("09:59:00"));
    row("calctime no time", "CALCTIME('25:00',0,0,0)", Kind::Error);
    row("extractday", "EXTRACTDAY('2003-07-15')", Kind::Integer, QStringLiteral("15"));
    row("extractmonth", "EXTRACTMONTH('2003-07-15')", Kind::Integer, QStringLiteral("7"));
    // A time after the date is accepted, while the bare year in the next row is no date.
    row("extractyear", "EXTRACTYEAR('2003-07-15 10:30')", Kind::Integer, QStringLiteral("2003"));
    row("extractyear no date", "EXTRACTYEAR('2003')", Kind::Error);
    row("dayofweek sunday", "DAYOFWEEK('2003-07-13')", Kind::Integer, QStringLiteral("1"));
    row("dayofweek tuesday", "DAYOFWEEK('2003-07-15')", Kind::Integer, QStringLiteral("3"));
    // The report counts days from Sunday as 1, QLocale from Monday as 1 to Sunday as 7. So day 1
    // is QLocale's 7, and day 7, Saturday, is its 6.
    row("daystring 1 is sunday", "DAYSTRING(1)", Kind::Text, QLocale(QLocale::Chinese, QLocale::China).dayName(7));
    row("daystring 7 is saturday", "DAYSTRING(7)", Kind::Text, QLocale(QLocale::Chinese, QLocale::China).dayName(6));
    row("daystring 0", "DAYSTRING(0)", Kind::Error);
    row("daystring 8", "DAYSTRING(8)", Kind::Error);
    row("monthstring 12", "MONTHSTRING(12)", Kind::Text, QLocale(QLocale::Chinese, QLocale::China).monthName(12));
    row("monthstring 13", "MONTHSTRING(13)", Kind::Error);
    row("monthstring 0", "MONTHSTRING(0)", Kind::Error);
    // Text in double quotes is copied as it stands. Here mm follows dd and means the month, so the
    // minutes are written nn; right after hh, as in the next row, mm means minutes.
    row("formatdatetime", "FORMATDATETIME('2003-07-15 08:05:09','yyyy\"年\"mm\"月\"dd\"日\" hh:nn:ss')", Kind::Text,
        QStringLiteral("2003年07月15日 08:05:09"));
    row("formatdatetime m after h is minutes", "FORMATDATETIME('2003-07-15 08:05','hh:mm')", Kind::Text,
        QStringLiteral("08:05"));
    row("formatdatetime short", "FORMATDATETIME('2003-07-05','yy/m/d')", Kind::Text, QStringLiteral("03-7-5"));
    // The doubled quote is one quote inside the expression's text, so the format is yyyy'x with a
    // quote that never closes.
    row("formatdatetime open quote", "FORMATDATETIME('2003-07-05','yyyy''x')", Kind::Error);
    row("formatdatetime no date", "FORMATDATETIME('x','yyyy')", Kind::Error);

    // Texts and numbers.
    row("strlen counts gb bytes", "STRLEN('粤A1')", Kind::Integer, QStringLiteral("4"));
    row("strlen empty", "STRLEN('')", Kind::Integer, QStringLiteral("0"));
    row("strlen number", "STRLEN(12)", Kind::Error);
    row("strlen two arguments", "STRLEN('a','b')", Kind::Error);
    // The blanks go between the characters, with none after the last.
    row("stretchstr", "STRETCHSTR('abc',1)", Kind::Text, QStringLiteral("a b c"));
    row("stretchstr chinese", "STRETCHSTR('粤A',2)", Kind::Text, QStringLiteral("粤  A"));
    row("padleftzero", "PADLEFTZERO(7,3)", Kind::Text, QStringLiteral("007"));
    row("padleftzero real", "PADLEFTZERO(1.5,4)", Kind::Error);
    // Padding does not shorten: a text longer than the width comes back whole.
    row("padleft long enough", "PADLEFT('abcd',2)", Kind::Text, QStringLiteral("abcd"));
    row("padleft real", "PADLEFT(1.5,5)", Kind::Text, QStringLiteral("  1.5"));
    // The width is counted in GB bytes as in STRLEN: 粤 takes two of the four, so two blanks are
    // added, not three.
    row("padleft chinese takes two", "PADLEFT('粤',4)", Kind::Text, QStringLiteral("  粤"));
    row("padright", "PADRIGHT('ab',4)", Kind::Text, QStringLiteral("ab  "));
    row("insertstr", "INSERTSTR('共%s页','3')", Kind::Text, QStringLiteral("共3页"));
    // %% gives one percent sign and the %s after it takes the text. Any other specifier, or a
    // second %s, is an error.
    row("insertstr percent", "INSERTSTR('100%%%s','x')", Kind::Text, QStringLiteral("100%x"));
    row("insertstr other specifier", "INSERTSTR('%d','3')", Kind::Error);
    row("insertstr two places", "INSERTSTR('%s%s','3')", Kind::Error);
    row("trim", "TRIM('  ab c  ')", Kind::Text, QStringLiteral("ab c"));
    row("chr", "CHR(65)", Kind::Text, QStringLiteral("A"));
    // Just the low byte counts: 321-256 = 65.
    row("chr low byte", "CHR(321)", Kind::Text, QStringLiteral("A"));
    row("chr latin-1", "CHR(233)", Kind::Text, QStringLiteral("é"));
    row("strtoint", "STRTOINT(' 42 ')", Kind::Integer, QStringLiteral("42"));
    row("strtoint no number", "STRTOINT('4x')", Kind::Error);
    // Empty text counts as the integer 0, while a text that is no number is an error.
    row("strtonum empty", "STRTONUM('')", Kind::Integer, QStringLiteral("0"));
    row("strtonum exact", "STRTONUM('5.10')+STRTONUM('5.20')", Kind::Decimal, QStringLiteral("10.3"));
    row("strtonum no number", "STRTONUM('abc')", Kind::Error);
    row("abs integer", "ABS(-3)", Kind::Integer, QStringLiteral("3"));
    row("abs decimal", "ABS(-2.50)", Kind::Decimal, QStringLiteral("2.5"));
    row("abs text", "ABS('x')", Kind::Error);
    // The names and the currency sign are asked from QLocale, so the test follows the locale data
    // of the Qt in use.
    row("currency", "CURRENCY", Kind::Text, QLocale(QLocale::Chinese, QLocale::China).currencySymbol());
    row("currency with argument", "CURRENCY(1)", Kind::Error);
}

void TestReportFunctions::results()
{
    QFETCH(QString, expression);
    QFETCH(int, kind);
    QFETCH(QString, text);
    ReportExpression e;
    // Wrong argument counts and kinds must pass here too: they show up as error values when the
    // expression is evaluated.
    QVERIFY2(e.compile(expression), qPrintable(e.errorText()));
    const ReportValue v = e.value();
    QCOMPARE(int(v.kind()), kind);
    // An error row is compared as well if it states a text; an empty one there means that any
    // message will do.
    if (kind != int(Kind::Error) || !text.isEmpty())
        QCOMPARE(v.toDisplayText(), text);
}

// RMBDX, RMB and ROUND round once, half to even, on the exact value of
// their argument: literals with more than four decimals, products of
// decimals and sums keep every digit until the function rounds.
void TestReportFunctions::exactMoney_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    auto row = [](const char *expr, const QString &text) { QTest::newRow(expr) << QString::fromUtf8(expr) << text; };
    // RMBDX of amounts under ten yuan: the blank places, then ￥ and the digits.
    const QString underTen = blanks("仟佰拾万仟佰拾");
    // For two digits of fen: ￥ stands in the 元 place, and the tail gives 角 and 分.
    auto yuan = [&](const char *tail) { return underTen + QStringLiteral("￥元") + QString::fromUtf8(tail); };
    // For one digit of fen: ￥ stands in the 角 place.
    auto fen = [&](const char *digit) {
        return blanks("仟佰拾万仟佰拾元") + QStringLiteral("￥角") + QString::fromUtf8(digit) + QStringLiteral("分");
    };
    // A non-zero amount that rounds to nothing still prints the digit 零, unlike an exact 0, which
    // prints an empty text.
    const QString subFen = fen("零");
    // For three digits of fen: 壹 stands at 元 and ￥ in the 拾 place before it.
    auto oneYuan = [&](const char *tail) { return blanks("仟佰拾万仟佰") + QStringLiteral("￥拾壹元") + QString::fromUtf8(tail); };

    // Half a fen goes to the even fen; a hair either side decides.
    row("RMBDX(0.015)", fen("贰"));
    row("RMBDX(0.025)", fen("贰"));
    // 1.4999 fen is below the half. Rounding to four decimals first would make it 0.0150 and then
    // 贰, so the row catches a double rounding.
    row("RMBDX(0.014999)", fen("壹"));
    row("RMBDX(0.01449999)", fen("壹"));
    row("RMBDX(0.0150000001)", fen("贰"));
    row("RMBDX(1.005)", oneYuan("零角零分"));
    // 100.500001 fen is just above the half and goes up to 101. Cut to four decimals it would be
    // an exact half and go to the even 100.
    row("RMBDX(1.00500001)", oneYuan("零角壹分"));
    row("RMBDX(1.00499999)", oneYuan("零角零分"));
    row("RMBDX(1.12500001)", oneYuan("壹角叁分"));
    row("RMBDX(1.125)", oneYuan("壹角贰分"));
    row("RMBDX(1.135)", oneYuan("壹角肆分"));
    // Products and sums are exact: 0.1221 × 0.1225 = 0.01495725.
    row("RMBDX(0.1221*0.1225)", fen("壹"));
    // The product is 0.0050000005, just above half a fen, so the last digits of the factor decide
    // the result.
    row("RMBDX(0.005*1.0000001)", fen("壹"));
    // Exactly half a fen goes to the even 0, and the text shows 零 since the amount itself is not
    // 0.
    row("RMBDX(0.0025*2)", subFen);
    row("RMBDX(0.00333+0.00167)", subFen);
    row("RMBDX(0.00333+0.00168)", fen("壹"));
    // 33.33 fen round to 33, two digits, so ￥ takes the 元 place.
    row("RMBDX(1/3)", yuan("叁角叁分"));
    // Zero runs are written place by place.
    row("RMBDX(1000000.01)", QStringLiteral("￥仟壹佰零拾零万零仟零佰零拾零元零角壹分"));
    row("RMBDX(1000000.005)", QStringLiteral("￥仟壹佰零拾零万零仟零佰零拾零元零角零分"));
    // 1000.50000001 fen round up to 1001, four digits, so ￥ takes the 佰 place.
    row("RMBDX(10.0050000001)", blanks("仟佰拾万仟") + QStringLiteral("￥佰壹拾零元零角壹分"));
    // Non-zero amounts under half a fen print zero fen; only 0 is empty.
    row("RMBDX(0.004)", subFen);
    row("RMBDX(0.0049999)", subFen);
    row("RMBDX(0.005)", subFen);
    row("RMBDX(0.0050001)", fen("壹"));
    row("RMBDX(0.00000001)", subFen);
    row("RMBDX(0.0000)", QString());
    // The largest amounts: ten digits of fen print without ￥, eleven not at all.
    row("RMBDX(99999999.994999)", QStringLiteral("玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"));
    // 9999999999.5 fen is a half after an odd digit and goes up to 10000000000. That has eleven
    // digits, so the size has to be judged after rounding, not before.
    row("RMBDX(99999999.995)", QString());
    row("RMBDX(922337203685477.5807)", QString());

    // RMB: two decimals, rounded once.
    row("RMB(0.014999)", QStringLiteral("￥0.01"));
    row("RMB(1.00500001)", QStringLiteral("￥1.01"));
    row("RMB(1.005)", QStringLiteral("￥1.00"));
    row("RMB(0.1221*0.1225)", QStringLiteral("￥0.01"));
    row("RMB(1234567.125)", QStringLiteral("￥1,234,567.12"));
    row("RMB(-1.00500001)", QStringLiteral("￥-1.01"));
    // An amount that rounds to zero loses its minus sign.
    row("RMB(-0.001)", QStringLiteral("￥0.00"));
    row("RMB(922337203685477.5807)", QStringLiteral("￥922,337,203,685,477.58"));
    row("RMB(0.0001)", QStringLiteral("￥0.00"));

    // ROUND: the exact decimal, halves to the even neighbour.
    row("ROUND(1.00005,4)", QStringLiteral("1"));
    row("ROUND(1.00015,4)", QStringLiteral("1.0002"));
    row("ROUND(1.000050001,4)", QStringLiteral("1.0001"));
    row("ROUND(1.0000499999,4)", QStringLiteral("1"));
    // 149.5725 ten-thousandths round to 150, and the trailing zero of 0.0150 is not shown.
    row("ROUND(0.1221*0.1225,4)", QStringLiteral("0.015"));
    row("ROUND(0.1221*0.1225,6)", QStringLiteral("0.014957"));
    row("ROUND(2.5,0)", QStringLiteral("2"));
    row("ROUND(3.5,0)", QStringLiteral("4"));
    row("ROUND(-0.0000005,6)", QStringLiteral("0"));
    row("ROUND(125.0,-1)", QStringLiteral("120"));
    row("ROUND(135.0,-1)", QStringLiteral("140"));
    row("ROUND(922337203685477.5807,2)", QStringLiteral("922337203685477.58"));
    // The rounding unit is far larger than the value, and the result is 0 rather than an error.
    row("ROUND(0.5,-40)", QStringLiteral("0"));
}

void TestReportFunctions::exactMoney()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);
    ReportExpression e;
    QVERIFY2(e.compile(expression), qPrintable(e.errorText()));
    const ReportValue v = e.value();
    // Checked before the text, so that a failure prints the message of the error value.
    QVERIFY2(!v.isError(), qPrintable(v.toDisplayText()));
    QCOMPARE(v.toDisplayText(), text);
}

// A double (a float field, a day count) rounds as the decimal it reads as,
// not as the binary fraction behind it.
void TestReportFunctions::realsRoundAsTheirDecimal()
{
    // The functions are called directly because a literal such as 1.00005 compiles to a decimal; a
    // double has to be built with real().
    QCOMPARE(reportfn::round(ReportValue::real(1.00005), ReportValue::integer(4)).toDisplayText(), QStringLiteral("1"));
    QCOMPARE(reportfn::round(ReportValue::real(2.675), ReportValue::integer(2)).toDisplayText(), QStringLiteral("2.68"));
    QCOMPARE(reportfn::rmbCapitals(ReportValue::real(0.014999)).toDisplayText(),
             blanks("仟佰拾万仟佰拾元") + QStringLiteral("￥角壹分"));
    QCOMPARE(reportfn::rmbCapitals(ReportValue::real(1.005)).toDisplayText(),
             blanks("仟佰拾万仟佰") + QStringLiteral("￥拾壹元零角零分"));
    // A double too large for the exact decimal gives an error instead of a wrong amount.
    QVERIFY(reportfn::round(ReportValue::real(1e300), ReportValue::integer(2)).isError());
}

void TestReportFunctions::pageFunctions()
{
    FixedPages pages;
    pages.page = 3;
    pages.count = 7;
    pages.span = 2;
    pages.spans = 4;
    QCOMPARE(ReportExpression::evaluate(QStringLiteral("PAGENUM"), &pages).toDisplayText(), QStringLiteral("3"));
    // Empty parentheses are the same call as the bare name.
    QCOMPARE(ReportExpression::evaluate(QStringLiteral("PAGECOUNT()"), &pages).toDisplayText(), QStringLiteral("7"));
    QCOMPARE(ReportExpression::evaluate(QStringLiteral("SPANPAGENUM"), &pages).toDisplayText(), QStringLiteral("2"));
    QCOMPARE(ReportExpression::evaluate(QStringLiteral("SPANPAGECOUNT"), &pages).toDisplayText(), QStringLiteral("4"));
    // A surplus argument gives an error value, not the page number.
    QVERIFY(ReportExpression::evaluate(QStringLiteral("PAGENUM(1)"), &pages).isError());
}

void TestReportFunctions::registry()
{
    const auto &fns = ReportFunctionRegistry::standard().functions();
    // The order is part of the check, since the lists are compared whole. After the colon come the
    // argument codes: a digit, then one letter for each argument, so CALCDATE with four has SNNN.
    // The letter S does not bar a number: PADLEFT has it and takes 1.5.
    const QStringList expected = {
        "PAGENUM:3",       "PAGECOUNT:3",   "SPANPAGENUM:3",     "SPANPAGECOUNT:3", "RMBDX:3N",         "RMB:2N",
        "LongDate:1S",     "LongDate1:1S",  "CURRENCY:7",        "STRTOINT:7S",     "STRTONUM:7S",      "DATEDIFF:1SS",
        "FORMATDATETIME:1SS", "CALCDATE:1SNNN", "EXTRACTDAY:1S", "EXTRACTMONTH:1S", "EXTRACTYEAR:1S",   "DAYOFWEEK:1S",
        "DAYSTRING:1N",    "MONTHSTRING:1N", "CALCTIME:1SNNN",   "TRIM:7S",         "STRLEN:7S",        "STRETCHSTR:7SN",
        "CHR:7N",          "ABS:2N",        "PADLEFT:7SN",       "PADRIGHT:7SN",    "PADLEFTZERO:7SN",  "INSERTSTR:7SS",
        "ROUND:7NN"};
    QStringList got;
    for (const auto &f : fns) {
        got << f.name + QLatin1Char(':') + f.argCodes;
        QCOMPARE(f.vendor, QStringLiteral("QryRpt"));
        // A bar parts the call pattern from the explanation in each description.
        QVERIFY2(f.description.contains(QLatin1Char('|')), qPrintable(f.name));
    }
    QCOMPARE(got, expected);
    QCOMPARE(fns.at(4).description, QStringLiteral("RMBDx(<F>)|将整数或浮点数转换成人民币大写"));
    // The blank at the end belongs to the stored description.
    QVERIFY(fns.last().description.endsWith(QStringLiteral("==> 130 ")));
    // The lookup ignores case: the function is registered as LongDate.
    QVERIFY(ReportFunctionRegistry::standard().find(QStringLiteral("longdate")));
}

void TestReportFunctions::firstRegistrationWins()
{
    ReportFunctionRegistry r;
    // This entry must be added before the standard set, because the later one of the same name is
    // passed over.
    QVERIFY(r.add({QStringLiteral("RMB"), QStringLiteral("mine|"), QStringLiteral("Own"), QStringLiteral("2N"),
                   [](const QList<ReportValue> &, const ReportPageContext *) { return ReportValue::text("own"); }}));
    registerReportFunctions(r);
    // The own RMB takes the place of the standard one, so the total is 31 and not 32.
    QCOMPARE(r.functions().size(), 31);
    QCOMPARE(r.find(QStringLiteral("rmb"))->vendor, QStringLiteral("Own"));
    ReportExpression e;
    // The registry is passed explicitly; with the standard one RMB(1) would read ￥1.00.
    QVERIFY(e.compile(QStringLiteral("RMB(1)"), r));
    QCOMPARE(e.value().toDisplayText(), QStringLiteral("own"));
}

QTEST_GUILESS_MAIN(TestReportFunctions)
#include "tst_reportfunctions.moc"
