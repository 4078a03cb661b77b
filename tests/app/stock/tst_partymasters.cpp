/*
 * Checks the code rules of suppliers and warehouses and the search behind their pickers. A
 * supplier's code change has to reach the supplier, its purchase heads and its return heads
 * together or not at all, which supplierCodes makes visible as one text. New codes are checked
 * against the table of their own kind, and the search statements are run against a few stored rows
 * to see which codes come back. Each data row gets a fresh scratch database, filled by plain
 * inserts before the call under test.
 */
#include "app/stock/MasterError.h"
#include "app/stock/PartyMasters.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestPartyMasters : public QObject {
    Q_OBJECT
private slots:
    void supplierCodeChange_data();
    void supplierCodeChange();
    void newCodes_data();
    void newCodes();
    void pickerSearch_data();
    void pickerSearch();
};

namespace {

// Returns the first column of a query as one sorted, comma-joined text, so the engine's row order
// does not matter. No rows give an empty text.
QString column(Database &db, const QString &sql)
{
    QStringList out;
    SqlQuery q(db, sql);
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    out.sort();
    return out.join(QLatin1Char(','));
}

// Three lists parted by bars: suppliers, purchase heads, return heads. Codes keep their stored
// case, so a change that merely altered the case would show too.
QString supplierCodes(Database &db)
{
    return column(db, QStringLiteral("SELECT SCode FROM t_Supplier")) + QLatin1Char('|') +
           column(db, QStringLiteral("SELECT SCode FROM t_InMst")) + QLatin1Char('|') +
           column(db, QStringLiteral("SELECT SCode FROM t_InTMst"));
}

} // namespace

void TestPartyMasters::supplierCodeChange_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<bool>("failReturns"); // the return heads refuse the update
    QTest::addColumn<QString>("expected");  // codes of supplier|purchases|returns, or the refusal
    // The return head is stored as a1, unlike the other two tables, so a failed change must also
    // leave that spelling alone.
    const QString unchanged = QStringLiteral("A1,B1|A1,B1|a1");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("supplier, purchases and returns"))
            << QStringLiteral(" N1 ") << false << QStringLiteral("B1,N1|B1,N1|N1");
        // The supplier and the purchase heads accept the new code here, and the refusal comes from
        // the return heads; the first two must end up unchanged as well.
        engineRow(e, QStringLiteral("failure at the returns")) << QStringLiteral("N1") << true << unchanged;
        engineRow(e, QStringLiteral("empty")) << QString() << false << QStringLiteral("供应商号不能为空！");
        engineRow(e, QStringLiteral("taken, other case")) << QStringLiteral("b1") << false
                                                          << QStringLiteral("此供应商号已经存在，请重新修改！");
    }
}

void TestPartyMasters::supplierCodeChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, newCode);
    QFETCH(bool, failReturns);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    for (const char *code : {"A1", "B1"}) {
        db.exec(QStringLiteral("INSERT INTO t_Supplier (SCode, SName) VALUES (?, ?)"), {QString::fromLatin1(code), QStringLiteral("厂")});
        db.exec(QStringLiteral("INSERT INTO t_InMst (BillNo, SCode) VALUES (?, ?)"),
                {QStringLiteral("GJ") + QString::fromLatin1(code), QString::fromLatin1(code)});
    }
    // Written in lower case on purpose of the check: an exact comparison with A1 would leave this
    // head behind under the old code.
    db.exec(QStringLiteral("INSERT INTO t_InTMst (BillNo, SCode) VALUES ('GT1', 'a1')"));
    if (failReturns)
        failWritesTo(db, QStringLiteral("t_InTMst"));
    // The supplier to be renamed already has purchases, which must not stand in the way. The
    // lookup by a1 has to find the head stored under A1.
    QVERIFY(SupplierMaster(db).hasPurchases(QStringLiteral("a1")));

    QString got;
    try {
        Transaction tx(db);
        SupplierMaster(db).changeCode(tx, QStringLiteral("A1"), newCode);
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    } catch (const DbError &) {
    }
    // A success and a database error both arrive here with an empty text. The stored codes tell
    // them apart: B1,N1 after a change, A1,B1 after a failure.
    if (got.isEmpty())
        got = supplierCodes(db);
    QCOMPARE(got, expected);
}

void TestPartyMasters::newCodes_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("refusal");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("warehouse free")) << false << QStringLiteral("002") << QString();
        engineRow(e, QStringLiteral("warehouse taken")) << false << QStringLiteral("w01") << QStringLiteral("此仓库已经存在,请重新更改!");
        engineRow(e, QStringLiteral("supplier free")) << true << QStringLiteral("002") << QString();
        // The leading blank and the lower case must both be ignored for this to collide with W01.
        engineRow(e, QStringLiteral("supplier taken")) << true << QStringLiteral(" w01") << QStringLiteral("此供应商号已经存在,请重新更改!");
    }
}

// CheckCodeUnique of the warehouse and supplier editors (the code rule).
void TestPartyMasters::newCodes()
{
    QFETCH(QString, engine);
    QFETCH(bool, supplier);
    QFETCH(QString, code);
    QFETCH(QString, refusal);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // The same code is stored as a warehouse and as a supplier, so the message in the result shows
    // which of the two checks answered.
    db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W01', '总仓')"));
    db.exec(QStringLiteral("INSERT INTO t_Supplier (SCode, SName) VALUES ('W01', '厂')"));
    QString got;
    try {
        if (supplier)
            SupplierMaster(db).checkNewCode(code);
        else
            WarehouseMaster(db).checkNewCode(code);
    } catch (const MasterError &e) {
        got = e.message();
    }
    QCOMPARE(got, refusal);
}

void TestPartyMasters::pickerSearch_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("kind"); // storage, supplier, client
    // Code, name and a third field, which is the remark for warehouses and the contact for
    // suppliers and customers. An empty entry sets no condition.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("warehouses, nothing typed")) << "storage" << QStringList{"", "", ""} << "W01,W02";
        engineRow(e, QStringLiteral("warehouse name fragment")) << "storage" << QStringList{"", "配件", ""} << "W02";
        engineRow(e, QStringLiteral("warehouse code, other case")) << "storage" << QStringList{"w0", "", ""} << "W01,W02";
        // The typed quote must reach the database as data. Pasted into the SQL text it would end
        // the string literal early; here it finds O'Neil, in the other case.
        engineRow(e, QStringLiteral("supplier with a quote")) << "supplier" << QStringList{"", "o'", ""} << "S'1";
        // No stored code contains a percent sign, so nothing may be found. Taken as a LIKE
        // wildcard it would return both suppliers.
        engineRow(e, QStringLiteral("supplier percent literal")) << "supplier" << QStringList{"%", "", ""} << "";
        engineRow(e, QStringLiteral("supplier by contact")) << "supplier" << QStringList{"", "", "王"} << "S2";
        engineRow(e, QStringLiteral("customer code")) << "client" << QStringList{"c", "", ""} << "C1";
    }
}

void TestPartyMasters::pickerSearch()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QStringList, typed);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName, Remark) VALUES ('W01', '总仓', ''), ('W02', '配件仓', '')"));
    // The doubled quotes are SQL escapes: the stored values are S'1 and O'Neil.
    db.exec(QStringLiteral("INSERT INTO t_Supplier (SCode, SName, Linkmen) VALUES ('S''1', 'O''Neil', '李'), ('S2', '厂', '王')"));
    db.exec(QStringLiteral("INSERT INTO t_Client (CCode, CName, Linkmen) VALUES ('C1', '张', '')"));
    BoundStatement st;
    QString codeColumn;
    if (kind == QLatin1String("storage")) {
        // The warehouse search names its columns here, paired with the typed texts; the party
        // kinds below bring their own columns and take the three texts in order.
        st = masterSearch(QStringLiteral("tStorage"), {{"StorageNo", typed[0]}, {"StorageName", typed[1]}, {"Remark", typed[2]}},
                          db.dialect());
        codeColumn = QStringLiteral("StorageNo");
    } else {
        // Whatever is neither storage nor supplier is searched as a customer.
        const PartyPickerKind &k = kind == QLatin1String("supplier") ? PartyPickerKind::supplier() : PartyPickerKind::outClient();
        st = k.search(typed[0], typed[1], typed[2], db.dialect());
        codeColumn = k.codeColumn;
    }
    SqlQuery q(db, st.sql);
    // The statement carries its values separately, and they must be bound in the order in which
    // the search placed them.
    q.exec(st.values);
    QStringList codes;
    while (q.next())
        codes << q.value(codeColumn).toString();
    // Sorted because the test fixes which rows are found and not their order.
    codes.sort();
    QCOMPARE(codes.join(QLatin1Char(',')), expected);
}

QTEST_GUILESS_MAIN(TestPartyMasters)
#include "tst_partymasters.moc"
