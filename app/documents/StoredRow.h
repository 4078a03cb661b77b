#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace qz {

class Database;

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
// A column of such a row: the engines spell column names in their own
// letter case, so the name is compared without regard to it.
QVariant storedValue(const QVariantMap &row, const QString &column);

} // namespace qz
