#pragma once

#include "app/documents/ShownRow.h"

#include <QStringList>
#include <QVariantList>
#include <optional>

namespace qz {

class ColumnLimits;
class Database;
class SqlQuery;
class TDataSet;

// The current record of a grid's data set as a ShownRow, for the fields
// named: the value each held when the current edit began (as the grid
// showed it) and the value now. Outside an edit both are the record as
// shown (a row about to be deleted). Money fields are money, dates and
// times what they name, whole numbers numbers, the rest text; a field the
// data set lacks is left out.
ShownRow shownGridRow(const TDataSet &rows, const QStringList &fields);

// A stored row a grid's write is checked against, as read under the
// document's lock: the number of the document it belongs to and its
// values by column; no values when the row is gone.
struct StoredGridRow {
    QString billNo;
    std::optional<QVariantMap> values;
};
// Reads it from `q`, executed: BillNo first, then `columns` in order.
StoredGridRow readStoredGridRow(SqlQuery &q, const QStringList &columns);

// The write of a grid's row: only the columns set here (those the operator
// changed), their values bound; nothing when none was set.
class GridRowUpdate {
public:
    void set(const QString &column, const QVariant &value);
    // `column` set when the operator changed it in `row`, `value` checked
    // as every write checks it (named `field` in a refusal).
    void setChanged(const ShownRow &row, const ColumnLimits &limits, const QString &column, const QVariant &value,
                    const QString &field);
    // UPDATE `table` (a name of this system's own) of the row `id`.
    void run(Database &db, const QString &table, qint64 id) const;

private:
    QStringList m_set;
    QVariantList m_values;
};

} // namespace qz
