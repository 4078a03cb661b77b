/*
 * Prepares the two sides of a grid's write check: the record as the grid holds it and the row as
 * stored. shownGridRow() converts a field's old and current value by the same rule, chosen by data
 * type, so ShownRow compares like with like. readStoredGridRow() takes the first row of an already
 * executed query.
 */
#include "app/documents/ShownGridRow.h"

#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Field.h"

namespace qz {

namespace {

QDateTime momentOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // A bare date becomes midnight, so it equals a date-time at 00:00.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

Money moneyOf(const QVariant &v)
{
    bool ok = true;
    const Money m = Money::fromVariant(v, &ok);
    return ok ? m : Money();
}

QString textOf(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

} // namespace

ShownRow shownGridRow(const TDataSet &rows, const QStringList &fields)
{
    ShownRow row;
    for (const QString &name : fields) {
        const TField *f = rows.FindField(name);
        if (!f)
            continue;
        const QVariant shown = f->OldValue();
        const QVariant now = f->Value();
        switch (f->DataType()) {
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
        case TFieldType::ftFMTBcd:
        case TFieldType::ftFloat:
            row.add(name, moneyOf(shown), moneyOf(now));
            break;
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
        case TFieldType::ftTimeStamp:
            row.add(name, momentOf(shown), momentOf(now));
            break;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftLargeint:
        case TFieldType::ftAutoInc:
            // A null becomes 0 here, so a change from null to 0 does not count as one.
            row.add(name, qint64(shown.toLongLong()), qint64(now.toLongLong()));
            break;
        default:
            row.add(name, textOf(shown), textOf(now));
            break;
        }
    }
    return row;
}

StoredGridRow readStoredGridRow(SqlQuery &q, const QStringList &columns)
{
    StoredGridRow row;
    if (q.next()) {
        row.billNo = q.value(0).toString().trimmed();
        row.values.emplace();
        // Result column 0 holds the bill number, so columns.at(0) is read from result column 1.
        for (int i = 0; i < columns.size(); ++i)
            row.values->insert(columns.at(i), q.value(i + 1));
    }
    // Ends the result set once its values are copied out.
    q.raw().finish();
    return row;
}

} // namespace qz
