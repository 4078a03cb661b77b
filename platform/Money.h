#pragma once

#include <QByteArrayView>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace qz {

// Raised when a money computation leaves the 64-bit range.
class MoneyOverflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// A stored or driver value that cannot be read as an exact amount (not a
// number, or beyond what both engines hold exactly). Raised instead of
// reading such a value as zero.
class MoneyReadError : public std::runtime_error {
public:
    explicit MoneyReadError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// An exact amount in ten-thousandths (four decimals), as stored in
// NUMERIC(19,4) columns. Never a double in business rules: doubles only come
// in from a database driver or a user's typing and are rounded at once.
class Money {
public:
    static constexpr int Scale = 4;
    static constexpr int64_t Unit = 10000;
    // The largest magnitude both engines store exactly: SQLite keeps NUMERIC
    // as a double, exact to 15 significant digits, so with four decimals
    // |value| < 10^11 (99,999,999,999.9999). Input and saves refuse more.
    static constexpr int64_t MaxStorableRaw = 999'999'999'999'999;
    // At most this many significant digits are read from a text; more is
    // refused (they could not be stored exactly anyway).
    static constexpr int MaxParseDigits = 30;

    constexpr Money() = default;
    // From a whole number of currency units (12 -> 12.0000); raises
    // MoneyOverflow beyond the range.
    static constexpr Money fromUnits(int64_t units)
    {
        if (units > std::numeric_limits<int64_t>::max() / Unit || units < std::numeric_limits<int64_t>::min() / Unit)
            throw MoneyOverflow("money value out of range");
        return Money(units * Unit);
    }
    // From ten-thousandths (125000 -> 12.5000).
    static constexpr Money fromRaw(int64_t raw) { return Money(raw); }
    // From a double (a driver's, a file's): rounded to four decimals through
    // its shortest decimal text; MoneyOverflow past 9.2e14. Exact only below
    // 10^11 - stored values are read with fromVariant, which refuses more.
    static Money fromDouble(double v);
    // Parses typed text: "12", "-12.5", "1,234,567.5678", " 3.14159 "
    // (rounded half to even past the fourth decimal). Thousands separators
    // only in groups of three ("1,5" and "12,34" are refused), no exponent
    // ("5e2" is refused), at most MaxParseDigits significant digits, and
    // only what isStorable() allows. Anything else gives nullopt and, when
    // asked, the reason in Chinese in *why.
    static std::optional<Money> parse(const QString &text, QString *why = nullptr);
    // Reads any QVariant a driver or field may hold (int, double, string,
    // Money). Null or blank text gives zero and sets *ok to false. A value
    // that cannot be read exactly (not a number; a double or text beyond
    // isStorable()) sets *ok to false and *why to the reason, or, when no
    // `ok` is given, raises MoneyReadError - it never reads as zero.
    static Money fromVariant(const QVariant &v, bool *ok = nullptr, QString *why = nullptr);
    // A server's own decimal text ("-12.5000": an optional minus, digits
    // and at most four decimals, nothing else), read without going through
    // a string; nullopt for any other form or a value beyond isStorable(),
    // which the caller then reads as any other text.
    static std::optional<Money> fromDecimalText(QByteArrayView text);

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Unit; }
    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }
    // Whether both engines store this value exactly (see MaxStorableRaw).
    constexpr bool isStorable() const { return m_raw <= MaxStorableRaw && m_raw >= -MaxStorableRaw; }
    // The reason a value is not storable, for messages.
    static QString storableRangeText();

    // Rounds to `places` decimals (0..4), half to even unless told otherwise.
    enum class Rounding { HalfEven, HalfUp, Truncate };
    Money rounded(int places, Rounding mode = Rounding::HalfEven) const;

    // Canonical text with four decimals: "-1234.5000".
    QString toString() const;
    // Text with `places` decimals (rounded half to even), no grouping: "12.50".
    QString toFixed(int places = 2) const;
    // Delphi-style display format such as "0.00", "#,##0.00", "0.####", "#.##".
    QString format(const QString &displayFormat) const;

    Money operator-() const;
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Product with an integer count (quantity in whole units).
    Money operator*(int64_t n) const;
    // Product of two four-decimal values (price x quantity, amount x rate),
    // rounded half to even back to four decimals.
    Money mul(Money o) const;
    // Quotient of two four-decimal values rounded to `places` decimals,
    // half to even. Division by zero throws std::domain_error.
    Money div(Money o, int places = Scale) const;

    friend constexpr auto operator<=>(Money a, Money b) = default;

    QVariant toVariant() const { return QVariant::fromValue(*this); }

private:
    constexpr explicit Money(int64_t raw) : m_raw(raw) {}
    int64_t m_raw = 0;
};

} // namespace qz

Q_DECLARE_METATYPE(qz::Money)
