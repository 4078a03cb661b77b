/*
 * Runs the common life of the framework's forms and reports errors that reach a window. Showing a
 * form puts an event filter on the whole application and then runs FormShow; hiding it takes the
 * filter off again. While it is shown, a key press passes through eventFilter to FormKeyDown
 * before the focused control gets it.
 */
#include "framework/data/widgets/Base.h"

#include "platform/DataSetTypes.h"
#include "platform/DbError.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

namespace qz {

namespace {

TFrmBase::FormDressing &dressing()
{
    static TFrmBase::FormDressing d;
    return d;
}

} // namespace

QFont FrameworkFormFont(int pixels)
{
    // 宋体 is not on Linux desktops: the CJK face stands in for it.
    static const bool substituted = [] {
        // Substitutions apply to the whole application, so the static initialiser adds them just
        // once.
        QFont::insertSubstitutions(QStringLiteral("宋体"),
                                   {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
        return true;
    }();
    Q_UNUSED(substituted);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    return f;
}

void ShowExceptionMessage(const std::exception &e)
{
    // An abort is a deliberate, silent cancel, so it is sorted out before any text is looked for.
    if (dynamic_cast<const EAbort *>(&e))
        return;
    QString text;
    if (auto *db = dynamic_cast<const EDatabaseError *>(&e))
        text = db->message();
    else if (auto *sql = dynamic_cast<const DbError *>(&e))
        text = sql->message();
    else
        text = QString::fromUtf8(e.what());
    error(QGuiApplication::applicationDisplayName(), text);
}

void CentreOnScreen(QWidget *window)
{
    if (QScreen *s = window->screen())
        window->move(s->availableGeometry().center() - window->rect().center());
}

TFrmBase::TFrmBase(QWidget *parent) : QDialog(parent)
{
    setFont(FrameworkFormFont());
}

void TFrmBase::SetFormDressing(FormDressing d)
{
    dressing() = std::move(d);
}

bool TFrmBase::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return true;
    }
    return false;
}

void TFrmBase::FormShow()
{
    DoShowing();
    // An empty function means no dressing is installed, and calling it would throw.
    if (dressing())
        dressing()(this);
    DoShown();
}

bool TFrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Once per key, where it is delivered first: at the focused control
        // (a key a control ignores travels on to its parents).
        auto *w = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        // With no focused widget the form itself takes the key.
        const bool first = focus ? w == focus : w == this;
        // FormKeyDown stands last because it acts on the key: it must not run for other windows or
        // a hidden form.
        if (first && (w == this || isAncestorOf(w)) && isVisible()
            && FormKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmBase::showEvent(QShowEvent *event)
{
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window, and must not run the form's start-up again.
    if (!event->spontaneous())
        FormShow();
}

void TFrmBase::hideEvent(QHideEvent *event)
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    QDialog::hideEvent(event);
}

} // namespace qz
