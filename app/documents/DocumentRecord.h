#pragma once

#include "platform/Money.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz {

// One head or line of a document as plain values: field name -> value, in
// the order set, names compared without regard to ASCII case (as the
// editors' memory tables and the table columns do). An editor copies its
// memory-table record field by field into one of these; the save writes
// every value into the same-named column of its table.
//
// Values: QString for text, qz::Money (or any number) for quantities and
// amounts, QDate/QDateTime (or "YYYY-MM-DD[ HH:MM[:SS]]" text) for dates,
// int for whole numbers. A null value or empty text counts as "not given".
class StockRecord {
public:
    StockRecord() = default;
    StockRecord(std::initializer_list<QPair<QString, QVariant>> values);

    void set(const QString &name, const QVariant &value);
    void remove(const QString &name);
    bool has(const QString &name) const { return indexOf(name) >= 0; }
    QVariant value(const QString &name) const;
    // The value as text, trimmed; empty when not given.
    QString text(const QString &name) const;
    // The value as money; zero when not given or not a number.
    Money money(const QString &name) const;
    // Whether the field holds a value (not null, not empty text).
    bool isGiven(const QString &name) const;

    QStringList names() const;
    int size() const { return int(m_fields.size()); }
    const QList<QPair<QString, QVariant>> &fields() const { return m_fields; }

    // Whether a value counts as not given: invalid, null or empty text.
    static bool isEmptyValue(const QVariant &v);

private:
    int indexOf(const QString &name) const;
    QList<QPair<QString, QVariant>> m_fields;
};

// Reads a date or date-time value (QDate, QDateTime or date text).
// Returns an invalid QDateTime when the value holds no date.
QDateTime dateTimeOf(const QVariant &v);

} // namespace qz
