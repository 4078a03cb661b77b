/*
 * Supplies the built-in functions that report expressions can call: page numbers, money, dates,
 * times, texts and rounding. registerReportFunctions() puts them into a ReportFunctionRegistry,
 * which finds them by upper-cased name, and standard() builds one such registry on first use and
 * shares it. A call takes a list of ReportValue arguments and an optional page context, checks the
 * count, converts the arguments through small helpers such as textArg(), integerArg() and
 * dateArg(), and returns a value. Failures come back as error values rather than exceptions, so
 * they travel through an expression like other results. Date and time separators are read from the
 * process settings at call time.
 */
#include "framework/print/ReportFunctions.h"

#include "framework/controls/QzFormUtils.h"
#include "platform/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTime>
#include <cmath>

namespace qz {

// Names are compared without case, so "LongDate" and "LONGDATE" are one function. A second entry
// under a taken name is refused with false and the first stays in force.
bool ReportFunctionRegistry::add(const ReportFunctionInfo &info)
{
    const QString key = info.name.toUpper();
    if (m_index.contains(key))
        return false;
    // The size before the append is the position the new entry will get, so the index has to be
    // written first. With three functions stored, the fourth gets index 3.
    m_index.insert(key, m_functions.size());
    m_functions.append(info);
    return true;
}

// Gives nullptr for an unknown name. The pointer leads into m_functions, so do not keep it across
// a later add().
const ReportFunctionInfo *ReportFunctionRegistry::find(const QString &name) const
{
    const auto it = m_index.constFind(name.toUpper());
    return it == m_index.constEnd() ? nullptr : &m_functions.at(*it);
}

const ReportFunctionRegistry &ReportFunctionRegistry::standard()
{
    // The registry is filled once, on the first call, and handed out as const, so callers cannot
    // add functions to the shared set. It lives until the program ends, which satisfies the
    // lifetime that ReportExpression::compile() asks of its default registry.
    static const ReportFunctionRegistry registry = [] {
        ReportFunctionRegistry r;
        registerReportFunctions(r);
        return r;
    }();
    return registry;
}

namespace {

const QString kWrongCount = QStringLiteral("参数个数错误");
const QString kWrongKind = QStringLiteral("参数类型错误");

ReportValue wrongCount() { return ReportValue::error(kWrongCount); }
ReportValue wrongKind() { return ReportValue::error(kWrongKind); }

const QLocale &chineseLocale()
{
    // Month names, day names and the currency sign come from this fixed locale, so a report reads
    // the same whatever language the system is set to.
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

// Text arguments accept text and null (an empty field).
bool textArg(const ReportValue &v, QString *out)
{
    if (v.isText()) {
        *out = v.string();
        return true;
    }
    if (v.isNull()) {
        out->clear();
        return true;
    }
    return false;
}

// Takes integers, and null as 0, so an empty field can serve as a count or an offset. Decimals and
// reals are refused even when they are whole, and *out is then left as it was.
bool integerArg(const ReportValue &v, qint64 *out)
{
    if (v.isInteger()) {
        *out = v.toInteger();
        return true;
    }
    if (v.isNull()) {
        *out = 0;
        return true;
    }
    return false;
}

// A value that is neither text nor null gives an invalid QDateTime, just as unreadable text does.
// Callers need only the one isValid() test, and a number passed as a date is therefore reported as
// an invalid date, not as a wrong kind.
QDateTime dateArg(const ReportValue &v)
{
    QString t;
    if (!textArg(v, &t))
        return {};
    return parseDateTimeText(t);
}

// A time text "HH:MM[:SS[.zzz]]" in the process's time separator; a date
// with a time gives its time.
QTime timeArg(const ReportValue &v)
{
    QString t;
    if (!textArg(v, &t))
        return {};
    // The separator is a user setting and may be a character with a meaning in patterns, such as
    // ".", so it is escaped before it goes into the expression.
    const QString sep = QRegularExpression::escape(QString(processDateFormats().timeSeparator));
    // Compiled patterns are kept by separator: repeated calls do not compile again, and a changed
    // setting gets its own pattern instead of the old one.
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(sep);
    if (it == cache.end())
        it = cache.insert(sep, QRegularExpression(QStringLiteral("^(\\d{1,2})%1(\\d{1,2})(?:%1(\\d{1,2})(?:\\.(\\d{1,3}))?)?$")
                                                      .arg(sep)));
    const auto m = it->match(t.trimmed());
    if (m.hasMatch()) {
        // Missing seconds read as 0, and the fraction is filled on the right to three digits, so
        // ".5" becomes 500 milliseconds and not 5. A text of the right shape with impossible
        // numbers, such as 25:00, gives an invalid time here and is not tried as a date.
        const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                         m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt());
        return time;
    }
    const QDateTime dt = parseDateTimeText(t);
    return dt.isValid() ? dt.time() : QTime();
}

// Writes HH, MM and SS with two digits each; milliseconds are dropped.
QString longTimeText(const QTime &t)
{
    const QChar sep = processDateFormats().timeSeparator;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(t.hour()) + sep + two(t.minute()) + sep + two(t.second());
}

// Division that rounds down, where C++ rounds toward zero. For -1 and 12, a / b is 0 but the
// result here is -1, which makes the remainder -1 - (-1 * 12) = 11 fall within 0..11. The month
// and time carries below depend on that for negative offsets. b must not be zero; the callers pass
// 12, 24 and 60.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Numbers handed to the padding functions as their text: integers plainly,
// decimals and reals in the shortest form.
bool paddedSource(const ReportValue &v, bool numbersAllowed, bool realsAllowed, QString *out)
{
    if (textArg(v, out))
        return true;
    if (!numbersAllowed || !v.isNumber())
        return false;
    if (!v.isInteger() && !realsAllowed)
        return false;
    *out = v.toDisplayText();
    return true;
}

// Shared body of PADLEFT, PADRIGHT and PADLEFTZERO; front chooses the side. A text already as long
// as asked, or longer, comes back uncut. PADLEFTZERO(7, 3) has one byte of three, so two zeros go
// in front and give "007".
ReportValue pad(const QList<ReportValue> &a, bool numbersAllowed, bool realsAllowed, QChar fill, bool front)
{
    if (a.size() != 2)
        return wrongCount();
    QString s;
    qint64 len = 0;
    if (!paddedSource(a[0], numbersAllowed, realsAllowed, &s) || !integerArg(a[1], &len))
        return wrongKind();
    // Lengths count bytes as the fixed-pitch columns of the old program did:
    // a Chinese character takes two places.
    const qint64 have = reportfn::gbByteLength(s);
    if (have < len) {
        // The fill characters in use are one byte each, so the missing bytes equal the characters
        // to add. The cap of 100000 keeps the narrowing to int in range and stops a huge length
        // from taking up memory.
        const QString fillText(int(std::min<qint64>(len - have, 100000)), fill);
        s = front ? fillText + s : s + fillText;
    }
    return ReportValue::text(s);
}

// Delphi's date-time format letters, written out with the Chinese names.
bool formatDateTime(const QDateTime &dt, const QString &format, QString *out)
{
    const QLocale &loc = chineseLocale();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString r;
    bool afterHour = false;
    const int n = int(format.size());
    // Counts how many times the letter c repeats from position i, in either case; c must be passed
    // in lower case. The length of the run picks the form, as in "m", "mm", "mmm" and "mmmm".
    auto run = [&](int i, QChar c) {
        int j = i;
        while (j < n && format.at(j).toLower() == c)
            ++j;
        return j - i;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without reading its letters, and an opening quote with no partner
        // makes the whole format invalid, leaving *out untouched. This branch does not touch
        // afterHour, so in hh'时'mm the "mm" still means minutes.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(format.indexOf(c, i + 1));
            if (end < 0)
                return false;
            r += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Tested before the single letters, otherwise the "m" in it would be taken for a month.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            r += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int k = run(i, lc);
            r += k <= 2 ? two(d.year() % 100) : QString::number(d.year());
            i += k;
        } else if (lc == QLatin1Char('m')) {
            const int k = run(i, lc);
            // Only one or two letters can mean minutes; "mmm" after an hour is still a month name.
            // For 5 March 2024 14:07, "yyyy-mm-dd hh:mm" prints 03 for the first "mm" and 07 for
            // the second.
            if (afterHour && k <= 2)
                r += k == 1 ? QString::number(t.minute()) : two(t.minute());
            else if (k == 1)
                r += QString::number(d.month());
            else if (k == 2)
                r += two(d.month());
            else
                r += loc.monthName(d.month(), k == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            afterHour = false;
            i += k;
        } else if (lc == QLatin1Char('d')) {
            const int k = run(i, lc);
            if (k == 1)
                r += QString::number(d.day());
            else if (k == 2)
                r += two(d.day());
            else if (k == 3 || k == 4)
                r += loc.dayName(d.dayOfWeek(), k == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else
                r += dateText(d);
            i += k;
        } else if (lc == QLatin1Char('h')) {
            const int k = run(i, lc);
            r += k == 1 ? QString::number(t.hour()) : two(t.hour());
            // The continue below skips the reset at the end of the loop. "h" is itself a letter,
            // so without it the flag would be cleared at once and "hh:mm" would print the month.
            afterHour = true;
            i += k;
            continue;
        } else if (lc == QLatin1Char('n')) {
            const int k = run(i, lc);
            r += k == 1 ? QString::number(t.minute()) : two(t.minute());
            i += k;
        } else if (lc == QLatin1Char('s')) {
            const int k = run(i, lc);
            r += k == 1 ? QString::number(t.second()) : two(t.second());
            i += k;
        } else if (lc == QLatin1Char('z')) {
            const int k = run(i, lc);
            r += k >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            i += k;
        } else if (c == QLatin1Char('/')) {
            // "/" and ":" stand for the configured separators. To print the characters themselves
            // they must be put in quotes.
            r += processDateFormats().dateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            r += processDateFormats().timeSeparator;
            ++i;
        } else {
            r += c;
            ++i;
        }
        // "m" right after an hour means minutes; any other letter ends that.
        if (lc.isLetter())
            afterHour = false;
    }
    *out = r;
    return true;
}

// Days counted from 1900-01-01 in 16 bits: what a date may be.
const QDate kFirstDate(1900, 1, 1);
const QDate kLastDate(2079, 6, 6);

using Args = const QList<ReportValue> &;

// Common body of the four page functions: read names the ReportPageContext getter to call. Without
// a page context the answer is 1, so an expression evaluated outside of printing still yields a
// number.
ReportValue pageFunction(Args a, const ReportPageContext *page, int (ReportPageContext::*read)() const)
{
    if (!a.isEmpty())
        return wrongCount();
    if (!page)
        return ReportValue::integer(1);
    return ReportValue::integer((page->*read)());
}

ReportValue fnRmb(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    const QString wrong = QStringLiteral("数据类型必须为整数或浮点数");
    if (!a[0].isNumber() && !a[0].isNull())
        return ReportValue::error(wrong);
    const auto d = a[0].isNull() ? ExactDecimal() : a[0].toDecimal();
    // An empty result covers both an amount with no exact decimal and one that cannot be rounded;
    // they share the one error text.
    const auto fen = d ? d->rounded(2) : std::nullopt;
    if (!fen)
        return ReportValue::error(wrong);
    // The sign is written apart from the digits so that the minus stands after the ￥, not before
    // it.
    return ReportValue::text(QStringLiteral("￥") + (fen->isNegative() ? QStringLiteral("-") : QString()) +
                             fen->abs().format(QStringLiteral("#,##0.00")));
}

ReportValue fnLongDate(Args a, bool withChars)
{
    if (a.size() != 1)
        return wrongCount();
    const QDateTime dt = dateArg(a[0]);
    // A date that is missing or unreadable prints as blanks of the date's own layout instead of an
    // error, so the form keeps its columns.
    if (!dt.isValid())
        return ReportValue::text(withChars ? QStringLiteral("    年  月  日") : QString(10, QLatin1Char(' ')));
    const QDate d = dt.date();
    const QString y = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    const QString m = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString dd = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    return ReportValue::text(withChars ? y + QStringLiteral("年") + m + QStringLiteral("月") + dd + QStringLiteral("日")
                                       : y + QLatin1Char('-') + m + QLatin1Char('-') + dd);
}

ReportValue fnStrToInt(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    QString s;
    if (!textArg(a[0], &s))
        return wrongKind();
    bool ok = false;
    // An empty text or null is an error here, whereas STRTONUM turns it into 0.
    const qint64 v = s.trimmed().toLongLong(&ok);
    return ok ? ReportValue::integer(v) : ReportValue::error(QStringLiteral("'%1' 不是有效的整数").arg(s));
}

ReportValue fnStrToNum(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    QString s;
    if (!textArg(a[0], &s))
        return wrongKind();
    s = s.trimmed();
    if (s.isEmpty())
        return ReportValue::integer(0);
    // The exact decimal is tried first so that a figure like 0.1 keeps its value; a double is the
    // fallback for what ExactDecimal does not parse.
    if (const auto d = ExactDecimal::parse(s))
        return ReportValue::decimal(*d);
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? ReportValue::real(v) : ReportValue::error(QStringLiteral("'%1' 不是有效的数字").arg(s));
}

ReportValue fnDateDiff(Args a, const ReportPageContext *)
{
    if (a.size() != 2)
        return wrongCount();
    const QDateTime d1 = dateArg(a[0]), d2 = dateArg(a[1]);
    if (!d1.isValid() || !d2.isValid())
        return ReportValue::error(QStringLiteral("无效的日期"));
    // The second date minus the first, so swapping the arguments turns the sign.
    return ReportValue::real(dateTimeToNumber(d2) - dateTimeToNumber(d1));
}

ReportValue fnFormatDateTime(Args a, const ReportPageContext *)
{
    if (a.size() != 2)
        return wrongCount();
    QString f;
    if (!textArg(a[1], &f))
        return wrongKind();
    // A date never entered (a car not yet out) prints blank.
    if (a[0].isNull())
        return ReportValue::text(QString());
    const QDateTime dt = dateArg(a[0]);
    if (!dt.isValid())
        return ReportValue::error(QStringLiteral("无效的日期"));
    QString out;
    if (!formatDateTime(dt, f, &out))
        return ReportValue::error(QStringLiteral("无效的格式"));
    return ReportValue::text(out);
}

ReportValue fnCalcDate(Args a, const ReportPageContext *)
{
    if (a.size() != 4)
        return wrongCount();
    qint64 days = 0, months = 0, years = 0;
    if (!integerArg(a[1], &days) || !integerArg(a[2], &months) || !integerArg(a[3], &years))
        return wrongKind();
    const QDateTime dt = dateArg(a[0]);
    if (!dt.isValid())
        return ReportValue::error(QStringLiteral("无效的日期"));
    const QDate d = dt.date();
    // Months carry into years by floor division; the day of month is kept
    // and a day past the month's end runs on into the next month.
    const qint64 monthIndex = qint64(d.month()) - 1 + months;
    // monthIndex counts from 0. One month back from January gives -1, which floorDiv turns into
    // one year less, and the next line gives -1 + 12 + 1 = 12, December.
    const qint64 year = d.year() + years + floorDiv(monthIndex, 12);
    const int month = int(monthIndex - floorDiv(monthIndex, 12) * 12) + 1;
    // Checked before the year is narrowed to int. One year of slack on either side is allowed
    // because the days added later may bring the date back into range; the last check decides.
    if (year < kFirstDate.year() - 1 || year > kLastDate.year() + 1)
        return ReportValue::error(QStringLiteral("日期超出范围"));
    const qint64 span = kLastDate.toJulianDay() - kFirstDate.toJulianDay();
    if (days < -span - 31 || days > span + 31)
        return ReportValue::error(QStringLiteral("日期超出范围"));
    // Counting from the first of the month avoids building a date that does not exist. For
    // 2024-01-31 plus one month, 1 February plus 30 days gives 2024-03-02.
    const QDate result = QDate(int(year), month, 1).addDays(d.day() - 1 + days);
    if (!result.isValid() || result < kFirstDate || result > kLastDate)
        return ReportValue::error(QStringLiteral("日期超出范围"));
    return ReportValue::text(dateText(result));
}

// part selects the result: 0 day, 1 month, 2 year, anything else the day of the week.
ReportValue fnExtract(Args a, int part)
{
    if (a.size() != 1)
        return wrongCount();
    const QDateTime dt = dateArg(a[0]);
    if (!dt.isValid())
        return ReportValue::error(QStringLiteral("无效的日期"));
    const QDate d = dt.date();
    switch (part) {
    case 0:
        return ReportValue::integer(d.day());
    case 1:
        return ReportValue::integer(d.month());
    case 2:
        return ReportValue::integer(d.year());
    default:
        // Qt counts Monday as 1 to Sunday as 7, so Sunday gives 7 % 7 + 1 = 1, Monday 2 and
        // Saturday 7.
        return ReportValue::integer(d.dayOfWeek() % 7 + 1); // 1 = Sunday
    }
}

ReportValue fnDayString(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    qint64 n = 0;
    if (!integerArg(a[0], &n))
        return wrongKind();
    if (n < 1 || n > 7)
        return ReportValue::error(QStringLiteral("星期数必须在1到7之间"));
    // Undoes the numbering of DAYOFWEEK: 1 becomes Qt's 7 for Sunday, and 2 becomes 1 for Monday.
    // The result of DAYOFWEEK can thus be passed straight to DAYSTRING.
    const int qtDay = n == 1 ? 7 : int(n) - 1;
    return ReportValue::text(chineseLocale().dayName(qtDay, QLocale::LongFormat));
}

ReportValue fnMonthString(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    qint64 n = 0;
    if (!integerArg(a[0], &n))
        return wrongKind();
    if (n < 1 || n > 12)
        return ReportValue::error(QStringLiteral("月份必须在1到12之间"));
    return ReportValue::text(chineseLocale().monthName(int(n), QLocale::LongFormat));
}

ReportValue fnCalcTime(Args a, const ReportPageContext *)
{
    if (a.size() != 4)
        return wrongCount();
    qint64 h = 0, m = 0, s = 0;
    if (!integerArg(a[1], &h) || !integerArg(a[2], &m) || !integerArg(a[3], &s))
        return wrongKind();
    const QTime t = timeArg(a[0]);
    if (!t.isValid())
        return ReportValue::error(QStringLiteral("无效的时间"));
    // Seconds and minutes borrow and carry; hours wrap into the day.
    const qint64 secTotal = t.second() + s;
    // Each total is taken with the carry of the smaller unit, so seconds must come before minutes
    // and minutes before hours. 23:59:50 plus 20 seconds gives 70 seconds, then 60 minutes, then
    // 24 hours, and so 00:00:10. With 00:00:05 less 10 seconds the carries are -1 and the result
    // is 23:59:55. Whole days are lost, as only a time is returned.
    const qint64 minTotal = t.minute() + m + floorDiv(secTotal, 60);
    const qint64 hourTotal = t.hour() + h + floorDiv(minTotal, 60);
    const int sec = int(secTotal - floorDiv(secTotal, 60) * 60);
    const int min = int(minTotal - floorDiv(minTotal, 60) * 60);
    const int hour = int(hourTotal - floorDiv(hourTotal, 24) * 24);
    return ReportValue::text(longTimeText(QTime(hour, min, sec, t.msec())));
}

ReportValue fnTrim(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    QString s;
    if (!textArg(a[0], &s))
        return wrongKind();
    qsizetype b = 0, e = s.size();
    // Cuts spaces and control characters up to 0x20 only. The full-width Chinese space lies above
    // that and stays.
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return ReportValue::text(s.mid(b, e - b));
}

ReportValue fnStrLen(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    QString s;
    if (!textArg(a[0], &s))
        return wrongKind();
    // The length is in GB18030 bytes, the same measure the padding functions use, so a common
    // Chinese character counts as 2.
    return ReportValue::integer(reportfn::gbByteLength(s));
}

ReportValue fnStretch(Args a, const ReportPageContext *)
{
    if (a.size() != 2)
        return wrongCount();
    QString s;
    qint64 n = 0;
    if (!textArg(a[0], &s) || !integerArg(a[1], &n))
        return wrongKind();
    const QString gap(int(std::clamp<qint64>(n, 0, 1000)), QLatin1Char(' '));
    QString r;
    // Walks whole code points, so a character stored as a surrogate pair is not split by the gap.
    for (const char32_t c : s.toUcs4())
        r += QString::fromUcs4(&c, 1) + gap;
    // Removes the gap after the last character, and with it trailing spaces that were in the
    // source: "AB " with 1 gives "A B".
    while (r.endsWith(QLatin1Char(' ')))
        r.chop(1);
    return ReportValue::text(r);
}

ReportValue fnChr(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    qint64 n = 0;
    if (!integerArg(a[0], &n))
        return wrongKind();
    // The low byte as a Latin-1 character.
    return ReportValue::text(QString(QChar(char16_t(n & 0xFF))));
}

ReportValue fnAbs(Args a, const ReportPageContext *)
{
    if (a.size() != 1)
        return wrongCount();
    const ReportValue &v = a[0];
    switch (v.kind()) {
    case ReportValue::Kind::Integer:
        // The smallest 64-bit integer has no positive counterpart, and negating it would overflow.
        if (v.toInteger() == std::numeric_limits<qint64>::min())
            return ReportValue::error(QStringLiteral("数值溢出"));
        return ReportValue::integer(v.toInteger() < 0 ? -v.toInteger() : v.toInteger());
    case ReportValue::Kind::Decimal:
        return ReportValue::decimal(v.toDecimal()->abs());
    case ReportValue::Kind::Real:
        return ReportValue::real(std::fabs(v.toDouble()));
    default:
        return wrongKind();
    }
}

// Puts the second text in place of the single "%s" of the first, and "%%" gives one percent sign.
// A source without "%s" is returned without the insert, and the inserted text is not searched for
// specifiers itself.
ReportValue fnInsertStr(Args a, const ReportPageContext *)
{
    if (a.size() != 2)
        return wrongCount();
    QString src, ins;
    if (!textArg(a[0], &src) || !textArg(a[1], &ins))
        return wrongKind();
    QString r;
    bool used = false;
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src.at(i);
        if (c != QLatin1Char('%')) {
            r += c;
            continue;
        }
        // A "%" at the very end gets a null character as its successor and so falls into the error
        // branch.
        const QChar next = i + 1 < src.size() ? src.at(i + 1) : QChar();
        if (next == QLatin1Char('%')) {
            r += QLatin1Char('%');
        } else if ((next == QLatin1Char('s') || next == QLatin1Char('S')) && !used) {
            r += ins;
            used = true;
        } else {
            // One text to insert: another specifier has nothing to take.
            return ReportValue::error(QStringLiteral("格式 '%1' 无效").arg(src));
        }
        ++i;
    }
    return ReportValue::text(r);
}

ReportValue fnRound(Args a, const ReportPageContext *)
{
    if (a.size() != 2)
        return wrongCount();
    return reportfn::round(a[0], a[1]);
}

ReportValue fnCurrency(Args a, const ReportPageContext *)
{
    if (!a.isEmpty())
        return wrongCount();
    return ReportValue::text(chineseLocale().currencySymbol(QLocale::CurrencySymbol));
}

} // namespace

namespace reportfn {

int gbByteLength(const QString &text)
{
    // The codec is looked up once and kept. GB18030 uses one byte for ASCII, two for common
    // Chinese characters and four for rarer ones; if Qt does not offer it, the local encoding is
    // measured instead.
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    if (!codec)
        return int(text.toLocal8Bit().size());
    return int(codec->fromUnicode(text).size());
}

// Fills the ten unit places from 仟万 down to 分 with Chinese numerals, for forms with printed money
// columns. Zero, and amounts that do not fit, give an empty text; negative ones give an error.
ReportValue rmbCapitals(const ReportValue &amount)
{
    if (!amount.isNumber() && !amount.isNull())
        return wrongKind();
    // The amount is rounded once, from its exact value, to whole fen.
    const auto value = amount.isNull() ? ExactDecimal() : amount.toDecimal();
    if (!value)
        return ReportValue::text(QString());
    if (value->isNegative())
        return ReportValue::error(QStringLiteral("金额不能为负数"));
    // Zero is tested on the unrounded value, before rounding could turn a small amount into zero.
    if (value->isZero())
        return ReportValue::text(QString());
    const auto yuan = value->rounded(2);
    const auto fen = yuan ? yuan->times(ExactDecimal::fromInteger(100)) : std::nullopt;
    if (!fen)
        return ReportValue::text(QString());
    // An amount under half a fen is not nothing: it prints as zero fen.
    const QString digits = fen->toString();
    const int len = int(digits.size());
    // Ten digits of fen are the most the places can hold, that is 99999999.99 yuan.
    if (len > 10)
        return ReportValue::text(QString());
    static const QString units = QStringLiteral("仟佰拾万仟佰拾元角分");
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    QString r;
    for (int place = 1; place <= 10; ++place) {
        const QChar unit = units.at(place - 1);
        // The digits are set flush right. For 1.23 the digits are "123" and len is 3: places 1 to
        // 6 stay blank, place 7 takes the ￥, and places 8 to 10 become 壹元贰角叁分. With ten digits 10
        // - len is 0, so there is no room for the ￥ and it is left out.
        if (place <= 9 - len) {
            r += QLatin1Char(' ');
        } else if (place == 10 - len) {
            r += QStringLiteral("￥");
        } else {
            const int digit = digits.at(place - (10 - len) - 1).digitValue();
            r += numerals.at(digit);
        }
        r += unit;
    }
    return ReportValue::text(r);
}

// Rounds decimals and reals to a number of places; negative places round to tens, hundreds and so
// on. A null for places is refused here, unlike in functions that read it through integerArg().
ReportValue round(const ReportValue &value, const ReportValue &places)
{
    if (!places.isInteger())
        return wrongKind();
    // An integer is no real to round; a real rounds as the decimal it reads as.
    if (value.kind() != ReportValue::Kind::Decimal && value.kind() != ReportValue::Kind::Real)
        return wrongKind();
    const auto d = value.toDecimal();
    // Clamped so that the narrowing to int cannot change a very large number of places into a
    // different one.
    const auto r = d ? d->rounded(int(std::clamp<qint64>(places.toInteger(), -100, 100))) : std::nullopt;
    return r ? ReportValue::decimal(*r) : ReportValue::error(QStringLiteral("数值溢出"));
}

} // namespace reportfn

void registerReportFunctions(ReportFunctionRegistry &r)
{
    const QString vendor = QStringLiteral("QryRpt");
    // Wraps r.add() with the vendor they share. The literals hold Chinese text and are therefore
    // decoded as UTF-8. The result of r.add() is not looked at, so a name entered twice keeps its
    // first function without notice.
    auto add = [&](const char *name, const char *code, const char *description, ReportFunction fn) {
        r.add({QString::fromUtf8(name), QString::fromUtf8(description), vendor, QString::fromUtf8(code), std::move(fn)});
    };
    add("PAGENUM", "3", "PageNum|取当前正确的页码(主要是拼页时使用)",
        [](Args a, const ReportPageContext *p) { return pageFunction(a, p, &ReportPageContext::pageNumber); });
    add("PAGECOUNT", "3", "PageCount|总页数",
        [](Args a, const ReportPageContext *p) { return pageFunction(a, p, &ReportPageContext::pageCount); });
    add("SPANPAGENUM", "3", "SpanPageNum|当前属于第几个拼页",
        [](Args a, const ReportPageContext *p) { return pageFunction(a, p, &ReportPageContext::spanPageNumber); });
    add("SPANPAGECOUNT", "3", "SpanPageCount|共有多少个拼页",
        [](Args a, const ReportPageContext *p) { return pageFunction(a, p, &ReportPageContext::spanPageCount); });
    add("RMBDX", "3N", "RMBDx(<F>)|将整数或浮点数转换成人民币大写", [](Args a, const ReportPageContext *) {
        return a.size() == 1 ? reportfn::rmbCapitals(a[0]) : wrongCount();
    });
    add("RMB", "2N", "RMB(<F>)|将整数或浮点数转换为货币格式(￥#,##0.00)", fnRmb);
    add("LongDate", "1S", "LongDate(<F>)|格式化日期为: yyyy年mm月dd日",
        [](Args a, const ReportPageContext *) { return fnLongDate(a, true); });
    add("LongDate1", "1S", "LongDate1(<F>)|格式化日期为: yyyy-mm-dd",
        [](Args a, const ReportPageContext *) { return fnLongDate(a, false); });
    add("CURRENCY", "7", "CURRENCY|取当前缺省货币符号", fnCurrency);
    add("STRTOINT", "7S", "STRTOINT(<X>)|将字符串转换成整数", fnStrToInt);
    add("STRTONUM", "7S", "STRTONUM(<X>)|将字符串转换成数字", fnStrToNum);
    add("DATEDIFF", "1SS", "DATEDIFF(<D1>,<D2>)|计算日期< D1 >与< D2 >之间的差值", fnDateDiff);
    add("FORMATDATETIME", "1SS", "FORMATDATETIME(<D>,<F>)|用格式<F>格式化日期与时间<D>", fnFormatDateTime);
    add("CALCDATE", "1SNNN", "CALCDATE( DT, D, M, Y )|日期<DT>加上< D >日,< M >月,< Y >年", fnCalcDate);
    add("EXTRACTDAY", "1S", "EXTRACTDAY(<DATE>)|取日期<DATE>的日(Day)",
        [](Args a, const ReportPageContext *) { return fnExtract(a, 0); });
    add("EXTRACTMONTH", "1S", "EXTRACTMONTH(<DATE>)|取日期<DATE>的月份",
        [](Args a, const ReportPageContext *) { return fnExtract(a, 1); });
    add("EXTRACTYEAR", "1S", "EXTRACTYEAR(<DATE>)|取日期<DATE>的年份",
        [](Args a, const ReportPageContext *) { return fnExtract(a, 2); });
    add("DAYOFWEEK", "1S", "DAYOFWEEK(<DATE>)|日期<DATE>是星期几(1..7)",
        [](Args a, const ReportPageContext *) { return fnExtract(a, 3); });
    add("DAYSTRING", "1N", "DAYSTRING(<D>)|取数字<D>(0..6)的星期名", fnDayString);
    add("MONTHSTRING", "1N", "MONTHSTRING(<M>)|取数字<M>(1..12)的月份名", fnMonthString);
    add("CALCTIME", "1SNNN", "CALCTIME( T, H, M, S )|时间< T > 增加 H 小时, M 分钟 , S 秒", fnCalcTime);
    add("TRIM", "7S", "TRIM(<S>)|去除字符串< S >的前后空格", fnTrim);
    add("STRLEN", "7S", "STRLEN(<S>)|返回< S >的字符长度", fnStrLen);
    add("STRETCHSTR", "7SN", "STRETCHSTR(<S>,<L>)|在字符串< S >的每个字符之间添加< L >个空格", fnStretch);
    add("CHR", "7N", "CHR(<I>)|将ASCII码转换成字符", fnChr);
    add("ABS", "2N", "ABS(<I>)|返回< I >的绝对值", fnAbs);
    add("PADLEFT", "7SN", "PADLEFT(<S>,<Len>)|在字符串< S >前添加空格,直至长度为< Len >",
        [](Args a, const ReportPageContext *) { return pad(a, true, true, QLatin1Char(' '), true); });
    add("PADRIGHT", "7SN", "PADRIGHT(<S>,<Len>)|在字符串< S >后添加空格,直至长度为< Len >",
        [](Args a, const ReportPageContext *) { return pad(a, true, true, QLatin1Char(' '), false); });
    // Reals and decimals are turned down here, while PADLEFT and PADRIGHT accept them; integers
    // and texts are taken by all three.
    add("PADLEFTZERO", "7SN", "PADLEFTZERO(<S>,<Len>)|在字符串< S >后添加\"0\",直至长度为< Len >",
        [](Args a, const ReportPageContext *) { return pad(a, true, false, QLatin1Char('0'), true); });
    add("INSERTSTR", "7SS", "INSERTSTR(<Source>,<Insert>)|在字符串<Source>包含\"%s\"的地方，用<Insert>代替", fnInsertStr);
    add("ROUND", "7NN",
        "ROUND(<浮点数>,<第几位取整>)|<浮点数>按<第几位取整>取整，round(126.12,1) ==> 126.1 ; round(126.12,-1) ==> 130 ",
        fnRound);
}

} // namespace qz
