#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/controls/widgets/QzXPMenu.h"
#include "framework/controls/widgets/QzXPStyle.h"

#include "framework/controls/QzLanguage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace qz {

namespace {

// A small downward arrow (5 wide, 3 high) centred in `r`.
void paintArrow(QPainter &p, const QRect &r, const QColor &color, QPoint offset = {})
{
    const int x = r.left() + (r.width() - 5) / 2 + offset.x();
    const int y = r.top() + (r.height() - 3) / 2 + offset.y();
    for (int row = 0; row < 3; ++row)
        p.fillRect(QRect(x + row, y + row, 5 - 2 * row, 1), color);
}

// The mask's pixels drawn in one colour.
QImage tinted(const QImage &mask, const QColor &color)
{
    QImage out(mask.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (qAlpha(mask.pixel(x, y)))
                out.setPixelColor(x, y, color);
    return out;
}

// Enter or Return (the keypad's too), without Shift, Ctrl or Alt.
bool isPressKey(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !(e->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier));
}

// The keys that press a focused button: Space and Enter.
bool isButtonKey(const QKeyEvent *e)
{
    return isPressKey(e) || (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier);
}

} // namespace

QImage EmbossMask(const QImage &glyph)
{
    QImage mask(glyph.size(), QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    if (glyph.isNull())
        return mask;
    const QRgb background = glyph.pixel(0, 0) & 0xFFFFFF;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x) {
            const QRgb px = glyph.pixel(x, y);
            const QRgb rgb = px & 0xFFFFFF;
            if (qAlpha(px) == 0 || rgb == background || rgb == 0xFFFFFF || rgb == 0xC0C0C0)
                continue;
            mask.setPixel(x, y, 0xFF000000);
        }
    return mask;
}

TQZCustomButton::TQZCustomButton(QWidget *parent)
    : QWidget(parent)
{
    resize(32, 22);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TQZCustomButton::setCaption(const QString &caption)
{
    m_caption = ControlCaptionText(caption);
    update();
}

void TQZCustomButton::setGlyph(const QImage &glyph)
{
    m_glyph = glyph;
    update();
}

void TQZCustomButton::setButtonStyle(TQzButtonStyle style)
{
    m_style = style;
    update();
}

void TQZCustomButton::setGlyphLayout(TSWLayOut layout)
{
    m_layout = layout;
    update();
}

QColor TQZCustomButton::color() const
{
    return palette().color(QPalette::Button);
}

void TQZCustomButton::setColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Button, color);
    setPalette(pal);
}

QRect TQZCustomButton::mainRect() const
{
    return rect().adjusted(0, 0, -arrowWidth(), 0);
}

QRect TQZCustomButton::arrowRect() const
{
    if (!arrowWidth())
        return {};
    return QRect(width() - arrowWidth(), 0, arrowWidth(), height());
}

void TQZCustomButton::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    if (isEnabled()) {
        m_hot = true;
        update();
    }
}

void TQZCustomButton::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    m_hot = false;
    update();
}

void TQZCustomButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_pressed = true;
    m_pressedInMain = m_style != sbsButtonMenu && e->position().x() < width() - arrowWidth();
    update();
}

void TQZCustomButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    const bool wasPressed = m_pressed;
    m_pressed = false;
    const bool over = rect().contains(e->position().toPoint());
    m_hot = over;
    if (wasPressed && over && !m_pressedInMain && m_menu) {
        update();
        m_menu->exec(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
        m_hot = rect().contains(mapFromGlobal(QCursor::pos()));
    }
    update();
    if (wasPressed && over && m_pressedInMain && isVisible())
        emit clicked();
}

void TQZCustomButton::keyPressEvent(QKeyEvent *e)
{
    // The keyboard presses a focused button as a click on its main part does.
    if (isEnabled() && isVisible() && isButtonKey(e) && m_style != sbsButtonMenu) {
        e->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TQZCustomButton::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) {
        if (!isEnabled()) {
            m_hot = false;
            m_pressed = false;
        }
        update();
    }
}

QRect TQZCustomButton::glyphRect(const QRect &main, const QSize &text) const
{
    const QSize g = m_glyph.size();
    const int cx = main.left() + (main.width() - g.width()) / 2;
    const int cy = main.top() + (main.height() - g.height()) / 2;
    if (m_caption.isEmpty())
        return QRect(QPoint(cx, cy), g);
    switch (m_layout) {
    case GlyphTop: return QRect(QPoint(cx, main.top() + 4), g);
    case GlyphBottom: return QRect(QPoint(cx, main.bottom() + 1 - 4 - g.height()), g);
    case GlyphLeft: return QRect(QPoint(main.left() + 5, cy), g);
    case GlyphRight: return QRect(QPoint(main.left() + text.width() + 10, cy), g);
    }
    return QRect(QPoint(cx, cy), g);
}

QRect TQZCustomButton::captionRect(const QRect &main, int &flags) const
{
    flags = Qt::TextSingleLine;
    if (m_glyph.isNull()) {
        flags |= Qt::AlignCenter;
        return main;
    }
    switch (m_layout) {
    case GlyphTop:
        flags |= Qt::AlignHCenter | Qt::AlignBottom;
        return main.adjusted(0, 0, 0, -2);
    case GlyphBottom:
        flags |= Qt::AlignHCenter | Qt::AlignTop;
        return main.adjusted(0, 2, 0, 0);
    case GlyphLeft:
        flags |= Qt::AlignLeft | Qt::AlignVCenter;
        return main.adjusted(m_glyph.width() + 10, 0, 0, 0);
    case GlyphRight:
        flags |= Qt::AlignLeft | Qt::AlignVCenter;
        return main.adjusted(5, 0, 0, 0);
    }
    return main;
}

void TQZCustomButton::paintContent(QPainter &p, const QRect &main)
{
    const QColor fontColor = palette().color(QPalette::ButtonText);
    if (arrowWidth())
        paintArrow(p, arrowRect(), fontColor);
    const QSize text = fontMetrics().size(Qt::TextSingleLine, m_caption);
    if (!m_glyph.isNull())
        p.drawImage(glyphRect(main, text).topLeft(), m_glyph);
    if (!m_caption.isEmpty()) {
        int flags = 0;
        const QRect r = captionRect(main, flags);
        p.setPen(fontColor);
        p.drawText(r, flags, m_caption);
    }
}

void TQZCustomButton::paintDisabledContent(QPainter &p, const QRect &main)
{
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    if (arrowWidth()) {
        paintArrow(p, arrowRect(), light, QPoint(1, 1));
        paintArrow(p, arrowRect(), shadow);
    }
    const QSize text = fontMetrics().size(Qt::TextSingleLine, m_caption);
    if (!m_glyph.isNull()) {
        const QImage mask = EmbossMask(m_glyph);
        const QPoint at = glyphRect(main, text).topLeft();
        p.drawImage(at + QPoint(1, 1), tinted(mask, light));
        p.drawImage(at, tinted(mask, shadow));
    }
    if (!m_caption.isEmpty()) {
        int flags = 0;
        const QRect r = captionRect(main, flags);
        p.setPen(light);
        p.drawText(r, flags, m_caption);
        p.setPen(shadow);
        p.drawText(r.translated(-1, -1), flags, m_caption);
    }
}

void TQZCustomButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), color());
    const QRect main = mainRect();
    const QRect arrow = arrowRect();
    if (isEnabled()) {
        // Raised while the mouse is over it; the part pressed sinks.
        if (m_hot || m_pressed) {
            const bool sinkMain = m_hot && m_pressed && m_pressedInMain;
            const bool sinkArrow = m_hot && m_pressed && !m_pressedInMain;
            DrawEdge(p, main, sinkMain, palette());
            if (!arrow.isEmpty())
                DrawEdge(p, arrow, sinkArrow, palette());
        }
        paintContent(p, main);
    } else {
        paintDisabledContent(p, main);
    }
}

// ---------------------------------------------------------------- TQZBitBtn

TQZBitBtn::TQZBitBtn(QWidget *parent)
    : QPushButton(parent)
{
}

TQZBitBtn::TQZBitBtn(const QString &caption, QWidget *parent)
    : QPushButton(ControlCaptionText(caption), parent)
{
    // The caption a button is made with is its loaded one and follows the
    // language setting; a later setText is the caller's text and stays.
}

void TQZBitBtn::keyPressEvent(QKeyEvent *e)
{
    // Qt presses a button on Enter only when it may be the default one; a
    // button that has the focus is the one the user means.
    if (isEnabled() && isPressKey(e)) {
        e->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TQZBitBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    if (auto *xp = qobject_cast<const XPStyle *>(style()); xp && xp->paints(this)) {
        // A form's XP painter draws the face, the glyph and the caption.
        style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
        return;
    }
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    // The flat look: one frame line, a second one for the default button;
    // pressed, the content moves one pixel down and right.
    const QColor frame = pal.color(QPalette::Shadow);
    DrawFrame3D(p, rect(), frame, frame);
    if (isDefault() || (autoDefault() && hasFocus()))
        DrawFrame3D(p, rect().adjusted(1, 1, -1, -1), frame, frame);
    if (isDown() || isChecked())
        opt.rect.translate(1, 1);
    style()->drawControl(QStyle::CE_PushButtonLabel, &opt, &p, this);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

} // namespace qz
