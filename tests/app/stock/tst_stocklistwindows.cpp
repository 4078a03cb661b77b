/*
 * Drives the stock and tool windows and the dialogs they open much as a user would, and checks
 * what they show, what they store and which messages they raise. A test builds
 * ShellServicesFixture, grants rights through f.granted, inserts rows with SQL, shows a window and
 * calls its click handlers. ScriptedMessages collects the message texts and supplies prepared
 * answers. A dialog does its work inside the click that opens it, so whenShown must be given its
 * steps before that click, and the checks follow after it. The session's current shop is shared
 * state that decides which rows may be changed.
 */
#include "app/documents/DocumentRecord.h"
#include "app/documents/ShownRow.h"
#include "app/shell/AppSession.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/QZFind.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/stock/widgets/StockListWindows.h"
#include "app/stock/widgets/StockMasterWindows.h"
#include "app/stock/widgets/ToolWindows.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {
// The text expected when a save is refused because the same field was changed at another counter.
// The data rows of toolEditorSavesRowAsRead join it to the values that must still be stored.
const QString kElsewhereText = changedElsewhereText();
}

// Tests with engine rows run once per database engine; those that name sqlite in their body run on
// that engine only. Each test builds a fixture of its own or goes through verifyMenuOpens, while
// the session and the application directory outlive the single test.
class TestStockListWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensFromMenu_data();
    void opensFromMenu();
    void totalsFollowTheTree_data() { addEngineRows(); }
    void totalsFollowTheTree();
    void costHiddenWithoutRight_data();
    void costHiddenWithoutRight();
    void costDialog_data() { addEngineRows(); }
    void costDialog();
    void openingStockFromTheStockList_data() { addEngineRows(); }
    void openingStockFromTheStockList();
    void openingListNeedsQueryRight_data();
    void openingListNeedsQueryRight();
    void stockRowDeleteAsksWhenUsed();
    void openingEditorUnknownCode();
    void toolListRefusals();
    void toolQueryRights();
    void toolsFromTheirMenus_data() { addEngineRows(); }
    void toolsFromTheirMenus();
    void toolEditorKeepsLoanElsewhere_data() { addEngineRows(); }
    void toolEditorKeepsLoanElsewhere();
    void toolEditorSavesRowAsRead_data();
    void toolEditorSavesRowAsRead();
    void toolEditorShowsIsoDate();

private:
    // Made once in initTestCase and held until the test object goes, not renewed for each test. A
    // file written for one data row can therefore still be there for the next, which is why
    // costHiddenWithoutRight removes its layout files first.
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

// Adds a material and its stock row together, always in warehouse W1 and with the code doubling as
// the name. key is the category the material is filed under, which the tree click filters by. shop
// matters only where a test needs a row of a shop other than the session's S1.
void addStock(Database &db, const char *item, const char *key, const char *qty, const char *cost,
              const char *shop = "S1")
{
    db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, SortKey) VALUES (?, ?, ?)"),
            {QString::fromLatin1(item), QString::fromLatin1(item), QString::fromLatin1(key)});
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                           "VALUES (?, 'W1', '总仓', ?, ?, ?, ?)"),
            {QString::fromLatin1(item), QString::fromLatin1(shop), QString::fromLatin1(item), m(qty).toVariant(),
             m(cost).toVariant()});
}

// Finds the column by field name without regard to case. A grid that has no cost column at all
// also answers false, so callers can't tell hidden from absent; the data row that expects true
// proves that the column is there to be found.
bool costColumnVisible(TQZDBGrid *grid)
{
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        if (grid->Columns()->GetColumn(i)->FieldName().compare(QLatin1String("CostPrice"), Qt::CaseInsensitive) == 0)
            return grid->Columns()->GetColumn(i)->Visible();
    return false;
}

} // namespace

void TestStockListWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    // No library can be loaded from this path, so a call of the query library ends in a
    // predictable message. toolListRefusals waits for exactly that text.
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestStockListWindows::init()
{
    // init runs before each test function and again before each of its data rows. Setting the shop
    // here undoes whatever an earlier test left in the shared session.
    RegisterStockMasterWindows();
    RegisterStockListWindows();
    appSession().currentShopNo = QStringLiteral("S1");
}

void TestStockListWindows::opensFromMenu_data()
{
    // The menu caption and the window title are separate columns because they differ in one case:
    // the menu 工具归还 opens a window titled 归还工具.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::newRow("库存管理") << "库存管理" << "库存管理";
    QTest::newRow("工具库存") << "工具库存" << "工具库存";
    QTest::newRow("工具借出") << "工具借出" << "工具借出";
    QTest::newRow("工具归还") << "工具归还" << "归还工具";
}

void TestStockListWindows::opensFromMenu()
{
    QFETCH(QString, caption);
    QFETCH(QString, title);
    verifyMenuOpens(caption, title, QStringLiteral("S1"));
}

// A category click narrows the rows and their totals alike.
void TestStockListWindows::totalsFollowTheTree()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("S1");
    f.granted << "库存管理-查询" << "库存管理-成本价";
    f.db().exec(QStringLiteral("INSERT INTO tMaterialSort (sKey, SortCode, SortName, ParentKey) VALUES "
                               "('0001', 'A', '油品', '00')"));
    // M1 is worth 2 x 5.10 = 10.20 and M2 3 x 5.20 = 15.60, together 25.80 for 5 pieces. M2 is
    // filed under 0002, for which there is no category row, yet it still counts as long as no
    // category is chosen.
    addStock(f.db(), "M1", "0001", "2", "5.10");
    addStock(f.db(), "M2", "0002", "3", "5.20");
    ScriptedMessages msgs;
    TFrmAstock list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 2);
    QCOMPARE(list.totalLabel(QStringLiteral("成本金额"))->text(), QStringLiteral("25.80"));
    QCOMPARE(list.totalLabel(QStringLiteral("数量"))->text(), QStringLiteral("5.00"));
    // Choosing 0001 leaves M1 alone, so both totals must drop with the rows: 10.20 and 2.00.
    // Totals still at 25.80 would mean that they were summed without the filter.
    list.TreeClick(QStringLiteral("0001"));
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.totalLabel(QStringLiteral("成本金额"))->text(), QStringLiteral("10.20"));
    QCOMPARE(list.totalLabel(QStringLiteral("数量"))->text(), QStringLiteral("2.00"));
    // 00 is the parent key of the top category and stands for the whole tree, so the click lifts
    // the filter and the first total returns.
    list.TreeClick(QStringLiteral("00"));
    QCOMPARE(list.totalLabel(QStringLiteral("成本金额"))->text(), QStringLiteral("25.80"));
    QVERIFY(msgs.texts().isEmpty());
}

void TestStockListWindows::costHiddenWithoutRight_data()
{
    QTest::addColumn<QString>("layoutFile"); // saved beforehand with the cost column shown
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("visible");
    QTest::newRow("no file, no right") << "" << false << false;
    QTest::newRow("own file, no right") << ".dbg" << false << false;
    QTest::newRow("costed file, no right") << "c.dbg" << false << false;
    // The only row that expects a visible column. It shows that the layout file is really read, so
    // the hidden results above come from the missing right and not from a file that was never
    // found.
    QTest::newRow("costed file, right") << "c.dbg" << true << true;
}

// Without 库存管理-成本价 the cost column stays hidden whatever layout file
// there is.
void TestStockListWindows::costHiddenWithoutRight()
{
    QFETCH(QString, layoutFile);
    QFETCH(bool, right);
    QFETCH(bool, visible);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("S1");
    if (right)
        f.granted << "库存管理-成本价";
    addStock(f.db(), "M1", "0001", "2", "5.10");
    // Earlier data rows leave their layout files behind. Without the removal, the row "no file, no
    // right" could run with a file after all.
    for (const QString &suffix : {QStringLiteral(".dbg"), QStringLiteral("c.dbg")})
        QFile::remove(AppFilePath(QStringLiteral("库存管理DBGrid1") + suffix));
    // A first window makes every column visible and saves that layout, the least favourable file
    // for a user without the right. It is never shown and is gone before the window under test is
    // built, so that one has to take its columns from the file.
    if (!layoutFile.isEmpty()) {
        TFrmAstock before;
        for (int i = 0; i < before.DBGrid1()->Columns()->Count(); ++i)
            before.DBGrid1()->Columns()->GetColumn(i)->SetVisible(true);
        before.DBGrid1()->Columns()->SaveToFile(AppFilePath(QStringLiteral("库存管理DBGrid1") + layoutFile));
    }
    ScriptedMessages msgs;
    TFrmAstock list;
    list.show();
    QCOMPARE(costColumnVisible(list.DBGrid1()), visible);
    // The tree click loads the rows again, and the column must not come back with them.
    list.TreeClick(QStringLiteral("00"));
    QCOMPARE(costColumnVisible(list.DBGrid1()), visible);
}

// The dialog on the list's row: the cost written with its journal row; a
// row of another shop refused before the dialog opens.
void TestStockListWindows::costDialog()
{
    QFETCH(QString, engine);
    // The save writes a journal row as well, so the day is fixed before anything asks for it.
    FixedClock clock(fixedDay());
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("S1");
    f.granted << "库存管理-查询" << "库存管理-成本价" << "库存管理-修改成本价";
    addStock(f.db(), "M1", "0001", "10", "12.50");
    // This row belongs to shop S2 while the session is in S1. It appears in the list all the same,
    // so the refusal has to come from the edit command.
    addStock(f.db(), "M2", "0001", "1", "1", "S2");
    ScriptedMessages msgs;
    TFrmAstock list;
    list.show();
    // The edit command works on the list's current row, so the test moves there first and does not
    // rely on the order of the rows.
    list.QryMain()->Locate(QStringLiteral("ItemCode"), QStringLiteral("M1"));
    whenShown<TFrmAStockEdit>([](TFrmAStockEdit *d) {
        d->edit(QStringLiteral("Costprice"))->setText(QStringLiteral("13.00"));
        d->SaveClick();
    });
    list.EditCostClick();
    QCOMPARE(plain(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT CostPrice FROM t_Stock WHERE ItemCode = 'M1'")))),
             QStringLiteral("13"));
    // The journal holds the change in value of the whole stock: 10 x (13.00 - 12.50) = 5.
    QCOMPARE(plain(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT InCostSum FROM tGsInOutDlt")))), QStringLiteral("5"));
    // No whenShown is set up for this click: the shop check has to refuse before a dialog exists.
    // All rights are granted, so the text can't come from a missing one.
    list.QryMain()->Locate(QStringLiteral("ItemCode"), QStringLiteral("M2"));
    list.EditCostClick();
    QCOMPARE(msgs.texts(), QStringList{"非本店数据,不能修改!"});
}

// 库存管理 → 期初库存 → 增加 → a line → 保存退出.
void TestStockListWindows::openingStockFromTheStockList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "主-库存管理" << "库存管理-期初库存" << "期初库存-增加" << "期初库存-查询";
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W1', '总仓')"));
    // The material's own cost is 4, chosen to differ from the 5.15 typed in the dialog, so the
    // checks at the end can tell which of the two was booked.
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, CostPrice) VALUES ('M1', '机油', '桶', 4)"));
    auto main = makeMain(QStringLiteral("S1"));
    main->show();
    ScriptedMessages msgs;
    main->actionOf(QStringLiteral("库存管理"))->trigger();
    auto *stock = qobject_cast<TFrmAstock *>(main->childForms().first());
    QVERIFY(stock);
    stock->command(QStringLiteral("期初库存"))->click();
    TFrmAFirstinBowser *openings = nullptr;
    // The stock list stays open beside the new window, so the opening list is picked out by its
    // type and not by its position.
    for (QWidget *w : main->childForms())
        if (auto *b = qobject_cast<TFrmAFirstinBowser *>(w))
            openings = b;
    QVERIFY(openings);
    QCOMPARE(openings->objectName(), QStringLiteral("FrmAFirstinBowser"));
    whenShown<TFrmAFirstin>([](TFrmAFirstin *d) {
        // The code is typed in lower case though the warehouse is stored as W1. Setting the text
        // does not by itself mean leaving the box, so StorageExit is called to run what follows on
        // that.
        d->edtStorageNo()->setText(QStringLiteral("w1"));
        d->StorageExit();
        TQzMemTable *lines = d->lines();
        // ItemCode goes first because a known code fills the line from the material, its cost
        // included. Set after CostPrice, it would replace the typed 5.15 with 4.
        lines->FindField(QStringLiteral("ItemCode"))->setText(QStringLiteral("M1"));
        lines->FindField(QStringLiteral("Qty"))->setText(QStringLiteral("2"));
        lines->FindField(QStringLiteral("CostPrice"))->setText(QStringLiteral("5.15"));
        d->button(QStringLiteral("保存退出"))->click();
    });
    openings->command(QStringLiteral("增加"))->click();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(openings->QryMain()->RecordCount(), 1);
    // 2 x 5.15 = 10.30. The item name checked next was never typed; it can only have come from the
    // material. The last two checks show that saving the opening line also created the stock row.
    QCOMPARE(openings->totalLabel(QStringLiteral("金额"))->text(), QStringLiteral("10.30"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT ItemName FROM t_FirstIn")).toString(), QStringLiteral("机油"));
    QCOMPARE(plain(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT CostPrice FROM t_Stock")))), QStringLiteral("5.15"));
    QCOMPARE(plain(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Qty FROM t_Stock")))), QStringLiteral("2"));
}

void TestStockListWindows::openingListNeedsQueryRight_data()
{
    QTest::addColumn<bool>("right");
    QTest::newRow("with 期初库存-查询") << true;
    QTest::newRow("without") << false;
}

// Without the right to query, the opening-stock list and its totals stay
// empty.
void TestStockListWindows::openingListNeedsQueryRight()
{
    QFETCH(bool, right);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("S1");
    if (right)
        f.granted << "期初库存-查询";
    // The row belongs to S2, so the one data row with the right also proves that the list is not
    // limited to the session's shop. Its amount is 2 x 5.15 = 10.30.
    f.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, CostPrice, Amount) "
                               "VALUES ('M1', 'W1', 'S2', 2, 5.15, 10.30)"));
    ScriptedMessages msgs;
    TFrmAFirstinBowser list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), right ? 1 : 0);
    QCOMPARE(list.totalLabel(QStringLiteral("金额"))->text(), right ? QStringLiteral("10.30") : QStringLiteral("0.00"));
    QVERIFY(msgs.texts().isEmpty());
    // Another shop's row is listed but not deleted.
    if (right) {
        // The delete right is added so that the refusal comes from the shop check and not from a
        // missing right. The count afterwards makes sure that the message was not shown beside a
        // completed delete.
        f.granted << "期初库存-删除";
        list.DeleteClick();
        QCOMPARE(msgs.texts(), QStringList{"非本店数据,不能删除!"});
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_FirstIn")).toInt(), 1);
    }
}

// 工具库存 → 新增工具, 工具借出 → 借出, 工具归还 → 归还.
void TestStockListWindows::toolsFromTheirMenus()
{
    QFETCH(QString, engine);
    // The loan gets a bill number that contains the day, so the JC240105001 expected below holds
    // only with a fixed clock.
    FixedClock clock(fixedDay());
    ShellServicesFixture f(engine);
    f.granted << "主-工具库存" << "主-工具借出" << "主-工具归还" << "工具库存-新增工具";
    auto main = makeMain(QStringLiteral("S1"));
    main->show(); // the lists load when they show
    ScriptedMessages msgs;
    main->actionOf(QStringLiteral("工具库存"))->trigger();
    auto *tools = qobject_cast<TFrmAToolstock *>(main->childForms().last());
    QVERIFY(tools);
    // Registered before the click on 新增工具, since that click does not return until the editor has
    // been dealt with. The steps fill the boxes and save, just as in the two dialogs further down.
    whenShown<TFrmAToolEdit>([](TFrmAToolEdit *d) {
        d->edit(QStringLiteral("TCode"))->setText(QStringLiteral("T1"));
        d->edit(QStringLiteral("TName"))->setText(QStringLiteral("扳手"));
        d->edit(QStringLiteral("Qty"))->setText(QStringLiteral("5"));
        d->edit(QStringLiteral("Price"))->setText(QStringLiteral("5.10"));
        d->SpeedButton1Click();
    });
    tools->command(QStringLiteral("新增工具"))->click();
    QCOMPARE(tools->QryMain()->RecordCount(), 1);
    // 5 pieces at 5.10 make 25.50, and the list has to show the new tool without being reopened.
    QCOMPARE(tools->totalLabel(QStringLiteral("库存金额"))->text(), QStringLiteral("25.50"));

    main->actionOf(QStringLiteral("工具借出"))->trigger();
    auto *lending = qobject_cast<TFrmAToolBorrow *>(main->childForms().last());
    QVERIFY(lending);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    // The lending list may fill only after control returns to the event loop. QTRY_COMPARE keeps
    // processing events until the row is there or its time runs out, where a plain compare could
    // look too early.
    QTRY_COMPARE(lending->QryMain()->RecordCount(), 1);
    whenShown<TFrmAToolBorrEdit>([](TFrmAToolBorrEdit *d) {
        d->edit(QStringLiteral("Qty"))->setText(QStringLiteral("2"));
        d->edit(QStringLiteral("BorrMan"))->setText(QStringLiteral("李四"));
        d->SaveClick();
    });
    lending->command(QStringLiteral("借出"))->click();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT BillNo FROM t_ToolBorr")).toString(), QStringLiteral("JC240105001"));

    main->actionOf(QStringLiteral("工具归还"))->trigger();
    auto *returns = qobject_cast<TFrmAToolReturn *>(main->childForms().last());
    QVERIFY(returns);
    QTRY_COMPARE(returns->QryMain()->RecordCount(), 1);
    whenShown<TFrmAToolRetuEdit>([](TFrmAToolRetuEdit *d) {
        // The dialog opens with the 2 still on loan as the proposed quantity. Returning 1.5 of
        // them leaves the loan open, which is why the returns list must still hold one row
        // afterwards.
        QCOMPARE(d->edit(QStringLiteral("RQty"))->text(), QStringLiteral("2"));
        d->edit(QStringLiteral("RQty"))->setText(QStringLiteral("1.5"));
        d->SaveClick();
    });
    returns->command(QStringLiteral("归还"))->click();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(returns->QryMain()->RecordCount(), 1);
    SqlQuery q(f.db(), QStringLiteral("SELECT Qty, BQty FROM t_ToolStk"));
    // Makes the driver hand numbers over as text, so no digits are lost in a double on the way to
    // Money. The policy has to be set before exec to apply to this result. Expected is 5 - 2 + 1.5
    // = 4.5 in stock and 2 - 1.5 = 0.5 on loan.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(plain(Money::fromVariant(q.value(0))) + QLatin1Char('/') + plain(Money::fromVariant(q.value(1))),
             QStringLiteral("4.5/0.5"));
}

// A material still on document lines: the question decides.
void TestStockListWindows::stockRowDeleteAsksWhenUsed()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("S1");
    f.granted << "库存管理-删除";
    addStock(f.db(), "M1", "0001", "2", "5.10");
    // A single document line with the item's code is enough to make the material count as in use
    // and bring up the question.
    f.db().exec(QStringLiteral("INSERT INTO t_Indlt (BillNo, ItemIndex, ItemCode) VALUES ('GJ240105001', 1, 'M1')"));
    ScriptedMessages msgs;
    TFrmAstock list;
    list.show();
    // The answer is prepared before the click because the question is asked and answered inside
    // it. Cancel has to keep the row.
    msgs.answer(MsgCancel);
    list.DeleteClick();
    QCOMPARE(msgs.texts(), QStringList{"配件正在使用，是否删除？"});
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock")).toInt(), 1);
    // The same click with the other answer: now the row goes, and the list must be empty too and
    // not keep showing it.
    msgs.answer(MsgOk);
    list.DeleteClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock")).toInt(), 0);
    QCOMPARE(list.QryMain()->RecordCount(), 0);
}

// An unknown code asks to add the material; Cancel clears the code. A
// known one fills the line from the material.
void TestStockListWindows::openingEditorUnknownCode()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("S1");
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, CostPrice) VALUES ('M1', '机油', '桶', 4)"));
    ScriptedMessages msgs;
    TFrmAFirstin editor;
    editor.show();
    TQzMemTable *lines = editor.lines();
    // Setting the field's text runs the lookup at once, so the answer to its question must be
    // ready before the code is set.
    msgs.answer(MsgCancel);
    lines->FindField(QStringLiteral("ItemCode"))->setText(QStringLiteral("ZZ9"));
    QCOMPARE(msgs.texts(), QStringList{"编号ZZ9不存在，是否现在增加!"});
    QCOMPARE(lines->FindField(QStringLiteral("ItemCode"))->AsString(), QString());
    // Entered as m1, the code takes the stored spelling M1, and name and cost arrive with it. This
    // is also the proof that the line can still be used after the cancelled question.
    lines->FindField(QStringLiteral("ItemCode"))->setText(QStringLiteral("m1"));
    QCOMPARE(lines->FindField(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("M1"));
    QCOMPARE(lines->FindField(QStringLiteral("ItemName"))->AsString(), QStringLiteral("机油"));
    QCOMPARE(lines->FindField(QStringLiteral("CostPrice"))->AsCurrency(), m("4"));
    // The amount follows from the quantity and the cost just filled in: 2.5 x 4 = 10.
    lines->FindField(QStringLiteral("Qty"))->setText(QStringLiteral("2.5"));
    QCOMPARE(lines->FindField(QStringLiteral("Amount"))->AsCurrency(), m("10"));
    // No warehouse: refused, nothing written.
    msgs.clear();
    QVERIFY(!editor.SaveBill());
    QCOMPARE(msgs.texts(), QStringList{"仓库编码不能为空!!"});
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_FirstIn")).toInt(), 0);
}

// The tool list's refusals, each with its text and nothing written.
void TestStockListWindows::toolListRefusals()
{
    FixedClock clock(fixedDay());
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("S1");
    // All rights used here are granted, so the texts below come from the shop, loan and duplicate
    // checks and not from the rights check.
    f.granted << "工具库存-修改" << "工具库存-工具报废" << "工具库存-删除" << "工具库存-新增工具";
    // T1 is the session's own tool with 1 still on loan; T2 is free of loans but belongs to S2.
    // Each delete is therefore refused for a different reason.
    f.db().exec(QStringLiteral("INSERT INTO t_ToolStk (TCode, TName, Qty, BQty, ShopNo) VALUES ('T1', '扳手', 3, 1, 'S1')"));
    f.db().exec(QStringLiteral("INSERT INTO t_ToolStk (TCode, TName, Qty, BQty, ShopNo) VALUES ('T2', '钳子', 3, 0, 'S2')"));
    ScriptedMessages msgs;
    TFrmAToolstock list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 2);
    list.QryMain()->Locate(QStringLiteral("TCode"), QStringLiteral("T2"));
    // Edit, reject and delete on T2 meet the shop check one after the other. Their messages are
    // collected and compared in one go further down, so the order of these calls is the order of
    // the expected texts.
    list.BtnEditClick();
    list.BtnRejectClick();
    list.btnDeleteClick();
    list.QryMain()->Locate(QStringLiteral("TCode"), QStringLiteral("T1"));
    list.btnDeleteClick();
    QCOMPARE(msgs.texts(), (QStringList{"非本店数据,不能修改", "非本店数据,不能操作", "非本店数据,不能删除!",
                                        "此工具还有借出未还,不能删除!"}));
    // 借出明细 without the report in the report centre says so; with it
    // stored, the library is called (here it cannot be loaded).
    msgs.clear();
    list.BtnPlusClick();
    QCOMPARE(msgs.texts(), QStringList{"对不起报表中心--工具借出明细报表不存在"});
    f.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName) VALUES ('报表中心', '工具借出明细')"));
    msgs.clear();
    list.BtnPlusClick();
    QCOMPARE(msgs.texts(), QStringList{"在调入[libControl.so]文件时出错！"});
    msgs.clear();
    // t1 differs from the stored T1 only in case and still counts as a duplicate. The refused save
    // leaves the editor open, so the steps have to close it themselves or BtnAddClick would not
    // return.
    whenShown<TFrmAToolEdit>([](TFrmAToolEdit *d) {
        d->edit(QStringLiteral("TCode"))->setText(QStringLiteral("t1"));
        d->SpeedButton1Click();
        d->BtnCloseClick();
    });
    list.BtnAddClick();
    QCOMPARE(msgs.texts(), QStringList{"此编号已经存在请重新录入!"});
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_ToolStk")).toInt(), 2);
}

// 修改 of the tool list opens 编辑工具 on 10/0; another counter lends 3
// while it is open. A save of 备注 keeps 7/3; a count typed here over the
// loan is refused and the editor and the list show the tool as stored.
void TestStockListWindows::toolEditorKeepsLoanElsewhere()
{
    QFETCH(QString, engine);
    FixedClock clock(fixedDay());
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("S1");
    f.granted << "工具库存-修改";
    f.db().exec(QStringLiteral("INSERT INTO t_ToolStk (TCode, TName, Qty, BQty, Remark, ShopNo) "
                               "VALUES ('T1', '扳手', 10, 0, '旧', 'S1')"));
    // Plays the other counter: the loan is booked straight through ToolLedger in a transaction of
    // its own, so neither the editor nor the list learns of it. It takes the quantity out of Qty
    // and adds it to BQty, turning 10/0 into 7/3.
    const auto lend = [&](const char *qty) {
        Transaction tx(f.db());
        ToolLedger(f.db(), QStringLiteral("S1")).applyLoan(tx, ToolLoan{QStringLiteral("T1"), {}, {}, {}, {}, {}, {}, m(qty), fixedDay()});
        tx.commit();
    };
    // Gives the tool as quantity/loan and remark, such as "7/3 新", so one comparison covers all
    // three fields. High precision is set before exec to keep the numbers from passing through
    // doubles.
    const auto stored = [&] {
        SqlQuery q(f.db(), QStringLiteral("SELECT Qty, BQty, Remark FROM t_ToolStk"));
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec();
        return q.next() ? QStringLiteral("%1/%2 %3").arg(plain(Money::fromVariant(q.value(0))),
                                                        plain(Money::fromVariant(q.value(1))), q.value(2).toString())
                        : QString();
    };
    ScriptedMessages msgs;
    TFrmAToolstock list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    // The loan happens after the editor has read 10/0 and before it saves. Saving all boxes as
    // they stand would write 10/0 back and lose the loan; only the changed remark may be stored.
    whenShown<TFrmAToolEdit>([&](TFrmAToolEdit *d) {
        lend("3");
        d->edit(QStringLiteral("Remark"))->setText(QStringLiteral("新"));
        d->SpeedButton1Click();
    });
    list.BtnEditClick();
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(stored(), QStringLiteral("7/3 新"));
    QCOMPARE(plain(list.QryMain()->FindField(QStringLiteral("Qty"))->AsCurrency()), QStringLiteral("7"));

    // Kept outside the steps because the boxes have to be read while the editor is open, whereas
    // the comparison comes after it has closed.
    QString shownAfter;
    // This editor opened on 7/3 and the second loan makes it 6/4. Here the quantity itself is
    // typed over, so both sides changed the same field and the save must be refused.
    whenShown<TFrmAToolEdit>([&](TFrmAToolEdit *d) {
        lend("1");
        d->edit(QStringLiteral("Qty"))->setText(QStringLiteral("20"));
        d->SpeedButton1Click();
        shownAfter = d->edit(QStringLiteral("Qty"))->text() + QLatin1Char('/') + d->edit(QStringLiteral("BQty"))->text();
        d->BtnCloseClick();
    });
    // Although nothing was saved, the list must show 6 afterwards and not the 7 it held before, so
    // it is refreshed after a refusal as well.
    list.BtnEditClick();
    QCOMPARE(msgs.texts(), QStringList{changedElsewhereText()});
    QCOMPARE(shownAfter, QStringLiteral("6/4"));
    QCOMPARE(stored(), QStringLiteral("6/4 新"));
    QCOMPARE(plain(list.QryMain()->FindField(QStringLiteral("Qty"))->AsCurrency()), QStringLiteral("6"));
}

void TestStockListWindows::toolEditorSavesRowAsRead_data()
{
    // Every case runs on each engine, since dates and blanks are stored and compared by the
    // database. An empty second value means that no other counter interferes.
    addEngineColumn();
    QTest::addColumn<QStringList>("saves");   // the box typed before each 保存退出 (field=text)
    QTest::addColumn<QString>("elsewhere");   // what another counter stores after the editor read the tool
    QTest::addColumn<QString>("expected");    // messages | InDate TName Remark stored
    for (const QString &e : engines()) {
        // Two saves in one editor: the second is checked against the row as the first one left it.
        // The typed date has no time of day, so it is stored at 00:00, and the new name loses the
        // leading blank.
        engineRow(e, "入库日期 of a time of day, then 工具名称")
            << QStringList{"InDate=2024-02-01", "TName=锤子"} << "" << "|2024-02-01 00:00 锤子 旧";
        engineRow(e, "工具名称 with a leading blank, then 入库日期")
            << QStringList{"TName=锤子", "InDate=2024-02-01"} << "" << "|2024-02-01 00:00 锤子 旧";
        // Only the remark changes, so the time 10:30 and the name's leading blank must survive
        // both saves. The blank is the reason for the two spaces before 扳手 in the expected text.
        engineRow(e, "备注 twice, the row untouched")
            << QStringList{"Remark=新", "Remark=又新"} << "" << "|2024-01-05 10:30  扳手 又新";
        // Both counters move the date away from 5 January. The editor's 1 February is refused and
        // the other counter's 6 January at 10:30 stays, with the message in front of the bar.
        engineRow(e, "入库日期 at both counters")
            << QStringList{"InDate=2024-02-01"} << "InDate" << kElsewhereText + "|2024-01-06 10:30  扳手 旧";
        engineRow(e, "工具名称 at both counters")
            << QStringList{"TName=锤子"} << "TName" << kElsewhereText + "|2024-01-05 10:30  钳子 旧";
    }
}

// A tool stored as an import leaves it, 入库日期 at 10:30 and 工具名称
// " 扳手": a field changed in 编辑工具 saves, and so does the next save in
// the same editor; the boxes' date-only and trimmed copies are not what
// the stored row is checked against. The field changed at another counter
// too is refused.
void TestStockListWindows::toolEditorSavesRowAsRead()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, saves);
    QFETCH(QString, elsewhere);
    QFETCH(QString, expected);
    FixedClock clock(fixedDay());
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("S1");
    // The date is bound as a parameter so that each driver writes it in its own form, and the
    // leading blank in the name is deliberate.
    f.db().exec(QStringLiteral("INSERT INTO t_ToolStk (TCode, TName, Qty, BQty, Remark, InDate, ShopNo) "
                               "VALUES ('T1', ' 扳手', 10, 0, '旧', ?, 'S1')"),
                {QDateTime(QDate(2024, 1, 5), QTime(10, 30))});
    const qlonglong id = f.db().scalar(QStringLiteral("SELECT ID FROM t_ToolStk")).toLongLong();
    ScriptedMessages msgs;
    // The editor is used directly and without the list, so this test grants no rights.
    TFrmAToolEdit editor;
    QVERIFY(editor.loadTool(id));
    QCOMPARE(editor.edit(QStringLiteral("InDate"))->text(), QStringLiteral("2024-01-05"));
    // Runs after loadTool, so the editor still holds the earlier value. The statements need no
    // WHERE because T1 is the only tool.
    if (elsewhere == QLatin1String("InDate"))
        f.db().exec(QStringLiteral("UPDATE t_ToolStk SET InDate = ?"), {QDateTime(QDate(2024, 1, 6), QTime(10, 30))});
    else if (elsewhere == QLatin1String("TName"))
        f.db().exec(QStringLiteral("UPDATE t_ToolStk SET TName = ' 钳子'"));
    // The part before the first "=" names the box, and everything after it is the text, so a value
    // could itself contain "=". The editor is not loaded again between saves, which is the point
    // of the cases with two of them.
    for (const QString &save : saves) {
        editor.edit(save.section(QLatin1Char('='), 0, 0))->setText(save.section(QLatin1Char('='), 1));
        editor.SpeedButton1Click();
    }
    SqlQuery q(f.db(), QStringLiteral("SELECT InDate, TName, Remark FROM t_ToolStk"));
    q.exec();
    QVERIFY(q.next());
    // Builds the same shape as the expected column: messages joined by ";", a bar, then date, name
    // and remark. Without messages the text starts with the bar.
    QCOMPARE(msgs.texts().join(QLatin1Char(';')) + QLatin1Char('|') +
                 dateTimeOf(q.value(0)).toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QLatin1Char(' ') +
                 q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString(),
             expected);
}

// A date the embedded engine holds as ISO text with its milliseconds (as
// Qt's own driver writes a bound date-time, e.g. from another tool) shows
// in 入库日期, and a save of another field leaves it as it was.
void TestStockListWindows::toolEditorShowsIsoDate()
{
    FixedClock clock(fixedDay());
    ShellServicesFixture f(QStringLiteral("sqlite"));
    appSession().currentShopNo = QStringLiteral("S1");
    // The date is written as a literal, not bound, so the column holds exactly this text with its
    // T and milliseconds.
    f.db().exec(QStringLiteral("INSERT INTO t_ToolStk (TCode, TName, Qty, BQty, InDate, ShopNo) "
                               "VALUES ('T1', '扳手', 10, 0, '2024-01-05T10:30:00.000', 'S1')"));
    const qlonglong id = f.db().scalar(QStringLiteral("SELECT ID FROM t_ToolStk")).toLongLong();
    ScriptedMessages msgs;
    TFrmAToolEdit editor;
    QVERIFY(editor.loadTool(id));
    QCOMPARE(editor.edit(QStringLiteral("InDate"))->text(), QStringLiteral("2024-01-05"));
    editor.edit(QStringLiteral("TName"))->setText(QStringLiteral("锤子"));
    editor.SpeedButton1Click();
    QCOMPARE(msgs.texts(), QStringList());
    // The columns are joined in SQL so that the date comes back as the stored text. Read as a
    // date-time, a rewritten value could look the same.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT InDate || ' ' || TName FROM t_ToolStk")).toString(),
             QStringLiteral("2024-01-05T10:30:00.000 锤子"));
}

// 工具借出 and 归还工具 open the find dialog without any right; 工具库存
// asks 查询 first.
void TestStockListWindows::toolQueryRights()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    ScriptedMessages msgs;
    int asked = 0;
    // Sets up a single find dialog to be counted and then cancelled. It is called again before
    // each click that should open one, because the dialog would otherwise wait for a user.
    auto cancelFind = [&] {
        whenShown<TFrmFind>([&](TFrmFind *d) {
            ++asked;
            d->reject();
        });
    };
    TFrmAToolBorrow lending;
    lending.show();
    cancelFind();
    lending.QueryClick();
    TFrmAToolReturn returns;
    returns.show();
    cancelFind();
    returns.QueryClick();
    QCOMPARE(asked, 2);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    // No cancelFind precedes this click: without the right, the window must refuse with one
    // message before a find dialog opens, so the count stays at 2.
    TFrmAToolstock stock;
    stock.show();
    stock.QueryClick();
    QCOMPARE(asked, 2);
    QCOMPARE(msgs.texts().size(), 1);
}

// These tests create real widgets, so they need the full QApplication that QTEST_MAIN provides
// when Qt Widgets is in use.
QTEST_MAIN(TestStockListWindows)
#include "tst_stocklistwindows.moc"
