/*
 * Tests the stock bill editor model and the services below it: line arithmetic, saving, deleting,
 * payments, bill lists and approval. The tests that touch the database run once per engine, each
 * on a fresh fixture. Most start from a helper that builds an unsaved bill, type values through
 * the data set fields so that the model's own field reactions run, post the line and save. They
 * then check the result in the stored tables, the stock text or the journal instead of trusting
 * the model alone. Later tests skip the editor and drive the document, payment and list query
 * classes directly.
 */
#include "app/documents/DocumentPayments.h"
#include "app/shell/FindCondition.h"
#include "app/stock/StockBill.h"
#include "app/stock/StockBillListQuery.h"
#include "framework/data/QzMemTable.h"
#include "platform/ColumnLimits.h"
#include "platform/Field.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs every private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. A test body that fetches "engine" therefore needs such a partner, even
// when the partner only adds one row per engine.
class TestStockBill : public QObject {
    Q_OBJECT
private slots:
    void purchaseLineRules_data();
    void purchaseLineRules();
    // The inline partners add nothing but the engine rows, so these tests have no other column to
    // fetch. A test that needs more columns gets a full partner function, as purchaseLineRules
    // does.
    void unknownCodeCallsThePicker_data() { addEngineRows(); }
    void unknownCodeCallsThePicker();
    void typedTextsNoEngineStores_data();
    void typedTextsNoEngineStores();
    void stocktakingLineRules_data() { addEngineRows(); }
    void stocktakingLineRules();
    void salesAmount_data();
    void salesAmount();
    void purchaseNumbersThroughTheModel_data() { addEngineRows(); }
    void purchaseNumbersThroughTheModel();
    void returnNumbersThroughTheModel_data() { addEngineRows(); }
    void returnNumbersThroughTheModel();
    void stocktakingThroughTheModel_data() { addEngineRows(); }
    void stocktakingThroughTheModel();
    void storedBillsThatMayNotChange_data() { addEngineRows(); }
    void storedBillsThatMayNotChange();
    void failedApprovalKeepsState_data() { addEngineRows(); }
    void failedApprovalKeepsState();
    void typedStoredNumber_data() { addEngineRows(); }
    void typedStoredNumber();
    void payments_data() { addEngineRows(); }
    void payments();
    void paymentRowEdits_data() { addEngineRows(); }
    void paymentRowEdits();
    void twoCountersPayOneBill_data() { addEngineRows(); }
    void twoCountersPayOneBill();
    void listOfADay_data() { addEngineRows(); }
    void listOfADay();
    void listCondition_data() { addEngineRows(); }
    void listCondition();
    void clearApprovalByHeadId_data() { addEngineRows(); }
    void clearApprovalByHeadId();
};

namespace {

// Stops the whole run on an unknown name, so a renamed column shows up as a clear message and not
// as a null pointer used by the helpers below.
TField *field(TDataSet *ds, const char *name)
{
    TField *f = ds->FindField(QString::fromLatin1(name));
    if (!f)
        qFatal("no field %s", name);
    return f;
}

// Types a value into a field as the grid or an edit does.
void type(TDataSet *ds, const char *name, const QString &text)
{
    // Only a browsing data set is put into edit. After Append the set is already inserting, and
    // the text must go into that new row. After a Post the same call reopens the current row,
    // which failedApprovalKeepsState uses to correct a line.
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    // The value goes in as text, the way a person enters it, so parsing and the model's reactions
    // to the change take part in the test.
    field(ds, name)->setText(text);
}

// Turns the field's value into Money so that tests compare exact decimals, not variants whose type
// may differ between engines.
Money moneyIn(TDataSet *ds, const char *name)
{
    return Money::fromVariant(field(ds, name)->Value());
}

// A new line with these typed values, posted.
void addLine(StockBill &bill, const QList<QPair<const char *, QString>> &typed)
{
    // The pairs are typed in the order given, and that order matters: a material code fills in the
    // cost, so a test that wants its own cost must list CostPrice after ItemCode.
    bill.lines()->Append();
    for (const auto &[name, text] : typed)
        type(bill.lines(), name, text);
    bill.lines()->Post();
}

// Builds an unsaved bill on the fixture's fixed day. No OpenBillNo is set, so LoadBill prepares a
// new bill. Pass an empty warehouse to test what happens before one is chosen.
std::unique_ptr<StockBill> newBill(StockFixture &f, const StockBillKind &kind, const QString &warehouse = QStringLiteral("W1"))
{
    auto bill = std::make_unique<StockBill>(f.db, kind, f.context);
    bill->WorkDate = fixedDay();
    bill->LoadBill();
    // The warehouse is set after LoadBill because loading fills storageNo itself when a stored
    // bill is opened, as purchaseNumbersThroughTheModel checks.
    bill->storageNo = warehouse;
    bill->storageName = QStringLiteral("仓库") + warehouse;
    return bill;
}

// Gives one "quantity,price,cost sum,sum" group per journal row, two decimals each, joined by a
// bar. No row order is requested, so a comparison is only stable for a bill with a single journal
// row, which is how the callers use it.
QString journalText(StockFixture &f, const QString &billNo)
{
    SqlQuery q(f.db, QStringLiteral("SELECT InQty, Inprice, InCostSum, InSum FROM tGsInOutDlt WHERE BillNo = ?"));
    // Asks the driver for numerics as text, so that decimals do not pass through a double before
    // they become Money.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({billNo});
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1,%2,%3,%4")
                    .arg(Money::fromVariant(q.value(0)).toFixed(2), Money::fromVariant(q.value(1)).toFixed(2),
                         Money::fromVariant(q.value(2)).toFixed(2), Money::fromVariant(q.value(3)).toFixed(2));
    return rows.join(QLatin1Char('|'));
}

// Reads Payed from the stored head, so a test can check what was written separately from the sum
// that the payment call returned.
Money paidOf(StockFixture &f, const DocumentKind &kind, const QString &billNo)
{
    return Money::fromVariant(
        f.db.scalar(QStringLiteral("SELECT Payed FROM %1 WHERE BillNo = ?").arg(kind.headTable), {billNo}));
}

} // namespace

void TestStockBill::purchaseLineRules_data()
{
    // The engine has to be the first column, because engineRow supplies that value before the ones
    // streamed here.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("stocked");   // the material has a stock row in the bill's warehouse
    QTest::addColumn<QString>("steps");  // field=value, in order
    QTest::addColumn<QString>("expected"); // Qty/CostPrice/Amount/ItemName/Remark
    for (const QString &e : engines()) {
        // The material's cost prefills the line; a typed cost is kept even
        // with a stock row of another average, and Amount follows it.
        engineRow(e, "typed cost kept on a stocked material")
            << true << "ItemCode=M1;Qty=3;CostPrice=12.30" << "3.0000/12.3000/36.9000/机油/";
        engineRow(e, "typed cost kept without a stock row")
            << false << "ItemCode=M1;Qty=3;CostPrice=12.30" << "3.0000/12.3000/36.9000/机油/";
        engineRow(e, "quantity then cost") << false << "Qty=2.5;CostPrice=5.10" << "2.5000/5.1000/12.7500//";
        // 1.0001 times 0.5 is 0.50005, exactly halfway at four places. The last kept digit, 0, is
        // even, so the result stays 0.5000 where half up would give 0.5001.
        engineRow(e, "cost then quantity, half to even")
            << false << "CostPrice=1.0001;Qty=0.5" << "0.5000/1.0001/0.5000//";
        // The stocked row holds an average of 10, yet 9 is expected: the prefilled cost comes from
        // the material and not from the warehouse's stock row. The amount follows as 2 times 9,
        // although the quantity was typed before the code.
        engineRow(e, "material prefills the cost")
            << true << "Qty=2;ItemCode=M1" << "2.0000/9.0000/18.0000/机油/";
        // The material's columns but Qty, ID and Remark.
        engineRow(e, "code keeps quantity and remark")
            << false << "Remark=自带;Qty=4;ItemCode=m1" << "4.0000/9.0000/36.0000/机油/自带";
    }
}

// Plays one row's steps on a single line. For "ItemCode=M1;Qty=3;CostPrice=12.30" the code fills
// in the name and a cost, the quantity sets an amount, and the typed cost then replaces the filled
// one, giving 3 times 12.30 = 36.90.
void TestStockBill::purchaseLineRules()
{
    QFETCH(QString, engine);
    QFETCH(bool, stocked);
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    StockFixture f(engine);
    // The average of 10 is deliberately neither the material's cost of 9 nor the typed 12.30, so a
    // cost taken from the wrong source cannot pass unnoticed.
    if (stocked)
        f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    auto bill = newBill(f, StockBillKind::purchaseIn());
    int picked = 0;
    bill->picker = [&](TDataSet *, const QString &, const QString &) { ++picked; };
    TDataSet *lines = bill->lines();
    lines->Append();
    for (const QString &step : steps.split(QLatin1Char(';'))) {
        const QStringList kv = step.split(QLatin1Char('='));
        type(lines, kv[0].toLatin1().constData(), kv[1]);
    }
    lines->Post();
    const QString got = QStringList{moneyIn(lines, "Qty").toString(), moneyIn(lines, "CostPrice").toString(),
                                    moneyIn(lines, "Amount").toString(), field(lines, "ItemName")->AsString(),
                                    field(lines, "Remark")->AsString()}
                            .join(QLatin1Char('/'));
    QCOMPARE(got, expected);
    // A known code, or no code, must be handled without opening the picker.
    QCOMPARE(picked, 0);
    // With one line in the bill, the head's total after Post must equal that line's amount.
    QCOMPARE(bill->headMoney(QStringLiteral("TotalAmount")), moneyIn(lines, "Amount"));
}

// A code that matches no material is handed to the picker callback together with the bill's lines
// and its warehouse. The test repeats this for four kinds of bill, since each has its own line
// editor rules.
void TestStockBill::unknownCodeCallsThePicker()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    for (const StockBillKind *kind : {&StockBillKind::purchaseIn(), &StockBillKind::stocktaking(),
                                      &StockBillKind::salesOut(), &StockBillKind::transfer()}) {
        auto bill = newBill(f, *kind);
        QStringList calls;
        bill->picker = [&](TDataSet *lines, const QString &text, const QString &warehouse) {
            // A failed comparison here leaves only the callback, not the test. The call is then
            // not recorded, so the comparison of calls below fails as well.
            QCOMPARE(lines, bill->lines());
            calls << text + QLatin1Char('@') + warehouse;
        };
        bill->lines()->Append();
        type(bill->lines(), "ItemCode", QStringLiteral(" zz9 "));
        // One exact entry proves two things: the picker is called once, and the blanks around "
        // zz9 " are trimmed before the text is passed on.
        QCOMPARE(calls, QStringList{QStringLiteral("zz9@W1")});
    }
}

void TestStockBill::typedTextsNoEngineStores_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("typed"); // "line.ItemCode", "head.BillNo" or "warehouse"
    QTest::addColumn<QString>("text");  // "␀" stands for a NUL character
    QTest::addColumn<QString>("said"); // %1: the field as each kind's editor names it
    QTest::addColumn<QStringList>("shown");
    // The %1 is filled in the test body with the name from the shown column, so one message text
    // serves kinds that label the same field differently.
    const QString nul = QStringLiteral("“%1”含有不能保存的空字符(NUL)");
    // Purchase, stocktaking, sales, transfer.
    const QStringList codes{"材料编号", "材料编码", "材料编号", "配件编号"};
    // The lists in shown follow the order of the kinds in the test body. A part's code is tried on
    // four kinds and needs four names; the bill number and the warehouse are tried on stocktaking
    // alone and need one.
    for (const QString &e : engines()) {
        engineRow(e, "NUL in a part's code") << "line.ItemCode" << "M␀1" << nul << codes;
        // 0xD800 is the first half of a UTF-16 surrogate pair. Without its second half the text
        // cannot be converted to valid UTF-8.
        engineRow(e, "half a surrogate pair in a part's code")
            << "line.ItemCode" << QStringLiteral("M") + QChar(0xD800)
            << QStringLiteral("“%1”含有不能保存的无效字符(不成对的代理项)") << codes;
        engineRow(e, "NUL in a typed number") << "head.BillNo" << "PD␀1" << nul << QStringList{"盘点单号"};
        engineRow(e, "NUL in a typed warehouse") << "warehouse" << "W␀1" << nul << QStringList{"仓库编码"};
    }
}

// A typed text no engine stores is refused before it is looked up, with
// one message on both engines naming the field as the editor shows it
// (PostgreSQL's driver failed the look-up with its own words); nothing is
// picked, nothing loaded.
void TestStockBill::typedTextsNoEngineStores()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, said);
    QFETCH(QStringList, shown);
    // The NUL is put in only here, so the data table holds a visible character in its place.
    text.replace(QChar(u'␀'), QChar(0));
    StockFixture f(engine);
    const QList<const StockBillKind *> kinds =
        typed == QLatin1String("line.ItemCode")
            ? QList<const StockBillKind *>{&StockBillKind::purchaseIn(), &StockBillKind::stocktaking(),
                                           &StockBillKind::salesOut(), &StockBillKind::transfer()}
            : QList<const StockBillKind *>{&StockBillKind::stocktaking()};
    // Guards the lookup by position below: a kind added without its field name fails here and not
    // with an index out of range.
    QCOMPARE(shown.size(), kinds.size());
    for (const StockBillKind *kind : kinds) {
        const QString field = shown.at(kinds.indexOf(kind));
        auto bill = newBill(f, *kind);
        int picked = 0, reloaded = 0;
        bill->picker = [&](TDataSet *, const QString &, const QString &) { ++picked; };
        bill->reloaded = [&] { ++reloaded; };
        QStringList notices;
        bill->notice = [&](const QString &t) { notices << t; };
        // The refusal must arrive as a ValueRefused exception out of the typing call itself. If
        // the call returns normally, QFAIL ends the test; an exception of another type is not
        // caught here and fails it too.
        try {
            if (typed == QLatin1String("line.ItemCode")) {
                bill->lines()->Append();
                type(bill->lines(), "ItemCode", text);
            } else if (typed == QLatin1String("head.BillNo")) {
                type(bill->head(), "BillNo", text);
            } else {
                bill->takeTypedWarehouse(text);
            }
            QFAIL("accepted");
        } catch (const ValueRefused &e) {
            QCOMPARE(e.message(), said.arg(field));
        }
        // The exception has to be the only effect. A picker call, a reload or a notice would mean
        // that the text got further than the first check.
        QCOMPARE(picked, 0);
        QCOMPARE(reloaded, 0);
        QVERIFY(notices.isEmpty());
    }
}

// Covers both halves of entering a count: the refusal while no warehouse is chosen, and the
// arithmetic once one is. The book quantity is Qty1, the counted one Qty2, and Qty is counted
// minus book.
void TestStockBill::stocktakingLineRules()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("12"));
    // A code before the warehouse: the message, the warehouse asked for, no picker.
    {
        auto bill = newBill(f, StockBillKind::stocktaking(), QString());
        QStringList notices;
        int asked = 0, picked = 0;
        bill->notice = [&](const QString &text) { notices << text; };
        bill->warehouseFirst = [&] { ++asked; };
        bill->picker = [&](TDataSet *, const QString &, const QString &) { ++picked; };
        bill->lines()->Append();
        type(bill->lines(), "ItemCode", QStringLiteral("M1"));
        // Both callbacks are expected once: the notice explains the refusal and warehouseFirst
        // asks for the warehouse. M1 exists, so it is the empty warehouse and not the code that
        // stops the entry.
        QCOMPARE(notices, QStringList{QStringLiteral("仓库要先选择下!")});
        QCOMPARE(asked, 1);
        QCOMPARE(picked, 0);
    }
    auto bill = newBill(f, StockBillKind::stocktaking());
    TDataSet *lines = bill->lines();
    lines->Append();
    type(lines, "ItemCode", QStringLiteral("M1"));
    QCOMPARE(moneyIn(lines, "Qty1"), m("10"));
    // The counted quantity starts equal to the book quantity, so a line left alone has a
    // difference of zero and moves no stock.
    QCOMPARE(moneyIn(lines, "Qty2"), m("10"));
    QCOMPARE(moneyIn(lines, "Qty"), Money());
    // Unlike a purchase line, which takes the material's cost, a stocktaking line takes the
    // average of the stock row, here 12.
    QCOMPARE(moneyIn(lines, "CostPrice"), m("12"));
    // Counting 8 against 10 gives -2, and -2 times 12 gives -24. The next entry shows that each
    // new count starts again from Qty1: 10.25 minus 10 is 0.25, worth 3, with nothing left over
    // from the first count.
    type(lines, "Qty2", QStringLiteral("8"));
    QCOMPARE(moneyIn(lines, "Qty"), m("-2"));
    QCOMPARE(moneyIn(lines, "Amount"), m("-24"));
    type(lines, "Qty2", QStringLiteral("10.25"));
    QCOMPARE(moneyIn(lines, "Qty"), m("0.25"));
    QCOMPARE(moneyIn(lines, "Amount"), m("3"));
    lines->Post();
    QCOMPARE(bill->headMoney(QStringLiteral("TotalQuantity")), m("0.25"));
    QCOMPARE(bill->headMoney(QStringLiteral("TotalAmount")), m("3"));
}

// These rows have no engine column, because salesLineAmount is a plain calculation that touches no
// database.
void TestStockBill::salesAmount_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("rebate");
    QTest::addColumn<QString>("amount");
    // A rebate of zero means no rebate, not a factor of zero: 3 times 10.10 stays 30.30. An empty
    // rebate gives the same result.
    QTest::newRow("rebate 0") << "3" << "10.10" << "0" << "30.3000";
    QTest::newRow("rebate empty") << "3" << "10.10" << "" << "30.3000";
    QTest::newRow("rebate 0.8") << "3" << "10.10" << "0.8" << "24.2400";
    // 5 times 1.0001 times 0.5 is 2.50025, a tie that goes down to the even 2.5002. The next row
    // gives 2.50075, a tie that goes up to the even 2.5008. Rounding the product before the rebate
    // is applied could change such results.
    QTest::newRow("half to even at four places") << "5" << "1.0001" << "0.5" << "2.5002";
    QTest::newRow("half up when odd") << "5" << "1.0003" << "0.5" << "2.5008";
}

void TestStockBill::salesAmount()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, rebate);
    QFETCH(QString, amount);
    // An empty rebate becomes zero without going through parse. The other texts must be valid
    // numbers, since the parse result is dereferenced directly.
    const Money r = rebate.isEmpty() ? Money() : *Money::parse(rebate);
    QCOMPARE(salesLineAmount(*Money::parse(qty), *Money::parse(price), r).toString(), amount);
}

// Purchase-in through the model and the core: a bill of 10 @ 12 into
// 5 @ 8.01 makes 15 @ 10.67; a re-save unchanged moves nothing; its delete
// leaves 5 @ 8.01 again.
void TestStockBill::purchaseNumbersThroughTheModel()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("5"), m("8.01"));
    auto bill = newBill(f, StockBillKind::purchaseIn());
    // The code comes first and the cost last, so that 12 replaces the cost filled in from the
    // material.
    addLine(*bill, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("10")}, {"CostPrice", QStringLiteral("12")}});
    const DocumentSaveResult saved = bill->SaveBill();
    QVERIFY(saved.billNo.startsWith(QStringLiteral("GJ240105")));
    // The new average is the total value over the total quantity: 5 times 8.01 is 40.05, plus 120
    // is 160.05, divided by 15 is 10.67.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("15.0000@10.67"));
    QCOMPARE(bill->headText(QStringLiteral("BillNo")), saved.billNo);
    // The line carries the warehouse after the save, although the test set it only on the bill.
    QCOMPARE(field(bill->lines(), "StorageNo")->AsString(), QStringLiteral("W1"));
    QCOMPARE(journalText(f, saved.billNo), QStringLiteral("10.00,12.00,120.00,120.00"));

    // Loaded again by its number and saved unchanged.
    auto again = std::make_unique<StockBill>(f.db, StockBillKind::purchaseIn(), f.context);
    // OpenBillNo has to be set before LoadBill, which reads it to decide which stored bill to
    // open.
    again->OpenBillNo = saved.billNo;
    again->LoadBill();
    QCOMPARE(again->openHeadId(), saved.headId);
    QCOMPARE(again->storageNo, QStringLiteral("W1"));
    const QStringList before = f.stockSnapshot();
    // Saving again has to cancel the bill's earlier booking before it books anew. Otherwise the
    // stock would rise from 15 to 25.
    again->SaveBill();
    QCOMPARE(f.stockSnapshot(), before);

    StockDocumentService(f.db, f.context).remove(StockDocKind::purchaseIn(), saved.billNo, saved.headId);
    // Removal takes the bill's value back out: 160.05 minus 120 leaves 40.05 over 5 pieces, which
    // is 8.01. The journal rows of the bill go with it.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("5.0000@8.01"));
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 0);
}

// A return of 2 @ 12 from 10 @ 10 leaves 8 @ 9.50; its delete 10 @ 10.00.
void TestStockBill::returnNumbersThroughTheModel()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    auto bill = newBill(f, StockBillKind::purchaseReturn());
    // The source bill number is typed with blanks on both sides to show that it is stored trimmed.
    addLine(*bill, {{"ItemCode", QStringLiteral("M1")},
                    {"Qty", QStringLiteral("2")},
                    {"CostPrice", QStringLiteral("12")},
                    {"InBillNo", QStringLiteral(" GJ240101001 ")}});
    const DocumentSaveResult saved = bill->SaveBill();
    QVERIFY(saved.billNo.startsWith(QStringLiteral("GT")));
    // The return leaves at its own price, not at the average: 100 minus 24 is 76, and 76 over 8 is
    // 9.50. Deleting it adds the 24 back, giving 100 over 10.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("8.0000@9.50"));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT InBillNo FROM t_InTdlt")).toString(), QStringLiteral("GJ240101001"));
    StockDocumentService(f.db, f.context).remove(StockDocKind::purchaseReturn(), saved.billNo, saved.headId);
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@10.00"));
}

// Counting 8 of 10 @ 12: 8 @ 12 and the journal row -2, 12, -24, -24.
// The stored bill is only viewed: its re-save would book twice.
void TestStockBill::stocktakingThroughTheModel()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("12"));
    auto bill = newBill(f, StockBillKind::stocktaking());
    bill->lines()->Append();
    type(bill->lines(), "ItemCode", QStringLiteral("M1"));
    type(bill->lines(), "Qty2", QStringLiteral("8"));
    bill->lines()->Post();
    const DocumentSaveResult saved = bill->SaveBill();
    QVERIFY(saved.billNo.startsWith(QStringLiteral("PD")));
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("8.0000@12.00"));
    QCOMPARE(journalText(f, saved.billNo), QStringLiteral("-2.00,12.00,-24.00,-24.00"));

    // Another document moves the row between entry and save: the difference
    // is added to the row as it is then, and the cost read at entry does not
    // overwrite the row's average.
    auto later = newBill(f, StockBillKind::stocktaking());
    // Stock stands at 8 at this point, so counting 9 fixes a difference of +1 at entry.
    later->lines()->Append();
    type(later->lines(), "ItemCode", QStringLiteral("M1"));
    type(later->lines(), "Qty2", QStringLiteral("9"));
    later->lines()->Post();
    // Changes the table behind the open bill. Saving then gives 20 plus 1 = 21 and keeps 15.10;
    // writing the counted 9 or the cost of 12 read at entry would undo the other document's work.
    f.db.exec(QStringLiteral("UPDATE t_Stock SET Qty = ?, CostPrice = ?"), {m("20").toVariant(), m("15.10").toVariant()});
    later->SaveBill();
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("21.0000@15.10"));

    auto stored = std::make_unique<StockBill>(f.db, StockBillKind::stocktaking(), f.context);
    stored->OpenBillNo = saved.billNo;
    stored->LoadBill();
    QVERIFY(stored->isViewOnly());
    const QStringList before = f.stockSnapshot();
    // The refusal must come before any booking, which the unchanged snapshot on the next line
    // confirms.
    QVERIFY_THROWS_EXCEPTION(DocumentError, stored->SaveBill());
    QCOMPARE(f.stockSnapshot(), before);
}

// Approved and other shops' bills reached in an editor are only viewed.
void TestStockBill::storedBillsThatMayNotChange()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    auto bill = newBill(f, StockBillKind::purchaseIn());
    addLine(*bill, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("1")}, {"CostPrice", QStringLiteral("5.10")}});
    const DocumentSaveResult saved = bill->SaveBill();
    // The editor that has just saved an ordinary bill may go on changing it. The view-only states
    // below therefore come from the shop and the approval, not from the bill being stored.
    QVERIFY(!bill->isViewOnly());

    // A copy of the context with another shop number stands for a user at a different shop opening
    // the same bill.
    DocumentContext other = f.context;
    other.shopNo = QStringLiteral("S2");
    StockBill foreign(f.db, StockBillKind::purchaseIn(), other);
    foreign.OpenBillNo = saved.billNo;
    foreign.LoadBill();
    QVERIFY(foreign.isViewOnly());
    try {
        foreign.SaveBill();
        QFAIL("saved another shop's bill");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("非本店数据,不能修改!"));
    }

    // The state is written straight to the table, so the next editor learns of the approval only
    // by loading the bill.
    f.db.exec(QStringLiteral("UPDATE t_InMst SET State = ?"), {QStringLiteral("已审核")});
    StockBill approved(f.db, StockBillKind::purchaseIn(), f.context);
    approved.OpenBillNo = saved.billNo;
    approved.LoadBill();
    QVERIFY(approved.isViewOnly());
    // Saving with approval is refused just like a plain save. The single journal row counted next
    // is the one from the first save, so neither refused save booked anything.
    QVERIFY_THROWS_EXCEPTION(DocumentError, approved.SaveBill(true));
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 1);
}

// A failed 保存审核 leaves State as it was, in the editor and stored.
void TestStockBill::failedApprovalKeepsState()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    auto bill = newBill(f, StockBillKind::purchaseIn());
    bill->lines()->Append();
    type(bill->lines(), "Qty", QStringLiteral("1")); // no material code: the check refuses
    bill->lines()->Post();
    try {
        bill->SaveBill(true);
        QFAIL("saved a line without a code");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("材料编码不能为空!"));
    }
    QCOMPARE(bill->headText(QStringLiteral("State")), QString());
    QCOMPARE(f.count(QStringLiteral("t_InMst")), 0);

    // Typing reopens the posted line of the same bill. The second save shows that the failure left
    // the editor usable, and that the state changes only along with a save that succeeds.
    type(bill->lines(), "ItemCode", QStringLiteral("M1"));
    bill->lines()->Post();
    bill->SaveBill(true);
    QCOMPARE(bill->headText(QStringLiteral("State")), QStringLiteral("已审核"));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT State FROM t_InMst")).toString(), QStringLiteral("已审核"));
}

// Typing the number of a stored bill switches only when nothing would be lost.
void TestStockBill::typedStoredNumber()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("12"));
    auto first = newBill(f, StockBillKind::stocktaking());
    first->lines()->Append();
    type(first->lines(), "ItemCode", QStringLiteral("M1"));
    // No count is typed, so this bill is saved with a difference of zero. Only its stored number
    // matters below.
    first->lines()->Post();
    const DocumentSaveResult saved = first->SaveBill();

    // Entries typed: "此单已存在!", the number goes back, the entries stay.
    auto bill = newBill(f, StockBillKind::stocktaking());
    QStringList notices;
    bill->notice = [&](const QString &t) { notices << t; };
    // A remark alone, without a material code, already counts as an entry that must not be lost.
    addLine(*bill, {{"Remark", QStringLiteral("数过")}});
    // The number is typed in lower case to show that it still matches the stored one.
    type(bill->head(), "BillNo", saved.billNo.toLower());
    QCOMPARE(notices, QStringList{QStringLiteral("此单已存在!")});
    // The number field returns to the placeholder of an unsaved bill, so a later save cannot take
    // the number of the stored bill.
    QCOMPARE(bill->headText(QStringLiteral("BillNo")), newBillNo());
    QCOMPARE(bill->lines()->RecordCount(), 1);
    QVERIFY(!bill->isStored());

    // Nothing typed: the stored bill is loaded, view-only.
    auto empty = newBill(f, StockBillKind::stocktaking());
    int reloaded = 0;
    empty->reloaded = [&] { ++reloaded; };
    type(empty->head(), "BillNo", saved.billNo.toLower());
    QCOMPARE(reloaded, 1);
    // OpenBillNo takes the spelling of the stored number, not the lower-case text that was typed.
    QCOMPARE(empty->OpenBillNo, saved.billNo);
    QCOMPARE(empty->openHeadId(), saved.headId);
    QVERIFY(empty->isViewOnly());

    // An unused number stays and becomes the number at the save.
    auto typed = newBill(f, StockBillKind::stocktaking());
    type(typed->head(), "BillNo", QStringLiteral("PD-HAND-1"));
    typed->lines()->Append();
    type(typed->lines(), "ItemCode", QStringLiteral("M1"));
    typed->lines()->Post();
    QCOMPARE(typed->SaveBill().billNo, QStringLiteral("PD-HAND-1"));
}

// 100 due with 30 paid: paying 50 gives 80; 0 is recorded; overpaying is accepted.
void TestStockBill::payments()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    const DocumentSaveResult saved = StockDocumentService(f.db, f.context)
                                         .save(kind, makeDocument(kind, {{QStringLiteral("M1"), m("10"), m("10")}}));
    DocumentPayments payments(f.db);
    // Records one payment and returns the document's new paid sum, so each comparison below
    // depends on the payments before it: 30, 80, 80, then 105.30.
    const auto pay = [&](const char *amount) {
        DocumentPayment p;
        p.date = QDate(2024, 2, 1);
        p.amount = m(amount);
        p.accType = QStringLiteral("现金");
        return payments.record(kind, saved.billNo, saved.headId, p);
    };
    QCOMPARE(pay("30"), m("30"));
    QCOMPARE(pay("50"), m("80"));
    QCOMPARE(pay("0"), m("80"));
    // The payment of 0 leaves the sum alone but still adds a row, so three rows are expected.
    QCOMPARE(f.count(kind.paymentTable, saved.billNo), 3);
    QCOMPARE(pay("25.30"), m("105.30"));
    QCOMPARE(paidOf(f, kind, saved.billNo), m("105.30"));
    // The scalar reads the first row, the payment of 30. Only the day is compared.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT ReceivTime FROM t_Indlt1 ORDER BY ID")).toDateTime().date(),
             QDate(2024, 2, 1));
}

// Editing or deleting a row of the dialog's list sets Payed to the new sum at once.
void TestStockBill::paymentRowEdits()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseReturn();
    const DocumentSaveResult saved = StockDocumentService(f.db, f.context)
                                         .save(kind, makeDocument(kind, {{QStringLiteral("M1"), m("1"), m("10.30")}}));
    DocumentPayments payments(f.db);
    DocumentPayment p;
    p.amount = m("5.10");
    payments.record(kind, saved.billNo, saved.headId, p);
    p.amount = m("5.20");
    payments.record(kind, saved.billNo, saved.headId, p);
    QCOMPARE(paidOf(f, kind, saved.billNo), m("10.30"));
    // IDs grow in the order of recording, so the smallest belongs to the payment of 5.10 and the
    // largest to that of 5.20.
    const qint64 first = f.db.scalar(QStringLiteral("SELECT MIN(ID) FROM t_InTdlt1")).toLongLong();
    const qint64 second = f.db.scalar(QStringLiteral("SELECT MAX(ID) FROM t_InTdlt1")).toLongLong();
    {
        Transaction tx(f.db);
        // ShownRow carries the amount as the list showed it and the new one. The call returns the
        // sum of all rows after the change: 4.05 plus 5.20 is 9.25. The caller owns the
        // transaction, so the row and Payed become permanent together at the commit.
        QCOMPARE(payments.updateRow(tx, kind, saved.billNo, saved.headId, first,
                                    ShownRow().add("Amount", m("5.10"), m("4.05"))),
                 m("9.25"));
        tx.commit();
    }
    QCOMPARE(paidOf(f, kind, saved.billNo), m("9.25"));
    {
        Transaction tx(f.db);
        // For a deletion, the row carries only the shown amount. Taking away 5.20 leaves the
        // corrected 4.05.
        QCOMPARE(payments.removeRow(tx, kind, saved.billNo, saved.headId, second, ShownRow().show("Amount", m("5.20"))),
                 m("4.05"));
        tx.commit();
    }
    QCOMPARE(paidOf(f, kind, saved.billNo), m("4.05"));
    // A row of another document is not this one's: refused, nothing written.
    const DocumentSaveResult other = StockDocumentService(f.db, f.context)
                                         .save(kind, makeDocument(kind, {{QStringLiteral("M2"), m("1"), m("1")}}));
    {
        Transaction tx(f.db);
        // The row ID exists but belongs to the first document, so the ID alone must not be enough
        // to delete it. The block ends without a commit, and the one remaining row is counted
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(DocumentError, payments.removeRow(tx, kind, other.billNo, other.headId, first, ShownRow()));
    }
    QCOMPARE(f.count(kind.paymentTable), 1);
}

// Two counters paying one bill keep both rows; Payed is their sum.
void TestStockBill::twoCountersPayOneBill()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    const DocumentSaveResult saved = StockDocumentService(f.db, f.context)
                                         .save(kind, makeDocument(kind, {{QStringLiteral("M1"), m("1"), m("20")}}));
    // A second connection to the same scratch database plays the other counter. The two payments
    // run one after the other, so this checks that the sum is built from the stored rows, not that
    // overlapping transactions are handled.
    auto second = f.scratch.connectAgain();
    DocumentPayment a, b;
    a.amount = m("5.10");
    b.amount = m("5.20");
    DocumentPayments(f.db).record(kind, saved.billNo, saved.headId, a);
    DocumentPayments(*second).record(kind, saved.billNo, saved.headId, b);
    QCOMPARE(f.count(kind.paymentTable, saved.billNo), 2);
    QCOMPARE(paidOf(f, kind, saved.billNo), m("10.30"));
}

// The day's bills: stored with a time they still show; without the right an empty list and sums.
void TestStockBill::listOfADay()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    // Inserts bare heads by SQL, because this test needs exact times of day around midnight.
    const auto head = [&](const char *no, const QDateTime &when, const char *total, const char *paid) {
        f.db.exec(QStringLiteral("INSERT INTO t_InMst (BillNo, BillDate, TotalAmount, Payed) VALUES (?,?,?,?)"),
                  {QString::fromLatin1(no), when, m(total).toVariant(), m(paid).toVariant()});
    };
    // The four bills sit on the edges of the day: midnight at its start and 23:59:30 belong to
    // January 5, while midnight of the 6th and 23:00 on the 4th do not. The outside bills have a
    // total of 100, so including one by mistake would show clearly in the sums.
    head("GJ1", QDateTime(QDate(2024, 1, 5), QTime(0, 0)), "10.30", "5.10");
    head("GJ2", QDateTime(QDate(2024, 1, 5), QTime(23, 59, 30)), "5.20", "5.20");
    head("GJ3", QDateTime(QDate(2024, 1, 6), QTime(0, 0)), "100", "0");
    head("GJ4", QDateTime(QDate(2024, 1, 4), QTime(23, 0)), "100", "0");
    // Each pair gives a caption and the expression to be summed, and the totals come back in this
    // order. The last argument adds a column to the list itself, the unpaid rest of each bill.
    const BillListQuery query(QStringLiteral("t_InMst"),
                              {{QStringLiteral("金额"), QStringLiteral("TotalAmount")},
                               {QStringLiteral("已付"), QStringLiteral("Payed")},
                               {QStringLiteral("挂账"), QStringLiteral("TotalAmount - Payed")}},
                              Dialect::money(QStringLiteral("TotalAmount - Payed")) + QStringLiteral(" AS NoReceiv"));
    const auto rows = [&](const BoundStatement &s) {
        SqlQuery q(f.db, s.sql + QStringLiteral(" ORDER BY BillNo"));
        q.exec(s.values);
        QStringList out;
        while (q.next())
            out << q.value(QStringLiteral("BillNo")).toString() + QLatin1Char('/') +
                       Money::fromVariant(q.value(QStringLiteral("NoReceiv"))).toString();
        return out.join(QLatin1Char(','));
    };
    // Reads the three totals by position. A statement without a row gives an empty text, so the
    // zeros expected for the empty list also prove that its totals still return one row.
    const auto sums = [&](const BoundStatement &s) {
        SqlQuery q(f.db, s.sql);
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec(s.values);
        QStringList out;
        if (q.next())
            for (int i = 0; i < 3; ++i)
                out << Money::fromVariant(q.value(i)).toString();
        return out.join(QLatin1Char(','));
    };
    const BillListStatements day = query.forDay(QDate(2024, 1, 5));
    QCOMPARE(rows(day.main), QStringLiteral("GJ1/5.2000,GJ2/0.0000"));
    // Only GJ1 and GJ2 count: 10.30 plus 5.20 is 15.50, 5.10 plus 5.20 is 10.30, and the
    // difference is 5.20.
    QCOMPARE(sums(day.totals), QStringLiteral("15.5000,10.3000,5.2000"));
    const BillListStatements none = query.none();
    QCOMPARE(rows(none.main), QString());
    QCOMPARE(sums(none.totals), QStringLiteral("0.0000,0.0000,0.0000"));
}

// 查询 appends the dialog's condition with its bound values; a quote is a value, not SQL.
void TestStockBill::listCondition()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    for (const char *no : {"GJ'1", "GJ2"})
        f.db.exec(QStringLiteral("INSERT INTO t_InMst (BillNo, BillDate, TotalAmount, Payed) VALUES (?,?,?,?)"),
                  {QString::fromLatin1(no), QDateTime(QDate(2024, 1, 5), QTime(8, 0)), m("1").toVariant(),
                   Money().toVariant()});
    FindInput input;
    input[QStringLiteral("单号")].value = QStringLiteral("GJ'1");
    const QueryCondition c = buildFindCondition(QStringLiteral("IN"), input, f.db.dialect());
    const BillListQuery query(QStringLiteral("t_InMst"), {{QStringLiteral("金额"), QStringLiteral("TotalAmount")}});
    const BillListStatements s = query.forCondition(c.whereClause(), c.values);
    // The typed text must not appear in the statement; it travels in the bound values. Finding
    // exactly the bill with the quote then shows that the value arrives unchanged.
    QVERIFY(!s.main.sql.contains(QStringLiteral("GJ'1")));
    SqlQuery q(f.db, s.main.sql);
    q.exec(s.main.values);
    QStringList found;
    while (q.next())
        found << q.value(QStringLiteral("BillNo")).toString();
    QCOMPARE(found, QStringList{QStringLiteral("GJ'1")});
}

void TestStockBill::clearApprovalByHeadId()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::stocktaking();
    StockDocument doc = makeDocument(kind, {{QStringLiteral("M1"), m("1"), m("1")}});
    // The document is stored as approved from the start, so the call below has a state to clear.
    doc.head.set(QStringLiteral("State"), QStringLiteral("已审核"));
    const DocumentSaveResult saved = StockDocumentService(f.db, f.context).save(kind, doc);
    Transaction tx(f.db);
    QVERIFY(clearApproval(tx, f.db, kind, saved.headId));
    tx.commit();
    // An empty and a null QString compare as equal, so this accepts either an empty text or NULL
    // in the column.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT State FROM t_CheckMst")).toString(), QString());
}

// Starts without a GUI application object, which is enough because these tests use the model and
// no widgets. The include that follows is needed because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestStockBill)
#include "tst_stockbill.moc"
