#include "platform/FormatSettings.h"

#include "platform/Money.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace qz {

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
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

QString TFormatSettings::dateText(const QDate &d) const
{
    return d.isValid() ? QLocale::c().toString(d, shortDateFormat) : QString();
}

QString TFormatSettings::timeText(const QTime &t) const
{
    return t.isValid() ? QLocale::c().toString(t, longTimeFormat) : QString();
}

QString TFormatSettings::dateTimeText(const QDateTime &dt) const
{
    if (!dt.isValid())
        return QString();
    QString s = dateText(dt.date());
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + timeText(dt.time());
    return s;
}

QString TFormatSettings::floatText(double v) const
{
    QString s = QLocale::c().toString(v, 'g', 15);
    s.remove(QLatin1Char(','));
    if (decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

QDate TFormatSettings::parseDate(const QString &text) const
{
    QString t = text.trimmed();
    QDate d = QLocale::c().toDate(t, shortDateFormat);
    if (!d.isValid()) // one-digit day or month ("2024-1-5")
        d = QLocale::c().toDate(t, QString(shortDateFormat).replace(QLatin1String("dd"), QLatin1String("d"))
                                          .replace(QLatin1String("MM"), QLatin1String("M")));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

QTime TFormatSettings::parseTime(const QString &text) const
{
    QString t = text.trimmed();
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
    QDate d = parseDate(t.left(blank));
    QTime tm = parseTime(t.mid(blank + 1));
    if (!d.isValid() || !tm.isValid())
        return QDateTime();
    return naiveDateTime(d, tm);
}

bool TFormatSettings::parseFloat(const QString &text, double *out) const
{
    QString t = text.trimmed();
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
    return days >= 0 ? days + frac : days - frac;
}

QDateTime numberToDateTime(double v)
{
    double days = std::trunc(v);
    qint64 ms = qint64(std::llround(std::fabs(v - days) * 86400000.0));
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
        for (int k = point + 1; point >= 0 && k < format.size(); ++k) {
            if (format[k] == QLatin1Char('0') || format[k] == QLatin1Char('#'))
                ++decimals;
            else
                break;
        }
        if (decimals <= Money::Scale)
            return Money::fromDouble(value).format(format);
    }
    return QLocale::c().toString(value, 'g', 15);
}

} // namespace qz
