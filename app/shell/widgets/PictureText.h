#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace qz {

// Draws `text` centred in `box` in the regular face of `font`, thickened by
// an outline of its own colour, so it reads as bold. The pictures of the
// splash and of 帐套选择 draw their titles this way: the bold face of the
// Chinese font is a second large font file, and loading it before the first
// window shows cost start-up time for nothing else.
void drawThickText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                   const QColor &color);

} // namespace qz
