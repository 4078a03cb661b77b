#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace qz {

class ColumnLimits;
class Database;
class ShownRow;

// Inside the caller's open transaction: the row of `table` with this ID as
// stored now, by column name, locked for the rest of the transaction
// (PostgreSQL: FOR UPDATE; SQLite: the write transaction serialises);
// nullopt when no row has the ID. What an editor's service checks
// (ShownRow::requireAsShown) before it writes the operator's changes.
// The table must be a plain name of an existing table (else DbError).
std::optional<QVariantMap> lockStoredRow(Database &db, const QString &table, const QVariant &id);
// The same for the one row `condition` (a condition of the program's own,
// its values bound) finds, e.g. a card by its number.
std::optional<QVariantMap> lockStoredRowWhere(Database &db, const QString &table, const QString &condition,
                                              const QVariantList &values);
// The row of `table` with this ID as stored now, read without a lock: what
// an editor loads and later hands to its save as the row as read.
std::optional<QVariantMap> readStoredRow(Database &db, const QString &table, const QVariant &id);
// A column of such a row: the engines spell column names in their own
// letter case, so the name is compared without regard to it.
QVariant storedValue(const QVariantMap &row, const QString &column);
// The same, nullptr when the row lacks the column (a null value is there).
const QVariant *findStoredValue(const QVariantMap &row, const QString &column);

// The write of a stored row back to its table: only the columns set here
// (those the operator changed), their values bound; nothing when none was
// set.
class StoredRowUpdate {
public:
    void set(const QString &column, const QVariant &value);
    // `column` set when the operator changed it in `row`, `value` checked
    // as every write checks it (named `field` in a refusal).
    void setChanged(const ShownRow &row, const ColumnLimits &limits, const QString &column, const QVariant &value,
                    const QString &field);
    // An assignment of the program's own ("Amount = Amount + ?"), its value
    // bound.
    void assign(const QString &assignment, const QVariant &value);
    bool isEmpty() const { return m_set.isEmpty(); }
    // UPDATE `table` (a name of this system's own) of the row `id`.
    void run(Database &db, const QString &table, const QVariant &id) const;

private:
    QStringList m_set;
    QVariantList m_values;
};

} // namespace qz
