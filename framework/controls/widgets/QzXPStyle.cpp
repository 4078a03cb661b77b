/*
 * Paints menus, menu bars, tool-bar buttons and other hooked controls in the colours of a
 * TQZXPMenu, and passes the rest to the base style. Qt calls the overrides, which first ask owns,
 * paints or leftAlone whether the widget or item is theirs, then pick a drawing helper or fall
 * through to QProxyStyle. The helpers use m_painter without testing it, so they may only be
 * reached after one of those checks. Measuring and painting both read IconWidth, captionFont and
 * FlatMenu from the painter, and have to change together or items no longer fit their contents.
 */
#include "framework/controls/widgets/QzXPStyle.h"

#include "framework/controls/widgets/QzXPMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace qz {

namespace {

QColor qc(TColor c)
{
    return ColorToQColor(c);
}

// The action an item option stands for: by its place once laid out, else
// by its caption. While measuring only the caption serves (asking for a
// place would lay the menu out again).
const QAction *actionOf(const QStyleOptionMenuItem *o, const QWidget *w, bool byPlace)
{
    // Qt joins caption and shortcut with a tab, so "Open\tCtrl+O" is compared as "Open".
    const QString caption = o->text.section(QLatin1Char('\t'), 0, 0);
    if (auto *menu = qobject_cast<const QMenu *>(w)) {
        const QList<QAction *> actions = menu->actions();
        // Place is tried before caption because two items may share a caption but not a rectangle.
        for (QAction *a : actions)
            if (byPlace && a->isVisible() && menu->actionGeometry(a) == o->rect)
                return a;
        // Of several visible items with the same caption the first one answers. Separators are
        // skipped, so their text cannot stand in for an item's.
        for (QAction *a : actions)
            if (a->isVisible() && !a->isSeparator() && a->text() == caption)
                return a;
    } else if (auto *bar = qobject_cast<const QMenuBar *>(w)) {
        const QList<QAction *> actions = bar->actions();
        for (QAction *a : actions)
            if (byPlace && a->isVisible() && bar->actionGeometry(a) == o->rect)
                return a;
        for (QAction *a : actions)
            if (a->isVisible() && a->text() == caption)
                return a;
    }
    // Null means no action was found or the widget is neither a menu nor a menu bar; leftAlone
    // then treats the item as one to paint.
    return nullptr;
}

// A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and height, so
// both are cut by one: a 10-wide r is framed on columns 0 to 9. Saving the painter keeps the
// caller's pen and brush.
void frameRect(QPainter *p, const QRect &r, const QColor &color)
{
    p->save();
    p->setPen(color);
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

} // namespace

// With no base style given, QProxyStyle falls back on the application's style. The painter is held
// by a QPointer, which turns null when the painter is destroyed, and owns then answers false.
XPStyle::XPStyle(TQZXPMenu *painter) : QProxyStyle(), m_painter(painter)
{
}

// The order of the tests matters: the painter is checked before it is called, and the widget
// before it is handed to isHooked.
bool XPStyle::owns(const QWidget *w) const
{
    return m_painter && m_painter->Active() && w && m_painter->isHooked(w);
}

// Narrower than owns: a hooked widget with Tag -1 is owned but not painted, while Tag 0 and above
// is both.
bool XPStyle::paints(const QWidget *w) const
{
    return owns(w) && XPTagOf(w) >= 0;
}

QColor XPStyle::bevelLight(const QColor &c)
{
    return qc(BlendToWhite(QColorToColor(c), 60));
}

QColor XPStyle::bevelDark(const QColor &c)
{
    return qc(ShadeDown(QColorToColor(c), 60));
}

// True sends the item to the base style. Options that are not menu items, and items whose action
// is not found, count as ours once the widget is owned. `measuring` rules out the lookup by place,
// which would ask for the layout that is just being computed.
bool XPStyle::leftAlone(const QStyleOption *opt, const QWidget *w, bool measuring) const
{
    if (!owns(w))
        return true;
    if (auto *o = qstyleoption_cast<const QStyleOptionMenuItem *>(opt))
        if (const QAction *a = actionOf(o, w, !measuring))
            return XPTagOf(a) == XPTagLeaveAlone;
    return false;
}

int XPStyle::pixelMetric(PixelMetric pm, const QStyleOption *opt, const QWidget *w) const
{
    // The casts accept a null widget and simply fail, so a metric asked without a widget falls
    // through to the base style.
    if ((qobject_cast<const QMenu *>(w) || qobject_cast<const QMenuBar *>(w)) && owns(w)) {
        switch (pm) {
        // At the left and top the 3 pixels are the frame and two of ring; at the right and bottom
        // they are the frame and two of shadow. fillIconStrip reads this value to find where the
        // items begin.
        case PM_MenuPanelWidth:
            // A flat menu's border holds the frame, the inner ring and the
            // two-pixel shadow.
            return m_painter->FlatMenu ? 3 : 1;
        // fillIconStrip allows only for the panel width, so a margin here would push the items'
        // icon columns out of line with the strip painted behind them.
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuBarPanelWidth:
        case PM_MenuBarVMargin:
        case PM_MenuBarHMargin:
        case PM_MenuBarItemSpacing:
            return 0;
        default:
            break;
        }
    }
    // Both width and height give the same extent, which makes the mark square. The cast limits
    // this to real check boxes and radio buttons; indicators drawn for other widgets, such as item
    // views, keep the base size.
    if ((pm == PM_IndicatorWidth || pm == PM_IndicatorHeight || pm == PM_ExclusiveIndicatorWidth
         || pm == PM_ExclusiveIndicatorHeight)
        && (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) && paints(w))
        return QProxyStyle::pixelMetric(PM_ScrollBarExtent, opt, w); // the mark's square: a thumb wide
    // The larger value wins: a base width of 1 becomes 2, while 3 stays 3.
    if (pm == PM_DefaultFrameWidth && qobject_cast<const QTextEdit *>(w) && owns(w) && XPTagOf(w) >= 0)
        return std::max(2, QProxyStyle::pixelMetric(pm, opt, w)); // a rich edit's border is at least 2
    return QProxyStyle::pixelMetric(pm, opt, w);
}

// Only the top of the mark is moved; its size and horizontal place stay as the base style gave
// them.
QRect XPStyle::subElementRect(SubElement se, const QStyleOption *opt, const QWidget *w) const
{
    QRect r = QProxyStyle::subElementRect(se, opt, w);
    const bool check = se == SE_CheckBoxIndicator && qobject_cast<const QCheckBox *>(w);
    const bool radio = se == SE_RadioButtonIndicator && qobject_cast<const QRadioButton *>(w);
    if ((check || radio) && paints(w)) {
        // Centred in the height less 3 (radio: 4) pixels at top and bottom.
        const int margin = check ? 3 : 4;
        // For a check box 23 high with a 13-pixel mark, room is 23 - 6 = 17 and the mark starts 3
        // + (17 - 13) / 2 = 5 below the top. A mark taller than the room makes the last term
        // negative and moves up into the margin.
        const int room = opt->rect.height() - 2 * margin;
        r.moveTop(opt->rect.top() + margin + (room - r.height()) / 2);
    }
    return r;
}

// The size Qt proposes is ignored for painted items. An item left alone must be measured by the
// base style too, since that style will also draw it.
QSize XPStyle::sizeFromContents(ContentsType ct, const QStyleOption *opt, const QSize &size, const QWidget *w) const
{
    if ((ct == CT_MenuItem || ct == CT_MenuBarItem) && !leftAlone(opt, w, true)) {
        const auto *o = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
        if (o) {
            XPMeasureItem item;
            item.separator = o->menuItemType == QStyleOptionMenuItem::Separator;
            item.caption = o->text.section(QLatin1Char('\t'), 0, 0);
            item.shortcut = o->text.section(QLatin1Char('\t'), 1);
            item.barItem = ct == CT_MenuBarItem;
            // actualSize may return less than 16 by 16 but not more. The drawing code makes the
            // same request, so the measured and the drawn picture agree.
            if (!o->icon.isNull())
                item.picture = o->icon.actualSize(QSize(16, 16));
            QSize s = MeasureXPItem(item, m_painter->captionFont(), m_painter->IconWidth);
            if (o->menuItemType == QStyleOptionMenuItem::SubMenu)
                s.rwidth() += 12; // room for the sub-menu arrow
            return s;
        }
    }
    return QProxyStyle::sizeFromContents(ct, opt, size, w);
}

void XPStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    // A widget that is not owned goes straight to the base style. Menu parts are tried first, then
    // drawControlFrame, whose false answer also leads to the base style.
    if (owns(w)) {
        if (pe == PE_PanelMenu && qobject_cast<const QMenu *>(w)) {
            const XPDerivedColors c = m_painter->RefreshColors(w);
            p->fillRect(opt->rect, qc(c.itemBack));
            fillIconStrip(p, opt->rect, opt->rect, w->layoutDirection() == Qt::RightToLeft, c, IsHighColor(w->depth()), w);
            return;
        }
        if (pe == PE_FrameMenu && qobject_cast<const QMenu *>(w)) {
            const XPDerivedColors c = m_painter->RefreshColors(w);
            // The frame's option carries no direction; the menu's is taken.
            const bool rtl = w->layoutDirection() == Qt::RightToLeft;
            // The flat border takes the whole widget rectangle, because its shadow is placed from
            // the menu's outer edges.
            if (m_painter->FlatMenu)
                drawFlatMenuBorder(p, w->rect(), rtl, c, IsHighColor(w->depth()), w);
            else
                frameRect(p, opt->rect, qc(c.separator).darker(130));
            return;
        }
        if (pe == PE_PanelMenuBar && qobject_cast<const QMenuBar *>(w)) {
            p->fillRect(opt->rect, qc(m_painter->RefreshColors(w).menuBar));
            return;
        }
        if (drawControlFrame(pe, opt, p, w))
            return;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
}

void XPStyle::drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    // leftAlone includes the owns test, so m_painter is valid throughout this block.
    if (!leftAlone(opt, w)) {
        const auto *o = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
        if (ce == CE_MenuItem && o) {
            drawMenuItem(o, p, w);
            return;
        }
        if (ce == CE_MenuBarItem && o) {
            drawBarItem(o, p, w);
            return;
        }
        // The same colour as the bar's panel and its unselected items, so the space beside the
        // last item shows no seam.
        if (ce == CE_MenuBarEmptyArea) {
            p->fillRect(opt->rect, qc(m_painter->RefreshColors(w).menuBar));
            return;
        }
        if (ce == CE_MenuEmptyArea)
            return; // the panel is filled already
        if (drawControlShape(ce, opt, p, w))
            return;
    }
    QProxyStyle::drawControl(ce, opt, p, w);
}

void XPStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                                 const QWidget *w) const
{
    if (owns(w)) {
        // Only a button sitting directly on a tool bar takes this path; owned buttons elsewhere
        // are offered to drawComplexShape. owns has already ruled out a null w.
        if (cc == CC_ToolButton && qobject_cast<const QToolBar *>(w->parentWidget())) {
            drawToolButton(qstyleoption_cast<const QStyleOptionToolButton *>(opt), p, w);
            return;
        }
        if (drawComplexShape(cc, opt, p, w))
            return;
    }
    QProxyStyle::drawComplexControl(cc, opt, p, w);
}

// `area` is what gets painted, while `menu` is the full menu rectangle from which the column is
// counted. The two differ when the flat border leaves out its shadow.
void XPStyle::fillIconStrip(QPainter *p, const QRect &area, const QRect &menu, bool rtl, const XPDerivedColors &c,
                            bool high, const QWidget *w) const
{
    // The items' icon columns start inside the menu's border; the strip
    // runs from the border's outer edge to the column's inner side.
    const int fw = pixelMetric(PM_MenuPanelWidth, nullptr, w);
    const int iw = m_painter->IconWidth;
    if (high && m_painter->Gradient) {
        // The gradient is counted from the first pixel of the items, just as drawMenuItem counts
        // it, so border and items join without a step. With a border of 3 in a menu starting at 0,
        // x = 0 to 2 are held at level position 0, x = 3 is position 0 and x = 10 is position 7.
        for (int x = area.left(); x <= area.right(); ++x) {
            const int column = rtl ? menu.right() - fw - x : x - menu.left() - fw;
            p->fillRect(QRect(x, area.top(), 1, area.height()),
                        qc(BlendToWhite(c.iconColumn, XPGradientLevel(std::max(0, column), iw))));
        }
        return;
    }
    // QRect edges are inclusive, hence the ones: a menu at 0 with border 3 and IconWidth 24 gets a
    // strip from 0 to 26, 27 pixels wide. The min and max keep it inside `area`.
    QRect strip = area;
    if (rtl)
        strip.setLeft(std::max(area.left(), menu.right() - fw - iw + 1));
    else
        strip.setRight(std::min(area.right(), menu.left() + fw + iw - 1));
    p->fillRect(strip, qc(c.iconColumn));
}

void XPStyle::drawFlatMenuBorder(QPainter *p, const QRect &r, bool rtl, const XPDerivedColors &c, bool high,
                                 const QWidget *w) const
{
    // The inner ring in the item background with the icon strip continued
    // through it; the frame leaves two pixels at the right and bottom for
    // the shadow, whose outer corners stay button face.
    p->fillRect(r, qc(c.itemBack));
    fillIconStrip(p, r.adjusted(0, 0, -2, -2), r, rtl, c, high, w);
    // For a 100 by 80 menu at 0,0 the frame spans 0 to 97 and 0 to 77. The shadow takes columns 98
    // and 99 from y = 2 down, and rows 78 and 79 from x = 2 on. The two corners it skips still
    // hold the item background, so they are filled with the face colour last.
    const QRect frame(r.left(), r.top(), r.width() - 2, r.height() - 2);
    frameRect(p, frame, qc(c.flatBorder));
    const QColor shadow = qc(c.flatShadow);
    p->fillRect(QRect(r.right() - 1, r.top() + 2, 2, r.height() - 2), shadow);
    p->fillRect(QRect(r.left() + 2, r.bottom() - 1, r.width() - 2, 2), shadow);
    const QColor face = w->palette().color(QPalette::Button);
    p->fillRect(QRect(r.right() - 1, r.top(), 2, 2), face);
    p->fillRect(QRect(r.left(), r.bottom() - 1, 2, 2), face);
}

void XPStyle::drawEmbossed(QPainter *p, const QRect &r, int flags, const QString &text, TColor under) const
{
    // Right, down, diagonal and two down-right; drawn without smoothing so
    // that each pass is its own colour.
    static const struct {
        int dx, dy, shade;
    } passes[] = {{1, 0, 30}, {0, 1, 30}, {1, 1, 40}, {2, 2, 60}};
    p->save();
    QFont font = p->font();
    font.setStyleStrategy(QFont::NoAntialias);
    p->setFont(font);
    // Runs backwards so that the farthest pass, offset 2,2 with shade 60, lies at the bottom and
    // the nearer ones cover it. The caller draws the real caption on top afterwards.
    for (int i = 3; i >= 0; --i) {
        p->setPen(qc(ShadeDown(under, passes[i].shade)));
        p->drawText(r.translated(passes[i].dx, passes[i].dy), flags, text);
    }
    p->restore();
}

void XPStyle::drawPicture(QPainter *p, const QIcon &icon, const QRect &column, int top, bool selected, bool enabled,
                          bool checked, bool dropDown, const XPDerivedColors &c, bool high, bool rtl) const
{
    const QSize size = icon.actualSize(QSize(16, 16));
    const int iw = m_painter->IconWidth;
    int x;
    // A narrower picture is centred and then moved one pixel left, in either reading direction: 16
    // in a column of 24 starts at 4 - 1 = 3. One that fills the column is set in from its leading
    // edge instead.
    if (size.width() < iw)
        x = column.left() + (iw - size.width()) / 2 - 1;
    else
        x = rtl ? column.right() - 2 - size.width() : column.left() + 2;
    const QPoint at(x, top);
    // Disabled is tested first, so a selected or checked item that is disabled still shows the
    // grayed picture.
    if (!enabled) {
        p->drawPixmap(at, m_painter->picture(icon, size, TQZXPMenu::PictureLook::Grayed));
        return;
    }
    // The shadow falls 2 right and 2 down, and a drop-down picture rises by 1 each way, so the two
    // lie 3 apart. A checked picture stays flat on the box drawn behind it.
    if (selected && !checked) {
        const TColor shadow = ShadeDown(c.selectFill, 50);
        p->drawPixmap(at + QPoint(2, 2), m_painter->picture(icon, size, TQZXPMenu::PictureLook::Shadow, shadow));
        p->drawPixmap(dropDown ? at - QPoint(1, 1) : at, m_painter->picture(icon, size, TQZXPMenu::PictureLook::Plain));
        return;
    }
    // Only a picture at rest is dimmed, and only in high colour.
    const bool dim = !selected && !checked && high;
    p->drawPixmap(at, m_painter->picture(icon, size, dim ? TQZXPMenu::PictureLook::Dimmed : TQZXPMenu::PictureLook::Plain));
}

// Paints from back to front: background, selection, check box, picture, caption, shortcut, arrow.
// Each layer covers the one before, so the order cannot be changed freely.
void XPStyle::drawMenuItem(const QStyleOptionMenuItem *o, QPainter *p, const QWidget *w) const
{
    const XPDerivedColors c = m_painter->RefreshColors(w);
    const bool high = IsHighColor(w ? w->depth() : 32);
    const bool rtl = o->direction == Qt::RightToLeft;
    const int iw = m_painter->IconWidth;
    const QRect r = o->rect;
    const bool selected = o->state & State_Selected;
    const bool enabled = o->state & State_Enabled;
    const QRect column = rtl ? QRect(r.right() - iw + 1, r.top(), iw, r.height()) : QRect(r.left(), r.top(), iw, r.height());
    const bool hasPicture = !o->icon.isNull();
    const QSize pic = hasPicture ? o->icon.actualSize(QSize(16, 16)) : QSize();
    // The text starts past the icon column, or past the picture plus 4 when that is wider: with a
    // 16-pixel picture, IconWidth 24 gives 24 and IconWidth 18 gives 20. Without a picture QSize()
    // is -1 wide, so the sum is only 3.
    QRect text = r;
    if (rtl)
        text.setRight(r.right() - std::max(iw, pic.width() + 4));
    else
        text.setLeft(r.left() + std::max(iw, pic.width() + 4));

    // Background: gradient from the icon column, or item and column colours.
    if (high && m_painter->Gradient) {
        for (int i = 0; i < r.width(); ++i) {
            const int x = rtl ? r.right() - i : r.left() + i;
            p->fillRect(QRect(x, r.top(), 1, r.height()), qc(BlendToWhite(c.iconColumn, XPGradientLevel(i, iw))));
        }
    } else {
        p->fillRect(r, qc(c.itemBack));
        p->fillRect(column, qc(c.iconColumn));
    }

    // A separator ends here, after the background, so the icon column or gradient runs on unbroken
    // behind its line.
    if (o->menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = r.top() + r.height() / 2;
        p->setPen(qc(c.separator));
        if (rtl)
            p->drawLine(r.left(), y, text.right() - 7, y);
        else
            p->drawLine(text.left() + 7, y, r.right(), y);
        return;
    }

    // A disabled item gets no selection bar even when it is the current one. The bar lies over the
    // icon column, so it must follow the background.
    if (selected && enabled && m_painter->DrawSelect) {
        QRect sel = r.adjusted(0, 1, m_painter->FlatMenu ? -1 : 0, -1);
        p->fillRect(sel, qc(c.selectFill));
        frameRect(p, sel, qc(c.selectFrame));
    }

    const bool checked = o->checkType != QStyleOptionMenuItem::NotCheckable && o->checked;
    if (checked) {
        // Behind a picture the box nearly fills the column, 20 of 24 pixels wide, and grows to the
        // picture's width if that exceeds IconWidth. Without one it is a 10 by 10 mark centred in
        // the column.
        QRect area = hasPicture ? column.adjusted(1, 2, -3, -2) : QRect(0, 0, 10, 10);
        if (hasPicture && pic.width() > iw)
            area.setWidth(pic.width());
        if (!hasPicture)
            area.moveCenter(column.center());
        const QColor fill = qc(selected ? c.checkedFillSelected : c.checkedFill);
        // The disabled colour takes precedence over both frame colours.
        const QColor pen = qc(!enabled ? c.disabled : (hasPicture ? c.selectFrame : c.checkFrame));
        p->save();
        p->setPen(pen);
        p->setBrush(fill);
        if (o->checkType == QStyleOptionMenuItem::Exclusive) {
            p->setRenderHint(QPainter::Antialiasing);
            if (hasPicture)
                p->drawRoundedRect(area.adjusted(0, 0, -1, -1), 3, 3);
            else
                p->drawEllipse(area.adjusted(0, 0, -1, -1));
        } else {
            p->drawRect(area.adjusted(0, 0, -1, -1));
            if (!hasPicture) {
                p->setPen(enabled ? QColor(Qt::black) : qc(c.disabled));
                const QPoint b = area.bottomLeft();
                // Five thin ticks, each a pixel lower than the last, build one thick tick. The
                // first runs through points 7, 5 and 9 pixels above the box's bottom row, the
                // fifth through 3, 1 and 5.
                for (int i = 0; i < 5; ++i)
                    p->drawPolyline(QPolygon{b + QPoint(2, -5 + i - 2), b + QPoint(4, -3 + i - 2), b + QPoint(8, -7 + i - 2)});
            }
        }
        p->restore();
    }
    if (hasPicture)
        drawPicture(p, o->icon, column, r.top() + 3, selected, enabled, checked, true, c, high, rtl);

    // Caption and shortcut.
    const QString caption = o->text.section(QLatin1Char('\t'), 0, 0);
    const QString shortcut = o->text.section(QLatin1Char('\t'), 1);
    p->setFont(m_painter->captionFont());
    const TColor captionColor = !enabled ? c.disabled : (selected ? c.selectedCaption : c.caption);
    const QRect textRect = text.adjusted(rtl ? 0 : 3, 0, rtl ? -3 : 0, 0);
    const int align = Qt::AlignVCenter | Qt::TextShowMnemonic | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    if (o->menuItemType == QStyleOptionMenuItem::DefaultItem) {
        // The fill under the caption: the selection, the gradient where the
        // caption starts, or the item background.
        TColor under = c.itemBack;
        // Follows what was painted above, where the selection hides the gradient. With IconWidth
        // 24 and a picture no wider than 20, the gradient is sampled 24 + 3 = 27 pixels in, where
        // the caption begins.
        if (selected && enabled && m_painter->DrawSelect)
            under = c.selectFill;
        else if (high && m_painter->Gradient)
            under = BlendToWhite(c.iconColumn, XPGradientLevel(rtl ? r.right() - textRect.right() : textRect.left() - r.left(), iw));
        drawEmbossed(p, textRect, align, caption, under);
    }
    // Set again here because drawEmbossed restores the painter's earlier pen.
    p->setPen(qc(captionColor));
    p->drawText(textRect, align, caption);
    if (!shortcut.isEmpty()) {
        p->setPen(qc(high ? ShadeDown(captionColor, -40) : captionColor));
        // Shortcut and caption share one rectangle and are aligned to opposite sides; they stay
        // apart only because sizeFromContents measured both. The 10 pixels keep the shortcut off
        // the outer edge, where a sub-menu arrow would go.
        const QRect sc = rtl ? text.adjusted(10, 0, 0, 0) : text.adjusted(0, 0, -10, 0);
        p->drawText(sc, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), shortcut + QLatin1Char(' '));
    }
    if (o->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // Both text roles are set because base styles differ in which one colours the arrow. The
        // call names QProxyStyle so that it skips this class's own drawPrimitive.
        QStyleOption arrow = *o;
        arrow.rect = rtl ? QRect(r.left() + 2, r.top(), 10, r.height()) : QRect(r.right() - 12, r.top(), 10, r.height());
        arrow.palette.setColor(QPalette::ButtonText, qc(captionColor));
        arrow.palette.setColor(QPalette::WindowText, qc(captionColor));
        QProxyStyle::drawPrimitive(rtl ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight, &arrow, p, w);
    }
}

void XPStyle::drawBarItem(const QStyleOptionMenuItem *o, QPainter *p, const QWidget *w) const
{
    const XPDerivedColors c = m_painter->RefreshColors(w);
    const bool high = IsHighColor(w ? w->depth() : 32);
    // A menu bar's item options carry no direction; the bar's is taken.
    const bool rtl = w ? w->layoutDirection() == Qt::RightToLeft : o->direction == Qt::RightToLeft;
    // Reaches one pixel below the item, so the fill and the selection box do too.
    const QRect r = o->rect.adjusted(0, 0, 0, 1);
    const bool selected = (o->state & State_Selected) || (o->state & State_Sunken);
    p->fillRect(r, qc(c.menuBar));
    if (selected && m_painter->DrawSelect && (o->state & State_Enabled)) {
        if (high && !rtl) {
            // The box gives up 8 pixels at the right for the shadow: an item 60 wide at 0 gets a
            // box from 0 to 51 and a shadow starting at 52. No bottom line is drawn, which leaves
            // the box open towards the drop-down.
            const QRect box(r.left(), r.top(), r.width() - 8, r.height());
            p->fillRect(box, qc(c.selectFill));
            p->setPen(qc(c.selectFrame));
            p->drawLine(box.topLeft(), box.bottomLeft());
            p->drawLine(box.topLeft(), box.topRight());
            p->drawLine(box.topRight(), box.bottomRight());
            // The shadow: four bands, each starting lower and narrower.
            const int shades[] = {10, 30, 60, 100};
            const int starts[] = {0, 3, 5, 6};
            // With the 2 added, the bands start 2, 5, 7 and 8 pixels below the top. Their heights
            // shrink by the same amounts, so they all end at the item's bottom.
            for (int i = 0; i < 4; ++i) {
                const int x = box.right() + 1 + i;
                p->fillRect(QRect(x, r.top() + starts[i] + 2, 7 - 2 * i > 0 ? 1 : 1, r.height() - starts[i] - 2),
                            qc(ShadeDown(c.menuBar, shades[i])));
            }
        } else {
            // The simpler form for low colour or right-to-left: a 60-wide item gets a box from 0
            // to 56 and one shadow band on 57 and 58.
            const QRect box(r.left(), r.top(), r.width() - 3, r.height());
            p->fillRect(box, qc(c.selectFill));
            p->setPen(qc(c.selectFrame));
            p->drawLine(box.topLeft(), box.bottomLeft());
            p->drawLine(box.topLeft(), box.topRight());
            p->drawLine(box.topRight(), box.bottomRight());
            p->fillRect(QRect(box.right() + 1, r.top() + 2, 2, r.height() - 2), qc(ShadeDown(c.menuBar, 70)));
        }
    }
    TColor captionColor = c.caption;
    if (!(o->state & State_Enabled))
        captionColor = c.disabled;
    else if (selected && m_painter->UseSystemColors) {
        // Readable on the icon-column colour.
        const TColor back = c.iconColumn;
        const int red = back.value & 0xFF, green = (back.value >> 8) & 0xFF, blue = (back.value >> 16) & 0xFF;
        // Red 200 and blue 180 average 190, above 150, so the normal caption colour stays. Red
        // 100, green 120 and blue 110 average 105 with green not above 200, so the caption becomes
        // the back colour blended towards white.
        captionColor = ((red + blue) / 2 > 150 || green > 200) ? c.caption : BlendToWhite(back, 90);
    } else if (selected)
        captionColor = c.selectedCaption;
    p->setFont(m_painter->captionFont());
    p->setPen(qc(captionColor));
    // The 8 pixels taken off the right match the space the shadowed box leaves free, which centres
    // the caption on that box.
    if (o->icon.isNull()) {
        // Without a picture the caption uses the whole item.
        p->drawText(r.adjusted(0, 0, -8, 0), Qt::AlignCenter | Qt::TextShowMnemonic, o->text);
        return;
    }
    // The picture 1 pixel from the left (5 from the right reading right to
    // left), 3 below the top; the caption after it, 5 further out and 3 in.
    const QSize pic = o->icon.actualSize(QSize(16, 16));
    // The + 1 allows for QRect's inclusive right edge: with right at 99 and a 16-pixel picture, x
    // is 79 and the picture ends at 94, leaving 5 pixels.
    const int x = rtl ? r.right() - 5 - pic.width() + 1 : r.left() + 1;
    drawBarPicture(p, o->icon, QPoint(x, r.top() + 3), selected, o->state & State_Enabled, c, high);
    // A 16-pixel picture gives an inset of 28 on the side where the picture stands.
    const int inset = pic.width() + 4 + 5 + 3;
    const QRect text = rtl ? r.adjusted(0, 0, -inset, 0) : r.adjusted(inset, 0, 0, 0);
    p->drawText(text, Qt::AlignVCenter | Qt::TextShowMnemonic | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                o->text);
}

// Chooses looks in the same order as drawPicture, disabled first, but has no checked state and
// takes a finished position instead of a column.
void XPStyle::drawBarPicture(QPainter *p, const QIcon &icon, const QPoint &at, bool selected, bool enabled,
                             const XPDerivedColors &c, bool high) const
{
    const QSize size = icon.actualSize(QSize(16, 16));
    if (!enabled) {
        p->drawPixmap(at, m_painter->picture(icon, size, TQZXPMenu::PictureLook::Grayed));
        return;
    }
    if (selected) {
        // Shadowed, but not raised: only drop-down pictures rise.
        const TColor shadow = ShadeDown(c.selectFill, 50);
        p->drawPixmap(at + QPoint(2, 2), m_painter->picture(icon, size, TQZXPMenu::PictureLook::Shadow, shadow));
        p->drawPixmap(at, m_painter->picture(icon, size, TQZXPMenu::PictureLook::Plain));
        return;
    }
    p->drawPixmap(at, m_painter->picture(icon, size, high ? TQZXPMenu::PictureLook::Dimmed
                                                          : TQZXPMenu::PictureLook::Plain));
}

void XPStyle::drawToolButton(const QStyleOptionToolButton *o, QPainter *p, const QWidget *w) const
{
    // The caller passes on the result of a cast, which is null when the option is of another type;
    // nothing is drawn then.
    if (!o)
        return;
    const XPDerivedColors c = m_painter->RefreshColors(w);
    const bool high = IsHighColor(w->depth());
    const QRect r = o->rect;
    // A disabled button never counts as hot, so it gets no hover fill under the mouse.
    const bool hot = (o->state & State_MouseOver) && (o->state & State_Enabled);
    const bool down = o->state & (State_Sunken | State_On);
    // Wipes the button with the tool bar's colour first, since a button at rest gets no fill of
    // its own. The parent exists because the caller has checked that it is a tool bar.
    p->fillRect(r, w->parentWidget()->palette().color(QPalette::Window));
    // Under the mouse, a pressed or checked button takes the stronger fill and any other the
    // selection fill. Away from the mouse only a checked one is filled.
    if (hot) {
        p->fillRect(r, qc(down ? c.checkedFillSelected : c.selectFill));
        frameRect(p, r, qc(c.selectFrame));
    } else if (o->state & State_On) {
        p->fillRect(r, qc(c.checkedFill));
        frameRect(p, r, qc(c.selectFrame));
    }
    // A null icon leaves an empty size, which skips the whole picture branch and centres the text
    // in the button.
    const QSize pic = o->icon.isNull() ? QSize() : o->icon.actualSize(o->iconSize);
    QRect textRect = r;
    if (!pic.isEmpty()) {
        const bool under = o->toolButtonStyle == Qt::ToolButtonTextUnderIcon;
        const bool beside = o->toolButtonStyle == Qt::ToolButtonTextBesideIcon;
        QPoint at((r.width() - pic.width()) / 2, (r.height() - pic.height()) / 2);
        if (under) {
            at.setY(3);
            textRect.setTop(3 + pic.height());
        } else if (beside) {
            at.setX(3);
            textRect.setLeft(6 + pic.width());
        }
        const TQZXPMenu::PictureLook look = !(o->state & State_Enabled) ? TQZXPMenu::PictureLook::Grayed
                                            : (!hot && !down && high) ? TQZXPMenu::PictureLook::Dimmed
                                                                      : TQZXPMenu::PictureLook::Plain;
        p->drawPixmap(r.topLeft() + at, m_painter->picture(o->icon, pic, look));
        // This return lies inside the picture branch, so an icon-only button without an icon still
        // shows its text.
        if (o->toolButtonStyle == Qt::ToolButtonIconOnly)
            return;
    }
    p->setPen(qc((o->state & State_Enabled) ? c.caption : c.disabled));
    // The button's own font is used here, not the captionFont that menus and bars share.
    p->setFont(o->font);
    p->drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, o->text);
}

} // namespace qz
