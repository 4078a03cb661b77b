/*
 * Does exact decimal arithmetic on a sign, an integer magnitude and a count of decimals, with a
 * 256-bit integer for intermediates wider than the 128 bits a value stores. Operations whose
 * result may leave the canonical form hand their wide magnitude to ExactDecimalBuilder::make,
 * which rounds, detects overflow and strips trailing zeros. Each number therefore has one
 * representation, zero being unsigned with scale 0, and the defaulted operator== depends on that.
 * Conversions to money and fixed text go through rounded first and then only widen or pad the
 * result.
 */
#include "framework/print/ExactDecimal.h"

#include "platform/DisplayNumberFormat.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qz {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// An unsigned 256-bit integer: room for the product of two magnitudes
// (below 10^76) and for a dividend widened to 77 digits.
struct U256 {
    std::array<u64, 4> w{}; // least significant limb first

    static U256 of(u128 v)
    {
        U256 r;
        r.w[0] = u64(v);
        r.w[1] = u64(v >> 64);
        return r;
    }
    bool isZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    bool isOdd() const { return w[0] & 1; }
    u128 low() const { return (u128(w[1]) << 64) | w[0]; }

    int compare(const U256 &o) const
    {
        // The highest unequal limb decides, so the scan runs from the top down.
        for (int i = 3; i >= 0; --i)
            if (w[i] != o.w[i])
                return w[i] < o.w[i] ? -1 : 1;
        return 0;
    }
    // False when the product no longer fits.
    bool multiply(u64 m)
    {
        // The carry stays below 2^64, and (2^64-1)^2 + (2^64-1) still fits in 128 bits, so no step
        // loses anything. On a false return the value has already wrapped to its low 256 bits and
        // must be discarded.
        u128 carry = 0;
        for (u64 &limb : w) {
            const u128 t = u128(limb) * m + carry;
            limb = u64(t);
            carry = t >> 64;
        }
        return carry == 0;
    }
    bool add(const U256 &o)
    {
        u128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 t = u128(w[i]) + o.w[i] + carry;
            w[i] = u64(t);
            carry = t >> 64;
        }
        return carry == 0;
    }
    // this - o, where this >= o.
    void subtract(const U256 &o)
    {
        u64 borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const u64 a = w[i], b = o.w[i];
            const u64 d = a - b - borrow;
            // A borrow is passed on when a < b, or when both are equal and one was already owed:
            // with a = b = 5 and borrow 1, d wraps to 2^64 - 1.
            borrow = (a < b || (a == b && borrow)) ? 1 : 0;
            w[i] = d;
        }
    }
    // Divides by a small number, giving the remainder.
    u64 divide(u64 d)
    {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            // rem is below d, so each partial quotient fits in one limb and the cast loses
            // nothing. d must not be zero.
            const u128 cur = (rem << 64) | w[i];
            w[i] = u64(cur / d);
            rem = cur % d;
        }
        return u64(rem);
    }
    static U256 product(u128 a, u128 b)
    {
        const u64 a0 = u64(a), a1 = u64(a >> 64), b0 = u64(b), b1 = u64(b >> 64);
        U256 r;
        const u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
        r.w[0] = u64(p00);
        // mid adds three values below 2^64 and so cannot overflow 128 bits; its upper half is the
        // carry into the next limb.
        u128 mid = (p00 >> 64) + u64(p01) + u64(p10);
        r.w[1] = u64(mid);
        u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + u64(p11);
        r.w[2] = u64(high);
        r.w[3] = u64((high >> 64) + (p11 >> 64));
        return r;
    }
    // this * m where the product is known to fit.
    U256 times(u128 m) const
    {
        U256 low = *this, high = *this;
        low.multiply(u64(m));
        high.multiply(u64(m >> 64));
        // Moving the limbs up by one multiplies the upper half's product by 2^64. The old top limb
        // is lost, which is why the full product has to fit.
        for (int i = 3; i > 0; --i)
            high.w[i] = high.w[i - 1];
        high.w[0] = 0;
        low.add(high);
        return low;
    }
    bool bit(int i) const { return (w[i / 64] >> (i % 64)) & 1; }
    void setBit(int i) { w[i / 64] |= u64(1) << (i % 64); }
    void shiftLeftOne()
    {
        for (int i = 3; i > 0; --i)
            w[i] = (w[i] << 1) | (w[i - 1] >> 63);
        w[0] <<= 1;
    }
};

const U256 &powerOfTen(int n)
{
    // Built once, on the first call. 10^77 is the largest power of ten below 2^256 (about 1.16 *
    // 10^77), so the table ends there; at() throws for a negative or larger n.
    static const std::array<U256, 78> table = [] {
        std::array<U256, 78> t;
        t[0] = U256::of(1);
        for (int i = 1; i < 78; ++i) {
            t[i] = t[i - 1];
            t[i].multiply(10);
        }
        return t;
    }();
    return table.at(size_t(n));
}

int digitsIn(u128 v)
{
    // Zero counts as one digit.
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

QString digitsOf(u128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(u'0' + char16_t(v % 10)));
        v /= 10;
    }
    return s;
}

// Quotient and remainder by shifting and subtracting; the divisor is below 2^128.
U256 divide(const U256 &n, u128 d, bool *exact)
{
    // Binary long division: r takes the bits of n from the top and is below d after each step, so
    // doubling it always fits. 7 by 2 gives q = 3 and r = 1, hence not exact. d must not be zero.
    U256 q, r;
    const U256 div = U256::of(d);
    for (int i = 255; i >= 0; --i) {
        r.shiftLeftOne();
        if (n.bit(i))
            r.w[0] |= 1;
        if (r.compare(div) >= 0) {
            r.subtract(div);
            q.setBit(i);
        }
    }
    *exact = r.isZero();
    return q;
}

} // namespace

// Brings a wide intermediate into the canonical form: at most 38 digits and
// 38 decimals, rounded half to even once over every digit let go (`sticky`
// says digits already let go were not all zero), no trailing zeros.
struct ExactDecimalBuilder {
    // Gives nullopt when a whole digit would have to go. The caller's sticky counts only if a
    // digit is dropped here, so whoever sets it must pass more than 38 digits: parse sends 77,
    // dividedBy at least 39.
    static std::optional<ExactDecimal> make(bool negative, U256 magnitude, int scale, bool sticky = false)
    {
        const U256 &limit = powerOfTen(ExactDecimal::MaxDigits);
        int dropped = 0; // the most significant digit let go so far
        bool any = false;
        while (scale > ExactDecimal::MaxDigits || magnitude.compare(limit) >= 0) {
            if (scale <= 0)
                return std::nullopt;
            // The previous dropped digit joins sticky before it is replaced. For a dropped tail of
            // 503 the digits go 3, 0, 5, leaving dropped = 5 with sticky set, which rounds up; a
            // tail of 500 is a true tie and goes to the even neighbour.
            sticky = sticky || (any && dropped != 0);
            dropped = int(magnitude.divide(10));
            any = true;
            --scale;
        }
        if (any && (dropped > 5 || (dropped == 5 && (sticky || magnitude.isOdd())))) {
            magnitude.add(U256::of(1));
            // 38 nines rounded up become 10^38, one digit too many. Dividing by ten is exact here
            // but costs a decimal, so it fails when none is left.
            if (magnitude.compare(limit) >= 0) {
                if (scale <= 0)
                    return std::nullopt;
                magnitude.divide(10);
                --scale;
            }
        }
        // A negative scale stands for zeros still to be written, as fromDouble and rounded can
        // pass: 15 at scale -2 becomes 1500 at scale 0.
        while (scale < 0) {
            if (!magnitude.multiply(10) || magnitude.compare(limit) >= 0)
                return std::nullopt;
            ++scale;
        }
        // Only decimals are stripped: 1250 at scale 2 becomes 125 at scale 1, while a whole 30
        // keeps its zero.
        while (scale > 0 && !magnitude.isZero()) {
            U256 t = magnitude;
            if (t.divide(10) != 0)
                break;
            magnitude = t;
            --scale;
        }
        ExactDecimal d;
        d.m_magnitude = magnitude.low();
        // A negative value that rounded away to nothing loses its sign as well, or two zeros could
        // compare unequal.
        d.m_scale = magnitude.isZero() ? 0 : scale;
        d.m_negative = negative && !magnitude.isZero();
        return d;
    }

    // The magnitude widened to `scale` decimals (scale >= the value's).
    static U256 widened(const ExactDecimal &d, int scale)
    {
        U256 m = U256::of(d.m_magnitude);
        // The power is at most 10^38 and the magnitude is below that, so the product stays under
        // 10^76. A scale smaller than the value's own makes powerOfTen throw.
        const U256 &p = powerOfTen(scale - d.m_scale);
        U256 r = U256::product(m.low(), p.low());
        return r;
    }

    static std::optional<ExactDecimal> sum(const ExactDecimal &a, const ExactDecimal &b, bool subtractB)
    {
        // Subtracting flips b's sign, except for zero. Like signs add the magnitudes; unlike signs
        // take the smaller from the larger and keep the larger one's sign. 1.5 - 0.25 becomes 150
        // - 25 = 125 at scale 2, which is 1.25.
        const bool negB = subtractB ? !b.m_negative && !b.isZero() : b.m_negative;
        const int scale = std::max(a.m_scale, b.m_scale);
        U256 x = widened(a, scale), y = widened(b, scale);
        if (a.m_negative == negB) {
            x.add(y);
            return make(a.m_negative, x, scale);
        }
        if (x.compare(y) >= 0) {
            x.subtract(y);
            return make(a.m_negative, x, scale);
        }
        y.subtract(x);
        return make(negB, y, scale);
    }
};

ExactDecimal ExactDecimal::fromInteger(qint64 v)
{
    ExactDecimal d;
    d.m_negative = v < 0;
    // The lowest qint64 has the magnitude 2^63, which a qint64 cannot hold, so one is added before
    // negating and given back in 128 bits.
    d.m_magnitude = v < 0 ? u128(-(v + 1)) + 1 : u128(v);
    return d;
}

ExactDecimal ExactDecimal::fromMoney(Money v)
{
    const ExactDecimal raw = fromInteger(v.raw());
    // A qint64 has at most 19 digits, so make does not return nullopt here.
    return *ExactDecimalBuilder::make(raw.m_negative, U256::of(raw.m_magnitude), Money::Scale);
}

std::optional<ExactDecimal> ExactDecimal::parse(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        negative = t.at(i++) == u'-';
    U256 magnitude;
    int scale = 0, significant = 0, digits = 0;
    bool point = false, sticky = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        ++digits;
        if (significant >= 77) {
            // Past what any result keeps: a digit after the point only
            // matters as "not all zero"; one before it is an overflow.
            if (!point)
                return std::nullopt;
            sticky = sticky || digit != 0;
            continue;
        }
        // Leading zeros are not significant, but those after the point still count in the scale:
        // "0.014999" gives 14999 at scale 6.
        if (significant > 0 || digit != 0)
            ++significant;
        magnitude.multiply(10);
        magnitude.add(U256::of(u128(digit)));
        if (point)
            ++scale;
    }
    // Empty text, a lone sign and a lone point end here.
    if (digits == 0)
        return std::nullopt;
    return ExactDecimalBuilder::make(negative, magnitude, scale, sticky);
}

std::optional<ExactDecimal> ExactDecimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // "1.2345e-05": the shortest digits that read back as the same double.
    const QString e = QString::number(v, 'e', QLocale::FloatingPointShortest);
    const qsizetype at = e.indexOf(u'e');
    const auto mantissa = parse(at < 0 ? e : e.left(at));
    if (!mantissa)
        return std::nullopt;
    // The exponent shifts the scale: "1.2345e-05" is 12345 at scale 4, so the scale becomes 4 + 5
    // = 9. Values too small for 38 decimals round to zero in make.
    const int exponent = at < 0 ? 0 : e.mid(at + 1).toInt();
    return ExactDecimalBuilder::make(mantissa->m_negative, U256::of(mantissa->m_magnitude),
                                     mantissa->m_scale - exponent);
}

std::optional<ExactDecimal> ExactDecimal::plus(const ExactDecimal &o) const
{
    return ExactDecimalBuilder::sum(*this, o, false);
}

std::optional<ExactDecimal> ExactDecimal::minus(const ExactDecimal &o) const
{
    return ExactDecimalBuilder::sum(*this, o, true);
}

std::optional<ExactDecimal> ExactDecimal::times(const ExactDecimal &o) const
{
    // The scales may add up to 76; the product is still complete at that point, so make rounds it
    // only once.
    return ExactDecimalBuilder::make(m_negative != o.m_negative, U256::product(m_magnitude, o.m_magnitude),
                                     m_scale + o.m_scale);
}

std::optional<ExactDecimal> ExactDecimal::dividedBy(const ExactDecimal &o) const
{
    if (o.isZero())
        return std::nullopt;
    if (isZero())
        return ExactDecimal();
    // The dividend widened to 77 digits gives a quotient of 39 digits or
    // more: the rounding then sees the digit after the 38th and whether the
    // division left a remainder.
    const int widen = 77 - digitsIn(m_magnitude);
    const U256 n = powerOfTen(widen).times(m_magnitude);
    bool exact = true;
    const U256 q = divide(n, o.m_magnitude, &exact);
    // The scale takes back the widening: 1/8 divides 10^76 by 8, giving 125 and 73 zeros at scale
    // 76, which make reduces to 125 at scale 3.
    return ExactDecimalBuilder::make(m_negative != o.m_negative, q, m_scale + widen - o.m_scale, !exact);
}

int ExactDecimal::digitCount() const
{
    return digitsIn(m_magnitude);
}

ExactDecimal ExactDecimal::negated() const
{
    ExactDecimal d = *this;
    d.m_negative = !m_negative && !isZero();
    return d;
}

ExactDecimal ExactDecimal::abs() const
{
    ExactDecimal d = *this;
    d.m_negative = false;
    return d;
}

std::optional<ExactDecimal> ExactDecimal::rounded(int places) const
{
    if (places >= m_scale)
        return *this;
    const int drop = m_scale - places;
    // Fewer than a tenth of the last place kept: nothing is left.
    if (drop > MaxDigits)
        return ExactDecimal();
    U256 m = U256::of(m_magnitude);
    int dropped = 0;
    bool sticky = false;
    for (int i = 0; i < drop; ++i) {
        // At least one digit goes, so even after rounding up the magnitude is at most 10^37 and
        // make does not round a second time. To -2 places, 1250 keeps an even 12 and gives 1200,
        // while 1350 gives 1400.
        sticky = sticky || dropped != 0;
        dropped = int(m.divide(10));
    }
    if (dropped > 5 || (dropped == 5 && (sticky || m.isOdd())))
        m.add(U256::of(1));
    return ExactDecimalBuilder::make(m_negative, m, places);
}

std::optional<Money> ExactDecimal::toMoney() const
{
    const auto r = rounded(Money::Scale);
    if (!r)
        return std::nullopt;
    // The limit is checked on the magnitude, so negating v below cannot overflow.
    const U256 raw = ExactDecimalBuilder::widened(*r, Money::Scale);
    if (raw.compare(U256::of(u128(std::numeric_limits<qint64>::max()))) > 0)
        return std::nullopt;
    const qint64 v = qint64(raw.low());
    return Money::fromRaw(r->m_negative ? -v : v);
}

std::optional<qint64> ExactDecimal::toInteger() const
{
    if (m_scale != 0)
        return std::nullopt;
    const u128 limit = m_negative ? u128(std::numeric_limits<qint64>::max()) + 1 : u128(std::numeric_limits<qint64>::max());
    if (m_magnitude > limit)
        return std::nullopt;
    // -2^63 is returned directly because its magnitude does not fit a qint64 and could not be
    // negated there.
    if (m_negative)
        return m_magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(m_magnitude);
    return qint64(m_magnitude);
}

double ExactDecimal::toDouble() const
{
    return toString().toDouble();
}

QString ExactDecimal::toString() const
{
    QString digits = digitsOf(m_magnitude);
    if (m_scale > 0) {
        // Pads so that one zero stands before the point: 14999 at scale 6 becomes "0014999", then
        // "0.014999".
        if (digits.size() <= m_scale)
            digits = QString(m_scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - m_scale, u'.');
    }
    return m_negative ? QLatin1Char('-') + digits : digits;
}

QString ExactDecimal::toFixed(int places) const
{
    places = std::max(0, places);
    // Rounding to as many decimals as there are or fewer never leaves 38
    // digits behind a whole part, so it cannot overflow.
    const ExactDecimal r = rounded(places).value_or(*this);
    QString s = r.toString();
    if (places == 0)
        return s;
    // Trailing zeros are not stored, so they are written back here: 12.5 to two places has one
    // decimal and gets one zero, while a whole 3 first needs the point.
    const int have = r.m_scale;
    if (have == 0)
        s += u'.';
    return s + QString(places - have, u'0');
}

QString ExactDecimal::format(const QString &displayFormat) const
{
    if (displayFormat.isEmpty())
        return toFixed(2);
    return formatDisplayNumber(displayFormat, [this](int places) { return toFixed(places); });
}

int ExactDecimal::compare(const ExactDecimal &o) const
{
    // Differing signs settle it, which works because zero is never negative. Otherwise both are
    // brought to one scale, 2.5 and 2.25 as 250 and 225, and the order is reversed for two
    // negatives.
    if (m_negative != o.m_negative)
        return m_negative ? -1 : 1;
    const int scale = std::max(m_scale, o.m_scale);
    const int c = ExactDecimalBuilder::widened(*this, scale).compare(ExactDecimalBuilder::widened(o, scale));
    return m_negative ? -c : c;
}

} // namespace qz
