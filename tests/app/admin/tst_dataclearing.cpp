/*
 * Fills a scratch database with one row per seeded table, runs DataClearing inside a transaction
 * and compares the tables that still hold rows with a list worked out from kSeeds. That array is
 * the shared model: seed() writes from it, nonEmpty() walks it, and the tests derive their
 * expectation from its flags. Both lists follow the array's order, so they compare without
 * sorting. The failure test plants a trigger that refuses a delete and lets the transaction end
 * without a commit.
 */
#include "app/admin/DataClearing.h"
#include "db/AccountSetUpgrade.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// 清理数据 on both engines: which tables each choice empties, and nothing
// at all when a step fails.
class TestDataClearing : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // that slot adds.
    void clearAll_data();
    void clearAll();
    void clearBusiness_data() { addEngineRows(); }
    void clearBusiness();
    void failureClearsNothing_data();
    void failureClearsNothing();
};

namespace {

// One row in a table of each kind: (table, column given, box or -1).
struct Seed {
    const char *table;
    const char *column;
    int box; // DataClearing::Box, -1: no box
    // Emptied by clearBusiness(); rows without this flag must survive it.
    bool business;
    // Survives clearAll() whatever boxes are ticked.
    bool system;
};

// The order here is the order of the expected lists. Two tables may share a box: ticking Cards has
// to empty both t_Card and t_cardtype.
const Seed kSeeds[] = {
    {"tVehicle", "VIN", DataClearing::Vehicles, false, false},
    {"tServiceItem", "SItemCode", DataClearing::ServiceItems, false, false},
    {"t_Client", "CCode", DataClearing::Customers, false, false},
    {"t_Supplier", "SCode", DataClearing::Suppliers, false, false},
    {"t_Card", "CardNo", DataClearing::Cards, false, false},
    {"t_cardtype", "CardType", DataClearing::Cards, false, false},
    {"t_MainWorker", "MainWorker", DataClearing::Staff, false, false},
    {"t_Model", "Model", DataClearing::Models, false, false},
    {"tMaterial", "ItemCode", DataClearing::Materials, false, false},
    {"tStorage", "StorageNo", DataClearing::Storages, false, false},
    {"t_ReceptionMst", "BillNo", -1, true, false},
    {"t_InMst", "BillNo", -1, true, false},
    {"t_Indlt", "BillNo", -1, true, false},
    {"t_Movedlt", "BillNo", -1, true, false},
    {"t_UserDB", "UserCode", -1, false, true},
    {"tReportTitle", "AcctName", -1, false, true},
    // A lookup table outside the boxes: emptied by 清理全部数据 only.
    {"t_VINPre", "VIN", -1, false, false},
};

// t_Stock is filled apart from kSeeds, so no expected list ever names it: a stock row left behind
// by either kind of clearing fails the comparison.
void seed(Database &db)
{
    // Table and column names cannot be bound as values, so they are put into the text; they come
    // from the constants above.
    for (const Seed &s : kSeeds)
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QLatin1String(s.table), QLatin1String(s.column)),
                {QStringLiteral("X1")});
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, Qty) VALUES (?, ?, ?)"),
            {QStringLiteral("X1"), QStringLiteral("S1"), QStringLiteral("10.30")});
}

int rows(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Keeps the order of kSeeds and puts t_Stock last, which the comparisons depend on.
QStringList nonEmpty(Database &db)
{
    QStringList out;
    for (const Seed &s : kSeeds)
        if (rows(db, QLatin1String(s.table)))
            out << QLatin1String(s.table);
    if (rows(db, QStringLiteral("t_Stock")))
        out << QStringLiteral("t_Stock");
    return out;
}

} // namespace

void TestDataClearing::clearAll_data()
{
    addEngineColumn();
    QTest::addColumn<int>("box"); // -1: none ticked, BoxCount: all
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" no box"))) << e << -1;
        // One row for each single box. With the two rows around the loop, each engine gets
        // BoxCount + 2 runs.
        for (int b = 0; b < DataClearing::BoxCount; ++b)
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + DataClearing::boxCaption(DataClearing::Box(b)))) << e << b;
        QTest::newRow(qPrintable(e + QStringLiteral(" every box"))) << e << int(DataClearing::BoxCount);
    }
}

// The system tables stay; documents, stock and the lookups outside the
// boxes go; a master table goes only when its box is ticked.
void TestDataClearing::clearAll()
{
    QFETCH(QString, engine);
    QFETCH(int, box);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    seed(db);
    // With box 2 just b == 2 matches, -1 matches no b and leaves the list empty, and BoxCount, one
    // past the last b, ticks them all.
    QList<DataClearing::Box> ticked;
    for (int b = 0; b < DataClearing::BoxCount; ++b)
        if (box == b || box == DataClearing::BoxCount)
            ticked << DataClearing::Box(b);
    // The caller owns the transaction: clearAll() works inside tx, and the deletes last because of
    // the commit here.
    Transaction tx(db);
    DataClearing(db).clearAll(tx, ticked);
    tx.commit();
    // The box >= 0 test comes first so that -1 is never cast to a Box. t_VINPre has neither a box
    // nor the system flag, so it is expected to be gone in each run.
    QStringList expected;
    for (const Seed &seed : kSeeds)
        if (seed.system || (seed.box >= 0 && !ticked.contains(DataClearing::Box(seed.box))))
            expected << QLatin1String(seed.table);
    QCOMPARE(nonEmpty(db), expected);
    // What the set's schema is stays with it.
    QCOMPARE(schema::storedVersion(db), schema::currentVersion());
}

void TestDataClearing::clearBusiness()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    seed(db);
    Transaction tx(db);
    // The returned names are the tables the call emptied; they are checked below without regard to
    // letter case.
    const QStringList emptied = DataClearing(db).clearBusiness(tx);
    tx.commit();
    QStringList expected;
    for (const Seed &seed : kSeeds)
        if (!seed.business)
            expected << QLatin1String(seed.table);
    // Stock quantities go with the documents.
    QCOMPARE(nonEmpty(db), expected);
    QVERIFY(emptied.contains(QStringLiteral("t_Stock"), Qt::CaseInsensitive));
    // No seed fills this table, so the list must name it even though it held no rows.
    QVERIFY(emptied.contains(QStringLiteral("t_ReceptionDlt3"), Qt::CaseInsensitive));
    // Tables the schema lacks are skipped, not guessed.
    if (!db.tableExists(QStringLiteral("t_RctPriceDlt")))
        QVERIFY(!emptied.contains(QStringLiteral("t_RctPriceDlt"), Qt::CaseInsensitive));
}

void TestDataClearing::failureClearsNothing_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("business");
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" all data"))) << e << false;
        QTest::newRow(qPrintable(e + QStringLiteral(" business data"))) << e << true;
    }
}

// A delete refused halfway (by a trigger on the stock table, emptied late
// in both lists): every table keeps its rows.
void TestDataClearing::failureClearsNothing()
{
    QFETCH(QString, engine);
    QFETCH(bool, business);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    seed(db);
    if (db.engine() == Engine::SQLite) {
        // Both triggers fire per deleted row, so they refuse because seed() left a row in t_Stock;
        // a delete on an empty table would pass and the test would prove nothing.
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON t_Stock BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        // PostgreSQL triggers call a function, so one is created first; $$ quotes its body so that
        // 'refused' needs no doubled quotes.
        db.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "RAISE EXCEPTION 'refused'; END $$"));
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON t_Stock FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    const QStringList before = nonEmpty(db);
    {
        // tx is never committed and ends with this block, before the rows are counted again.
        // Counting inside the block would not show what is left after the rollback.
        Transaction tx(db);
        DataClearing clearing(db);
        QVERIFY_THROWS_EXCEPTION(DbError, business ? clearing.clearBusiness(tx)
                                                   : clearing.clearAll(tx, {DataClearing::Vehicles}));
    }
    QCOMPARE(nonEmpty(db), before);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDataClearing)
#include "tst_dataclearing.moc"
