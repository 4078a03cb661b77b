#pragma once

#include "platform/Money.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace qz {

class TableShape;

// One head or line of a document as plain values: field name -> value, in
// the order set, names compared without regard to ASCII case (as the
// editors' memory tables and the table columns do). An editor copies its
// memory-table record field by field into one of these; the save writes
// every value into the same-named column of its table.
//
// Values: QString for text, qz::Money (or any number) for quantities and
// amounts, QDate/QDateTime (or "YYYY-MM-DD[ HH:MM[:SS]]" text) for dates,
// int for whole numbers. A null value or empty text counts as "not given".
//
// A record tied to its table (of()/setShape()) reads only columns the
// table has: value(), text(), money() and isGiven() of any other name throw
// DbError, so a misspelt column name fails instead of reading as zero. An
// untied record (an editor's copy) reads any name. Setting a name the table
// does not have is allowed: the writers copy only the table's columns.
class DocumentRecord {
public:
    DocumentRecord() = default;
    DocumentRecord(std::initializer_list<QPair<QString, QVariant>> values);

    // A copy of `values` tied to `shape` (which outlives it: shapes are kept
    // for the process).
    static DocumentRecord of(const TableShape &shape, const DocumentRecord &values);
    void setShape(const TableShape *shape) { m_shape = shape; }
    const TableShape *shape() const { return m_shape; }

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
    // The value set under a name, null when none, whatever the table: for
    // copying the same-named values of one table's record into another.
    QVariant valueIfSet(const QString &name) const;

    QStringList names() const;
    int size() const { return int(m_fields.size()); }
    const QList<QPair<QString, QVariant>> &fields() const { return m_fields; }
    // The fields by name, as a stored row is handed around (ShownRow::asRead).
    QVariantMap toMap() const;
    // Whether this is a copy of `other` that neither has changed since (they
    // still share their fields): then it holds what `other` holds.
    bool isUnchangedCopyOf(const DocumentRecord &other) const
    {
        return m_shape == other.m_shape && m_fields.isSharedWith(other.m_fields);
    }

    // Whether a value counts as not given: invalid, null or empty text.
    static bool isEmptyValue(const QVariant &v);

private:
    int indexOf(const QString &name) const;
    void requireColumn(const QString &name) const;
    QList<QPair<QString, QVariant>> m_fields;
    const TableShape *m_shape = nullptr;
};

// Reads a date or date-time value (QDate, QDateTime or date text).
// Returns an invalid QDateTime when the value holds no date.
QDateTime dateTimeOf(const QVariant &v);

} // namespace qz
