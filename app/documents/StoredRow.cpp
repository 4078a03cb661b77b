#include "app/documents/StoredRow.h"

#include "app/documents/TableShape.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qz {

std::optional<QVariantMap> lockStoredRow(Database &db, const QString &table, const QVariant &id)
{
    return lockStoredRowWhere(db, table, QStringLiteral("ID = ?"), {id});
}

std::optional<QVariantMap> lockStoredRowWhere(Database &db, const QString &table, const QString &condition,
                                              const QVariantList &values)
{
    SqlQuery q(db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(TableShape::of(db, table).table(), condition) +
                       db.dialect().forUpdate());
    // Amounts exactly as stored.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(values);
    if (!q.next())
        return std::nullopt;
    QVariantMap row;
    const QSqlRecord r = q.raw().record();
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i), r.value(i));
    q.raw().finish();
    return row;
}

QVariant storedValue(const QVariantMap &row, const QString &column)
{
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

} // namespace qz
