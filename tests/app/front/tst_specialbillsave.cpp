/*
 * Saves, refuses and deletes special bills through SettlementBillService on a scratch database,
 * then reads the tables back with SQL. A special bill keeps its head in t_RctOtherMst, its
 * services in t_RctOtherDlt and its materials in t_RctOtherDlt2. Each test builds its own Fixture
 * for the engine named in its data row. Fixture::save() copies the stored number and head id back
 * into the bill, and a second save or a remove() relies on them. untouched() is read before and
 * after to show that the other tables kept their state.
 */
#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestSpecialBillSave : public QObject {
    Q_OBJECT
private slots:
    void savesOnlyItsOwnRows_data() { addEngineRows(); }
    void savesOnlyItsOwnRows();
    void checks_data();
    void checks();
    void unpaidMaterialsAtZero_data();
    void unpaidMaterialsAtZero();
    void deleteRemovesAllRows_data() { addEngineRows(); }
    void deleteRemovesAllRows();
    void receiptsAndDelete_data() { addEngineRows(); }
    void receiptsAndDelete();
};

namespace {

struct Fixture {
    // The settings must be filled before the service is made, since its constructor takes them.
    // The day callback captures this, so a Fixture must stay where it was built. service is
    // declared last and therefore destroyed first, while the database it works on still exists.
    explicit Fixture(const QString &engine) : scratch(engine, true)
    {
        addBillFixture(scratch.db());
        // Stock booking and a points rate are switched on so that a special bill has to skip them
        // by its kind, not because they are off.
        settings.bookStock = true;
        settings.pointsRate = m("0.1");
        service = std::make_unique<SettlementBillService>(scratch.db(), DocumentContext{kShop, [this] { return day; }},
                                                          settings);
    }
    Database &db() { return scratch.db(); }
    DocumentSaveResult save(SettlementBill &b)
    {
        // A refused save throws here, so the bill keeps the number and head id it had.
        const DocumentSaveResult r = service->save(BillKind::special(), b);
        b.openBillNo = r.billNo;
        b.openHeadId = r.headId;
        b.head.set("BillNo", r.billNo);
        return r;
    }
    // Everything a special bill must leave alone, as one text.
    QString untouched()
    {
        // specialBill() carries a LinkMen and a Model, so writing either one through to tVehicle
        // or as a new t_Model row would change this text.
        return bookedState(db()) + '|' + columnOf(db(), "SELECT LinkMen FROM tVehicle").join(',') + '|' +
               db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toString() + '|' +
               db().scalar("SELECT COUNT(*) FROM t_Model").toString();
    }
    ScratchDatabase scratch;
    BillSaveSettings settings;
    QDate day{2024, 3, 9};
    std::unique_ptr<SettlementBillService> service;
};

// A special bill with a card number typed in (it takes none), a gifted and
// a paid service and two materials.
SettlementBill specialBill()
{
    // The total matches the lines: 0 for the gifted S1, 45.10 for S2, 2 x 15 for M1 and 1 x 25.20
    // for M2 make 100.30.
    SettlementBill b = newBill(QStringLiteral("C1"), "100.30");
    b.storageNo.clear();
    b.storageName.clear();
    b.head.set("IsSettle", 0);
    b.head.set("Model", "宝马");
    b.head.set("LinkMen", "赵六");
    b.head.set("ClientType", "个人");
    b.services << serviceLine("S1", "赠送", "0") << serviceLine("S2", "客付", "45.10");
    b.materials << materialLine("M1", "2", "15") << materialLine("M2", "1", "25.20");
    return b;
}

} // namespace

void TestSpecialBillSave::savesOnlyItsOwnRows()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // Numbers continue from the bill's own table: after TW240309007 the next one for 9 March 2024
    // is TW240309008. The 010 in t_ReceptionMst must not count.
    f.db().exec("INSERT INTO t_RctOtherMst (BillNo) VALUES ('TW240309007')");
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo) VALUES ('WX240309010')");
    // Read after the seed rows are in, because the t_ReceptionMst row is part of the compared
    // text.
    const QString before = f.untouched();
    SettlementBill b = specialBill();
    QCOMPARE(f.save(b).billNo, QStringLiteral("TW240309008"));
    // The second save must replace the lines under the same number. The detail queries below have
    // no BillNo filter, so doubled lines or a second bill would show up in them.
    f.save(b);
    QCOMPARE(f.untouched(), before);
    QCOMPARE(columnOf(f.db(), "SELECT BillNo || ':' || ClientType || ':' || ShopNo FROM t_RctOtherMst "
                              "WHERE BillNo = 'TW240309008'"),
             QStringList{"TW240309008:个人:01"});
    QCOMPARE(columnOf(f.db(), "SELECT ItemIndex || ':' || SItemCode || ':' || PayType FROM t_RctOtherDlt ORDER BY ItemIndex"),
             QStringList({"1:S1:赠送", "2:S2:客付"}));
    QCOMPARE(columnOf(f.db(), "SELECT ItemIndex || ':' || ItemCode FROM t_RctOtherDlt2 ORDER BY ItemIndex"),
             QStringList({"1:M1", "2:M2"}));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_RctOtherMst WHERE BillNo = 'TW240309008'")),
             m("100.30"));
    // Two materials were saved with bookStock on, and still no stock movement may exist.
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM tGsInOutDlt").toInt(), 0);
}

void TestSpecialBillSave::checks_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("message");
    // "material", "service" and "taken" select a case in checks(); any other value is the name of
    // a head field to blank, as with INtime.
    for (const QString &e : engines()) {
        engineRow(e, "no INtime") << "INtime" << "进厂日期不能为空";
        engineRow(e, "material without code, services fine") << "material" << "配件编码不能为空!";
        engineRow(e, "service without code") << "service" << "项目编码不能为空!";
        engineRow(e, "typed number of another special bill") << "taken" << "此单已存在!";
    }
}

void TestSpecialBillSave::checks()
{
    QFETCH(QString, engine);
    QFETCH(QString, broken);
    QFETCH(QString, message);
    Fixture f(engine);
    // This is the number the "taken" case collides with, and also the one head row that must
    // remain after every refusal.
    f.db().exec("INSERT INTO t_RctOtherMst (BillNo) VALUES ('TW240301001')");
    SettlementBill b = specialBill();
    // The second line is broken, so the check has to look past a valid first one. A code of a
    // single blank counts as empty, and the typed number differs from the stored one in case only.
    if (broken == "material")
        b.materials[1].set("ItemCode", QString());
    else if (broken == "service")
        b.services[1].set("SItemCode", " ");
    else if (broken == "taken")
        b.head.set("BillNo", "tw240301001");
    else
        b.head.set(broken, QString());
    try {
        f.save(b);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), message);
    }
    // Nothing written, not even the head.
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherMst").toInt(), 1);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherDlt").toInt(), 0);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherDlt2").toInt(), 0);
}

void TestSpecialBillSave::unpaidMaterialsAtZero_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("payType");
    QTest::addColumn<QString>("stored");
    // Lines paid as 自用 or 赠送 are stored with price and amount 0. 客付 and an empty pay type keep
    // theirs: 2 x 15.10 gives 15.10/30.20.
    for (const QString &e : engines()) {
        engineRow(e, "自用") << "自用" << "0.00/0.00";
        engineRow(e, "赠送") << "赠送" << "0.00/0.00";
        engineRow(e, "客付") << "客付" << "15.10/30.20";
        engineRow(e, "empty") << "" << "15.10/30.20";
    }
}

void TestSpecialBillSave::unpaidMaterialsAtZero()
{
    QFETCH(QString, engine);
    QFETCH(QString, payType);
    QFETCH(QString, stored);
    Fixture f(engine);
    SettlementBill b = specialBill();
    b.materials = {materialLine("M1", "2", "15.10")};
    b.materials[0].set("PayType", payType);
    f.save(b);
    SqlQuery q(f.db(), "SELECT Price, Amount FROM t_RctOtherDlt2");
    // Must be set before exec(), as it does not affect a result already fetched. It keeps the
    // driver from passing decimals through a double.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)).toFixed(2) + '/' + Money::fromVariant(q.value(1)).toFixed(2), stored);
}

void TestSpecialBillSave::deleteRemovesAllRows()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    const QString before = f.untouched();
    SettlementBill b = specialBill();
    f.save(b);
    {
        // remove() works inside the caller's transaction, so nothing is final until commit(). The
        // block ends the transaction before the checks read the tables.
        Transaction tx(f.db());
        f.service->remove(tx, BillKind::special(), b.openBillNo, b.openHeadId);
        tx.commit();
    }
    QCOMPARE(f.untouched(), before);
    for (const char *t : {"t_RctOtherMst", "t_RctOtherDlt", "t_RctOtherDlt2"})
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0);
}

// Receipts of a special bill book on its own head; a delete gives its card
// payments back and removes its receipts.
void TestSpecialBillSave::receiptsAndDelete()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = specialBill();
    f.save(b);
    ReceiptService receipts(f.db(), kShop);
    // Records one receipt on the saved bill, with the amount given both as typed text and as
    // Money.
    const auto pay = [&](const QString &kind, const QString &card, const char *amount) {
        ReceiptEntry e;
        e.billNo = b.openBillNo;
        e.amountText = QString::fromLatin1(amount);
        e.payKind = kind;
        e.cardNo = card;
        e.date = QDate(2024, 3, 9);
        receipts.record(BillKind::special(), e, m(amount), false);
    };
    // 50.10 in cash and 20.20 by card make 70.30 received on the head. Only the card part lowers
    // C1, from 500 to 479.80.
    pay(QStringLiteral("现金"), QString(), "50.10");
    pay(QStringLiteral("卡付"), QStringLiteral("C1"), "20.20");
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_RctOtherMst")), m("70.30"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("479.80"));
    // A settlement bill of the same number is not touched.
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 0);
    {
        Transaction tx(f.db());
        f.service->remove(tx, BillKind::special(), b.openBillNo, b.openHeadId);
        tx.commit();
    }
    // The 20.20 is back on the card, and the cash receipt adds nothing to it.
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("500"));
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt(), 0);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherMst").toInt(), 0);
}

// No test opens a window, so the main without a GUI is enough.
QTEST_GUILESS_MAIN(TestSpecialBillSave)
#include "tst_specialbillsave.moc"
