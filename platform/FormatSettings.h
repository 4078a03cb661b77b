#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace qz {

// How fields turn values into text and back. Passed explicitly where a
// fixed form is needed (files), so nothing switches process-wide formats.
struct TFormatSettings {
    QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString shortTimeFormat = QStringLiteral("HH:mm");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');

    // The fixed form of the memory-table files: dd/MM/yyyy, '.' decimals.
    static TFormatSettings fileFormat();

    QString dateText(const QDate &d) const;
    QString timeText(const QTime &t) const;             // long time (with seconds)
    QString dateTimeText(const QDateTime &dt) const;     // date, and the time unless midnight
    QString floatText(double v) const;                   // shortest text, no grouping
    // Parsers: an invalid result means the text did not parse.
    QDate parseDate(const QString &text) const;
    QTime parseTime(const QString &text) const;
    QDateTime parseDateTime(const QString &text) const;
    bool parseFloat(const QString &text, double *out) const;
};

// The process's settings used by field texts (start-up may change them).
TFormatSettings &defaultFormatSettings();

// A date-time without time zone, as fields keep it (kept as UTC, so no
// daylight-saving gap ever shifts a stored value).
QDateTime naiveDateTime(const QDate &d, const QTime &t = QTime(0, 0));
QDateTime naiveDateTime(const QDateTime &dt);

// Date numbers of the old platform: days since 30 December 1899, the time
// of day as the fraction (binary files and old stored values use them).
double dateTimeToNumber(const QDateTime &dt);
QDateTime numberToDateTime(double value);

// Delphi-style display formats for numbers ("0.00", "#,##0.00", "#0.00",
// "0.##", sections for negatives after ';'). Texts in quotes are literal.
QString formatFloat(const QString &format, double value);

} // namespace qz
