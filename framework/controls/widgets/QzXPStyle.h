#pragma once

#include <QPointer>
#include <QProxyStyle>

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

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                            const QWidget *w) const override;
    QSize sizeFromContents(ContentsType ct, const QStyleOption *opt, const QSize &size,
                           const QWidget *w) const override;
    int pixelMetric(PixelMetric pm, const QStyleOption *opt, const QWidget *w) const override;

private:
    bool owns(const QWidget *w) const;
    bool leftAlone(const QStyleOption *opt, const QWidget *w, bool measuring = false) const;
    void drawMenuItem(const QStyleOptionMenuItem *o, QPainter *p, const QWidget *w) const;
    void drawBarItem(const QStyleOptionMenuItem *o, QPainter *p, const QWidget *w) const;
    void drawPicture(QPainter *p, const QIcon &icon, const QRect &column, int top, bool selected, bool enabled,
                     bool checked, bool dropDown, const XPDerivedColors &c, bool high, bool rtl) const;
    void drawToolButton(const QStyleOptionToolButton *o, QPainter *p, const QWidget *w) const;
    // Part of the control painter; true when drawn.
    bool drawControlFrame(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    bool drawControlShape(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    bool drawComplexShape(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p, const QWidget *w) const;
    bool trueStyle(const QWidget *w) const;

    QPointer<TQZXPMenu> m_painter;
};

} // namespace qz
