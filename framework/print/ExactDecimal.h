#pragma once

#include "platform/Money.h"

#include <QString>
#include <optional>

namespace qz {

// An exact decimal number of up to 38 significant digits: a sign, a 128-bit
// magnitude and a count of decimals. Report expressions compute with it, so
// sums and products of amounts keep every digit and a function that rounds
// (RMBDX, RMB, ROUND, a display mask) rounds once, on the value itself. Only
// a result needing more than 38 digits is rounded, half to even at its 38th
// digit (a quotient such as 1/3); a whole part of more than 38 digits is an
// overflow (nullopt).
class ExactDecimal {
public:
    static constexpr int MaxDigits = 38;

    ExactDecimal() = default;
    static ExactDecimal fromInteger(qint64 v);
    static ExactDecimal fromMoney(Money v);
    // Plain decimal text: blanks, an optional sign, digits with at most one
    // point ("12", "-0.014999", ".5"). No exponent, no grouping.
    static std::optional<ExactDecimal> parse(const QString &text);
    // The decimal a double reads as (its shortest text: 0.1 is 0.1);
    // nullopt for infinities, NaN and magnitudes from 10^38 up.
    static std::optional<ExactDecimal> fromDouble(double v);

    bool isZero() const { return m_magnitude == 0; }
    bool isNegative() const { return m_negative; }
    // Decimals written; trailing zeros are never kept.
    int scale() const { return m_scale; }
    // Digits written, leading zeros of a fraction not counted (0.05 has 1).
    int digitCount() const;

    std::optional<ExactDecimal> plus(const ExactDecimal &o) const;
    std::optional<ExactDecimal> minus(const ExactDecimal &o) const;
    std::optional<ExactDecimal> times(const ExactDecimal &o) const;
    // nullopt also for a zero divisor.
    std::optional<ExactDecimal> dividedBy(const ExactDecimal &o) const;
    ExactDecimal negated() const;
    ExactDecimal abs() const;

    // Rounded to `places` decimals half to even (negative: tens, hundreds …);
    // nullopt when the result has more than 38 digits.
    std::optional<ExactDecimal> rounded(int places) const;
    // Rounded half to even to four decimals; nullopt beyond Money's range.
    std::optional<Money> toMoney() const;
    // The value when it is whole and fits.
    std::optional<qint64> toInteger() const;
    double toDouble() const;

    // Shortest plain text: "12.5", "-0.0001", "30"; never an exponent.
    QString toString() const;
    // Rounded half to even to `places` decimals and written with exactly
    // that many: "12.50".
    QString toFixed(int places) const;
    // By the first section of a display format ("0.00", "#,##0.00",
    // "￥#,##0.00"), rounded once to the format's decimals.
    QString format(const QString &displayFormat) const;

    // -1, 0 or 1.
    int compare(const ExactDecimal &o) const;
    bool operator==(const ExactDecimal &o) const = default;

private:
    unsigned __int128 m_magnitude = 0;
    int m_scale = 0;
    bool m_negative = false;

    friend struct ExactDecimalBuilder;
};

} // namespace qz
