/*
 * Draws button faces, edges and frames, measures text, sends notices to sibling widgets and paints
 * bitmaps with one colour left out. Button faces go through DrawEdge to DrawFrame3D, which fills
 * one-pixel rectangles. The masked bitmap calls end in drawMasked, which settles the rectangles
 * and the key colour before MaskedCopy clears the matching pixels. Nothing is kept between calls
 * except the event type registered on first use.
 */
#include "framework/controls/widgets/QzDrawUtils.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextCodec>
#include <QWidget>
#include <cmath>
#include <utility>

namespace qz {

QRect DrawButtonFace(QPainter &p, const QRect &rect, bool down, const QPalette &pal)
{
    if (rect.isEmpty())
        return rect;
    p.fillRect(rect, pal.color(QPalette::Button));
    DrawEdge(p, rect, down, pal);
    // A face of 75 by 25 at (0, 0) leaves 73 by 23 at (1, 1) for the content.
    return rect.adjusted(1, 1, -1, -1);
}

QRect DrawButtonFace(QPainter &p, const QRect &rect, bool down)
{
    return DrawButtonFace(p, rect, down, QApplication::palette());
}

void DrawFrame3D(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    if (r.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // QRect's bottom() and right() are the last row and column inside the rectangle, so these
    // lines do not spill over. Being drawn last, they also take the top-right and bottom-left
    // corner pixels.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    p.restore();
}

void DrawEdge(QPainter &p, const QRect &rect, bool sunken, const QPalette &pal)
{
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    if (sunken)
        DrawFrame3D(p, rect, shadow, light);
    else
        DrawFrame3D(p, rect, light, shadow);
}

void PaintFlatBorder(QPainter &p, const QRect &r, bool useFaceColor, const QPalette &pal)
{
    const QColor c = pal.color(useFaceColor ? QPalette::Button : QPalette::Base);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 2), c);
    // The band starts one row above bottom() to stay inside: a height of 20 from row 0 has
    // bottom() 19, so rows 18 and 19 are filled.
    p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), c);
    p.fillRect(QRect(r.left(), r.top(), 2, r.height()), c);
    p.fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), c);
}

void PaintFlatBorder(QWidget *widget, QPainter &p, bool useFaceColor)
{
    PaintFlatBorder(p, widget->rect(), useFaceColor, widget->palette());
}

void PaintFrameLines(QPainter &p, const QRect &rect, TFrameStyle sides, const QColor &color)
{
    for (const QRect &line : FrameLineRects(rect, sides))
        p.fillRect(line, color);
}

void DrawTextInRect(QPainter &p, const QString &text, int length, int flags, const QRect &rect)
{
    p.drawText(rect, flags, length < 0 ? text : text.left(length));
}

int DBCSTextWidth(const QFont &font, const QString &text)
{
    const QFontMetrics fm(font);
    int width = 0;
    for (int i = 0; i < text.size(); ++i) {
        // Both halves are measured together and the index steps over the second. A surrogate
        // without its partner goes to the else branch and is measured alone.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            width += fm.horizontalAdvance(text.mid(i, 2));
            ++i;
        } else {
            width += fm.horizontalAdvance(text.at(i));
        }
    }
    return width;
}

int DBCSTextWidth(const QFont &font, const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    const QFontMetrics fm(font);
    int width = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        QByteArray one(1, bytes.at(i));
        // The bytes B0 A1 41 are taken as B0 A1 and then 41, so two widths are added.
        if (b > 160 && i + 1 < bytes.size()) {
            one.append(bytes.at(i + 1));
            ++i;
        }
        // Without a GBK codec the bytes are read as Latin-1, and a double-byte character then
        // counts as two characters.
        QString ch = codec ? codec->toUnicode(one) : QString::fromLatin1(one);
        if (ch.isEmpty()) // a lead byte with nothing after it
            ch = QChar(QChar::ReplacementCharacter);
        width += fm.horizontalAdvance(ch);
    }
    return width;
}

void SwapWords(quint16 &a, quint16 &b)
{
    std::swap(a, b);
}

TextMetrics GetFontMetrics(const QFont &font)
{
    const QFontMetrics fm(font);
    TextMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.height = fm.ascent() + fm.descent();
    // The em height is the font's size in pixels, also for a font sized in points.
    m.internalLeading = qMax(0, m.height - QFontInfo(font).pixelSize());
    m.externalLeading = fm.leading();
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    return m;
}

int LineHeightForCharHeight(int charHeight)
{
    // nearbyint follows the current rounding mode, by default half to even: 20 gives 22.5 and
    // becomes 22, where rounding half up would give 23.
    return int(std::nearbyint(charHeight * 9.0 / 8.0));
}

int FontLineHeight(const QFont &font)
{
    return LineHeightForCharHeight(GetFontMetrics(font).height);
}

int FontAveCharWidth(const QFont &font)
{
    return QFontMetrics(font).averageCharWidth();
}

QzNotifyEvent::QzNotifyEvent(int message, QWidget *sender, qintptr value)
    : QEvent(eventType()), m_message(message), m_sender(sender), m_value(value)
{
}

QEvent::Type QzNotifyEvent::eventType()
{
    // The static keeps one number for the whole run. Registering on each call would give every
    // event a different type, and receivers could not recognise it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void NotifySiblings(QWidget *control, int message, qintptr value)
{
    if (!control || !control->parentWidget())
        return;
    const auto siblings = control->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : siblings) {
        // sendEvent runs the receiver's handler before it returns, so the event can live on the
        // stack. Each sibling gets a fresh one, so accepting it in one does not carry over to the
        // next.
        QzNotifyEvent e(message, control, value);
        QCoreApplication::sendEvent(w, &e);
    }
}

QColor BottomLeftColor(const QImage &image)
{
    if (image.isNull())
        return {};
    return image.pixelColor(0, image.height() - 1);
}

QImage MaskedCopy(const QImage &image, const QColor &key)
{
    // With 32 bits per pixel a scan line can be read as QRgb values. The non-const scanLine()
    // below detaches the copy, so the caller's image stays unchanged even if it already had this
    // format.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison: with the key FF00FF, a pixel 80FF00FF is cleared just
    // like FFFF00FF.
    const QRgb k = key.rgb() & 0xFFFFFF;
    const int width = out.width();
    const int height = out.height();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            if ((line[x] & 0xFFFFFF) == k)
                line[x] = 0;
    }
    return out;
}

namespace {

bool isMonochrome(const QImage &image)
{
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

void drawMasked(QPainter &p, const QImage &image, MaskColor transparent, QRect source, QRect dest,
                bool keyFromSourceRect)
{
    if (image.isNull())
        return;
    if (source.width() < 1 || source.height() < 1)
        source = image.rect();
    // A missing size comes from the whole image, not from the source part: a 16 by 16 part of a 64
    // by 16 image would be stretched to a width of 64.
    if (dest.width() < 1)
        dest.setWidth(image.width());
    if (dest.height() < 1)
        dest.setHeight(image.height());
    const QImage part = source == image.rect() ? image : image.copy(source);
    if (transparent.mode == MaskColor::None) {
        p.drawImage(dest, part);
        return;
    }
    QColor key = transparent.color;
    // With a 32 by 16 image and a source of 16 by 16 at (16, 0), the key is pixel (16, 15) when
    // keyFromSourceRect is set and pixel (0, 15) otherwise.
    if (transparent.mode == MaskColor::Default) {
        if (isMonochrome(image))
            key = Qt::white;
        else
            key = BottomLeftColor(keyFromSourceRect ? part : image);
    }
    p.save();
    // Smooth scaling would blend kept pixels with the cleared ones beside them and soften the
    // edges of the shape. The save and restore around it give the caller's painter its own hint
    // back.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(dest, MaskedCopy(part, key));
    p.restore();
}

} // namespace

void StretchMaskedBitmap(QPainter &p, const QImage &image, MaskColor transparent, QRect source, QRect dest)
{
    drawMasked(p, image, transparent, source, dest, false);
}

void DrawMaskedBitmapRect(QPainter &p, int x, int y, MaskColor transparent, const QImage &image,
                          const QRect &source, int destWidth, int destHeight)
{
    StretchMaskedBitmap(p, image, transparent, source, QRect(x, y, destWidth, destHeight));
}

void GifDrawBitmapRect(QPainter &p, int x, int y, MaskColor transparent, const QImage &image,
                       const QRect &source, int destWidth, int destHeight)
{
    // An empty source is replaced here already because the default size below is taken from it;
    // left to drawMasked, a missing size would become that of the whole image.
    QRect src = source;
    if (src.width() < 1 || src.height() < 1)
        src = image.rect();
    // Without a given size the copy is drawn at its own size.
    const int w = destWidth < 1 ? src.width() : destWidth;
    const int h = destHeight < 1 ? src.height() : destHeight;
    drawMasked(p, image, transparent, src, QRect(x, y, w, h), true);
}

void GifDrawBitmap(QPainter &p, int x, int y, MaskColor transparent, const QImage &image)
{
    GifDrawBitmapRect(p, x, y, transparent, image, image.rect(), image.width(), image.height());
}

} // namespace qz
