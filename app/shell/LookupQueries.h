#pragma once

#include <QString>

namespace qz {

// The lists of the shared lookup dialogs, chosen by a field name compared
// without regard to case. Column aliases are quoted so both engines read the
// Chinese titles. An empty text: that name has no list.

// The list for a data field (ShowFieldLookup); BillType only for a field of
// the data set named QryMain.
QString fieldLookupQuery(const QString &fieldName, const QString &dataSetName);
// The list for a plain edit (ShowEditLookup).
QString editLookupQuery(const QString &fieldName);
// The staff list (SelectStaffName): kind "Scode" (who draws the material)
// or "MainWorker".
QString staffLookupQuery(const QString &kind);
// Whether a list shows its title row: only lists with column aliases.
bool lookupShowsTitles(const QString &query);

} // namespace qz
