#include "app/customers/widgets/CardPassword.h"
#include "app/front/ServiceHistory.h"
#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/ReceptionWindows.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/data/QzADODB.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestReceptionWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registered();
    void enterAndSaveExit_data() { addEngineRows(); }
    void enterAndSaveExit();
    void escAsksFirst_data() { addEngineRows(); }
    void escAsksFirst();
    void cardPasswordAsked_data();
    void cardPasswordAsked();
    void historyStatements_data() { addEngineRows(); }
    void historyStatements();
    void historyWindowRights_data() { addEngineRows(); }
    void historyWindowRights();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestReceptionWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>(); // layout files
    RegisterFrontWindows();
}

void TestReceptionWindows::registered()
{
    for (const char *w : {"TFrmReceptionRct", "TFrmDayInWx"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

// The caller's contract (the lists set WorkDate and OldBillNo); a bill
// entered through the window's rules and saved with F3 is stored and the
// window closes.
void TestReceptionWindows::enterAndSaveExit()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    addItem(f.db(), "S2", "抛光", QString(), QString(), "45.10");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    std::unique_ptr<QWidget> w(CreateRegisteredWindow(QStringLiteral("TFrmReceptionRct"), nullptr));
    auto *editor = qobject_cast<TFrmReceptionRct *>(w.get());
    QVERIFY(editor);
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->setProperty("WorkDate", QDateTime(QDate(2024, 3, 8), QTime()));
    editor->setProperty("OldBillNo", QString());
    editor->show();
    SettlementBillModel *model = editor->model();
    QCOMPARE(model->head()->FieldByName("BillDate")->AsDateTime().date(), QDate(2024, 3, 8));
    model->head()->FieldByName("VIN")->setText("粤A1");
    editor->storageNoEdit()->setText("W1");
    model->services()->Append();
    model->services()->FieldByName("SItemCode")->setText("S2");
    QTest::keyClick(editor, Qt::Key_F3);
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!editor->isVisible());
    QCOMPARE(columnOf(f.db(), "SELECT BillNo || '|' || VIN || '|' || CAST(TotalAmount AS VARCHAR(30)) FROM t_ReceptionMst")
                 .join(','),
             f.db().dialect().isSQLite() ? QStringLiteral("WX240309001|粤A1|45.1") : QStringLiteral("WX240309001|粤A1|45.1000"));
    QCOMPARE(columnOf(f.db(), "SELECT SItemCode FROM t_ReceptionDlt"), QStringList{"S2"});
}

void TestReceptionWindows::escAsksFirst()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    ScriptedMessages messages;
    TFrmReceptionRct editor;
    editor.show();
    messages.answer(MsgCancel);
    QTest::keyClick(&editor, Qt::Key_Escape);
    QCOMPARE(messages.texts(), QStringList{"是否取消退出。"});
    QVERIFY(editor.isVisible());
    messages.answer(MsgOk);
    QTest::keyClick(&editor, Qt::Key_Escape);
    QVERIFY(!editor.isVisible());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 0);
}

// A card with a password is taken only once the password dialog confirmed it.
void TestReceptionWindows::cardPasswordAsked_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("card");
    for (const QString &e : engines()) {
        engineRow(e, "right password") << "pw1" << "C1";
        engineRow(e, "dialog closed") << "" << "";
    }
}

void TestReceptionWindows::cardPasswordAsked()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QString, card);
    ShellServicesFixture f(engine);
    addBillFixture(f.db());
    f.db().exec("UPDATE t_Card SET PassWord = 'pw1' WHERE CardNo = 'C1'");
    ScriptedMessages messages;
    TFrmReceptionRct editor;
    editor.show();
    whenShown<TFrmReaderpw>([typed](TFrmReaderpw *d) {
        if (typed.isEmpty()) {
            d->reject();
            return;
        }
        d->EdtPassword()->setText(typed);
        d->BtnOkClick();
    });
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    QCOMPARE(editor.model()->head()->FieldByName("CardNo")->AsString(), card);
}

void TestReceptionWindows::historyStatements()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    QCOMPARE(ServiceHistory::defaultFrom(QDate(2024, 3, 31)), QDate(2024, 2, 29));
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN, CCode, BillDate, TotalAmount, Received, "
                                        "DecAmount) VALUES (?,?,?,?,?,?,?)");
    db.exec(head, {"WX1", "粤A1", "K1", QDateTime(QDate(2024, 2, 29), QTime(18, 30)), m("10.30").toVariant(),
                   m("5.10").toVariant(), m("0.10").toVariant()});
    db.exec(head, {"WX2", "粤A1", "K1", QDateTime(QDate(2024, 3, 31), QTime(23, 59)), m("1").toVariant(), QVariant(), QVariant()});
    db.exec(head, {"WX3", "粤A1", "K2", QDateTime(QDate(2024, 4, 1), QTime(0, 0)), m("1").toVariant(), QVariant(), QVariant()});
    db.exec(head, {"WX4", "粤A2", "K1", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), m("1").toVariant(), QVariant(), QVariant()});
    db.exec("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemCode) VALUES ('WX2', 1, 'S1')");
    db.exec("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemCode) VALUES ('WX3', 1, 'M1')");
    const auto run = [&](ServiceHistory::Tab tab, const QString &column) {
        const BoundStatement st = ServiceHistory::statement(tab, "粤a1", "k1", QDate(2024, 2, 29), QDate(2024, 3, 31),
                                                            db.dialect());
        return columnOf(db, QStringLiteral("SELECT %1 FROM (%2) x").arg(column, st.sql), st.values).join(',');
    };
    QCOMPARE(run(ServiceHistory::Bills, "BillNo"), QStringLiteral("WX1,WX2"));
    QCOMPARE(run(ServiceHistory::CustomerBills, "BillNo"), QStringLiteral("WX1,WX4,WX2"));
    QCOMPARE(run(ServiceHistory::ServiceLines, "SItemCode"), QStringLiteral("S1"));
    QCOMPARE(run(ServiceHistory::MaterialLines, "ItemCode"), QString());
    const BoundStatement bills = ServiceHistory::statement(ServiceHistory::Bills, "粤A1", "", QDate(2024, 2, 29),
                                                           QDate(2024, 2, 29), db.dialect());
    SqlQuery q(db, QStringLiteral("SELECT NoReceiv FROM (%1) x").arg(bills.sql));
    q.exec(bills.values);
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)), m("5.10"));
}

void TestReceptionWindows::historyWindowRights()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "报表中心-美容历史工单别";
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, VIN, BillDate) VALUES ('WX1', '粤A1', ?)",
                {QDateTime(QDate(2024, 3, 30), QTime(0, 0))});
    FixedClock clock(QDate(2024, 3, 31));
    ScriptedMessages messages;
    TFrmDayInWx history;
    history.setVehicle("粤A1", "K1");
    history.show();
    QCOMPARE(history.fromEdit()->date(), QDate(2024, 2, 29));
    QCOMPARE(history.toEdit()->date(), QDate(2024, 3, 31));
    QVERIFY(history.query()->Active());
    QCOMPARE(history.query()->RecordCount(), 1);
    QCOMPARE(messages.texts(), QStringList());
    // The service-lines tab without its right: refused, nothing runs.
    history.query()->Close();
    history.tabs()->setCurrentIndex(ServiceHistory::ServiceLines);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(!history.query()->Active());
}

QTEST_MAIN(TestReceptionWindows)
#include "tst_receptionwindows.moc"
