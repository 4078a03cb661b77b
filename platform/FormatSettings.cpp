/*
 * Converts dates, times and numbers to text and back by the formats held in a settings object.
 * Simple date patterns are written by formatParts and read by parseParts, and QLocale in its C
 * form handles the rest, so the user's system locale has no influence. Parsers trim the text, try
 * the configured format first and then looser ones. Date-times are built through naiveDateTime,
 * which keeps the clock reading and marks it as UTC. The number conversions at the end share one
 * day zero and, for display formats, the rounding of Money.
 */
#include "platform/FormatSettings.h"

#include "platform/Money.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace qz {

// Sets every member itself, so the file form does not move when the struct's defaults or the
// process settings change.
TFormatSettings TFormatSettings::fileFormat()
{
    TFormatSettings fs;
    fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    fs.shortTimeFormat = QStringLiteral("HH:mm");
    fs.longTimeFormat = QStringLiteral("HH:mm:ss");
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    return fs;
}

// Returns the one shared object by reference, so a change affects later conversions everywhere.
// Nothing locks it, which is why changes belong to start-up.
TFormatSettings &defaultFormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

QDateTime naiveDateTime(const QDate &d, const QTime &t)
{
    return QDateTime(d, t.isValid() ? t : QTime(0, 0), Qt::UTC);
}

QDateTime naiveDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return QDateTime();
    if (dt.timeSpec() == Qt::UTC)
        return dt;
    // Copies the clock reading without converting the instant: 10:00 in a zone two hours ahead
    // stays 10:00 and does not become 08:00.
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

namespace {

// Formats made only of y, M, d, H, h, m, s runs and other characters taken
// literally ("dd/MM/yyyy", "yyyy-MM-dd", "HH:mm:ss") are written and read
// here directly; anything else goes through QLocale. Files and grids format
// dates by the million, and QLocale parses the pattern on every call.
bool simplePattern(const QString &fmt)
{
    for (QChar c : fmt) {
        // Other letters have a meaning for QLocale, such as the AM/PM mark in "hh:mm AP", and must
        // not be copied as literals.
        if (c.isLetter() && !QStringLiteral("yMdHhms").contains(c))
            return false;
        // QLocale removes quotes around literal text, while formatParts would print them.
        if (c == QLatin1Char('\'') )
            return false;
    }
    return !fmt.isEmpty();
}

struct Parts {
    int y = 0, M = 0, d = 0, H = 0, m = 0, s = 0;
};

// Walks the pattern in runs of equal characters; the run's length is the minimum width, filled
// with zeros. 5 January 2024 gives "05/01/2024" with "dd/MM/yyyy", but "5/1/24" with "d/M/yy".
QString formatParts(const QString &fmt, const Parts &p)
{
    QString out;
    out.reserve(fmt.size() + 2);
    for (qsizetype i = 0; i < fmt.size();) {
        QChar c = fmt[i];
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt[i + run] == c)
            ++run;
        // Stays -1 for characters that are no date or time part, which marks the run as literal
        // text.
        int value = -1;
        switch (c.unicode()) {
        case 'y': value = run == 2 ? p.y % 100 : p.y; break;
        case 'M': value = p.M; break;
        case 'd': value = p.d; break;
        case 'H': case 'h': value = p.H; break;
        case 'm': value = p.m; break;
        case 's': value = p.s; break;
        default: break;
        }
        if (value < 0)
            out += QStringView(fmt).mid(i, run);
        else
            out += QString::number(value).rightJustified(int(qMin<qsizetype>(run, 4)), QLatin1Char('0'));
        i += run;
    }
    return out;
}

// Reads text by the pattern: numbers of one to the run's length digits
// (years up to four), literals as they stand. False when anything is off.
bool parseParts(const QString &fmt, QStringView text, Parts *p)
{
    qsizetype t = 0;
    for (qsizetype i = 0; i < fmt.size();) {
        QChar c = fmt[i];
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt[i + run] == c)
            ++run;
        int *target = nullptr;
        switch (c.unicode()) {
        case 'y': target = &p->y; break;
        case 'M': target = &p->M; break;
        case 'd': target = &p->d; break;
        case 'H': case 'h': target = &p->H; break;
        case 'm': target = &p->m; break;
        case 's': target = &p->s; break;
        default: break;
        }
        if (!target) {
            if (text.mid(t, run) != QStringView(fmt).mid(i, run))
                return false;
            t += run;
        } else {
            const qsizetype most = c == QLatin1Char('y') ? 4 : 2;
            int value = 0;
            qsizetype digits = 0;
            // isDigit is also true for digits of other scripts, for which subtracting '0' gives a
            // wrong value, hence the ASCII limit.
            while (t < text.size() && digits < most && text[t].isDigit() && text[t].unicode() < 128) {
                value = value * 10 + (text[t].unicode() - '0');
                ++t;
                ++digits;
            }
            if (digits == 0)
                return false;
            // Two-digit years are split at 50: "49" becomes 2049 and "50" becomes 1950.
            if (c == QLatin1Char('y') && run == 2 && digits <= 2)
                value += value < 50 ? 2000 : 1900;
            *target = value;
        }
        i += run;
    }
    // Text left over is a failure, so "05/01/2024 10:00" does not pass as a mere date.
    return t == text.size();
}

} // namespace

QString TFormatSettings::dateText(const QDate &d) const
{
    if (!d.isValid())
        return QString();
    if (simplePattern(shortDateFormat))
        return formatParts(shortDateFormat, Parts{d.year(), d.month(), d.day()});
    return QLocale::c().toString(d, shortDateFormat);
}

QString TFormatSettings::timeText(const QTime &t) const
{
    if (!t.isValid())
        return QString();
    if (simplePattern(longTimeFormat))
        return formatParts(longTimeFormat, Parts{0, 0, 0, t.hour(), t.minute(), t.second()});
    return QLocale::c().toString(t, longTimeFormat);
}

QString TFormatSettings::dateTimeText(const QDateTime &dt) const
{
    if (!dt.isValid())
        return QString();
    QString s = dateText(dt.date());
    // Midnight is left out, and parseDateTime reads a date alone as midnight, so the text still
    // leads back to the same value.
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + timeText(dt.time());
    return s;
}

QString TFormatSettings::floatText(double v) const
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3", not
    // "0.30000000000000004".
    QString s = QString::number(v, 'g', 15); // no grouping
    if (decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

QDate TFormatSettings::parseDate(const QString &text) const
{
    QString t = text.trimmed();
    Parts p;
    // Once the text fits the pattern the answer is final. 31 February returns an invalid date at
    // once and is not tried against the other formats.
    if (simplePattern(shortDateFormat) && parseParts(shortDateFormat, t, &p))
        return QDate(p.y, p.M, p.d); // invalid for a day that does not exist
    QDate d = QLocale::c().toDate(t, shortDateFormat);
    if (!d.isValid()) // one-digit day or month ("2024-1-5")
        d = QLocale::c().toDate(t, QString(shortDateFormat).replace(QLatin1String("dd"), QLatin1String("d"))
                                          .replace(QLatin1String("MM"), QLatin1String("M")));
    // ISO dates are accepted as a last resort, so "2024-01-05" is read even when the format is
    // "dd/MM/yyyy".
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

QTime TFormatSettings::parseTime(const QString &text) const
{
    QString t = text.trimmed();
    for (const QString *f : {&longTimeFormat, &shortTimeFormat}) {
        // Each format starts with fresh parts, because a failed parseParts leaves behind what it
        // has read. "9:05" fills hour and minute by "HH:mm:ss", fails at the missing seconds and
        // then succeeds by "HH:mm".
        Parts p;
        if (simplePattern(*f) && parseParts(*f, t, &p))
            return QTime(p.H, p.m, p.s);
    }
    for (const QString &f : {longTimeFormat, shortTimeFormat, QStringLiteral("H:mm:ss"),
                             QStringLiteral("H:mm"), QStringLiteral("HH:mm:ss.zzz")}) {
        QTime r = QLocale::c().toTime(t, f);
        if (r.isValid())
            return r;
    }
    return QTime();
}

QDateTime TFormatSettings::parseDateTime(const QString &text) const
{
    QString t = text.trimmed();
    int blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        QDate d = parseDate(t);
        return d.isValid() ? naiveDateTime(d) : QDateTime();
    }
    // The first blank divides date from time, and both halves must parse. Further blanks do no
    // harm, since parseTime trims its text.
    QDate d = parseDate(t.left(blank));
    QTime tm = parseTime(t.mid(blank + 1));
    if (!d.isValid() || !tm.isValid())
        return QDateTime();
    return naiveDateTime(d, tm);
}

bool TFormatSettings::parseFloat(const QString &text, double *out) const
{
    QString t = text.trimmed();
    // Thousand separators must go before the decimal separator becomes a point. With '.' for
    // thousands and ',' for decimals, "1.234,5" becomes "1234,5" and then "1234.5"; the other
    // order would remove the decimal point as well.
    if (thousandSeparator != decimalSeparator)
        t.remove(thousandSeparator);
    if (decimalSeparator != QLatin1Char('.'))
        t.replace(decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (ok && std::isfinite(v)) {
        *out = v;
        return true;
    }
    return false;
}

namespace {
const QDate dayZero(1899, 12, 30);
}

double dateTimeToNumber(const QDateTime &dt)
{
    qint64 days = dayZero.daysTo(dt.date());
    double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction is subtracted, as it still counts forward from midnight: 29
    // December 1899, 06:00 is -1.25.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime numberToDateTime(double v)
{
    double days = std::trunc(v);
    // The fraction's sign is dropped to mirror dateTimeToNumber: -1.25 gives day -1 and 0.25 of a
    // day, which is 06:00.
    qint64 ms = qint64(std::llround(std::fabs(v - days) * 86400000.0));
    // Rounding can reach a full day, which is no valid QTime and would turn into midnight of the
    // same day; the last millisecond is used instead.
    if (ms >= 86400000)
        ms = 86399999;
    return naiveDateTime(dayZero.addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatFloat(const QString &format, double value)
{
    // The display formats in use have at most four decimals; an exact money
    // value rounds them half to even like every other amount.
    if (std::isfinite(value) && std::fabs(value) < 9e14) {
        int point = format.indexOf(QLatin1Char('.'));
        int decimals = 0;
        // Counts the places right after the first point: "#,##0.00" has 2, and a format without a
        // point has 0.
        for (int k = point + 1; point >= 0 && k < format.size(); ++k) {
            if (format[k] == QLatin1Char('0') || format[k] == QLatin1Char('#'))
                ++decimals;
            else
                break;
        }
        if (decimals <= Money::Scale)
            return Money::fromDouble(value).format(format);
    }
    // Very large or non-finite values and formats with more decimals than Money holds get plain
    // text of up to 15 significant digits.
    return QLocale::c().toString(value, 'g', 15);
}

} // namespace qz
