// A program running through a restart of its database server: the open
// windows (工单录入's list, a master list, the bill editor) go on working
// without a crash, a save that failed while the server was away goes
// through when the user saves again, and the program can be left while the
// server is away. The server is a cluster of the test's own, stopped and
// started again under the program.

#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/ReceiptDialog.h"
#include "app/front/widgets/ReceptionWindows.h"
#include "app/front/widgets/WorkOrderList.h"
#include "app/front/widgets/WorkerWindows.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/support/PrivateServer.h"

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void idleThroughRestart();
    void actionsWhileServerAway();
    void receiptWhileServerAway();
    void leaveWhileServerAway_data();
    void leaveWhileServerAway();

private:
    std::unique_ptr<PrivateServer> m_server;
    std::unique_ptr<ShellFixture> m_shell;
};

namespace {

const QString kConnectionMessage = QStringLiteral("不能连接Sql Server服务器数据库,请先运行下“连接服务器”项!");
// A save that failed because the server cannot be reached says both.
const QString kSaveFailedAway = QStringLiteral("存盘失败！\n") + kConnectionMessage;

void clickDay(TFrmDayIn &list, const char *which)
{
    for (QPushButton *b : list.findChildren<QPushButton *>())
        if (b->accessibleName() == QString::fromUtf8(which)) {
            b->click();
            return;
        }
    QFAIL(which);
}

int dayCount(TFrmDayIn &list)
{
    return list.QryTotal()->FieldByName(QStringLiteral("台数"))->AsInteger();
}

int storedBills()
{
    return AccountDatabase().scalar(QStringLiteral("SELECT COUNT(*) FROM t_ReceptionMst")).toInt();
}

QString storedTel()
{
    return AccountDatabase().scalar(QStringLiteral("SELECT Tel FROM t_MainWorker WHERE MainWorker = '张三'")).toString();
}

// A new bill as the user enters it: the vehicle, the warehouse, one service line.
void enterBill(TFrmReceptionRct *editor)
{
    SettlementBillModel *model = editor->model();
    model->head()->FieldByName(QStringLiteral("VIN"))->setText(QStringLiteral("粤A1"));
    editor->storageNoEdit()->setText(QStringLiteral("W1"));
    model->services()->Append();
    model->services()->FieldByName(QStringLiteral("SItemCode"))->setText(QStringLiteral("S2"));
}

void editTel(TFrmAWorker &staff, const QString &tel)
{
    TQZADOQuery *q = staff.QryMain();
    QVERIFY(q->Locate(QStringLiteral("MainWorker"), QStringLiteral("张三")));
    q->Edit();
    q->FieldByName(QStringLiteral("Tel"))->setAsString(tel);
}

} // namespace

void TestServerRestart::initTestCase()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    m_server = std::make_unique<PrivateServer>();
    m_shell = std::make_unique<ShellFixture>(QStringLiteral("sqlite"));
    ServerConfig c = m_shell->config;
    c.name = m_server->name();
    c.userId = QStringLiteral("postgres");
    appSession().server = c;
    makeAccountSetWithOperator(c, QStringLiteral("Qel001"), QStringLiteral("一号店"),
                               {QStringLiteral("u1"), QString(), QStringLiteral("工单录入-查询"), kShop});
    appSession().accountDBName = QStringLiteral("Qel001");
    QVERIFY(CreateDataModule());
    appSession().currentUserCode = QStringLiteral("u1");
    appSession().currentShopNo = kShop;
    Database &db = AccountDatabase();
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES ('u1', '', '工单录入-增加', '01')"));
    addBillFixture(db);
    addItem(db, QStringLiteral("S2"), QStringLiteral("抛光"), QString(), QString(), "45.10");
    db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W1', '总仓')"));
    db.exec(QStringLiteral("INSERT INTO t_MainWorker (MainWorker, Tel) VALUES ('张三', '111')"));
    db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, INtime, TotalAmount, ShopNo) VALUES (?, ?, 10, '01')"),
            {QStringLiteral("WX240308001"), QDateTime(QDate(2024, 3, 8), QTime(9, 0))});
    RegisterFrontWindows();
}

void TestServerRestart::cleanupTestCase()
{
    FreeDataModule();
    m_shell.reset();
    m_server.reset();
}

// Idle while the server was stopped and started: the list's date buttons,
// a master list's 保存 and a new bill from the list work at once, on
// statements prepared again on the new session.
void TestServerRestart::idleThroughRestart()
{
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    TFrmDayIn list;
    list.show();
    TFrmAWorker staff;
    staff.show();
    clickDay(list, "前一天");
    QCOMPARE(dayCount(list), 1);
    clickDay(list, "后一天");
    const int billsBefore = storedBills();

    m_server->halt();
    m_server->resume();

    clickDay(list, "前一天");
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(dayCount(list), 1);
    clickDay(list, "后一天");
    editTel(staff, QStringLiteral("222"));
    staff.SaveClick();
    QCOMPARE(storedTel(), QStringLiteral("222"));
    const int shown = dayCount(list);
    onModal<TFrmReceptionRct>([](TFrmReceptionRct *editor) {
        enterBill(editor);
        QTest::keyClick(editor, Qt::Key_F3);
    });
    list.BtnAddClick(); // back from the editor the list runs again
    QCOMPARE(storedBills(), billsBefore + 1);
    QCOMPARE(dayCount(list), shown + 1);
    QCOMPARE(messages.texts(), QStringList());
}

// While the server is away the actions say so, once for each click, and
// lose nothing: the bill editor names the lost server and keeps what was
// typed, the master list its edited row. Once it is back, the main menu's
// connection check, the list's date buttons, 保存 in the master list and
// 保存 in the editor go through.
void TestServerRestart::actionsWhileServerAway()
{
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    TFrmDayIn list;
    list.show();
    TFrmAWorker staff;
    staff.show();
    const int shown = dayCount(list);
    const int billsBefore = storedBills();

    m_server->halt();
    clickDay(list, "后一天");
    QCOMPARE(messages.texts(), QStringList{kConnectionMessage});
    messages.clear();
    editTel(staff, QStringLiteral("333"));
    staff.SaveClick();
    QCOMPARE(messages.texts(), QStringList{kConnectionMessage});
    QVERIFY(!EnsureServerConnection()); // a main-menu command
    m_server->resume();
    messages.clear();

    QVERIFY(EnsureServerConnection());
    clickDay(list, "前一天");
    QCOMPARE(dayCount(list), shown);
    QVERIFY(isEditState(staff.QryMain()->State())); // the edited row waited
    staff.SaveClick();
    QCOMPARE(storedTel(), QStringLiteral("333"));
    QCOMPARE(messages.texts(), QStringList());

    bool savedAfterFailure = false;
    onModal<TFrmReceptionRct>([this, &messages, &savedAfterFailure](TFrmReceptionRct *editor) {
        enterBill(editor);
        m_server->halt();
        QTest::keyClick(editor, Qt::Key_F3);
        QCOMPARE(messages.texts(), QStringList{kSaveFailedAway});
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->model()->services()->RecordCount(), 1);
        m_server->resume();
        QTest::keyClick(editor, Qt::Key_F3); // saved again by the user
        savedAfterFailure = !editor->isVisible();
    });
    list.BtnAddClick();
    QVERIFY(savedAfterFailure);
    QCOMPARE(messages.texts(), QStringList{kSaveFailedAway});
    QCOMPARE(storedBills(), billsBefore + 1);
    QCOMPARE(AccountDatabase()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM t_ReceptionDlt WHERE BillNo = "
                                        "(SELECT MAX(BillNo) FROM t_ReceptionMst)"))
                 .toInt(),
             1); // with the line typed before the failure
    QCOMPARE(dayCount(list), shown + 1);
}

// A receipt taken while the server is away says so as the bills' saves do
// and keeps what was typed; 确定 once the server is back writes it.
void TestServerRestart::receiptWhileServerAway()
{
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    const auto receipts = [] {
        return AccountDatabase().scalar(QStringLiteral("SELECT COUNT(*) FROM t_ReceptionDlt3")).toInt();
    };
    const int before = receipts();
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX240308001"));
    dialog.setProperty("DueAmount", m("10").toVariant());
    dialog.PrepareForBill();
    m_server->halt();
    QVERIFY(!dialog.OkClick());
    QCOMPARE(messages.texts(), QStringList{kSaveFailedAway});
    QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("10.00"));
    m_server->resume();
    messages.clear();
    QVERIFY(dialog.OkClick());
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(receipts(), before + 1);
}

// 退出系统 while the server is away: the exit question, then the program
// ends; leaving needs nothing from the server, and the backup on exit,
// which needs it, is not offered then. With the server there it is.
void TestServerRestart::leaveWhileServerAway_data()
{
    QTest::addColumn<bool>("away");
    QTest::newRow("server away: no backup offered") << true;
    QTest::newRow("server there: backup offered") << false;
}

void TestServerRestart::leaveWhileServerAway()
{
    QFETCH(bool, away);
    appOptions().BackupOnExit = true;
    int backupOffered = 0;
    RegisterWindowClass(QStringLiteral("TFrmBackupExit"), [&backupOffered](QWidget *owner) -> QWidget * {
        ++backupOffered;
        auto *d = new QDialog(owner);
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    const auto unregister = qScopeGuard([] {
        UnregisterWindowClass(QStringLiteral("TFrmBackupExit"));
        appOptions().BackupOnExit = false;
    });
    // A row before closed the program's connection on its way out.
    if (!dmdataUnit()->ADOConnection->Connected())
        dmdataUnit()->ADOConnection->Open();
    auto main = makeMain(kShop);
    main->show();
    if (away)
        m_server->halt();
    const auto resume = qScopeGuard([this, away] {
        if (away)
            m_server->resume();
    });
    ScriptedMessages messages;
    messages.answer(MsgYes);
    QTimer::singleShot(0, main.get(), [&main] { main->actionOf(QStringLiteral("退出系统"))->trigger(); });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(2000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("确定退出晨帆汽车美容快修管理系统？")});
    QVERIFY(!main->isVisible());
    QCOMPARE(backupOffered, away ? 0 : 1);
}

QTEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
