#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <stdexcept>

namespace qz {

// A stored settings value does not convert to the type of the default it was
// read with (letters for a number, a malformed date).
class IniConversionError : public std::runtime_error {
public:
    IniConversionError(const QString &value, const QString &typeName)
        : std::runtime_error(QStringLiteral("'%1' 不是有效的%2").arg(value, typeName).toStdString()),
          m_value(value) {}
    QString value() const { return m_value; }

private:
    QString m_value;
};

// Reads one value of a settings file. The default's type alone decides how
// the stored text is converted: Short/Int/UChar give an int, Float/Double a
// double, qz::Money a Money, QDateTime/QDate a date-time/date, bool is true
// only for the integer 1; every other type gives the text. A missing file,
// section or key, or an empty value, gives the default. A trailing remark
// (from the first "#" or "*") is cut first. A text that does not convert
// throws IniConversionError; there is no fall-back to the default then.
QVariant ReadIniValue(const QString &fileName, const QString &section, const QString &key,
                      const QVariant &defaultValue);

// Writes a value as text, creating the file, section or key; replaces any
// earlier value, remark included. Throws IniWriteError when refused.
void WriteIniValue(const QString &fileName, const QString &section, const QString &key, const QString &value);

// Cuts a value before its first "#" or "*", whichever comes first, and trims.
QString StripIniComment(const QString &value);

// The program folder with its trailing separator, followed by fileName as
// given. The folder is $QZ_APP_DIR when set, else the executable's folder.
QString AppFilePath(const QString &fileName = QString());

// Sets the process's date and time formats once at start-up: short date
// "YYYY-MM-DD", date separator "-", short time "HH:MM", separator ":".
void SetStdDateFormats();

// The name of one of the framework's own system tables ("tRctStr").
QString SysTableName(const QString &name);

// The process's date and time formats, used by every text shown for a date
// or parsed into one.
struct DateFormats {
    QString shortDate = QStringLiteral("yyyy-MM-dd");
    QChar dateSeparator = QLatin1Char('-');
    QString shortTime = QStringLiteral("HH:mm");
    QChar timeSeparator = QLatin1Char(':');
};
const DateFormats &processDateFormats();

QString dateText(const QDate &date);
QString timeText(const QTime &time);
// Date, a blank and time; the time is left out at midnight.
QString dateTimeText(const QDateTime &value);
// Parses a date, optionally followed by a time (with or without seconds),
// in the process's formats. An invalid result means the text did not parse.
QDateTime parseDateTimeText(const QString &text);

} // namespace qz
