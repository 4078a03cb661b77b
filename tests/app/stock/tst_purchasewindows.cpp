/*
 * Drives the stock bill lists, editors and payment dialogs the way a user does, through menu
 * actions, desktop buttons, typed text and pickers, and then checks messages, footer totals and
 * stored rows. Editors and dialogs run modal loops inside calls such as AddClick or BtnSaveClick,
 * so whatever must happen in a window is queued with whenShown or inNextEditor before the call
 * that opens it. The inner step therefore stands above its trigger in the code. ScriptedMessages
 * collects the texts the windows show, and an empty collection is part of what a successful run
 * means.
 */
#include "app/shell/AppSession.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/ADesktop.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/PurchaseWindows.h"
#include "app/stock/widgets/SalesWindows.h"
#include "app/stock/widgets/ReceivRecord.h"
#include "app/stock/widgets/SelectStock.h"
#include "app/stock/widgets/StockMasterWindows.h"
#include "app/stock/widgets/StorageWindows.h"
#include "app/stock/widgets/SupplierWindows.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace qz;
using namespace qz::test;

// Qt Test finds the tests through the private slots. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row, so a new test needs its slot
// here and, if it uses QFETCH, a matching _data slot.
class TestPurchaseWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensFromMenu_data();
    void opensFromMenu();
    void buyFromTheMenu_data() { addEngineRows(); }
    void buyFromTheMenu();
    void listRefusals_data() { addEngineRows(); }
    void listRefusals();
    void viewByDoubleClick_data();
    void viewByDoubleClick();
    void listWithoutQueryRight_data() { addEngineRows(); }
    void listWithoutQueryRight();
    void paymentDialog_data() { addEngineRows(); }
    void paymentDialog();
    void desktopOpensBuyingAndSelling();
    void salesOpenFromMenu_data();
    void salesOpenFromMenu();
    void sellFromTheMenu_data() { addEngineRows(); }
    void sellFromTheMenu();
    void receiptOffer_data();
    void receiptOffer();
    void saveAndAddKeepsTheWarehouse();
    void transferOfAnotherShop_data() { addEngineRows(); }
    void transferOfAnotherShop();
    void moveBetweenWarehouses_data() { addEngineRows(); }
    void moveBetweenWarehouses();

private:
    // Created once in initTestCase and held by the test object, so it outlives every test function
    // and is released with the object.
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

// Gives a test two materials and one warehouse but no stock and no customer; tests that need those
// insert them. The prices 50 and 20 and the costs 9 and 4 differ from the values typed in the
// tests, so a total shows which source a number came from.
void masters(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) VALUES (?,?,?,?,?)"),
            {QStringLiteral("M1"), QStringLiteral("机油"), QStringLiteral("个"), m("50").toVariant(), m("9").toVariant()});
    db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) VALUES (?,?,?,?,?)"),
            {QStringLiteral("M2"), QStringLiteral("滤芯"), QStringLiteral("个"), m("20").toVariant(), m("4").toVariant()});
    db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES (?,?)"),
            {QStringLiteral("W1"), QStringLiteral("总仓")});
}

// Only adds to the fixture's rights, so they build up over several calls and last as long as the
// fixture does.
void grant(ShellServicesFixture &f, const QStringList &rights)
{
    for (const QString &r : rights)
        f.granted << r;
}

// A check inside a step run by the editor's event loop: a failure leaves
// the editor through the step's catch, never leaving it open.
void check(bool ok, const char *what)
{
    // QVERIFY would only return from the lambda and leave the modal editor running. The exception
    // type matters too: inNextEditor catches std::exception, so a check used outside such a step
    // has nothing to catch it.
    if (!ok)
        throw std::runtime_error(what);
}

// Runs `steps` in the editor the list opens next, once its modal loop runs;
// a failed step is reported and closes the editor, never leaving it open.
void inNextEditor(StockBillBrowser &list, std::function<void(StockBillEditor *)> steps)
{
    // The hook stays on the list, so each editor the list opens later gets the same steps. That is
    // why the timer takes its own copy of them instead of moving them out of the hook.
    list.onEditorOpened = [steps = std::move(steps)](StockBillEditor *editor) {
        // The hook is called before the editor's loop is running. A zero timer puts the steps off
        // until that loop handles events, and naming the editor as context drops them if it is
        // destroyed first.
        QTimer::singleShot(0, editor, [steps, editor] {
            try {
                steps(editor);
            } catch (const std::exception &e) {
                // The warning does not fail the test by itself. A caller needs a check after the
                // editor closes that can hold only if the steps ran to their end, such as a flag
                // set by the last dialog.
                qWarning("editor step failed: %s", e.what());
                editor->reject();
            }
        });
    };
}

void typeLine(TDataSet *lines, const QList<QPair<const char *, QString>> &typed)
{
    lines->Append();
    // The order of the pairs counts. Typing ItemCode fills in values of the material, so the code
    // comes first and a Price or CostPrice typed after it replaces the looked-up one.
    for (const auto &[name, text] : typed)
        lines->FindField(QString::fromLatin1(name))->setText(text);
    lines->Post();
}

} // namespace

void TestPurchaseWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestPurchaseWindows::init()
{
    // Qt Test calls init before every test function and every data row, so the registrations run
    // many times in one process and have to bear being repeated.
    RegisterStockMasterWindows();
    RegisterPurchaseWindows();
    RegisterSalesWindows();
}

void TestPurchaseWindows::opensFromMenu_data()
{
    // Two columns are needed because the menu caption and the window title can differ: 采购管理 opens
    // a window titled 购货管理. Plain literals fit the QString columns because QTestData converts them
    // when they are streamed in.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("采购管理") << "采购管理" << "购货管理";
    QTest::newRow("采购退货") << "采购退货" << "采购退货";
    QTest::newRow("盘点管理") << "盘点管理" << "盘点管理";
}

void TestPurchaseWindows::opensFromMenu()
{
    QFETCH(QString, caption);
    QFETCH(QString, windowTitle);
    verifyMenuOpens(caption, windowTitle);
}

// 采购管理 from the menu, 增加, a line typed and a line through the picker,
// 保存退出, the payment dialog, and the list showing the bill and its 已付.
void TestPurchaseWindows::buyFromTheMenu()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    masters(f.db());
    appSession().currentShopNo = QStringLiteral("S1");
    // The right for the menu entry is spelled with the caption 采购管理, while the rights inside the
    // window use its title 购货管理. Both spellings are needed to get from the menu to a paid bill.
    grant(f, {QStringLiteral("主-采购管理"), QStringLiteral("购货管理-增加"), QStringLiteral("购货管理-查询"),
              QStringLiteral("购货管理-付款")});
    auto main = makeMain();
    // Stands before the first trigger so that messages from opening the list are collected as
    // well.
    ScriptedMessages msgs;
    main->actionOf(QStringLiteral("采购管理"))->trigger();
    auto *list = qobject_cast<TFrmAinBowser *>(main->childForms().value(0));
    QVERIFY(list);
    list->dtpDate()->setDate(fixedDay());

    bool paid = false;
    QString pickerText, dueText;
    // The lambda writes to locals by reference. That works because AddClick below returns only
    // after the editor's modal loop has ended, while paid, pickerText and dueText are still alive.
    inNextEditor(*list, [&](StockBillEditor *editor) {
        // Queued before EdtckDblClick, because that call does not come back until the picker has
        // closed. Queued after it, the step would come too late to close the picker.
        whenShown<TFrmaSelectStorage>([](TFrmaSelectStorage *d) {
            d->Search();
            d->PickCurrent();
        });
        editor->EdtckDblClick();
        check(editor->edtWarehouseName()->text() == QStringLiteral("总仓"), "warehouse picked");
        // The typed cost replaces the material's 9, so this line is worth 2 x 5.15 = 10.30.
        typeLine(editor->bill()->lines(), {{"ItemCode", QStringLiteral("M1")},
                                            {"Qty", QStringLiteral("2")},
                                            {"CostPrice", QStringLiteral("5.15")}});
        // An unknown code opens the stock picker with the typed text.
        whenShown<TFrmaSelectStock>([&](TFrmaSelectStock *picker) {
            pickerText = picker->edtText()->text();
            picker->Search();
            picker->PickCurrent(true);
        });
        // This line is filled by hand instead of by typeLine because the picker opens in the
        // middle of it. 滤芯 is the name of M2 and not a code, so the code lookup fails and the
        // field ends up as M2 only through the pick.
        editor->bill()->lines()->Append();
        editor->bill()->lines()->FindField(QStringLiteral("ItemCode"))->setText(QStringLiteral("滤芯"));
        check(editor->bill()->lines()->FindField(QStringLiteral("ItemCode"))->AsString() == QStringLiteral("M2"),
              "picked material");
        // The pick can leave the line posted or still being entered. Fields take text only in an
        // edit or insert state, so Edit is called just for the posted case.
        if (editor->bill()->lines()->State() == TDataSetState::dsBrowse)
            editor->bill()->lines()->Edit();
        editor->bill()->lines()->FindField(QStringLiteral("Qty"))->setText(QStringLiteral("1"));
        // A cost of zero keeps the bill at 10.30 + 1 x 0.00 = 10.30, yet the line still brings in
        // stock. That is why two t_Stock rows are expected at the end.
        editor->bill()->lines()->FindField(QStringLiteral("CostPrice"))->setText(QStringLiteral("0.00"));
        editor->bill()->lines()->Post();
        // The payment dialog opens from within BtnSaveClick, so its step is queued first. Paying
        // 5.10 of 10.30 makes the paid sum differ from the total, and the two footer labels cannot
        // be mistaken for each other.
        whenShown<TFrmStockBillPayment>([&](TFrmStockBillPayment *d) {
            dueText = d->lblDue()->text();
            d->edtAmount()->setText(QStringLiteral("5.10"));
            paid = d->Button1Click();
        });
        editor->BtnSaveClick();
    });
    list->AddClick();
    // Checked before the flags, so that an unexpected message appears as text in the failure
    // output instead of a bare false value further down.
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QVERIFY(paid);
    QCOMPARE(pickerText, QStringLiteral("滤芯"));
    QCOMPARE(dueText, QStringLiteral("应付：10.30"));
    TQZADOQuery *q = list->QryMain();
    // The list must have reloaded and stand on the new bill without any Locate here, since the
    // following checks read the current row.
    QVERIFY(list->hasCurrent());
    QVERIFY(list->currentBillNo().startsWith(QStringLiteral("GJ")));
    QCOMPARE(Money::fromVariant(q->FindField(QStringLiteral("TotalAmount"))->Value()), m("10.30"));
    QCOMPARE(Money::fromVariant(q->FindField(QStringLiteral("Payed"))->Value()), m("5.10"));
    QCOMPARE(list->totalLabel(QStringLiteral("已付"))->text(), QStringLiteral("5.10"));
    QVERIFY(!list->totalLabel(QStringLiteral("挂账"))); // summed for the print, not shown
    QCOMPARE(list->totalLabel(QStringLiteral("金额"))->text(), QStringLiteral("10.30"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock")).toInt(), 2);

    // A payment voucher's purchase line opens the saved bill by the
    // registered name and the OpenBillNo property.
    const QString saved = list->currentBillNo();
    // Created without a parent, so byName has to delete it. The cast gives null, and the test
    // stops, if the name is registered for a class that is no stock bill editor.
    std::unique_ptr<QWidget> byName(CreateRegisteredWindow(QStringLiteral("TFrmAin"), nullptr));
    auto *editor = qobject_cast<StockBillEditor *>(byName.get());
    QVERIFY(editor);
    QVERIFY(editor->setProperty("OpenBillNo", saved)); // a declared property, not a dynamic one
    editor->show();
    QCOMPARE(editor->bill()->head()->FindField(QStringLiteral("BillNo"))->AsString(), saved);
    editor->hide();
}

// 修改 refuses another shop's and approved bills; 删除 another shop's.
void TestPurchaseWindows::listRefusals()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    masters(f.db());
    appSession().currentShopNo = QStringLiteral("S1");
    grant(f, {QStringLiteral("购货管理-修改"), QStringLiteral("购货管理-查询"), QStringLiteral("购货管理-删除")});
    // Each bill breaks just one rule: GJ1 belongs to S2 and has an empty state, GJ2 belongs to the
    // session's shop but is approved. So each message can be traced to one cause. The state holds
    // Chinese text and is therefore decoded as UTF-8.
    for (const auto &[no, shop, state] : {std::tuple{"GJ1", "S2", ""}, std::tuple{"GJ2", "S1", "已审核"}})
        f.db().exec(QStringLiteral("INSERT INTO t_InMst (BillNo, BillDate, ShopNo, State, TotalAmount, Payed) "
                                   "VALUES (?,?,?,?,0,0)"),
                    {QString::fromLatin1(no), QDateTime(fixedDay(), QTime(9, 30)), QString::fromLatin1(shop),
                     QString::fromUtf8(state)});
    TFrmAinBowser list;
    list.show();
    list.dtpDate()->setDate(fixedDay());
    // The list shows the other shop's bill too; the shop is checked on the click and not by the
    // query.
    QCOMPARE(list.QryMain()->RecordCount(), 2);
    ScriptedMessages msgs;
    int opened = 0;
    list.onEditorOpened = [&](StockBillEditor *) { ++opened; };
    list.QryMain()->Locate(QStringLiteral("BillNo"), QStringLiteral("GJ1"));
    list.EditClick();
    list.DeleteClick();
    list.QryMain()->Locate(QStringLiteral("BillNo"), QStringLiteral("GJ2"));
    list.EditClick();
    // The order follows the clicks: 修改 on GJ1, 删除 on GJ1, then 修改 on GJ2. All needed rights are
    // granted, so none of the texts comes from a missing right.
    QCOMPARE(msgs.texts(), (QStringList{QStringLiteral("非本店数据,不能修改!"), QStringLiteral("非本店数据,不能删除!"),
                                        QStringLiteral("已审核不得修改")}));
    QCOMPARE(opened, 0);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_InMst")).toInt(), 2);
}

void TestPurchaseWindows::viewByDoubleClick_data()
{
    QTest::addColumn<bool>("stocktaking");
    QTest::newRow("购货管理: nothing saves or prints") << false;
    QTest::newRow("盘点管理: body disabled, 打印 stays") << true;
}

// A double click views the bill: approved here, so 修改 would refuse it.
void TestPurchaseWindows::viewByDoubleClick()
{
    QFETCH(bool, stocktaking);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("S1");
    grant(f, {stocktaking ? QStringLiteral("盘点管理-查询") : QStringLiteral("购货管理-查询")});
    // SQL cannot bind a table name as a parameter, so it is put in with arg(), from two fixed
    // names. The columns listed exist in both tables, which lets one statement serve both rows.
    f.db().exec(QStringLiteral("INSERT INTO %1 (BillNo, BillDate, ShopNo, State, TotalAmount) VALUES (?,?,?,?,0)")
                    .arg(stocktaking ? QStringLiteral("t_CheckMst") : QStringLiteral("t_InMst")),
                {QStringLiteral("B1"), QDateTime(fixedDay(), QTime(9, 0)), QStringLiteral("S1"), QStringLiteral("已审核")});
    // Both branches are cast to the common base because the conditional operator finds no common
    // type for two unrelated derived pointers.
    std::unique_ptr<StockBillBrowser> list(stocktaking ? static_cast<StockBillBrowser *>(new TFrmCheckBowser)
                                                       : static_cast<StockBillBrowser *>(new TFrmAinBowser));
    list->dtpDate()->setDate(fixedDay());
    QStringList seen;
    list->onEditorOpened = [&](StockBillEditor *editor) {
        QTimer::singleShot(0, editor, [&, editor] {
            // Each button becomes its caption with + for enabled or - for disabled, as in 打印+. One
            // joined string then compares the whole state of the editor at once and shows every
            // difference in one failure.
            for (const char *b : {"保存增加", "保存退出", "保存审核", "打印"})
                seen << QString::fromUtf8(b) + (editor->button(QString::fromUtf8(b))->isEnabled() ? "+" : "-");
            seen << (editor->body()->isEnabled() ? QStringLiteral("body+") : QStringLiteral("body-"));
            seen << editor->bill()->headText(QStringLiteral("BillNo"));
            // Ends the modal loop; without it ViewClick below would not return.
            editor->reject();
        });
    };
    ScriptedMessages msgs;
    list->ViewClick();
    // The entries stand in the order they were collected: four buttons, the body, then the number,
    // which proves that the clicked bill was loaded and not an empty one.
    const QString expected = stocktaking ? QStringLiteral("保存增加-,保存退出-,保存审核-,打印+,body-,B1")
                                         : QStringLiteral("保存增加-,保存退出-,保存审核-,打印-,body+,B1");
    QCOMPARE(seen.join(QLatin1Char(',')), expected);
    QVERIFY(msgs.texts().isEmpty());
}

void TestPurchaseWindows::listWithoutQueryRight()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // No right is granted in this test. The bill exists and is worth 10.30, so an empty list with
    // a total of 0.00 shows that the rows were held back and not that the table had none.
    f.db().exec(QStringLiteral("INSERT INTO t_InMst (BillNo, BillDate, TotalAmount, Payed) VALUES (?,?,?,0)"),
                {QStringLiteral("GJ1"), QDateTime(QDate::currentDate(), QTime(0, 0)), m("10.30").toVariant()});
    ScriptedMessages msgs;
    TFrmAinBowser list;
    list.show();
    list.dtpDate()->setDate(QDate::currentDate());
    // The query is open even though it returns nothing, so code that reads the dataset or its
    // totals still finds a valid one.
    QVERIFY(list.QryMain()->Active());
    QCOMPARE(list.QryMain()->RecordCount(), 0);
    QCOMPARE(list.totalLabel(QStringLiteral("金额"))->text(), QStringLiteral("0.00"));
    QVERIFY(msgs.texts().isEmpty()); // the day's load refuses silently
}

// The dialog: text that is no number or a remark that cannot be stored
// writes nothing; a fully paid bill
// shows the list, whose row deletes set Payed at once.
void TestPurchaseWindows::paymentDialog()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    masters(f.db());
    const StockDocKind &kind = StockDocKind::purchaseIn();
    // Saved through the service without an editor, with one line of 1 x 10.30, so the test starts
    // from a stored bill on which nothing is paid.
    const DocumentSaveResult saved = StockDocumentService(f.db(), DocumentContext{QString(), {}})
                                         .save(kind, makeDocument(kind, {{QStringLiteral("M1"), m("1"), m("10.30")}}));
    ScriptedMessages msgs;
    {
        auto *d = makeReceivRecord(QStringLiteral("TFrmReceivRecord2"), nullptr);
        // Number, head id and amount due are set before PrepareForBill, which brings the dialog
        // into the state checked next. The amount due matters most: it decides between the entry
        // form and the list of payments.
        d->DocBillNo = saved.billNo;
        d->DocHeadId = saved.headId;
        d->setAmountDue(m("10.30"));
        d->PrepareForBill();
        QCOMPARE(d->lblBillNo()->text(), QStringLiteral("单号：") + saved.billNo);
        // A floating-point parser would read this as 1000. The dialog takes it as no number, shows
        // one message and writes no row.
        d->edtAmount()->setText(QStringLiteral("1e3"));
        QVERIFY(!d->Button1Click());
        QCOMPARE(msgs.texts().size(), 1);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Indlt1")).toInt(), 0);
        // A remark no engine can store is named, not "存盘失败！".
        d->edtAmount()->setText(QStringLiteral("10.30"));
        // The NUL sits between two characters because a QString stores its length and keeps it
        // there. The amount is valid by now, so the remark is the only cause left for the refusal.
        d->edtRemark()->setText(QStringLiteral("付") + QChar(0) + QStringLiteral("款"));
        QVERIFY(!d->Button1Click());
        QCOMPARE(msgs.texts().value(1), QStringLiteral("存盘失败！\n“说明”含有不能保存的空字符(NUL)"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Indlt1")).toInt(), 0);
        d->edtRemark()->setText(QStringLiteral("付款"));
        // The same dialog accepts the payment after two refusals, so a refused click must leave it
        // open and usable.
        QVERIFY(d->Button1Click());
    }
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Payed FROM t_InMst"))), m("10.30"));
    auto *d = makeReceivRecord(QStringLiteral("TFrmReceivRecord2"), nullptr);
    d->DocBillNo = saved.billNo;
    d->DocHeadId = saved.headId;
    // Nothing left to pay is what switches the dialog to list mode, where the one payment recorded
    // above is expected.
    d->setAmountDue(Money());
    d->PrepareForBill();
    QVERIFY(d->listMode());
    QCOMPARE(d->rows()->RecordCount(), 1);
    // Posting the row is enough, with no save button: Payed goes from 10.30 to 5.10, and to zero
    // after the delete below. The bill's Payed has to follow the payment rows at each step.
    d->rows()->Edit();
    d->rows()->FindField(QStringLiteral("Amount"))->setText(QStringLiteral("5.10"));
    d->rows()->Post();
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Payed FROM t_InMst"))), m("5.10"));
    d->rows()->Delete();
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Payed FROM t_InMst"))), Money());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Indlt1")).toInt(), 0);
    d->close();
}

// The desktop's 采购管理 and 销售管理 open their lists.
void TestPurchaseWindows::desktopOpensBuyingAndSelling()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    // Only the menu rights are granted, not the query rights. The lists still open and no message
    // appears, which fits the silent refusal checked in listWithoutQueryRight.
    f.granted << "主-采购管理" << "主-销售管理";
    auto main = makeMain();
    ScriptedMessages msgs;
    TFrmADesktop *desk = main->ShowDesktop();
    desk->ButtonClick(QStringLiteral("采购管理"));
    desk->ButtonClick(QStringLiteral("销售管理"));
    // The forms are compared by window title, so the button 采购管理 is expected to yield 购货管理.
    QStringList opened;
    for (QWidget *w : main->childForms())
        opened << w->windowTitle();
    QVERIFY2(opened.contains(QStringLiteral("购货管理")), qPrintable(opened.join(QLatin1Char(','))));
    QVERIFY2(opened.contains(QStringLiteral("销售管理")), qPrintable(opened.join(QLatin1Char(','))));
    QVERIFY(msgs.texts().isEmpty());
}

void TestPurchaseWindows::salesOpenFromMenu_data()
{
    // One column is enough here, because for these three windows the menu caption is also the
    // window title.
    QTest::addColumn<QString>("caption");
    QTest::newRow("销售管理") << "销售管理";
    QTest::newRow("销售退货") << "销售退货";
    QTest::newRow("调拨管理") << "调拨管理";
}

void TestPurchaseWindows::salesOpenFromMenu()
{
    QFETCH(QString, caption);
    verifyMenuOpens(caption, caption);
}

// 销售管理 from the menu, 增加, customer and line through the pickers, 保存退出,
// 收款, and the list showing 已收.
void TestPurchaseWindows::sellFromTheMenu()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    masters(f.db());
    // The customer picker needs a row to pick, and masters() does not create one.
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName) VALUES (?, ?)"),
                {QStringLiteral("C1"), QStringLiteral("客户甲")});
    appSession().currentShopNo = QStringLiteral("S1");
    grant(f, {QStringLiteral("主-销售管理"), QStringLiteral("销售管理-增加"), QStringLiteral("销售管理-查询"),
              QStringLiteral("销售管理-收款")});
    auto main = makeMain();
    ScriptedMessages msgs;
    main->actionOf(QStringLiteral("销售管理"))->trigger();
    auto *list = qobject_cast<TFrmAOutBowser *>(main->childForms().value(0));
    QVERIFY(list);
    list->dtpDate()->setDate(fixedDay());
    bool received = false;
    QString dueText;
    inNextEditor(*list, [&](StockBillEditor *editor) {
        // The lower-case w1 has to find W1. Setting the text does not emit editingFinished, so the
        // signal is raised by hand to stand for leaving the field, which is when the name is
        // looked up.
        editor->edtWarehouse()->setText(QStringLiteral("w1"));
        editor->edtWarehouse()->editingFinished();
        check(editor->edtWarehouseName()->text() == QStringLiteral("总仓"), "warehouse picked");
        whenShown<TFrmaSelectParty>([](TFrmaSelectParty *d) {
            d->Search();
            d->PickCurrent();
        });
        editor->headEdit(QStringLiteral("CCode"))->ButtonClick();
        check(editor->bill()->headText(QStringLiteral("CName")) == QStringLiteral("客户甲"), "customer picked");
        whenShown<TFrmaSelectStock>([](TFrmaSelectStock *picker) {
            picker->Search();
            picker->PickCurrent(true);
        });
        TDataSet *lines = editor->bill()->lines();
        lines->Append();
        // 机油 is the name of M1, so the code lookup misses and the queued picker opens inside
        // setText.
        lines->FindField(QStringLiteral("ItemCode"))->setText(QStringLiteral("机油"));
        if (lines->State() == TDataSetState::dsBrowse)
            lines->Edit();
        lines->FindField(QStringLiteral("Qty"))->setText(QStringLiteral("2"));
        // Replaces the material's price of 50, so the bill comes to 2 x 5.15 = 10.30.
        lines->FindField(QStringLiteral("Price"))->setText(QStringLiteral("5.15"));
        lines->Post();
        // No amount is typed, so the dialog has to propose the whole 10.30 itself. Title and due
        // text are joined so that one comparison covers both.
        whenShown<TFrmStockBillPayment>([&](TFrmStockBillPayment *d) {
            dueText = d->windowTitle() + d->lblDue()->text();
            received = d->Button1Click();
        });
        editor->BtnSaveClick();
    });
    list->AddClick();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QVERIFY(received);
    QCOMPARE(dueText, QStringLiteral("录入收款应收：10.30"));
    QVERIFY(list->currentBillNo().startsWith(QStringLiteral("XS")));
    // The total is looked up under 已付 even though the caption beside it reads 已收 on the sales
    // list; the key does not change with the caption.
    QCOMPARE(list->totalLabel(QStringLiteral("已付"))->text(), QStringLiteral("10.30"));
    QStringList footer;
    // Only labels with a buddy are taken, which leaves the captions and drops the labels that show
    // the sums. The expected order is the order in which the captions were added to the panel.
    for (QLabel *l : list->Panel3()->findChildren<QLabel *>())
        if (l->buddy())
            footer << l->text();
    QCOMPARE(footer, (QStringList{QStringLiteral("金额"), QStringLiteral("已收")}));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT CCode FROM t_OutMst")).toString(), QStringLiteral("C1"));
}

void TestPurchaseWindows::receiptOffer_data()
{
    QTest::addColumn<bool>("isReturn");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("offered");
    // The name right is the grant and offered the expected outcome. In the third row they differ,
    // since a return needs no grant.
    QTest::newRow("sale with 销售管理-收款") << false << true << true;
    QTest::newRow("sale without it") << false << false << false;
    QTest::newRow("return without any right") << true << false << true;
}

// After 保存退出 the receipt is offered with 销售管理-收款; the refund of a return always.
void TestPurchaseWindows::receiptOffer()
{
    QFETCH(bool, isReturn);
    QFETCH(bool, right);
    QFETCH(bool, offered);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    masters(f.db());
    if (right)
        f.granted << QStringLiteral("销售管理-收款");
    ScriptedMessages msgs;
    StockBillEditor *editor = isReturn ? static_cast<StockBillEditor *>(new TFrmAOutT)
                                       : static_cast<StockBillEditor *>(new TFrmAOut);
    // No list opens this editor, so the test has to start the new bill itself before typing into
    // it.
    editor->LoadBill();
    editor->edtWarehouse()->setText(QStringLiteral("W1"));
    typeLine(editor->bill()->lines(), {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("1")}, {"Price", QStringLiteral("5.10")}});
    bool seen = false;
    whenShown<TFrmStockBillPayment>([&](TFrmStockBillPayment *d) {
        seen = true;
        QCOMPARE(d->lblDue()->text(), (isReturn ? QStringLiteral("应退：") : QStringLiteral("应收：")) + QStringLiteral("5.10"));
        d->Button2Click();
    });
    QVERIFY2(editor->SaveBill(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    // Called directly, the button opens the dialog in all three rows, even without the right. So
    // the right decides only whether the save path calls it.
    editor->BtnReceivClick(); // the button the save path calls ...
    QVERIFY(seen);
    // Reset because the first round has set it; from here on it tells only whether the save opened
    // the dialog.
    seen = false;
    QTimer::singleShot(0, [] {});
    whenShown<TFrmStockBillPayment>([&](TFrmStockBillPayment *d) {
        seen = true;
        d->Button2Click();
    });
    // Changing the quantity from 1 to 2 gives the second save a changed bill to store instead of a
    // repeat of the first.
    editor->bill()->lines()->Edit();
    editor->bill()->lines()->FindField(QStringLiteral("Qty"))->setText(QStringLiteral("2"));
    editor->bill()->lines()->Post();
    editor->BtnSaveClick(); // ... and whether the save offers it
    // Delivers what is still queued before seen is read, so a dialog step that is only waiting in
    // the queue is not taken for a missing offer.
    QCoreApplication::processEvents();
    QCOMPARE(seen, offered);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

// 保存增加: the bill is stored, the next one starts empty in the same warehouse.
void TestPurchaseWindows::saveAndAddKeepsTheWarehouse()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    masters(f.db());
    ScriptedMessages msgs;
    auto *editor = new TFrmAOut;
    editor->LoadBill();
    editor->edtWarehouse()->setText(QStringLiteral("W1"));
    // Fills the warehouse name from the number; the name is checked again on the next bill.
    editor->edtWarehouse()->editingFinished();
    typeLine(editor->bill()->lines(), {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("1")}, {"Price", QStringLiteral("5.10")}});
    editor->BtnAddClick();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_OutMst")).toInt(), 1);
    // The next bill shows the text of a bill that has no number yet, and the single row in
    // t_OutMst confirms that only the first one is stored.
    QCOMPARE(editor->bill()->headText(QStringLiteral("BillNo")), newBillNo());
    QCOMPARE(editor->bill()->lines()->RecordCount(), 0);
    QCOMPARE(editor->edtWarehouse()->text(), QStringLiteral("W1"));
    QCOMPARE(editor->edtWarehouseName()->text(), QStringLiteral("总仓"));
    // The editor has no parent and stays open after 保存增加, so the test deletes it.
    delete editor;
}

// Another shop's transfer: 修改 and 删除 refuse it.
void TestPurchaseWindows::transferOfAnotherShop()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("S1");
    // With every needed right granted, only the shop can be the cause of the refusals.
    grant(f, {QStringLiteral("调拨管理-修改"), QStringLiteral("调拨管理-查询"), QStringLiteral("调拨管理-删除")});
    f.db().exec(QStringLiteral("INSERT INTO t_MoveMst (BillNo, BillDate, ShopNo, TotalAmount) VALUES (?,?,?,0)"),
                {QStringLiteral("DB1"), QDateTime(fixedDay(), QTime(10, 0)), QStringLiteral("S2")});
    TFrmAMoveStkBowser list;
    list.dtpDate()->setDate(fixedDay());
    // The foreign transfer is listed, and as the only row it is the current one, so the clicks
    // below need no Locate.
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    ScriptedMessages msgs;
    int opened = 0;
    list.onEditorOpened = [&](StockBillEditor *) { ++opened; };
    list.EditClick();
    list.ViewClick(); // the double click is 修改
    list.DeleteClick();
    QCOMPARE(msgs.texts(), (QStringList{QStringLiteral("非本店数据,不能修改!"), QStringLiteral("非本店数据,不能修改!"),
                                        QStringLiteral("非本店数据,不能删除!")}));
    QCOMPARE(opened, 0);
}

// 调拨管理 moving goods between two warehouses.
void TestPurchaseWindows::moveBetweenWarehouses()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    masters(f.db());
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES (?,?)"),
                {QStringLiteral("W2"), QStringLiteral("配件仓")});
    // The source holds 10 at a cost of 30, while the material's own cost is 9. The expected total
    // of 4 x 30 = 120.00 therefore proves that the cost came from this row; 4 x 9 would give
    // 36.00. The row belongs to S1, the shop of the session.
    f.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                               "VALUES (?,?,?,?,?,?,?)"),
                {QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("总仓"), QStringLiteral("S1"),
                 QStringLiteral("机油"), m("10").toVariant(), m("30").toVariant()});
    appSession().currentShopNo = QStringLiteral("S1");
    grant(f, {QStringLiteral("调拨管理-增加"), QStringLiteral("调拨管理-查询")});
    ScriptedMessages msgs;
    TFrmAMoveStkBowser list;
    list.dtpDate()->setDate(fixedDay());
    inNextEditor(list, [&](StockBillEditor *editor) {
        editor->edtWarehouse()->setText(QStringLiteral("W1"));
        editor->edtWarehouse()->editingFinished();
        editor->edtWarehouse2()->setText(QStringLiteral("W2"));
        editor->edtWarehouse2()->editingFinished();
        typeLine(editor->bill()->lines(), {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("4")}});
        // An unknown source is emptied on leaving; the save names it.
        editor->edtWarehouse()->setText(QStringLiteral("NOPE"));
        editor->edtWarehouse()->editingFinished();
        if (!editor->edtWarehouse()->text().isEmpty())
            throw std::runtime_error("unknown warehouse kept");
        // SaveBill runs first, and the messages are compared only if it refused, so both the
        // refusal and its exact text are required.
        if (editor->SaveBill() || msgs.texts() != QStringList{QStringLiteral("调出仓编码不能为空!!")})
            throw std::runtime_error("saved without a source");
        // Removes the expected refusal, so the empty check after AddClick speaks only for the real
        // save.
        msgs.clear();
        // No editingFinished follows this time, so the save itself has to take over the typed
        // number.
        editor->edtWarehouse()->setText(QStringLiteral("W1"));
        editor->BtnSaveClick();
    });
    list.AddClick();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.totalLabel(QStringLiteral("金额"))->text(), QStringLiteral("120.00"));
    // W2 had no row for M1 before, so the transfer has to create it, with just the 4 that were
    // moved.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Qty FROM t_Stock WHERE StorageNo = 'W2'"))), m("4"));
}

// QTEST_MAIN sets up the application object that widgets need. The .moc include has to follow
// because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(TestPurchaseWindows)
#include "tst_purchasewindows.moc"
