#include "app/finance/widgets/DayAccountWindows.h"
#include "app/finance/widgets/FinanceRegistration.h"
#include "app/finance/widgets/PayWindows.h"
#include "app/finance/widgets/StatisticsWindows.h"
#include "app/finance/widgets/StockTotalWindows.h"
#include "app/shell/AppSession.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "tests/app/finance/FinanceTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestFinanceWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opens_data();
    void opens();
    void statement_data() { addEngineRows(); }
    void statement();
    void voucherEditor_data() { addEngineRows(); }
    void voucherEditor();
    void approvedVoucherIsNotChanged_data() { addEngineRows(); }
    void approvedVoucherIsNotChanged();
    void stockSummaryFooter_data() { addEngineRows(); }
    void stockSummaryFooter();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

std::unique_ptr<TFrmAMain> makeMain()
{
    auto main = std::make_unique<TFrmAMain>();
    main->setLoginRunner([] { appSession().currentUserCode = QStringLiteral("u1"); });
    main->FormShowFirst();
    return main;
}

} // namespace

void TestFinanceWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestFinanceWindows::init()
{
    RegisterFinanceWindows();
    appSession().currentShopNo = QStringLiteral("01");
}

void TestFinanceWindows::opens_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::newRow("其他收支") << "TFrmADayAccount" << "FrmADayAccount" << "其他收支";
    QTest::newRow("支付凭证") << "TFrmAPayBowser" << "FrmAPayBowser" << "支付凭证管理";
    QTest::newRow("财务统计") << "TFrmtj" << "Frmtj" << "财务统计";
    QTest::newRow("统计分析") << "TFrmTotal" << "FrmTotal" << "统计分析";
    QTest::newRow("分类统计") << "TFrmTotal2" << "FrmTotal2" << "分类统计";
    QTest::newRow("美容派工统计") << "TFrmpgtj" << "Frmpgtj" << "美容派工统计";
    QTest::newRow("材料进销存汇总") << "TFrmTotalStk" << "FrmTotalstk" << "进销存汇总统计";
    QTest::newRow("材料进销存明细") << "TFrmTotalStkDlt" << "FrmTotalstkdlt" << "进销存明细统计";
}

// Each window is registered and opens as a child of the main form; the
// menu entries of the daily work open the lists.
void TestFinanceWindows::opens()
{
    QFETCH(QString, className);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("01");
    f.granted << QStringLiteral("主-其他收支") << QStringLiteral("主-支付凭证");
    auto main = makeMain();
    ScriptedMessages msgs;
    QVERIFY(IsWindowClassRegistered(className));
    QWidget *w = main->OpenChildForm(className, objectName);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(main->childForms().size(), 1);
    for (const QString &menu : {QStringLiteral("其他收支"), QStringLiteral("支付凭证")}) {
        QAction *a = main->actionOf(menu);
        QVERIFY(a);
        QVERIFY(a->isEnabled());
    }
}

void TestFinanceWindows::statement()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    addBill(f.db(), QStringLiteral("JS1"), at(2003, 7, 1, 23), "10.30", "5.10", "0", "1.00");
    ScriptedMessages msgs;
    TFrmtj w;
    w.show();
    w.dtpBegin()->setDate(QDate(2003, 7, 1));
    w.dtpEnd()->setDate(QDate(2003, 7, 1));
    w.BtnnjClick();
    TQzMemTable *t = w.MMtnj();
    QCOMPARE(t->RecordCount(), 42);
    bool found = false;
    for (t->First(); !t->Eof(); t->Next())
        if (t->FindField(QStringLiteral("Remark"))->AsString() == QStringLiteral("  其中挂账")) {
            QCOMPARE(t->FindField(QStringLiteral("Value"))->AsCurrency().toFixed(2), QStringLiteral("5.20"));
            found = true;
        }
    QVERIFY(found);
    // Again: the same rows, not twice as many.
    w.BtnnjClick();
    QCOMPARE(t->RecordCount(), 42);
}

// A new voucher: a line's amount follows its decimal quantity and cost, the
// total follows the lines, 保存退出 stores head and lines together.
void TestFinanceWindows::voucherEditor()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    ScriptedMessages msgs;
    TFrmAPay editor;
    editor.setOpenBillNo(QString());
    TQzMemTable *head = editor.tblHead();
    TQzMemTable *lines = editor.TblDetail2();
    head->FindField(QStringLiteral("BillNo"))->setAsString(QStringLiteral("ZC1"));
    for (const auto &[qty, price] : {qMakePair("1.5", "3.40"), qMakePair("2", "2.60")}) {
        lines->Append();
        lines->FindField(QStringLiteral("Billtype"))->setAsString(QStringLiteral("其他支出"));
        lines->FindField(QStringLiteral("Qty"))->setAsString(QString::fromLatin1(qty));
        lines->FindField(QStringLiteral("Costprice"))->setAsString(QString::fromLatin1(price));
        lines->Post();
    }
    QCOMPARE(head->FindField(QStringLiteral("TotalAmount"))->AsCurrency().toFixed(2), QStringLiteral("10.30"));
    QVERIFY2(editor.BtnSaveClick(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT TotalAmount FROM t_PayMst WHERE BillNo = 'ZC1'"))).toFixed(2),
             QStringLiteral("10.30"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Paydlt WHERE BillNo = 'ZC1'")).toInt(), 2);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT ShopNo FROM t_PayMst WHERE BillNo = 'ZC1'")).toString(), QStringLiteral("01"));
}

void TestFinanceWindows::approvedVoucherIsNotChanged()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    f.granted << QStringLiteral("支付凭证管理-修改") << QStringLiteral("支付凭证管理-查询");
    f.db().exec(QStringLiteral("INSERT INTO t_PayMst (BillNo, BillDate, TotalAmount, State, ShopNo) VALUES (?,?,?,?,?)"),
                {QStringLiteral("ZC1"), QDateTime(Clock::today(), QTime(0, 0)), money("10.30"), QStringLiteral("已审核"),
                 QStringLiteral("01")});
    ScriptedMessages msgs;
    TFrmAPayBowser list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    list.BtnEditClick();
    QCOMPARE(msgs.texts().join(QLatin1Char('|')), QStringLiteral("已审核不得修改"));
    // Typed into another editor, the approved voucher loads to be viewed only.
    TFrmAPay editor;
    editor.setOpenBillNo(QString());
    editor.tblHead()->FindField(QStringLiteral("BillNo"))->setAsString(QStringLiteral("zc1"));
    QTRY_VERIFY(editor.isViewOnly());
    QCOMPARE(editor.OpenBillNo(), QStringLiteral("ZC1"));
    QVERIFY(!editor.BtnSaveClick());
}

void TestFinanceWindows::stockSummaryFooter()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    f.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES (?,?,?,?,?)"),
                {QStringLiteral("A1"), QStringLiteral("CK1"), QStringLiteral("01"), money("10"), money("100.00")});
    f.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES (?,?,?,?,?)"),
                {QStringLiteral("A2"), QStringLiteral("CK1"), QStringLiteral("01"), money("1"), money("5.10")});
    ScriptedMessages msgs;
    TFrmTotalStk w;
    w.show();
    w.BtnCheckClick();
    QCOMPARE(w.result()->RecordCount(), 2);
    QCOMPARE(w.footerField(QStringLiteral("EdtStkSum"))->text(), QStringLiteral("105.1"));
    QCOMPARE(w.footerField(QStringLiteral("EdtFirstQty"))->text(), QStringLiteral("11"));
}

QTEST_MAIN(TestFinanceWindows)
#include "tst_financewindows.moc"
