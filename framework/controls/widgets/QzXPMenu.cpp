/*
 * Puts one shared style on the widgets below an owner widget and later takes it off again, giving
 * back the style and palette each had before. Hooking walks the child tree from the owner, asks
 * wantsHook about each widget, records the earlier state in m_hooks and filters the events of the
 * widgets it visits, so that children polished later take the same path. Changing the chosen kinds
 * while active unhooks everything and hooks again. Apart from that, it resolves palette-based
 * colours and caches recoloured pictures.
 */
#include "framework/controls/widgets/QzXPMenu.h"

#include "framework/controls/widgets/QzXPStyle.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace qz {

// A null object, an unset property and a value that is no number all give 0, which counts as an
// ordinary tag.
int XPTagOf(const QObject *object)
{
    return object ? object->property("Tag").toInt() : 0;
}

namespace {

// System colours depend on the palette, so they are turned into fixed values before any blending;
// other colours pass through unchanged.
TColor plain(TColor c, const QPalette &pal)
{
    return c.isSystem() ? QColorToColor(ColorToQColor(c, pal)) : c;
}

bool underMenuBar(const QWidget *w)
{
    for (const QObject *o = w->parent(); o; o = o->parent())
        if (qobject_cast<const QMenuBar *>(o))
            return true;
    return false;
}

} // namespace

TQZXPMenu::TQZXPMenu(QWidget *owner)
    : QObject(owner), m_owner(owner), m_style(new XPStyle(this)),
      m_containers(TXPContainers(0x3FF)), m_controls(TXPControls(0xFFFF))
{
    setObjectName(QStringLiteral("QZXPMenu1"));
    Font = QApplication::font("QMenu");
    SetControlUseTrueXPStyle(true);
}

TQZXPMenu::~TQZXPMenu()
{
    // Nothing may keep drawing through a painter that is gone.
    unhookAll();
    // The order matters: the widgets let go of the style first, then the style lets go of this
    // object, and only then is it deleted.
    m_style->detach();
    delete m_style;
}

QStyle *TQZXPMenu::style() const
{
    return m_style;
}

void TQZXPMenu::SetActive(bool on)
{
    if (on == m_active)
        return;
    // The flag changes before the walk, so while unhooking runs the event filter no longer hooks
    // newly polished children.
    m_active = on;
    if (on)
        hookAll();
    else
        unhookAll();
}

void TQZXPMenu::rehook()
{
    if (m_active)
        hookAll();
}

void TQZXPMenu::SetXPContainers(TXPContainers c)
{
    if (c == m_containers)
        return;
    m_containers = c;
    if (m_active) {
        // Hooking only adds widgets, so those the new set excludes must be released first.
        unhookAll();
        hookAll();
    }
}

void TQZXPMenu::SetXPControls(TXPControls c)
{
    if (c == m_controls)
        return;
    m_controls = c;
    if (m_active) {
        unhookAll();
        hookAll();
    }
}

// Turning this on writes the preset colours even if it was on already, replacing any set by hand;
// turning it off leaves them as they are. The values are 0x00BBGGRR: 7552000 is 0x733C00, that is
// blue 115, green 60, red 0.
void TQZXPMenu::SetControlUseTrueXPStyle(bool on)
{
    const bool changed = on != m_trueStyle;
    m_trueStyle = on;
    if (on) {
        BtnRoundArc = 5;
        BtnOutLineBorderColor = 7552000;
        BtnInnerBorderMoveColor = 3257087;
        BtnInnerBorderFocusColor = 15183500;
        BtnSurfaceNormalColor = 16251903;
        BtnSurfaceDownColor = 14608359;
        BtnSurfaceBottomLineColor = 14608359;
        BtnSurfaceDownBottomLineColor = 15199215;
        RdoChkControlChkColor = 41472;
        ComboBoxChkColor = 9201994;
        ComboboxSurfaceMoveColor = 16771030;
        ControlDisabledBorderColor = 11913158;
        ComboboxDroppedColor = 16229004;
    }
    if (changed && m_active) {
        // The memos' surface colour follows the choice.
        unhookAll();
        hookAll();
    }
}

// Without a widget the application palette and a depth of 32 bits are used.
XPDerivedColors TQZXPMenu::RefreshColors(const QWidget *widget) const
{
    const QPalette pal = widget ? widget->palette() : QApplication::palette();
    XPSystemColors s{plain(clBtnFace, pal), plain(clHighlight, pal), plain(clBtnShadow, pal), plain(clMenuText, pal)};
    XPColorProperties p{plain(Color, pal),          plain(IconBackColor, pal),  plain(MenuBarColor, pal),
                        plain(SelectColor, pal),    plain(SelectBorderColor, pal), plain(SelectFontColor, pal),
                        plain(DisabledColor, pal),  plain(SeparatorColor, pal), plain(CheckedColor, pal),
                        plain(FontColor, pal)};
    const bool high = IsHighColor(widget ? widget->depth() : 32);
    return DeriveXPColors(p, s, UseSystemColors, high);
}

QFont TQZXPMenu::captionFont() const
{
    // With the system colours the system menu font is used as well.
    return UseSystemColors ? QApplication::font("QMenu") : Font;
}

QPixmap TQZXPMenu::picture(const QIcon &icon, const QSize &size, PictureLook look, TColor shadow) const
{
    // Everything that affects the pixels is part of the key, so a changed DimLevel or GrayLevel
    // leads to a new picture instead of a stale one.
    const QString key = QStringLiteral("%1/%2x%3/%4/%5/%6/%7")
                            .arg(icon.cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(look))
                            .arg(shadow.value)
                            .arg(DimLevel)
                            .arg(GrayLevel);
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return *it;
    return transformed(key, icon.pixmap(size).toImage(), look, shadow);
}

QPixmap TQZXPMenu::glyphPicture(const QImage &strip, int cells, int cell, PictureLook look, TColor shadow) const
{
    // At least one cell, so the division below cannot be by zero.
    cells = std::max(1, cells);
    // The prefix keeps strip keys apart from the icon keys in the same cache.
    const QString key = QStringLiteral("glyph/%1/%2/%3/%4/%5/%6/%7")
                            .arg(strip.cacheKey())
                            .arg(cells)
                            .arg(cell)
                            .arg(int(look))
                            .arg(shadow.value)
                            .arg(DimLevel)
                            .arg(GrayLevel);
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return *it;
    const int w = strip.width() / cells;
    // A strip 64 wide with 4 cells gives w = 16, and cell 2 is copied from x = 32. Columns left
    // over by an uneven division belong to no cell.
    return transformed(key, strip.copy(cell * w, 0, w, strip.height()), look, shadow);
}

QPixmap TQZXPMenu::transformed(const QString &key, QImage img, PictureLook look, TColor shadow) const
{
    // This format has 32-bit pixels with colour not multiplied by alpha, so each line can be read
    // as QRgb and recoloured without touching the alpha.
    img = img.convertToFormat(QImage::Format_ARGB32);
    const QRgb shadowRgb = ColorToQColor(shadow).rgb();
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0)
                continue;
            TColor c = QColorToColor(QColor(qRed(px), qGreen(px), qBlue(px)));
            switch (look) {
            case PictureLook::Plain:
                // Continues the pixel loop, not the switch, so the pixel stays as it is.
                continue;
            case PictureLook::Dimmed:
                c = BlendToWhite(c, DimLevel);
                break;
            case PictureLook::Grayed: {
                // With GrayLevel 10, a pixel of 200, 100, 60 averages 120 and becomes 130; white
                // would reach 265 and is held at 240. The grey is then copied into all three
                // colour bytes and blended towards white.
                const int grey = std::min(240, (qRed(px) + qGreen(px) + qBlue(px)) / 3 + GrayLevel);
                c = BlendToWhite(TColor(grey | (grey << 8) | (grey << 16)), 40);
                break;
            }
            case PictureLook::Shadow:
                // Any pixel that is not fully transparent becomes opaque, so soft edges turn hard
                // in a shadow; the other looks keep the alpha.
                line[x] = qRgba(qRed(shadowRgb), qGreen(shadowRgb), qBlue(shadowRgb), 255);
                continue;
            }
            const QColor q = ColorToQColor(c);
            line[x] = qRgba(q.red(), q.green(), q.blue(), a);
        }
    }
    const QPixmap pm = QPixmap::fromImage(img);
    m_pictures.insert(key, pm);
    return pm;
}

bool TQZXPMenu::isHooked(const QWidget *widget) const
{
    // An entry can outlive its widget. Its QPointer is null by then, so a new widget at the same
    // address does not count as hooked.
    return m_hooks.contains(widget) && m_hooks.value(widget).widget;
}

// Decides by the direct parent alone whether a control may be hooked. The first matching test
// wins, and the owner is tested before the tag, so a tag on the owner itself does not shut out its
// children.
bool TQZXPMenu::containerAllowed(const QWidget *parent) const
{
    if (!parent)
        return false;
    if (parent == m_owner)
        return m_containers & xccForm;
    if (XPTagOf(parent) == XPTagLeaveAlone)
        return false;
    if (qobject_cast<const QToolBar *>(parent))
        return m_containers & xccToolbar;
    if (qobject_cast<const QGroupBox *>(parent))
        return m_containers & xccGroupBox;
    if (qobject_cast<const QStackedWidget *>(parent->parentWidget()))
        return m_containers & xccTabSheet;
    // The contents widget of a scroll area sits in the viewport, so the area is its grandparent.
    if (parent->parentWidget() && qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()->parentWidget()) &&
        !qobject_cast<const QAbstractSpinBox *>(parent))
        return m_containers & xccScrollBox;
    if (qobject_cast<const QFrame *>(parent) && !qobject_cast<const QAbstractScrollArea *>(parent))
        return m_containers & xccPanel;
    // Compares the exact class, because every widget would pass a cast to QWidget.
    if (parent->metaObject() == &QWidget::staticMetaObject)
        return m_containers & xccFrame;
    return false;
}

// Menus, menu bars and tool bars are decided by their kind alone; the other controls must also sit
// in an allowed container. A button on a tool bar therefore needs both xccToolbar and xcToolbar.
bool TQZXPMenu::wantsHook(QWidget *w) const
{
    if (XPTagOf(w) == XPTagLeaveAlone)
        return false;
    if (auto *menu = qobject_cast<QMenu *>(w)) {
        // A submenu is hooked only if its parent menu is, which relies on hookTree going from
        // parent to child.
        if (auto *parentMenu = qobject_cast<QMenu *>(menu->parentWidget()))
            if (!isHooked(parentMenu))
                return false;
        return m_controls & (underMenuBar(w) ? xcMainMenu : xcPopupMenu);
    }
    if (qobject_cast<QMenuBar *>(w))
        return m_controls & xcMainMenu;
    if (qobject_cast<QToolBar *>(w))
        return m_controls & xcToolbar;
    if (!containerAllowed(w->parentWidget()))
        return false;
    if (qobject_cast<QComboBox *>(w))
        return m_controls & xcCombo;
    if (qobject_cast<QLineEdit *>(w))
        return m_controls & xcEdit;
    if (qobject_cast<QPlainTextEdit *>(w))
        return m_controls & xcMemo;
    if (qobject_cast<QTextEdit *>(w))
        return m_controls & xcRichEdit;
    if (qobject_cast<QCheckBox *>(w))
        return m_controls & xcCheckBox;
    if (qobject_cast<QRadioButton *>(w))
        return m_controls & xcRadioButton;
    if (auto *b = qobject_cast<QPushButton *>(w))
        return m_controls & (b->inherits("qz::TQZBitBtn") ? xcBitBtn : xcButton);
    if (qobject_cast<QToolButton *>(w))
        return qobject_cast<QToolBar *>(w->parentWidget()) ? bool(m_controls & xcToolbar)
                                                           : bool(m_controls & xcSpeedButton);
    if (qobject_cast<QGroupBox *>(w))
        return m_controls & xcGroupBox;
    if (w->inherits("qz::TQZPanel"))
        return m_controls & xcPanel;
    return false;
}

void TQZXPMenu::hookWidget(QWidget *w)
{
    if (isHooked(w) || !wantsHook(w))
        return;
    // Only a style set on the widget itself is remembered. Otherwise the pointer stays null, and
    // setStyle with null later returns the widget to the style it would have without one.
    Hook h{w, w->testAttribute(Qt::WA_SetStyle) ? QPointer<QStyle>(w->style()) : QPointer<QStyle>()};
    // Must come before the insert, which stores a copy of h with the saved palette in it.
    setSurface(h);
    m_hooks.insert(w, h);
    w->setStyle(m_style);
    watch(w);
    w->update();
}

void TQZXPMenu::setSurface(Hook &h)
{
    QWidget *w = h.widget;
    const bool memo = qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
    const int tag = XPTagOf(w);
    // Negative tags and XPTagDerivedColors keep a memo's own base colour.
    if (!memo || !m_trueStyle || tag < 0 || tag == XPTagDerivedColors)
        return;
    h.surfaceSet = true;
    h.hadOwnPalette = w->testAttribute(Qt::WA_SetPalette);
    if (h.hadOwnPalette)
        h.ownPalette = w->palette();
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ColorToQColor(BtnSurfaceNormalColor));
    w->setPalette(pal);
}

void TQZXPMenu::restoreSurface(const Hook &h)
{
    if (!h.surfaceSet || !h.widget)
        return;
    // An empty palette lets the widget follow its parent again.
    h.widget->setPalette(h.hadOwnPalette ? h.ownPalette : QPalette());
}

void TQZXPMenu::watch(QObject *o)
{
    o->installEventFilter(this);
    m_filtered << o;
}

void TQZXPMenu::hookTree(QWidget *container)
{
    watch(container);
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || qobject_cast<QMdiArea *>(w))
            continue;
        // Other windows (MDI children, dialogs) have their own painters.
        if (w->isWindow() && !qobject_cast<QMenu *>(w))
            continue;
        hookWidget(w);
        // Goes down even when w was not hooked, since each child is judged by its own parent. A
        // skipped MDI area or window is left out with everything below it.
        hookTree(w);
    }
}

void TQZXPMenu::hookAll()
{
    if (!m_owner)
        return;
    // The owner is watched but never given the style itself.
    hookTree(m_owner);
}

void TQZXPMenu::unhookAll()
{
    // Works on a copy with m_hooks already empty, so events sent while styles are restored see no
    // widget as hooked and cannot disturb the loop.
    const auto hooks = m_hooks;
    m_hooks.clear();
    for (const Hook &h : hooks) {
        if (!h.widget)
            continue;
        restoreSurface(h);
        h.widget->setStyle(h.previous);
        h.widget->update();
    }
    // An object may be listed more than once, as hookWidget and hookTree both watch it; removing
    // the filter again does nothing.
    for (const QPointer<QObject> &o : std::as_const(m_filtered))
        if (o)
            o->removeEventFilter(this);
    m_filtered.clear();
}

bool TQZXPMenu::eventFilter(QObject *watched, QEvent *event)
{
    // ChildPolished is used because at ChildAdded the child may not be fully constructed, and the
    // casts to its real class would fail.
    if (m_active && event->type() == QEvent::ChildPolished) {
        // Menus, bars and controls made later are hooked before they show.
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && !isHooked(child) && !qobject_cast<QMdiArea *>(child) &&
            (!child->isWindow() || qobject_cast<QMenu *>(child))) {
            hookWidget(child);
            // Also covers widgets already inside the new child, which may have been polished
            // before anything here watched their parent.
            hookTree(child);
        }
    }
    if (m_active && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        // Hot follows the mouse: an enabled control is drawn again.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->isEnabled() && isHooked(w) && !qobject_cast<QMenu *>(w) && !qobject_cast<QMenuBar *>(w))
            w->update();
    }
    // The pointer serves only as a key here. The event itself is passed on, so the widget still
    // handles it.
    if (event->type() == QEvent::Destroy || event->type() == QEvent::DeferredDelete)
        m_hooks.remove(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace qz
