/*
 * Holds two maps for the whole program, class name to window factory and menu caption to command
 * handler, and looks up, runs or removes what was registered. An unknown name is an ordinary
 * result, reported as false or nullptr. Showing a registered window blocks the caller until that
 * window is gone.
 */
#include "app/shell/widgets/WindowRegistry.h"

#include <QDialog>
#include <QEventLoop>
#include <QMap>
#include <QPointer>
#include <QWidget>

namespace qz {

namespace {

QMap<QString, WindowFactory> &factories()
{
    // Built at the first call, so a registration made during another file's static initialisation
    // finds a ready map.
    static QMap<QString, WindowFactory> map;
    return map;
}

QMap<QString, CommandHandler> &commands()
{
    static QMap<QString, CommandHandler> map;
    return map;
}

} // namespace

void RegisterCommand(const QString &caption, CommandHandler handler)
{
    commands().insert(caption, std::move(handler));
}

void UnregisterCommand(const QString &caption)
{
    commands().remove(caption);
}

bool IsCommandRegistered(const QString &caption)
{
    return commands().contains(caption);
}

bool RunRegisteredCommand(const QString &caption, QWidget *owner)
{
    auto it = commands().constFind(caption);
    if (it == commands().constEnd())
        return false;
    (*it)(owner);
    return true;
}

void RegisterWindowClass(const QString &className, WindowFactory factory)
{
    // A second registration under the same name replaces the first.
    factories().insert(className, std::move(factory));
}

void UnregisterWindowClass(const QString &className)
{
    factories().remove(className);
}

bool IsWindowClassRegistered(const QString &className)
{
    return factories().contains(className);
}

QStringList RegisteredWindowClasses()
{
    return factories().keys();
}

QWidget *CreateRegisteredWindow(const QString &className, QWidget *owner)
{
    auto it = factories().constFind(className);
    return it == factories().constEnd() ? nullptr : (*it)(owner);
}

bool ShowRegisteredDialog(const QString &className, QWidget *owner)
{
    QPointer<QWidget> w = CreateRegisteredWindow(className, owner);
    if (!w)
        return false;
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (auto *dlg = qobject_cast<QDialog *>(w.data())) {
        dlg->exec();
        // exec() itself deletes a dialog that has WA_DeleteOnClose; the QPointer is then null and
        // the window is not freed twice.
        if (w)
            w->deleteLater();
    } else {
        // A plain window: modal until it closes.
        w->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        // The loop waits for destruction, not for closing, so it depends on WA_DeleteOnClose set
        // above: a window that merely hid would leave it running.
        QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
        w->show();
        loop.exec();
    }
    return true;
}

} // namespace qz
