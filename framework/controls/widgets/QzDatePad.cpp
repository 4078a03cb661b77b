/*
 * Runs one pop-up calendar that serves whichever edit was last set as its caller. ShowAt marks the
 * pad open before popping it up. Accept and Cancel do nothing without that mark; with it they run
 * the calendar's own step, hide the pad and return the focus. The same mark lets hideEvent tell
 * the pad's own closing from a hide that came from elsewhere.
 */
#include "framework/controls/widgets/QzDatePad.h"

#include "framework/controls/QzFormUtils.h"

#include <QMouseEvent>

namespace qz {

namespace {

// The QPointer turns null when the pad is destroyed, so the slot never holds a dangling pointer.
QPointer<TQZDatePad> &sharedSlot()
{
    static QPointer<TQZDatePad> pad;
    return pad;
}

} // namespace

TQZDatePad::TQZDatePad(QWidget *parent)
    : TQZCustomCalendar(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetBevel(bsRaised);
}

TQZDatePad::~TQZDatePad() = default;

TQZDatePad *TQZDatePad::Shared()
{
    return SharedInstance(sharedSlot());
}

void TQZDatePad::SetCaller(QWidget *edit)
{
    m_link.Attach(this, edit, [this] { EditGone(); });
}

// The edit went away while the pad was open: close without running its
// handlers, which point into it.
void TQZDatePad::EditGone()
{
    OnAccept = nullptr;
    OnCancel = nullptr;
    OnValueChange = nullptr;
    m_link.Detach();
    Close();
}

QString TQZDatePad::AcceptedText() const
{
    return dateText(Date().AsDateTime());
}

void TQZDatePad::ShowAt(int x, int y)
{
    QWidget *edit = Caller();
    const QPoint point(x + 1, y + 1);
    m_open = true;
    QzDropPadLink::Popup(this, edit ? edit->mapToGlobal(point) : point);
}

void TQZDatePad::Close()
{
    // Cleared before hide(), which leads to hideEvent: with the mark still set, that would run the
    // calendar's Cancel as well, even after an accept.
    m_open = false;
    if (YearSpin())
        YearSpin()->hide();
    hide();
}

void TQZDatePad::Accept()
{
    if (!m_open)
        return;
    TQZCustomCalendar::Accept();
    Close();
    QzDropPadLink::Refocus(Caller());
}

void TQZDatePad::Cancel()
{
    if (!m_open)
        return;
    TQZCustomCalendar::Cancel();
    Close();
    QzDropPadLink::Refocus(Caller());
}

void TQZDatePad::mousePressEvent(QMouseEvent *event)
{
    if (QzDropPadLink::OutsidePress(this, Caller(), event)) {
        QWidget::mousePressEvent(event);
        return;
    }
    TQZCustomCalendar::mousePressEvent(event);
}

void TQZDatePad::hideEvent(QHideEvent *event)
{
    TQZCustomCalendar::hideEvent(event);
    // Closed by Qt (a click outside, another window activated) while open:
    // that is a cancel.
    if (m_open) {
        TQZCustomCalendar::Cancel();
        m_open = false;
    }
}

} // namespace qz
