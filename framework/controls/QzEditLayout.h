#pragma once

#include <QFlags>
#include <QList>
#include <QRect>
#include <QSize>

namespace qz {

// Sides on which a flat control draws its frame lines.
enum FrameSide { fsTop = 0x1, fsBottom = 0x2, fsLeft = 0x4, fsRight = 0x8 };
Q_DECLARE_FLAGS(TFrameStyle, FrameSide)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFrameStyle)
constexpr TFrameStyle AllFrameSides = TFrameStyle(fsTop | fsBottom | fsLeft | fsRight);

// The one-pixel lines of a flat frame over `r`, as filled rectangles: the
// top and bottom lines stop one pixel short of the right edge, the left and
// right lines one pixel above the bottom, so the bottom-right corner pixel
// stays free.
QList<QRect> FrameLineRects(const QRect &r, TFrameStyle sides);

// What decides where a flat edit puts its text and its button.
struct EditGeometry {
    QRect client;               // the edit's client area
    bool singleBorder = false;  // the edit draws a 3-D border (no frame lines)
    bool enabled = true;
    bool buttonVisible = false;
    QSize glyph;                // the button's picture; empty: no picture
    bool fillParent = false;    // the edit fills its parent
};

// The button at the right end: empty when hidden or without a picture; else
// the client height (one pixel less at top and bottom without a border) and
// the picture's width plus 3.
QRect EditButtonRect(const EditGeometry &g);

// Where an edit with a button writes its text: the client area without the
// button (the text may run one pixel under it), 3 down, 2 in from the left
// and 1 from the right without a border, and 2 further down when it fills
// its parent.
QRect LinkEditTextRect(const EditGeometry &g);

} // namespace qz
