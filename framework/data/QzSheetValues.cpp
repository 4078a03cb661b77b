// Cell values of both workbook forms as the loaders give them: numbers as
// the formula bar shows them, dates and times by the cell's number format.

#include "framework/data/QzImportSources.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace qz::importsource {

QString sheetNumberText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    return QString::number(value, 'g', 15);
}

QString quotedFileName(const QString &fileName)
{
    return QStringLiteral("“%1”").arg(QFileInfo(fileName).fileName());
}

DateKind builtInFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

// What the first section of a number format shows: a date, a time, both or
// neither. Quoted and escaped literals and [colour]/[locale] parts do not count.
DateKind formatCodeKind(const QString &code)
{
    bool date = false, time = false, month = false;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i; // the next character is a literal, a space width or a fill
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            if (elapsed.match(inside).hasMatch())
                time = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (c == QLatin1Char('y') || c == QLatin1Char('d')) {
            date = true;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            time = true;
        } else if (c == QLatin1Char('m')) {
            month = true;
        }
    }
    if (month && !time)
        date = true; // "m" beside hours or seconds is minutes
    if (date && time)
        return DateKind::DateTime;
    return date ? DateKind::Date : time ? DateKind::Time : DateKind::None;
}

// A serial day number as the spreadsheet's date and time text.
QString serialDateText(double serial, DateKind kind, bool base1904)
{
    if (!(serial >= 0 && serial < 2958466)) // no date before the base or after 9999
        return sheetNumberText(serial);
    const qint64 seconds = std::llround(serial * 86400.0);
    qint64 days = kind == DateKind::Date ? qint64(serial) : seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    // The 1900 system counts a 29 February 1900 that never was.
    const QDate date = base1904 ? QDate(1904, 1, 1).addDays(days)
                     : days < 60 ? QDate(1899, 12, 31).addDays(days)
                                 : QDate(1899, 12, 30).addDays(days);
    switch (kind) {
    case DateKind::Date: return date.toString(QStringLiteral("yyyy-MM-dd"));
    case DateKind::Time: return time.toString(QStringLiteral("HH:mm:ss"));
    case DateKind::DateTime: return date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss"));
    case DateKind::None: break;
    }
    return sheetNumberText(serial);
}

} // namespace qz::importsource
