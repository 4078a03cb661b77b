#pragma once

#include "platform/Money.h"

#include <QString>
#include <QVariant>

namespace qz {

// One value of a report expression: what a literal, a field, an operator or
// a function gives. Numbers with decimals stay exact (Money) unless they
// came in as a double; a failure is a value too, so one bad cell prints its
// error text instead of stopping the report.
class ReportValue {
public:
    enum class Kind { Null, Integer, Decimal, Real, Text, Boolean, Error };

    ReportValue() = default;
    static ReportValue integer(qint64 v);
    static ReportValue decimal(Money v);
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
    // Integer and decimal exactly; a real rounded to four decimals.
    Money toMoney() const;
    double toDouble() const;
    bool toBoolean() const { return m_bool; }
    // Text of a text value, the message of an error.
    const QString &string() const { return m_text; }

    // How the value reads when printed or joined to a text: integers
    // plainly, decimals and reals in their shortest form, booleans as
    // "True"/"False", errors as their message, null as empty.
    QString toDisplayText() const;
    // A number formatted with a display mask ("0.00", "#,##0.00");
    // an empty mask gives the display text.
    QString formatNumber(const QString &mask) const;

    bool operator==(const ReportValue &o) const;

private:
    Kind m_kind = Kind::Null;
    qint64 m_int = 0;
    Money m_money;
    double m_real = 0;
    bool m_bool = false;
    QString m_text;
};

// Shortest text of a decimal: "12.5", "30", "-0.01".
QString shortDecimalText(Money v);

} // namespace qz
