/*
 * Reads one row of a table into a map and writes chosen columns of it back. The locking and the
 * plain read share storedRow() and differ only in the dialect's lock clause. StoredRowUpdate
 * gathers assignments and their values in two parallel lists, which run() joins into one UPDATE.
 */
#include "app/documents/StoredRow.h"

#include "app/documents/ShownRow.h"
#include "app/documents/TableShape.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qz {

namespace {

std::optional<QVariantMap> storedRow(Database &db, const QString &table, const QString &condition,
                                     const QVariantList &values, bool lock)
{
    // TableShape::of() throws for a malformed or unknown table name before the name enters the
    // SQL. `condition` is inserted as it stands, so data belongs in `values`.
    SqlQuery q(db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(TableShape::of(db, table).table(), condition) +
                       (lock ? db.dialect().forUpdate() : QString()));
    // Amounts exactly as stored.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(values);
    // Only the first row found is used, so the condition should identify a single row.
    if (!q.next())
        return std::nullopt;
    QVariantMap row;
    const QSqlRecord r = q.raw().record();
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i), r.value(i));
    q.raw().finish();
    return row;
}

} // namespace

std::optional<QVariantMap> lockStoredRow(Database &db, const QString &table, const QVariant &id)
{
    return lockStoredRowWhere(db, table, QStringLiteral("ID = ?"), {id});
}

std::optional<QVariantMap> lockStoredRowWhere(Database &db, const QString &table, const QString &condition,
                                              const QVariantList &values)
{
    return storedRow(db, table, condition, values, true);
}

std::optional<QVariantMap> readStoredRow(Database &db, const QString &table, const QVariant &id)
{
    return storedRow(db, table, QStringLiteral("ID = ?"), {id}, false);
}

QVariant storedValue(const QVariantMap &row, const QString &column)
{
    const QVariant *value = findStoredValue(row, column);
    return value ? *value : QVariant();
}

const QVariant *findStoredValue(const QVariantMap &row, const QString &column)
{
    // The map's own lookup respects letter case and would miss "BillNo" under "billno", hence the
    // scan. The pointer returned points into `row` and lasts only as long as that map is
    // unmodified.
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return &it.value();
    return nullptr;
}

void StoredRowUpdate::assign(const QString &assignment, const QVariant &value)
{
    // Each assignment must contain exactly one "?", or the values after it bind to the wrong
    // columns.
    m_set << assignment;
    m_values << value;
}

void StoredRowUpdate::set(const QString &column, const QVariant &value)
{
    assign(column + QStringLiteral(" = ?"), value);
}

void StoredRowUpdate::setChanged(const ShownRow &row, const ColumnLimits &limits, const QString &column,
                                 const QVariant &value, const QString &field)
{
    if (row.changed(column))
        set(column, limits.check(column, value, field));
}

void StoredRowUpdate::run(Database &db, const QString &table, const QVariant &id) const
{
    // An UPDATE with an empty SET list is not valid SQL.
    if (m_set.isEmpty())
        return;
    // The id goes last because its placeholder follows those of SET: "Name = ?, Amount = Amount +
    // ?" binds the name, the amount, then the id.
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table, m_set.join(QStringLiteral(", "))),
            m_values + QVariantList{id});
}

} // namespace qz
