#include "framework/controls/widgets/QzGifButton.h"

#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzEffectBmp.h"

#include <QMouseEvent>
#include <QPainter>

namespace qz {

// ------------------------------------------------------- TEffectGControl

TEffectGControl::TEffectGControl(QWidget *parent)
    : QWidget(parent), m_color(palette().color(QPalette::Base))
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TEffectGControl::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    // An opaque control covers its whole rectangle, so Qt need not paint
    // the parent under it; a transparent one lets the parent show through.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void TEffectGControl::SetColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TEffectGControl::PaintContent(QPainter &)
{
}

void TEffectGControl::paintEvent(QPaintEvent *)
{
    QImage canvas(width() + 1, height() + 1, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(m_transparent ? QColor(Qt::transparent) : m_color);
    {
        QPainter content(&canvas);
        content.setFont(font());
        PaintContent(content);
    }
    QPainter p(this);
    p.drawImage(0, 0, canvas);
}

// ---------------------------------------------------------- tQZGifButton

tQZGifButton::tQZGifButton(QWidget *parent)
    : TEffectGControl(parent)
{
    resize(100, 100);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &tQZGifButton::FadeTick);
}

void tQZGifButton::SetUpGlyph(const QImage &image)
{
    m_up = image;
    m_upBuffer.reset();
    update();
}

void tQZGifButton::SetDownGlyph(const QImage &image)
{
    m_down = image;
    update();
}

void tQZGifButton::SetActiveGlyph(const QImage &image)
{
    m_active = image;
    m_upBuffer.reset();
    update();
}

void tQZGifButton::SetGlyphsTransparent(bool on)
{
    m_glyphsTransparent = on;
    update();
}

void tQZGifButton::SetPosition(double position)
{
    m_position = position;
    update();
}

void tQZGifButton::FadeTick()
{
    if (m_fadingIn) {
        if (m_position >= 1) {
            m_timer.stop();
            m_position = 1;
        } else {
            SetPosition(m_position + 0.1);
        }
    } else {
        if (m_position > 0) {
            SetPosition(m_position - 0.1);
        } else {
            m_timer.stop();
            m_position = 0;
        }
    }
}

void tQZGifButton::DrawGlyph(QPainter &p, const QImage &image) const
{
    if (m_glyphsTransparent)
        GifDrawBitmap(p, 0, 0, MaskColor::bottomLeft(), image);
    else
        p.drawImage(0, 0, image);
}

void tQZGifButton::PaintContent(QPainter &p)
{
    if (m_up.isNull() || m_active.isNull())
        return;
    if (m_pressed && m_hover && !m_down.isNull()) {
        DrawGlyph(p, m_down);
        return;
    }
    // At rest the blend is the up picture itself: drawn from it, with no
    // blend sources kept (a desktop of twenty buttons would hold two more
    // copies of every picture for buttons nobody points at).
    if (m_position <= 0) {
        m_upBuffer.reset();
        m_activeBuffer.reset();
        DrawGlyph(p, TEffectBmp(m_up).Image());
        return;
    }
    // Both pictures at the up picture's size (a larger active picture is
    // cut), blended by the fade position. The two sources are made once per
    // fade, not at every step of it.
    if (!m_upBuffer) {
        QImage active(m_up.size(), QImage::Format_RGB32);
        active.fill(Qt::white);
        {
            QPainter ap(&active);
            ap.drawImage(0, 0, m_active);
        }
        m_upBuffer = std::make_shared<TEffectBmp>(m_up);
        m_activeBuffer = std::make_shared<TEffectBmp>(active);
    }
    TEffectBmp blend(*m_upBuffer);
    blend.BlendToward(*m_activeBuffer, m_position);
    DrawGlyph(p, blend.Image());
}

void tQZGifButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_pressed) {
        m_pressed = true;
        m_hover = true;
        if (!m_down.isNull()) {
            m_timer.stop();
            update();
        }
    }
    QWidget::mousePressEvent(event);
}

// While the button is held Qt keeps the mouse on it; crossing its edge
// counts as leaving or entering.
void tQZGifButton::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed) {
        const bool inside = rect().contains(event->position().toPoint());
        if (inside && !m_hover)
            MouseEntered();
        else if (!inside && m_hover)
            MouseLeft();
    }
    QWidget::mouseMoveEvent(event);
}

void tQZGifButton::mouseReleaseEvent(QMouseEvent *event)
{
    bool click = false;
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        m_hover = rect().contains(event->position().toPoint());
        if (!m_down.isNull() && !m_timer.isActive())
            SetPosition(m_hover ? 1 : 0);
        click = m_hover;
    }
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit clicked(); // last: a handler may close the button's window
}

void tQZGifButton::enterEvent(QEnterEvent *event)
{
    MouseEntered();
    QWidget::enterEvent(event);
}

void tQZGifButton::leaveEvent(QEvent *event)
{
    MouseLeft();
    QWidget::leaveEvent(event);
}

void tQZGifButton::MouseEntered()
{
    m_hover = true;
    if (!m_pressed || m_down.isNull()) {
        m_fadingIn = true;
        m_timer.start();
    } else {
        SetPosition(1);
    }
}

void tQZGifButton::MouseLeft()
{
    m_hover = false;
    if (m_pressed && !m_down.isNull())
        SetPosition(1);
    m_fadingIn = false;
    m_timer.start();
}

} // namespace qz
