#pragma once

#include "app/documents/ShownRow.h"

#include <QStringList>
#include <optional>

namespace qz {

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

} // namespace qz
