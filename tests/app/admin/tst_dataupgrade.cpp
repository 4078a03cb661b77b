/*
 * Copies small sources into a scratch target with DataUpgrade and reads the result back as text,
 * then checks separately how parseMdbExport and MdbFileSource treat good and broken input. The
 * source is either a second scratch database behind DatabaseSource or a TableSource filled by
 * hand. run() gives the upgrade its own transaction and commits it, while the failure test opens
 * one itself and never commits. column() turns query results into lists of strings, which lets
 * whole tables be compared in one step.
 */
#include "app/admin/DataUpgrade.h"
#include "app/admin/MdbExport.h"
#include "db/Schema.h"
#include "platform/Money.h"
#include "platform/PasswordHash.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// 升级数据: the copier fed from a small source (another account set, or
// tables as the Access reader gives them), and the mdb-export reader.
class TestDataUpgrade : public QObject {
    Q_OBJECT
private slots:
    void operatorsAndIdFromABackup_data() { addEngineRows(); }
    void operatorsAndIdFromABackup();
    void accessLinesNumberedPerBill_data() { addEngineRows(); }
    void accessLinesNumberedPerBill();
    void materialsFromStockOnce_data();
    void materialsFromStockOnce();
    void failureLeavesTheTarget_data() { addEngineRows(); }
    void failureLeavesTheTarget();
    void mdbExportOutput_data();
    void mdbExportOutput();
    void mdbExportRefusesBrokenOutput_data();
    void mdbExportRefusesBrokenOutput();
    void unreadableAccessFile();
};

namespace {

// Tables as the Access reader hands them over: texts, NULL for nothing.
class TableSource : public UpgradeSource {
public:
    // A hash has no order, so m_order keeps the order in which tables were added. Adding the same
    // name twice would replace its rows but list it twice in tables().
    void add(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
    {
        m_order << table;
        m_tables[table] = {columns, rows};
    }
    QStringList tables() override { return m_order; }
    // The lookup minds letter case, so a table must be read by the exact name tables() gave. An
    // unknown name yields an empty SourceTable, not an error.
    SourceTable read(const QString &table) override { return m_tables.value(table); }

private:
    QStringList m_order;
    QHash<QString, SourceTable> m_tables;
};

// Gives one string per row, its cells joined by a bar, such as "P1|Oil". NULL and empty text both
// come out as an empty cell, so this cannot tell them apart. Row order is the query's own: a query
// that can return several rows needs an ORDER BY.
QStringList column(Database &db, const QString &sql)
{
    QStringList out;
    SqlQuery q(db, sql);
    q.exec();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.raw().record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

void addUser(Database &db, const QString &code, const QString &right, const QString &password = {})
{
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, ?, ?, ?)"),
            {code, password, right, QStringLiteral("01")});
}

// Returns the names of the tables the upgrade says it copied. If the upgrade throws, the commit is
// not reached.
QStringList run(Database &target, UpgradeSource &source, DataUpgrade::From from, bool from2010)
{
    Transaction tx(target);
    const QStringList copied = DataUpgrade(target, from, from2010).run(tx, source);
    tx.commit();
    return copied;
}

} // namespace

// A backup of this system as the source: the administrator's rows stay as
// they are, every other operator is the source's; Id is the target's own.
void TestDataUpgrade::operatorsAndIdFromABackup()
{
    QFETCH(QString, engine);
    ScratchDatabase target(engine, true);
    ScratchDatabase old(engine, true);
    const QString admin = schema::administratorCode();
    // The administrator gets a hash of a known word, which the later comparison looks for
    // unchanged.
    const QString keep = PasswordHash::make(QStringLiteral("keep"));
    addUser(target.db(), admin, QStringLiteral("主-日结"), keep);
    addUser(target.db(), QStringLiteral("Current"), QStringLiteral("主-日结"));
    target.db().exec(QStringLiteral("INSERT INTO tReportTitle (DbName, CorpName) VALUES ('Qel001', 'Now')"));
    // Adding five operators and deleting them again moves the source's Id counter ahead. Otherwise
    // the copied operator could have the same Id in both databases by chance, and the oldId !=
    // newId check below would say nothing.
    for (int i = 0; i < 5; ++i)
        addUser(old.db(), QStringLiteral("Pad%1").arg(i), QString());
    old.db().exec(QStringLiteral("DELETE FROM t_UserDB"));
    // The source has an administrator row too, with another right and password. Neither may reach
    // the target.
    addUser(old.db(), admin, QStringLiteral("主-工单管理"), QStringLiteral("old"));
    addUser(old.db(), QStringLiteral("O'Old"), QStringLiteral("主-工单管理"), QStringLiteral("pw"));
    old.db().exec(QStringLiteral("INSERT INTO tReportTitle (DbName, CorpName) VALUES ('Old', 'Then')"));
    old.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN, CName) VALUES ('粤A1', 'x')"));

    // Ordered by Id, so the list read before the upgrade and the one read after it can be compared
    // directly.
    const QString adminRows = QStringLiteral("SELECT PassWord, Rights FROM t_UserDB WHERE UserCode = '%1' ORDER BY Id").arg(admin);
    const QStringList adminBefore = column(target.db(), adminRows);
    // Makes sure the row is really there first; two empty lists would also compare equal after the
    // upgrade.
    QVERIFY(adminBefore.contains(keep + QStringLiteral("|主-日结")));

    DatabaseSource source(old.db());
    const QStringList copied = run(target.db(), source, DataUpgrade::From::Backup, false);
    QVERIFY(copied.contains(QStringLiteral("t_UserDB")));
    // A backup's options row is not taken over, so the target keeps the CorpName 'Now' that is
    // checked further down.
    QVERIFY(!copied.contains(QStringLiteral("tReportTitle")));
    QCOMPARE(column(target.db(), adminRows), adminBefore);
    // Current existed in the target alone and has to be gone: operators are replaced, not merged.
    // The quote in O'Old must also come through the copy intact.
    QCOMPARE(column(target.db(), QStringLiteral("SELECT UserCode, Rights FROM t_UserDB WHERE UserCode <> '%1'").arg(admin)),
             QStringList({QStringLiteral("O'Old|主-工单管理")}));
    // The old set's text password is hashed in the same unit of work.
    const QString copiedPassword =
        target.db().scalar(QStringLiteral("SELECT PassWord FROM t_UserDB WHERE UserCode = 'O''Old'")).toString();
    // The source held the plain text pw, yet PW has to match: the letter case of an old password
    // does not count.
    QVERIFY(PasswordHash::matches(copiedPassword, QStringLiteral("PW")));
    // The old row's Id (6 and 7 there) is not carried over.
    const int oldId = old.db().scalar(QStringLiteral("SELECT Id FROM t_UserDB WHERE UserCode = 'O''Old'")).toInt();
    const int newId = target.db().scalar(QStringLiteral("SELECT Id FROM t_UserDB WHERE UserCode = 'O''Old'")).toInt();
    // Holds because the target numbers its rows itself; a copied Id would be equal here.
    QVERIFY(oldId != newId);
    QCOMPARE(column(target.db(), QStringLiteral("SELECT CorpName FROM tReportTitle")), QStringList({QStringLiteral("Now")}));
    QCOMPARE(column(target.db(), QStringLiteral("SELECT VIN FROM tVehicle")), QStringList({QStringLiteral("粤A1")}));
    // The test adds no warehouse to either database, yet exactly this one must be in the target
    // after the upgrade.
    QCOMPARE(column(target.db(), QStringLiteral("SELECT StorageNo, StorageName FROM tStorage")),
             QStringList({QStringLiteral("001|仓库1")}));
}

// The Access path: lines without numbers get 1, 2, 3 within each bill, and
// the options row is replaced (the set's own names kept), never doubled.
void TestDataUpgrade::accessLinesNumberedPerBill()
{
    QFETCH(QString, engine);
    ScratchDatabase target(engine, true);
    target.db().exec(QStringLiteral("INSERT INTO tReportTitle (DbName, AcctName, CorpName) VALUES ('Qel001', '本店', 'Now')"));
    TableSource source;
    // The name is in capitals although the target calls the table t_Indlt: source tables are
    // matched to the target's without regard to letter case.
    source.add(QStringLiteral("T_INDLT"), {QStringLiteral("Id"), QStringLiteral("BillNo"), QStringLiteral("ItemIndex"),
                                           QStringLiteral("ItemCode"), QStringLiteral("Qty")},
               {{1, "B2", QVariant(), "P1", "5.10"},
                {2, "B1", "7", "P2", "5.20"},
                {3, "B2", QVariant(), "P3", "1"},
                {4, "b1", "3", "P4", "2"}});
    source.add(QStringLiteral("tReportTitle"), {QStringLiteral("DbName"), QStringLiteral("AcctName"), QStringLiteral("CorpName"),
                                                QStringLiteral("Hgf")},
               {{"OldDb", "旧帐套", "Then", "0.16"}});
    // Two names that nothing is expected of: the run just has to get past them without throwing.
    source.add(QStringLiteral("V_Something"), {QStringLiteral("A")}, {{"1"}});
    source.add(QStringLiteral("NoSuchTable"), {QStringLiteral("A")}, {{"1"}});
    run(target.db(), source, DataUpgrade::From::Access, false);
    // Lines are numbered in source order within a bill, and B1 and b1 count as one bill. P1 is the
    // first line of B2 and gets 1, P2 the first of B1 and gets 1, P3 the second of B2 and gets 2,
    // P4 the second of B1 and gets 2. The 7 and 3 the source gave are dropped, while each line
    // keeps its own spelling of the bill number.
    QCOMPARE(column(target.db(), QStringLiteral("SELECT BillNo, ItemIndex, ItemCode FROM t_Indlt ORDER BY ItemCode")),
             QStringList({QStringLiteral("B2|1|P1"), QStringLiteral("B1|1|P2"), QStringLiteral("B2|2|P3"),
                          QStringLiteral("b1|2|P4")}));
    // 5.10 + 5.20 is compared as Money, so it does not matter whether an engine hands back 10.3 or
    // 10.30.
    QCOMPARE(Money::fromVariant(target.db().scalar(QStringLiteral("SELECT SUM(Qty) FROM t_Indlt WHERE ItemCode IN ('P1','P2')"))),
             *Money::parse(QStringLiteral("10.30")));
    // DbName and AcctName are the target's, CorpName is the source's. The list has one entry,
    // which also proves that no second options row was added.
    QCOMPARE(column(target.db(), QStringLiteral("SELECT DbName, AcctName, CorpName FROM tReportTitle")),
             QStringList({QStringLiteral("Qel001|本店|Then")}));
    QCOMPARE(Money::fromVariant(target.db().scalar(QStringLiteral("SELECT Hgf FROM tReportTitle"))),
             *Money::parse(QStringLiteral("0.16")));
}

void TestDataUpgrade::materialsFromStockOnce_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("access");
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" backup"))) << e << false;
        QTest::newRow(qPrintable(e + QStringLiteral(" access"))) << e << true;
    }
}

// The 2010 box: one material per code, however many warehouses hold it,
// and none for a code the catalogue has already.
void TestDataUpgrade::materialsFromStockOnce()
{
    QFETCH(QString, engine);
    QFETCH(bool, access);
    ScratchDatabase target(engine, true);
    target.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES ('P2', 'Kept')"));
    TableSource source;
    const QStringList cols = {QStringLiteral("ItemCode"), QStringLiteral("StorageNo"), QStringLiteral("ItemName"),
                              QStringLiteral("CostPrice")};
    // The source's own catalogue. OLD appears in neither expected list, so with the 2010 box these
    // rows must not be copied on either path.
    source.add(QStringLiteral("tMaterial"), {QStringLiteral("ItemCode"), QStringLiteral("ItemName")}, {{"OLD", "old list"}});
    // P1 and p1 are one code in two warehouses and must give a single material, spelt as in the
    // first row. P2 is the code the target's catalogue already has, under the name Kept.
    source.add(QStringLiteral("t_Stock"), cols,
               {{"P1", "S1", "Oil", "5.10"}, {"p1", "S2", "Oil", "5.20"}, {"P2", "S1", "Wax", "1"}, {"P3", "S1", "Gum", "2"}});
    run(target.db(), source, access ? DataUpgrade::From::Access : DataUpgrade::From::Backup, true);
    // On the Access path the old catalogue is emptied first, as its rows
    // come from the stock rows; the backup path leaves it alone.
    const QStringList expected = access ? QStringList{QStringLiteral("P1|Oil"), QStringLiteral("P2|Wax"), QStringLiteral("P3|Gum")}
                                        : QStringList{QStringLiteral("P1|Oil"), QStringLiteral("P2|Kept"), QStringLiteral("P3|Gum")};
    QCOMPARE(column(target.db(), QStringLiteral("SELECT ItemCode, ItemName FROM tMaterial ORDER BY ItemCode")), expected);
    // Merging codes concerns the catalogue alone: all four stock rows arrive, the one for p1
    // included.
    QCOMPARE(target.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock")).toInt(), 4);
}

// A row the target refuses (a stock row without a code) after several
// tables were emptied and filled: the whole upgrade is undone.
void TestDataUpgrade::failureLeavesTheTarget()
{
    QFETCH(QString, engine);
    ScratchDatabase target(engine, true);
    addUser(target.db(), QStringLiteral("Current"), QStringLiteral("主-日结"));
    target.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN) VALUES ('Mine')"));
    target.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, Qty) VALUES ('P1', 'S1', '10.30')"));
    const QString users = QStringLiteral("SELECT UserCode, Rights FROM t_UserDB ORDER BY Id");
    const QStringList usersBefore = column(target.db(), users);
    TableSource source;
    source.add(QStringLiteral("t_UserDB"), {QStringLiteral("UserCode")}, {{"New"}});
    source.add(QStringLiteral("tVehicle"), {QStringLiteral("VIN")}, {{"Theirs"}});
    // QVariant() stands for NULL, the missing item code that makes the target refuse the row.
    source.add(QStringLiteral("t_Stock"), {QStringLiteral("ItemCode"), QStringLiteral("StorageNo")}, {{QVariant(), "S1"}});
    {
        // The block ends the uncommitted transaction, so the checks below read the target as it is
        // after the rollback.
        Transaction tx(target.db());
        QVERIFY_THROWS_EXCEPTION(DbError, DataUpgrade(target.db(), DataUpgrade::From::Access, false).run(tx, source));
    }
    QCOMPARE(column(target.db(), users), usersBefore);
    // Guards the comparison above: the operator has to be in the list, or an empty table before
    // and after would pass.
    QVERIFY(usersBefore.contains(QStringLiteral("Current|主-日结")));
    QCOMPARE(column(target.db(), QStringLiteral("SELECT VIN FROM tVehicle")), QStringList({QStringLiteral("Mine")}));
    QCOMPARE(column(target.db(), QStringLiteral("SELECT ItemCode FROM t_Stock")), QStringList({QStringLiteral("P1")}));
}

void TestDataUpgrade::mdbExportOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QVariantList>>("rows");
    // Recorded from mdb-export 1.0 (its default CSV, dates as asked).
    QTest::newRow("texts, numbers, dates")
        << QByteArray("BillNo,ItemIndex,Qty,BillDate\n\"RK110503001\",1,5.1000,2011-05-03 00:00:00\n")
        << QStringList{"BillNo", "ItemIndex", "Qty", "BillDate"}
        << QList<QVariantList>{{"RK110503001", "1", "5.1000", "2011-05-03 00:00:00"}};
    // A field with nothing between the commas is NULL, while a quoted empty field is an empty
    // text. QString("") is empty but not null, so the expected row keeps that difference.
    QTest::newRow("NULL and empty text")
        << QByteArray("A,B,C\n,\"\",x\n") << QStringList{"A", "B", "C"}
        << QList<QVariantList>{{QVariant(), QString(""), "x"}};
    // Inside quotes a doubled quote stands for one, and neither a comma nor a line break ends the
    // field. The four lines of output are therefore a header and one row.
    QTest::newRow("quotes, commas and a line break in a text")
        << QByteArray("Remark,N\n\"say \"\"hi\"\", then, go\nnext line\",2\n")
        << QStringList{"Remark", "N"} << QList<QVariantList>{{"say \"hi\", then, go\nnext line", "2"}};
    QTest::newRow("Chinese text") << QByteArray("CName\n\"张三\"\n") << QStringList{"CName"}
                                  << QList<QVariantList>{{QString::fromUtf8("张三")}};
    // An empty table still tells its columns, so no rows is a valid result and not an error.
    QTest::newRow("header only") << QByteArray("A,B\n") << QStringList{"A", "B"} << QList<QVariantList>{};
    // One value under two columns: B is filled with NULL, so each row is as long as the header and
    // can be indexed by column.
    QTest::newRow("short row padded with NULL") << QByteArray("A,B\n1\n") << QStringList{"A", "B"}
                                                << QList<QVariantList>{{"1", QVariant()}};
}

void TestDataUpgrade::mdbExportOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, columns);
    QFETCH(QList<QVariantList>, rows);
    const SourceTable t = parseMdbExport(output);
    QCOMPARE(t.columns, columns);
    // Checked before the loops, which index t.rows by the expected row numbers and would run past
    // the end of a shorter result.
    QCOMPARE(t.rows.size(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            // Nullness is compared on its own because toString() gives the same empty text for
            // NULL and for "".
            QCOMPARE(t.rows[r][c].isNull(), rows[r][c].isNull());
            QCOMPARE(t.rows[r][c].toString(), rows[r][c].toString());
        }
}

void TestDataUpgrade::mdbExportRefusesBrokenOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    // The quote never closes, so the line break belongs to the text and the output ends inside a
    // field, as it would if cut off.
    QTest::newRow("open quote at the end") << QByteArray("A\n\"unfinished\n");
    // Two values under a single column: unlike a short row, this is refused, since the extra value
    // belongs to no column.
    QTest::newRow("row longer than the header") << QByteArray("A\n1,2\n");
}

void TestDataUpgrade::mdbExportRefusesBrokenOutput()
{
    QFETCH(QByteArray, output);
    QVERIFY_THROWS_EXCEPTION(DbError, parseMdbExport(output));
}

// A file mdbtools cannot read gives a clear error, never an empty source.
void TestDataUpgrade::unreadableAccessFile()
{
    // The folder and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.mdb"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an Access file");
    // Closing writes out the buffered bytes, so the reader finds the full text in the file.
    f.close();
    MdbFileSource source(file);
    // Creating the source does not throw; the error comes on first use. read() is checked as well,
    // because it has to fail by itself and not hand back an empty table.
    QVERIFY_THROWS_EXCEPTION(DbError, source.tables());
    QVERIFY_THROWS_EXCEPTION(DbError, source.read(QStringLiteral("t_Stock")));
}

QTEST_GUILESS_MAIN(TestDataUpgrade)
#include "tst_dataupgrade.moc"
