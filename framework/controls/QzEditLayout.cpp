/*
 * Works out the frame lines, button and text area of a flat edit from plain rectangles, taking the
 * text's right limit from EditButtonRect() so that the two move together.
 */
#include "framework/controls/QzEditLayout.h"

#include <algorithm>

namespace qz {

QList<QRect> FrameLineRects(const QRect &r, TFrameStyle sides)
{
    QList<QRect> lines;
    if (r.width() < 1 || r.height() < 1)
        return lines;
    const int w = r.width();
    const int h = r.height();
    if (sides & fsTop)
        lines << QRect(r.left(), r.top(), w - 1, 1);
    if (sides & fsBottom)
        lines << QRect(r.left(), r.top() + h - 1, w - 1, 1);
    if (sides & fsLeft)
        lines << QRect(r.left(), r.top(), 1, h - 1);
    if (sides & fsRight)
        lines << QRect(r.left() + w - 1, r.top(), 1, h - 1);
    // In a rectangle one pixel wide the top and bottom lines have width 0 and drop out here.
    lines.removeIf([](const QRect &l) { return l.isEmpty(); });
    return lines;
}

QRect EditButtonRect(const EditGeometry &g)
{
    if (!g.buttonVisible || g.glyph.isEmpty())
        return {};
    QRect r = g.client;
    if (!g.singleBorder)
        r.adjust(0, 1, 0, -1);
    r.setLeft(g.client.left() + g.client.width() - g.glyph.width() - 3);
    return r;
}

QRect LinkEditTextRect(const EditGeometry &g)
{
    QRect r = g.client;
    // A disabled edit gives its text the full width, even while its button is visible.
    if (g.enabled && g.buttonVisible)
        r.setRight(r.right() - std::max(0, EditButtonRect(g).width() - 1));
    if (!g.singleBorder)
        r.adjust(2, 3, -1, 0);
    if (g.fillParent)
        r.setTop(r.top() + 2);
    return r;
}

} // namespace qz
