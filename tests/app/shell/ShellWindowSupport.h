#pragma once

// The main form's surroundings for window tests: the program's data module
// over an account set on one engine, with the operator "u1" logged in and
// holding the rights a test grants it; the main window after that login;
// helpers that answer the dialogs a window opens; and the checks every
// list window shares (its menu entry opens it, 导入数据 asks its right).

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/RecordEntryDialog.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/AdoConnection.h"
#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMap>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <utility>

namespace qz::test {

class ShellServicesFixture {
public:
    explicit ShellServicesFixture(const QString &engine) : scratch(engine, true)
    {
        appSession() = AppSession();
        appSession().currentUserCode = QStringLiteral("u1");
        appOptions() = AppOptions();
        dm = std::make_unique<TdmdataUnit>(scratch.params(), std::nullopt);
    }

    Database &db() { return scratch.db(); }
    // Whether the data module's account-set connection is still open.
    bool connected() const { return dm->ADOConnection->Connected(); }

    // `f.granted << "主-工单管理"` stores that right for the operator u1.
    struct Grants {
        ShellServicesFixture *f;
        Grants &operator<<(const QString &right)
        {
            // The empty password, stored as the program keeps passwords.
            static const QString password = PasswordHash::make(QString());
            f->db().exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, ?, ?, '01')"),
                         {QStringLiteral("u1"), password, right});
            return *this;
        }
    };

    ScratchDatabase scratch;
    std::unique_ptr<TdmdataUnit> dm;
    Grants granted{this};
};

// The main window with its menu built after its login as u1, in `shop`
// when one is named.
inline std::unique_ptr<TFrmAMain> makeMain(const QString &shop = QString())
{
    auto main = std::make_unique<TFrmAMain>();
    main->setLoginRunner([shop] {
        appSession().currentUserCode = QStringLiteral("u1");
        if (!shop.isEmpty())
            appSession().currentShopNo = shop;
    });
    main->FormShowFirst();
    return main;
}

// With `rights` granted (the entry's own 主- right when none are named),
// the main-menu entry `caption` is enabled and opens one child window
// titled `title`, without a message (logged in to `shop`).
inline void verifyMenuOpens(const QString &caption, const QString &title, const QString &shop = QString(),
                            const QStringList &rights = QStringList())
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    if (rights.isEmpty())
        f.granted << QStringLiteral("主-") + caption;
    for (const QString &right : rights)
        f.granted << right;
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

// Runs `act` on the next modal dialog of that type once it shows.
template <typename T> void whenShown(std::function<void(T *)> act)
{
    QTimer::singleShot(0, [act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                act(d);
                return;
            }
    });
}

// Runs `act` on the next modal dialog of type T once it is the active modal
// widget, however many turns of the event loop that takes.
template <class T> void onModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}

// Types `code` into the 更改编号 dialog once it shows and takes it with
// Enter, as a user does.
inline void whenNewCodeAsked(const QString &code)
{
    whenShown<TFrmAEditCode>([code](TFrmAEditCode *d) {
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->EdtCode()->setFocus();
        d->EdtCode()->setText(code);
        QTest::keyClick(d->EdtCode(), Qt::Key_Return);
        d->accept();
    });
}

// What a click on a list's 导入数据 button opened: the import wizard's
// caption and the window it belongs to, both empty when none opened.
struct OpenedImport {
    QString caption;
    QWidget *owner = nullptr;
};

// Clicks the button and cancels the wizard as soon as it shows.
inline OpenedImport clickImport(QAbstractButton *button)
{
    auto seen = std::make_shared<OpenedImport>();
    whenShown<TFrmImport>([seen](TFrmImport *d) {
        seen->caption = d->windowTitle();
        seen->owner = d->parentWidget();
        d->BtnCancel()->click();
    });
    button->click();
    QCoreApplication::processEvents(); // a refused click leaves the watcher pending
    return *seen;
}

// A master list made for the 导入数据 check, with the button that opens the
// import wizard.
struct ImportList {
    std::unique_ptr<QWidget> window;
    QAbstractButton *button = nullptr;
};
using ImportListMaker = std::function<ImportList()>;

// `importListOf<TFrmAMaterial>(&TFrmAMaterial::BtnImport)`: makes that list
// and names its button.
template <typename List, typename ButtonOf> ImportListMaker importListOf(ButtonOf buttonOf)
{
    return [buttonOf] {
        auto *list = new List;
        return ImportList{std::unique_ptr<QWidget>(list), std::invoke(buttonOf, list)};
    };
}

// The _data table of verifyImportButton: for each engine and each list
// (caption, the one right its 导入数据 asks), a row where u1 holds the
// right and one where it does not.
inline void addImportButtonRows(const QList<std::pair<QString, QString>> &listsAndRights)
{
    addEngineColumn();
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("right"); // the one right 导入数据 asks
    QTest::addColumn<bool>("granted");
    for (const QString &e : engines())
        for (const auto &[window, right] : listsAndRights)
            for (const bool granted : {true, false})
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + window +
                                         (granted ? QStringLiteral(" with ") : QStringLiteral(" without ")) + right))
                    << e << window << right << granted;
}

// 导入数据 asks the list's right to add rows; granted, it opens the import
// wizard over the list, refused, only the refusal shows. `lists` makes the
// list a row names by its caption.
inline void verifyImportButton(const QMap<QString, ImportListMaker> &lists)
{
    QFETCH(QString, engine);
    QFETCH(QString, window);
    QFETCH(QString, right);
    QFETCH(bool, granted);
    ShellServicesFixture f(engine);
    if (granted)
        f.granted << window + QLatin1Char('-') + right;
    ScriptedMessages msgs;
    QVERIFY2(lists.contains(window), qPrintable(window));
    const ImportList list = lists.value(window)();
    QVERIFY(list.button);
    list.window->setAttribute(Qt::WA_DeleteOnClose, false);
    list.window->show();
    QCOMPARE(list.window->windowTitle(), window);
    QVERIFY(list.button->isEnabled());
    const OpenedImport opened = clickImport(list.button);
    if (granted) {
        QCOMPARE(opened.caption, QStringLiteral("数据导入"));
        QCOMPARE(opened.owner, list.window.get());
        QVERIFY(msgs.texts().isEmpty());
    } else {
        QVERIFY(opened.caption.isEmpty());
        QCOMPARE(msgs.texts(), QStringList{QStringLiteral("对不起你没有 [") + right + QStringLiteral("] 的权限")});
    }
}

// A registered list opened without rights: pressing `key` shows the refusal
// of its command's right `right` and nothing else.
inline void verifyKeyRefused(const QString &className, int key, const QString &right)
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    ScriptedMessages msgs;
    std::unique_ptr<QWidget> list(CreateRegisteredWindow(className, nullptr));
    QVERIFY(list);
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->show();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QTest::keyClick(list.get(), Qt::Key(key));
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("对不起你没有 [%1] 的权限").arg(right)});
}

// An entry dialog whose first key check misses a key another counter has
// just stored: the table's unique index refuses the post.
template <typename Entry> class LateKeyCheck : public Entry {
protected:
    void checkNewKey(const QString &key) override
    {
        if (m_raced) {
            m_raced = false;
            return;
        }
        Entry::checkNewKey(key);
    }

private:
    bool m_raced = true;
};

// An entry given `key`, which `table` already holds in another letter case:
// 保存退出 shows `message` alone, keeps the record in edit for correction
// and stores nothing.
inline void verifyKeyTakenAtPost(Database &db, RecordEntryDialog &entry, const QString &keyField,
                                 const QString &table, const QString &message)
{
    ScriptedMessages msgs;
    entry.editNew();
    entry.dataSet()->FindField(keyField)->setAsString(QStringLiteral("k1"));
    QVERIFY(!entry.SaveExitClick());
    QCOMPARE(msgs.texts(), QStringList{message});
    QVERIFY(isEditState(entry.dataSet()->State()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 1);
}

} // namespace qz::test
