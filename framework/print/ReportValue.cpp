/*
 * Builds report values and reads them back as decimals, money, doubles or printed text. A factory
 * starts from a null value, sets the kind and fills the one field that goes with it, so the
 * readers here look at the kind before they touch a field. Numbers take a common road through
 * toDecimal(), which both toMoney() and formatNumber() use. Text and errors share one string
 * field, and only the kind tells them apart.
 */
#include "framework/print/ReportValue.h"

#include "framework/controls/QzFormUtils.h"
#include "platform/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace qz {

ReportValue ReportValue::integer(qint64 v)
{
    ReportValue r;
    r.m_kind = Kind::Integer;
    r.m_int = v;
    return r;
}

ReportValue ReportValue::decimal(Money v)
{
    return decimal(ExactDecimal::fromMoney(v));
}

ReportValue ReportValue::decimal(const ExactDecimal &v)
{
    ReportValue r;
    r.m_kind = Kind::Decimal;
    r.m_decimal = v;
    return r;
}

ReportValue ReportValue::real(double v)
{
    // Infinity and NaN never get into m_real: an overflowing or undefined result becomes an error
    // value that prints its message.
    if (!std::isfinite(v))
        return error(QStringLiteral("数值溢出"));
    ReportValue r;
    r.m_kind = Kind::Real;
    r.m_real = v;
    return r;
}

ReportValue ReportValue::text(const QString &v)
{
    ReportValue r;
    r.m_kind = Kind::Text;
    r.m_text = v;
    return r;
}

ReportValue ReportValue::boolean(bool v)
{
    ReportValue r;
    r.m_kind = Kind::Boolean;
    r.m_bool = v;
    return r;
}

ReportValue ReportValue::error(const QString &message)
{
    ReportValue r;
    r.m_kind = Kind::Error;
    r.m_text = message;
    return r;
}

ReportValue ReportValue::fromVariant(const QVariant &v)
{
    // Checked before the type, because a null variant can still carry one: a null Int would come
    // out as 0 instead of empty.
    if (!v.isValid() || v.isNull())
        return {};
    // Money is no built-in type, so it has no constant id for a case label; without this test it
    // would fall to the default branch and become text.
    if (v.metaType() == QMetaType::fromType<Money>())
        return decimal(v.value<Money>());
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return boolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return integer(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return real(v.toDouble());
    case QMetaType::QDate:
        return text(dateText(v.toDate()));
    case QMetaType::QTime:
        return text(timeText(v.toTime()));
    case QMetaType::QDateTime:
        return text(dateTimeText(v.toDateTime()));
    default:
        return text(v.toString());
    }
}

bool ReportValue::isNumber() const
{
    return m_kind == Kind::Integer || m_kind == Kind::Decimal || m_kind == Kind::Real;
}

std::optional<ExactDecimal> ReportValue::toDecimal() const
{
    switch (m_kind) {
    case Kind::Integer:
        return ExactDecimal::fromInteger(m_int);
    case Kind::Decimal:
        return m_decimal;
    case Kind::Real:
        return ExactDecimal::fromDouble(m_real);
    default:
        return std::nullopt;
    }
}

Money ReportValue::toMoney() const
{
    if (!isNumber())
        return {};
    const auto d = toDecimal();
    const auto m = d ? d->toMoney() : std::nullopt;
    // Two failures end here: a real with no ExactDecimal form, and a decimal that Money cannot
    // hold.
    if (!m)
        throw MoneyOverflow("money value out of range");
    return *m;
}

double ReportValue::toDouble() const
{
    switch (m_kind) {
    case Kind::Integer:
        return double(m_int);
    case Kind::Decimal:
        return m_decimal.toDouble();
    case Kind::Real:
        return m_real;
    default:
        return 0;
    }
}

QString shortDecimalText(Money v)
{
    QString s = v.toString();
    // 12.5000 becomes 12.5; 30.0000 becomes "30." and then 30. The loop counts on a decimal point
    // in the text, as a bare 30 would shrink to 3.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString plainRealText(double v)
{
    if (const auto d = ExactDecimal::fromDouble(v))
        return d->toString();
    // Beyond 38 digits: still digits, whole.
    return QString::number(v, 'f', 0);
}

QString ReportValue::toDisplayText() const
{
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QString::number(m_int);
    case Kind::Decimal: {
        // A long fraction (a quotient such as 10/3) reads like a general
        // number of 15 significant digits instead of 38; the whole part and
        // four decimals, the money places, are always written out. The
        // value itself keeps every digit.
        const int excess = m_decimal.digitCount() - 15;
        // With 38 digits of 10/3 the scale is 37 and the excess 23, so 14 decimals stay:
        // 3.33333333333333. With 20 whole digits and 18 decimals, 18 - 23 is negative and the four
        // money places win. If rounding gives no value, the full one is written.
        if (excess > 0 && m_decimal.scale() > Money::Scale)
            return m_decimal.rounded(std::max(Money::Scale, m_decimal.scale() - excess)).value_or(m_decimal).toString();
        return m_decimal.toString();
    }
    case Kind::Real:
        return plainRealText(m_real);
    case Kind::Boolean:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text:
    case Kind::Error:
        return m_text;
    }
    return {};
}

QString ReportValue::formatNumber(const QString &mask) const
{
    if (mask.isEmpty() || !isNumber())
        return toDisplayText();
    if (const auto d = toDecimal())
        return d->format(mask);
    // A real too large for ExactDecimal prints as whole digits, without the mask.
    return plainRealText(toDouble());
}

bool ReportValue::operator==(const ReportValue &o) const
{
    // Kinds are not converted: integer 1 and decimal 1 are unequal here, and so are a text and an
    // error with the same words.
    if (m_kind != o.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null:
        return true;
    case Kind::Integer:
        return m_int == o.m_int;
    case Kind::Decimal:
        return m_decimal == o.m_decimal;
    case Kind::Real:
        return m_real == o.m_real;
    case Kind::Boolean:
        return m_bool == o.m_bool;
    case Kind::Text:
    case Kind::Error:
        return m_text == o.m_text;
    }
    return false;
}

} // namespace qz
