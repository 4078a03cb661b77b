#pragma once

// Helpers of the customer window tests: a key sent to a widget, and the
// shell's window fixtures (the main window already logged in).

#include "tests/app/shell/ShellWindowSupport.h"

#include <QApplication>
#include <QKeyEvent>

namespace qz::test {

inline void pressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace qz::test
