/*
 * Converts text, doubles and variants to and from a 64-bit count of ten-thousandths, and does the
 * arithmetic on it. Typed text and doubles share readDecimal, but parse() also insists on the
 * storable range, while arithmetic may use all 64 bits. Products and quotients are formed in 128
 * bits, rounded once by roundDiv and brought back through checked(), which throws instead of
 * wrapping. formatDisplayNumber works on fixed-decimal text from a callback, so it does not depend
 * on Money itself.
 */
#include "platform/Money.h"

#include "platform/DisplayNumberFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace qz {

namespace {

using i128 = __int128;

// Fits 64 bits up to n = 18; the callers here pass 0 to 4.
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
    // Rounding works on the magnitude, so negative values mirror positive ones: -25 / 10 gives -2
    // with HalfEven and Truncate, and -3 with HalfUp.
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
        // On an exact tie the quotient goes up only when it is odd: 25 / 10 stays 2, 35 / 10
        // becomes 4.
        if (r * 2 > den || (r * 2 == den && (q & 1)))
            ++q;
        break;
    }
    return neg ? -q : q;
}

// The variable exists so that the type name is registered during static initialization.
const int registered = [] {
    qRegisterMetaType<Money>("qz::Money");
    return 0;
}();

// Reads a decimal number. Typed text (allowExponent false) takes thousands
// separators only in groups of three; a driver's or QString::number's text
// may carry an exponent. Gives the raw ten-thousandths or nullopt and why.
std::optional<int64_t> readDecimal(const QString &text, bool allowExponent, QString *why)
{
    auto refuse = [&](const QString &reason) -> std::optional<int64_t> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString t = text.trimmed();
    if (t.isEmpty())
        return refuse(QStringLiteral("没有数值"));
    auto notNumber = [&] { return refuse(QStringLiteral("“%1”不是有效的数值").arg(t)); };
    auto badGrouping = [&] {
        return refuse(QStringLiteral("“%1”的千位分隔符位置不对(应每三位一个,如 1,234,567.5)").arg(t));
    };
    qsizetype i = 0;
    bool neg = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    auto isDigit = [&](qsizetype k) { return k < t.size() && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };

    // Significant digits only (no leading zeros), capped so that the value
    // and its powers of ten below stay far inside 128 bits.
    i128 digits = 0;
    int significant = 0;
    bool tooMany = false;
    // Leading zeros are skipped, so 0.00012 counts two significant digits. Past the limit digits
    // are counted but no longer added, and the refusal waits until the syntax has been checked, so
    // malformed text gets the more fitting reason.
    auto take = [&](int d) {
        if (significant == 0 && d == 0)
            return;
        if (++significant > Money::MaxParseDigits)
            tooMany = true;
        else
            digits = digits * 10 + d;
    };

    // Whole part, with optional groups of three.
    int intDigits = 0;
    int groupLen = -1; // digits since the last separator; -1: none yet
    bool leadingZero = false;
    for (; i < t.size(); ++i) {
        if (isDigit(i)) {
            if (intDigits == 0)
                leadingZero = t[i] == QLatin1Char('0');
            ++intDigits;
            if (groupLen >= 0 && ++groupLen > 3)
                return badGrouping();
            take(t[i].unicode() - '0');
        } else if (t[i] == QLatin1Char(',')) {
            // The first separator needs one to three digits before it and no leading zero, later
            // ones exactly three since the last. "1234,567" and "0,123" fail here; "12,34" passes
            // and is caught after the loop, when its last group proves too short.
            if (intDigits == 0 || (groupLen < 0 && (intDigits > 3 || leadingZero)) || (groupLen >= 0 && groupLen != 3))
                return badGrouping();
            groupLen = 0;
        } else {
            break;
        }
    }
    if (groupLen >= 0 && groupLen != 3)
        return badGrouping();

    // Fraction; its trailing zeros add nothing.
    int fracDigits = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        qsizetype end = i;
        while (isDigit(end))
            ++end;
        qsizetype last = end;
        while (last > i && t[last - 1] == QLatin1Char('0'))
            --last;
        for (qsizetype k = i; k < last; ++k) {
            take(t[k].unicode() - '0');
            ++fracDigits;
        }
        // "5." and ".5" are both accepted; a lone "." is not. The test uses end, not last, so that
        // ".0" still counts as a number.
        if (intDigits == 0 && end == i)
            return notNumber();
        i = end;
    } else if (intDigits == 0) {
        return notNumber();
    }

    int exponent = 0;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        if (!allowExponent)
            return refuse(QStringLiteral("“%1”: 不接受科学计数法,请直接输入数值").arg(t));
        bool ok = false;
        exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 18 || exponent < -18)
            return notNumber();
        i = t.size();
    }
    if (i != t.size())
        return notNumber();
    if (tooMany)
        return refuse(QStringLiteral("“%1”的数字位数过多(最多 %2 位有效数字)").arg(t).arg(Money::MaxParseDigits));

    // value = digits * 10^(exponent - fracDigits); raw = value * 10^Scale.
    // Leading zeros of a fraction were not taken, so digits < 10^30 here.
    const int shift = Money::Scale + exponent - fracDigits;
    // For 3.14159, digits is 314159 and shift is 4 - 5 = -1, so raw becomes 31416. For 1.5e3,
    // digits is 15 and shift is 4 + 3 - 1 = 6, so raw becomes 15000000, which is 1500.0000.
    i128 raw = digits;
    const i128 limit = i128(std::numeric_limits<int64_t>::max());
    if (shift >= 0) {
        // Checking after each step stops the growth long before 128 bits run out, and a zero needs
        // no scaling.
        for (int k = 0; k < shift && raw != 0; ++k) {
            raw *= 10;
            if (raw > limit)
                return refuse(QStringLiteral("“%1”超出金额范围").arg(t));
        }
    } else if (-shift > 36) {
        raw = 0; // far below the fourth decimal
    } else {
        // At most 10^36 here, which leaves roundDiv room to double the remainder.
        i128 den = 1;
        for (int k = 0; k < -shift; ++k)
            den *= 10;
        raw = roundDiv(digits, den, Money::Rounding::HalfEven);
    }
    // Needed for the paths the loop above does not check: a shift of zero and the division. The
    // magnitude is compared before the sign is applied, so the lowest 64-bit value is refused too.
    if (raw > limit)
        return refuse(QStringLiteral("“%1”超出金额范围").arg(t));
    return int64_t(neg ? -raw : raw);
}

} // namespace

QString Money::storableRangeText()
{
    return QStringLiteral("超出可保存的范围(绝对值须小于 100,000,000,000,最多 4 位小数)");
}

Money Money::fromDouble(double v)
{
    // 9.2e14 units are 9.2e18 ten-thousandths, just under the 64-bit maximum of about 9.22e18. The
    // finite test also keeps NaN out, which would slip through the comparison.
    if (!std::isfinite(v) || std::fabs(v) > 9.2e14)
        throw MoneyOverflow("money value out of range");
    // A double that is the nearest one to a whole number of ten-thousandths
    // is that number: a decimal of at most 15 digits comes back whole from
    // its nearest double, so the text below would give it too. (The
    // quotient of two whole doubles is the nearest double to it.)
    if (std::fabs(v) < 1.0e11) {
        // Below 10^11 the scaled value stays under about 10^15, where a double still holds whole
        // numbers exactly. 12.5 gives k = 125000 and divides back to 12.5; 0.00005 gives k = 1,
        // which divides back to 0.0001, so it goes on to the text route.
        const qint64 k = qint64(std::llround(v * 10000.0));
        if (double(k) / 10000.0 == v)
            return Money::fromRaw(k);
    }
    // Go through the shortest decimal text so 0.155 stays 0.155 rather than
    // 0.15499999..., then round that decimal exactly.
    const auto s = readDecimal(QString::number(v, 'g', 15), true, nullptr);
    if (s)
        return Money(*s);
    const auto m = readDecimal(QString::number(v, 'g', 17), true, nullptr);
    return m ? Money(*m) : Money();
}

std::optional<Money> Money::parse(const QString &text, QString *why)
{
    const auto raw = readDecimal(text, false, why);
    if (!raw)
        return std::nullopt;
    // The range is checked after rounding: 99,999,999,999.99995 rounds up to 10^11 and is refused.
    const Money m(*raw);
    if (!m.isStorable()) {
        if (why)
            *why = QStringLiteral("“%1”").arg(text.trimmed()) + storableRangeText();
        return std::nullopt;
    }
    return m;
}

std::optional<Money> Money::fromDecimalText(QByteArrayView text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative)
        ++i;
    // Twelve whole digits and four decimals stay far inside 64 bits; a
    // value that long is refused below anyway.
    int64_t raw = 0;
    int whole = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++whole) {
        // A thirteenth whole digit ends the read, and leading zeros count towards the twelve. With
        // four decimals raw stays below 10^16.
        if (whole == 12)
            return std::nullopt;
        raw = raw * 10 + (text[i] - '0');
    }
    if (whole == 0)
        return std::nullopt;
    int places = 0;
    if (i < text.size()) {
        if (text[i] != '.')
            return std::nullopt;
        for (++i; i < text.size(); ++i, ++places) {
            if (places == Scale || text[i] < '0' || text[i] > '9')
                return std::nullopt;
            raw = raw * 10 + (text[i] - '0');
        }
        if (places == 0)
            return std::nullopt;
    }
    // Pads the missing decimals: "-12.5" has raw 125 and one place, so three more zeros give
    // 125000 before the sign is applied.
    for (; places < Scale; ++places)
        raw *= 10;
    const Money m(negative ? -raw : raw);
    if (!m.isStorable())
        return std::nullopt;
    return m;
}

Money Money::fromVariant(const QVariant &v, bool *ok, QString *why)
{
    if (ok)
        *ok = true;
    auto fail = [&](const QString &reason) {
        // Without ok the caller could not tell a failed read from a real zero, so the reason is
        // thrown instead.
        if (!ok)
            throw MoneyReadError(reason);
        *ok = false;
        if (why)
            *why = reason;
        return Money();
    };
    // Null is not treated as an error: it gives zero without throwing even when ok is absent, and
    // leaves *why untouched. Blank text further down behaves the same way.
    if (v.isNull() || !v.isValid()) {
        if (ok)
            *ok = false;
        return Money();
    }
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long:
        // Turns the overflow exception into the ok/why reporting that callers of this method
        // expect.
        try {
            return fromUnits(v.toLongLong());
        } catch (const MoneyOverflow &) {
            return fail(QStringLiteral("%1 超出金额范围").arg(v.toLongLong()));
        }
    case QMetaType::ULongLong:
        // Compared while still unsigned, because toLongLong() cannot represent the upper half of
        // the range.
        if (v.toULongLong() > quint64(std::numeric_limits<int64_t>::max() / Unit))
            return fail(QStringLiteral("%1 超出金额范围").arg(v.toULongLong()));
        return fromUnits(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // A double (SQLite's NUMERIC) is exact only to 15 significant
        // digits: beyond the storable range its decimals are guesses.
        const double d = v.toDouble();
        // (MaxStorableRaw + 1) / Unit is exactly 10^11, so the bound itself is already refused.
        if (!std::isfinite(d) || std::fabs(d) >= double(MaxStorableRaw + 1) / Unit)
            return fail(QStringLiteral("数值 %1 无法精确读出: ").arg(QString::number(d, 'g', 17))
                        + storableRangeText());
        return fromDouble(d);
    }
    case QMetaType::Bool:
        return fromUnits(v.toBool() ? 1 : 0);
    default:
        break;
    }
    const QString text = v.toString();
    if (text.trimmed().isEmpty()) {
        if (ok)
            *ok = false;
        return Money();
    }
    QString reason;
    const auto m = parse(text, &reason);
    if (!m)
        return fail(reason);
    return *m;
}

Money Money::rounded(int places, Rounding mode) const
{
    if (places >= Scale)
        return *this;
    if (places < 0)
        places = 0;
    // To one place, 1.2500 has den 1000: 12500 / 1000 is a tie at 12, which is even, so the raw
    // result is 12000. The product is checked because rounding up near the limit can leave 64
    // bits.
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
    // v counts units of the last place shown: 12.3450 to two places gives 1234, hence "12.34". The
    // sign is taken after rounding, so -0.0040 prints as "0.00" without a minus.
    i128 v = roundDiv(m_raw, den, Rounding::HalfEven);
    bool neg = v < 0;
    unsigned __int128 a = neg ? -v : v;
    unsigned __int128 scale = pow10(places);
    QString ip = QString::number(quint64(a / scale));
    QString s = neg ? QStringLiteral("-") + ip : ip;
    if (places > 0) {
        // Padding on the left keeps inner zeros: 12.05 has the remainder 5, which must print as
        // "05".
        QString fp = QString::number(quint64(a % scale)).rightJustified(places, QLatin1Char('0'));
        s += QLatin1Char('.') + fp;
    }
    return s;
}

QString Money::format(const QString &fmt) const
{
    if (fmt.isEmpty())
        return toFixed(2);
    // A format may ask for more decimals than Money holds; "0.000000" still shows four.
    return formatDisplayNumber(fmt, [this](int places) { return toFixed(qMin(places, Scale)); });
}

QString formatDisplayNumber(const QString &fmt, const std::function<QString(int places)> &fixed)
{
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
    // Asks for the most decimals the format allows, then trims the optional ones: "0.0#" turns
    // 2.50 into "2.5" but keeps "2.0".
    QString s = fixed(required + optional);
    bool neg = s.startsWith(QLatin1Char('-'));
    if (neg)
        s.remove(0, 1);
    QString ip = s.section(QLatin1Char('.'), 0, 0);
    QString fp = s.section(QLatin1Char('.'), 1, 1);
    while (fp.size() > required && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Without a 0 before the point, as in "#.##", 0.5 shows as ".5".
    if (ip == QLatin1String("0") && !intRequired)
        ip.clear();
    if (grouping && ip.size() > 3) {
        // Works from the right so that earlier positions stay valid: 1234567 gets commas at 4 and
        // then at 1, giving "1,234,567".
        for (int k = ip.size() - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char(','));
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    // "#.##" leaves nothing of a zero, so one digit is put back.
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (neg && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    // Literal text around the number ("¥0.00", "0.00元") is kept.
    static const QRegularExpression numberPart(QStringLiteral("[0#,.]")); // compiled once
    int first = f.indexOf(numberPart);
    int last = f.lastIndexOf(numberPart);
    // The prefix goes in after the sign, so "¥0.00" shows minus five as "¥-5.00".
    if (first > 0)
        out.prepend(f.left(first).remove(QLatin1Char('"')));
    if (last >= 0 && last + 1 < f.size())
        out += f.mid(last + 1).remove(QLatin1Char('"'));
    return out;
}

Money Money::operator-() const
{
    // Widened before negating, since the lowest 64-bit value has no positive counterpart in 64
    // bits.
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
    // The raw product carries the scale twice, so one Unit is divided out: 2.5000 x 0.3333 is
    // 25000 * 3333 / 10000 = 8332.5, a tie that goes to 8332, or 0.8332.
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
    // roundDiv needs a positive divisor, so the sign moves to the numerator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Money(checked(roundDiv(num, den, Rounding::HalfEven) * pow10(Scale - places)));
}

} // namespace qz
