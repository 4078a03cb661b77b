#pragma once

// A bill structure placed on a data grid: the grid's columns built from the
// structure's sections, and the grid's column layout stored back into it.

#include <QString>

namespace qz {

class TQZCustomDBGrid;
class TQZRctStr;

// Rebuilds the grid's columns from the sections, in their order: a section
// whose RightField the settings list is skipped, one whose field the grid's
// data set lacks is told (alias + "不存在!!") and skipped; visible sections
// add a column (caption, read-only, width, ellipsis button, the title in
// navy for a field that may not be empty); ItemIndex is centred, bold and
// read-only.
void BuildGridColumns(TQZCustomDBGrid *grid, TQZRctStr *structure);

// Moves each column's section to the column's position, takes its width
// and (with `ask`, after "是否真的要屏蔽字段!" is answered Yes) its hiding,
// and stores the structure under `code` when any column matched.
void SaveGridToRctStr(TQZCustomDBGrid *grid, TQZRctStr *structure, const QString &code, bool ask);

} // namespace qz
