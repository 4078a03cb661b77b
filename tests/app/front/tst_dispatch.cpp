/*
 * Checks that worker assignments are stored per service item of a bill and come back when the
 * sheet is loaded again. A test inserts the bill with plain SQL, lets DispatchService load a
 * sheet, changes the rows of an item code with setRowsOf, and has save write the sheet inside a
 * transaction that the test itself commits. The result is read from the table rather than through
 * the service, so an error shared by load and save cannot hide.
 */
#include "app/documents/DocumentError.h"
#include "app/front/DispatchService.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestDispatch : public QObject {
    Q_OBJECT
private slots:
    void savesAndReloads_data() { addEngineRows(); }
    void savesAndReloads();
    void emptySaveDeletes_data() { addEngineRows(); }
    void emptySaveDeletes();
    void failedInsertKeepsOldRows_data() { addEngineRows(); }
    void failedInsertKeepsOldRows();
    void otherShopRefused_data() { addEngineRows(); }
    void otherShopRefused();
};

namespace {

void addBill(Database &db, const QString &shop = kShop)
{
    db.exec("INSERT INTO t_ReceptionMst (BillNo, ShopNo) VALUES ('WX1', ?)", {shop});
    const QString line = QStringLiteral("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemCode, SItemName) VALUES ('WX1', ?, ?, ?)");
    db.exec(line, {1, "S1", "洗车"});
    db.exec(line, {2, "S2", "打蜡"});
    db.exec(line, {3, "S1", "洗车"}); // the same item again
}

// A row becomes index:code:worker and the rows are joined by commas, for example 1:S1:A,2:S2:B. An
// empty table gives an empty string, which is how the tests check that nothing is stored.
QString stored(Database &db)
{
    return columnOf(db, "SELECT CAST(ItemIndex AS VARCHAR(9)) || ':' || SItemCode || ':' || MainWorker FROM t_Receptiondltpg "
                        "ORDER BY ItemIndex")
        .join(',');
}

} // namespace

void TestDispatch::savesAndReloads()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    addBill(s.db());
    DispatchService service(s.db(), kShop);
    // The bill is stored as WX1, so this also checks that the number is found whatever its case.
    DispatchSheet sheet = service.load("wx1");
    QCOMPARE(sheet.lines.size(), 3);
    sheet.setRowsOf("S1", {{"A", m("1"), m("20")}});
    sheet.setRowsOf("S2", {{"B", m("0.5"), m("5.10")}, {"C", m("0.5"), m("5.20")}});
    sheet.setRowsOf("S9", {{"D", m("1"), m("1")}}); // no longer a line of the bill
    Transaction tx(s.db());
    service.save(tx, sheet);
    tx.commit();
    QCOMPARE(stored(s.db()), QStringLiteral("1:S1:A,2:S2:B,3:S2:C"));
    const DispatchSheet again = service.load("WX1");
    QCOMPARE(again.rowsOf("s1").size(), 1); // both S1 lines share A
    QCOMPARE(again.rowsOf("S1").first().mainWorker, QStringLiteral("A"));
    QCOMPARE(again.rowsOf("S2").size(), 2);
    QCOMPARE(again.rowsOf("S2").at(1).timeAmount, m("5.20"));
}

void TestDispatch::emptySaveDeletes()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    addBill(s.db());
    s.db().exec("INSERT INTO t_Receptiondltpg (BillNo, ItemIndex, SItemCode, MainWorker) VALUES ('WX1', 1, 'S1', 'A')");
    DispatchService service(s.db(), kShop);
    DispatchSheet sheet = service.load("WX1");
    // S1 has the one stored row, so after this the sheet has nothing to insert. The save must
    // still delete the old row.
    sheet.setRowsOf("S1", {});
    Transaction tx(s.db());
    service.save(tx, sheet);
    tx.commit();
    QCOMPARE(stored(s.db()), QString());
}

void TestDispatch::failedInsertKeepsOldRows()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    addBill(s.db());
    s.db().exec("INSERT INTO t_Receptiondltpg (BillNo, ItemIndex, SItemCode, MainWorker) VALUES ('WX1', 1, 'S1', 'A')");
    DispatchService service(s.db(), kShop);
    DispatchSheet sheet = service.load("WX1");
    sheet.setRowsOf("S1", {{QString(4000, 'x'), m("1"), m("1")}}); // too long for the column on PostgreSQL
    // SQLite does not enforce a column's declared length, so a trigger makes the insert fail
    // there. It is created after the old row went in, as it would refuse that row too.
    if (s.db().dialect().isSQLite())
        s.db().exec("CREATE TRIGGER t_boom BEFORE INSERT ON t_Receptiondltpg BEGIN SELECT RAISE(ABORT, 'boom'); END");
    try {
        // The transaction is local to the try block, so it is gone before the table is read below.
        // The old row must then be back, even if the save had already deleted it.
        Transaction tx(s.db());
        service.save(tx, sheet);
        tx.commit();
        QFAIL("saved");
    } catch (const std::exception &) {
    }
    QCOMPARE(stored(s.db()), QStringLiteral("1:S1:A"));
}

void TestDispatch::otherShopRefused()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    // The bill belongs to shop 02 while the service works for kShop. Loading it is outside the try
    // block and has to succeed; the refusal is expected from save.
    addBill(s.db(), "02");
    DispatchService service(s.db(), kShop);
    DispatchSheet sheet = service.load("WX1");
    sheet.setRowsOf("S1", {{"A", m("1"), m("1")}});
    try {
        Transaction tx(s.db());
        service.save(tx, sheet);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("非本店数据,不能派工!"));
    }
    QCOMPARE(stored(s.db()), QString());
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
