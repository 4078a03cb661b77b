#include "framework/controls/widgets/QzXPColors.h"

#include <QFontMetrics>
#include <algorithm>

namespace qz {

namespace {

int red(TColor c) { return c.value & 0xFF; }
int green(TColor c) { return (c.value >> 8) & 0xFF; }
int blue(TColor c) { return (c.value >> 16) & 0xFF; }
int clampByte(int v) { return std::clamp(v, 0, 255); }
TColor rgb(int r, int g, int b) { return TColor(clampByte(r) | (clampByte(g) << 8) | (clampByte(b) << 16)); }

// numerator / 100 rounded half to even (the numerator may be negative).
int roundPercent(int numerator)
{
    int q = numerator / 100;
    int r = numerator % 100;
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
    return channel + roundPercent((255 - channel) * percent);
}

} // namespace

TColor BlendToWhite(TColor color, int percent)
{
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
    d.flatBorder = highColor ? ShadeDown(s.buttonFace, 90) : s.buttonShadow;
    d.flatShadow = highColor ? ShadeDown(s.buttonFace, 76) : s.buttonShadow;
    return d;
}

QSize MeasureXPItem(const XPMeasureItem &item, const QFont &font, int iconWidth)
{
    const QFontMetrics fm(font);
    QString text = item.separator ? QString() : item.caption;
    if (!item.separator && !item.shortcut.isEmpty())
        text += item.shortcut + QStringLiteral("WWW");
    int width = fm.horizontalAdvance(text) + 5;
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

} // namespace qz
