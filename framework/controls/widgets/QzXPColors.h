#pragma once

// The colour arithmetic and the item measuring of the XP-style painter,
// free of widgets so that they can be checked as tables.

#include "platform/widgets/Graphics.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace qz {

// Moves red, green and blue of a plain colour p/100 of the way to 255
// (p at most 100), rounding half to even; a negative p darkens, clamped at 0.
TColor BlendToWhite(TColor color, int percent);
// Subtracts n from red and blue and n - 2 from green, each clamped to
// 0..255; a negative n lightens.
TColor ShadeDown(TColor color, int n);

// The system colours the derived set is made from, already plain.
struct XPSystemColors {
    TColor buttonFace = 0xC8D0D4;
    TColor highlight = 0x6A240A;
    TColor buttonShadow = 0x808080;
    TColor menuText = 0x000000;
};

// The painter's own colour properties (plain colours).
struct XPColorProperties {
    TColor color;
    TColor iconBackColor;
    TColor menuBarColor;
    TColor selectColor;
    TColor selectBorderColor;
    TColor selectFontColor;
    TColor disabledColor;
    TColor separatorColor;
    TColor checkedColor;
    TColor fontColor;
};

// The colours every drawing uses, recomputed before it.
struct XPDerivedColors {
    TColor itemBack;
    TColor iconColumn;
    TColor selectFill;
    TColor selectFrame;
    TColor selectedCaption;
    TColor checkedFill;
    TColor checkedFillSelected;
    TColor checkFrame;
    TColor menuBar;
    TColor disabled;
    TColor separator;
    TColor flatBorder;
    TColor flatShadow;
    TColor caption; // the font colour
};

// High colour is a screen depth above 15 bits per pixel.
inline bool IsHighColor(int depth) { return depth > 15; }

XPDerivedColors DeriveXPColors(const XPColorProperties &props, const XPSystemColors &system, bool useSystemColors,
                               bool highColor);

// What the measuring of one menu item looks at.
struct XPMeasureItem {
    QString caption;     // "-" or empty with separator: a separator
    QString shortcut;    // shortcut text, empty without one
    bool separator = false;
    QSize picture;       // (0, 0) without a picture
    bool barItem = false; // a top-level item of the owner's main menu
};

// The size an item asks for: text width + 5 (less the width of "&"), the
// picture (drop-down items at least iconWidth), +8 for bar items; a
// separator is 4 high, others the text height + 3/4 of it (rounded half to
// even), at least the picture height + 6.
QSize MeasureXPItem(const XPMeasureItem &item, const QFont &font, int iconWidth);

// The whiteness (BlendToWhite percent) of column `column` of a gradient
// fill counted from the icon side: 3 more per column within iconWidth + 5
// columns, 1 more after that, at most 96.
int XPGradientLevel(int column, int iconWidth);

// Which cell of a speed button's glyph strip is shown (0-based): the second
// when disabled, the third while the mouse is down, the fourth when down,
// each only when the strip has that many cells; the first otherwise.
int XPGlyphCell(int cells, bool enabled, bool mouseDown, bool down);

// Where a speed button's glyph and caption go: centred together in the
// client rectangle, the glyph on the side the layout names (left and
// right swapped when reading right to left), `spacing` between them when
// there is a caption.
enum class XPGlyphLayout { Left, Right, Top, Bottom };
struct XPGlyphPlace {
    QPoint glyph;
    QRect text;
};
XPGlyphPlace PlaceXPGlyph(const QRect &client, QSize glyph, QSize text, XPGlyphLayout layout, int spacing,
                          bool rightToLeft);

} // namespace qz
