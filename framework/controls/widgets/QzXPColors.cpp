/*
 * Computes the colours, item sizes and glyph positions of the XP look as plain functions without
 * shared state. DeriveXPColors mixes the set used for drawing through BlendToWhite and ShadeDown,
 * which work channel by channel on packed colours. The measuring and placing functions use integer
 * arithmetic, and their rounding decides single pixels, so a change there shifts the drawing.
 */
#include "framework/controls/widgets/QzXPColors.h"

#include <QFontMetrics>
#include <algorithm>

namespace qz {

namespace {

// Red is the lowest byte and blue the third: 0x6A240A has red 10, green 36 and blue 106.
int red(TColor c) { return c.value & 0xFF; }
int green(TColor c) { return (c.value >> 8) & 0xFF; }
int blue(TColor c) { return (c.value >> 16) & 0xFF; }
int clampByte(int v) { return std::clamp(v, 0, 255); }
// Clamping before the shift keeps a channel outside 0 to 255 from spilling into its neighbour.
TColor rgb(int r, int g, int b) { return TColor(clampByte(r) | (clampByte(g) << 8) | (clampByte(b) << 16)); }

// numerator / 100 rounded half to even (the numerator may be negative).
int roundPercent(int numerator)
{
    int q = numerator / 100;
    int r = numerator % 100;
    // Division truncates towards zero, so a negative remainder is turned into a floor with a
    // remainder of 0 to 99. For -150 this gives q = -2 and r = 50; -2 is even and stays.
    if (r < 0) {
        r += 100;
        --q;
    }
    if (r > 50 || (r == 50 && (q & 1)))
        ++q;
    return q;
}

int blendChannel(int channel, int percent)
{
    // Channel 100 at 50 percent: 155 * 50 = 7750 is a tie at 77, which is odd, so 78 is added and
    // the result is 178.
    return channel + roundPercent((255 - channel) * percent);
}

} // namespace

TColor BlendToWhite(TColor color, int percent)
{
    // Above 100 the channels would pass 255; a negative percent is let through and darkens.
    percent = std::min(percent, 100);
    return rgb(blendChannel(red(color), percent), blendChannel(green(color), percent),
               blendChannel(blue(color), percent));
}

TColor ShadeDown(TColor color, int n)
{
    return rgb(red(color) - n, green(color) - (n - 2), blue(color) - n);
}

XPDerivedColors DeriveXPColors(const XPColorProperties &p, const XPSystemColors &s, bool useSystemColors,
                               bool highColor)
{
    XPDerivedColors d;
    const TColor white = clWhite;
    // On low colour most tints give way to white or to the unblended colour, as a blend would need
    // shades the screen lacks.
    if (useSystemColors) {
        d.itemBack = highColor ? BlendToWhite(s.buttonFace, 86) : white;
        d.iconColumn = highColor ? BlendToWhite(s.buttonFace, 16) : s.buttonFace;
        d.selectFill = highColor ? BlendToWhite(s.highlight, 68) : white;
        d.selectFrame = s.highlight;
        d.caption = s.menuText;
        d.selectedCaption = s.menuText;
        d.checkedFill = highColor ? BlendToWhite(s.highlight, 80) : white;
        d.checkedFillSelected = highColor ? BlendToWhite(s.highlight, 50) : white;
        d.checkFrame = s.highlight;
        d.menuBar = s.buttonFace;
        d.disabled = highColor ? BlendToWhite(s.buttonShadow, 10) : s.buttonShadow;
        d.separator = highColor ? BlendToWhite(s.buttonShadow, 25) : s.buttonShadow;
    } else {
        d.itemBack = p.color;
        d.iconColumn = p.iconBackColor;
        d.selectFill = highColor ? BlendToWhite(p.selectColor, 68) : p.selectColor;
        d.selectFrame = p.selectBorderColor;
        d.caption = p.fontColor;
        d.selectedCaption = p.selectFontColor;
        d.checkedFill = highColor ? BlendToWhite(p.selectColor, 80) : white;
        d.checkedFillSelected = highColor ? BlendToWhite(p.selectColor, 50) : clSilver;
        d.checkFrame = p.checkedColor;
        d.menuBar = p.menuBarColor;
        d.disabled = p.disabledColor;
        d.separator = p.separatorColor;
    }
    // Both flat colours come from the system's button colours even when the painter's own
    // properties are used. The default face (212, 208, 200) shaded by 90 gives (122, 120, 110).
    d.flatBorder = highColor ? ShadeDown(s.buttonFace, 90) : s.buttonShadow;
    d.flatShadow = highColor ? ShadeDown(s.buttonFace, 76) : s.buttonShadow;
    return d;
}

QSize MeasureXPItem(const XPMeasureItem &item, const QFont &font, int iconWidth)
{
    const QFontMetrics fm(font);
    QString text = item.separator ? QString() : item.caption;
    // The three W's reserve the space between caption and shortcut; only their width matters here.
    if (!item.separator && !item.shortcut.isEmpty())
        text += item.shortcut + QStringLiteral("WWW");
    int width = fm.horizontalAdvance(text) + 5;
    // One ampersand is taken off, however many the text holds.
    if (text.contains(QLatin1Char('&')))
        width -= fm.horizontalAdvance(QLatin1Char('&'));
    width += item.barItem ? item.picture.width() : std::max(item.picture.width(), iconWidth);
    if (item.barItem)
        width += 8;
    if (item.separator)
        return {width, 4};
    const int th = fm.height();
    // th * 0.75 rounded half to even: (3 th) / 4 with ties to even.
    int quarter = 3 * th / 4;
    const int rest = 3 * th % 4;
    if (rest > 2 || (rest == 2 && (quarter & 1)))
        ++quarter;
    const int height = std::max(th + quarter, item.picture.height() + 6);
    return {width, height};
}

int XPGradientLevel(int column, int iconWidth)
{
    // With iconWidth 20 the steep part is 25 columns: column 10 gives 30, column 30 gives 75 + 5 =
    // 80, and the cap of 96 is reached at column 46.
    const int steep = iconWidth + 5;
    const int k = 3 * std::min(column, steep) + std::max(0, column - steep);
    return std::clamp(k, 0, 96);
}

int XPGlyphCell(int cells, bool enabled, bool mouseDown, bool down)
{
    int cell = 0;
    if (!enabled)
        cell = 1;
    else if (mouseDown)
        cell = 2;
    else if (down)
        cell = 3;
    // A missing cell falls back to the first one, not to the next lower: two cells with the mouse
    // down show cell 0.
    return cell < cells ? cell : 0;
}

XPGlyphPlace PlaceXPGlyph(const QRect &client, QSize glyph, QSize text, XPGlyphLayout layout, int spacing,
                          bool rightToLeft)
{
    if (rightToLeft) {
        if (layout == XPGlyphLayout::Left)
            layout = XPGlyphLayout::Right;
        else if (layout == XPGlyphLayout::Right)
            layout = XPGlyphLayout::Left;
    }
    const bool hasText = !text.isEmpty();
    const bool hasGlyph = !glyph.isEmpty();
    const int gap = hasText && hasGlyph ? spacing : 0;
    // A default QSize is (-1, -1); without this reset it would shorten the total by a pixel.
    if (!hasText)
        text = QSize(0, 0);
    if (!hasGlyph)
        glyph = QSize(0, 0);
    const int w = client.width(), h = client.height();
    QPoint g;
    QPoint t;
    if (layout == XPGlyphLayout::Left || layout == XPGlyphLayout::Right) {
        const int total = glyph.width() + gap + text.width();
        // In a 100 x 30 client, a 16 x 16 glyph, a gap of 4 and a 40 x 13 text take 60, so the
        // glyph starts at 20 and the text at 40. Across, the halves round up: glyph y is 7, text y
        // is 9. Contents wider than the client give a negative start and overhang both sides.
        const int start = (w - total) / 2;
        g.setY((h - glyph.height() + 1) / 2);
        t.setY((h - text.height() + 1) / 2);
        if (layout == XPGlyphLayout::Left) {
            g.setX(start);
            t.setX(start + glyph.width() + gap);
        } else {
            t.setX(start);
            g.setX(start + text.width() + gap);
        }
    } else {
        const int total = glyph.height() + gap + text.height();
        const int start = (h - total) / 2;
        g.setX((w - glyph.width() + 1) / 2);
        t.setX((w - text.width() + 1) / 2);
        if (layout == XPGlyphLayout::Top) {
            g.setY(start);
            t.setY(start + glyph.height() + gap);
        } else {
            t.setY(start);
            g.setY(start + text.height() + gap);
        }
    }
    return {client.topLeft() + g, QRect(client.topLeft() + t, text)};
}

} // namespace qz
