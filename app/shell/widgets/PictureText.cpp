/*
 * Turns the text into a painter path and both fills and strokes it in one colour, leaving the
 * painter's state as it was.
 */
#include "app/shell/widgets/PictureText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace qz {

void drawThickText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                   const QColor &color)
{
    // The font must be sized in pixels: the outline is pixelSize() / 24, so 48 pixels give a pen 2
    // wide.
    QFont regular = font;
    regular.setBold(false);
    const QFontMetricsF metrics(regular);
    QPainterPath path;
    // addText wants the baseline, hence the ascent: box height 40, font height 20 and ascent 16
    // put it at top + 10 + 16.
    path.addText(box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2,
                 box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent(), regular, text);
    painter.save();
    // The outline adds about what the bold face adds to each stroke.
    painter.setPen(QPen(color, regular.pixelSize() / 24.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

} // namespace qz
