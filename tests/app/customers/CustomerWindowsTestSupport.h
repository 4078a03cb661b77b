#pragma once

// Helpers of the customer window tests: a key sent to a widget and a main
// window already logged in.

#include "app/shell/AppSession.h"
#include "app/shell/widgets/AMain.h"

#include <QApplication>
#include <QKeyEvent>

#include <memory>

namespace qz::test {

inline void pressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The main window with its menu built, logged in as "u1".
inline std::unique_ptr<TFrmAMain> makeMain()
{
    auto main = std::make_unique<TFrmAMain>();
    main->setLoginRunner([] { appSession().currentUserCode = QStringLiteral("u1"); });
    main->FormShowFirst();
    return main;
}

} // namespace qz::test
