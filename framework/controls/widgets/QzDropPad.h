#pragma once

#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QMouseEvent;

namespace qz {

// What the shared drop-down pads (number pad, date pad) have in common:
// one instance per process that no edit owns, the edit it is opened under,
// placing it on the screen, and telling our own close from a close by Qt
// (a click outside the pop-up, another window activated).

// The rectangle `wanted` moved up and left so it ends inside `screen`.
QRect FitOnScreen(const QRect &wanted, const QRect &screen);

// Deletes the widget while the application shuts down (before Qt tears its
// windows down). The shared pads live until then.
void DeleteAtExit(QWidget *widget);

// Creates the shared instance when there is none (never made, or deleted).
template <class Pad>
Pad *SharedInstance(QPointer<Pad> &slot)
{
    if (!slot) {
        slot = new Pad(nullptr);
        DeleteAtExit(slot.data());
    }
    return slot.data();
}

// The edit a pad is opened under. The pad is not the edit's child, so an
// edit that goes away never takes the shared pad with it; when it goes the
// pad forgets it (and the handlers that point into it) at once.
class QzDropPadLink {
public:
    QzDropPadLink() = default;
    QzDropPadLink(const QzDropPadLink &) = delete;
    QzDropPadLink &operator=(const QzDropPadLink &) = delete;
    ~QzDropPadLink() { Detach(); }

    // `onGone` runs (with `pad` alive) when the edit is destroyed.
    void Attach(QWidget *pad, QWidget *edit, std::function<void()> onGone);
    void Detach();
    QWidget *Edit() const { return m_edit.data(); }

    // Shows `pad` as a pop-up with its top-left at `globalTopLeft`, kept on
    // the screen of that point, and gives it the focus.
    static void Popup(QWidget *pad, const QPoint &globalTopLeft);
    // Gives the focus back to `edit` after the pad closed.
    static void Refocus(QWidget *edit);
    // A press outside the pad: Qt closes the pop-up. A press on the edit
    // that opened it must not reach the edit as well, or the edit's button
    // would open the pad again at once; the press only closes the pad.
    // Returns true when the press was outside.
    static bool OutsidePress(QWidget *pad, QWidget *edit, QMouseEvent *event);

private:
    QPointer<QWidget> m_edit;
    QMetaObject::Connection m_gone;
};

} // namespace qz
