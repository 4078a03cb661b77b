#pragma once

#include "framework/print/ExactDecimal.h"
#include "platform/Money.h"

#include <QString>
#include <QVariant>

namespace qz {

// One value of a report expression: what a literal, a field, an operator or
// a function gives. Numbers with decimals are exact decimals; a double (a
// float field, a day difference) counts as the decimal it reads as once it
// meets arithmetic or a function that rounds. A failure is a value too, so
// one bad cell prints its error text instead of stopping the report.
class ReportValue {
public:
    enum class Kind { Null, Integer, Decimal, Real, Text, Boolean, Error };

    ReportValue() = default;
    static ReportValue integer(qint64 v);
    static ReportValue decimal(Money v);
    static ReportValue decimal(const ExactDecimal &v);
    static ReportValue real(double v);
    static ReportValue text(const QString &v);
    static ReportValue boolean(bool v);
    static ReportValue error(const QString &message);
    // A field's value: money stays exact, dates become date texts of the
    // process formats, null stays null.
    static ReportValue fromVariant(const QVariant &v);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isBoolean() const { return m_kind == Kind::Boolean; }
    bool isInteger() const { return m_kind == Kind::Integer; }
    // Integer, decimal or real.
    bool isNumber() const;

    qint64 toInteger() const { return m_int; }
    // Integer and decimal exactly; a real as the decimal it reads as;
    // nullopt for other kinds and for reals beyond 38 digits.
    std::optional<ExactDecimal> toDecimal() const;
    // The decimal rounded half to even to four places; MoneyOverflow beyond
    // Money's range.
    Money toMoney() const;
    double toDouble() const;
    bool toBoolean() const { return m_bool; }
    // Text of a text value, the message of an error.
    const QString &string() const { return m_text; }

    // How the value reads when printed or joined to a text: integers
    // plainly, decimals and reals in their shortest form of plain digits
    // (never an exponent), booleans as "True"/"False", errors as their
    // message, null as empty.
    QString toDisplayText() const;
    // A number formatted with a display mask ("0.00", "#,##0.00"), rounded
    // once from the exact value; an empty mask gives the display text.
    QString formatNumber(const QString &mask) const;

    bool operator==(const ReportValue &o) const;

private:
    Kind m_kind = Kind::Null;
    qint64 m_int = 0;
    ExactDecimal m_decimal;
    double m_real = 0;
    bool m_bool = false;
    QString m_text;
};

// Shortest text of a decimal: "12.5", "30", "-0.01".
QString shortDecimalText(Money v);
// A double in plain digits, the shortest that reads back the same:
// 0.0001 is "0.0001", never "1e-04".
QString plainRealText(double v);

} // namespace qz
