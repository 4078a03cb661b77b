#pragma once

// What the stock window tests share: the check that a main-menu entry opens
// its window.

#include "app/shell/AppSession.h"
#include "app/shell/widgets/AMain.h"
#include "platform/MessageService.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QAction>
#include <QtTest>
#include <memory>

namespace qz::test {

// With its 主- right, the menu entry `caption` is enabled and opens one
// child window titled `title`, without a message (logged in to `shop`).
inline void verifyMenuOpens(const QString &caption, const QString &title, const QString &shop = QString())
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << QStringLiteral("主-") + caption;
    auto main = makeMain(shop);
    ScriptedMessages msgs;
    QAction *action = main->actionOf(caption);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(main->childForms().size(), 1);
    QCOMPARE(main->childForms().first()->windowTitle(), title);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

} // namespace qz::test
