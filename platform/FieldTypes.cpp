/*
 * Turns incoming values into the one stored form of each field type, and stored values back into
 * text. Each coerce takes a QVariant of almost any kind, lets null through as an empty QVariant
 * and, where a value cannot be converted, reports it through conversionError or raiseError.
 * textWith gives the plain text, while displayTextWith of the number and date fields applies a
 * display format first and falls back to textWith. coerce reads and writes text by the
 * process-wide defaultFormatSettings(), whereas the text methods that depend on a format use the
 * settings passed to them.
 */
#include "platform/Field.h"

#include "platform/DataSet.h"
#include "platform/FieldValues.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace qz {

// ---------------------------------------------------------------- subclasses

TStringField::TStringField(QObject *owner, TFieldType t) : TField(t, owner)
{
    // A limit of 20 applies until another size is set. coerce cuts longer text to it, and a size
    // of zero or less means no limit.
    setSize(20);
}

QVariant TStringField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    QString s;
    // Doubles, money and dates have their own branches so that their text follows the default
    // format settings or the plain money form. An amount of 12.5 becomes "12.5", not "12.5000".
    if (v.metaType().id() == QMetaType::Double)
        s = defaultFormatSettings().floatText(v.toDouble());
    else if (isMoney(v))
        s = plainMoneyText(v.value<Money>());
    else if (v.metaType().id() == QMetaType::QByteArray)
        s = QString::fromUtf8(v.toByteArray());
    else if (v.metaType().id() == QMetaType::QDate)
        s = defaultFormatSettings().dateText(v.toDate());
    else if (v.metaType().id() == QMetaType::QDateTime)
        s = defaultFormatSettings().dateTimeText(v.toDateTime());
    else
        s = v.toString();
    // Too long a text is shortened without an error: "ABCDE" in a field of size 3 is stored as
    // "ABC".
    if (Size() > 0 && s.size() > Size())
        s.truncate(Size());
    return s;
}

TIntegerField::TIntegerField(QObject *owner, TFieldType t) : TField(t, owner) {}

// Types without a case of their own get the 32-bit range. MaxValue must treat the same types
// alike, as coerce checks against both.
qint64 TIntegerField::MinValue() const
{
    switch (DataType()) {
    case TFieldType::ftSmallint: return -32768;
    case TFieldType::ftWord: return 0;
    case TFieldType::ftLargeint: return std::numeric_limits<qint64>::min();
    default: return std::numeric_limits<qint32>::min();
    }
}

// Even the upper end of ftWord, 65535, fits the int that coerce returns.
qint64 TIntegerField::MaxValue() const
{
    switch (DataType()) {
    case TFieldType::ftSmallint: return 32767;
    case TFieldType::ftWord: return 65535;
    case TFieldType::ftLargeint: return std::numeric_limits<qint64>::max();
    default: return std::numeric_limits<qint32>::max();
    }
}

// Brings the value to a qint64 first and checks the range of the data type afterwards. So 40000 is
// refused for an ftSmallint field instead of wrapping round in a narrower type.
QVariant TIntegerField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    qint64 r = 0;
    if (isMoney(v)) {
        // Rounding has to come before the division, which would otherwise just drop the decimals:
        // 2.75 becomes 3, not 2.
        r = v.value<Money>().rounded(0).raw() / Money::Unit;
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Double: {
            double d = v.toDouble();
            // This check must precede the cast, because converting NaN, infinity or a double
            // outside the qint64 range is undefined behaviour. 9.2e18 lies just below the limit of
            // 2^63, about 9.223e18.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                conversionError(QStringLiteral("integer value"), QString::number(d));
            // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2
            // and 3.5 gives 4.
            r = qint64(std::nearbyint(d));
            break;
        }
        case QMetaType::Bool:
            r = v.toBool() ? 1 : 0;
            break;
        case QMetaType::QString: {
            bool ok = false;
            // Only whole numbers are read: " 12 " gives 12, while "12.5" and an empty text are
            // errors.
            r = v.toString().trimmed().toLongLong(&ok);
            if (!ok)
                conversionError(QStringLiteral("integer value"), v.toString());
            break;
        }
        default: {
            bool ok = false;
            r = v.toLongLong(&ok);
            if (!ok)
                conversionError(QStringLiteral("integer value"), v.toString());
        }
        }
    }
    if (r < MinValue() || r > MaxValue())
        raiseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                       .arg(r).arg(DisplayName()).arg(MinValue()).arg(MaxValue()));
    // Only ftLargeint needs 64 bits; for the other types the range check above guarantees that the
    // value fits an int.
    if (DataType() == TFieldType::ftLargeint)
        return QVariant(qlonglong(r));
    return QVariant(int(r));
}

// Looks at one character without its position, so each character of "1-2" passes here although
// coerce refuses the whole text.
bool TIntegerField::IsValidChar(QChar c) const
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
}

QString TIntegerField::displayTextWith(const TFormatSettings &fs) const
{
    // Null takes the plain path too, so the display format is applied to real values only; 7 with
    // "0.00" shows as 7.00.
    if (DisplayFormat().isEmpty() || IsNull())
        return textWith(fs);
    return formatFloat(DisplayFormat(), double(AsLargeInt()));
}

TBooleanField::TBooleanField(QObject *owner) : TField(TFieldType::ftBoolean, owner) {}

// Text is compared with the field's own display values first and with the general words of
// parseBool second. With "Open;Closed", the text "closed" is false through the second part, and
// "yes" is still true through parseBool.
QVariant TBooleanField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString();
        const QStringList parts = m_displayValues.split(QLatin1Char(';'));
        // Empty parts are skipped so that an empty text never matches one; it goes on to
        // parseBool, which does not know it either, and ends as a conversion error.
        if (!parts.value(0).isEmpty() && t.compare(parts.value(0), Qt::CaseInsensitive) == 0)
            return true;
        if (parts.size() > 1 && !parts[1].isEmpty() && t.compare(parts[1], Qt::CaseInsensitive) == 0)
            return false;
        bool b = false;
        if (!parseBool(t, &b))
            conversionError(QStringLiteral("boolean value"), t);
        return b;
    }
    // Money is tested before toBool, as QVariant has no built-in conversion for it. Amounts other
    // than zero count as true.
    if (isMoney(v))
        return !v.value<Money>().isZero();
    return v.toBool();
}

QString TBooleanField::textWith(const TFormatSettings &) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    const QStringList parts = m_displayValues.split(QLatin1Char(';'));
    // value() returns an empty string for a missing part, so display values without a ';' show
    // false as empty text, the same as null.
    return v.toBool() ? parts.value(0) : parts.value(1);
}

TFloatField::TFloatField(QObject *owner, TFieldType t) : TField(t, owner) {}

void TFloatField::setCurrency(bool v)
{
    if (v == m_currency)
        return;
    m_currency = v;
    propertyChanged(false);
}

// Money and text are handled before QVariant's own conversion. Text goes through parseFloat, so
// with '.' and ',' as separators "1,234.5" gives 1234.5.
QVariant TFloatField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (isMoney(v))
        return v.value<Money>().toDouble();
    if (v.metaType().id() == QMetaType::QString) {
        double d = 0;
        if (!defaultFormatSettings().parseFloat(v.toString(), &d))
            conversionError(QStringLiteral("floating point value"), v.toString());
        return d;
    }
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok)
        conversionError(QStringLiteral("floating point value"), v.toString());
    return d;
}

// Point and comma both pass whatever the settings are, since either can be the decimal or the
// thousand separator. The letters e and E allow exponents such as 1.5e3.
bool TFloatField::IsValidChar(QChar c) const
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')
        || c == QLatin1Char(',') || c == QLatin1Char('e') || c == QLatin1Char('E');
}

// The order sets the priority: an explicit display format wins over the currency form, and that
// wins over the plain text. With currency on and no format, 2.5 shows as 2.50.
QString TFloatField::displayTextWith(const TFormatSettings &fs) const
{
    if (IsNull())
        return QString();
    if (!DisplayFormat().isEmpty())
        return formatFloat(DisplayFormat(), AsFloat());
    if (m_currency)
        return formatFloat(QStringLiteral("0.00"), AsFloat());
    return textWith(fs);
}

// With currency on from the start, amounts show two decimals unless a display format is set. This
// affects the display only; textWith still gives up to four decimals.
TCurrencyField::TCurrencyField(QObject *owner, TFieldType t) : TFloatField(owner, t)
{
    setCurrency(true);
}

// Stores Money where the base class stores a double. Text goes straight to Money::parse, without a
// detour through binary floating point.
QVariant TCurrencyField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (isMoney(v))
        return v;
    if (v.metaType().id() == QMetaType::QString) {
        QString why;
        auto m = Money::parse(v.toString(), &why);
        if (!m)
            raiseError(QStringLiteral("%1: %2").arg(DisplayName(), why));
        // m is dereferenced here, so the code depends on raiseError not returning when parsing
        // failed.
        return QVariant::fromValue(*m);
    }
    bool ok = true;
    Money m = Money::fromVariant(v, &ok);
    if (!ok)
        conversionError(QStringLiteral("floating point value"), v.toString());
    return QVariant::fromValue(m);
}

QString TCurrencyField::textWith(const TFormatSettings &fs) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    QString s = plainMoneyText(Money::fromVariant(v));
    // The separator is swapped last because plainMoneyText looks for a '.' when it trims zeros.
    // With a comma as separator, 12.5 becomes "12,5".
    if (fs.decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

// Makes the same choice as TFloatField::displayTextWith but formats the Money itself, so the
// amount is not turned into a double first.
QString TCurrencyField::displayTextWith(const TFormatSettings &fs) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    Money m = Money::fromVariant(v);
    if (!DisplayFormat().isEmpty())
        return m.format(DisplayFormat());
    if (Currency())
        return m.format(QStringLiteral("0.00"));
    return textWith(fs);
}

TDateTimeField::TDateTimeField(QObject *owner, TFieldType t) : TField(t, owner) {}

// Every accepted kind except time-field text first becomes a QDateTime without zone, which the
// last switch cuts down to what the data type keeps. A date field given a date and time thus drops
// the time.
QVariant TDateTimeField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    QDateTime dt;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        dt = naiveDateTime(v.toDate());
        break;
    case QMetaType::QTime:
        // This is day zero of numberToDateTime as well, so the time 06:00 and the number 0.25 give
        // the same result.
        dt = naiveDateTime(QDate(1899, 12, 30), v.toTime());
        break;
    case QMetaType::QDateTime:
        dt = naiveDateTime(v.toDateTime());
        break;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        dt = numberToDateTime(v.toDouble());
        break;
    case QMetaType::QString: {
        const QString t = v.toString();
        const TFormatSettings &fs = defaultFormatSettings();
        // Text for a time field must not reach parseDateTime, which takes text without a blank for
        // a date and would reject "14:30".
        if (DataType() == TFieldType::ftTime) {
            QTime tm = fs.parseTime(t);
            if (!tm.isValid())
                conversionError(QStringLiteral("time"), t);
            return tm;
        }
        dt = fs.parseDateTime(t);
        if (!dt.isValid())
            conversionError(DataType() == TFieldType::ftDate ? QStringLiteral("date")
                                                             : QStringLiteral("date and time"), t);
        break;
    }
    default:
        conversionError(QStringLiteral("date and time"), v.toString());
    }
    // QDate and QDateTime values arrive here unchecked; an invalid one would otherwise be returned
    // as if it were a real date.
    if (!dt.isValid())
        conversionError(QStringLiteral("date and time"), v.toString());
    switch (DataType()) {
    case TFieldType::ftDate: return dt.date();
    case TFieldType::ftTime: return dt.time();
    default: return dt;
    }
}

QString TDateTimeField::textWith(const TFormatSettings &fs) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    switch (DataType()) {
    case TFieldType::ftDate: return fs.dateText(v.toDate());
    case TFieldType::ftTime: return fs.timeText(v.toTime());
    default: return fs.dateTimeText(v.toDateTime());
    }
}

// Parses here with the caller's settings instead of passing the text on, as coerce would read it
// by the default ones. With fileFormat(), "05/01/2024" is 5 January whatever the process settings
// say. Blank text clears the field.
void TDateTimeField::setTextWith(const QString &text, const TFormatSettings &fs)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    switch (DataType()) {
    case TFieldType::ftTime: {
        QTime tm = fs.parseTime(t);
        if (!tm.isValid())
            conversionError(QStringLiteral("time"), text);
        setAsVariant(tm);
        return;
    }
    default: {
        QDateTime dt = fs.parseDateTime(t);
        if (!dt.isValid())
            conversionError(DataType() == TFieldType::ftDate ? QStringLiteral("date")
                                                             : QStringLiteral("date and time"), text);
        setAsVariant(dt);
    }
    }
}

QString TDateTimeField::displayTextWith(const TFormatSettings &fs) const
{
    if (DisplayFormat().isEmpty() || IsNull())
        return textWith(fs);
    QString f = DisplayFormat();
    // Delphi-style "yyyy-mm-dd hh:nn": minutes are "nn", months "mm".
    if (f.contains(QLatin1Char('n'))) {
        // Months must be changed before minutes, or the new "mm" of the minutes would become
        // months too. "yyyy-mm-dd hh:nn" turns into "yyyy-MM-dd hh:mm". A format without an 'n' is
        // used as Qt understands it.
        f.replace(QLatin1String("mm"), QLatin1String("MM")).replace(QLatin1Char('n'), QLatin1Char('m'));
    }
    return QLocale::c().toString(AsDateTime(), f);
}

TBytesField::TBytesField(QObject *owner, TFieldType t) : TField(t, owner)
{
    setSize(16);
}

QVariant TBytesField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    // Text is stored as UTF-8 and the size counts bytes, so a letter such as "é" uses up two of
    // them.
    QByteArray b = v.metaType().id() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
    if (Size() > 0 && b.size() > Size())
        b.truncate(Size());
    return b;
}

TBlobField::TBlobField(QObject *owner, TFieldType t) : TField(t, owner) {}

// Converts like TBytesField but applies no size limit.
QVariant TBlobField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

QString TBlobField::textWith(const TFormatSettings &) const
{
    return QString::fromUtf8(AsBytes());
}

// Empty text is stored as null, not as an empty array. Other text is stored as UTF-8, which
// textWith reads back.
void TBlobField::setTextWith(const QString &text, const TFormatSettings &)
{
    setAsVariant(text.isEmpty() ? QVariant() : QVariant(text.toUtf8()));
}

// Shows a marker in place of the content; small letters mean null and capitals mean that a value
// is present.
QString TBlobField::displayTextWith(const TFormatSettings &) const
{
    return IsNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
}

// Uses the same convention as the blob marker: small letters for null, capitals for a value.
QString TMemoField::displayTextWith(const TFormatSettings &) const
{
    return IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
}

} // namespace qz
