/*
 * Paints and drives the label and the panel, and gives the check box and group box their field
 * keys. Panel setters that change frame or edge metrics go through updateContentsMargins, whose
 * sums have to match the pixels paintFrames uses up, since child widgets are laid out by the first
 * and drawn over by neither. A splitter panel's alignment picks one free edge, which margins,
 * painting, hit testing and dragging all share through freeEdge. Key presses pass through
 * RunFieldKey first and reach the Qt base class when it reports them unused.
 */
#include "framework/controls/widgets/QzStdCtrls.h"

#include "framework/controls/QzLanguage.h"

#include "framework/controls/QzFieldKeys.h"
#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzXPMenu.h"
#include "framework/controls/widgets/QzXPStyle.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace qz {

namespace {

} // namespace

// Runs the shared field keys; true when the key was used.
bool RunFieldKey(FieldKind kind, QKeyEvent *e, const std::function<void(bool next)> &move,
                 const std::function<void()> &toggle, bool enabled)
{
    // FieldKeyAction makes the decision from key, modifiers and auto-repeat; this function just
    // carries it out. Moving the focus does not depend on `enabled`, toggling does.
    switch (FieldKeyAction(kind, e->key(), e->modifiers(), e->isAutoRepeat())) {
    case FieldKey::NextControl:
        move(true);
        return true;
    case FieldKey::PrevControl:
        move(false);
        return true;
    case FieldKey::Toggle:
        if (toggle && enabled) {
            toggle();
            return true;
        }
        // With no toggle function, or on a disabled control, the key counts as unused, so the
        // caller hands it to its base class.
        return false;
    default:
        return false;
    }
}

namespace {
} // namespace

// ---------------------------------------------------------------- TQZLabel

TQZLabel::TQZLabel(QWidget *parent)
    : TQZLabel(QString(), parent)
{
}

// The shadow colour is copied from the palette here, so later palette changes do not alter it;
// setShadowColor does.
TQZLabel::TQZLabel(const QString &caption, QWidget *parent)
    : QLabel(caption, parent), m_shadowColor(palette().color(QPalette::Dark))
{
    // A label starts opaque; transparent() is simply the reverse of this flag.
    setAutoFillBackground(true);
    if (m_autoSize)
        adjustSize();
}

void TQZLabel::setCaption(const QString &caption)
{
    setText(ControlCaptionText(caption));
    // The size hint depends on the text, so the resize has to follow setText.
    if (m_autoSize)
        adjustSize();
    update();
}

void TQZLabel::setTransparent(bool t)
{
    setAutoFillBackground(!t);
    update();
}

void TQZLabel::setAutoSize(bool a)
{
    m_autoSize = a;
    if (a)
        adjustSize();
}

void TQZLabel::setColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

// Replaces QLabel's drawing entirely. The relief copies go down first and the normal text last, so
// it stays on top; the frame lines follow in the same colour.
void TQZLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = contentsRect();
    // Just the horizontal part of the alignment counts: text is one line, centred vertically.
    int flags = (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs;
    // With the flag an ampersand marks the next letter for underlining; without it the ampersand
    // is drawn as it stands.
    flags |= m_showAccel ? Qt::TextShowMnemonic : 0;
    const QString caption = text();
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const int d = m_shadowDepth;
    auto drawAt = [&](int dx, const QColor &c) {
        p.setPen(c);
        p.drawText(r.translated(dx, dx), flags, caption);
    };
    switch (m_textStyle) {
    // With a depth of 1, raised text has a dark copy at (+1, +1) and a light one at (-1, -1);
    // recessed text swaps the two colours.
    case tsRaised:
        drawAt(d, dark);
        drawAt(-d, light);
        break;
    case tsRecessed:
        drawAt(d, light);
        drawAt(-d, dark);
        break;
    case tsShadow:
        drawAt(d, m_shadowColor);
        break;
    default:
        break;
    }
    const QColor font = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    drawAt(0, font);
    PaintFrameLines(p, rect(), m_frameStyle, font);
}

// On a link the mouse drives the text style: raised on entering, recessed after a click, none on
// leaving. A style set through setTextStyle therefore lasts only until the next of these.
void TQZLabel::enterEvent(QEnterEvent *e)
{
    QLabel::enterEvent(e);
    if (!m_link)
        return;
    m_textStyle = tsRaised;
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    update();
}

void TQZLabel::leaveEvent(QEvent *e)
{
    QLabel::leaveEvent(e);
    if (!m_link)
        return;
    m_textStyle = tsNone;
    QFont f = font();
    f.setBold(false);
    f.setUnderline(false);
    setFont(f);
    update();
}

void TQZLabel::mousePressEvent(QMouseEvent *e)
{
    QLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        m_pressed = true;
}

void TQZLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    // A click needs the left button pressed on the label and released within its bounds; dragging
    // off before letting go cancels it.
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    // Cleared before the signal, so a slot that runs its own event loop does not find the old
    // press still pending.
    m_pressed = false;
    if (!click)
        return;
    emit clicked();
    if (m_link) {
        m_textStyle = tsRecessed;
        update();
    }
}

// ---------------------------------------------------------------- TQZPanel

TQZPanel::TQZPanel(QWidget *parent)
    : QFrame(parent)
{
    // Applies the default frame: a raised outer bevel one pixel wide gives a margin of 1 on each
    // side.
    updateContentsMargins();
}

void TQZPanel::setCaption(const QString &caption)
{
    m_caption = ControlCaptionText(caption);
    update();
}

void TQZPanel::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
    // Panels nested at any depth may be showing this picture as their background, so they are
    // repainted too.
    for (TQZPanel *inner : findChildren<TQZPanel *>())
        inner->update();
}

void TQZPanel::setSplitter(bool s)
{
    m_splitter = s;
    // Without tracking, move events arrive only while a button is down, and the resize cursor
    // could not appear on hovering.
    setMouseTracking(s);
    updateContentsMargins();
}

void TQZPanel::setBevelOuter(TBevelCut b)
{
    m_bevelOuter = b;
    updateContentsMargins();
}

void TQZPanel::setBevelInner(TBevelCut b)
{
    m_bevelInner = b;
    updateContentsMargins();
}

void TQZPanel::setBevelWidth(int w)
{
    m_bevelWidth = w;
    updateContentsMargins();
}

void TQZPanel::setBorderWidth(int w)
{
    m_borderWidth = w;
    updateContentsMargins();
}

// Does not move the panel; the value selects the free edge, and with it a splitter's margins, edge
// lines and drag band.
void TQZPanel::setAlign(TAlign a)
{
    m_align = a;
    updateContentsMargins();
}

void TQZPanel::setColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

namespace {

// The edge of a panel that borders the rest of its parent.
enum class FreeEdge { None, Top, Bottom, Left, Right };

// A panel at the top of its parent meets the rest along its bottom, and so on. alNone and alClient
// have no such edge, which leaves a splitter nothing to drag.
FreeEdge freeEdge(TAlign a)
{
    switch (a) {
    case alTop: return FreeEdge::Bottom;
    case alBottom: return FreeEdge::Top;
    case alLeft: return FreeEdge::Right;
    case alRight: return FreeEdge::Left;
    default: return FreeEdge::None;
    }
}

QMargins edgeMargins(FreeEdge edge, int n)
{
    switch (edge) {
    case FreeEdge::Top: return {0, n, 0, 0};
    case FreeEdge::Bottom: return {0, 0, 0, n};
    case FreeEdge::Left: return {n, 0, 0, 0};
    case FreeEdge::Right: return {0, 0, n, 0};
    case FreeEdge::None: break;
    }
    return {};
}

// A one-pixel line along the edge of `r`, and `r` without it.
QRect takeEdgeLine(QRect &r, FreeEdge edge)
{
    QRect line;
    // QRect's bottom() and right() are the last pixels inside. For a 100 by 20 rectangle at the
    // origin, Bottom gives the line at y = 19 and leaves `r` 19 high.
    switch (edge) {
    case FreeEdge::Top: line = QRect(r.left(), r.top(), r.width(), 1); r.setTop(r.top() + 1); break;
    case FreeEdge::Bottom: line = QRect(r.left(), r.bottom(), r.width(), 1); r.setBottom(r.bottom() - 1); break;
    case FreeEdge::Left: line = QRect(r.left(), r.top(), 1, r.height()); r.setLeft(r.left() + 1); break;
    case FreeEdge::Right: line = QRect(r.right(), r.top(), 1, r.height()); r.setRight(r.right() - 1); break;
    case FreeEdge::None: break;
    }
    return line;
}

// Draws up to `width` nested rings and leaves `r` as the area inside them, ready for the next
// frame. It stops early once `r` is empty.
void frame3D(QPainter &p, QRect &r, const QColor &topLeft, const QColor &bottomRight, int width)
{
    for (int i = 0; i < width && !r.isEmpty(); ++i) {
        DrawFrame3D(p, r, topLeft, bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

// Margin per side is the outer bevel, the border and the inner bevel added up; a bevel set to
// bvNone adds nothing.
void TQZPanel::updateContentsMargins()
{
    int frame = 0;
    if (m_bevelOuter != bvNone)
        frame += m_bevelWidth;
    frame += m_borderWidth;
    if (m_bevelInner != bvNone)
        frame += m_bevelWidth;
    QMargins m(frame, frame, frame, frame);
    if (m_splitter) {
        // Each of the three frame parts that is absent is replaced by a one-pixel line on the free
        // edge. A default panel as an alTop splitter lacks border and inner bevel, so its bottom
        // margin is 1 + 2 = 3.
        const int lines = (m_bevelOuter == bvNone) + (m_borderWidth == 0) + (m_bevelInner == bvNone);
        m += edgeMargins(freeEdge(m_align), lines);
    }
    setContentsMargins(m);
    update();
}

void TQZPanel::paintBackground(QPainter &p)
{
    // The panel's own picture, or that of the nearest enclosing panel with
    // one, tiled so the tiles line up across nested panels.
    const TQZPanel *owner = nullptr;
    QPoint offset;
    // The search begins with the panel itself and sums positions on the way up. A panel at (10,
    // 20) inside one at (5, 5) in the picture's owner gets the offset (15, 25), the point of the
    // tiling its top-left corner shows.
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        const auto *panel = qobject_cast<const TQZPanel *>(w);
        if (panel && !panel->m_picture.isNull()) {
            owner = panel;
            break;
        }
        // A window's position is relative to the screen, not to a parent panel, so the climb ends
        // here after its own picture was checked.
        if (w->isWindow())
            break;
        offset += w->pos();
    }
    if (!owner) {
        p.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    const QPixmap tile = QPixmap::fromImage(owner->m_picture);
    p.drawTiledPixmap(rect(), tile, offset);
}

// Works from the outside in, each step shrinking `r`, and returns what is left for the caption.
QRect TQZPanel::paintFrames(QPainter &p)
{
    const QColor face = palette().color(QPalette::Button);
    const QColor border = color();
    // A form's XP painter shades the bevels from the panel's own colour.
    const auto *xp = qobject_cast<const XPStyle *>(style());
    const bool flat = xp && xp->paints(this);
    const QColor light = flat ? XPStyle::bevelLight(border) : palette().color(QPalette::Light);
    const QColor dark = flat ? XPStyle::bevelDark(border) : palette().color(QPalette::Dark);
    const FreeEdge edge = m_splitter ? freeEdge(m_align) : FreeEdge::None;
    // Lines standing in for a missing bevel are dark on the bottom or right edge and light on the
    // top or left, as on a raised frame.
    const bool farSide = edge == FreeEdge::Bottom || edge == FreeEdge::Right;
    QRect r = rect();
    auto bevel = [&](TBevelCut cut) {
        if (cut != bvNone)
            frame3D(p, r, cut == bvRaised ? light : dark, cut == bvRaised ? dark : light, m_bevelWidth);
        else if (edge != FreeEdge::None)
            p.fillRect(takeEdgeLine(r, edge), farSide ? dark : light);
    };
    // The order matters because the steps share `r`. For a default alTop splitter of 100 by 40,
    // the ring is followed by a face line at y = 38 and a dark one at y = 37, leaving 98 by 36.
    bevel(m_bevelOuter);
    if (m_borderWidth > 0)
        frame3D(p, r, border, border, m_borderWidth);
    else if (edge != FreeEdge::None)
        p.fillRect(takeEdgeLine(r, edge), face);
    bevel(m_bevelInner);
    return r;
}

void TQZPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackground(p);
    const QRect inside = paintFrames(p);
    if (!m_caption.isEmpty()) {
        // The line is as high as the font's text (the old "height of W").
        const int h = fontMetrics().height();
        QRect line(inside.left(), inside.top() + (inside.height() - h) / 2, inside.width(), h);
        p.setPen(palette().color(QPalette::WindowText));
        // TextDontClip lets a caption larger than the inside area show whole instead of being cut
        // to the line.
        p.drawText(line, int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   m_caption);
    }
}

QRect TQZPanel::splitterBand() const
{
    if (!m_splitter)
        return {};
    // The grip follows the border width: a border of 4 gives a band of 6 pixels, no border gives
    // 3.
    const int band = m_borderWidth > 0 ? m_borderWidth + 2 : 3;
    switch (freeEdge(m_align)) {
    case FreeEdge::Top: return QRect(0, 0, width(), band);
    case FreeEdge::Bottom: return QRect(0, height() - band, width(), band);
    case FreeEdge::Left: return QRect(0, 0, band, height());
    case FreeEdge::Right: return QRect(width() - band, 0, band, height());
    case FreeEdge::None: break;
    }
    return {};
}

void TQZPanel::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && splitterBand().contains(e->position().toPoint())) {
        m_sizing = true;
        // Screen coordinates are kept because the panel's own origin can move during the drag.
        m_sizeStart = e->globalPosition().toPoint();
        m_startSize = size();
        m_startGeometry = geometry();
        return;
    }
    QFrame::mousePressEvent(e);
}

void TQZPanel::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_sizing) {
        const QRect band = splitterBand();
        const FreeEdge edge = freeEdge(m_align);
        if (!band.isEmpty() && band.contains(e->position().toPoint()))
            setCursor(edge == FreeEdge::Top || edge == FreeEdge::Bottom ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        else
            unsetCursor();
        QFrame::mouseMoveEvent(e);
        return;
    }
    // The distance is taken from the press, not the last move, so clamping at a limit leaves no
    // error behind when the mouse comes back.
    const QPoint d = e->globalPosition().toPoint() - m_sizeStart;
    QRect g = m_startGeometry;
    switch (freeEdge(m_align)) {
    case FreeEdge::Bottom: g.setHeight(std::max(0, m_startSize.height() + d.y())); break;
    // Top and Left move the near edge while the opposite one stays put. With top 50 and bottom
    // 149, dragging down by 200 stops at 149, a height of one pixel; Bottom and Right can shrink
    // to 0.
    case FreeEdge::Top: g.setTop(std::min(g.bottom(), m_startGeometry.top() + d.y())); break;
    case FreeEdge::Right: g.setWidth(std::max(0, m_startSize.width() + d.x())); break;
    case FreeEdge::Left: g.setLeft(std::min(g.right(), m_startGeometry.left() + d.x())); break;
    case FreeEdge::None: return;
    }
    // In a layout the new size is the panel's size from now on; the parent
    // then lays out its other children anew.
    if (parentWidget() && parentWidget()->layout()) {
        const FreeEdge edge = freeEdge(m_align);
        if (edge == FreeEdge::Top || edge == FreeEdge::Bottom)
            setFixedHeight(g.height());
        else
            setFixedWidth(g.width());
    } else {
        setGeometry(g);
    }
}

void TQZPanel::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_sizing && e->button() == Qt::LeftButton) {
        m_sizing = false;
        return;
    }
    QFrame::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------- check box, group box

TQZCheckBox::TQZCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
}

TQZCheckBox::TQZCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{
}

void TQZCheckBox::keyPressEvent(QKeyEvent *e)
{
    // The tracker has to see every key press, used or not, to tell Ctrl pressed alone from Ctrl
    // held with another key.
    m_ctrl.keyDown(e->key(), e->isAutoRepeat());
    if (RunFieldKey(FieldKind::CheckBox, e, [this](bool next) { focusNextPrevChild(next); }, [this] { toggle(); },
                    isEnabled())) {
        e->accept();
        return;
    }
    QCheckBox::keyPressEvent(e);
}

void TQZCheckBox::keyReleaseEvent(QKeyEvent *e)
{
    // keyUp comes first in the test so that the tracker is told of the release even when the box
    // is disabled.
    if (m_ctrl.keyUp(e->key(), e->isAutoRepeat()) && isEnabled()) {
        // toggle() emits toggled but not clicked, so code that must notice key changes should
        // listen to toggled.
        toggle();
        e->accept();
        return;
    }
    QCheckBox::keyReleaseEvent(e);
}

void TQZCheckBox::mousePressEvent(QMouseEvent *e)
{
    // A mouse press while Ctrl is held ends the "alone" state; otherwise letting go of Ctrl
    // afterwards would toggle the box again.
    m_ctrl.reset();
    QCheckBox::mousePressEvent(e);
}

void TQZCheckBox::focusOutEvent(QFocusEvent *e)
{
    // The release of Ctrl may go to another widget once focus is lost, so a pending press is
    // dropped.
    m_ctrl.reset();
    QCheckBox::focusOutEvent(e);
}

void TQZGroupBox::keyPressEvent(QKeyEvent *e)
{
    // The empty toggle function makes a toggle key count as unused, leaving it to QGroupBox.
    if (RunFieldKey(FieldKind::GroupBox, e, [this](bool next) { focusNextPrevChild(next); }, {}, isEnabled())) {
        e->accept();
        return;
    }
    QGroupBox::keyPressEvent(e);
}

} // namespace qz
