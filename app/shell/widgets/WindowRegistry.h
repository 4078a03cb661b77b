#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace qz {

// The application's form factory: every window the main form, the desktop
// and the menus open is registered here under its class name (TFrmDayIn,
// TFrmAlerk, ...). A command whose class is not registered stays in the menu
// disabled. Each subsystem registers its windows once at start-up, before
// the main form is made:
//
//     RegisterWindowClass<TFrmDayIn>(QStringLiteral("TFrmDayIn"));
//
// List windows (on TFrmABusinessBase) open as MDI children of the main form;
// dialogs are shown modally and freed when they close.
using WindowFactory = std::function<QWidget *(QWidget *owner)>;

void RegisterWindowClass(const QString &className, WindowFactory factory);
template <typename T> void RegisterWindowClass(const QString &className)
{
    RegisterWindowClass(className, [](QWidget *owner) -> QWidget * { return new T(owner); });
}
void UnregisterWindowClass(const QString &className);
bool IsWindowClassRegistered(const QString &className);
QStringList RegisteredWindowClasses();
// A new window of the class, or nullptr when it is not registered.
QWidget *CreateRegisteredWindow(const QString &className, QWidget *owner);

// Creates a registered dialog, shows it modally and lets it free itself;
// false when the class is not registered.
bool ShowRegisteredDialog(const QString &className, QWidget *owner);

// Commands that open no window of their own (压缩数据, 备份数据, 恢复数据):
// registered under the menu caption by the subsystem that provides them.
using CommandHandler = std::function<void(QWidget *owner)>;
void RegisterCommand(const QString &caption, CommandHandler handler);
void UnregisterCommand(const QString &caption);
bool IsCommandRegistered(const QString &caption);
// Runs the command; false when it is not registered.
bool RunRegisteredCommand(const QString &caption, QWidget *owner);

} // namespace qz
