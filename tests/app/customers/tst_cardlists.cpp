/*
 * Runs the card list windows and their recharge and points dialogs against a scratch database,
 * then compares the stored rows, the shown text and the messages with fixed expectations. The
 * engine-driven tests build a ShellServicesFixture, insert rows by SQL, put ScriptedMessages in
 * place before a window exists and then call the window's own handlers. The calendar is pinned
 * before each row, so inserted bill dates count as today. Modal windows are served by callbacks
 * registered before the blocking call that opens them. Some tests change the database between
 * showing and saving, to play a second counter at work.
 */
#include "app/customers/CardBooks.h"
#include "app/customers/widgets/CardListWindow.h"
#include "app/customers/widgets/CardTicket.h"
#include "app/customers/widgets/GiftCatalogueWindows.h"
#include "app/customers/widgets/GiftPicker.h"
#include "app/customers/widgets/PointsGiftWindows.h"
#include "app/customers/widgets/RechargeWindows.h"
#include "app/customers/widgets/CardWindows.h"
#include "app/customers/widgets/CustomerRegistration.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/data/QzADODB.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "tests/app/customers/CustomersTestSupport.h"
#include "tests/app/customers/CustomerWindowsTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/framework/print/ReportTestData.h"
#include "tests/support/FileSizeLimit.h"
#include "framework/controls/QzFormUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// The card list windows over both engines.
class TestCardLists : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls the private slots itself: initTestCase once, init before each data row, and a
    // slot ending in _data to fill the table for the test of the same name.
    void initTestCase();
    void init();
    void opensFromMenu_data();
    void opensFromMenu();
    void listKeys_data();
    void listKeys();
    void dayListAndTotals_data() { addEngineRows(); }
    void dayListAndTotals();
    void stopStartAndOtherShop_data() { addEngineRows(); }
    void stopStartAndOtherShop();
    void rechargeDialog_data() { addEngineRows(); }
    void rechargeDialog();
    void rechargeDatesOnlyWithSaveAdd_data();
    void rechargeDatesOnlyWithSaveAdd();
    void cardBillDeleteAsksWithRight_data();
    void cardBillDeleteAsksWithRight();
    void pointsDialog_data() { addEngineRows(); }
    void pointsDialog();
    void catalogueEditPage_data() { addEngineRows(); }
    void catalogueEditPage();
    void rechargeTicket_data() { addEngineRows(); }
    void rechargeTicket();
    void ticketDesignTellsUnsavedFile_data();
    void ticketDesignTellsUnsavedFile();

private:
    // One folder serves the whole run and goes away with the test object, so a file that one test
    // leaves behind is still there for the next. The tests that place a report template therefore
    // remove it again.
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestCardLists::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    // The path does not exist, so the run does not depend on a query library being installed on
    // the machine.
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestCardLists::init()
{
    RegisterCustomerWindows();
    // 2025-03-10 is the day the inserted bills carry and the day from which the list windows take
    // today. Changing it means changing the SQL rows and expected dates below as well.
    Clock::set(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
}

void TestCardLists::opensFromMenu_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("right");
    // These items follow one pattern, the right being 主- plus the caption, for example 主-会员卡管理 for
    // 会员卡管理.
    for (const char *c : {"会员卡管理", "会员卡查询", "赠送礼品设置", "积分换礼"})
        QTest::newRow(c) << QString::fromUtf8(c) << QStringLiteral("主-") + QString::fromUtf8(c);
    QTest::newRow("会员卡充值") << "会员卡充值" << "主-会员卡充值";
}

void TestCardLists::opensFromMenu()
{
    QFETCH(QString, caption);
    QFETCH(QString, right);
    // The right for the 会员管理 menu goes along with the item's own right, as the item sits under
    // that menu.
    verifyMenuOpens(caption, caption, QString(), {QStringLiteral("主-会员管理"), right});
}

void TestCardLists::listKeys_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("right");
    // The row name appears in the test log, while the class name selects the window and the right
    // is the text expected in the refusal.
    const auto row = [](const char *name, const QString &className, int key, const char *right) {
        QTest::newRow(name) << className << key << QString::fromUtf8(right);
    };
    const QString card = QStringLiteral("TFrmACard"), query = QStringLiteral("TFrmACardCheck"),
                  check = QStringLiteral("TFrmACheck"), types = QStringLiteral("TFrmACardTypeFileBrow");
    row("会员卡管理 F2", card, Qt::Key_F2, "发卡");
    row("会员卡管理 F3", card, Qt::Key_F3, "修改");
    row("会员卡管理 F5", card, Qt::Key_F5, "查询");
    // The query list gives F2 and F3 other commands than the management list, so the expected
    // rights are 赠送明细 and 车辆明细 here instead of 发卡 and 修改.
    row("会员卡查询 F2", query, Qt::Key_F2, "赠送明细");
    row("会员卡查询 F3", query, Qt::Key_F3, "车辆明细");
    row("会员卡查询 F5", query, Qt::Key_F5, "查询");
    row("会员卡充值 F3", QStringLiteral("TFrmACardAdd"), Qt::Key_F3, "修改");
    row("积分换礼 F3", QStringLiteral("TFrmACardZs"), Qt::Key_F3, "修改");
    row("车辆年季审 F2", check, Qt::Key_F2, "增加");
    row("车辆年季审 F3", check, Qt::Key_F3, "修改");
    row("车辆年季审 F5", check, Qt::Key_F5, "查询");
    row("会员卡类型 F2", types, Qt::Key_F2, "增加");
    row("会员卡类型 F3", types, Qt::Key_F3, "修改");
    row("会员卡类型 F5", types, Qt::Key_F5, "查询");
}

// Each list's F2, F3 and F5 run the command of that key: without its right
// the command's refusal is all that shows.
void TestCardLists::listKeys()
{
    QFETCH(QString, className);
    QFETCH(int, key);
    QFETCH(QString, right);
    verifyKeyRefused(className, key, right);
}

// The list opens on today's cards with their sums; another date lists
// that day's.
void TestCardLists::dayListAndTotals()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // K2 is dated 15:30, so a filter matching only midnight would miss it. K1 and K2 add up to
    // 5.10 + 5.20 = 10.30 and 1 + 2.5 = 3.50, while K3 lies one day earlier and must stay out.
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, BillDate, Amount, AddVal) VALUES "
                               "('K1', '2025-03-10 00:00:00', 5.10, 1), ('K2', '2025-03-10 15:30:00', 5.20, 2.5), "
                               "('K3', '2025-03-09 00:00:00', 7, 0)"));
    ScriptedMessages msgs;
    TFrmACard list;
    // The window lives on the stack. With delete-on-close left on, closing it would make Qt delete
    // an object that was not allocated with new.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 2);
    QCOMPARE(list.totalsText(), QStringLiteral("卡金额: 10.30    卡积分: 3.50"));
    // Setting the date is enough to read the list again; no query button is pressed in between.
    list.dtpDate()->setDate(QDate(2025, 3, 9));
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.totalsText(), QStringLiteral("卡金额: 7.00    卡积分: 0.00"));
    // A day without cards must show zeros in both sums, not blanks or the sums of the day before.
    list.dtpDate()->setDate(QDate(2025, 3, 8));
    QCOMPARE(list.totalsText(), QStringLiteral("卡金额: 0.00    卡积分: 0.00"));
}

// 停用/启用 follow the row's state; another shop's card is refused for
// 修改, 修改赠次 and 删除 but not for 停用.
void TestCardLists::stopStartAndOtherShop()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // The rights for the commands under test are granted, so the refusals further down can come
    // only from the shop check and not from a missing right.
    for (const char *r : {"会员卡管理-修改", "会员卡管理-修改赠次", "会员卡管理-删除", "会员卡管理-停用", "会员卡管理-启用"})
        f.granted << QString::fromUtf8(r);
    // The card belongs to shop 02 while the session is in shop 01. Its state 已完卡 is not 使用, which
    // is why 启用 is offered at first and 停用 is not.
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, BillDate, State, ShopNo) VALUES ('K1', '2025-03-10 00:00:00', '已完卡', '02')"));
    ScriptedMessages msgs;
    TFrmACard list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QVERIFY(list.BtnStart()->isEnabled());
    QVERIFY(!list.BtnStop()->isEnabled());
    list.BtnEditClick();
    list.BtnTimesClick();
    list.BtnDeleteClick();
    // The texts come in the order of the three clicks. 修改 and 修改赠次 share one wording, so it is
    // expected twice.
    QCOMPARE(msgs.texts(), (QStringList{"非本店卡,不能修改", "非本店卡,不能修改", "非本店卡,不能删除"}));
    // Emptied here so that the last comparison sees only what 启用 and 停用 say.
    msgs.clear();
    list.BtnStartClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT State FROM t_Card")).toString(), QStringLiteral("使用"));
    // The buttons have to follow the new state straight after the command, without the row being
    // selected again.
    QVERIFY(list.BtnStop()->isEnabled());
    list.BtnStopClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT State FROM t_Card")).toString(), QStringLiteral("停用"));
    QCOMPARE(msgs.texts(), (QStringList{"卡号:K1的卡已经启用!", "卡号:K1的卡已经停用!"}));
}

// The recharge dialog: leaving the number shows the card and proposes the
// type's amount; an empty or zero amount is refused; the save adds to the
// balance read in the save.
void TestCardLists::rechargeDialog()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CName, CardType, Amount) VALUES ('K1', '张三', '金卡', 100.10)"));
    f.db().exec(QStringLiteral("INSERT INTO t_cardtype (CardType, Amount) VALUES ('金卡', 200.20)"));
    ScriptedMessages msgs;
    TFrmACardAddEdit d;
    // An unknown number is wiped from the edit without a message: the comparison of the texts
    // further down lists only the two refusals about the amount.
    d.EdtCardNo()->setText(QStringLiteral("nope"));
    d.CardNoExit();
    QVERIFY(d.EdtCardNo()->text().isEmpty());
    d.EdtCardNo()->setText(QStringLiteral("K1"));
    d.CardNoExit();
    // The two figures come from different tables: 100.10 is the balance in t_Card, 200.20 the
    // amount of the type 金卡 in t_cardtype.
    QCOMPARE(d.EdtBalance()->text(), QStringLiteral("100.10"));
    QCOMPARE(d.EdtAmount()->text(), QStringLiteral("200.20"));
    QVERIFY(d.ChkAdd()->isChecked());
    // Zero and empty are refused with different texts, so the two cases are tried one after the
    // other and checked in that order.
    d.EdtAmount()->setText(QStringLiteral("0"));
    QVERIFY(!d.SaveAddClick());
    d.EdtAmount()->clear();
    QVERIFY(!d.SaveAddClick());
    QCOMPARE(msgs.texts(), (QStringList{"充值金额必须大于0!", "卡号和充值金额不能为空!"}));
    f.db().exec(QStringLiteral("UPDATE t_Card SET Amount = 90 WHERE CardNo = 'K1'")); // paid meanwhile
    d.EdtAmount()->setText(QStringLiteral("200.20"));
    QVERIFY(d.SaveAddClick());
    // 90 + 200.20 = 290.20. A save built on the balance shown in the dialog would give 100.10 +
    // 200.20 = 300.30 and wipe out the payment made in between.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Amount FROM t_Card"))).toString(), QStringLiteral("290.2000"));
    // The recharge record keeps the balance from before the recharge, again the 90 read during the
    // save and not the 100.10 on screen.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Balance FROM t_CardAdd"))).toString(), QStringLiteral("90.0000"));
    // After 保存增加 the dialog is emptied for the next card.
    QVERIFY(d.EdtCardNo()->text().isEmpty());
}

// A period card's dates: 保存增加 writes the dialog's 开始日期 and 结束日期
// to the card, 保存退出 leaves the card's own.
void TestCardLists::rechargeDatesOnlyWithSaveAdd_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("saveAdd");
    QTest::addColumn<QString>("dates");
    for (const QString &e : engines()) {
        // The end date comes from the type's MonQty of 6: 2025-03-10 plus six months is
        // 2025-09-10.
        engineRow(e, "保存增加") << true << "2025-03-10/2025-09-10";
        // These are the dates the card is inserted with, so the row fails if 保存退出 writes either of
        // the dialog's dates.
        engineRow(e, "保存退出") << false << "2024-01-01/2025-01-01";
    }
}

void TestCardLists::rechargeDatesOnlyWithSaveAdd()
{
    QFETCH(QString, engine);
    QFETCH(bool, saveAdd);
    QFETCH(QString, dates);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CName, CardType, Amount, IsDateCard, BeginDate, EndDate) "
                               "VALUES ('K1', '张三', '季卡', 0, 1, '2024-01-01 00:00:00', '2025-01-01 00:00:00')"));
    f.db().exec(QStringLiteral("INSERT INTO t_cardtype (CardType, Amount, MonQty) VALUES ('季卡', 80, 6)"));
    ScriptedMessages msgs;
    TFrmACardAddEdit d;
    d.EdtCardNo()->setText(QStringLiteral("K1"));
    d.CardNoExit();
    // Set after CardNoExit, since the end date is worked out from the months of the card's type,
    // which is known only once the card is loaded.
    d.DtpBegin()->setDate(QDate(2025, 3, 10));
    QCOMPARE(d.DtpEnd()->date(), QDate(2025, 9, 10));
    // Both buttons must succeed without a message and store one recharge; the rows differ only in
    // what happens to the card's dates.
    QVERIFY(saveAdd ? d.SaveAddClick() : d.SaveExitClick());
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardAdd")).toInt(), 1);
    // The column name is put into the text because SQL placeholders stand for values, not names.
    // Reducing the result to an ISO day gives one text for both engines.
    const auto day = [&](const char *column) {
        return dateTimeOf(f.db().scalar(QStringLiteral("SELECT %1 FROM t_Card").arg(QString::fromLatin1(column))))
            .date()
            .toString(Qt::ISODate);
    };
    QCOMPARE(day("BeginDate") + QLatin1Char('/') + day("EndDate"), dates);
}

// 删除 of a recharge or of a points bill takes money or points off the card:
// it needs the list's 删除 right, refuses another shop's bill and asks
// first; only a confirmed delete takes the bill back.
void TestCardLists::cardBillDeleteAsksWithRight_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("list"); // 会员卡充值 or 积分换礼
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goneMeanwhile"); // another counter deleted the bill after the list showed it
    QTest::addColumn<QString>("messages");   // joined by "|"
    QTest::addColumn<QString>("card"); // bills left | the card's Amount / AddVal
    for (const QString &e : engines()) {
        for (const char *list : {"会员卡充值", "积分换礼"}) {
            const QString l = QString::fromUtf8(list);
            const bool recharge = l == QStringLiteral("会员卡充值");
            // The form is bills left, then Amount/AddVal with four decimals. This value is the
            // state as inserted, expected whenever nothing may be deleted.
            const QString kept = QStringLiteral("1|300.0000/50.0000");
            // Deleting the recharge of 200 takes it off the balance, 300 - 200 = 100. Deleting the
            // points bill gives its 30 points back, 50 + 30 = 80.
            const QString back = recharge ? QStringLiteral("0|100.0000/50.0000") : QStringLiteral("0|300.0000/80.0000");
            // The scripted answer is OK although no question may appear: if the right were not
            // checked first, the delete would go through and the stored values would show it.
            engineRow(e, qPrintable(l + " without the right"))
                << l << false << "01" << int(MsgOk) << false << "对不起你没有 [删除] 的权限" << kept;
            engineRow(e, qPrintable(l + " of another shop"))
                << l << true << "02" << int(MsgOk) << false << "非本店数据,不能删除" << kept;
            engineRow(e, qPrintable(l + " cancelled")) << l << true << "01" << int(MsgCancel) << false << "是否要删除。" << kept;
            engineRow(e, qPrintable(l + " confirmed")) << l << true << "01" << int(MsgOk) << false << "是否要删除。" << back;
            // The other counter's delete has already corrected the card, so the expected values
            // are the same as after one delete. A second correction would leave a balance of 100 -
            // 200 = -100.
            engineRow(e, qPrintable(l + " deleted at another counter meanwhile"))
                << l << true << "01" << int(MsgOk) << true << "是否要删除。|此记录已被删除!" << back;
        }
    }
}

void TestCardLists::cardBillDeleteAsksWithRight()
{
    QFETCH(QString, engine);
    QFETCH(QString, list);
    QFETCH(bool, right);
    QFETCH(QString, shop);
    QFETCH(int, answer);
    QFETCH(bool, goneMeanwhile);
    QFETCH(QString, messages);
    QFETCH(QString, card);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // 查询 is granted in each row, with or without the delete right, because the list has to show
    // its bill before anything can be deleted.
    f.granted << list + QStringLiteral("-查询");
    if (right)
        f.granted << list + QStringLiteral("-删除");
    const bool recharge = list == QStringLiteral("会员卡充值");
    // The card is stored as it stands after the bill: 100 + 200 = 300 for the recharge, 80 - 30 =
    // 50 points for the gift.
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CName, Amount, AddVal) VALUES ('K1', '张三', 300, 50)"));
    if (recharge)
        f.db().exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, CName, Balance, Amount, BillDate, IsAdd, IsTimeCard, "
                                   "IsDateCard, ShopNo) VALUES ('K1', '张三', 100, 200, '2025-03-10 00:00:00', 0, 0, 0, ?)"),
                    {shop});
    else
        f.db().exec(QStringLiteral("INSERT INTO t_CardZs (CardNo, CName, Addval, DecVal, SItemCode, SItemName, ZsType, "
                                   "BillDate, ShopNo) VALUES ('K1', '张三', 80, 30, 'G1', '杯', '赠送礼品', "
                                   "'2025-03-10 00:00:00', ?)"),
                    {shop});
    ScriptedMessages msgs;
    msgs.answer(answer);
    // Both lists share the base TCardBillList, so one test body can drive either of them through
    // the pointer.
    std::unique_ptr<TCardBillList> w;
    if (recharge)
        w = std::make_unique<TFrmACardAdd>();
    else
        w = std::make_unique<TFrmACardZs>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QCOMPARE(w->QryMain()->RecordCount(), 1);
    if (goneMeanwhile) {
        // The ID is read from the row the list already holds. The list is not read again after the
        // removal below, so it still offers the deleted bill when 删除 is clicked.
        const qlonglong id = w->QryMain()->FindField(QStringLiteral("ID"))->Value().toLongLong();
        // An empty text means the unit of work ran without a refusal, which proves that the first
        // delete succeeded before the second one is tried.
        QCOMPARE(unitMessage(f.db(), [&](Transaction &tx) {
                     if (recharge)
                         RechargeService(f.db()).remove(tx, id, shop);
                     else
                         PointsGiftService(f.db()).remove(tx, id, shop);
                 }),
                 QString());
    }
    w->BtnDeleteClick();
    QCOMPARE(msgs.texts(), messages.split(QLatin1Char('|')));
    // The first character of the expected text is the number of bills left, 0 or 1, which must
    // also be the number of rows on screen.
    QCOMPARE(w->QryMain()->RecordCount(), card.left(1).toInt()); // the list shows the bills as stored
    const QString table = recharge ? QStringLiteral("t_CardAdd") : QStringLiteral("t_CardZs");
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toString() + QLatin1Char('|') +
                 Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Amount FROM t_Card"))).toString() +
                 QLatin1Char('/') + Money::fromVariant(f.db().scalar(QStringLiteral("SELECT AddVal FROM t_Card"))).toString(),
             card);
}

// The points dialog: the card's points, the pick of a service, the check
// on the points.
void TestCardLists::pointsDialog()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CName, AddVal) VALUES ('K1', '张三', 100)"));
    // The service costs 100.01 points and the card holds 100, so the save has to fail by the
    // smallest step of two decimals.
    f.db().exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, AddVal, IsJfItem) VALUES ('S1', '洗车', 100.01, 1)"));
    ScriptedMessages msgs;
    TFrmACardZsEdit d;
    d.EdtCardNo()->setText(QStringLiteral("nope"));
    d.CardNoExit();
    QVERIFY(d.EdtCardNo()->text().isEmpty());
    // Registered before PickCardNo because that call does not return until the picker is closed.
    // The same order is needed for the service picker further down.
    whenShown<TFrmAselect>([](TFrmAselect *p) {
        QCOMPARE(p->rowCount(), 1);
        p->selectRow(0);
        p->chooseCurrent(true);
    });
    d.PickCardNo();
    QCOMPARE(d.EdtCardNo()->text(), QStringLiteral("K1"));
    QCOMPARE(d.EdtPoints()->text(), QStringLiteral("100.00"));
    // The choice between service and gift is not touched by the test: the service is preset, and
    // so the pick below finds the single row of tServiceItem.
    QVERIFY(d.RbService()->isChecked());
    whenShown<TFrmaSelectZsItem>([](TFrmaSelectZsItem *p) {
        QCOMPARE(p->QrySelect()->RecordCount(), 1);
        p->pick();
    });
    d.PickClick();
    QCOMPARE(d.EdtCode()->text(), QStringLiteral("S1"));
    QCOMPARE(d.EdtDecVal()->text(), QStringLiteral("100.01"));
    QVERIFY(!d.SaveExitClick());
    QCOMPARE(msgs.texts(), QStringList{"卡积分余额不够扣减,不能保存!"});
    // The refusal has to come before the insert, so no points bill may exist.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardZs")).toInt(), 0);
}

// The edit page of 赠送礼品设置: 保存 refuses a code another gift has;
// moving to another row stores the page's change.
void TestCardLists::catalogueEditPage()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_CardZsItem (SItemCode, SItemName, DecVal) VALUES ('G1', '杯', 10.30), ('G2', '碗', 5.10)"));
    ScriptedMessages msgs;
    TFrmACardZsItem list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    // The page's edits are addressed by position: 0 is the code, 1 the name and 2 the points to
    // deduct.
    QCOMPARE(list.pageEdit(0)->text(), QStringLiteral("G1"));
    QCOMPARE(list.pageEdit(2)->text(), QStringLiteral("10.30"));
    // Lower case on purpose: g2 must count as the existing G2, so the duplicate check has to
    // ignore case.
    list.pageEdit(0)->setText(QStringLiteral("g2"));
    QVERIFY(!list.BtnSaveClick());
    QCOMPARE(msgs.texts(), QStringList{"此项目已经存在,请重新更改!"});
    // The row's own code is put back first; otherwise leaving the row would try to store the
    // refused one.
    list.pageEdit(0)->setText(QStringLiteral("G1"));
    list.pageEdit(1)->setText(QStringLiteral("茶杯"));
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
    // change count as typed by the user.
    emit list.pageEdit(1)->textEdited(QStringLiteral("茶杯")); // as typed
    // No save button is pressed here. Moving off the row is what has to write 茶杯 to G1.
    list.QryMain()->Next();
    QCOMPARE(list.pageEdit(0)->text(), QStringLiteral("G2"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SItemName FROM t_CardZsItem WHERE SItemCode = 'G1'")).toString(), QStringLiteral("茶杯"));
    QTRY_COMPARE(list.pageEdit(0)->text(), QStringLiteral("G2"));
}

// With the ticket's template in the report folder, 打印小票 prints the
// saved recharge without preview and 报表设计 is offered.
void TestCardLists::rechargeTicket()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CName, Amount) VALUES ('K1', '张三', 100.10)"));
    QDir().mkpath(AppFilePath(QStringLiteral("report")));
    const QString target = AppFilePath(QStringLiteral("report/CardAddRpt.qzr"));
    // QFile::copy does not overwrite, so a template left from before would make the copy fail.
    QFile::remove(target);
    // The template is taken from the source tree, so the environment variable QZ_SOURCE_DIR has to
    // be set for this test to run.
    QVERIFY(QFile::copy(qEnvironmentVariable("QZ_SOURCE_DIR") + QStringLiteral("/app/main/report/CardAddRpt.qzr"), target));
    QStringList printed;
    // Takes the place of the printer: the document's lines are collected as text, and true reports
    // the printing as done.
    CardTicket::setOutput([&printed](const ReportDocument &doc) {
        printed << reporttest::allLines(doc).join(QLatin1Char('|'));
        return true;
    });
    ScriptedMessages msgs;
    TFrmACardAddEdit d;
    // The dialog is created after the template has been copied, and with the file in place both
    // the tick box and the design button must be usable.
    QVERIFY(d.ChkPrint()->isEnabled());
    QVERIFY(d.findChild<QPushButton *>(QStringLiteral("BtnDesign"))->isEnabled());
    d.ChkPrint()->setChecked(true);
    d.EdtCardNo()->setText(QStringLiteral("K1"));
    d.CardNoExit();
    d.EdtAmount()->setText(QStringLiteral("200.20"));
    QVERIFY(d.SaveExitClick());
    // The installed function refers to the local list, so it is taken out before that list goes
    // away. Output and template are cleared ahead of the checks because a failing check returns at
    // once.
    CardTicket::setOutput({});
    QFile::remove(target);
    // Exactly one document for one save; its text must carry the number, the name, the old balance
    // and the amount recharged.
    QCOMPARE(printed.size(), 1);
    for (const char *e : {"K1", "张三", "100.10", "200.20"})
        QVERIFY2(printed.first().contains(QString::fromUtf8(e)), qPrintable(printed.first()));
    QVERIFY(msgs.texts().isEmpty());
}

void TestCardLists::ticketDesignTellsUnsavedFile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    for (const QString &e : engines()) {
        // The value is the object name of the designer's button, while the label only describes
        // the case in the log.
        engineRow(e, "保存") << QStringLiteral("BtnSave");
        engineRow(e, "退出, 是") << QStringLiteral("BtnClose");
    }
}

// 报表设计 of the recharge dialog on a disk with no room: 保存, and 退出
// answered with 是, say which file was not saved and why, the designer
// stays open with the design, and the ticket's file stays byte for byte
// with its mode.
void TestCardLists::ticketDesignTellsUnsavedFile()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    ShellServicesFixture f(engine);
    const QString folder = AppFilePath(QStringLiteral("report"));
    QDir().mkpath(folder);
    const QString target = AppFilePath(QStringLiteral("report/CardAddRpt.qzr"));
    QFile::remove(target);
    QVERIFY(QFile::copy(qEnvironmentVariable("QZ_SOURCE_DIR") + QStringLiteral("/app/main/report/CardAddRpt.qzr"), target));
    // Owner-only rights are narrower than a newly created file usually gets, so a file that was
    // replaced instead of left alone would show in the mode compared at the end.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    // Read back instead of reusing the flags just set, since Qt may report the bits of the current
    // user in addition to those of the owner.
    const QFile::Permissions mode = QFileInfo(target).permissions();
    const auto bytesOf = [&target] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray earlier = bytesOf();
    // Hidden files are listed too, so a temporary file left by the failed save would be noticed.
    const QStringList inFolder = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ScriptedMessages msgs;
    int closeAnswer = MsgYes;
    // The answer is held by reference because it changes during the test: 是 while the save must
    // fail, 否 for the final close. Other messages get their default answer.
    msgs.setResponder([&closeAnswer](const MessageRequest &r) {
        return r.kind == MsgKind::Confirmation ? closeAnswer : defaultAnswer(r);
    });
    TFrmACardAddEdit d;
    bool stillOpen = false;
    bool designed = false;
    // The click on 报表设计 further down blocks in the designer's own event loop. This callback is
    // queued beforehand and runs inside that loop.
    QTimer::singleShot(0, [&] {
        QWidget *designer = QApplication::activeModalWidget();
        if (!designer || designer->objectName() != QLatin1String("frmReportDesigner"))
            return;
        designed = true;
        // Adding a label changes the design, so there is something to save and 退出 has a reason to
        // ask.
        designer->findChild<QToolButton *>(QStringLiteral("BtnLabel"))->click();
        {
            // The block keeps the size limit to this single click, so later writes of the test
            // process are not cut short.
            FileSizeLimit limit(64);
            designer->findChild<QToolButton *>(button)->click();
        }
        // Noted before the designer is closed below, because this is the moment that tells whether
        // the failed save kept it open.
        stillOpen = designer->isVisible();
        // The limit is gone by now, so answering 是 again would save the changed design and spoil
        // the comparison of the file's bytes.
        closeAnswer = MsgNo;
        designer->close();
    });
    d.findChild<QPushButton *>(QStringLiteral("BtnDesign"))->click();
    // Tells a designer that never appeared apart from one that closed too early, since both leave
    // stillOpen false.
    QVERIFY(designed);
    QVERIFY(stillOpen);
    QCOMPARE(bytesOf(), earlier);
    QCOMPARE(QFileInfo(target).permissions(), mode);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), inFolder);
    // The question whether to save is left out; only what was said about the failure is gathered.
    QString said;
    for (const MessageRequest &r : msgs.requests())
        if (r.kind != MsgKind::Confirmation)
            said += r.text;
    // Which file, and the cause the writers name for a file that could not
    // grow (the words are the writers' own).
    const QString notSaved = QStringLiteral("文件“%1”未能保存：").arg(QDir::toNativeSeparators(target));
    QVERIFY2(said.startsWith(notSaved), qPrintable(said));
    // There must be a cause after the file name, and it must be more specific than the general
    // 写入时出错.
    QVERIFY2(said.size() > notSaved.size() && !said.endsWith(QStringLiteral("写入时出错")), qPrintable(said));
    QFile::remove(target);
}

// QTEST_MAIN supplies main. Because the class with Q_OBJECT is declared in this .cpp, its moc code
// has to be included here as well.
QTEST_MAIN(TestCardLists)
#include "tst_cardlists.moc"
