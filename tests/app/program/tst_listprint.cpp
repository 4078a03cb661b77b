// 打印 of each list window reaches a PDF file: the print window opens on
// the list's standard template, its 打印 offers the PDF file (a computer
// without a printer has nothing else), and the file holds the list's title,
// its row and its totals.

#include "app/reports/AReportDialog.h"
#include "app/main/ProgramWindows.h"
#include "framework/print/widgets/PdfFileChooser.h"
#include "framework/print/widgets/RptPrintForm.h"
#include "platform/Clock.h"
#include "tests/app/finance/FinanceTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/framework/print/ReportTestData.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// Runs one data-driven test over a table of list windows, once for each database engine. The data
// function pairs every window class with its caption, an insert for one row of its table and the
// texts expected back. The test function seeds the database, creates the window by class name and
// clicks through two nested dialogs, whose handlers are set up before the click that opens them.
// What the handlers and the file chooser see is kept in locals and checked after the dialogs are
// gone. The caption ties it together: it names the rights, the window title, the template and the
// proposed file.
class TestListPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test pairs this slot with listPrintsToPdf by the _data suffix and runs it first to fill
    // the rows, so the two names must change together.
    void listPrintsToPdf_data();
    void listPrintsToPdf();
};

namespace {

// One row of a list's table: the insert and its values, today's date bound
// where the list filters by day.
struct Row {
    // Holds one ? for each entry of values; a shop number, where the table takes one, is written
    // into the text as '01' and has no entry there.
    QString sql;
    // Bound by position, so the order must follow the column list in sql.
    QVariantList values;
};

// Midnight of the day that the program's Clock reports, so the row's date comes from the same
// source the program can ask, with no time of day in it.
QVariant today()
{
    return QDateTime(Clock::today(), QTime(0, 0));
}

// Head of a stock bill for any table with these columns. The table name goes in through arg()
// because SQL cannot bind an identifier. Payed is 0, so the whole total stays open: a total of
// 10.30 is what the rows below expect after 挂账 or 未退.
Row stockHead(const QString &table, const QString &no, const char *total)
{
    return {QStringLiteral("INSERT INTO %1 (BillNo, BillDate, TotalAmount, Payed, State, Remark, ShopNo) "
                           "VALUES (?,?,?,?,?,?,'01')")
                .arg(table),
            {no, today(), money(total), money("0"), QString(), QStringLiteral("月底结")}};
}

// Head of a work order. The parts are fixed at 30 and 8.30, so callers pass 38.30 as the total to
// keep the row consistent; changing one amount means changing the others and the texts expected of
// them. Nothing is received or deducted.
Row receptionHead(const QString &table, const QString &no, const char *total)
{
    // Ten values are bound and ShopNo is the literal '01'; BillDate and INtime both get today.
    return {QStringLiteral("INSERT INTO %1 (BillNo, BillDate, INtime, VIN, CName, TimesAmount, PartsAmount, "
                           "TotalAmount, Received, DecAmount, ShopNo) VALUES (?,?,?,?,?,?,?,?,?,?,'01')")
                .arg(table),
            {no, today(), today(), QStringLiteral("粤A12345"), QStringLiteral("李先生"), money("30"), money("8.30"),
             money(total), money("0"), money("0")}};
}

// Finds the button by its exact text, since the windows are of different classes. isVisibleTo()
// asks whether the button would show once the window does, so a hidden button with the same text
// is passed over. The result is null when none matches, which the caller must check.
QAbstractButton *printButton(QWidget *window)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("打印") && b->isVisibleTo(window))
            return b;
    return nullptr;
}

} // namespace

void TestListPrint::initTestCase()
{
    // The test creates its windows by class name, so the names have to be registered before the
    // first row runs; Qt Test calls initTestCase once ahead of all test functions.
    RegisterProgramWindows();
}

void TestListPrint::listPrintsToPdf_data()
{
    // Adds the engine column that the test fetches as "engine"; the columns after it must be
    // declared in the order in which the loop at the end streams its values.
    addEngineColumn();
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    // What the PDF must read besides the caption: the row and a total.
    QTest::addColumn<QStringList>("texts");
    // One window with its seed row and expected texts. The captions are Chinese and must be read
    // as UTF-8, while the class names are plain Latin-1.
    struct List {
        const char *className;
        const char *caption;
        Row row;
        QStringList texts;
    };
    // The vehicle, customer and total that receptionHead() writes, shared by the entries that
    // expect all three; each adds its own bill number and one more text.
    const QStringList bill{QStringLiteral("粤A12345"), QStringLiteral("李先生"), QStringLiteral("38.30")};
    // An expected text with a full-width colon is a total, made of caption and value; one without
    // is looked for as it stands. Amounts are chosen to be traceable: the tool stock row inserts a
    // quantity of 2 and a price of 5.15 but no amount, and expects 库存金额：10.30, which is 2 × 5.15.
    // A new entry needs a caption of its own, because the caption tells the rows of one engine
    // apart.
    const QList<List> lists = {
        {"TFrmDayIn", "工单录入", receptionHead(QStringLiteral("t_ReceptionMst"), QStringLiteral("WX2612130001"), "38.30"),
         bill + QStringList{QStringLiteral("WX2612130001"), QStringLiteral("台数：1")}},
        {"TFrmDayInQs", "快速工单录入",
         receptionHead(QStringLiteral("t_ReceptionMst"), QStringLiteral("KX2612130001"), "38.30"),
         {QStringLiteral("KX2612130001"), QStringLiteral("粤A12345"), QStringLiteral("38.30"), QStringLiteral("台数：1")}},
        {"TFrmDayRctOther", "特殊工单",
         receptionHead(QStringLiteral("t_RctOtherMst"), QStringLiteral("TW2612130001"), "38.30"),
         bill + QStringList{QStringLiteral("TW2612130001"), QStringLiteral("8.30")}},
        {"TFrmRptControl", "美容派工", receptionHead(QStringLiteral("t_ReceptionMst"), QStringLiteral("WX2612130002"), "38.30"),
         {QStringLiteral("WX2612130002"), QStringLiteral("李先生"), QStringLiteral("工时费：30.00")}},
        {"TFrmAinBowser", "购货管理", stockHead(QStringLiteral("t_InMst"), QStringLiteral("GJ2612130001"), "10.30"),
         {QStringLiteral("GJ2612130001"), QStringLiteral("月底结"), QStringLiteral("挂账：10.30")}},
        {"TFrmAinTBowser", "采购退货", stockHead(QStringLiteral("t_InTMst"), QStringLiteral("GT2612130001"), "10.30"),
         {QStringLiteral("GT2612130001"), QStringLiteral("未退：10.30")}},
        {"TFrmAOutBowser", "销售管理", stockHead(QStringLiteral("t_OutMst"), QStringLiteral("XS2612130001"), "10.30"),
         {QStringLiteral("XS2612130001"), QStringLiteral("挂账：10.30")}},
        {"TFrmAOutTBowser", "销售退货", stockHead(QStringLiteral("t_OutTMst"), QStringLiteral("XT2612130001"), "10.30"),
         {QStringLiteral("XT2612130001"), QStringLiteral("未退：10.30")}},
        {"TFrmCheckBowser", "盘点管理",
         {QStringLiteral("INSERT INTO t_CheckMst (BillNo, BillDate, TotalQuantity, TotalAmount, Remark, ShopNo) "
                         "VALUES (?,?,?,?,?,'01')"),
          {QStringLiteral("PD2612130001"), today(), money("2"), money("10.30"), QStringLiteral("月底结")}},
         {QStringLiteral("PD2612130001"), QStringLiteral("盈亏金额：10.30")}},
        {"TFrmAMoveStkBowser", "调拨管理",
         {QStringLiteral("INSERT INTO t_MoveMst (BillNo, BillDate, TotalAmount, Remark, ShopNo) VALUES (?,?,?,?,'01')"),
          {QStringLiteral("DB2612130001"), today(), money("10.30"), QStringLiteral("月底结")}},
         {QStringLiteral("DB2612130001"), QStringLiteral("金额：10.30")}},
        {"TFrmAPayBowser", "支付凭证管理",
         {QStringLiteral("INSERT INTO t_PayMst (BillNo, BillDate, TotalAmount, Remark, ShopNo) VALUES (?,?,?,?,'01')"),
          {QStringLiteral("ZC2612130001"), today(), money("10.30"), QStringLiteral("月底结")}},
         {QStringLiteral("ZC2612130001"), QStringLiteral("金额：10.30")}},
        {"TFrmADayAccount", "其他收支",
         {QStringLiteral("INSERT INTO t_DayAccount (BillDate, JD, JAmount, DAmount, Remark, ShopNo) "
                         "VALUES (?,?,?,?,?,'01')"),
          {today(), QStringLiteral("收"), money("10.30"), money("0"), QStringLiteral("月底结")}},
         {QStringLiteral("月底结"), QStringLiteral("收入：10.30")}},
        {"TFrmAFirstinBowser", "期初库存",
         {QStringLiteral("INSERT INTO t_FirstIn (ItemCode, ItemName, StorageNo, StorageName, Qty, CostPrice, Amount, "
                         "Shopno) VALUES (?,?,?,?,?,?,?,'01')"),
          {QStringLiteral("JY001"), QStringLiteral("机油"), QStringLiteral("01"), QStringLiteral("总仓"), money("2"),
           money("5.15"), money("10.30")}},
         {QStringLiteral("JY001"), QStringLiteral("机油"), QStringLiteral("总仓"), QStringLiteral("金额：10.30")}},
        {"TFrmAstock", "库存管理",
         {QStringLiteral("INSERT INTO t_Stock (ItemCode, ItemName, StorageNo, StorageName, Qty, CostPrice, ShopNo) "
                         "VALUES (?,?,?,?,?,?,'01')"),
          {QStringLiteral("JY001"), QStringLiteral("机油"), QStringLiteral("01"), QStringLiteral("总仓"), money("3"),
           money("7.77")}},
         {QStringLiteral("JY001"), QStringLiteral("机油"), QStringLiteral("总数：3.00")}},
        {"TFrmAToolstock", "工具库存",
         {QStringLiteral("INSERT INTO t_ToolStk (TCode, TName, Qty, BQty, Price, ShopNo) VALUES (?,?,?,?,?,'01')"),
          {QStringLiteral("GJ01"), QStringLiteral("扳手"), money("2"), money("0"), money("5.15")}},
         {QStringLiteral("GJ01"), QStringLiteral("扳手"), QStringLiteral("库存金额：10.30")}},
        {"TFrmAMaterial", "材料档案",
         {QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Price) VALUES (?,?,?)"),
          {QStringLiteral("JY001"), QStringLiteral("机油"), money("8.88")}},
         {QStringLiteral("JY001"), QStringLiteral("机油"), QStringLiteral("8.88")}},
        {"TFrmACardTypeFileBrow", "会员卡类型",
         {QStringLiteral("INSERT INTO t_cardtype (CardType, Amount, Remark) VALUES (?,?,?)"),
          {QStringLiteral("金卡"), money("10.30"), QStringLiteral("月底结")}},
         {QStringLiteral("金卡"), QStringLiteral("月底结"), QStringLiteral("金额：10.30")}},
        {"TFrmACheck", "车辆年季审",
         {QStringLiteral("INSERT INTO t_CheckVehicle (VIN, CName, CheckType, BillDate, Remark) VALUES (?,?,?,?,?)"),
          {QStringLiteral("粤A12345"), QStringLiteral("李先生"), QStringLiteral("年审"), today(), QStringLiteral("月底结")}},
         {QStringLiteral("粤A12345"), QStringLiteral("李先生"), QStringLiteral("年审")}},
        {"TFrmAClientFile", "客户档案",
         {QStringLiteral("INSERT INTO t_Client (CCode, CName, Tel) VALUES (?,?,?)"),
          {QStringLiteral("C001"), QStringLiteral("李先生"), QStringLiteral("88776655")}},
         {QStringLiteral("C001"), QStringLiteral("李先生"), QStringLiteral("88776655")}},
        {"TFrmAClient", "电话本",
         {QStringLiteral("INSERT INTO t_Client (CCode, CName, Tel) VALUES (?,?,?)"),
          {QStringLiteral("C001"), QStringLiteral("李先生"), QStringLiteral("88776655")}},
         {QStringLiteral("李先生"), QStringLiteral("88776655")}},
        {"TFrmAVehicle", "车辆档案",
         {QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, Model) VALUES (?,?,?,?)"),
          {QStringLiteral("粤A12345"), QStringLiteral("C001"), QStringLiteral("李先生"), QStringLiteral("雅阁")}},
         {QStringLiteral("粤A12345"), QStringLiteral("李先生"), QStringLiteral("雅阁")}},
        {"TFrmAWorker", "员工档案",
         {QStringLiteral("INSERT INTO t_MainWorker (MainWorker, Tel) VALUES (?,?)"),
          {QStringLiteral("王五"), QStringLiteral("88776655")}},
         {QStringLiteral("王五"), QStringLiteral("88776655")}},
        {"TFrmAServiceItem", "美容项目",
         {QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, TimeAmount) VALUES (?,?,?)"),
          {QStringLiteral("XC01"), QStringLiteral("精洗"), money("30")}},
         {QStringLiteral("XC01"), QStringLiteral("精洗"), QStringLiteral("30.00")}},
        {"TFrmAStorage", "仓库档案",
         {QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName, Remark) VALUES (?,?,?)"),
          {QStringLiteral("09"), QStringLiteral("总仓"), QStringLiteral("月底结")}},
         {QStringLiteral("总仓"), QStringLiteral("月底结")}},
        {"TFrmASupplierFile", "供应商档案",
         {QStringLiteral("INSERT INTO t_Supplier (SCode, SName, Tel) VALUES (?,?,?)"),
          {QStringLiteral("S001"), QStringLiteral("华南汽配"), QStringLiteral("88776655")}},
         {QStringLiteral("S001"), QStringLiteral("华南汽配"), QStringLiteral("88776655")}},
        {"TFrmACard", "会员卡管理",
         {QStringLiteral("INSERT INTO t_Card (CardNo, CName, CardType, Amount, BillDate, State) VALUES (?,?,?,?,?,?)"),
          {QStringLiteral("8001"), QStringLiteral("李先生"), QStringLiteral("金卡"), money("10.30"), today(),
           QStringLiteral("使用")}},
         {QStringLiteral("8001"), QStringLiteral("李先生"), QStringLiteral("10.30")}},
        {"TFrmACardCheck", "会员卡查询",
         {QStringLiteral("INSERT INTO t_Card (CardNo, CName, CardType, Amount, BillDate, State) VALUES (?,?,?,?,?,?)"),
          {QStringLiteral("8001"), QStringLiteral("李先生"), QStringLiteral("金卡"), money("10.30"), today(),
           QStringLiteral("使用")}},
         {QStringLiteral("8001"), QStringLiteral("李先生"), QStringLiteral("10.30")}},
        {"TFrmACardAdd", "会员卡充值",
         {QStringLiteral("INSERT INTO t_CardAdd (CardNo, CName, Balance, Amount, BillDate) VALUES (?,?,?,?,?)"),
          {QStringLiteral("8001"), QStringLiteral("李先生"), money("5"), money("10.30"), today()}},
         {QStringLiteral("8001"), QStringLiteral("李先生"), QStringLiteral("10.30")}},
        {"TFrmACardZs", "积分换礼",
         {QStringLiteral("INSERT INTO t_CardZs (CardNo, CName, DecVal, SItemName, BillDate) VALUES (?,?,?,?,?)"),
          {QStringLiteral("8001"), QStringLiteral("李先生"), money("30"), QStringLiteral("精洗"), today()}},
         {QStringLiteral("8001"), QStringLiteral("精洗"), QStringLiteral("30.00")}},
        {"TFrmACardZsItem", "赠送礼品设置",
         {QStringLiteral("INSERT INTO t_CardZsItem (SItemCode, SItemName, DecVal, Price) VALUES (?,?,?,?)"),
          {QStringLiteral("XC01"), QStringLiteral("精洗"), money("30"), money("10.30")}},
         {QStringLiteral("XC01"), QStringLiteral("精洗"), QStringLiteral("10.30")}},
        {"TFrmAMultiTypeBrow", "服务套餐",
         {QStringLiteral("INSERT INTO t_MultiItem (MultiCode, MultiName, remark) VALUES (?,?,?)"),
          {QStringLiteral("TC01"), QStringLiteral("保养套餐"), QStringLiteral("月底结")}},
         {QStringLiteral("TC01"), QStringLiteral("保养套餐"), QStringLiteral("月底结")}},
        {"TFrmASItemQsBrow", "快速美容项目",
         {QStringLiteral("INSERT INTO t_SItemqs (SItemqsCode, remark) VALUES (?,?)"),
          {QStringLiteral("洗车打蜡"), QStringLiteral("月底结")}},
         {QStringLiteral("洗车打蜡"), QStringLiteral("月底结")}},
    };
    // Crosses engines with lists, so each window is tried on every engine that engines() returns.
    for (const QString &e : engines())
        for (const List &l : lists)
            engineRow(e, QString::fromUtf8(l.caption))
                << QString::fromLatin1(l.className) << QString::fromUtf8(l.caption) << l.row.sql << l.row.values
                << l.texts;
}

void TestListPrint::listPrintsToPdf()
{
    QFETCH(QString, engine);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, texts);
    ShellServicesFixture f(engine);
    // The rights are named after the caption, with -查询 for looking and -打印 for printing, and are
    // granted before the window is created.
    f.granted << caption + QStringLiteral("-查询") << caption + QStringLiteral("-打印");
    // The row goes in before the window exists, so it is already there when the window first reads
    // its table.
    f.db().exec(sql, values);
    ScriptedMessages msgs;
    auto main = makeMain();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QString proposed;
    // Stands in for the file dialog: it notes the name the program proposes and answers with a
    // path in the temporary folder, which is removed together with dir.
    SetPdfFileChooser([&](QWidget *, const QString &name) {
        proposed = name;
        return pdf;
    });
    // The chooser holds references to proposed and pdf, which end with this function. The guard
    // also runs when a failed QVERIFY returns early, so the next row never meets a chooser with
    // dead references.
    auto reset = qScopeGuard([] { SetPdfFileChooser({}); });

    // Created without a parent, so the unique_ptr is its owner. Being declared after the fixture,
    // it is destroyed first, while the database is still there.
    std::unique_ptr<QWidget> window(CreateRegisteredWindow(className, nullptr));
    QVERIFY(window);
    // A modal list window would itself be the active modal widget, and the wait for the dialogs to
    // be gone further down would never succeed.
    window->setWindowModality(Qt::NonModal);
    window->show();
    QCOMPARE(window->windowTitle(), caption);
    QAbstractButton *print = printButton(window.get());
    QVERIFY(print);

    // The print window lists the list's standard template with 打印 open;
    // 打印 chooses the PDF file in the print dialog.
    QStringList listed;
    // The handler below runs inside the click, where a failing QVERIFY would leave only the
    // lambda. It therefore records its findings here and in listed, and the test checks them
    // afterwards.
    bool printEnabled = false;
    onModal<TFrmAReportDlg>([&](TFrmAReportDlg *dlg) {
        // With no current row nothing is added, and the comparison of listed fails instead of a
        // null row being read.
        if (const auto row = dlg->currentRow())
            listed << row->name;
        auto *button = dlg->findChild<QPushButton *>(QStringLiteral("BtnPrint"));
        printEnabled = button && button->isEnabled();
        // Set up before the button is clicked, because the print form opens during that click.
        onModal<TRptPrintForm>([](TRptPrintForm *form) {
            auto *printers = form->findChild<QListWidget *>(QStringLiteral("lstPrinters"));
            // The PDF file is the last entry, after any printers: with two printers the count is 3
            // and row 2 is chosen, with none the count is 1 and row 0 is chosen.
            printers->setCurrentRow(printers->count() - 1);
            form->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        // A missing or disabled button is not clicked; the test then fails at its check of
        // printEnabled.
        if (printEnabled)
            button->click();
        // Closes the report dialog whether or not it printed, so that the click which opened it
        // can come to an end.
        dlg->close();
    });
    print->click();
    // Keeps processing events until no modal dialog is left, so the results are read only after
    // both handlers have had their turn.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(listed, QStringList{QStringLiteral("标准") + caption});
    QVERIFY(printEnabled);
    // The proposed name is the template's name plus .pdf, for example 标准库存管理.pdf for the caption
    // 库存管理.
    QCOMPARE(proposed, QStringLiteral("标准") + caption + QStringLiteral(".pdf"));
    // The pages are joined and their blanks removed, so spacing in the text layer cannot break up
    // an expected text; expected texts must therefore contain no blanks themselves.
    const QString text = reporttest::withoutBlanks(reporttest::pdfPages(pdf).join(QString()));
    // A total "caption：value" is read as its caption and its value, which
    // then shows beside the row's own (the text layer orders them apart).
    for (const QString &expected : QStringList{caption} + texts) {
        const qsizetype colon = expected.indexOf(QStringLiteral("："));
        if (colon < 0) {
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
            continue;
        }
        // For 挂账：10.30 the colon is at index 2, so the label is 挂账： with its colon and the value
        // is 10.30.
        const QString label = expected.left(colon + 1), value = expected.mid(colon + 1);
        QVERIFY2(text.contains(label), qPrintable(label + QStringLiteral(" not in ") + text));
        // The value has to occur at least twice, once in the row and once in the totals; a single
        // hit could be the row alone.
        QVERIFY2(text.count(value) >= 2, qPrintable(value + QStringLiteral(" not twice in ") + text));
    }
    // The word 无效 (invalid) anywhere on the pages fails the row, even when every expected text was
    // found.
    QVERIFY2(!text.contains(QStringLiteral("无效")), qPrintable(text));
    // Printing must go through without a message; any that came up are joined into the failure
    // text.
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestListPrint)
#include "tst_listprint.moc"
