/*
 * Helpers for pop-up pads that outlive the edits opening them: deletion at shutdown, placement on
 * a screen, the link to the current edit and the hand-over of focus. Attach watches the edit's
 * destroyed signal, and Detach undoes both the connection and the pointer. The exit list holds
 * guarded pointers, so a pad deleted earlier is just a null entry.
 */
#include "framework/controls/widgets/QzDropPad.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QMouseEvent>
#include <QScreen>
#include <utility>

namespace qz {

namespace {

QList<QPointer<QWidget>> &exitList()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

void deleteExitList()
{
    // The list is emptied before the first delete, so the loop walks a private copy; deleting a
    // null entry does nothing.
    const QList<QPointer<QWidget>> widgets = std::exchange(exitList(), {});
    for (const QPointer<QWidget> &w : widgets)
        delete w.data();
}

} // namespace

QRect FitOnScreen(const QRect &wanted, const QRect &screen)
{
    QRect r = wanted;
    if (screen.isEmpty())
        return r;
    // Bottom and right go first so that top and left win when the rectangle is larger than the
    // screen: at x 50, 120 wide, on a screen from 0 to 99, the left edge goes to -20, then to 0.
    if (r.bottom() > screen.bottom())
        r.moveBottom(screen.bottom());
    if (r.right() > screen.right())
        r.moveRight(screen.right());
    if (r.top() < screen.top())
        r.moveTop(screen.top());
    if (r.left() < screen.left())
        r.moveLeft(screen.left());
    return r;
}

void DeleteAtExit(QWidget *widget)
{
    static bool registered = false;
    if (!registered) {
        qAddPostRoutine(deleteExitList);
        registered = true;
    }
    exitList().append(widget);
}

void QzDropPadLink::Attach(QWidget *pad, QWidget *edit, std::function<void()> onGone)
{
    // Same edit, still connected: the existing handler stays and the new onGone is dropped.
    if (edit == m_edit.data() && m_gone)
        return;
    Detach();
    m_edit = edit;
    if (edit)
        m_gone = QObject::connect(edit, &QObject::destroyed, pad, [onGone = std::move(onGone)] {
            if (onGone)
                onGone();
        });
}

void QzDropPadLink::Detach()
{
    if (m_gone)
        QObject::disconnect(m_gone);
    m_gone = {};
    m_edit.clear();
}

void QzDropPadLink::Popup(QWidget *pad, const QPoint &globalTopLeft)
{
    QScreen *screen = QGuiApplication::screenAt(globalTopLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect wanted(globalTopLeft, pad->size());
    pad->move(FitOnScreen(wanted, screen ? screen->availableGeometry() : QRect()).topLeft());
    pad->show();
    pad->raise();
    pad->activateWindow();
    pad->setFocus(Qt::PopupFocusReason);
}

void QzDropPadLink::Refocus(QWidget *edit)
{
    if (!edit)
        return;
    if (QWidget *w = edit->window())
        w->activateWindow();
    edit->setFocus(Qt::PopupFocusReason);
}

bool QzDropPadLink::OutsidePress(QWidget *pad, QWidget *edit, QMouseEvent *event)
{
    if (pad->rect().contains(event->position().toPoint()))
        return false;
    const QPoint global = event->globalPosition().toPoint();
    if (edit && edit->rect().contains(edit->mapFromGlobal(global)))
        pad->setAttribute(Qt::WA_NoMouseReplay);
    return true;
}

} // namespace qz
