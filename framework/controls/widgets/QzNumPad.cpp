#include "framework/controls/widgets/QzNumPad.h"

#include "framework/controls/widgets/QzDrawUtils.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qz {

namespace {

QPointer<TQZNumPad> &sharedSlot()
{
    static QPointer<TQZNumPad> pad;
    return pad;
}

// The character a key enters: Enter, Esc and Backspace by their keys, the
// rest by their text.
QChar charOfKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QzNumPadEngine::Enter;
    case Qt::Key_Escape:
        return QzNumPadEngine::Escape;
    case Qt::Key_Backspace:
        return QzNumPadEngine::Backspace;
    default:
        return event->text().isEmpty() ? QChar() : event->text().at(0);
    }
}

} // namespace

TQZNumPad::TQZNumPad(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(PadWidth, PadHeight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    f.setBold(true);
    setFont(f);
    m_engine.OnValueChange = [this] {
        if (OnValueChange)
            OnValueChange();
    };
}

TQZNumPad::~TQZNumPad() = default;

TQZNumPad *TQZNumPad::Shared()
{
    return SharedInstance(sharedSlot());
}

void TQZNumPad::SetParentEdit(QWidget *edit)
{
    m_link.Attach(this, edit, [this] { EditGone(); });
}

// The edit went away (its window closed while the pad was open): close
// without running its handlers, which point into it.
void TQZNumPad::EditGone()
{
    OnAccept = nullptr;
    OnCancel = nullptr;
    OnValueChange = nullptr;
    m_link.Detach();
    Close();
}

void TQZNumPad::SetText(const QString &text)
{
    m_engine.SetText(text);
}

void TQZNumPad::ShowAt(int x, int y)
{
    m_engine.Open();
    QWidget *edit = ParentEdit();
    const QPoint point = edit ? edit->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    SetLook(QzNumPadEngine::NoButton, QzNumPadEngine::NoButton, false);
    m_open = true;
    QzDropPadLink::Popup(this, QPoint(point.x() + 1 - width(), point.y() + 1));
}

void TQZNumPad::Close()
{
    m_open = false;
    m_mouseDown = false;
    hide();
}

void TQZNumPad::Accept()
{
    Close();
    QzDropPadLink::Refocus(ParentEdit());
    if (OnAccept)
        OnAccept();
}

void TQZNumPad::Cancel()
{
    Close();
    QzDropPadLink::Refocus(ParentEdit());
    m_link.Detach();
    if (OnCancel)
        OnCancel();
}

void TQZNumPad::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed by Qt (a click outside, another window activated) while open:
    // that is a cancel; the focus stays where the user put it.
    if (m_open) {
        m_open = false;
        m_mouseDown = false;
        m_link.Detach();
        if (OnCancel)
            OnCancel();
    }
}

void TQZNumPad::Run(QzNumPadEngine::Outcome outcome)
{
    if (outcome == QzNumPadEngine::Accept)
        Accept();
    else if (outcome == QzNumPadEngine::Cancel)
        Cancel();
}

QRect TQZNumPad::ButtonRect(int button)
{
    if (button < 0 || button >= QzNumPadEngine::ButtonCount)
        return {};
    const int width = button == 18 ? 2 * CellSize : CellSize;
    return QRect(2 + CellSize * (button % 4), 2 + CellSize * (button / 4), width, CellSize);
}

int TQZNumPad::ButtonAt(const QPoint &pos)
{
    const QRect area(2, 2, 4 * CellSize, 5 * CellSize);
    if (!area.contains(pos))
        return QzNumPadEngine::NoButton;
    const int column = (pos.x() - 2) / CellSize;
    const int row = (pos.y() - 2) / CellSize;
    const int button = row * 4 + column;
    return button > 18 ? 18 : button; // the second cell of "="
}

void TQZNumPad::SetLook(int hot, int pressed, bool down)
{
    if (hot == m_hot && pressed == m_pressed && down == m_pressedDown)
        return;
    m_hot = hot;
    m_pressed = pressed;
    m_pressedDown = down;
    update();
}

void TQZNumPad::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    const QColor face = pal.color(QPalette::Button);
    p.fillRect(rect(), face);
    DrawEdge(p, rect(), false, pal);
    p.setFont(font());
    p.setPen(pal.color(QPalette::ButtonText));
    for (int b = 0; b < QzNumPadEngine::ButtonCount; ++b) {
        const QRect r = ButtonRect(b);
        const bool down = b == m_pressed && m_pressedDown;
        p.fillRect(r, face);
        if (down) {
            DrawEdge(p, r, true, pal);
        } else if (b == m_hot && m_pressed == QzNumPadEngine::NoButton) {
            DrawEdge(p, r, false, pal);
            DrawFrame3D(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight), pal.color(QPalette::Mid));
        } else {
            DrawFrame3D(p, r, face, face);
            DrawFrame3D(p, r.adjusted(1, 1, -1, -1), face, face);
        }
        const QRect textRect = down ? r.translated(1, 1) : r;
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, QzNumPadEngine::Caption(b));
    }
}

void TQZNumPad::keyPressEvent(QKeyEvent *event)
{
    const QChar c = charOfKey(event);
    if (c.isNull()) {
        event->ignore();
        return;
    }
    const int button = QzNumPadEngine::ButtonOfChar(c);
    if (button != QzNumPadEngine::NoButton && !m_mouseDown)
        SetLook(m_hot, button, true);
    Run(m_engine.Key(c));
}

void TQZNumPad::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_mouseDown)
        SetLook(m_hot, QzNumPadEngine::NoButton, false);
    QWidget::keyReleaseEvent(event);
}

void TQZNumPad::mousePressEvent(QMouseEvent *event)
{
    if (QzDropPadLink::OutsidePress(this, ParentEdit(), event) || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int button = ButtonAt(event->position().toPoint());
    if (button == QzNumPadEngine::NoButton)
        return;
    m_mouseDown = true;
    SetLook(m_hot, button, true);
}

void TQZNumPad::mouseMoveEvent(QMouseEvent *event)
{
    const int under = ButtonAt(event->position().toPoint());
    if (m_mouseDown)
        SetLook(m_hot, m_pressed, under == m_pressed);
    else
        SetLook(under, QzNumPadEngine::NoButton, false);
}

void TQZNumPad::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_mouseDown) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_pressed;
    const bool inside = ButtonAt(event->position().toPoint()) == pressed;
    m_mouseDown = false;
    SetLook(inside ? pressed : QzNumPadEngine::NoButton, QzNumPadEngine::NoButton, false);
    if (inside)
        Run(m_engine.Calculate(QzNumPadEngine::CharOfButton(pressed)));
}

void TQZNumPad::leaveEvent(QEvent *event)
{
    if (!m_mouseDown)
        SetLook(QzNumPadEngine::NoButton, QzNumPadEngine::NoButton, false);
    QWidget::leaveEvent(event);
}

} // namespace qz
