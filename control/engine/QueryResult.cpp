/*
 * Finds a result's columns by name, tells its row kinds apart, rounds doubles to money and copies
 * the rows into a memory table for display. Values belong to columns by position alone, so adding
 * a column means widening each row as well, as ensureKindColumn does. kindOf and ensureKindColumn
 * share one lookup that ignores ASCII case, so they agree on the kind column. loadResultIntoTable
 * settles field types from the values present at the call; later changes to the result do not
 * reach the table.
 */
#include "control/engine/QueryResult.h"

#include "control/engine/QueryControl.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/Money.h"

#include <cmath>

namespace qz {

int QueryResult::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (sameRuleName(columns[i].name, name))
            return i;
    return -1;
}

bool QueryResult::isNumeric(int column) const
{
    if (column < 0 || column >= columns.size())
        return false;
    const ResultType t = columns[column].type;
    return t == ResultType::Integer || t == ResultType::Float || t == ResultType::Money;
}

int QueryResult::kindColumn() const
{
    return columnIndex(rowKindColumnName());
}

RowKind QueryResult::kindOf(const Row &row) const
{
    const int k = kindColumn();
    // A result without the kind column, a row too short to hold it and an empty value count as
    // data, so rows straight from a statement need no marking.
    if (k < 0 || k >= row.size() || row[k].isNull())
        return RowKind::Data;
    switch (row[k].toInt()) {
    case 1: return RowKind::Blank;
    case 3: return RowKind::Header;
    case 4: return RowKind::Total;
    default: return RowKind::Data;
    }
}

int QueryResult::ensureKindColumn()
{
    const int existing = kindColumn();
    if (existing >= 0)
        return existing;
    // This spelling differs from rowKindColumnName(), but the lookup ignores case, so a second
    // call finds the column and adds nothing.
    columns << QueryColumn{QStringLiteral("Vostrelid"), ResultType::Integer, 0};
    for (Row &row : rows)
        row.resize(columns.size());
    return int(columns.size()) - 1;
}

Money moneyFromDouble(double v)
{
    // Works in ten-thousandths: 1.23456 gives 12345.6, well away from a half, so raw 12346, that
    // is 1.2346. 0.00005 gives 0.5 and takes the slower call below, as do amounts from 100000 up,
    // infinities and NaN.
    const double x = v * 10000.0;
    if (std::isfinite(x) && std::fabs(x) < 1e9) {
        const double r = std::nearbyint(x);
        // Far from a half, the nearest ten-thousandth is the decimal rounding.
        if (std::fabs(std::fabs(x - std::trunc(x)) - 0.5) > 1e-6)
            return Money::fromRaw(qint64(r));
    }
    return Money::fromDouble(v);
}

void loadResultIntoTable(const QueryResult &result, TQZCustomMemTable &table)
{
    table.Close();
    table.FieldDefs().Clear();
    const int n = int(result.columns.size());
    for (int i = 0; i < n; ++i) {
        const QueryColumn &c = result.columns[i];
        // Header and subtotal texts may stand in any column: a numeric
        // column holding a text becomes a text column.
        ResultType type = c.type;
        // At least 1, so that a text column with no values and no known width still gets a usable
        // field.
        int longest = std::max(c.size, 1);
        for (const QueryResult::Row &row : result.rows) {
            const QVariant &v = row[i];
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QString) {
                longest = std::max(longest, int(v.toString().size()));
                if (type != ResultType::Text && type != ResultType::Bytes)
                    type = ResultType::Text;
            }
        }
        TFieldType ft = TFieldType::ftString;
        switch (type) {
        case ResultType::Integer: ft = TFieldType::ftLargeint; break;
        case ResultType::Float: ft = TFieldType::ftFloat; break;
        case ResultType::Money: ft = TFieldType::ftCurrency; break;
        case ResultType::Boolean: ft = TFieldType::ftBoolean; break;
        case ResultType::DateTime: ft = TFieldType::ftDateTime; break;
        case ResultType::Bytes: ft = TFieldType::ftBlob; break;
        case ResultType::Text: break;
        }
        table.FieldDefs().Add(c.name, ft, ft == TFieldType::ftString ? longest : 0);
    }
    table.CreateTable();
    table.Open();
    for (int i = 0; i < n; ++i) {
        TField *f = table.Fields().at(i);
        if (!result.columns[i].caption.isEmpty())
            f->setDisplayLabel(result.columns[i].caption);
        if (auto *b = qobject_cast<TBooleanField *>(f))
            b->setDisplayValues(QStringLiteral("√;"));
    }
    // Detaches the views while rows are appended, so they do not redraw for each one.
    table.DisableControls();
    for (const QueryResult::Row &row : result.rows) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << (i < row.size() ? row[i] : QVariant());
        table.AppendRecord(values);
    }
    table.EnableControls();
    table.First();
}

void QueryResult::clear()
{
    columns.clear();
    rows.clear();
    open = false;
}

} // namespace qz
