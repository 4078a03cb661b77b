#pragma once

#include "framework/controls/QzEditLayout.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace qz {

// Small stateless drawing and measuring routines shared by the framework's
// controls and grids. Colours come from the palette handed in (the
// application's palette when none is given).

// Fills `rect` with the button-face colour and draws a one-pixel inner edge
// round it: raised (light top/left, shadow bottom/right) or sunken when
// `down`. Returns the rectangle inside the edge.
QRect DrawButtonFace(QPainter &p, const QRect &rect, bool down, const QPalette &pal);
QRect DrawButtonFace(QPainter &p, const QRect &rect, bool down);

// One-pixel 3-D frame: `topLeft` along top and left, `bottomRight` along
// bottom and right (the right and bottom lines lie inside the rectangle).
void DrawFrame3D(QPainter &p, const QRect &rect, const QColor &topLeft, const QColor &bottomRight);
// Raised or sunken one-pixel edge in the palette's light and shadow colours.
void DrawEdge(QPainter &p, const QRect &rect, bool sunken, const QPalette &pal);

// Fills a 2-pixel band along each side of `rect` with the button-face colour
// (useFaceColor) or the window colour: the flat look of a frameless control.
void PaintFlatBorder(QPainter &p, const QRect &rect, bool useFaceColor, const QPalette &pal);
void PaintFlatBorder(QWidget *widget, QPainter &p, bool useFaceColor);

// The flat frame's one-pixel lines over `rect` on the chosen sides
// (FrameLineRects).
void PaintFrameLines(QPainter &p, const QRect &rect, TFrameStyle sides, const QColor &color);

// Formatted text drawing: `length` characters of `text` (all when negative)
// in `rect` with the Qt alignment/text flags in `flags`.
void DrawTextInRect(QPainter &p, const QString &text, int length, int flags, const QRect &rect);

// Width of a text as the sum of its characters' widths (a surrogate pair is
// one character).
int DBCSTextWidth(const QFont &font, const QString &text);
// The same over GBK bytes from an old file: a byte above 160 is taken with
// the byte after it as one double-byte character; a lead byte standing alone
// at the end is measured by itself.
int DBCSTextWidth(const QFont &font, const QByteArray &gbkBytes);

void SwapWords(quint16 &a, quint16 &b);

// The text metrics of a font as measured on the screen.
struct TextMetrics {
    int height = 0;          // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0; // space above the characters inside the height
    int externalLeading = 0; // space the font suggests between lines
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};
TextMetrics GetFontMetrics(const QFont &font);
// Character height + height / 8, rounded half to even (12 -> 14).
int FontLineHeight(const QFont &font);
int LineHeightForCharHeight(int charHeight);
int FontAveCharWidth(const QFont &font);

inline int RectWidth(const QRect &r) { return r.width(); }
inline int RectHeight(const QRect &r) { return r.height(); }
inline int Max(int a, int b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }

// Framework notices sent to a control's siblings (enable, mouse enter,
// mouse leave). A control that wants them handles QzNotifyEvent.
enum QzNotice : int {
    QzNoticeEnabled = 0x400 + 102,
    QzNoticeMouseEnter = 0x400 + 103,
    QzNoticeMouseLeave = 0x400 + 104,
};

class QzNotifyEvent : public QEvent {
public:
    QzNotifyEvent(int message, QWidget *sender, qintptr value);
    static QEvent::Type eventType();
    int message() const { return m_message; }
    QWidget *sender() const { return m_sender; }
    qintptr value() const { return m_value; }

private:
    int m_message;
    QWidget *m_sender;
    qintptr m_value;
};

// Sends the notice to every widget child of the control's parent (the
// control included, as the old broadcast did), with the control as sender.
void NotifySiblings(QWidget *control, int message, qintptr value);

// Transparent colour of a masked drawing.
struct MaskColor {
    enum Mode { None, Default, Color };
    Mode mode = Default;
    QColor color;
    static MaskColor none() { return {None, {}}; }
    static MaskColor bottomLeft() { return {Default, {}}; }
    static MaskColor of(const QColor &c) { return {Color, c}; }
};

// Colour of the bottom-left pixel (the usual transparent colour).
QColor BottomLeftColor(const QImage &image);

// Draws `source` (the whole image when empty or smaller than one pixel)
// stretched onto `dest` (a width or height below 1 takes the image's) with
// every pixel of the transparent colour left out. A monochrome image always
// uses white as its default transparent colour.
void StretchMaskedBitmap(QPainter &p, const QImage &image, MaskColor transparent, QRect source, QRect dest);
void DrawMaskedBitmapRect(QPainter &p, int x, int y, MaskColor transparent, const QImage &image,
                          const QRect &source, int destWidth, int destHeight);
// Like DrawMaskedBitmapRect, but the default colour is taken from the
// bottom-left pixel of the source rectangle, not of the whole image.
void GifDrawBitmapRect(QPainter &p, int x, int y, MaskColor transparent, const QImage &image,
                       const QRect &source, int destWidth, int destHeight);
void GifDrawBitmap(QPainter &p, int x, int y, MaskColor transparent, const QImage &image);

// The image with every pixel of `key` made fully transparent.
QImage MaskedCopy(const QImage &image, const QColor &key);

} // namespace qz
