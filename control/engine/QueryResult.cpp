#include "control/engine/QueryResult.h"

#include "control/engine/QueryControl.h"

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
    columns << QueryColumn{QStringLiteral("Vostrelid"), ResultType::Integer, 0};
    for (Row &row : rows)
        row.resize(columns.size());
    return int(columns.size()) - 1;
}

void QueryResult::clear()
{
    columns.clear();
    rows.clear();
    open = false;
}

} // namespace qz
