#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/WorkOrderWindows.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/data/QzADODB.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestWorkOrderWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registered();
    void dayListNeedsItsRight_data() { addEngineRows(); }
    void dayListNeedsItsRight();
    void receiptWithWriteOff_data() { addEngineRows(); }
    void receiptWithWriteOff();
    void paidBillOnlyShowsReceipts_data() { addEngineRows(); }
    void paidBillOnlyShowsReceipts();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestWorkOrderWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    RegisterFrontWindows();
}

void TestWorkOrderWindows::registered()
{
    for (const char *w : {"TFrmDayIn", "TFrmReceivRecord", "TFrmEditRptControl", "TFrmRptControl"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

void TestWorkOrderWindows::dayListNeedsItsRight()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, INtime, TotalAmount) VALUES (?, ?, ?)");
    f.db().exec(head, {"WX240309001", QDateTime(QDate(2024, 3, 9), QTime(9, 0)), m("10.30").toVariant()});
    f.db().exec(head, {"KX240309001", QDateTime(QDate(2024, 3, 9), QTime(9, 0)), m("5").toVariant()});
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    {
        TFrmDayIn list;
        list.show();
        QVERIFY(list.QryMain()->Active());
        QCOMPARE(list.QryMain()->RecordCount(), 0);
        QCOMPARE(list.QryTotal()->FieldByName("台数")->AsInteger(), 0);
    }
    f.granted << "工单录入-查询";
    TFrmDayIn list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.current("BillNo"), QStringLiteral("WX240309001"));
    list.dateEdit()->setDate(QDate(2024, 3, 10));
    QCOMPARE(list.QryMain()->RecordCount(), 0);
    QCOMPARE(messages.texts(), QStringList());
}

void TestWorkOrderWindows::receiptWithWriteOff()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount) VALUES ('WX1', 200, 0, 0)");
    ScriptedMessages messages;
    messages.answer(MsgYes);
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX1"));
    dialog.setProperty("DueAmount", m("200").toVariant());
    dialog.PrepareForBill();
    QVERIFY(!dialog.isViewMode());
    QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("200.0000"));
    QCOMPARE(dialog.payKind()->currentText(), QStringLiteral("现金"));
    dialog.amountEdit()->setText("180");
    QVERIFY(dialog.OkClick());
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.texts().first().startsWith("剩余的20.0000是否不收了"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT DecAmount FROM t_ReceptionMst")), m("20"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), m("180"));
}

void TestWorkOrderWindows::paidBillOnlyShowsReceipts()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount) VALUES ('WX1', 10.30, 10.30, 0)");
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('WX1', 5.10, '现金')");
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('WX1', 5.10, '现金')");
    ScriptedMessages messages;
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX1"));
    dialog.setProperty("DueAmount", Money().toVariant());
    dialog.PrepareForBill();
    QVERIFY(dialog.isViewMode());
    QCOMPARE(dialog.query()->RecordCount(), 2);
    dialog.reject(); // closing brings Received to the receipts' sum
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), m("10.20"));
}

QTEST_MAIN(TestWorkOrderWindows)
#include "tst_workorderwindows.moc"
