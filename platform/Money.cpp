#include "platform/Money.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace qz {

namespace {

using i128 = __int128;

constexpr int64_t pow10(int n)
{
    int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

int64_t checked(i128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        throw MoneyOverflow("money value out of range");
    return int64_t(v);
}

// Divides num by den (den > 0) rounding as asked.
i128 roundDiv(i128 num, i128 den, Money::Rounding mode)
{
    bool neg = num < 0;
    i128 a = neg ? -num : num;
    i128 q = a / den;
    i128 r = a % den;
    switch (mode) {
    case Money::Rounding::Truncate:
        break;
    case Money::Rounding::HalfUp:
        if (r * 2 >= den)
            ++q;
        break;
    case Money::Rounding::HalfEven:
        if (r * 2 > den || (r * 2 == den && (q & 1)))
            ++q;
        break;
    }
    return neg ? -q : q;
}

const int registered = [] {
    qRegisterMetaType<Money>("qz::Money");
    return 0;
}();

} // namespace

Money Money::fromDouble(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 9.2e14)
        throw MoneyOverflow("money value out of range");
    // Go through the shortest decimal text so 0.155 stays 0.155 rather than
    // 0.15499999..., then round that decimal exactly.
    auto m = parse(QString::number(v, 'g', 17));
    auto s = parse(QString::number(v, 'g', 15));
    return s ? *s : (m ? *m : Money());
}

std::optional<Money> Money::parse(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    i128 intPart = 0;
    i128 frac = 0;      // digits after the point, as an integer
    int fracDigits = 0; // how many of them
    bool anyDigit = false;
    bool seenPoint = false;
    int exponent = 0;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            anyDigit = true;
            int d = c.unicode() - '0';
            if (!seenPoint) {
                intPart = intPart * 10 + d;
                if (intPart > i128(std::numeric_limits<int64_t>::max()))
                    return std::nullopt;
            } else if (fracDigits < 30) {
                frac = frac * 10 + d;
                ++fracDigits;
            }
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && anyDigit) {
            bool ok = false;
            exponent = t.mid(i + 1).toInt(&ok);
            if (!ok || exponent > 18 || exponent < -18)
                return std::nullopt;
            break;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // value = (intPart * 10^fracDigits + frac) * 10^(exponent - fracDigits)
    i128 digits = intPart;
    for (int k = 0; k < fracDigits; ++k)
        digits *= 10;
    digits += frac;
    int shift = Scale + exponent - fracDigits; // power of ten to reach raw
    i128 raw;
    if (shift >= 0) {
        raw = digits;
        for (int k = 0; k < shift; ++k) {
            raw *= 10;
            if (raw > i128(std::numeric_limits<int64_t>::max()))
                return std::nullopt;
        }
    } else {
        i128 den = 1;
        for (int k = 0; k < -shift && k < 36; ++k)
            den *= 10;
        raw = roundDiv(digits, den, Rounding::HalfEven);
    }
    if (raw > i128(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return Money(int64_t(neg ? -raw : raw));
}

Money Money::fromVariant(const QVariant &v, bool *ok)
{
    if (ok)
        *ok = true;
    if (v.isNull() || !v.isValid()) {
        if (ok)
            *ok = false;
        return Money();
    }
    if (v.canConvert<Money>() && v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long:
        try {
            return fromUnits(v.toLongLong());
        } catch (const MoneyOverflow &) {
            if (ok)
                *ok = false;
            return Money();
        }
    case QMetaType::Double:
    case QMetaType::Float:
        try {
            return fromDouble(v.toDouble());
        } catch (const MoneyOverflow &) {
            if (ok)
                *ok = false;
            return Money();
        }
    case QMetaType::Bool:
        return fromUnits(v.toBool() ? 1 : 0);
    default:
        break;
    }
    auto m = parse(v.toString());
    if (!m) {
        if (ok)
            *ok = false;
        return Money();
    }
    return *m;
}

Money Money::rounded(int places, Rounding mode) const
{
    if (places >= Scale)
        return *this;
    if (places < 0)
        places = 0;
    int64_t den = pow10(Scale - places);
    return Money(checked(roundDiv(m_raw, den, mode) * den));
}

QString Money::toString() const
{
    return toFixed(Scale);
}

QString Money::toFixed(int places) const
{
    if (places < 0)
        places = 0;
    if (places > Scale)
        places = Scale;
    int64_t den = pow10(Scale - places);
    i128 v = roundDiv(m_raw, den, Rounding::HalfEven);
    bool neg = v < 0;
    unsigned __int128 a = neg ? -v : v;
    unsigned __int128 scale = pow10(places);
    QString ip = QString::number(quint64(a / scale));
    QString s = neg ? QStringLiteral("-") + ip : ip;
    if (places > 0) {
        QString fp = QString::number(quint64(a % scale)).rightJustified(places, QLatin1Char('0'));
        s += QLatin1Char('.') + fp;
    }
    return s;
}

QString Money::format(const QString &fmt) const
{
    if (fmt.isEmpty())
        return toFixed(2);
    // Only the first section (positive format) is honoured; ';' sections for
    // negatives fall back to a leading minus.
    QString f = fmt.section(QLatin1Char(';'), 0, 0);
    int point = f.indexOf(QLatin1Char('.'));
    int required = 0, optional = 0;
    if (point >= 0) {
        for (int k = point + 1; k < f.size(); ++k) {
            if (f[k] == QLatin1Char('0'))
                ++required;
            else if (f[k] == QLatin1Char('#'))
                ++optional;
            else
                break;
        }
    }
    bool grouping = f.contains(QLatin1Char(','));
    bool intRequired = f.left(point < 0 ? f.size() : point).contains(QLatin1Char('0'));
    int places = qMin(required + optional, Scale);
    QString s = toFixed(places);
    bool neg = s.startsWith(QLatin1Char('-'));
    if (neg)
        s.remove(0, 1);
    QString ip = s.section(QLatin1Char('.'), 0, 0);
    QString fp = s.section(QLatin1Char('.'), 1, 1);
    while (fp.size() > required && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (ip == QLatin1String("0") && !intRequired)
        ip.clear();
    if (grouping && ip.size() > 3) {
        for (int k = ip.size() - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char(','));
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (neg && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    // Literal text around the number ("¥0.00", "0.00元") is kept.
    static const QRegularExpression numberPart(QStringLiteral("[0#,.]")); // compiled once
    int first = f.indexOf(numberPart);
    int last = f.lastIndexOf(numberPart);
    if (first > 0)
        out.prepend(f.left(first).remove(QLatin1Char('"')));
    if (last >= 0 && last + 1 < f.size())
        out += f.mid(last + 1).remove(QLatin1Char('"'));
    return out;
}

Money Money::operator-() const
{
    return Money(checked(-i128(m_raw)));
}

Money Money::operator+(Money o) const
{
    return Money(checked(i128(m_raw) + o.m_raw));
}

Money Money::operator-(Money o) const
{
    return Money(checked(i128(m_raw) - o.m_raw));
}

Money Money::operator*(int64_t n) const
{
    return Money(checked(i128(m_raw) * n));
}

Money Money::mul(Money o) const
{
    return Money(checked(roundDiv(i128(m_raw) * o.m_raw, Unit, Rounding::HalfEven)));
}

Money Money::div(Money o, int places) const
{
    if (o.m_raw == 0)
        throw std::domain_error("money division by zero");
    if (places > Scale)
        places = Scale;
    if (places < 0)
        places = 0;
    // result raw = round(a/b * 10^places) * 10^(Scale-places)
    i128 num = i128(m_raw) * pow10(places);
    i128 den = o.m_raw;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Money(checked(roundDiv(num, den, Rounding::HalfEven) * pow10(Scale - places)));
}

} // namespace qz
