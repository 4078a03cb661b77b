#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/QuickSpecialWindows.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/data/QzADODB.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestQuickSpecialWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registered();
    void specialKeys_data();
    void specialKeys();
    void quickKeys_data();
    void quickKeys();
    void quickList_data() { addEngineRows(); }
    void quickList();
    void specialList_data() { addEngineRows(); }
    void specialList();
    void setPicker_data() { addEngineRows(); }
    void setPicker();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestQuickSpecialWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    RegisterFrontWindows();
}

void TestQuickSpecialWindows::registered()
{
    for (const char *w : {"TFrmDayInQs", "TFrmDayRctOther", "TFrmReceptionRctks", "TFrmRctOtherEdit", "TFrmASelectSItemks"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

void TestQuickSpecialWindows::specialKeys_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("viewOnly");
    QTest::addColumn<int>("stored");
    for (const QString &e : engines()) {
        engineRow(e, "F3 saves and closes") << false << 1;
        engineRow(e, "opened to view: F3 does nothing") << true << 0;
    }
}

void TestQuickSpecialWindows::specialKeys()
{
    QFETCH(QString, engine);
    QFETCH(bool, viewOnly);
    QFETCH(int, stored);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    addItem(f.db(), "S2", "抛光", QString(), QString(), "45.10");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmRctOtherEdit editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setViewOnly(viewOnly);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("特殊美容单"));
    SettlementBillModel *model = editor.model();
    QCOMPARE(model->head()->FieldByName("IsSettle")->AsInteger(), 0);
    model->head()->FieldByName("VIN")->setText("粤A1");
    model->services()->Append();
    model->services()->FieldByName("SItemCode")->setText("S2");
    QTest::keyClick(&editor, Qt::Key_F3);
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F9})
        if (viewOnly)
            QTest::keyClick(&editor, key);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherMst").toInt(), stored);
    QCOMPARE(editor.isVisible(), viewOnly);
    if (stored)
        QCOMPARE(columnOf(f.db(), "SELECT BillNo || '|' || VIN FROM t_RctOtherMst"), QStringList{"TW240309001|粤A1"});
}

void TestQuickSpecialWindows::quickKeys_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("viewOnly");
    QTest::addColumn<int>("stored");
    for (const QString &e : engines()) {
        engineRow(e, "F3 saves and closes") << false << 1;
        engineRow(e, "opened to view: F3 does nothing") << true << 0;
    }
}

void TestQuickSpecialWindows::quickKeys()
{
    QFETCH(QString, engine);
    QFETCH(bool, viewOnly);
    QFETCH(int, stored);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    // A set of gifted uses only: nothing is owed, so no receipt follows.
    f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('洗车套')");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('洗车套', 'S1', 30.10, 1)");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmReceptionRctks editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setViewOnly(viewOnly);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("快速美容结算单"));
    editor.chkDec()->setChecked(true);
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    editor.model()->chooseSet(QStringLiteral("洗车套"));
    QCOMPARE(editor.model()->head()->FieldByName("TotalAmount")->AsCurrency(), Money());
    QTest::keyClick(&editor, Qt::Key_F3);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst WHERE BillNo = 'KX240309001'").toInt(), stored);
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{stored ? QStringLiteral("2/1") : QStringLiteral("3/0")});
    QCOMPARE(editor.isVisible(), viewOnly);
}

// Only KX bills of the day; 删除 takes back the card use and points the
// bill booked.
void TestQuickSpecialWindows::quickList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    for (const char *r : {"快速工单录入-查询", "快速工单录入-删除", "快速工单录入-修改"})
        f.granted << QString::fromUtf8(r);
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('洗车套', 'S1', 30.10, 1)");
    FixedClock clock(QDate(2024, 3, 9));
    SettlementBillService bills(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }},
                                BillSaveSettings{false, m("0.1")});
    QuickBillService quick(bills);
    SettlementBill b = newBill(QStringLiteral("C1"), "0");
    b.head.set("BillDate", QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    b.head.set("SItemQs", QStringLiteral("洗车套"));
    quick.save(b, true);
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, INtime, ShopNo) VALUES ('WX240309001', ?, '01')",
                {QDateTime(QDate(2024, 3, 9), QTime(0, 0))});
    f.db().exec("UPDATE t_ReceptionMst SET State = '已审核' WHERE BillNo = 'KX240309001'");
    ScriptedMessages messages;
    TFrmDayInQs list;
    list.show();
    QCOMPARE(list.windowTitle(), QStringLiteral("快速工单录入"));
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.current("BillNo"), QStringLiteral("KX240309001"));
    list.BtnEditClick();
    QCOMPARE(messages.texts(), QStringList{"已审核不得修改"});
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{"2/1"});
    messages.clear();
    messages.answer(MsgOk);
    list.BtnDeleteClick();
    QCOMPARE(messages.texts(), QStringList{"是否要删除。"});
    QCOMPARE(columnOf(f.db(), "SELECT BillNo FROM t_ReceptionMst"), QStringList{"WX240309001"});
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{"3/0"});
    QCOMPARE(list.QryMain()->RecordCount(), 0);
}

// Every special bill of the day whatever its number; 修改 on an empty list
// does nothing, another shop's bill is refused, 取消审核 clears the state.
void TestQuickSpecialWindows::specialList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    for (const char *r : {"特殊工单-查询", "特殊工单-修改", "特殊工单-取消审核"})
        f.granted << QString::fromUtf8(r);
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    {
        TFrmDayRctOther empty;
        empty.show();
        QCOMPARE(empty.QryMain()->RecordCount(), 0);
        empty.BtnEditClick();
        QCOMPARE(messages.texts(), QStringList());
    }
    const QString head = QStringLiteral("INSERT INTO t_RctOtherMst (BillNo, INtime, TotalAmount, Received, DecAmount, "
                                        "State, ShopNo) VALUES (?, ?, 10.30, 5.10, 0, '已审核', ?)");
    f.db().exec(head, {"TW240309001", QDateTime(QDate(2024, 3, 9), QTime(0, 0)), "02"});
    f.db().exec(head, {"XX240309001", QDateTime(QDate(2024, 3, 9), QTime(0, 0)), "01"});
    f.db().exec(head, {"TW240308001", QDateTime(QDate(2024, 3, 8), QTime(0, 0)), "01"});
    TFrmDayRctOther list;
    list.show();
    QCOMPARE(list.windowTitle(), QStringLiteral("特殊工单"));
    QCOMPARE(list.billKind().headTable, QStringLiteral("t_RctOtherMst"));
    for (const char *hidden : {"收款", "派工", "历史查询"})
        QVERIFY2(list.button(QString::fromUtf8(hidden))->isHidden(), hidden);
    QVERIFY(!list.button(QStringLiteral("删除"))->isHidden());
    QCOMPARE(list.QryMain()->RecordCount(), 2);
    QCOMPARE(Money::fromVariant(list.QryTotal()->FieldByName("挂账")->Value()), m("10.40"));
    list.QryMain()->First();
    while (list.current("BillNo") != "TW240309001")
        list.QryMain()->Next();
    list.BtnEditClick();
    QCOMPARE(messages.texts(), QStringList{"非本店数据,不能修改!"});
    list.BtnUnApproveClick();
    QVERIFY(f.db().scalar("SELECT State FROM t_RctOtherMst WHERE BillNo = 'TW240309001'").isNull());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherMst WHERE State IS NULL").toInt(), 1);
}

// The filter is a bound LIKE with the typed text escaped; Pick takes the
// current row's set.
void TestQuickSpecialWindows::setPicker()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    for (const char *set : {"洗车套", "打蜡套", "全套_A"})
        f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES (?)", {QString::fromUtf8(set)});
    ScriptedMessages messages;
    TFrmASelectSItemks picker;
    picker.show();
    QCOMPARE(picker.query()->RecordCount(), 3);
    picker.filterEdit()->setText(QStringLiteral("蜡"));
    QCOMPARE(picker.query()->RecordCount(), 1);
    picker.filterEdit()->setText(QStringLiteral("_"));
    QCOMPARE(picker.query()->RecordCount(), 1);
    picker.filterEdit()->setText(QStringLiteral("%"));
    QCOMPARE(picker.query()->RecordCount(), 0);
    picker.filterEdit()->setText(QStringLiteral("洗车"));
    picker.Pick();
    QCOMPARE(picker.PickedCode, QStringLiteral("洗车套"));
    QCOMPARE(messages.texts(), QStringList());
}

QTEST_MAIN(TestQuickSpecialWindows)
#include "tst_quickspecialwindows.moc"
