/*
 * Reads and writes single settings values, and turns dates and times into text and back.
 * ReadIniValue() cuts the remark from the stored text, then picks a conversion by the type of the
 * default; parseDateTimeText() does the work for dates. The formats live in one object for the
 * whole process, which SetStdDateFormats() sets and the date functions read at each call.
 */
#include "framework/controls/QzFormUtils.h"

#include "framework/controls/QzIniFile.h"
#include "platform/Money.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace qz {

namespace {

// Made on first use, so it is ready even for code that runs during static initialisation.
DateFormats &formats()
{
    static DateFormats f;
    return f;
}

int toInteger(const QString &text)
{
    bool ok = false;
    int v = 0;
    // "$1F" gives 31; a "$" with nothing after it does not convert and throws.
    if (text.startsWith(QLatin1Char('$')))
        v = text.mid(1).toInt(&ok, 16); // hexadecimal, as the old conversion took it
    else
        v = text.toInt(&ok, 10);
    if (!ok)
        throw IniConversionError(text, QStringLiteral("整数"));
    return v;
}

double toFloat(const QString &text)
{
    bool ok = false;
    // The C locale keeps the decimal point a "." whatever the system's language.
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw IniConversionError(text, QStringLiteral("浮点数"));
    return v;
}

} // namespace

QString StripIniComment(const QString &value)
{
    const qsizetype hash = value.indexOf(QLatin1Char('#'));
    const qsizetype star = value.indexOf(QLatin1Char('*'));
    qsizetype cut = -1;
    if (hash >= 0 && star >= 0)
        cut = qMin(hash, star);
    else
        cut = hash >= 0 ? hash : star;
    return trimBlanks(cut >= 0 ? value.left(cut) : value);
}

QVariant ReadIniValue(const QString &fileName, const QString &section, const QString &key,
                      const QVariant &defaultValue)
{
    const QString stored = QzIniFile(fileName).value(section, key);
    // Tested before the remark is cut: a value that holds nothing but a remark does not give the
    // default. It becomes an empty text, which throws for a number or a date.
    if (stored.isEmpty())
        return defaultValue;
    const QString text = StripIniComment(stored);
    switch (defaultValue.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
        // The result is an int without a range check, so 70000 comes back whole even when the
        // default is a Short.
        return toInteger(text);
    case QMetaType::Float:
    case QMetaType::Double:
        return toFloat(text);
    case QMetaType::QDateTime: {
        const QDateTime v = parseDateTimeText(text);
        if (!v.isValid())
            throw IniConversionError(text, QStringLiteral("日期时间"));
        return v;
    }
    case QMetaType::QDate: {
        const QDateTime v = parseDateTimeText(text);
        if (!v.isValid())
            throw IniConversionError(text, QStringLiteral("日期"));
        return v.date();
    }
    case QMetaType::Bool:
        // Words such as "true" are not integers and throw; 0, 2 or -1 read as false.
        return toInteger(text) == 1;
    default:
        break;
    }
    // Money gets its type id at run time, so it cannot be a case label in the switch above.
    if (defaultValue.metaType() == QMetaType::fromType<Money>()) {
        const auto m = Money::parse(text);
        if (!m)
            throw IniConversionError(text, QStringLiteral("金额"));
        return QVariant::fromValue(*m);
    }
    return text;
}

void WriteIniValue(const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    QzIniFile ini(fileName);
    ini.setValue(section, key, value);
    ini.save();
}

QString AppFilePath(const QString &fileName)
{
    QString dir = qEnvironmentVariable("QZ_APP_DIR");
    if (dir.isEmpty()) {
        // applicationDirPath() needs the application object. Before that exists, the link to the
        // running executable gives the folder.
        if (QCoreApplication::instance())
            dir = QCoreApplication::applicationDirPath();
        else
            dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + fileName;
}

// Call this before making date objects: TqzDate takes its day, month and year order from the short
// date format in its constructor.
void SetStdDateFormats()
{
    DateFormats &f = formats();
    f.shortDate = QStringLiteral("yyyy-MM-dd");
    f.dateSeparator = QLatin1Char('-');
    f.shortTime = QStringLiteral("HH:mm");
    f.timeSeparator = QLatin1Char(':');
}

QString SysTableName(const QString &name)
{
    return name;
}

const DateFormats &processDateFormats()
{
    return formats();
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(formats().shortDate) : QString();
}

QString timeText(const QTime &time)
{
    return time.isValid() ? time.toString(formats().shortTime) : QString();
}

QString dateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    // Only exact midnight drops the time: 30 seconds past it still shows as "00:00".
    if (value.time() == QTime(0, 0))
        return dateText(value.date());
    return dateText(value.date()) + QLatin1Char(' ') + timeText(value.time());
}

QDateTime parseDateTimeText(const QString &text)
{
    // Year, month and day in the order of the short date format; one or two
    // digits for month and day are accepted, as typed dates often have them.
    const DateFormats &f = formats();
    // Escaped because a separator such as "." would otherwise match any character.
    const QString ds = QRegularExpression::escape(QString(f.dateSeparator));
    const QString ts = QRegularExpression::escape(QString(f.timeSeparator));
    const QRegularExpression re(QStringLiteral("^(\\d{4})%1(\\d{1,2})%1(\\d{1,2})"
                                               "(?:\\s+(\\d{1,2})%2(\\d{1,2})(?:%2(\\d{1,2}))?)?$")
                                    .arg(ds, ts));
    const auto m = re.match(trimBlanks(text));
    if (!m.hasMatch())
        return QDateTime();
    // The pattern checks digits only; "2008-2-30" matches it and is turned down here.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return QDateTime();
    QTime t(0, 0);
    // The last captured group is 3 for a date alone, 5 with hours and minutes and 6 with seconds.
    // "2008-1-3 9:05" gives 5, so the seconds are 0. A bad time such as 25:00 rejects the whole
    // text, not just the time.
    if (m.lastCapturedIndex() >= 5 && !m.captured(4).isEmpty()) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!t.isValid())
            return QDateTime();
    }
    return QDateTime(d, t);
}

} // namespace qz
