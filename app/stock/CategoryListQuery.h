#pragma once

#include "app/shell/BoundStatement.h"
#include "app/shell/FindCondition.h"

#include <QString>

namespace qz {

// What the master lists filed by category share (美容项目, 材料档案).

// The category a tree's key filters a list by: the key itself, or "" for
// the root "00" (and no key): the root lists everything.
QString categoryFilterKey(const QString &treeKey);

// A list's condition: the last query-dialog condition ("1" or empty = none)
// narrowed to the category subtree of `categoryKey` (root "00" or empty =
// none) on the list's column `keyColumn`; "1" when nothing narrows it.
QueryCondition categoryListCondition(const QueryCondition &find, const QString &keyColumn, const QString &categoryKey);

// SELECT * FROM `table` with the condition (none for "1" or a cancel) in
// `orderBy` order, with the condition's values. Table and column are the
// program's own names, never user input.
BoundStatement masterListStatement(const QString &table, const QueryCondition &condition, const QString &orderBy);

} // namespace qz
