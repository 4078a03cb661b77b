#pragma once

#include "framework/controls/widgets/QzXPColors.h"
#include "platform/widgets/Graphics.h"

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QProxyStyle>
#include <optional>

class QStyleOptionMenuItem;
class QStyleOptionToolButton;

namespace qz {

class TQZXPMenu;
struct XPDerivedColors;

// The style the XP painter gives to the widgets it hooks: menu bar items,
// drop-down items and menu frames, tool-bar buttons, and the controls of
// the control painter, drawn in the painter's colours. Anything it does not
// own (an action or control with Tag 999, a negative Tag, a detached
// painter) goes to the application's style.
class XPStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit XPStyle(TQZXPMenu *painter);
    // After this the style only passes on to the base style.
    void detach() { m_painter = nullptr; }
    // Whether the painter draws `w` now: hooked, active, and not a negative Tag.
    bool paints(const QWidget *w) const;
    // The bevel colours of a panel of colour `c`: lightened and shaded 60.
    static QColor bevelLight(const QColor &c);
    static QColor bevelDark(const QColor &c);

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                            const QWidget *w) const override;
    QSize sizeFromContents(ContentsType ct, const QStyleOption *opt, const QSize &size,
                           const QWidget *w) const override;
    int pixelMetric(PixelMetric pm, const QStyleOption *opt, const QWidget *w) const override;
    QRect subElementRect(SubElement se, const QStyleOption *opt, const QWidget *w) const override;

private:
    bool owns(const QWidget *w) const;
    bool leftAlone(const QStyleOption *opt, const QWidget *w, bool measuring = false) const;
    void drawMenuItem(const QStyleOptionMenuItem *o, QPainter *p, const QWidget *w) const;
    void drawBarItem(const QStyleOptionMenuItem *o, QPainter *p, const QWidget *w) const;
    void drawPicture(QPainter *p, const QIcon &icon, const QRect &column, int top, bool selected, bool enabled,
                     bool checked, bool dropDown, const XPDerivedColors &c, bool high, bool rtl) const;
    void drawBarPicture(QPainter *p, const QIcon &icon, const QPoint &at, bool selected, bool enabled,
                        const XPDerivedColors &c, bool high) const;
    void fillIconStrip(QPainter *p, const QRect &area, const QRect &menu, bool rtl, const XPDerivedColors &c,
                       bool high, const QWidget *w) const;
    void drawFlatMenuBorder(QPainter *p, const QRect &r, bool rtl, const XPDerivedColors &c, bool high,
                            const QWidget *w) const;
    // The caption with four extra passes one pixel apart, each darker than
    // the fill it lands on (`under`): the embossed look of default items.
    void drawEmbossed(QPainter *p, const QRect &r, int flags, const QString &text, TColor under) const;
    void drawToolButton(const QStyleOptionToolButton *o, QPainter *p, const QWidget *w) const;
    void drawSpeedButtonFace(const QStyleOptionToolButton *o, QPainter *p, const QWidget *w,
                             const XPDerivedColors &c, bool hot, bool mouseDown, bool down) const;
    // A speed or bitmap button's glyph and caption, centred together in
    // `rect` on the side the layout (or the widget's "Layout") names.
    struct GlyphFace {
        QRect rect;
        QIcon icon;
        QSize iconSize;
        bool iconOnly = false;
        QString text;
        QFont font;
        XPGlyphLayout layout = XPGlyphLayout::Left;
        bool rightToLeft = false;
        bool enabled = true, hot = false, mouseDown = false, down = false;
        std::optional<TColor> embossOver; // a default button's caption, embossed over this fill
    };
    void drawGlyphFace(const GlyphFace &g, QPainter *p, const QWidget *w, const XPDerivedColors &c) const;
    // Part of the control painter; true when drawn.
    bool drawControlFrame(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    bool drawControlShape(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    bool drawComplexShape(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p, const QWidget *w) const;
    bool trueStyle(const QWidget *w) const;

    QPointer<TQZXPMenu> m_painter;
};

} // namespace qz
