/*
 * Exercises the shell's main window from the outside: its menus, the dispatcher that opens MDI
 * child windows, the work done on the database at start-up, login and exit. A test builds a
 * ShellServicesFixture first and the window after it, so the window is destroyed while the
 * services still exist. Most windows come from makeMain, which scripts the login; where only the
 * constructor's effects matter, a bare TFrmAMain is used. ScriptedMessages records the messages
 * shown, so their texts can be checked. The window registry, the session, the options and the
 * query library path outlive a single test, so tests set them up or restore them explicitly.
 */
#include "ShellWindowSupport.h"
#include "app/shell/Operators.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/ADesktop.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/MainMenuImages.h"
#include "framework/controls/widgets/QzXPMenu.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "platform/Clock.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// Registered as the class behind 工单管理. It adds only a title, so closing, accepting and rejecting
// run the code of TFrmABusinessBase, and its own type lets a dynamic_cast show that the registered
// class was the one built.
class TestListWindow : public TFrmABusinessBase {
public:
    explicit TestListWindow(QWidget *parent) : TFrmABusinessBase(parent) { setWindowTitle(QStringLiteral("工单管理")); }
};

// Keeps the order of the menu, so comparing the result with a list checks order as well as
// content. Separators are always left out; hidden actions are left out unless visibleOnly is
// false.
QStringList itemCaptions(QMenu *menu, bool visibleOnly = true)
{
    QStringList l;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && (!visibleOnly || a->isVisible()))
            l << a->text();
    return l;
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data fills the rows for the
// test of the same name, which then runs once per row.
class TestAMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuTree();
    void dispatcherOpensAndReuses();
    void listWindowEndedLikeADialogLeavesNoFrame_data();
    void listWindowEndedLikeADialogLeavesNoFrame();
    void dispatcherRefusesWithoutRight();
    void uninstalledCommandsAreDisabled();
    void optionsRow_data();
    void optionsRow();
    void dateCardExpiry_data();
    void dateCardExpiry();
    void reportMenu();
    void reportAddedLaterOpensForTheAdministrator_data() { addEngineRows(); }
    void reportAddedLaterOpensForTheAdministrator();
    void menuPictures();
    void exitQuestion_data();
    void exitQuestion();
    void changeUserClosesWindowsOfThePreviousOperator();
    void failedLoginEndsTheProgram();
    void nextCommandReachesALostServerAgain();

private:
    std::unique_ptr<TFrmAMain> makeMain(ShellServicesFixture &f, const QString &user = QStringLiteral("u1"));
};

// Qt Test calls this before every test and every data row, and cleanup after it, so each run
// starts with the list window registered.
void TestAMain::init()
{
    RegisterWindowClass<TestListWindow>(QStringLiteral("TFrmDayIn"));
    // A path that does not exist makes loading fail the same way on every machine; the report
    // tests wait for exactly that error message.
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestAMain::cleanup()
{
    UnregisterWindowClass(QStringLiteral("TFrmDayIn"));
    SetQueryLibraryPath(QString());
}

// The fixture is not read. Asking for it makes the caller have one before a window is built.
std::unique_ptr<TFrmAMain> TestAMain::makeMain(ShellServicesFixture &, const QString &user)
{
    auto main = std::make_unique<TFrmAMain>();
    // The user is captured by value because the runner stays with the window after this function's
    // argument has gone.
    main->setLoginRunner([user] { appSession().currentUserCode = user; });
    // Called directly, so the scripted login takes place without the window being shown. Tests
    // that need visible windows call show themselves.
    main->FormShowFirst();
    return main;
}

void TestAMain::menuTree()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    // The clock has to be fixed before the window is built, since the status bar is compared with
    // this date below.
    const FixedClock clock(QDate(2030, 7, 14)); // the business date shown
    auto main = makeMain(f);
    QStringList tops;
    for (QAction *a : main->menuBar()->actions())
        tops << a->text();
    QCOMPARE(tops, (QStringList{"每天作业", "会员管理", "基础资料", "工具管理", "报表中心", "统计分析", "系统管理", "帮助"}));
    const QHash<QString, QStringList> expected = {
        {"每天作业", {"快速工单", "工单管理", "美容派工", "特殊工单", "销售管理", "销售退货", "采购管理", "采购退货",
                      "库存管理", "盘点管理", "调拨管理", "其他收支", "支付凭证", "车辆年季审", "每日提醒", "退出系统"}},
        {"会员管理", {"会员卡类型", "会员卡管理", "会员卡查询", "赠送礼品设置", "积分换礼", "会员卡发卡", "会员卡充值"}},
        {"基础资料", {"车辆档案", "材料档案", "美容项目", "快速美容项目", "客户档案", "电话本", "供应商档案",
                      "员工档案", "仓库档案", "服务套餐设置", "固定资料", "项目分类", "材料分类"}},
        {"工具管理", {"工具库存", "工具借出", "工具归还"}},
        {"报表中心", {"报表设置"}},
        {"统计分析", {"材料进销存明细", "材料进销存汇总", "财务统计", "统计分析", "分类统计", "美容派工统计"}},
        {"系统管理", {"更换用户", "系统设置", "操作员及权限", "条码打印", "数据初始化", "压缩数据", "数据升级",
                      "备份数据", "恢复数据"}},
        {"帮助", {"系统帮助", "技术服务", "问题解答", "关 于本软件"}},
    };
    // Only visible items are compared. Hidden commands do not appear in the lists above and are
    // checked by name afterwards.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(itemCaptions(main->menuOf(it.key())), it.value());
    QVERIFY(!main->actionOf("日结")->isVisible());
    QVERIFY(!main->actionOf("快 捷 导 航")->isVisible());
    // 报表设置, then the separator before the stored reports.
    const QList<QAction *> reports = main->menuOf("报表中心")->actions();
    // Without stored reports the separator is still there, as the last entry of the menu.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[1]->isSeparator());

    QCOMPARE(main->statusPanel(0)->text(), QStringLiteral("晨帆汽车美容快修管理系统2011标准版SQL"));
    QCOMPARE(main->statusPanel(1)->text(), QStringLiteral("当前用户：u1"));
    QVERIFY(main->statusPanel(2)->text().startsWith(QStringLiteral("帐套名称:")));
    // Month and day carry no leading zero, so July gives 7月 and not 07月, and the panel's text ends
    // with a space that businessDateText does not add.
    QCOMPARE(main->statusPanel(3)->text(),
             QStringLiteral("业务日期:2030年7月14日 "));
    QCOMPARE(businessDateText(QDate(2011, 5, 3)), QStringLiteral("2011年5月3日"));
}

void TestAMain::dispatcherOpensAndReuses()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    // The right's name is the command's caption with 主- in front.
    f.granted << "主-工单管理";
    auto main = makeMain(f);
    ScriptedMessages msgs;
    QAction *a = main->actionOf("工单管理");
    QVERIFY(a->isEnabled());
    a->trigger();
    // The second trigger has to bring up the window that is already open; a second copy would make
    // the count below 2.
    a->trigger();
    QCOMPARE(main->childForms().size(), 1);
    QWidget *w = main->childForms().first();
    // The object name has a small i although the class is registered as TFrmDayIn, so the lookup
    // by FRMDAYIN below works only if case is ignored.
    QCOMPARE(w->objectName(), QStringLiteral("FrmDayin"));
    QVERIFY(dynamic_cast<TestListWindow *>(w));
    QCOMPARE(main->mdiArea()->activeSubWindow()->widget(), w);
    // An override cursor stays over the whole application until it is restored, so none may be
    // left after opening.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(msgs.texts().isEmpty());
    // The name is found without regard to case; the desktop's buttons reach
    // the same window.
    QCOMPARE(main->OpenChildForm("TFrmDayIn", "FRMDAYIN"), w);
    TFrmADesktop *desk = main->ShowDesktop();
    desk->ButtonClick("工单管理");
    QCOMPARE(main->childForms().size(), 2); // the desktop and the one list
    QVERIFY(msgs.requests().isEmpty());

    // 退出 closes the list window and frees it.
    QPointer<QWidget> list = w;
    static_cast<TFrmABusinessBase *>(w)->BtnCloseClick();
    // The QPointer turns null when the window is destroyed. QTRY_VERIFY keeps the event loop
    // running, which a deferred deletion needs.
    QTRY_VERIFY(list.isNull());
    QCOMPARE(main->childForms().size(), 1);
}

void TestAMain::listWindowEndedLikeADialogLeavesNoFrame_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("close") << 0;
    QTest::newRow("accept") << 1;
    QTest::newRow("reject") << 2;
    QTest::newRow("Esc") << 3;
}

// The widget sits inside a QMdiSubWindow, so hiding or freeing the widget alone could leave its
// frame in the area. Both are therefore checked, whichever way the window ends.
void TestAMain::listWindowEndedLikeADialogLeavesNoFrame()
{
    QFETCH(int, ending);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << "主-工单管理";
    auto main = makeMain(f);
    // A child widget counts as visible only while its ancestors are shown, so the isVisible check
    // at the end needs the main window on screen.
    main->show();
    QPointer<QWidget> first = main->OpenCommand("工单管理");
    auto *list = static_cast<TFrmABusinessBase *>(first.data());
    switch (ending) {
    case 0:
        list->close();
        break;
    case 1:
        list->accept();
        break;
    case 2:
        list->reject();
        break;
    case 3:
        QTest::keyClick(list, Qt::Key_Escape);
        break;
    }
    QTRY_VERIFY(first.isNull());
    QVERIFY(main->mdiArea()->subWindowList().isEmpty());
    // The command opens a new window that shows, not an empty frame.
    QWidget *again = main->OpenCommand("工单管理");
    QVERIFY(again->isVisible());
    QCOMPARE(main->childForms(), QList<QWidget *>{again});
}

void TestAMain::dispatcherRefusesWithoutRight()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    auto main = makeMain(f);
    ScriptedMessages msgs;
    // A disabled QAction emits nothing when triggered. The refusal message therefore also shows
    // that a missing right leaves the command enabled and is checked only when the command runs.
    main->actionOf("工单管理")->trigger();
    QVERIFY(main->childForms().isEmpty());
    QCOMPARE(msgs.texts(), QStringList{"对不起你没有 [工单管理] 的权限"});
    TFrmADesktop *desk = main->ShowDesktop();
    desk->ButtonClick("工单管理");
    QCOMPARE(main->childForms().size(), 1); // the desktop only
    // One refusal from the menu and one from the desktop button: both ways go through the same
    // check of rights.
    QCOMPARE(msgs.requests().size(), 2);
}

// Here the right is granted and the command is still disabled, because no window class is
// registered for it. Being installed and being permitted are separate conditions.
void TestAMain::uninstalledCommandsAreDisabled()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << "主-采购管理";
    auto main = makeMain(f);
    QAction *buy = main->actionOf("采购管理");
    QVERIFY(!buy->isEnabled());
    QVERIFY(main->actionOf("报表设置")->isEnabled());
    QVERIFY(main->actionOf("更换用户")->isEnabled());
    // A known command without a window and a caption that is no command both give null and leave
    // no child window behind.
    QVERIFY(!main->OpenCommand("采购管理"));
    QVERIFY(!main->OpenCommand("不是命令"));
    QVERIFY(main->childForms().isEmpty());
    // A window registered later enables its command.
    RegisterWindowClass<TestListWindow>(QStringLiteral("TFrmAinBowser"));
    // The refresh updates the existing action, so the pointer taken before the registration can
    // still be used.
    main->refreshCommandStates();
    QVERIFY(buy->isEnabled());
    buy->trigger();
    QCOMPARE(main->childForms().first()->objectName(), QStringLiteral("FrmAinBowser"));
    // cleanup removes only TFrmDayIn, so this registration is withdrawn here.
    UnregisterWindowClass(QStringLiteral("TFrmAinBowser"));
}

// The values stand in the column order of the INSERT in optionsRow, with the two rates at
// positions 2 and 6. The mixed row gives neighbouring flags different values, 1 and 0, then 0 and
// 1, so flags read from the wrong column show up. Its rate 0.0825 has four decimals and would not
// survive being cut to two.
void TestAMain::optionsRow_data()
{
    addEngineColumn();
    QTest::addColumn<QVariantList>("row");
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + ": all on")) << e << QVariantList{1, 1, "0.16", 1, 1, 1, "0.5"};
        QTest::newRow(qPrintable(e + ": all off")) << e << QVariantList{0, 0, "0", 0, 0, 0, "0"};
        QTest::newRow(qPrintable(e + ": mixed")) << e << QVariantList{1, 0, "0.0825", 0, 1, 0, "1.25"};
    }
}

void TestAMain::optionsRow()
{
    QFETCH(QString, engine);
    QFETCH(QVariantList, row);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO tReportTitle (isStock, isHgf, Hgf, IsZdisc, IscZdisc, IsBackup, XfRate) "
                               "VALUES (?,?,?,?,?,?,?)"),
                row);
    // No login and no FormShowFirst: building the window is enough to load the options, so the row
    // has to be stored before this line.
    TFrmAMain main;
    const AppOptions &o = appOptions();
    QCOMPARE(o.UseStock, row[0].toInt() == 1);
    QCOMPARE(o.UseMgmtFee, row[1].toInt() == 1);
    QCOMPARE(o.MgmtFeeRate, *Money::parse(row[2].toString()));
    QCOMPARE(o.WorkDiscountOnTotal, row[3].toInt() == 1);
    QCOMPARE(o.MaterialDiscountOnTotal, row[4].toInt() == 1);
    QCOMPARE(o.BackupOnExit, row[5].toInt() == 1);
    QCOMPARE(o.PointsRate, *Money::parse(row[6].toString()));
}

void TestAMain::dateCardExpiry_data()
{
    addEngineRows();
}

// Building the window blocks date cards that have run out, by setting their state to 停用. The end
// date is compared by day: with today at 2030-07-14, a card ending 2030-07-13 23:59 is blocked,
// while one ending 2030-07-14 00:00 stays usable for the whole of its last day.
void TestAMain::dateCardExpiry()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // A day that is not the computer's: the window takes the program's clock.
    const QDate today(2030, 7, 14);
    const FixedClock clock(today);
    auto card = [&](const char *no, const QDateTime &end, int dateCard, const char *state) {
        f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, EndDate, IsDateCard, State) VALUES (?,?,?,?)"),
                    {no, end.toString("yyyy-MM-dd hh:mm:ss"), dateCard, state});
    };
    card("yesterday", QDateTime(today.addDays(-1), QTime(23, 59)), 1, "使用");
    card("today", QDateTime(today, QTime(0, 0)), 1, "使用");
    card("tomorrow", QDateTime(today.addDays(1), QTime(0, 0)), 1, "使用");
    // This card ended 30 days ago, on 2030-06-14, but keeps its state because IsDateCard is 0.
    card("not a date card", QDateTime(today.addDays(-30), QTime(0, 0)), 0, "使用");
    // Shows that expiry is not limited to cards in use: 已完卡 is replaced by 停用 as well.
    card("used up long ago", QDateTime(today.addDays(-30), QTime(0, 0)), 1, "已完卡");
    TFrmAMain main;
    SqlQuery q(f.db(), QStringLiteral("SELECT CardNo, State FROM t_Card ORDER BY CardNo"));
    q.exec();
    QHash<QString, QString> state;
    while (q.next())
        state.insert(q.value(0).toString(), q.value(1).toString());
    QCOMPARE(state.value("yesterday"), QStringLiteral("停用"));
    QCOMPARE(state.value("today"), QStringLiteral("使用"));
    QCOMPARE(state.value("tomorrow"), QStringLiteral("使用"));
    QCOMPARE(state.value("not a date card"), QStringLiteral("使用"));
    QCOMPARE(state.value("used up long ago"), QStringLiteral("停用"));
}

void TestAMain::reportMenu()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    const QString rule = QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, OrderIndex) VALUES (?,?,?)");
    // Stored before 日报 but with the higher OrderIndex, so the menu has to sort by OrderIndex and
    // not by order of insertion.
    f.db().exec(rule, {"报表中心", "月报", 2});
    f.db().exec(rule, {"报表中心", "日报(&D)", 1});
    // Belongs to another form, so it must not appear in the report centre.
    f.db().exec(rule, {"FrmAVehicle", "别的窗口", 0});
    // A report's right starts with the menu's name instead of 主-, and the caption keeps its &
    // mark.
    f.granted << "报表中心-日报(&D)";
    auto main = makeMain(f);
    const QList<QAction *> items = main->menuOf("报表中心")->actions();
    // 报表设置, the separator and the two stored reports.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[2]->text(), QStringLiteral("日报(&D)"));
    QCOMPARE(items[3]->text(), QStringLiteral("月报"));

    // Granted: the report runs; without the library that says so, every time.
    ScriptedMessages msgs;
    items[2]->trigger();
    items[2]->trigger();
    QCOMPARE(msgs.texts(), (QStringList{"在调入[libControl.so]文件时出错！", "在调入[libControl.so]文件时出错！"}));
    msgs.clear();
    items[3]->trigger();
    QCOMPARE(msgs.texts(), QStringList{"对不起你没有 [月报] 的权限"});
}

// A report stored after the set was made (by an older program, another
// counter, a set taken in) comes without the administrator's right: once
// the set is opened again its menu entry opens for the administrator, who
// holds every right; a further opening adds nothing.
void TestAMain::reportAddedLaterOpensForTheAdministrator()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    const QString report = QStringLiteral("卡消费统计");
    f.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, OrderIndex) VALUES (?, ?, ?)"),
                {QStringLiteral("报表中心"), report, 1});
    // The right is stored with three spaces in front, and the comparison is exact, so they have to
    // be part of the value. f.db() is asked anew for every count, as openAgain replaces the data
    // unit in between.
    const auto rightRows = [&] {
        return f.db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = ? AND Rights = ?"),
                    {administratorCode(), QStringLiteral("   报表中心-") + report})
            .toInt();
    };
    QCOMPARE(rightRows(), 0);
    const auto openAgain = [&f] {
        // The old data unit is released first. Assigning the new one directly would construct it
        // while the old one still held the same database.
        f.dm.reset();
        f.dm = std::make_unique<TdmdataUnit>(f.scratch.params(), std::nullopt);
    };
    openAgain();
    auto main = makeMain(f, administratorCode());
    QAction *entry = nullptr;
    for (QAction *a : main->menuOf("报表中心")->actions())
        if (a->text() == report)
            entry = a;
    QVERIFY(entry);
    ScriptedMessages msgs;
    entry->trigger();
    // The message about the library, and not the one about a missing right, shows that the check
    // of rights was passed.
    QCOMPARE(msgs.texts(), QStringList{"在调入[libControl.so]文件时出错！"});
    openAgain();
    // Exactly one row after two openings: the first added the right, and the second found it and
    // added no duplicate.
    QCOMPARE(rightRows(), 1);
}

void TestAMain::menuPictures()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, OrderIndex) VALUES (?,?,?)"),
                {"报表中心", "月报", 1});
    auto main = makeMain(f);
    TQZXPMenu *painter = main->xpMenu();
    QVERIFY(painter && painter->Active());
    QCOMPARE(painter->IconWidth, 24);
    QVERIFY(painter->UseSystemColors && painter->DrawSelect && painter->ControlUseTrueXPStyle());
    QVERIFY(painter->isHooked(main->menuBar()));
    for (const QString &caption : mainMenus())
        QVERIFY2(painter->isHooked(main->menuOf(caption)), qPrintable(caption));
    // The report-centre items carry picture 24.
    const QList<QAction *> reports = main->menuOf("报表中心")->actions();
    QCOMPARE(reports.last()->text(), QStringLiteral("月报"));
    // Copies of a QIcon share their cache key, so equal keys mean the very same picture without
    // comparing pixels.
    QCOMPARE(reports.last()->icon().cacheKey(), mainMenuIcon(ReportMenuImageIndex).cacheKey());

    // 会员管理 drawn by the painter with a picture in every item's icon column.
    QMenu *members = main->menuOf("会员管理");
    // The menu has to be on screen and laid out before it can be grabbed and its item positions
    // read.
    members->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(members));
    const QImage img = members->grab().toImage();
    const QColor column = ColorToQColor(painter->RefreshColors(members).iconColumn);
    for (QAction *a : members->actions()) {
        if (!a->isVisible())
            continue;
        QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        const QRect r = members->actionGeometry(a);
        // One pixel in from the left edge lies beside the picture, so the plain column colour must
        // show there.
        QCOMPARE(img.pixelColor(r.left() + 1, r.center().y()), column);
        int pictured = 0;
        // Scans 16 pixels along one row, 11 below the item's top. For an item starting at x = 0
        // these are x = 3 to 18, and at least 9 of them must differ from the column colour for a
        // picture to count as drawn.
        for (int x = r.left() + 3; x < r.left() + 19; ++x)
            pictured += img.pixelColor(x, r.top() + 3 + 8) != column;
        QVERIFY2(pictured > 8, qPrintable(a->text()));
    }
    members->hide();
}

void TestAMain::exitQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("backupOnExit");
    QTest::addColumn<bool>("closed");
    // The backup is switched on in this row to show that answering no skips it too.
    QTest::newRow("no keeps everything open") << int(MsgNo) << true << false;
    QTest::newRow("yes ends without a further question") << int(MsgYes) << false << true;
    QTest::newRow("yes offers the backup first") << int(MsgYes) << true << true;
}

void TestAMain::exitQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, backupOnExit);
    QFETCH(bool, closed);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << "主-工单管理";
    auto main = makeMain(f);
    // Set after makeMain, because building the window loads the options and would overwrite the
    // value.
    appOptions().BackupOnExit = backupOnExit;
    // The backup dialog notes whether the account set was already closed.
    int backupShown = 0;
    bool closedBeforeBackup = false;
    // The factory refers to local variables of this test, so it is unregistered before they go out
    // of scope.
    RegisterWindowClass(QStringLiteral("TFrmBackupExit"), [&](QWidget *owner) -> QWidget * {
        ++backupShown;
        closedBeforeBackup = !f.connected();
        auto *d = new QDialog(owner);
        // Fires as soon as the dialog's events are processed, so a modal run ends without a user.
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    main->show();
    main->OpenCommand("工单管理");
    ScriptedMessages msgs;
    msgs.answer(answer);
    // Closed from the running program: 是 ends its message loop at once.
    bool closeAnswer = !closed;
    QTimer::singleShot(0, main.get(), [&] { closeAnswer = main->close(); });
    // After the answer no, nothing else ends the message loop. The timer then leaves it after 500
    // ms with code 99, which tells this case from the regular end with code 0.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(500);
    QCOMPARE(QCoreApplication::exec(), closed ? 0 : 99);
    QCOMPARE(closeAnswer, closed);
    QCOMPARE(msgs.requests().size(), 1);
    const MessageRequest q = msgs.last();
    QCOMPARE(q.caption, QStringLiteral("提示！"));
    QCOMPARE(q.text, QStringLiteral("确定退出晨帆汽车美容快修管理系统？"));
    QCOMPARE(q.buttons, int(MsgYes | MsgNo));
    QCOMPARE(q.kind, MsgKind::Confirmation);
    QCOMPARE(f.connected(), !closed);
    QCOMPARE(main->isVisible(), !closed);
    // The list window is still counted after either answer; ending the program does not remove it
    // from the child windows.
    QCOMPARE(main->childForms().size(), 1);
    QCOMPARE(backupShown, closed && backupOnExit ? 1 : 0);
    // The backup dialog must be created only once the account set is closed. In the rows without a
    // backup both sides are false.
    QCOMPARE(closedBeforeBackup, backupShown == 1);
    UnregisterWindowClass(QStringLiteral("TFrmBackupExit"));
}

void TestAMain::changeUserClosesWindowsOfThePreviousOperator()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << "主-工单管理";
    auto main = makeMain(f);
    main->ShowDesktop();
    main->OpenCommand("工单管理");
    QCOMPARE(main->childForms().size(), 2);

    // A login left without an operator keeps the previous one and its windows.
    main->setLoginRunner([] { appSession().currentUserCode.clear(); });
    main->actionOf("更换用户")->trigger();
    // The runner cleared the code, so the window itself must have put the previous operator back.
    QCOMPARE(appSession().currentUserCode, QStringLiteral("u1"));
    QCOMPARE(main->childForms().size(), 2);

    // The same operator again (other case) keeps them too.
    main->setLoginRunner([] { appSession().currentUserCode = QStringLiteral("U1"); });
    main->ChangeUser();
    QCOMPARE(main->childForms().size(), 2);

    // Another operator: the list window opened under the previous rights
    // closes; the desktop stays.
    main->setLoginRunner([] { appSession().currentUserCode = QStringLiteral("u2"); });
    main->ChangeUser();
    // Waits with the event loop running, since the window may be freed only after ChangeUser
    // returns.
    QTRY_COMPARE(main->childForms().size(), 1);
    QCOMPARE(main->childForms().first()->objectName(), QStringLiteral("FrmADesktop"));
    QCOMPARE(main->statusPanel(1)->text(), QStringLiteral("当前用户：u2"));
}

void TestAMain::failedLoginEndsTheProgram()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    // The session is shared by the tests, so an operator left from an earlier one has to be
    // cleared. The runner then sets an empty code as well, which counts as a failed login.
    appSession().currentUserCode.clear();
    auto main = makeMain(f, QString());
    QVERIFY(main->loginFailed());
    // Ending after a failed login asks nothing.
    ScriptedMessages msgs;
    main->show();
    QVERIFY(main->close());
    QVERIFY(msgs.requests().isEmpty());
}

// The server ended the program's session (a restart, an administrator):
// 更换用户 and the next window connect again instead of failing with the
// driver's text.
void TestAMain::nextCommandReachesALostServerAgain()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    ShellServicesFixture f(QStringLiteral("postgres"));
    f.granted << "主-工单管理";
    auto main = makeMain(f);
    // Works over a connection of its own, opened with postgresParams. The query ends every session
    // on the scratch database except the one that runs it.
    const auto endSessions = [&f] {
        Database admin;
        admin.open(postgresParams());
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE datname = ? AND pid <> pg_backend_pid()"),
                   {f.scratch.params().database});
    };
    ScriptedMessages messages;
    QStringList listed;
    // Reads the operators through the account database, so this login succeeds only over a working
    // connection. Finding u1 in the list proves that it was restored before the runner was called.
    main->setLoginRunner([&listed] {
        listed = operatorCodes(AccountDatabase());
        appSession().currentUserCode = QStringLiteral("u1");
    });
    endSessions();
    main->actionOf("更换用户")->trigger();
    QVERIFY(listed.contains(QStringLiteral("u1")));

    // Ended a second time because opening a window is another way in and has to reconnect by
    // itself.
    endSessions();
    main->actionOf("工单管理")->trigger();
    QCOMPARE(main->childForms().size(), 1);
    QVERIFY(messages.requests().isEmpty());
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestAMain)
#include "tst_amain.moc"
