#pragma once

#include <QIcon>
#include <QImage>

namespace qz {

// The pictures of the main menu's items, drawn by the program (16 x 16):
// a coloured tile with the sign of the item's kind. Index as in
// MenuItemDef::imageIndex; ReportMenuImageIndex for the report centre.
QImage mainMenuPicture(int index);
// The same as an icon (made once per index); a null icon for an index out
// of the list.
QIcon mainMenuIcon(int index);

} // namespace qz
