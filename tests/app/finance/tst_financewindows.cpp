/*
 * Drives the finance windows as an operator would, by calling their button handlers and typing
 * into their fields, then compares the data sets, the messages shown and the rows stored. Apart
 * from listKeys(), each test builds a ShellServicesFixture for one engine, seeds rows where it
 * needs them, sets up ScriptedMessages to record and answer message boxes, and only then creates
 * the window. A modal dialog blocks the call that opens it, so the code that works the dialog is
 * armed beforehand through whenShown() or a timer. Where a second counter is needed, a plain SQL
 * statement changes the row while the window still holds what it read.
 */
#include "app/documents/DocumentRecord.h"
#include "app/documents/ShownRow.h"
#include "app/finance/DispatchStatistics.h"
#include "app/finance/Period.h"
#include "app/finance/RevenueStatistics.h"
#include "app/finance/widgets/DayAccountWindows.h"
#include "app/finance/widgets/FinanceRegistration.h"
#include "app/finance/widgets/PayWindows.h"
#include "app/finance/widgets/StatisticsWindows.h"
#include "app/finance/widgets/StockTotalWindows.h"
#include "app/reports/AReportDialog.h"
#include "app/shell/AppSession.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/AMain.h"
#include "app/stock/widgets/PurchaseWindows.h"
#include "app/stock/widgets/StockBillEditor.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridLayout.h"
#include "framework/print/widgets/PdfFileChooser.h"
#include "framework/print/widgets/RptPrintForm.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "tests/app/finance/FinanceTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/framework/print/ReportTestData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>

using namespace qz;
using namespace qz::test;

class TestFinanceWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opens_data();
    void opens();
    void listKeys_data();
    void listKeys();
    void statement_data() { addEngineRows(); }
    void statement();
    void statementGridMenu();
    void statementPrints_data() { addEngineRows(); }
    void statementPrints();
    void voucherEditor_data() { addEngineRows(); }
    void voucherEditor();
    void voucherSaveNamesStorageFault_data();
    void voucherSaveNamesStorageFault();
    void approvedVoucherIsNotChanged_data() { addEngineRows(); }
    void approvedVoucherIsNotChanged();
    void stockSummaryFooter_data() { addEngineRows(); }
    void stockSummaryFooter();
    void revenueViews_data() { addEngineRows(); }
    void revenueViews();
    void revenueRights_data() { addEngineRows(); }
    void revenueRights();
    void categoryPages_data() { addEngineRows(); }
    void categoryPages();
    void dispatchDetail_data() { addEngineRows(); }
    void dispatchDetail();
    void dayAccountDialog_data() { addEngineRows(); }
    void dayAccountDialog();
    void dayAccountDelete_data() { addEngineRows(); }
    void dayAccountDelete();
    void dayAccountEditKeepsRow_data() { addEngineRows(); }
    void dayAccountEditKeepsRow();
    void dayAccountEditKeepsOtherCounter_data() { addEngineRows(); }
    void dayAccountEditKeepsOtherCounter();
    void dayAccountEditClosesOnRowGone_data();
    void dayAccountEditClosesOnRowGone();
    void voucherApprovedMeanwhile_data() { addEngineRows(); }
    void voucherApprovedMeanwhile();
    void voucherSavedTwiceAsRead_data();
    void voucherSavedTwiceAsRead();
    void voucherSaveToldAsStored_data();
    void voucherSaveToldAsStored();
    void purchaseLineOpensBill_data() { addEngineRows(); }
    void purchaseLineOpensBill();
    void reversedPeriodRefused_data();
    void reversedPeriodRefused();

private:
    // Held as a member so that it lives from initTestCase() until the test object is destroyed,
    // longer than the windows of any single test.
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestFinanceWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    // There is no library at this path, so no test reaches a real one by accident.
    // dispatchDetail() sets a path of its own and puts this one back.
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestFinanceWindows::init()
{
    // init() runs before each data row, so the registration is repeated many times in one process
    // and has to bear that. The shop is set again because appSession() is shared by all tests.
    RegisterFinanceWindows();
    appSession().currentShopNo = QStringLiteral("01");
}

void TestFinanceWindows::opens_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    // The caption is the window's own title and can differ from the row's name: 材料进销存汇总 is titled
    // 进销存汇总统计.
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
    // Both rights are in place before the main form is built, as the loop at the end expects their
    // menu entries to be enabled.
    f.granted << QStringLiteral("主-其他收支") << QStringLiteral("主-支付凭证");
    auto main = makeMain();
    ScriptedMessages msgs;
    QVERIFY(IsWindowClassRegistered(className));
    QWidget *w = main->OpenChildForm(className, objectName);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    // Exactly one child: opening the window must not bring up a second one beside it.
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
    // Total 10.30 less 5.10 received and 0 let off leaves 5.20 owed, the figure looked for below.
    // The bill is dated 23:00, so a period of this single day has to reach to its end.
    addBill(f.db(), QStringLiteral("JS1"), at(2003, 7, 1, 23), "10.30", "5.10", "0", "1.00");
    ScriptedMessages msgs;
    TFrmtj w;
    w.show();
    w.dtpBegin()->setDate(QDate(2003, 7, 1));
    w.dtpEnd()->setDate(QDate(2003, 7, 1));
    w.BtnnjClick();
    // The pointer is taken once and read again after the second click, so the window has to refill
    // this same table rather than replace it.
    TQzMemTable *t = w.MMtnj();
    // The statement has a fixed shape whatever the data: 25 rows with an amount, 10 headings and 7
    // separators make 42.
    QCOMPARE(t->RecordCount(), 42);
    // Without this flag a statement lacking the row would pass, since the loop would compare
    // nothing.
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

// The statement grid's title menu offers every entry, 保存设置 included,
// which keeps the columns in the window's layout file.
void TestFinanceWindows::statementGridMenu()
{
    // The handlers do nothing, as only the menu entries matter here, not what they start. The
    // hooks are global to the process, so the test ends by setting empty ones.
    DBGridHooks hooks;
    hooks.showTranOut = [](TQZCustomDBGrid *) {};
    hooks.showGridChart = [](TQZCustomDBGrid *) {};
    SetDBGridHooks(hooks);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    ScriptedMessages msgs;
    TFrmtj w;
    w.show();
    auto *grid = w.findChild<TQZDBGrid *>(QStringLiteral("dbgrid"));
    QVERIFY(grid);
    // The menu is built by a direct call, without a click on the title, and its actions can be
    // read right after.
    grid->Services()->BuildMenu();
    QStringList entries;
    QAction *save = nullptr;
    for (QAction *a : grid->Services()->Menu()->actions()) {
        // Separators are kept as "-" so that the grouping of the entries is compared along with
        // their order.
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->text() == QStringLiteral("保存设置"))
            save = a;
    }
    QCOMPARE(entries, (QStringList{"输入及显示控制", "数据转入转出", "数据定位", "全部选定", "清除所选", "-", "保存设置",
                                   "恢复设置", "-", "数据输出", "数据图表"}));
    // Saving writes a file named after 财务统计, the title of the window, and the object name of the
    // grid. It shows no message when it succeeds.
    save->trigger();
    QVERIFY(QFile::exists(GridLayoutFileName(QStringLiteral("财务统计"), QStringLiteral("dbgrid"))));
    QVERIFY(msgs.texts().isEmpty());
    SetDBGridHooks({});
}

// 打印 of the statement opens 打印窗体 on the shipped template of
// 财务统计, 打印 and 打印预览 enabled; its 打印 to a PDF file prints the
// rows as the window shows them.
void TestFinanceWindows::statementPrints()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    addBill(f.db(), QStringLiteral("JS1"), at(2003, 7, 1, 23), "10.30", "5.10", "0", "1.00");
    RegisterReportWindows();
    // A failing check returns from the test at once, so the global settings are undone by scope
    // guards, which run on every way out.
    auto resetDialog = qScopeGuard([] { SetReportDialog(nullptr); });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("statement.pdf"));
    // Answers with the prepared path instead of asking the user. The function refers to the local
    // pdf, and the guard below removes it before pdf and dir are destroyed, as locals go in
    // reverse order.
    SetPdfFileChooser([&](QWidget *, const QString &) { return pdf; });
    auto resetChooser = qScopeGuard([] { SetPdfFileChooser({}); });
    ScriptedMessages msgs;
    TFrmtj w;
    w.show();
    w.dtpBegin()->setDate(QDate(2003, 7, 1));
    w.dtpEnd()->setDate(QDate(2003, 7, 1));
    w.BtnnjClick();

    // BtnprintClick() returns only after the report dialog has closed. What the dialog shows is
    // therefore collected here by the timers and checked afterwards.
    QStringList templates;
    bool printEnabled = false, previewEnabled = false;
    QTimer printForm;
    printForm.setInterval(10);
    // Looks every 10 ms whether the print form has become the active modal window. Until then the
    // handler returns and the timer goes on.
    connect(&printForm, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TRptPrintForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        // Stopped before the click, because the click may run an event loop of its own in which
        // the timer would fire again.
        printForm.stop();
        auto *printers = form->findChild<QListWidget *>(QStringLiteral("lstPrinters"));
        // The last entry of the list is the one that prints to a PDF file, by way of the chooser
        // set above.
        printers->setCurrentRow(printers->count() - 1);
        form->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    QTimer dialog;
    dialog.setInterval(10);
    // The same polling for the report dialog, which is the first of the two to open.
    connect(&dialog, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<TFrmAReportDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dialog.stop();
        TQZADOQuery *list = dlg->list();
        for (list->First(); !list->Eof(); list->Next())
            templates << list->FieldByName(QStringLiteral("ReportName"))->AsString();
        // The loop leaves the list at its end. Printing needs a current template, so the list goes
        // back to the first.
        list->First();
        auto *print = dlg->findChild<QPushButton *>(QStringLiteral("BtnPrint"));
        printEnabled = print->isEnabled();
        previewEnabled = dlg->findChild<QPushButton *>(QStringLiteral("BtnPreview"))->isEnabled();
        // The timer for the print form has to run before the click: the form opens inside click(),
        // which does not return until the form is closed.
        printForm.start();
        print->click();
        // Closes the report dialog, without which BtnprintClick() would not return and the test
        // would hang.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    // Started before BtnprintClick() for the same reason.
    dialog.start();
    w.BtnprintClick();

    QCOMPARE(templates, QStringList{QStringLiteral("标准财务统计")});
    QVERIFY(printEnabled);
    QVERIFY(previewEnabled);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    // Blanks are removed because text read back from a PDF need not keep its spacing. The expected
    // words below are written without any for that reason.
    const QString printed = reporttest::withoutBlanks(reporttest::pdfPages(pdf).join(QString()));
    for (const QString &expected : {QStringLiteral("财务统计"), QStringLiteral("说明"), QStringLiteral("金额"),
                                    QStringLiteral("美容部分"), QStringLiteral("其中挂账"), QStringLiteral("5.20"),
                                    QStringLiteral("总利润"), QStringLiteral("销售退货退款")})
        QVERIFY2(printed.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + printed));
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
    // The lines come to 1.5 x 3.40 = 5.10 and 2 x 2.60 = 5.20, together 10.30. Neither the amounts
    // nor the total are typed.
    for (const auto &[qty, price] : {qMakePair("1.5", "3.40"), qMakePair("2", "2.60")}) {
        lines->Append();
        lines->FindField(QStringLiteral("Billtype"))->setAsString(QStringLiteral("其他支出"));
        lines->FindField(QStringLiteral("Qty"))->setAsString(QString::fromLatin1(qty));
        lines->FindField(QStringLiteral("Costprice"))->setAsString(QString::fromLatin1(price));
        lines->Post();
    }
    // Read before the save, so the total has to follow the lines while they are still only in
    // memory.
    QCOMPARE(head->FindField(QStringLiteral("TotalAmount"))->AsCurrency().toFixed(2), QStringLiteral("10.30"));
    QVERIFY2(editor.BtnSaveClick(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT TotalAmount FROM t_PayMst WHERE BillNo = 'ZC1'"))).toFixed(2),
             QStringLiteral("10.30"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Paydlt WHERE BillNo = 'ZC1'")).toInt(), 2);
    // The shop was not typed either: the save takes it from the session.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT ShopNo FROM t_PayMst WHERE BillNo = 'ZC1'")).toString(), QStringLiteral("01"));
}

void TestFinanceWindows::voucherSaveNamesStorageFault_data()
{
    // limit is applied before the save and lifted takes it back. In limit, %1 stands for the
    // present size of the file in pages; in cause, it stands for the name of the file.
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("lifted");
    QTest::addColumn<QString>("cause");
    // The set's file may not grow: the engine's own "database or disk is
    // full", as on a disk without room.
    QTest::newRow("disk full") << "PRAGMA max_page_count = %1" << "PRAGMA max_page_count = 1073741823"
                               << "“%1”所在的磁盘已满,没有剩余空间";
    // The set refuses every write: "attempt to write a readonly database",
    // as a set opened read-only.
    QTest::newRow("set read-only") << "PRAGMA query_only = 1" << "PRAGMA query_only = 0"
                                   << "“%1”不能写入(只读或没有写入权限)";
}

// A voucher saved while the set cannot take it fails whole and says
// "存盘失败！" with the cause and the set's file; once there is room (or
// the set is writable) the same voucher saves. A database server's disk
// cannot be filled from here: the embedded engine only.
void TestFinanceWindows::voucherSaveNamesStorageFault()
{
    QFETCH(QString, limit);
    QFETCH(QString, lifted);
    QFETCH(QString, cause);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("01");
    ScriptedMessages msgs;
    TFrmAPay editor;
    editor.setOpenBillNo(QString());
    editor.tblHead()->FindField(QStringLiteral("BillNo"))->setAsString(QStringLiteral("ZC1"));
    // More lines than one page of the file holds: the save needs new pages.
    TQzMemTable *lines = editor.TblDetail2();
    // Each line is 1 x 2.50. What matters is their number, which the last check finds again in the
    // table.
    for (int i = 0; i < 200; ++i) {
        lines->Append();
        lines->FindField(QStringLiteral("Billtype"))->setAsString(QStringLiteral("其他支出"));
        lines->FindField(QStringLiteral("Qty"))->setAsString(QStringLiteral("1"));
        lines->FindField(QStringLiteral("Costprice"))->setAsString(QStringLiteral("2.50"));
        lines->Post();
    }
    Database &set = AccountDatabase();
    // Pages freed earlier could take the new rows without the file growing, and the save would
    // succeed in spite of the limit. VACUUM gives them back, and it has to run before the pages
    // are counted.
    if (set.scalar(QStringLiteral("PRAGMA freelist_count")).toInt() > 0)
        set.exec(QStringLiteral("VACUUM"));
    // Only the disk-full row has a placeholder. The limit becomes the exact present size, so not
    // one page can be added.
    if (limit.contains(QLatin1String("%1")))
        limit = limit.arg(set.scalar(QStringLiteral("PRAGMA page_count")).toInt());
    set.scalar(limit);
    QVERIFY(!editor.BtnSaveClick());
    // Exactly one message, with the failure on its first line and the cause, naming the file, on
    // the second.
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("存盘失败！\n") + cause.arg(f.scratch.params().database)});
    // Neither the head nor any line may remain: a head without its lines would be half a voucher.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_PayMst")).toInt(), 0);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Paydlt")).toInt(), 0);
    set.scalar(lifted);
    // The same editor saves again with nothing retyped, so the failed attempt must have kept all
    // 200 lines and still regard them as unsaved.
    QVERIFY2(editor.BtnSaveClick(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Paydlt WHERE BillNo = 'ZC1'")).toInt(), 200);
}

void TestFinanceWindows::approvedVoucherIsNotChanged()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    f.granted << QStringLiteral("支付凭证管理-修改") << QStringLiteral("支付凭证管理-查询");
    // The test sets no dates in the list and expects the voucher there as soon as it shows, which
    // is why it is dated today.
    f.db().exec(QStringLiteral("INSERT INTO t_PayMst (BillNo, BillDate, TotalAmount, State, ShopNo) VALUES (?,?,?,?,?)"),
                {QStringLiteral("ZC1"), QDateTime(Clock::today(), QTime(0, 0)), money("10.30"), QStringLiteral("已审核"),
                 QStringLiteral("01")});
    ScriptedMessages msgs;
    TFrmAPayBowser list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    // The right to edit is granted above, so the refusal comes from the state of the voucher and
    // not from a missing right.
    list.BtnEditClick();
    QCOMPARE(msgs.texts().join(QLatin1Char('|')), QStringLiteral("已审核不得修改"));
    // Typed into another editor, the approved voucher loads to be viewed only.
    TFrmAPay editor;
    editor.setOpenBillNo(QString());
    // Typed in small letters, the number still finds ZC1, and OpenBillNo() then gives the stored
    // spelling.
    editor.tblHead()->FindField(QStringLiteral("BillNo"))->setAsString(QStringLiteral("zc1"));
    // The voucher may load only after control returns to the event loop. QTRY_VERIFY runs the loop
    // until the condition holds or its time is up.
    QTRY_VERIFY(editor.isViewOnly());
    QCOMPARE(editor.OpenBillNo(), QStringLiteral("ZC1"));
    QVERIFY(!editor.BtnSaveClick());
}

void TestFinanceWindows::stockSummaryFooter()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // Two opening stocks of one shop: quantities 10 + 1 = 11 and amounts 100.00 + 5.10 = 105.10,
    // with no purchases or sales besides.
    f.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES (?,?,?,?,?)"),
                {QStringLiteral("A1"), QStringLiteral("CK1"), QStringLiteral("01"), money("10"), money("100.00")});
    f.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES (?,?,?,?,?)"),
                {QStringLiteral("A2"), QStringLiteral("CK1"), QStringLiteral("01"), money("1"), money("5.10")});
    ScriptedMessages msgs;
    TFrmTotalStk w;
    w.show();
    w.BtnCheckClick();
    QCOMPARE(w.result()->RecordCount(), 2);
    // The footer drops trailing zeros, so 105.10 reads "105.1", unlike the amounts compared
    // through toFixed(2) elsewhere.
    QCOMPARE(w.footerField(QStringLiteral("EdtStkSum"))->text(), QStringLiteral("105.1"));
    QCOMPARE(w.footerField(QStringLiteral("EdtFirstQty"))->text(), QStringLiteral("11"));
}

namespace {

TQZDBGrid *gridOf(QWidget *w, const char *name)
{
    // Finds the grid by its object name and gives null if there is none, so the caller has to
    // check the result.
    return w->findChild<TQZDBGrid *>(QString::fromLatin1(name));
}

int columnCount(TQZDBGrid *grid)
{
    return grid->Columns()->Count();
}

// Voucher ZC1 of 10.30 with 说明 "说明", of shop 01, the shop at work.
void addVoucherZC1(Database &db)
{
    // Sets the shop of the session as well, so tests that use this helper need not do it
    // themselves.
    appSession().currentShopNo = QStringLiteral("01");
    db.exec(QStringLiteral("INSERT INTO t_PayMst (BillNo, BillDate, TotalAmount, Remark, ShopNo) VALUES (?,?,?,?,?)"),
            {QStringLiteral("ZC1"), at(2003, 7, 1), money("10.30"), QStringLiteral("说明"), QStringLiteral("01")});
}

} // namespace

// 日记账 shows the date band, 月营业统计 and 年营业统计 hide it; each view
// keeps its own grid layout: a column removed in 日记账 stays removed when
// the user comes back from the month, while the month shows its own columns.
void TestFinanceWindows::revenueViews()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // The month and year views each need a right of their own. revenueRights() covers what happens
    // without them.
    f.granted << QStringLiteral("统计分析-月营业统计") << QStringLiteral("统计分析-年营业统计");
    addBill(f.db(), QStringLiteral("JS1"), at(2003, 7, 1, 23), "10.30", "5.10", "0", "1.00");
    addBill(f.db(), QStringLiteral("JS2"), at(2003, 7, 2), "5.20", "5.20", "0", "1.00");
    // BtnYearTotalClick() is given no year and is expected to show 2003, so the clock is held on a
    // day of that year.
    FixedClock clock(QDate(2003, 7, 2));
    // The application directory is shared by the whole run, so a layout saved for one engine would
    // otherwise still be there for the next and the grid would not start with its default columns.
    for (const char *view : {"日记账", "月营业统计", "年营业统计"})
        QFile::remove(AppFilePath(QString::fromUtf8(view) + QStringLiteral("DBGrid1.dbg")));
    ScriptedMessages msgs;
    TFrmTotal w;
    w.show();
    TQZDBGrid *grid = gridOf(&w, "DBGrid1");
    QVERIFY(grid);

    w.BtnTotalClick();
    QCOMPARE(w.lblBillType()->text(), QStringLiteral("日记账"));
    QVERIFY(w.ChkDate()->isVisible());
    QCOMPARE(w.QryTotal()->RecordCount(), 2); // both days
    // With the box ticked only the chosen day counts. The bill of 1 July is dated 23:00 and must
    // still be found.
    w.ChkDate()->setChecked(true);
    w.DTPDate()->setDate(QDate(2003, 7, 1));
    w.BtOkClick();
    QCOMPARE(w.QryTotal()->RecordCount(), 1);
    QCOMPARE(w.QryTotal()->FindField(QStringLiteral("金额"))->AsCurrency().toFixed(2), QStringLiteral("10.30"));
    // From here on the columns count as the user's own layout instead of following the query,
    // which is what makes the removal below worth keeping.
    grid->Columns()->SetState(TQZDBGridColumns::csCustomized);
    // Counted after the change of state and before the removal, so that the last check can expect
    // exactly one column less.
    const int dayColumns = columnCount(grid);
    grid->Columns()->Delete(dayColumns - 1);

    const QString month = QStringLiteral("200307");
    w.BtnMonthTotalClick(&month);
    QCOMPARE(w.lblBillType()->text(), QStringLiteral("月营业统计"));
    QVERIFY(!w.ChkDate()->isVisible());
    // Leaving a view writes its layout to a file named after the view and the grid. The month has
    // no such file yet, so its columns are the default ones.
    QVERIFY(QFile::exists(AppFilePath(QStringLiteral("日记账DBGrid1.dbg"))));
    QCOMPARE(grid->Columns()->State(), TQZDBGridColumns::csDefault);
    QCOMPARE(w.QryTotal()->RecordCount(), 2);
    // The query stands on its first row, which is 1 July with 5.10 received of 10.30.
    QCOMPARE(w.QryTotal()->FindField(QStringLiteral("已收"))->AsCurrency().toFixed(2), QStringLiteral("5.10"));

    // A month not of six digits is refused and the view stays.
    const QString bad = QStringLiteral("2003-7");
    w.BtnMonthTotalClick(&bad);
    QCOMPARE(msgs.texts(), QStringList{RevenueStatistics::badMonthMessage()});
    QCOMPARE(w.lblBillType()->text(), QStringLiteral("月营业统计"));
    QCOMPARE(w.QryTotal()->RecordCount(), 2);

    w.BtnYearTotalClick();
    QCOMPARE(w.lblBillType()->text(), QStringLiteral("年营业统计"));
    QCOMPARE(w.QryTotal()->RecordCount(), 1);
    // One row for the whole year: 10.30 + 5.20 = 15.50.
    QCOMPARE(w.QryTotal()->FindField(QStringLiteral("金额"))->AsCurrency().toFixed(2), QStringLiteral("15.50"));

    // Coming back reads the layout saved when 日记账 was left, so the removed column must still be
    // missing.
    w.BtnTotalClick();
    QVERIFY(w.ChkDate()->isVisible());
    QCOMPARE(grid->Columns()->State(), TQZDBGridColumns::csCustomized);
    QCOMPARE(columnCount(grid), dayColumns - 1);
}

// Without their rights the month and year views refuse and nothing switches.
void TestFinanceWindows::revenueRights()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // This right belongs to the main menu entry and does not cover the month and year views.
    f.granted << QStringLiteral("主-统计分析");
    ScriptedMessages msgs;
    TFrmTotal w;
    w.show();
    w.BtnTotalClick();
    const QString month = QStringLiteral("200307");
    w.BtnMonthTotalClick(&month);
    w.BtnYearTotalClick();
    // One refusal each for the month and the year. The label and the date band show that the day
    // view is still in place.
    QCOMPARE(msgs.texts().size(), 2);
    QCOMPARE(w.lblBillType()->text(), QStringLiteral("日记账"));
    QVERIFY(w.ChkDate()->isVisible());
}

// S1 holds the conditions; 查询 without a grouping field says so and stays;
// with one it shows the counted bills on S2.
void TestFinanceWindows::categoryPages()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // Writes the head table directly because the grouping and the condition need a customer code
    // and a plate, which addBill() is not used for elsewhere in these tests.
    const auto bill = [&](const char *no, const char *cc, const char *vin, const char *total) {
        f.db().exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, CCode, VIN, Model, InTime, TotalAmount, "
                                   "PartsAmount, TimesAmount) VALUES (?,?,?,'M1',?,?,0,0)"),
                    {QString::fromUtf8(no), QString::fromUtf8(cc), QString::fromUtf8(vin), at(2003, 7, 1),
                     money(total)});
    };
    // C1 has two bills, 5.10 + 5.20 = 10.30, and C2 has one of 1.00. Grouped by 单位 this gives two
    // rows.
    bill("1", "C1", "粤A1", "5.10");
    bill("2", "C1", "粤A2", "5.20");
    bill("3", "C2", "粤A3", "1.00");
    ScriptedMessages msgs;
    TFrmTotal2 w;
    w.show();
    QCOMPARE(w.pages()->currentIndex(), 0);
    // No field is ticked yet, so the message comes and the page with the conditions stays in
    // front.
    w.QZBitBtn1Click();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("请选择分类字段")});
    QCOMPARE(w.pages()->currentIndex(), 0);

    w.lbxField()->item(0)->setCheckState(Qt::Checked); // 单位
    w.edit(QStringLiteral("VIN"))->setText(QStringLiteral("粤A%"));
    w.comparison(QStringLiteral("VIN"))->setCurrentText(QStringLiteral("包含于"));
    w.QZBitBtn1Click();
    // Still the one message from before: a query that finds nothing turns the page without a word.
    QCOMPARE(msgs.texts().size(), 1);
    QCOMPARE(w.pages()->currentIndex(), 1);
    // "粤A%" is taken literally: no plate contains a percent sign.
    QCOMPARE(w.QryTotal2()->RecordCount(), 0);

    w.edit(QStringLiteral("VIN"))->clear();
    // The page is turned back by hand so that the next check proves the query turns it again. The
    // field ticked earlier stays ticked.
    w.pages()->setCurrentIndex(0);
    w.QZBitBtn1Click();
    QCOMPARE(w.pages()->currentIndex(), 1);
    TQZADOQuery *q = w.QryTotal2();
    QCOMPARE(q->RecordCount(), 2);
    // Locate() makes the row of C1 current, and the amount below is read from that row.
    QVERIFY(q->Locate(QStringLiteral("单位"), QStringLiteral("C1")));
    QCOMPARE(q->FindField(QStringLiteral("金额"))->AsCurrency().toFixed(2), QStringLiteral("10.30"));
}

// The dispatch statistics run on opening; 查明细 asks the report library for
// the detail of the current worker over the window's period.
void TestFinanceWindows::dispatchDetail()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    addBill(f.db(), QStringLiteral("JS1"), at(2003, 7, 1), "0", "0", "0", "0");
    // Adds one piece of work on JS1 with its hours and amount. A worker may have several, which
    // the statistics are to gather into one row.
    const auto pg = [&](const char *worker, const char *qty, const char *amount) {
        f.db().exec(QStringLiteral("INSERT INTO t_Receptiondltpg (BillNo, MainWorker, TimeQty, TimeAmount) VALUES (?,?,?,?)"),
                    {QStringLiteral("JS1"), QString::fromUtf8(worker), money(qty), money(amount)});
    };
    pg("张三", "1.50", "5.10");
    pg("张三", "2.00", "5.20");
    pg("李四", "1.00", "7.00");
    // The process id in the name keeps test runs going on at the same time from writing to the
    // same file.
    const QString record = QDir::temp().filePath(QStringLiteral("qz-fin-query-%1.txt").arg(QCoreApplication::applicationPid()));
    qputenv("QZ_RECORDED_QUERY", record.toLocal8Bit());
    // This library takes the place of the real one and writes what it is asked for to the file
    // named in the environment variable, one value to a line.
    SetQueryLibraryPath(QString::fromUtf8(QZ_RECORDING_QUERY_LIBRARY));
    // The window takes its opening period from the clock: from the first of the month to the
    // present day, here 1 to 20 July.
    FixedClock clock(QDate(2003, 7, 20));
    ScriptedMessages msgs;
    {
        // The inner block destroys the window before the library path and the environment variable
        // are put back.
        TFrmpgtj w;
        w.show();
        QCOMPARE(w.dtpBegin()->date(), QDate(2003, 7, 1));
        // Three pieces of work give two rows, as the two of 张三 are added up.
        QCOMPARE(w.QryMain()->RecordCount(), 2);
        // The footer covers all workers: 1.50 + 2.00 + 1.00 = 4.5 hours and 5.10 + 5.20 + 7.00 =
        // 17.3, shown without trailing zeros.
        QCOMPARE(w.Edtgs()->text(), QStringLiteral("4.5"));
        QCOMPARE(w.Edttc()->text(), QStringLiteral("17.3"));
        // The detail is asked for the current row, so 张三 has to be made current before the click.
        // The name is the last of the five values recorded.
        QVERIFY(w.QryMain()->Locate(QStringLiteral("MainWorker"), QStringLiteral("张三")));
        w.BtpgmxClick();
        QFile out(record);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()).split(QLatin1Char('\n')),
                 (QStringList{DispatchStatistics::detailFormName(), DispatchStatistics::detailReportName(),
                              QStringLiteral("2003-07-01"), QStringLiteral("2003-07-20"), QStringLiteral("张三")}));
        out.close();
        // The file has to be gone before the second click, or the final check could not tell that
        // nothing new was written.
        QFile::remove(record);
        // An empty result asks for nothing.
        w.dtpBegin()->setDate(QDate(2003, 8, 1));
        w.dtpEnd()->setDate(QDate(2003, 8, 31));
        w.BtnnjClick();
        QCOMPARE(w.QryMain()->RecordCount(), 0);
        w.BtpgmxClick();
        QVERIFY(!QFile::exists(record));
    }
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    // Puts back the path from initTestCase(), which the tests that follow rely on.
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
    qunsetenv("QZ_RECORDED_QUERY");
}

void TestFinanceWindows::reversedPeriodRefused_data()
{
    QTest::addColumn<QString>("window");
    // The last two windows share the base class StockStatWindow and are handled by one branch in
    // the test.
    for (const char *w : {"TFrmtj", "TFrmTotal2", "TFrmpgtj", "TFrmTotalStk", "TFrmTotalStkDlt"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

// Each statistics window refuses a first day after the last before it
// queries: the message, and the result stays as it was.
void TestFinanceWindows::reversedPeriodRefused()
{
    QFETCH(QString, window);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("01");
    f.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES (?,?,?,?,?)"),
                {QStringLiteral("A1"), QStringLiteral("CK1"), QStringLiteral("01"), money("10"), money("100.00")});
    ScriptedMessages msgs;
    // Owns the window. The functions below keep plain pointers to it and may be called only while
    // w lives.
    std::unique_ptr<QWidget> w;
    QDateEdit *from = nullptr, *to = nullptr;
    // query and rows hide the differences between the windows, so the checks at the end are
    // written once for all of them.
    std::function<void()> query;
    std::function<int()> rows;
    if (window == QLatin1String("TFrmtj")) {
        auto *s = new TFrmtj;
        w.reset(s);
        from = s->dtpBegin();
        to = s->dtpEnd();
        query = [s] { s->BtnnjClick(); };
        // -1 stands for a result that was not opened yet. This tells it apart from an empty one,
        // so a refused query that opened the result would be noticed.
        rows = [s] { return s->MMtnj()->Active() ? s->MMtnj()->RecordCount() : -1; };
    } else if (window == QLatin1String("TFrmTotal2")) {
        auto *s = new TFrmTotal2;
        w.reset(s);
        // This window looks at its dates only when the box is ticked, and it wants a grouping
        // field first. Without both, the period would not be what is refused.
        s->cbxrq()->setChecked(true);
        s->lbxField()->item(0)->setCheckState(Qt::Checked);
        // The pickers are looked up by object name and may come back null, which the check after
        // show() catches.
        from = s->findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"));
        to = s->findChild<QDateEdit *>(QStringLiteral("DateTimePicker2"));
        query = [s] { s->QZBitBtn1Click(); };
        rows = [s] { return s->QryTotal2()->Active() ? s->QryTotal2()->RecordCount() : -1; };
    } else if (window == QLatin1String("TFrmpgtj")) {
        auto *s = new TFrmpgtj;
        w.reset(s);
        from = s->dtpBegin();
        to = s->dtpEnd();
        query = [s] { s->BtnnjClick(); };
        rows = [s] { return s->QryMain()->Active() ? s->QryMain()->RecordCount() : -1; };
    } else {
        // The two windows have different types, so one side is cast to their common base to give
        // the conditional expression a single type.
        StockStatWindow *s = window == QLatin1String("TFrmTotalStk") ? static_cast<StockStatWindow *>(new TFrmTotalStk)
                                                                     : new TFrmTotalStkDlt;
        w.reset(s);
        from = s->DateFrom();
        to = s->DateTo();
        query = [s] { s->BtnCheckClick(); };
        rows = [s] { return s->result()->Active() ? s->result()->RecordCount() : -1; };
    }
    w->show();
    QVERIFY(from && to);
    // Taken after show(), because a window may run its query on opening, as TFrmpgtj does. The
    // refused query must leave this number as it is.
    const int before = rows();
    // Messages that came with the opening are set aside, so only what the query itself says is
    // compared.
    const QStringList shown = msgs.texts();
    from->setDate(QDate(2003, 7, 31));
    to->setDate(QDate(2003, 7, 1));
    query();
    QCOMPARE(msgs.texts().mid(shown.size()), QStringList{reversedPeriodMessage()});
    QCOMPARE(rows(), before);
    // One day is a period.
    to->setDate(QDate(2003, 7, 31));
    query();
    // Still just one message more than after the opening: the period of a single day was accepted.
    QCOMPARE(msgs.texts().size(), shown.size() + 1);
}

void TestFinanceWindows::listKeys_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("right");
    // Two windows with three keys each make six rows. The last column names the right the key must
    // be refused for.
    for (const char *className : {"TFrmADayAccount", "TFrmAPayBowser"}) {
        const QString name = QString::fromLatin1(className);
        QTest::newRow(qPrintable(name + QStringLiteral(" F2"))) << name << int(Qt::Key_F2) << QStringLiteral("增加");
        QTest::newRow(qPrintable(name + QStringLiteral(" F3"))) << name << int(Qt::Key_F3) << QStringLiteral("修改");
        QTest::newRow(qPrintable(name + QStringLiteral(" F5"))) << name << int(Qt::Key_F5) << QStringLiteral("查询");
    }
}

// F2, F3 and F5 of the day lists run 增加, 修改 and 查询: without the right
// the command's refusal is all that shows (the day's list asks silently).
void TestFinanceWindows::listKeys()
{
    QFETCH(QString, className);
    QFETCH(int, key);
    QFETCH(QString, right);
    verifyKeyRefused(className, key, right);
}

// 增加 opens "录入收支数据" on the list's date; 保存 stores the row for this
// shop and the list and its totals show it; a row whose date was cleared is
// refused and nothing is stored.
void TestFinanceWindows::dayAccountDialog()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // Adding needs the first right. The second lets the list be read, which also happens again
    // after a save.
    f.granted << QStringLiteral("其他收支-增加") << QStringLiteral("其他收支-查询");
    FixedClock clock(QDate(2003, 7, 20));
    ScriptedMessages msgs;
    TFrmADayAccount list;
    list.show();
    list.dtpDate()->setDate(QDate(2003, 7, 1));
    QString shownDate, shownJd;
    // Has to be armed before BtnAddClick(), since the dialog is modal and that call returns only
    // once it has closed. The values are copied out for the checks that follow.
    whenShown<TFrmADayAccountEdit>([&](TFrmADayAccountEdit *d) {
        shownDate = d->edit(QStringLiteral("BillDate"))->text();
        shownJd = d->edit(QStringLiteral("JD"))->text();
        d->edit(QStringLiteral("Remark"))->GetField()->setAsString(QStringLiteral("房租"));
        d->edit(QStringLiteral("JAmount"))->GetField()->setAsString(QStringLiteral("10.30"));
        // A successful save also closes the dialog, which lets BtnAddClick() return without a
        // separate close.
        d->SpeedButton1Click();
    });
    list.BtnAddClick();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QVERIFY(shownDate.contains(QStringLiteral("2003")));
    QVERIFY(!shownJd.isEmpty());
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.QryMain()->FindField(QStringLiteral("Remark"))->AsString(), QStringLiteral("房租"));
    // The shop was not typed in the dialog; the save takes it from the session.
    QCOMPARE(list.QryMain()->FindField(QStringLiteral("ShopNo"))->AsString(), QStringLiteral("01"));
    QCOMPARE(list.QryTotal()->FindField(QStringLiteral("收入"))->AsCurrency().toFixed(2), QStringLiteral("10.30"));

    bool stayed = false;
    whenShown<TFrmADayAccountEdit>([&](TFrmADayAccountEdit *d) {
        d->edit(QStringLiteral("BillDate"))->GetField()->Clear();
        d->edit(QStringLiteral("JAmount"))->GetField()->setAsString(QStringLiteral("5.20"));
        // A refused save returns false and leaves the dialog open so that the entry can be
        // corrected. The test then has to close it itself.
        stayed = !d->SpeedButton1Click() && d->isVisible();
        d->BtnCloseClick();
    });
    list.BtnAddClick();
    QVERIFY(stayed);
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("日期不能为空!")});
    // Both the table and the list still hold only the first row, so the refused 5.20 reached
    // neither.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_DayAccount")).toInt(), 1);
    QCOMPARE(list.QryMain()->RecordCount(), 1);
}

// 删除 asks "是否要删除。": Cancel keeps the row, OK removes it; another
// shop's row is refused before any question.
void TestFinanceWindows::dayAccountDelete()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    f.granted << QStringLiteral("其他收支-删除") << QStringLiteral("其他收支-查询");
    // The list shows the rows of both shops, so another shop's row can be selected although it
    // cannot be deleted.
    addDayAccount(f.db(), at(2003, 7, 1, 9), QStringLiteral("收入"), "5.10", "0", QStringLiteral("02"));
    addDayAccount(f.db(), at(2003, 7, 1, 10), QStringLiteral("支出"), "0", "5.20");
    ScriptedMessages msgs;
    TFrmADayAccount list;
    list.show();
    list.dtpDate()->setDate(QDate(2003, 7, 1));
    TQZADOQuery *q = list.QryMain();
    QCOMPARE(q->RecordCount(), 2);
    QVERIFY(q->Locate(QStringLiteral("ShopNo"), QStringLiteral("02")));
    list.btnDeleteClick();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("非本店数据,不能删除!")});
    // Clears the refusal so that the next comparison sees nothing but the question.
    msgs.clear();
    QVERIFY(q->Locate(QStringLiteral("ShopNo"), QStringLiteral("01")));
    // The answer is set before the click because the question is asked and answered inside
    // btnDeleteClick().
    msgs.answer(MsgCancel);
    list.btnDeleteClick();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("是否要删除。")});
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_DayAccount")).toInt(), 2);
    // The row is looked up again, so the second attempt does not depend on where the cancelled one
    // left the cursor.
    QVERIFY(q->Locate(QStringLiteral("ShopNo"), QStringLiteral("01")));
    msgs.answer(MsgOk);
    list.btnDeleteClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_DayAccount")).toInt(), 1);
    QCOMPARE(q->RecordCount(), 1);
    // The only expense is gone and its total must read 0.00. The row left over is the income of
    // shop 02.
    QCOMPARE(list.QryTotal()->FindField(QStringLiteral("支出"))->AsCurrency().toFixed(2), QStringLiteral("0.00"));
}

// After 修改 the list is read again and stays on the row that was edited.
void TestFinanceWindows::dayAccountEditKeepsRow()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    f.granted << QStringLiteral("其他收支-修改") << QStringLiteral("其他收支-查询");
    addDayAccount(f.db(), at(2003, 7, 1, 9), QStringLiteral("收入"), "5.10", "0");
    // The row to be edited is the second of three, so a list that simply jumped to its first or
    // last row would be noticed.
    addDayAccount(f.db(), at(2003, 7, 1, 10), QStringLiteral("支出"), "0", "5.20");
    addDayAccount(f.db(), at(2003, 7, 1, 11), QStringLiteral("收入"), "10.30", "0");
    ScriptedMessages msgs;
    TFrmADayAccount list;
    list.show();
    list.dtpDate()->setDate(QDate(2003, 7, 1));
    TQZADOQuery *q = list.QryMain();
    QCOMPARE(q->RecordCount(), 3);
    QVERIFY(q->Locate(QStringLiteral("JD"), QStringLiteral("支出")));
    // The ID is kept rather than the position, as the list is read again and row numbers may
    // shift.
    const QVariant edited = q->FindField(QStringLiteral("ID"))->Value();
    // Closes without saving. The list must keep its place in this case too.
    whenShown<TFrmADayAccountEdit>([](TFrmADayAccountEdit *d) { d->BtnCloseClick(); });
    list.BtnEditClick();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(q->RecordCount(), 3);
    QCOMPARE(q->FindField(QStringLiteral("ID"))->Value().toLongLong(), edited.toLongLong());
}

// The list read 收入 100; another counter corrects it to 80. 修改 with
// 经手人 typed keeps 80; then 收入 typed over the next correction is
// refused and the list shows the row as stored.
void TestFinanceWindows::dayAccountEditKeepsOtherCounter()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    f.granted << QStringLiteral("其他收支-修改") << QStringLiteral("其他收支-查询");
    addDayAccount(f.db(), at(2003, 7, 1, 9), QStringLiteral("收入"), "100", "0");
    ScriptedMessages msgs;
    TFrmADayAccount list;
    list.show();
    list.dtpDate()->setDate(QDate(2003, 7, 1));
    TQZADOQuery *q = list.QryMain();
    QCOMPARE(q->RecordCount(), 1);
    // Reads amount and 经手人 straight from the table, past the list and the dialog, as in "80.00
    // 张三". The table holds a single row here.
    const auto stored = [&] {
        SqlQuery s(f.db(), QStringLiteral("SELECT JAmount, Charger FROM t_DayAccount"));
        s.exec();
        return s.next() ? Money::fromVariant(s.value(0)).toFixed(2) + QLatin1Char(' ') + s.value(1).toString() : QString();
    };
    // Comes after the list was read, so the list and the dialog opened from it start from 100
    // while 80 is stored.
    f.db().exec(QStringLiteral("UPDATE t_DayAccount SET JAmount = 80"));
    // The operator types into a box of the row the list shows.
    const auto type = [](TFrmADayAccountEdit *d, const QString &field, const QString &text) {
        // The data set is put into edit state before the field is set, as typing into a box would
        // do.
        TField *f = d->edit(field)->GetField();
        f->DataSet()->Edit();
        f->setAsString(text);
    };
    whenShown<TFrmADayAccountEdit>([&](TFrmADayAccountEdit *d) {
        // Only 经手人 is changed, so the save must write that field alone. Writing the whole row back
        // would turn the stored 80 into 100 again.
        type(d, QStringLiteral("Charger"), QStringLiteral("张三"));
        d->SpeedButton1Click();
    });
    list.BtnEditClick();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(stored(), QStringLiteral("80.00 张三"));
    // After the save the list shows the stored 80.00, not the 100 it had read before.
    QCOMPARE(q->FindField(QStringLiteral("JAmount"))->AsCurrency().toFixed(2), QStringLiteral("80.00"));

    // Now the field the operator will change is itself changed elsewhere: the list holds 80, the
    // table 70, and 90 is typed. Neither value may silently replace the other.
    f.db().exec(QStringLiteral("UPDATE t_DayAccount SET JAmount = 70"));
    QString shownAfter;
    whenShown<TFrmADayAccountEdit>([&](TFrmADayAccountEdit *d) {
        type(d, QStringLiteral("JAmount"), QStringLiteral("90"));
        QVERIFY(!d->SpeedButton1Click());
        // Read while the dialog is still open: after the refusal its box holds the stored 70.00
        // and the typed 90 is gone.
        shownAfter = d->edit(QStringLiteral("JAmount"))->GetField()->AsCurrency().toFixed(2);
        d->BtnCloseClick();
    });
    list.BtnEditClick();
    QCOMPARE(msgs.texts(), QStringList{changedElsewhereText()});
    QCOMPARE(shownAfter, QStringLiteral("70.00"));
    // 张三 from the first edit is still there, so the refused save changed no field at all.
    QCOMPARE(stored(), QStringLiteral("70.00 张三"));
    QCOMPARE(q->FindField(QStringLiteral("JAmount"))->AsCurrency().toFixed(2), QStringLiteral("70.00"));
}

void TestFinanceWindows::dayAccountEditClosesOnRowGone_data()
{
    addEngineColumn();
    // Tells whether the day keeps another row. If not, the list is left empty after the deletion;
    // if so, the other row must not slip into the dialog in place of the deleted one.
    QTest::addColumn<bool>("otherRow");
    for (const QString &e : engines()) {
        engineRow(e, "the day's only row") << false;
        engineRow(e, "another row of the day stays") << true;
    }
}

// 修改 on a row another counter deleted meanwhile: 保存 is refused with the
// message and the dialog closes, leaving nothing half shown to save; the
// list shows the day as stored.
void TestFinanceWindows::dayAccountEditClosesOnRowGone()
{
    QFETCH(QString, engine);
    QFETCH(bool, otherRow);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    f.granted << QStringLiteral("其他收支-修改") << QStringLiteral("其他收支-查询");
    if (otherRow)
        addDayAccount(f.db(), at(2003, 7, 1, 9), QStringLiteral("收入"), "5.10", "0");
    addDayAccount(f.db(), at(2003, 7, 1, 10), QStringLiteral("支出"), "0", "5.20");
    ScriptedMessages msgs;
    TFrmADayAccount list;
    list.show();
    list.dtpDate()->setDate(QDate(2003, 7, 1));
    TQZADOQuery *q = list.QryMain();
    QVERIFY(q->Locate(QStringLiteral("JD"), QStringLiteral("支出")));
    // Deletes the row after the list has read and selected it, so the dialog still opens on it.
    f.db().exec(QStringLiteral("DELETE FROM t_DayAccount WHERE JD = ?"), {QStringLiteral("支出")});
    bool refused = false, closed = false;
    whenShown<TFrmADayAccountEdit>([&](TFrmADayAccountEdit *d) {
        TField *amount = d->edit(QStringLiteral("DAmount"))->GetField();
        amount->DataSet()->Edit();
        amount->setAsString(QStringLiteral("9.40"));
        refused = !d->SpeedButton1Click();
        // Looked at directly after the refused save, while the handler is still running, to prove
        // that the save itself closed the dialog.
        closed = !d->isVisible();
        // Closes a dialog that stayed open, so that BtnEditClick() returns and the checks below
        // can fail instead of the test hanging.
        if (!closed)
            d->BtnCloseClick();
    });
    list.BtnEditClick();
    QVERIFY(refused);
    QCOMPARE(msgs.texts(), QStringList{changedElsewhereText()});
    QVERIFY(closed);
    // The refusal must also refresh the list: with the deleted row gone it holds one row or none.
    QCOMPARE(q->RecordCount(), otherRow ? 1 : 0);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_DayAccount")).toInt(), otherRow ? 1 : 0);
    if (otherRow)
        QCOMPARE(q->FindField(QStringLiteral("JAmount"))->AsCurrency().toFixed(2), QStringLiteral("5.10"));
}

// 支出证明 opened on a voucher that another counter then approves: 保存退出
// is refused with "已审核不得修改", the approval and content stand, and the
// editor shows the approved voucher, to view only.
void TestFinanceWindows::voucherApprovedMeanwhile()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addVoucherZC1(f.db());
    ScriptedMessages msgs;
    TFrmAPay editor;
    editor.setOpenBillNo(QStringLiteral("ZC1"));
    // The editor has already read the voucher as not approved, so the save can only find out by
    // looking at the stored state again.
    f.db().exec(QStringLiteral("UPDATE t_PayMst SET State = '已审核'"));
    editor.tblHead()->FindField(QStringLiteral("Remark"))->setAsString(QStringLiteral("改过"));
    QVERIFY(!editor.BtnSaveClick());
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("已审核不得修改")});
    // State and Remark are read as one text, so a save that kept the approval but wrote the typed
    // 改过 would also fail here.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT State || '/' || Remark FROM t_PayMst")).toString(),
             QStringLiteral("已审核/说明"));
    QVERIFY(editor.isViewOnly());
    // The typed text is replaced by the stored one, so what is shown for viewing is the voucher as
    // approved.
    QCOMPARE(editor.tblHead()->FindField(QStringLiteral("Remark"))->AsString(), QStringLiteral("说明"));
}

void TestFinanceWindows::voucherSavedTwiceAsRead_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("saves");  // the head field typed before each 保存退出: field=text
    QTest::addColumn<bool>("elsewhere");     // another counter stores 经手人 赵六 after the editor read it
    QTest::addColumn<QString>("expected");   // messages | BillDate Remark Charger Checker stored
    for (const QString &e : engines()) {
        // The text starts with a bar because no message is expected. 10:30 and the blank before 说明
        // would be lost if the save wrote back a date without time or a trimmed remark.
        engineRow(e, "经手人, then 会计") << QStringList{"Charger=李四", "Checker=王五"} << false
                                       << "|2003-07-01 10:30| 说明|李四|王五";
        // The refusal comes first, then 赵六 from the other counter. 会计 was not filled in, so the
        // text ends with a bar.
        engineRow(e, "经手人 at both counters") << QStringList{"Charger=李四"} << true
                                             << changedElsewhereText() + "|2003-07-01 10:30| 说明|赵六|";
    }
}

// 支出证明 on a voucher stored at 10:30 with 说明 " 说明": 经手人 saved,
// then 会计 in the same editor, both saved, and neither writes the date
// or 说明 the operator left. 经手人 changed at another counter too is
// refused.
void TestFinanceWindows::voucherSavedTwiceAsRead()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, saves);
    QFETCH(bool, elsewhere);
    QFETCH(QString, expected);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // The time of day and the leading blank are chosen on purpose: they show whether a save
    // touches fields the operator left alone.
    f.db().exec(QStringLiteral("INSERT INTO t_PayMst (BillNo, BillDate, TotalAmount, Remark, Charger, ShopNo) "
                               "VALUES (?,?,?,?,?,?)"),
                {QStringLiteral("ZC1"), QDateTime(QDate(2003, 7, 1), QTime(10, 30)), money("10.30"), QStringLiteral(" 说明"),
                 QStringLiteral("张三"), QStringLiteral("01")});
    ScriptedMessages msgs;
    TFrmAPay editor;
    editor.setOpenBillNo(QStringLiteral("ZC1"));
    // Runs after the editor has read 张三, so its save compares against a value that is no longer
    // stored.
    if (elsewhere)
        f.db().exec(QStringLiteral("UPDATE t_PayMst SET Charger = '赵六'"));
    for (const QString &save : saves) {
        TQzMemTable *head = editor.tblHead();
        // A save may leave the head outside edit state, so the second pass has to enter it again.
        // Calling Edit() only when needed serves both passes.
        if (!isEditState(head->State()))
            head->Edit();
        // The part before the first "=" names the field and all that follows is the text to type.
        head->FindField(save.section(QLatin1Char('='), 0, 0))->setAsString(save.section(QLatin1Char('='), 1));
        // A refusal ends the typing but not the test, as the message and the stored row are
        // compared below in either case.
        if (!editor.BtnSaveClick())
            break;
    }
    SqlQuery q(f.db(), QStringLiteral("SELECT BillDate, Remark, Charger, Checker FROM t_PayMst"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(msgs.texts().join(QLatin1Char(';')) + QLatin1Char('|') +
                 dateTimeOf(q.value(0)).toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QLatin1Char('|') +
                 q.value(1).toString() + QLatin1Char('|') + q.value(2).toString() + QLatin1Char('|') +
                 q.value(3).toString(),
             expected);
}

// A voucher's 购件 line opens the purchase bill it names in the registered
// purchase editor; another kind of line opens nothing.
void TestFinanceWindows::purchaseLineOpensBill()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // The voucher editor opens the bill in the registered purchase editor, so that window has to
    // be registered first.
    RegisterPurchaseWindows();
    f.db().exec(QStringLiteral("INSERT INTO t_InMst (BillNo, BillDate, ShopNo, TotalAmount, Payed) VALUES (?,?,?,?,0)"),
                {QStringLiteral("GJ1"), at(2003, 7, 1), QStringLiteral("01"), money("10.30")});
    f.db().exec(QStringLiteral("INSERT INTO t_PayMst (BillNo, BillDate, TotalAmount, ShopNo) VALUES (?,?,?,?)"),
                {QStringLiteral("ZC1"), at(2003, 7, 1), money("15.50"), QStringLiteral("01")});
    // The quantity is fixed at 1, so one figure serves as both cost and amount.
    const auto line = [&](int index, const char *type, const char *no, const char *amount) {
        f.db().exec(QStringLiteral("INSERT INTO t_Paydlt (BillNo, ItemIndex, Billtype, BusinessNo, Qty, Costprice, Amount) "
                                   "VALUES (?,?,?,?,1,?,?)"),
                    {QStringLiteral("ZC1"), index, QString::fromUtf8(type), QString::fromUtf8(no), money(amount),
                     money(amount)});
    };
    // This line names the same bill GJ1 as the next one, so only its kind can decide that nothing
    // opens.
    line(1, "其他支出", "GJ1", "5.20");
    line(2, "购件", "GJ1", "10.30");
    ScriptedMessages msgs;
    TFrmAPay editor;
    editor.setOpenBillNo(QStringLiteral("ZC1"));
    TQzMemTable *lines = editor.TblDetail2();
    QCOMPARE(lines->RecordCount(), 2);
    int opened = 0;
    QString openedBill;
    const auto watch = [&] {
        // Armed before the double click, because the purchase editor is modal and the double click
        // returns only after it has closed.
        whenShown<StockBillEditor>([&](StockBillEditor *d) {
            ++opened;
            // Read once the editor has shown and loaded its bill.
            QTimer::singleShot(0, d, [&, d] {
                const TField *no = d->bill()->head()->FindField(QStringLiteral("BillNo"));
                openedBill = no ? no->AsString() : QString();
                // Closes the purchase editor, which lets dbgdetail2DblClick() return.
                d->reject();
            });
        });
    };
    QVERIFY(lines->Locate(QStringLiteral("Billtype"), QStringLiteral("其他支出")));
    watch();
    editor.dbgdetail2DblClick();
    // Handles pending events first, so that an editor opened by mistake would have shown and been
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(opened, 0);
    QVERIFY(lines->Locate(QStringLiteral("Billtype"), QStringLiteral("购件")));
    watch();
    editor.dbgdetail2DblClick();
    QCOMPARE(opened, 1);
    QCOMPARE(openedBill, QStringLiteral("GJ1"));
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

void TestFinanceWindows::voucherSaveToldAsStored_data()
{
    // The data rows below leave SQLite out, so without a PostgreSQL server there is nothing to
    // run.
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    addEngineColumn();
    for (const QString &e : engines()) {
        // Only the server lets a trigger take a table away as the save
        // commits, which is how the read after the save is made to fail
        // here.
        if (engineOf(e) != Engine::SQLite)
            engineRow(e, "read after the save fails");
    }
}

// 支出证明 whose voucher cannot be read again once its save is committed
// (its lines' table gone, as a lost connection would leave it): what the
// editor says is what was stored. Either the save stands and is shown as done, or it is
// told as failed and nothing of it was stored; never "存盘失败！" over a
// committed save.
void TestFinanceWindows::voucherSaveToldAsStored()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addVoucherZC1(f.db());
    ScriptedMessages msgs;
    TFrmAPay editor;
    editor.setOpenBillNo(QStringLiteral("ZC1"));
    // IF EXISTS makes a second firing harmless: once the table has been renamed the statement does
    // nothing. An AFTER trigger ignores the returned NULL.
    f.db().exec(QStringLiteral("CREATE FUNCTION lines_gone() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "ALTER TABLE IF EXISTS t_Paydlt RENAME TO t_Paydlt_gone; RETURN NULL; END $$"));
    // Deferred: the table goes as the save commits, so only what is read
    // after the commit finds it gone.
    f.db().exec(QStringLiteral("CREATE CONSTRAINT TRIGGER lines_gone AFTER INSERT OR UPDATE ON t_PayMst "
                               "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION lines_gone()"));
    TQzMemTable *head = editor.tblHead();
    // Like the typing of an operator, setting a field needs the head in edit state, and Edit() is
    // called only if it is not there yet.
    if (!isEditState(head->State()))
        head->Edit();
    head->FindField(QStringLiteral("Remark"))->setAsString(QStringLiteral("改过"));
    // Both outcomes are allowed, so the result is kept and the message and the stored row are each
    // compared with it.
    const bool saved = editor.BtnSaveClick();
    // Only the lines' table is renamed, so the head can still be read to see whether the save was
    // committed.
    const QString stored = f.db().scalar(QStringLiteral("SELECT Remark FROM t_PayMst")).toString();
    const bool toldFailed = msgs.texts().join(QLatin1Char(';')).contains(QStringLiteral("存盘失败"));
    // "存盘失败" must appear exactly when the save returned false. A false return without that message
    // fails as well.
    QVERIFY2(toldFailed == !saved, qPrintable(msgs.texts().join(QLatin1Char(';'))));
    // A save reported as done must have stored 改过, and one reported as failed must have left 说明 in
    // place.
    QCOMPARE(stored, saved ? QStringLiteral("改过") : QStringLiteral("说明"));
}

// These tests show real windows, so they need the full QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestFinanceWindows)
#include "tst_financewindows.moc"
