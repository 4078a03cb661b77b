#include "app/documents/DocumentError.h"
#include "app/documents/DocumentPayments.h"
#include "app/stock/StockDocumentService.h"
#include "app/stock/StockError.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QSqlRecord>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// Looks a kind up by the prefix of its numbers, such as "GJ". An unknown prefix is a mistake in
// the test data, so qFatal ends the whole program instead of failing one row; that is also why no
// return follows it.
const StockDocKind &kindOf(const QString &prefix)
{
    for (const StockDocKind *k : StockDocKind::all())
        if (k->prefix == prefix)
            return *k;
    qFatal("no kind %s", qPrintable(prefix));
}

// Two lines per kind and what they leave in stock, starting from M1 in W1
// holding 10 @ 10 (M2 has no row).
struct KindCase {
    // Serves as the data row's name, as the key for kindOf() and as the expected start of the bill
    // number.
    const char *prefix;
    // The numbers after the code are quantity, cost and, for the sale kinds, the selling price.
    QList<LineDef> lines;
    // Doubles as the list of rows to read back: stockLines() takes the part before the blank as
    // the key and fetches the current figures for it.
    QStringList stock; // "item/warehouse qty@cost"
    // One per line, but two for a transfer, which books each line out of one warehouse and into
    // the other.
    int journalRows;
};

// The cases are built anew at each call and in a fixed order, because kinds_data() hands out only
// an index and the tests call this again to look it up.
QList<KindCase> kindCases()
{
    // M1 worked through: GJ (100 + 60) / 15 = 10.67, GT (100 - 24) / 8 = 9.50. The sale and its
    // return move quantity only, so M1 stays at 10, and M2, which has no row yet, starts at cost 0
    // and not at the 9 on its line. A purchase, a purchase return, a stocktaking or a transfer
    // gives a new row the line's cost instead.
    return {
        {"GJ", {{"M1", m("5"), m("12")}, {"M2", m("3"), m("7")}}, {"M1/W1 15.0000@10.67", "M2/W1 3.0000@7.00"}, 2},
        {"GT", {{"M1", m("2"), m("12")}, {"M2", m("1"), m("7")}}, {"M1/W1 8.0000@9.50", "M2/W1 -1.0000@7.00"}, 2},
        {"XS", {{"M1", m("2"), m("10"), m("50")}, {"M2", m("1"), m("9"), m("50")}}, {"M1/W1 8.0000@10.00", "M2/W1 -1.0000@0.00"}, 2},
        {"XT", {{"M1", m("3"), m("10"), m("50")}, {"M2", m("3"), m("9"), m("50")}}, {"M1/W1 13.0000@10.00", "M2/W1 3.0000@0.00"}, 2},
        // Stocktaking: the differences; the cost on the line (read when the
        // material was entered) does not overwrite the row's.
        {"PD", {{"M1", m("-2"), m("12")}, {"M2", m("5"), m("12")}}, {"M1/W1 8.0000@10.00", "M2/W1 5.0000@12.00"}, 2},
        {"DB", {{"M1", m("4"), m("10")}, {"M2", m("2"), m("7")}},
         {"M1/W1 6.0000@10.00", "M1/W2 4.0000@10.00", "M2/W1 -2.0000@7.00", "M2/W2 2.0000@7.00"}, 4},
    };
}

// Every row stored under a number (head, lines, payments, journal) with
// all its columns: what "left whole" compares.
QStringList documentRows(StockFixture &f, const StockDocKind &kind, const QString &billNo)
{
    // The result is a flat list, so comparing two calls finds a changed value as well as a
    // missing, added or reordered row.
    QStringList out;
    QStringList tables{kind.headTable, kind.lineTable, QStringLiteral("tGsInOutDlt")};
    // Some kinds take no receipts and have an empty table name here, which would make the query
    // below invalid.
    if (!kind.paymentTable.isEmpty())
        tables << kind.paymentTable;
    for (const QString &table : tables) {
        // A table name can't be a bound value, so it is put into the text; the number is bound.
        // The order by ID makes two calls comparable, since without it an engine may return the
        // rows in a different order each time.
        SqlQuery q(f.db, QStringLiteral("SELECT * FROM %1 WHERE BillNo = ? ORDER BY ID").arg(table));
        q.exec({billNo});
        while (q.next()) {
            // The table name leads each entry, so that equal values in two tables can't be taken
            // for each other.
            QStringList values{table};
            // The column count comes from the result itself, so a column added to the table is
            // compared without a change here. As text, a null and an empty string look the same.
            for (int i = 0; i < q.raw().record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The kind of a refusal by name, a stock check by its own.
QString kindName(const DocumentError &e)
{
    // The stock checks have to be looked at first, because through the base class's kind() they
    // would lose their own names. The cast relies on the caller catching by reference; a copy
    // would have been cut down to a DocumentError.
    if (const auto *s = dynamic_cast<const StockError *>(&e)) {
        switch (s->check()) {
        case StockError::Check::EmptyWarehouse: return QStringLiteral("EmptyWarehouse");
        case StockError::Check::EmptyTarget: return QStringLiteral("EmptyTarget");
        case StockError::Check::EmptyItemCode: return QStringLiteral("EmptyItemCode");
        }
    }
    // Reached for a plain DocumentError. Kinds that the checks table doesn't expect come out as a
    // number, so an unexpected refusal still shows up in the comparison as something readable.
    switch (e.kind()) {
    case DocumentError::Kind::EmptyBillNo: return QStringLiteral("EmptyBillNo");
    case DocumentError::Kind::Exists: return QStringLiteral("Exists");
    default: return QString::number(int(e.kind()));
    }
}

QString stockLine(StockFixture &f, const QString &expected)
{
    const QString key = expected.section(QLatin1Char(' '), 0, 0);
    return key + QLatin1Char(' ') + f.stockText(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1));
}

// Keeps the order of the expected rows, so the result can be compared with the very list that was
// passed in. Rows that the list doesn't mention are not looked at; tests that care about those
// compare stockSnapshot().
QStringList stockLines(StockFixture &f, const QStringList &expectedRows)
{
    QStringList out;
    for (const QString &s : expectedRows)
        out << stockLine(f, s);
    return out;
}

} // namespace

// Qt Test runs a slot once for each row of the slot named after it with "_data" and doesn't run
// the "_data" slots as tests. The order of the slots has no meaning, because each run starts from
// a new fixture.
class TestStockDocumentService : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void saveNew();
    // Qt Test finds the data by name, so each test that runs over all kinds needs a slot of its
    // own that passes on to kinds_data().
    void saveNew_data() { kinds_data(); }
    void resaveUnchanged();
    void resaveUnchanged_data() { kinds_data(); }
    void removeReverses();
    void removeReverses_data() { kinds_data(); }
    void journalRows_data();
    void journalRows();
    void resaveMovesTheDifference_data();
    void resaveMovesTheDifference();
    void failureLeavesEverything_data();
    void failureLeavesEverything();
    void failureInCallersUnit_data();
    void failureInCallersUnit();
    void checks_data();
    void checks();
    void valuesBothEnginesHold_data();
    void valuesBothEnginesHold();
    void otherShop_data();
    void otherShop();
    void typedNumberAndRenumbering_data();
    void typedNumberAndRenumbering();
    void removeSkipsMissingRows_data();
    void removeSkipsMissingRows();
    void stocktakingRefreshesRow_data();
    void stocktakingRefreshesRow();
    void staleEditor_data();
    void staleEditor();
    void averageThroughDocuments_data();
    void averageThroughDocuments();
    void computedValuesWithinLimits_data();
    void computedValuesWithinLimits();
};

// Makes the product of engines and kinds. Only the index into kindCases() goes into the row, and
// the row is named by the prefix so that a failure tells the kind.
void TestStockDocumentService::kinds_data()
{
    addEngineColumn();
    QTest::addColumn<int>("index");
    for (const QString &e : engines())
        for (int i = 0; i < kindCases().size(); ++i)
            engineRow(e, QLatin1String(kindCases().at(i).prefix)) << i;
}

void TestStockDocumentService::saveNew()
{
    QFETCH(QString, engine);
    QFETCH(int, index);
    // A copy on purpose: kindCases() returns a temporary list, and a reference into it would
    // dangle after this statement.
    const KindCase c = kindCases().at(index);
    const StockDocKind &kind = kindOf(QString::fromLatin1(c.prefix));
    StockFixture f(engine);
    // Only M1 gets a row, so each case covers both a movement on an existing row and one that has
    // to create its row.
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    StockDocumentService service(f.db, f.context);

    const DocumentSaveResult r = service.save(kind, makeDocument(kind, c.lines));
    // The computer's date (5 January), not the bill's (4 January).
    QCOMPARE(r.billNo, QString::fromLatin1(c.prefix) + QStringLiteral("240105001"));
    // c.stock is used twice, as the keys to read and as the figures to expect.
    QCOMPARE(stockLines(f, c.stock), c.stock);
    // Counted under the new number, which shows that the journal got the number the service gave
    // out and not what the document carried before.
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt"), r.billNo), c.journalRows);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT ShopNo FROM %1 WHERE BillNo = ?").arg(kind.headTable), {r.billNo}).toString(),
             QStringLiteral("S1"));
    // A transfer's lines have two warehouse columns and the other kinds one. Selecting StorageNo
    // twice gives both the same four result columns, so one loop reads either.
    SqlQuery q(f.db, QStringLiteral("SELECT ItemIndex, ItemCode, %1 FROM %2 WHERE BillNo = ? ORDER BY ItemIndex")
                         .arg(kind.twoWarehouses ? QStringLiteral("StorageNo1, StorageNo2") : QStringLiteral("StorageNo, StorageNo"),
                              kind.lineTable));
    q.exec({r.billNo});
    QStringList lines;
    while (q.next())
        lines << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString());
    // For the kinds with one warehouse the fourth column repeats the third, hence W1 again.
    const QString second = kind.twoWarehouses ? QStringLiteral("W2") : QStringLiteral("W1");
    QCOMPARE(lines, (QStringList{QStringLiteral("1 M1 W1 ") + second, QStringLiteral("2 M2 W1 ") + second}));

    // The same lines saved once more without storedAs() are a new document, so the running number
    // goes from 001 to 002 and the first one isn't overwritten.
    const DocumentSaveResult next = service.save(kind, makeDocument(kind, c.lines));
    QCOMPARE(next.billNo, QString::fromLatin1(c.prefix) + QStringLiteral("240105002"));
}

// Saving a stored document again without changes changes no stock, and
// writes its rows once.
void TestStockDocumentService::resaveUnchanged()
{
    QFETCH(QString, engine);
    QFETCH(int, index);
    const KindCase c = kindCases().at(index);
    const StockDocKind &kind = kindOf(QString::fromLatin1(c.prefix));
    StockFixture f(engine);
    // Starting below zero makes the purchase cross it: -2@10 with 5@12 gives 3, and (-20 + 60) / 3
    // = 13.33 would lie above both prices. Taking such a movement back by arithmetic alone would
    // not lead to the old row, so a re-save that drifts shows here sooner than from a plain 10 @
    // 10.
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("-2"), m("10"));
    StockDocumentService service(f.db, f.context);
    const StockDocument doc = makeDocument(kind, c.lines);
    const DocumentSaveResult saved = service.save(kind, doc);
    // Taken after the first save, since that one does move stock; only the re-saves have to leave
    // everything alone.
    const QStringList stock = f.stockSnapshot();
    const QString counts = f.tableCounts();
    // Twice, because the second round starts from what a re-save wrote and not from what the first
    // save wrote. A number, head or journal row that survives one round but not the next would be
    // caught here.
    for (int i = 0; i < 2; ++i) {
        const DocumentSaveResult again = service.save(kind, storedAs(doc, saved));
        QCOMPARE(again.billNo, saved.billNo);
        QCOMPARE(again.headId, saved.headId);
    }
    QCOMPARE(f.stockSnapshot(), stock);
    QCOMPARE(f.tableCounts(), counts);
}

// Saves, adds a receipt where the kind has them, and deletes, then checks that the stock is back
// and that no row of the document is left. The number and the head id go in together, as the
// service needs both to find the document.
void TestStockDocumentService::removeReverses()
{
    QFETCH(QString, engine);
    QFETCH(int, index);
    const KindCase c = kindCases().at(index);
    const StockDocKind &kind = kindOf(QString::fromLatin1(c.prefix));
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    StockDocumentService service(f.db, f.context);
    const DocumentSaveResult saved = service.save(kind, makeDocument(kind, c.lines));
    // The receipt has to go with the document; left behind, it would keep the counts below from
    // being zero.
    if (!kind.paymentTable.isEmpty())
        DocumentPayments(f.db).record(kind, saved.billNo, saved.headId, {fixedDay(), m("5"), QStringLiteral("现金"), {}, {}});
    service.remove(kind, saved.billNo, saved.headId);

    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@10.00"));
    // M1/W1 was compared in full above. For the others only the quantity is checked, because a row
    // with nothing in it may keep the cost the document brought.
    for (const QString &expected : c.stock) {
        const QString key = expected.section(QLatin1Char(' '), 0, 0);
        if (key != QLatin1String("M1/W1")) // rows the save created stay, empty
            QCOMPARE(stockLine(f, expected).section(QLatin1Char(' '), 1).section(QLatin1Char('@'), 0, 0), QStringLiteral("0.0000"));
    }
    // The stock rows aren't among these counts: M1 still has its row at this point, as the
    // comparison above has just read it.
    QCOMPARE(f.tableCounts(), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    // Gone already: the caller hears so, and nothing is written.
    try {
        // Remove must report a missing document and not pass over it quietly. QFAIL leaves the
        // function, so the catch below is reached only through the exception.
        service.remove(kind, saved.billNo, saved.headId);
        QFAIL("deleting a deleted document looked like success");
    } catch (const DocumentError &e) {
        QCOMPARE(e.kind(), DocumentError::Kind::Deleted);
        QCOMPARE(e.message(), QStringLiteral("此单已被删除!"));
    }
    // Compared a second time, now for the refused delete, which must not leave a row behind
    // either.
    QCOMPARE(f.tableCounts(), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
}

// One line of 5 at cost 12 and price 50 for each kind. The four numbers are quantity, price, cost
// amount and amount: 5 x 12 = 60, and for the two sale kinds the amount is 5 x 50 = 250. The date
// is the bill's, 4 January, although the number is made from the computer's, 5 January.
void TestStockDocumentService::journalRows_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("expected");
    for (const QString &e : engines()) {
        // Returns the row by reference so that the expected list can be streamed straight into it;
        // the prefix is already in place as the first value.
        auto row = [&](const char *p) -> QTestData & { return engineRow(e, QLatin1String(p)) << QString::fromLatin1(p); };
        row("GJ") << QStringList{"M1 2024-01-04 进货入仓 in 5.0000 12.0000 60.0000 60.0000 从【供应商甲】进货入仓【M1名】:张三 S1 W1 仓库W1 1"};
        // A return stays in the column group of its trade with a positive quantity: a purchase
        // return is written as "in" and a sale return, below, as "out". The operation text tells
        // the direction, so summing the columns without it would count returns the wrong way.
        row("GT") << QStringList{"M1 2024-01-04 进货退货 in 5.0000 12.0000 60.0000 60.0000 给【供应商甲】退货【M1名】:张三 S1 W1 仓库W1 1"};
        row("XS") << QStringList{"M1 2024-01-04 销售出仓 out 5.0000 12.0000 60.0000 250.0000 销售出仓【M1名】给【客户乙】:张三 S1 W1 仓库W1 1"};
        row("XT") << QStringList{"M1 2024-01-04 销售退货 out 5.0000 12.0000 60.0000 250.0000 销售退货【M1名】给【客户乙】:张三 S1 W1 仓库W1 1"};
        row("PD") << QStringList{"M1 2024-01-04 盘点入仓 in 5.0000 12.0000 60.0000 60.0000 盘点入仓【M1名】:张三 S1 W1 仓库W1 1"};
        // The transfer writes its pair in this order, out of W1 and then into W2, and the test
        // reads by ID, so a swapped pair fails.
        row("DB") << QStringList{"M1 2024-01-04 调拨出仓 out 5.0000 12.0000 60.0000 60.0000 调拨出仓【M1名】:张三 S1 W1 仓库W1 1",
                                 "M1 2024-01-04 调拨入仓 in 5.0000 12.0000 60.0000 60.0000 调拨入仓【M1名】:张三 S1 W2 仓库W2 1"};
    }
}

void TestStockDocumentService::journalRows()
{
    QFETCH(QString, engine);
    QFETCH(QString, prefix);
    QFETCH(QStringList, expected);
    const StockDocKind &kind = kindOf(prefix);
    StockFixture f(engine);
    // The service is a temporary here; only the number is needed afterwards, and the rows are read
    // through the fixture's connection.
    const QString number =
        StockDocumentService(f.db, f.context).save(kind, makeDocument(kind, {{"M1", m("5"), m("12"), m("50")}})).billNo;
    SqlQuery q(f.db, QStringLiteral("SELECT Itemcode, Dates, OpType, InQty, Inprice, InCostSum, InSum, OutQty, Outprice, "
                                    "OutCostSum, OutSum, Brief, ShopNo, StorageNo, StorageName, StockMoved "
                                    "FROM tGsInOutDlt WHERE billNo = ? ORDER BY ID"));
    q.exec({number});
    QStringList rows;
    while (q.next()) {
        // The group in use is told by InQty being null or not, not by its value, so a quantity of
        // zero would still count as "in".
        const bool in = !q.value(3).isNull();
        // For an "in" row OutQty has to be null, for an "out" row Inprice. A zero in the unused
        // group would fail too.
        QVERIFY(in ? q.value(7).isNull() : q.value(4).isNull()); // one column group only
        QStringList v{q.value(0).toString(), q.value(1).toDateTime().toString(QStringLiteral("yyyy-MM-dd")),
                      q.value(2).toString(), in ? QStringLiteral("in") : QStringLiteral("out")};
        // The two groups are four columns each, 3 to 6 and 7 to 10, in the same order. Going
        // through Money gives one spelling with four decimals, whatever form the engine's driver
        // returns a number in.
        for (int i = in ? 3 : 7, n = i + 4; i < n; ++i)
            v << Money::fromVariant(q.value(i)).toString();
        // The columns from Brief to StockMoved, which both directions share.
        for (int i = 11; i < 16; ++i)
            v << q.value(i).toString();
        rows << v.join(QLatin1Char(' '));
    }
    QCOMPARE(rows, expected);
}

void TestStockDocumentService::resaveMovesTheDifference_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QStringList>("expected");
    for (const QString &e : engines()) {
        // 10@10, in 5@12 -> 15@10.67; back out 5@12 -> 10@10.00; in 7@12 -> 17@10.82
        engineRow(e, QStringLiteral("quantity 5 to 7")) << "W1" << "7"
                                                                          << QStringList{"M1/W1 17.0000@10.82", "M1/W2 -"};
        // W1 returns to 10 @ 10 as if the purchase had not been there, and W2 gets its first row
        // at the line's own price. In the row above, "-" says that W2 still has none.
        engineRow(e, QStringLiteral("warehouse W1 to W2")) << "W2" << "5"
                                                                             << QStringList{"M1/W1 10.0000@10.00", "M1/W2 5.0000@12.00"};
    }
}

void TestStockDocumentService::resaveMovesTheDifference()
{
    QFETCH(QString, engine);
    QFETCH(QString, warehouse);
    QFETCH(QString, qty);
    QFETCH(QStringList, expected);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    const DocumentSaveResult saved = service.save(kind, makeDocument(kind, {{"M1", m("5"), m("12")}}));
    // storedAs() ties the changed lines to the document saved before; without it the service would
    // take them for a new document and book 7 on top of the 5.
    StockDocument changed = storedAs(makeDocument(kind, {{"M1", *Money::parse(qty), m("12")}}), saved);
    // Set after storedAs(), so the document still names the stored one while its warehouse
    // differs. The old movement has to be taken back from W1, which this copy no longer mentions.
    changed.storageNo = warehouse;
    service.save(kind, changed);
    QCOMPARE(stockLines(f, expected), expected);
    // Counted over the whole table: the re-save replaces the journal row of the first save and
    // doesn't add a second.
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 1);
}

// A new document has to vanish completely when it fails, while a re-save has to bring back a head,
// journal and stock movement that may already have been replaced.
void TestStockDocumentService::failureLeavesEverything_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("stored");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("new")) << false;
        engineRow(e, QStringLiteral("re-save")) << true;
    }
}

// The last step (the lines) fails: head, journal, numbers and stock stay as
// they were, and the caller hears "存盘失败！".
void TestStockDocumentService::failureLeavesEverything()
{
    QFETCH(QString, engine);
    QFETCH(bool, stored);
    StockFixture f(engine);
    // The failure comes from the database itself, through a trigger that refuses one material
    // code. SQLite can raise it in the trigger's body, while PostgreSQL needs a function for it.
    // Other lines pass, so the service runs its normal way up to the bad one.
    if (f.db.dialect().isSQLite()) {
        f.db.exec(QStringLiteral("CREATE TRIGGER t_boom BEFORE INSERT ON t_Indlt WHEN NEW.ItemCode = 'BOOM' "
                                 "BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    } else {
        f.db.exec(QStringLiteral("CREATE FUNCTION boom() RETURNS trigger AS $$ BEGIN IF NEW.itemcode = 'BOOM' THEN "
                                 "RAISE EXCEPTION 'boom'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        f.db.exec(QStringLiteral("CREATE TRIGGER t_boom BEFORE INSERT ON t_Indlt FOR EACH ROW EXECUTE FUNCTION boom()"));
    }
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    StockDocument doc = makeDocument(kind, {{"M1", m("5"), m("12")}});
    // The first save is made inside the argument, so after this line doc is the stored document
    // and carries the number and head id it got.
    if (stored)
        doc = storedAs(doc, service.save(kind, doc));
    // Taken after the optional first save, so for a re-save "as they were" means with the document
    // in place.
    const QStringList stock = f.stockSnapshot();
    const QString counts = f.tableCounts();
    // The refused line stands last. M1 and M2 are good lines, so there is earlier work to undo,
    // including a stock row for M2 that did not exist before.
    doc.lines << makeDocument(kind, {{"M2", m("1"), m("1")}, {"BOOM", m("1"), m("1")}}).lines;
    try {
        service.save(kind, doc);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.kind(), DocumentError::Kind::SaveFailed);
        QCOMPARE(e.message(), QStringLiteral("存盘失败！"));
        // The message for the user stays general; the engine's own text is kept apart in detail(),
        // where both engines pass on the word the trigger raised.
        QVERIFY(e.detail().contains(QLatin1String("boom")));
    }
    // A transaction left open would hide the damage from the checks below and swallow the next
    // save.
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(f.stockSnapshot(), stock);
    QCOMPARE(f.tableCounts(), counts);
    // The same service saves the next document (its statements outlived the rollback).
    doc.lines.removeLast();
    // Without the BOOM line the same document goes through. A new one still gets 001, so the
    // failed save did not use up a number; a stored one keeps the number it was opened under.
    QCOMPARE(service.save(kind, doc).billNo, stored ? doc.openBillNo : QStringLiteral("GJ240105001"));
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W1")), QStringLiteral("1.0000@1.00"));
}

// The step names are the keys of the triggers in the test. A name in this list without a trigger
// there would let the save go through and fail the row with "saved".
void TestStockDocumentService::failureInCallersUnit_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("step"); // where the re-save fails
    for (const QString &e : engines())
        for (const char *step : {"payments", "head", "taken", "journal", "stock", "lines"})
            engineRow(e, QLatin1String(step)) << QString::fromLatin1(step);
}

// A caller saves inside its own unit of work, after work of its own: a
// stored purchase with a receipt, re-saved under a typed number with a new
// quantity. The save fails at one step: the receipts' renumbering, the new
// head, the typed number taken by another counter after the stored head was
// already deleted ("此单已存在!"), the journal, the stock row or the lines.
// The caller catches the error and tries to commit: the commit refuses and
// nothing of the unit is stored, its own work included.
void TestStockDocumentService::failureInCallersUnit()
{
    QFETCH(QString, engine);
    QFETCH(QString, step);
    StockFixture f(engine);
    // Works as a switch: the triggers exist from the start but act only once their step is in this
    // table. That lets the first save and its receipt pass undisturbed on the same schema.
    f.db.exec(QStringLiteral("CREATE TABLE tBoom (step VARCHAR(20))"));
    // Each step is caught at the statement that belongs to it. "taken" is the odd one: it raises
    // nothing but, once the stored head has been deleted, inserts a head under the number the
    // re-save is about to use.
    const QList<std::pair<QString, QString>> triggers{
        {QStringLiteral("payments"), QStringLiteral("BEFORE UPDATE ON t_Indlt1")},
        {QStringLiteral("head"), QStringLiteral("BEFORE INSERT ON t_InMst")},
        {QStringLiteral("taken"), QStringLiteral("AFTER DELETE ON t_InMst")},
        {QStringLiteral("journal"), QStringLiteral("BEFORE INSERT ON tGsInOutDlt")},
        {QStringLiteral("stock"), QStringLiteral("BEFORE UPDATE ON t_Stock")},
        {QStringLiteral("lines"), QStringLiteral("BEFORE INSERT ON t_Indlt")}};
    // One function serves all six triggers and reads the step from the trigger's argument. A
    // delete has no NEW row, hence the return of OLD for it.
    if (!f.db.dialect().isSQLite())
        f.db.exec(QStringLiteral(
            "CREATE FUNCTION boom() RETURNS trigger AS $$ BEGIN "
            "IF EXISTS (SELECT 1 FROM tboom WHERE step = TG_ARGV[0]) THEN "
            "IF TG_ARGV[0] = 'taken' THEN INSERT INTO t_InMst (BillNo, ShopNo) VALUES ('GJ-NEW', 'S1'); "
            "ELSE RAISE EXCEPTION 'boom'; END IF; END IF; "
            "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    for (const auto &[name, when] : triggers) {
        if (f.db.dialect().isSQLite()) {
            // SQLite's triggers take neither functions nor arguments, so the action is written
            // into each trigger's body.
            const QString body = name == QLatin1String("taken")
                                     ? QStringLiteral("INSERT INTO t_InMst (BillNo, ShopNo) VALUES ('GJ-NEW', 'S1');")
                                     : QStringLiteral("SELECT RAISE(ABORT, 'boom');");
            // The three values go in with one arg() call, which replaces all the places in a
            // single pass; %1 appears twice, as part of the trigger's name and as the step it
            // looks for.
            f.db.exec(QStringLiteral("CREATE TRIGGER boom_%1 %2 WHEN EXISTS (SELECT 1 FROM tBoom WHERE step = '%1') "
                                     "BEGIN %3 END")
                          .arg(name, when, body));
        } else {
            f.db.exec(QStringLiteral("CREATE TRIGGER boom_%1 %2 FOR EACH ROW EXECUTE FUNCTION boom('%1')").arg(name, when));
        }
    }
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    const StockDocument doc = makeDocument(kind, {{"M1", m("5"), m("12")}});
    const DocumentSaveResult saved = service.save(kind, doc);
    // Needed for the "payments" step: a row trigger on update fires only if there is a receipt to
    // renumber.
    DocumentPayments(f.db).record(kind, saved.billNo, saved.headId, {fixedDay(), m("10.30"), QStringLiteral("现金"), {}, {}});
    // From here on the chosen step fails. Everything the test needs in the database beforehand has
    // to be written above this line.
    f.db.exec(QStringLiteral("INSERT INTO tBoom (step) VALUES (?)"), {step});
    const QStringList stored = documentRows(f, kind, saved.billNo);
    const QStringList stock = f.stockSnapshot();
    const QString counts = f.tableCounts();

    StockDocument changed = storedAs(makeDocument(kind, {{"M1", m("7"), m("12")}}), saved);
    // A typed number on a stored document renumbers it, which brings the receipts' update and the
    // deletion of the old head into play; the new quantity brings in the stock row.
    changed.head.set(QStringLiteral("BillNo"), QStringLiteral("GJ-NEW"));
    {
        // The block ends the transaction's life before the database is read again, so the checks
        // after it see what was really stored.
        Transaction t(f.db);
        // Stands for the caller's own work. It succeeds, and must be gone all the same once the
        // save after it has failed.
        f.db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W9', 'mine')"));
        try {
            // This overload joins the caller's transaction, so the service can't undo its part by
            // ending a transaction of its own; it leaves the unit marked as failed.
            service.save(t, kind, changed);
            QFAIL("saved");
        } catch (const DocumentError &e) {
            if (step == QLatin1String("taken")) {
                QCOMPARE(e.kind(), DocumentError::Kind::Exists);
                QCOMPARE(e.message(), QStringLiteral("此单已存在!"));
            } else {
                QCOMPARE(e.kind(), DocumentError::Kind::SaveFailed);
                QVERIFY2(e.detail().contains(QLatin1String("boom")), qPrintable(e.detail()));
            }
        }
        // The caller has caught the error and could go on as if nothing had happened. The flag is
        // what makes commit() throw, and after the throw the unit is closed and not left open for
        // another try.
        QVERIFY(t.failed());
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
        QVERIFY(!t.isOpen());
    }
    QVERIFY(!f.db.inTransaction());
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage WHERE StorageNo = 'W9'")).toInt(), 0);
    // All columns of head, lines, receipt and journal are compared, so a receipt left under the
    // new number or a rewritten head would show even where the counts agree.
    QCOMPARE(documentRows(f, kind, saved.billNo), stored);
    // Covers the head the "taken" trigger inserted too: it was written inside the same unit and
    // has to go with it.
    QCOMPARE(f.count(kind.headTable, QStringLiteral("GJ-NEW")), 0);
    QCOMPARE(f.stockSnapshot(), stock);
    QCOMPARE(f.tableCounts(), counts);
}

// The change column is a list of words that the test looks for one by one, so "nonumber
// nowarehouse" makes two mistakes at once. Those rows fix the order of the checks: a purchase asks
// for the number first, a transfer for its warehouses. The texts differ by kind, and a transfer
// without a number is refused with an empty message.
void TestStockDocumentService::checks_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("kind"); // kindName()
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        auto row = [&](const char *name) -> QTestData & { return engineRow(e, QLatin1String(name)); };
        row("purchase without number") << "GJ" << "nonumber" << "EmptyBillNo" << "购货单号不能为空!!";
        row("purchase without warehouse") << "GJ" << "nowarehouse" << "EmptyWarehouse" << "仓库编码不能为空!!";
        row("number before warehouse") << "GJ" << "nonumber nowarehouse" << "EmptyBillNo" << "购货单号不能为空!!";
        row("purchase line without code") << "GJ" << "nocode" << "EmptyItemCode" << "材料编码不能为空!";
        row("sale line without code") << "XS" << "nocode" << "EmptyItemCode" << "配件编码不能为空!";
        row("count without number") << "PD" << "nonumber" << "EmptyBillNo" << "盘点单号不能为空!!";
        row("transfer without target") << "DB" << "notarget" << "EmptyTarget" << "调入仓编码不能为空!!";
        row("transfer: warehouses first") << "DB" << "nonumber nowarehouse" << "EmptyWarehouse" << "调出仓编码不能为空!!";
        row("transfer without number: no message") << "DB" << "nonumber" << "EmptyBillNo" << "";
        row("typed number of a stored sale") << "XS" << "typed" << "Exists" << "此单已存在!";
    }
}

void TestStockDocumentService::checks()
{
    QFETCH(QString, engine);
    QFETCH(QString, prefix);
    QFETCH(QString, change);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const StockDocKind &k = kindOf(prefix);
    StockFixture f(engine);
    StockDocumentService service(f.db, f.context);
    // Stays empty except for "typed", where a document has to be stored first for its number to be
    // in use.
    QString storedNumber;
    if (change.contains(QLatin1String("typed")))
        storedNumber = service.save(k, makeDocument(k, {{"M1", m("1"), m("1")}})).billNo;
    // Taken after that optional save, which is meant to stay.
    const QStringList stock = f.stockSnapshot();
    const QString counts = f.tableCounts();

    StockDocument doc = makeDocument(k, {{"M1", m("1"), m("1")}, {"M2", m("1"), m("1")}});
    // Blanks and not an empty text: a number made of blanks has to count as missing.
    if (change.contains(QLatin1String("nonumber")))
        doc.head.set(QStringLiteral("BillNo"), QStringLiteral("  "));
    if (change.contains(QLatin1String("nowarehouse")))
        doc.storageNo.clear();
    if (change.contains(QLatin1String("notarget")))
        doc.storageNo2.clear();
    // The second of two lines, so that the line number checked below is 2, counted from one, and a
    // service that reported the first line or an index from zero would fail.
    if (change.contains(QLatin1String("nocode")))
        doc.lines[1].set(QStringLiteral("ItemCode"), QString());
    // The document isn't passed through storedAs(), so it is a new one that claims a number in
    // use, not a re-save of the stored sale.
    if (change.contains(QLatin1String("typed")))
        doc.head.set(QStringLiteral("BillNo"), storedNumber);
    try {
        service.save(k, doc);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        // Compared by name because the stock checks and the general kinds are separate enums;
        // kindName() brings both into one text.
        QCOMPARE(kindName(e), kind);
        QCOMPARE(e.message(), message);
        if (kind == QLatin1String("EmptyItemCode"))
            QCOMPARE(e.line(), 2);
        if (e.kind() == DocumentError::Kind::Exists)
            QCOMPARE(e.billNo(), storedNumber);
    }
    QCOMPARE(f.stockSnapshot(), stock);
    QCOMPARE(f.tableCounts(), counts);
}

// Each row puts one value into one column of an otherwise good purchase. An empty "stored" means
// the save must be refused, and then "shown" is the label the message has to quote; otherwise
// "stored" is what must be read back.
void TestStockDocumentService::valuesBothEnginesHold_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("column");   // "head.X" or "line.X"
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");   // as read back; empty: refused
    QTest::addColumn<QString>("shown");    // the field as a refusal names it
    // Thirty characters that take three bytes each in UTF-8. The text fits its column by
    // characters but is 90 bytes long, so a check that counted bytes would refuse the row that has
    // to pass.
    const QString thirty = QString(30, QChar(0x5F20)); // Charger is VARCHAR(30)
    for (const QString &e : engines()) {
        auto row = [&](const char *name) -> QTestData & { return engineRow(e, QLatin1String(name)); };
        // SQLite stored these and PostgreSQL failed with only "存盘失败！".
        row("text longer than its column") << "head.Charger" << QVariant(thirty + QChar(0x5F20)) << "" << "采购员";
        row("NUL in a text") << "line.Remark" << QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << ""
                            << "说明";
        // SQLite joined it with what follows, PostgreSQL stored "?": the
        // stock moved under another code.
        row("half a surrogate pair in a material code")
            << "line.ItemCode" << QVariant(QStringLiteral("M") + QChar(0xD800) + QStringLiteral("1")) << ""
            << "材料编号";
        // Both stored it; SQLite's double could not give it back exactly.
        row("quantity past the exact range") << "line.Qty" << Money::fromUnits(100000000000).toVariant() << "" << "数量";
        // Length counts characters, not bytes.
        row("text as long as its column") << "head.Charger" << QVariant(thirty) << thirty << "";
        // PostgreSQL cuts blanks past the size; SQLite now does the same.
        row("blanks past the column's size") << "head.Charger" << QVariant(thirty + QStringLiteral("  ")) << thirty << "";
    }
}

// What one engine would store and the other refuse or change is refused
// before the save on both, naming the column in the message; nothing is
// stored.
void TestStockDocumentService::valuesBothEnginesHold()
{
    QFETCH(QString, engine);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    // The tiny cost keeps the amounts small: with the quantity of 100,000,000,000 the line is
    // worth 10,000,000, so the refusal can only be about the quantity itself.
    StockDocument doc = makeDocument(kind, {{"M1", m("1"), m("0.0001")}});
    const QString name = column.section(QLatin1Char('.'), 1);
    (column.startsWith(QLatin1String("head")) ? doc.head : doc.lines[0]).set(name, value);
    const QString counts = f.tableCounts();
    // The refusals return from inside this branch; what follows it is for the values that are
    // stored.
    if (stored.isEmpty()) {
        try {
            service.save(kind, doc);
            QFAIL("saved");
        } catch (const DocumentError &e) {
            // The window shows the failure and the field as the editor
            // names it, the same on both engines.
            QVERIFY2(e.message().startsWith(QStringLiteral("存盘失败！\n")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("“%1”").arg(shown)), qPrintable(e.message()));
        }
        QCOMPARE(f.tableCounts(), counts);
        return;
    }
    const QString billNo = service.save(kind, doc).billNo;
    const QString table = column.startsWith(QLatin1String("head")) ? kind.headTable : kind.lineTable;
    // Column and table come from the data row and are put into the text, as names can't be bound.
    // With a single line in the document the scalar is unambiguous for both tables.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE BillNo = ?").arg(name, table), {billNo}).toString(),
             stored);
}

void TestStockDocumentService::otherShop_data()
{
    addEngineRows();
}

// A document of another shop is neither saved over nor deleted; one without
// a shop belongs to whoever saves it.
void TestStockDocumentService::otherShop()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::salesOut();
    // A copy of the context that differs in the shop only, so both services work on the same
    // database as two shops would.
    DocumentContext other = f.context;
    other.shopNo = QStringLiteral("S2");
    const StockDocument doc = makeDocument(kind, {{"M1", m("2"), m("10"), m("50")}});
    const DocumentSaveResult saved = StockDocumentService(f.db, other).save(kind, doc);
    StockDocumentService here(f.db, f.context);
    const QStringList stock = f.stockSnapshot();
    try {
        // The number and head id are right here, so the shop is the only reason left for a
        // refusal.
        here.save(kind, storedAs(doc, saved));
        QFAIL("saved over another shop's document");
    } catch (const DocumentError &e) {
        QCOMPARE(e.kind(), DocumentError::Kind::OtherShop);
        QCOMPARE(e.message(), QStringLiteral("非本店数据,不能修改!"));
    }
    try {
        here.remove(kind, saved.billNo, saved.headId);
        QFAIL("deleted another shop's document");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("非本店数据,不能删除!"));
    }
    QCOMPARE(f.stockSnapshot(), stock);
    // One head in the whole table: the refused save didn't store a second document under another
    // number, and the refused delete took nothing away.
    QCOMPARE(f.count(kind.headTable), 1);

    // From here the head no longer tells which shop's stock was moved, while the sale's 2 are
    // still booked in S2. The re-save may now take the document over, and it must not take the 2
    // back from S1.
    f.db.exec(QStringLiteral("UPDATE t_OutMst SET ShopNo = ''"));
    here.save(kind, storedAs(doc, saved));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT ShopNo FROM t_OutMst")).toString(), QStringLiteral("S1"));
    // Taken back where it was booked (S2), booked again here.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S2")), QStringLiteral("0.0000@0.00"));
    // S1 had no row for M1, so the sale starts one at 0 - 2 = -2 and cost 0.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S1")), QStringLiteral("-2.0000@0.00"));
}

void TestStockDocumentService::typedNumberAndRenumbering_data()
{
    addEngineRows();
}

// A typed number becomes the number; a stored document renumbered moves
// with its receipts; the paid total is the sum of the receipts, never the
// editor's copy.
void TestStockDocumentService::typedNumberAndRenumbering()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::salesOut();
    StockDocumentService service(f.db, f.context);
    StockDocument doc = makeDocument(kind, {{"M1", m("2"), m("10"), m("50")}});
    doc.head.set(QStringLiteral("BillNo"), QStringLiteral("XS-A1"));
    const DocumentSaveResult saved = service.save(kind, doc);
    QCOMPARE(saved.billNo, QStringLiteral("XS-A1"));
    DocumentPayments(f.db).record(kind, QStringLiteral("XS-A1"), saved.headId, {fixedDay(), m("30"), QStringLiteral("现金"), {}, {}});
    // Renumbering changes no quantity, so this snapshot has to hold after the second save as well.
    const QStringList stock = f.stockSnapshot();

    StockDocument renamed = storedAs(doc, saved);
    renamed.head.set(QStringLiteral("BillNo"), QStringLiteral("XS-B2"));
    // Zero, while the receipt says 30. If the service stored the editor's figure, both checks of
    // the paid total below would fail.
    renamed.head.set(QStringLiteral("Payed"), Money().toVariant()); // the editor's stale copy
    const DocumentSaveResult r = service.save(kind, renamed);
    QCOMPARE(r.billNo, QStringLiteral("XS-B2"));
    QCOMPARE(r.headId, saved.headId); // still the same document
    // Checked in the result and, further down, in the stored head, as the two could differ if only
    // one of them were summed from the receipts.
    QCOMPARE(r.payed, m("30"));
    QCOMPARE(f.count(kind.headTable, QStringLiteral("XS-A1")), 0);
    QCOMPARE(f.count(kind.paymentTable, QStringLiteral("XS-B2")), 1);
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt"), QStringLiteral("XS-B2")), 1);
    QCOMPARE(Money::fromVariant(f.db.scalar(QStringLiteral("SELECT Payed FROM t_OutMst WHERE BillNo = 'XS-B2'"))), m("30"));
    QCOMPARE(f.stockSnapshot(), stock);
}

void TestStockDocumentService::removeSkipsMissingRows_data()
{
    addEngineRows();
}

// A stock row removed from the stock list after the purchase is not made
// again by the purchase's delete.
void TestStockDocumentService::removeSkipsMissingRows()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    // Chosen so that the way back has no rounding loss: (40.05 + 120) / 15 = 10.67 exactly, and
    // (160.05 - 120) / 5 = 8.01 again.
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("5"), m("8.01"));
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    const DocumentSaveResult saved =
        service.save(kind, makeDocument(kind, {{"M1", m("10"), m("12")}, {"M2", m("3"), m("7")}}));
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("15.0000@10.67"));
    // Done behind the service's back, between the save and the delete; the journal still holds
    // M2's movement and would have the delete look for this row.
    f.db.exec(QStringLiteral("DELETE FROM t_Stock WHERE ItemCode = 'M2'"));
    service.remove(kind, saved.billNo, saved.headId);
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("5.0000@8.01"));
    // A delete that made the row again would show "-3.0000@" or a zero quantity here instead of no
    // row.
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W1")), QStringLiteral("-"));
}

void TestStockDocumentService::stocktakingRefreshesRow_data()
{
    addEngineRows();
}

// A counted row takes the line's name, unit and place with the
// difference; its cost stays the row's, whatever cost the line read when
// the material was entered.
void TestStockDocumentService::stocktakingRefreshesRow()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    const StockDocKind &kind = StockDocKind::stocktaking();
    StockDocument doc = makeDocument(kind, {{"M1", m("-2"), m("12")}});
    doc.lines[0].set(QStringLiteral("Location"), QStringLiteral("A-01"));
    doc.lines[0].set(QStringLiteral("Model"), QString()); // not given: the row keeps its own
    // Sets a model the line doesn't give. No condition is needed, since M1 in W1 is the only stock
    // row at this point; the query below relies on the same.
    f.db.exec(QStringLiteral("UPDATE t_Stock SET Model = 'old'"));
    StockDocumentService(f.db, f.context).save(kind, doc);
    SqlQuery q(f.db, QStringLiteral("SELECT ItemName, UnitCode, Location, Model, StorageName, ItemCode FROM t_Stock"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("M1名"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("个"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("A-01"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("old"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("仓库W1"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("M1"));
    // 10 - 2 = 8 at the row's own 10. The 12 on the line must not reach the cost, neither as a
    // replacement nor through an average.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("8.0000@10.00"));
}

// The product of engine, kind, what happened meanwhile and the editor's action. The number follows
// the document: "-R" if it was renumbered, 001 if it is untouched or if its number became free
// again, and 002 if a new document holds 001. M1 ends the same whatever happened: 10@10 after a
// delete, (100 + 84) / 17 = 10.82 after the purchase of 7, and 10 - 7 = 3 at the old cost after
// the sale.
void TestStockDocumentService::staleEditor_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("meanwhile"); // what another counter did after the editor loaded the document
    QTest::addColumn<bool>("remove");       // the editor deletes instead of saving
    QTest::addColumn<QString>("number");    // the number the editor's save writes, after prefix
    QTest::addColumn<QString>("m1");        // M1 in W1 afterwards
    for (const QString &e : engines())
        for (const char *prefix : {"GJ", "XS"})
            for (const char *meanwhile : {"nothing", "deleted", "taken", "renumbered"})
                for (const bool remove : {false, true}) {
                    const bool purchase = prefix == QLatin1String("GJ");
                    const QString what = QLatin1String(meanwhile);
                    engineRow(e, QStringLiteral("%1 %2, %3").arg(QLatin1String(prefix), what,
                                                                 remove ? QStringLiteral("remove") : QStringLiteral("save")))
                        << QString::fromLatin1(prefix) << what << remove
                        << (what == QLatin1String("renumbered") ? "-R"
                            : what == QLatin1String("taken")    ? "240105002"
                                                                : "240105001")
                        << (remove ? "10.0000@10.00" : purchase ? "17.0000@10.82" : "3.0000@10.00");
                }
}

// An editor holds a document (M1 5) and saves it as M1 7, or deletes it,
// after another counter left it alone, deleted it, deleted it and saved a
// new document (M2 3, with a receipt) that took its number, or renumbered
// it and saved such a new document under the freed number. The editor acts
// on the document it loaded, under the number that document carries now,
// while it exists; the other document stays whole; the editor's save of a
// deleted document becomes a new document.
void TestStockDocumentService::staleEditor()
{
    QFETCH(QString, engine);
    QFETCH(QString, prefix);
    QFETCH(QString, meanwhile);
    QFETCH(bool, remove);
    QFETCH(QString, number);
    QFETCH(QString, m1);
    const StockDocKind &kind = kindOf(prefix);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    // Two services on one connection play the two counters. What the editor knows of the document
    // is only what loaded holds, the number and the head id.
    StockDocumentService editor(f.db, f.context);
    StockDocumentService other(f.db, f.context);
    const StockDocument first = makeDocument(kind, {{"M1", m("5"), m("12"), m("50")}});
    const DocumentSaveResult loaded = editor.save(kind, first);
    const bool renumbered = meanwhile == QLatin1String("renumbered");
    // In both cases a new document ends up under the number the editor still remembers; they
    // differ in whether the editor's own document still exists.
    const bool taken = meanwhile == QLatin1String("taken") || renumbered;

    if (renumbered) {
        StockDocument moved = storedAs(first, loaded);
        moved.head.set(QStringLiteral("BillNo"), prefix + QStringLiteral("-R"));
        // The head id survives renumbering. It is what lets the editor's later calls find the
        // document under its new number.
        QCOMPARE(other.save(kind, moved).headId, loaded.headId);
    } else if (meanwhile != QLatin1String("nothing")) {
        other.remove(kind, loaded.billNo, loaded.headId);
    }
    if (taken) {
        const DocumentSaveResult taker = other.save(kind, makeDocument(kind, {{"M2", m("3"), m("7"), m("50")}}));
        // Shows that the trap is set: the number is the same and the head id isn't, so only the id
        // can tell the two documents apart.
        QCOMPARE(taker.billNo, loaded.billNo);
        QVERIFY(taker.headId != loaded.headId);
        // The receipt gives the other document a paid total, so a save that mixed the two up by
        // number would report 20 and not zero.
        DocumentPayments(f.db).record(kind, taker.billNo, taker.headId, {fixedDay(), m("20"), QStringLiteral("现金"), {}, {}});
    }
    // Taken after the other counter is done. With "taken" and "renumbered" these are the other
    // document's rows, which the editor must not touch; in the remaining cases the list isn't
    // compared.
    const QStringList underNumber = documentRows(f, kind, loaded.billNo);
    const QString m2 = f.stockText(QStringLiteral("M2"), QStringLiteral("W1"));

    if (remove) {
        // The document the editor loaded is gone (unless renumbered): the
        // editor hears so and the other document stays whole.
        try {
            editor.remove(kind, loaded.billNo, loaded.headId);
            // Getting past the delete is right only if the editor's document still existed; the
            // check in the catch below is the exact opposite, so each outcome is allowed in its
            // own cases only.
            QVERIFY(meanwhile == QLatin1String("nothing") || renumbered);
        } catch (const DocumentError &e) {
            QVERIFY(meanwhile != QLatin1String("nothing") && !renumbered);
            QCOMPARE(e.kind(), DocumentError::Kind::Deleted);
        }
        if (renumbered)
            QCOMPARE(documentRows(f, kind, prefix + QStringLiteral("-R")), QStringList());
    } else {
        const DocumentSaveResult r =
            editor.save(kind, storedAs(makeDocument(kind, {{"M1", m("7"), m("12"), m("50")}}), loaded));
        QCOMPARE(r.billNo, prefix + number);
        // The id stays while the document exists, under whichever number. If it had been deleted,
        // the save makes a new document, and the id has to differ.
        QCOMPARE(r.headId == loaded.headId, meanwhile == QLatin1String("nothing") || renumbered);
        QCOMPARE(r.payed, Money()); // not the other document's receipt
        QCOMPARE(f.count(kind.lineTable, r.billNo), 1);
        QCOMPARE(f.count(QStringLiteral("tGsInOutDlt"), r.billNo), 1);
    }
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), m1);
    // One head for the other counter's document, if there is one, and one for the editor's, unless
    // it was deleted. Each has a single line, so the journal must give the same sum.
    QCOMPARE(f.count(kind.headTable), int(taken) + int(!remove));
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), int(taken) + int(!remove));
    if (taken) {
        QCOMPARE(documentRows(f, kind, loaded.billNo), underNumber);
        QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W1")), m2);
    }
}

void TestStockDocumentService::averageThroughDocuments_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("start");    // M1 in W1, "qty@cost"
    QTest::addColumn<QStringList>("steps"); // "GJ 10@20" saves a new document, "resave 1 12@20", "delete 1"
    QTest::addColumn<QStringList>("rows");  // M1 in W1 after each step
    for (const QString &e : engines()) {
        // (20 - 25) / 1 would be negative, so the average is kept at 10. Deleting the return then
        // has to bring its piece back at 10 and not at the 25 on the document.
        engineRow(e, "return above the average")
            << "2@10" << QStringList{"GT 1@25", "delete 1"} << QStringList{"1.0000@10.00", "2.0000@10.00"};
        // (-120 + 200) / 2 = 40 would lie above both prices, so the stock takes the purchase's 20.
        // The delete has to bring back 15, which can't be worked out from 4@20 alone.
        engineRow(e, "purchase onto negative stock")
            << "-8@15" << QStringList{"GJ 10@20", "resave 1 12@20", "delete 1"}
            << QStringList{"2.0000@20.00", "4.0000@20.00", "-8.0000@15.00"};
        // With nothing in stock the old 15 has no weight, so the purchase's price stands alone;
        // after the delete the empty row shows 15 again.
        engineRow(e, "purchase onto no stock")
            << "0@15" << QStringList{"GJ 4@20", "delete 1"} << QStringList{"4.0000@20.00", "0.0000@15.00"};
        // The plain sum would be (100.001 - 99.9) / 0.0001 = 1010, one cent of difference in price
        // blown up by the small remainder. The average stays at 10 instead.
        engineRow(e, "return leaves a tiny remainder")
            << "10.0001@10" << QStringList{"GT 10@9.99", "delete 1"} << QStringList{"0.0001@10.00", "10.0001@10.00"};
        engineRow(e, "ordinary purchase")
            << "10@10" << QStringList{"GJ 5@12", "resave 1 7@12", "delete 1"}
            << QStringList{"15.0000@10.67", "17.0000@10.82", "10.0000@10.00"};
        // The sale leaves the purchase's average: deleting the purchase
        // gives back the average it found, as 10@10 less 25 sold.
        engineRow(e, "purchase deleted after a sale")
            << "10@10" << QStringList{"GJ 10@20", "XS 25@15", "delete 1"}
            << QStringList{"20.0000@15.00", "-5.0000@15.00", "-15.0000@10.00"};
        // The later purchase moved the average: the return comes back at
        // the average it left at, as 2@10 + 1@12 (at 25 it would be 15.67).
        engineRow(e, "guarded return deleted after a purchase")
            << "2@10" << QStringList{"GT 1@25", "GJ 1@12", "delete 1"}
            << QStringList{"1.0000@10.00", "2.0000@11.00", "3.0000@10.67"};
        // (150 - 60) / 5 = 18 would lie above 15 and 12.
        engineRow(e, "transfer out below the average")
            << "10@15" << QStringList{"DB 5@12", "delete 1"} << QStringList{"5.0000@15.00", "10.0000@15.00"};
    }
}

// Saves, re-saves and deletes of documents move the average by the rule
// that keeps it within the prices that made it, and taking a document back
// restores what it changed; on both engines.
void TestStockDocumentService::averageThroughDocuments()
{
    QFETCH(QString, engine);
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), *Money::parse(start.section(QLatin1Char('@'), 0, 0)),
               *Money::parse(start.section(QLatin1Char('@'), 1)));
    StockDocumentService service(f.db, f.context);
    // Holds the new documents in the order they were saved. A re-save adds nothing and leaves the
    // entry as it is, since the number and head id don't change with it, so a later "delete 1"
    // still finds the document.
    QList<QPair<const StockDocKind *, DocumentSaveResult>> saved;
    // Reads "10@20" as a line of M1. The price of 50 is there for the sales and has no part in the
    // average.
    const auto lineOf = [](const QString &text) {
        const Money qty = *Money::parse(text.section(QLatin1Char('@'), 0, 0));
        const Money cost = *Money::parse(text.section(QLatin1Char('@'), 1));
        return LineDef{QStringLiteral("M1"), qty, cost, m("50")};
    };
    for (int i = 0; i < steps.size(); ++i) {
        const QStringList words = steps.at(i).split(QLatin1Char(' '));
        if (words.first() == QLatin1String("delete")) {
            // The steps count documents from one, and only the steps that saved a new one, hence
            // the minus one.
            const auto &[kind, result] = saved.at(words.at(1).toInt() - 1);
            service.remove(*kind, result.billNo, result.headId);
        } else if (words.first() == QLatin1String("resave")) {
            const auto &[kind, result] = saved.at(words.at(1).toInt() - 1);
            service.save(*kind, storedAs(makeDocument(*kind, {lineOf(words.at(2))}), result));
        } else {
            const StockDocKind &kind = kindOf(words.first());
            // The address is that of the kind itself and not of a local copy, because kindOf()
            // returns a reference, so it stays valid after this round of the loop.
            saved << qMakePair(&kind, service.save(kind, makeDocument(kind, {lineOf(words.at(1))})));
        }
        // The step's text is added to both sides; it can't make the comparison fail, but it tells
        // which step of the row went wrong.
        QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")) + QLatin1Char(' ') + steps.at(i),
                 rows.at(i) + QLatin1Char(' ') + steps.at(i));
    }
}

void TestStockDocumentService::computedValuesWithinLimits_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("start");   // M1 in W1 "qty@cost"; empty: no row
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("lines"); // "qty@cost@price" of M1
    QTest::addColumn<QString>("refused");   // the field the message names; empty: saved
    QTest::addColumn<QString>("stock");     // M1 in W1 after a save
    // The largest amount that is accepted; the next whole number, below, is already past it. The
    // rows come in pairs around it where a value can be reached exactly.
    const QString limit = QStringLiteral("99999999999.9999");
    const QString past = QStringLiteral("100000000000");
    for (const QString &e : engines()) {
        // Costs of zero in this row and the next keep the stock value and the amounts at zero, so
        // only the quantity is put to the test.
        engineRow(e, "stock quantity at the limit")
            << "" << "GJ" << QStringList{limit + "@0@0"} << "" << "99999999999.9999@0.00";
        // 1000 + 99,999,999,999.9999 could be written but never read back.
        engineRow(e, "stock quantity past the limit")
            << "1000@0" << "GJ" << QStringList{limit + "@0@0"} << "库存数量(M1, W1)" << "";
        // Half a unit at 100,000,000,000 is worth 50,000,000,000, well within the limit, so the
        // price is the only value to refuse.
        engineRow(e, "price past the limit") << "" << "GJ" << QStringList{"0.5@" + past + "@0"} << "进货价" << "";
        // Two units at the average 50,000,000,000 are worth 10^11.
        engineRow(e, "stock value past the limit")
            << "1@0" << "GJ" << QStringList{"1@" + limit + "@0"} << "库存金额(M1, W1)" << "";
        // Two halves at the same price make 1 at that price, so quantity, cost and value all fit,
        // the last two only just.
        engineRow(e, "average cost at the limit")
            << "0.5@99999999999.99" << "GJ" << QStringList{"0.5@99999999999.99@0"} << "" << "1.0000@99999999999.99";
        // The average of two prices at the limit rounds to 100,000,000,000.00.
        engineRow(e, "average cost rounded past the limit")
            << "0.5@" + limit << "GJ" << QStringList{"0.5@" + limit + "@0"} << "库存成本价(M1, W1)" << "";
        // Its cost amount could be written, and the sale never deleted.
        engineRow(e, "sale cost amount past the limit")
            << "" << "XS" << QStringList{limit + "@10@0"} << "成本金额(M1)" << "";
        // 9,999,999,999.9999 x 10 = 99,999,999,999.999, a little under the limit. M1 has no row
        // here, so the sale leaves the quantity negative at cost 0.
        engineRow(e, "sale cost amount at the limit")
            << "" << "XS" << QStringList{"9999999999.9999@10@0"} << "" << "-9999999999.9999@0.00";
        // Each line fits alone, but together they make 120,000,000,000. The stock quantity would
        // pass the limit as well, so the row also fixes that the bill's total is the one named.
        engineRow(e, "bill total past the limit")
            << "" << "GJ" << QStringList{"60000000000@1@0", "60000000000@1@0"} << "总计" << "";
    }
}

// Every value a save computes (the stock row's quantity, cost and value,
// the journal's amounts, the bill's total) is one both engines give back:
// at the limit the document saves and deletes again, past it the save is
// refused naming the field and the limit, and nothing is written.
void TestStockDocumentService::computedValuesWithinLimits()
{
    QFETCH(QString, engine);
    QFETCH(QString, start);
    QFETCH(QString, prefix);
    QFETCH(QStringList, lines);
    QFETCH(QString, refused);
    QFETCH(QString, stock);
    StockFixture f(engine);
    // Past the limit no text reads as money: whole units are built instead.
    const auto money = [](const QString &text) {
        bool ok = true;
        const Money read = Money::fromVariant(text, &ok);
        return ok ? read : Money::fromUnits(text.toLongLong());
    };
    if (!start.isEmpty())
        f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), money(start.section(QLatin1Char('@'), 0, 0)),
                   money(start.section(QLatin1Char('@'), 1)));
    const StockDocKind &kind = kindOf(prefix);
    QList<LineDef> defs;
    // Splits "qty@cost@price". All lines are for M1, so several lines of one document meet in the
    // same stock row.
    for (const QString &l : lines)
        defs << LineDef{QStringLiteral("M1"), money(l.section(QLatin1Char('@'), 0, 0)),
                        money(l.section(QLatin1Char('@'), 1, 1)), money(l.section(QLatin1Char('@'), 2, 2))};
    const QStringList stockBefore = f.stockSnapshot();
    const QString counts = f.tableCounts();
    StockDocumentService service(f.db, f.context);
    if (!refused.isEmpty()) {
        try {
            service.save(kind, makeDocument(kind, defs));
            QFAIL("saved");
        } catch (const DocumentError &e) {
            // The field has to come first after the general text, so a message that names another
            // field, or the right one later on, fails. The end must be Money's own wording of the
            // range.
            QVERIFY2(e.message().startsWith(QStringLiteral("存盘失败！\n“%1”").arg(refused)), qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(Money::storableRangeText()), qPrintable(e.message()));
        }
        QCOMPARE(f.stockSnapshot(), stockBefore);
        QCOMPARE(f.tableCounts(), counts);
        return;
    }
    const DocumentSaveResult saved = service.save(kind, makeDocument(kind, defs));
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), stock);
    // What could be written must also be readable, and the delete shows it: it has to read the
    // stored movement back before it can undo it.
    service.remove(kind, saved.billNo, saved.headId);
    QCOMPARE(f.tableCounts(), counts);
}

// A QCoreApplication is enough for these tests, so they run without a display. The include after
// it brings in the moc code, which is needed here because the class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestStockDocumentService)
#include "tst_stockdocumentservice.moc"
