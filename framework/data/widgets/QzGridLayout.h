#pragma once

#include <QString>

namespace qz {

class TQZCustomDBGrid;

// The layout file of a window's grid: in the program folder, named by the
// window's caption, then the grid's name, then ".dbg". A caption holding a
// character that a file name cannot hold ("/") still gives a valid name.
QString GridLayoutFileName(const QString &caption, const QString &gridName);

// Reads the grid's layout file when there is one. A damaged or foreign file
// leaves the grid as designed and says so in a message; the window opens all
// the same. Returns whether a layout was read.
bool LoadGridLayout(TQZCustomDBGrid *grid, const QString &caption);

// Writes the grid's layout file (through a temporary file, so a failed write
// leaves the old one). A failure is reported in a message, not raised: a
// window closes even when its layout cannot be kept. Returns whether it was written.
bool SaveGridLayout(const TQZCustomDBGrid *grid, const QString &caption);

} // namespace qz
