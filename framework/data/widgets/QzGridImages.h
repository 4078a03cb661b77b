#pragma once

#include <QImage>
#include <QString>

namespace qz {

// The data grid's named pictures, drawn for this program: the indicator
// images "SWDBGARROW" (current record), "SWDBEDIT" (being edited),
// "SWDBINSERT" (being inserted), "SWDBMULTIDOT" (marked row),
// "SWDBMULTIARROW", and the cell-button glyphs "QZDATEBMP", "QZMEMOBMP",
// "QZBUTTONBMP"; the vertical grid's indicator images, turned to point down
// at their record column: "DBVGARROW", "DBVEDIT", "DBVINSERT",
// "DBVMULTIDOT", "DBVMULTIARROW". Transparent where the picture has no
// ink. A null image for an unknown name.
QImage LoadGridBitmap(const QString &name);

} // namespace qz
