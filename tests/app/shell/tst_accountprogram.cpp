// The program's start-up from the splash to the message loop, on both
// engines, with the dialogs answered as a user would.

#include "ShellTestSupport.h"
#include "app/shell/AccountSets.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/ADesktop.h"
#include "app/shell/widgets/ALogin.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/AccountProgram.h"
#include "app/shell/widgets/SetAccount.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzImeSettings.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// Records the windows in the order they show.
class ShownWindows : public QObject {
public:
    // A filter on the application object sees the events of every widget in the GUI thread, so
    // windows the program creates for itself are caught without the test holding a pointer to
    // them. The destructor takes it off again before the next data row.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    // Only named top-level widgets count; child widgets and unnamed popups are skipped. A window
    // that shows twice in a row is noted once, but A, B, A gives three entries, so the list keeps
    // the real sequence. Returning false lets the event travel on to the window.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow() &&
            !o->objectName().isEmpty() && (names.isEmpty() || names.last() != o->objectName()))
            names << o->objectName();
        return false;
    }
};

// Answers each modal window, found by its name, once it is up.
class ModalDriver : public QObject {
public:
    // Keyed by object name, not class name. A modal window without an entry here is left open, and
    // the run then waits on it.
    QHash<QString, std::function<void(QWidget *)>> answers;

    // A modal dialog runs its own nested event loop, so code after the call that opened it cannot
    // act on it. The timer still fires inside that loop, which is how the answers reach the
    // dialog.
    ModalDriver()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == m_last || !answers.contains(w->objectName()))
                return;
            // Noted before the answer runs, because an answer may itself spin an event loop and
            // the timer would then answer the same window again. The QPointer turns null once the
            // window is destroyed, so a later window at the same address is still answered.
            m_last = w;
            answers.value(w->objectName())(w);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// Captions are compared without the mnemonic ampersand and outer blanks, so "&OK " matches "OK". A
// missing button ends the whole test run through qFatal, since a dialog nobody answers would block
// it.
QPushButton *buttonOf(QWidget *w, const QString &caption)
{
    // The visible one: a window of two pages may carry a caption twice.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')).trimmed() == caption)
            return b;
    qFatal("no button %s in %s", qPrintable(caption), qPrintable(w->objectName()));
    return nullptr;
}

// The reminders as a window that notes what stood when it opened.
struct ReminderProbe {
    // Static, because the window is built from its registered class name and the test never holds
    // the object. The values therefore outlive a row and are reset in init().
    static inline bool opened = false;
    static inline bool desktopThere = false;
    static inline QString user;
};

class ReminderWindow : public QDialog {
public:
    // The state is taken in the constructor, before the window shows, so it tells what the program
    // had finished by the time it asked for the reminders.
    explicit ReminderWindow(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("FrmAlerk"));
        ReminderProbe::opened = true;
        ReminderProbe::user = appSession().currentUserCode;
        auto *main = TFrmAMain::instance();
        ReminderProbe::desktopThere = main && !main->findChildren<TFrmADesktop *>().isEmpty();
    }
};

} // namespace

// Each row runs one whole start of the program. Rows differ in where the start ends, and the
// windows seen so far tell how far it came.
class TestAccountProgram : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUp_data();
    void startUp();
};

void TestAccountProgram::init()
{
    // The program looks its windows up by class name, so both must be registered before it starts.
    // The reminder class is the probe above and is taken out again in cleanup().
    RegisterLoginWindow();
    RegisterWindowClass<ReminderWindow>(QStringLiteral("TFrmAlerk"));
    ReminderProbe::opened = ReminderProbe::desktopThere = false;
    ReminderProbe::user.clear();
}

void TestAccountProgram::cleanup()
{
    // A program ended before its message loop (a cancelled login) leaves the
    // request to end pending; the application's own loop takes it, as the
    // next start of the program would.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // The zero timer fires only once this loop runs, so exec() returns even when the row left no
    // request to end behind.
    QCoreApplication::exec();
    UnregisterWindowClass(QStringLiteral("TFrmAlerk"));
}

void TestAccountProgram::startUp_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("loopRan");
    // The order is the expected order of showing, and an early ending keeps a prefix of it. A
    // cancelled selection gives mid(0, 2), the splash and the account selection; a cancelled login
    // gives mid(0, 4), so the main window is already up behind the login.
    const QStringList all{"FrmStartup", "FrmSetAccount", "FrmAMain", "FrmALogin", "FrmAlerk"};
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + ": runs to the message loop")) << e << QString() << all << true;
        QTest::newRow(qPrintable(e + ": selection cancelled")) << e << "selection" << all.mid(0, 2) << false;
        QTest::newRow(qPrintable(e + ": login cancelled")) << e << "login" << all.mid(0, 4) << false;
    }
    // Runs on one engine only: with the file gone, the start ends at the splash, before any
    // account set is chosen.
    QTest::newRow("no ConSQL.ini") << "sqlite" << "config" << all.mid(0, 1) << false;
}

void TestAccountProgram::startUp()
{
    QFETCH(QString, engine);
    QFETCH(QString, ending);
    QFETCH(QStringList, shown);
    QFETCH(bool, loopRan);
    ShellFixture f(engine);
    makeAccountSetWithOperator(f.config, QStringLiteral("Qel001"), QStringLiteral("一号店"),
                               {"收银员", "Abc", "主-工单管理", "02"});
    f.app.write(QStringLiteral("INC.ini"), QStringLiteral("[参数]\n每日提醒=是\n").toUtf8());
    if (ending == QLatin1String("config"))
        QVERIFY(QFile::remove(f.app.file(QStringLiteral("ConSQL.ini"))));

    // These three must exist before the program starts and outlive it. The answers capture locals
    // by reference, which holds because they run only while RunAccountProgram is on the stack.
    ScriptedMessages msgs;
    ShownWindows windows;
    ModalDriver driver;
    driver.answers.insert(QStringLiteral("FrmSetAccount"), [&](QWidget *w) {
        auto *set = static_cast<TFrmSetAccount *>(w);
        if (ending == QLatin1String("selection")) {
            set->BtnCancel->click();
            return;
        }
        QCOMPARE(set->windowTitle(), QStringLiteral("帐套选择"));
        set->DBGrid1->selectRow(0);
        set->BtnOk->click();
    });
    driver.answers.insert(QStringLiteral("FrmALogin"), [&](QWidget *w) {
        if (ending == QLatin1String("login")) {
            buttonOf(w, QStringLiteral("取消"))->click();
            return;
        }
        // The operator was stored with a capital in the password and types it in lower case here,
        // so this login also shows that letter case is ignored.
        w->findChild<QComboBox *>(QStringLiteral("CbxUsercode"))->setCurrentText(QStringLiteral("收银员"));
        w->findChild<QLineEdit *>(QStringLiteral("EdtPassword"))->setText(QStringLiteral("abc"));
        buttonOf(w, QStringLiteral("登陆"))->click();
    });
    driver.answers.insert(QStringLiteral("FrmAlerk"), [](QWidget *w) { static_cast<QDialog *>(w)->accept(); });

    bool ran = false;
    // The callback stands in for the message loop. Its result becomes the program's exit code, and
    // 3 is used because a start that ends early returns 0.
    const int code = RunAccountProgram([&](TFrmAMain &main) {
        ran = true;
        QStringList menus;
        for (QAction *a : main.menuBar()->actions())
            menus << a->text();
        // On failure QCOMPARE leaves the enclosing function with a bare return, which does not
        // compile in a lambda that returns int. The inner void lambda takes that return, and the
        // outer one still ends with 3.
        [&] {
            QCOMPARE(menus.size(), 8);
            QCOMPARE(main.windowTitle(), QStringLiteral("晨帆汽车美容快修管理系统2011标准版SQL"));
            QCOMPARE(main.statusPanel(1)->text(), QStringLiteral("当前用户：收银员"));
            QCOMPARE(main.statusPanel(2)->text(), QStringLiteral("帐套名称:一号店"));
            QVERIFY(main.isMaximized());
            QCOMPARE(main.childForms().size(), 1);
            QCOMPARE(main.childForms().first()->objectName(), QStringLiteral("FrmADesktop"));
            // The operator's right reaches the dispatcher through the data module.
            QVERIFY(CheckShellRight(QStringLiteral("主"), QStringLiteral("工单管理"), false));
            QVERIFY(!CheckShellRight(QStringLiteral("主"), QStringLiteral("采购管理"), false));
            // Input-code look-ups search the chosen account set.
            QCOMPARE(imeSettings().systemConnection(), &AccountDatabase());
            QCOMPARE(imeSettings().businessConnection(), &AccountDatabase());
            // Every grid's title menu offers 数据输出.
            QVERIFY(CurrentDBGridHooks().showTranOut);
        }();
        return 3;
    });
    // The texts of the messages the program raised are printed on failure, as they usually say why
    // the loop was or was not reached.
    QVERIFY2(ran == loopRan, qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(code, loopRan ? 3 : 0);
    QCOMPARE(windows.names, shown);
    if (loopRan) {
        QVERIFY(msgs.requests().isEmpty());
        QCOMPARE(appSession().accountDBName, QStringLiteral("Qel001"));
        // The reminders come after the login and the desktop.
        QVERIFY(ReminderProbe::opened);
        QVERIFY(ReminderProbe::desktopThere);
        QCOMPARE(ReminderProbe::user, QStringLiteral("收银员"));
    } else if (ending == QLatin1String("config")) {
        QCOMPARE(msgs.texts(), QStringList{"系统无法找到配置文件！"});
    }
    // Checked for every ending: the main window must be gone whether the start was cancelled or
    // ran through.
    QVERIFY(!TFrmAMain::instance());
    // The data module goes with the program.
    QVERIFY(!dmdataUnit());
    QVERIFY(!imeSettings().businessConnection());
}

// Creates a QApplication, which the widgets here need.
QTEST_MAIN(TestAccountProgram)
#include "tst_accountprogram.moc"
