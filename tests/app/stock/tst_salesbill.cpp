/*
 * Checks the stock bill model without any window: a StockBill is filled by setting field text,
 * saved, and compared with the stock rows, head totals and document numbers that result. Setting
 * text runs the same lookups and sums as typed input. newBill starts an unsaved bill and loaded
 * reads a stored one back by number; both work on the fixture's database and context, so a second
 * StockBill sees what the first one saved.
 */
#include "app/documents/DocumentPayments.h"
#include "app/stock/StockBill.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Every test here has an engine table, so each expected value has to hold on each engine.
class TestSalesBill : public QObject {
    Q_OBJECT
private slots:
    void saleCostFromTheStockRow_data() { addEngineRows(); }
    void saleCostFromTheStockRow();
    void salesThroughTheModel_data() { addEngineRows(); }
    void salesThroughTheModel();
    void typedNumbers_data() { addEngineRows(); }
    void typedNumbers();
    void renumberingCarriesReceipts_data() { addEngineRows(); }
    void renumberingCarriesReceipts();
    void returnKeepsHeadBlanks_data() { addEngineRows(); }
    void returnKeepsHeadBlanks();
    void transferThroughTheModel_data() { addEngineRows(); }
    void transferThroughTheModel();
    void transferLineFromTheCurrentShop_data() { addEngineRows(); }
    void transferLineFromTheCurrentShop();
    void typedWarehouses_data() { addEngineRows(); }
    void typedWarehouses();
};

namespace {

void type(TDataSet *ds, const char *name, const QString &text)
{
    // Edit is called only from browse, so a line that is just being appended stays the same
    // record. Nothing is posted here: addLine posts lines, while a head typed this way goes
    // straight into SaveBill.
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    ds->FindField(QString::fromLatin1(name))->setText(text);
}

Money moneyIn(TDataSet *ds, const char *name)
{
    return Money::fromVariant(ds->FindField(QString::fromLatin1(name))->Value());
}

void addLine(StockBill &bill, const QList<QPair<const char *, QString>> &typed)
{
    bill.lines()->Append();
    // Fields are filled in the order given. ItemCode comes first so that a price or cost typed
    // later replaces the one its lookup brought in.
    for (const auto &[name, text] : typed)
        type(bill.lines(), name, text);
    bill.lines()->Post();
}

std::unique_ptr<StockBill> newBill(StockFixture &f, const StockBillKind &kind)
{
    auto bill = std::make_unique<StockBill>(f.db, kind, f.context);
    // Set before LoadBill so that the new bill belongs to the fixed day instead of today. The
    // expected numbers, such as XS240105, depend on it.
    bill->WorkDate = fixedDay();
    bill->LoadBill();
    bill->storageNo = QStringLiteral("W1");
    bill->storageName = QStringLiteral("仓库W1");
    // Only kinds that move goods between two warehouses get a target. The names are set directly,
    // so no lookup takes place here.
    if (kind.doc->twoWarehouses) {
        bill->storageNo2 = QStringLiteral("W2");
        bill->storageName2 = QStringLiteral("仓库W2");
    }
    return bill;
}

std::unique_ptr<StockBill> loaded(StockFixture &f, const StockBillKind &kind, const QString &billNo)
{
    auto bill = std::make_unique<StockBill>(f.db, kind, f.context);
    // Has to be set before LoadBill, since it decides that a stored bill is read instead of a new
    // one being started.
    bill->OpenBillNo = billNo;
    bill->LoadBill();
    return bill;
}

} // namespace

// The line cost of a sale is the stock row's, not the material's list cost;
// CostAmount follows it.
void TestSalesBill::saleCostFromTheStockRow()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    // The two costs differ by warehouse, so 40 in the line proves that the row of W1 was read and
    // not just some row of M1.
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("8"), m("40"));
    f.setStock(QStringLiteral("M1"), QStringLiteral("W2"), m("8"), m("41"));
    auto bill = newBill(f, StockBillKind::salesOut());
    // The code is typed in lower case and still finds M1. With no price typed, 50 comes from the
    // material: 2 x 50 x 0.9 = 90. The rebate does not touch the cost, which is 2 x 40 = 80.
    addLine(*bill, {{"ItemCode", QStringLiteral("m1")}, {"Qty", QStringLiteral("2")}, {"Rebate", QStringLiteral("0.9")}});
    QCOMPARE(moneyIn(bill->lines(), "CostPrice"), m("40"));
    QCOMPARE(moneyIn(bill->lines(), "Price"), m("50"));
    QCOMPARE(moneyIn(bill->lines(), "Amount"), m("90"));
    QCOMPARE(bill->headMoney(QStringLiteral("TotalAmount")), m("90"));
    QCOMPARE(bill->headMoney(QStringLiteral("CostAmount")), m("80"));
    // Without a stock row the material's cost stays.
    addLine(*bill, {{"ItemCode", QStringLiteral("M2")}, {"Qty", QStringLiteral("1")}});
    QCOMPARE(moneyIn(bill->lines(), "CostPrice"), m("9"));
}

// A new sale of a material without a row creates it at -q @ 0; a re-save
// unchanged moves nothing; the delete takes back quantities only.
void TestSalesBill::salesThroughTheModel()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("40"));
    auto bill = newBill(f, StockBillKind::salesOut());
    addLine(*bill, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("2")}, {"Price", QStringLiteral("50")}});
    addLine(*bill, {{"ItemCode", QStringLiteral("M2")}, {"Qty", QStringLiteral("3")}});
    const DocumentSaveResult saved = bill->SaveBill();
    QVERIFY(saved.billNo.startsWith(QStringLiteral("XS240105")));
    // The text is the quantity with four decimals, then the cost. Selling 2 of 10 leaves 8 and
    // does not change the cost of 40.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("8.0000@40.00"));
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W1")), QStringLiteral("-3.0000@0.00"));

    auto again = loaded(f, StockBillKind::salesOut(), saved.billNo);
    // Taken after the first save and before the second, so any movement the re-save books would
    // show up.
    const QStringList before = f.stockSnapshot();
    again->SaveBill();
    QCOMPARE(f.stockSnapshot(), before);

    StockDocumentService(f.db, f.context).remove(StockDocKind::salesOut(), saved.billNo, saved.headId);
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@40.00"));
    // The row made by the sale stays, at -3 + 3 = 0, instead of being removed with the bill.
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W1")), QStringLiteral("0.0000@0.00"));
}

// A typed unused number becomes the number; a stored one switches only
// without unsaved entries; a sales number typed into a return does not switch.
void TestSalesBill::typedNumbers()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    auto typed = newBill(f, StockBillKind::salesOut());
    type(typed->head(), "BillNo", QStringLiteral("XS-A1"));
    addLine(*typed, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("1")}, {"Price", QStringLiteral("5.10")}});
    QCOMPARE(typed->SaveBill().billNo, QStringLiteral("XS-A1"));

    auto busy = newBill(f, StockBillKind::salesOut());
    QStringList notices;
    busy->notice = [&](const QString &t) { notices << t; };
    // The posted line is the unsaved entry that blocks the switch. The typed number is then given
    // up for the text of an unnumbered bill, and the line is kept.
    addLine(*busy, {{"ItemCode", QStringLiteral("M2")}});
    type(busy->head(), "BillNo", QStringLiteral("xs-a1"));
    QCOMPARE(notices, QStringList{QStringLiteral("此单已存在!")});
    QCOMPARE(busy->headText(QStringLiteral("BillNo")), newBillNo());
    QCOMPARE(busy->lines()->RecordCount(), 1);

    auto fresh = newBill(f, StockBillKind::salesOut());
    type(fresh->head(), "BillNo", QStringLiteral("xs-a1"));
    // The lower-case entry ends up in the stored spelling, so the match ignores case and the
    // number comes from the database and not from the input.
    QCOMPARE(fresh->OpenBillNo, QStringLiteral("XS-A1"));
    QCOMPARE(fresh->lines()->RecordCount(), 1);
    QVERIFY(!fresh->isViewOnly());

    // Numbers are looked up within the bill's own kind. The stored sale is thus no match for a
    // return, and the callback must not fire.
    auto ret = newBill(f, StockBillKind::salesReturn());
    int reloaded = 0;
    ret->reloaded = [&] { ++reloaded; };
    type(ret->head(), "BillNo", QStringLiteral("XS-A1"));
    QCOMPARE(reloaded, 0);
    QVERIFY(!ret->isStored());
}

// Renumbering a stored sale by typing a new number carries its receipt rows and Payed.
void TestSalesBill::renumberingCarriesReceipts()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    auto bill = newBill(f, StockBillKind::salesOut());
    addLine(*bill, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("2")}, {"Price", QStringLiteral("5.15")}});
    const DocumentSaveResult saved = bill->SaveBill();
    DocumentPayment p;
    p.amount = m("5.10");
    // Two receipts of 5.10 and 5.20 add up to the full 2 x 5.15 = 10.30, so losing either row
    // would show in Payed as well as in the row count.
    DocumentPayments(f.db).record(StockDocKind::salesOut(), saved.billNo, saved.headId, p);
    p.amount = m("5.20");
    DocumentPayments(f.db).record(StockDocKind::salesOut(), saved.billNo, saved.headId, p);

    auto again = loaded(f, StockBillKind::salesOut(), saved.billNo);
    type(again->head(), "BillNo", QStringLiteral("XS-NEW"));
    const DocumentSaveResult renumbered = again->SaveBill();
    QCOMPARE(renumbered.billNo, QStringLiteral("XS-NEW"));
    QCOMPARE(renumbered.payed, m("10.30"));
    QCOMPARE(f.count(QStringLiteral("t_Outdlt1"), QStringLiteral("XS-NEW")), 2);
    QCOMPARE(f.count(QStringLiteral("t_Outdlt1"), saved.billNo), 0);
    QCOMPARE(again->headMoney(QStringLiteral("Payed")), m("10.30"));
}

// A return's head text keeps its blanks; lines are trimmed.
void TestSalesBill::returnKeepsHeadBlanks()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    auto ret = newBill(f, StockBillKind::salesReturn());
    // The blank at the end must survive the save, whereas the blanks around XS1 in the line below
    // are cut off.
    type(ret->head(), "Remark", QStringLiteral("退回 "));
    addLine(*ret, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("3")}, {"OutBillNo", QStringLiteral(" XS1 ")}});
    const DocumentSaveResult saved = ret->SaveBill();
    QVERIFY(saved.billNo.startsWith(QStringLiteral("XT240105001")));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT Remark FROM t_OutTMst")).toString(), QStringLiteral("退回 "));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT OutBillNo FROM t_OutTdlt")).toString(), QStringLiteral("XS1"));
    // W1 had no row for M1, so the return creates one with 3 pieces at a cost of zero.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("3.0000@0.00"));
}

// A 10 @ 30, B 6 @ 36, moving 4 @ 30: A 6 @ 30.00, B 10 @ 33.60; the
// delete restores both; the journal's out row comes before its in row.
void TestSalesBill::transferThroughTheModel()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("30"));
    f.setStock(QStringLiteral("M1"), QStringLiteral("W2"), m("6"), m("36"));
    auto bill = newBill(f, StockBillKind::transfer());
    addLine(*bill, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("4")}});
    QCOMPARE(moneyIn(bill->lines(), "CostPrice"), m("30"));
    QCOMPARE(moneyIn(bill->lines(), "Amount"), m("120"));
    const DocumentSaveResult saved = bill->SaveBill();
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("6.0000@30.00"));
    // The target's cost is the weighted average: (6 x 36 + 4 x 30) / 10 = 336 / 10 = 33.60. The
    // delete reverses it: (336 - 120) / 6 = 36.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W2")), QStringLiteral("10.0000@33.60"));
    SqlQuery q(f.db, QStringLiteral("SELECT OpType FROM tGsInOutDlt WHERE BillNo = ? ORDER BY ID"));
    q.exec({saved.billNo});
    QStringList ops;
    while (q.next())
        ops << q.value(0).toString();
    QCOMPARE(ops, (QStringList{QStringLiteral("调拨出仓"), QStringLiteral("调拨入仓")}));
    StockDocumentService(f.db, f.context).remove(StockDocKind::transfer(), saved.billNo, saved.headId);
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@30.00"));
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W2")), QStringLiteral("6.0000@36.00"));

    // Missing rows at both ends: -4 @ 30 at the source, 4 @ 30 at the target.
    auto typedCost = newBill(f, StockBillKind::transfer());
    typedCost->storageNo = QStringLiteral("W3");
    typedCost->storageNo2 = QStringLiteral("W4");
    // This line is deleted again before the save, so only the second one, with 4 pieces, may move
    // stock. The second types its cost because W3 has no row to take one from.
    addLine(*typedCost, {{"ItemCode", QStringLiteral("M1")}});
    addLine(*typedCost, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("4")}, {"CostPrice", QStringLiteral("30")}});
    typedCost->lines()->First();
    typedCost->lines()->Delete();
    typedCost->SaveBill();
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W3")), QStringLiteral("-4.0000@30.00"));
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W4")), QStringLiteral("4.0000@30.00"));
}

// The transfer line reads the current shop's row at the source, and Amount
// follows the cost it takes.
void TestSalesBill::transferLineFromTheCurrentShop()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    // The row of S2 has the same material and warehouse but a cost of 99, which would appear in
    // the line if the shop were left out of the lookup.
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("99"), QStringLiteral("S2"));
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("30.15"));
    auto bill = newBill(f, StockBillKind::transfer());
    bill->lines()->Append();
    // The quantity is typed before the code, the reverse of the other tests. Amount must then be
    // worked out again when the code brings in the cost: 2 x 30.15 = 60.30.
    type(bill->lines(), "Qty", QStringLiteral("2"));
    type(bill->lines(), "ItemCode", QStringLiteral("M1"));
    QCOMPARE(moneyIn(bill->lines(), "CostPrice"), m("30.15"));
    QCOMPARE(moneyIn(bill->lines(), "Amount"), m("60.30"));
}

// A typed warehouse is looked up on leaving; an unknown one is emptied, and
// the save then names the empty source.
void TestSalesBill::typedWarehouses()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    auto bill = newBill(f, StockBillKind::transfer());
    // The second argument selects the target warehouse; without it, as in the next call, the
    // source is meant. Blanks and case are ignored in the match.
    QVERIFY(bill->takeTypedWarehouse(QStringLiteral(" w2 "), true));
    QCOMPARE(bill->storageName2, QStringLiteral("仓库W2"));
    QVERIFY(!bill->takeTypedWarehouse(QStringLiteral("NOPE")));
    QCOMPARE(bill->storageNo, QString());
    QCOMPARE(bill->storageName, QString());
    addLine(*bill, {{"ItemCode", QStringLiteral("M1")}, {"Qty", QStringLiteral("1")}});
    // Only DocumentError is accepted as the refusal. The count after the block checks that the
    // refused save left no head row behind.
    try {
        bill->SaveBill();
        QFAIL("saved without a source warehouse");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("调出仓编码不能为空!!"));
    }
    QCOMPARE(f.count(QStringLiteral("t_MoveMst")), 0);
}

// Runs with a core application only, so a test that creates widgets cannot be added here.
QTEST_GUILESS_MAIN(TestSalesBill)
#include "tst_salesbill.moc"
