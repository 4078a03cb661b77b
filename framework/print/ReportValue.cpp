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
    ReportValue r;
    r.m_kind = Kind::Decimal;
    r.m_money = v;
    return r;
}

ReportValue ReportValue::real(double v)
{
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
    if (!v.isValid() || v.isNull())
        return {};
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

Money ReportValue::toMoney() const
{
    switch (m_kind) {
    case Kind::Integer:
        return Money::fromUnits(m_int);
    case Kind::Decimal:
        return m_money;
    case Kind::Real:
        return Money::fromDouble(m_real);
    default:
        return {};
    }
}

double ReportValue::toDouble() const
{
    switch (m_kind) {
    case Kind::Integer:
        return double(m_int);
    case Kind::Decimal:
        return m_money.toDouble();
    case Kind::Real:
        return m_real;
    default:
        return 0;
    }
}

QString shortDecimalText(Money v)
{
    QString s = v.toString();
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString ReportValue::toDisplayText() const
{
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QString::number(m_int);
    case Kind::Decimal:
        return shortDecimalText(m_money);
    case Kind::Real:
        return QString::number(m_real, 'g', QLocale::FloatingPointShortest);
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
    // A one-section mask formats the exact value; masks with a section for
    // negatives go through the general number formatter.
    if (m_kind != Kind::Real && !mask.contains(QLatin1Char(';')))
        return toMoney().format(mask);
    return formatFloat(mask, toDouble());
}

bool ReportValue::operator==(const ReportValue &o) const
{
    if (m_kind != o.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null:
        return true;
    case Kind::Integer:
        return m_int == o.m_int;
    case Kind::Decimal:
        return m_money == o.m_money;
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
