/*
 * Saves and deletes bills through SettlementBillService and checks what that books on cards,
 * points, stock and the journal. Fixture holds the service, its settings and the day its clock
 * reports; its save() writes the number and head ID back into the bill, so the next save counts as
 * a re-save of the same bill. Tests change the bill, the settings, the day or the tables between
 * two saves and compare bookedState(), a text of the bookings, with an expected string or an
 * earlier copy. Failing saves are called on the service directly and must leave that text
 * unchanged.
 */
#include "app/front/SettlementBillService.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestSettlementBillSave : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void checks_data();
    void checks();
    void servicesOnlyWithoutWarehouse_data() { addEngineRows(); }
    void servicesOnlyWithoutWarehouse();
    void resaveUnchangedKeepsBookings_data() { addEngineRows(); }
    void resaveUnchangedKeepsBookings();
    void cardChangedOnStoredBill_data() { addEngineRows(); }
    void cardChangedOnStoredBill();
    void giftedLineWithoutUse_data() { addEngineRows(); }
    void giftedLineWithoutUse();
    void giftedServiceEditedMeanwhile_data();
    void giftedServiceEditedMeanwhile();
    void stockSwitch_data();
    void stockSwitch();
    void missingStockRowGoesNegative_data() { addEngineRows(); }
    void missingStockRowGoesNegative();
    void settleDateSetOnce_data() { addEngineRows(); }
    void settleDateSetOnce();
    void pointsSpentMeanwhileRefuse_data() { addEngineRows(); }
    void pointsSpentMeanwhileRefuse();
    void failureAtLastStepChangesNothing_data() { addEngineRows(); }
    void failureAtLastStepChangesNothing();
    void lookupsAndVehicle_data() { addEngineRows(); }
    void lookupsAndVehicle();
    void deleteReverses_data() { addEngineRows(); }
    void deleteReverses();
    void deletedMeanwhileSavedAsNew_data() { addEngineRows(); }
    void deletedMeanwhileSavedAsNew();
};

namespace {

// The service's clock reads day through this, so a test moves to another date just by assigning
// f.day. For the same reason a Fixture must not be copied or moved: the lambda would still point
// at the old object.
struct Fixture {
    explicit Fixture(const QString &engine, bool stock = true, const char *rate = "0.1")
        : scratch(engine, true)
    {
        addBillFixture(scratch.db());
        // Settings are filled in before the service is built with them. A test that changes them
        // later passes them on with setSettings().
        settings.bookStock = stock;
        settings.pointsRate = m(rate);
        service = std::make_unique<SettlementBillService>(scratch.db(), DocumentContext{kShop, [this] { return day; }},
                                                          settings);
    }
    Database &db() { return scratch.db(); }
    // Saves and keeps the number and ID as the editor does.
    DocumentSaveResult save(SettlementBill &b)
    {
        const DocumentSaveResult r = service->save(BillKind::standard(), b);
        // openBillNo and openHeadId together identify the stored bill on the next save or delete;
        // deletedMeanwhileSavedAsNew() shows why the number alone will not do.
        b.openBillNo = r.billNo;
        b.openHeadId = r.headId;
        b.head.set("BillNo", r.billNo);
        return r;
    }
    ScratchDatabase scratch;
    BillSaveSettings settings;
    QDate day{2024, 3, 9};
    std::unique_ptr<SettlementBillService> service;
};

// A bill with the card, a gifted and a paid service and two materials.
SettlementBill fullBill(const QString &card = QStringLiteral("C1"))
{
    // The total given here matches the lines: 0 for the gifted S1, 45.10 for S2, 2 x 15 = 30 for
    // M1 and 25.20 for M2 make 100.30. At the default rate of 0.1 that is 10.03 points.
    SettlementBill b = newBill(card, "100.30");
    b.services << serviceLine("S1", "赠送", "0") << serviceLine("S2", "客付", "45.10");
    b.materials << materialLine("M1", "2", "15") << materialLine("M2", "1", "25.20");
    return b;
}

} // namespace

void TestSettlementBillSave::numbers_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // A number is WX, the clock's day as yymmdd and a counter. The counter goes on from the
        // highest WX number of that day, whichever shop stored it, and starts at 001 when there is
        // none. After 999 it grows to a fourth digit instead of starting over.
        engineRow(e, "first of the day, by the clock not BillDate") << QStringList{"WX240308005"} << "WX240309001";
        engineRow(e, "018 after 017 of another shop") << QStringList{"WX240309017"} << "WX240309018";
        engineRow(e, "KX not counted") << QStringList{"KX240309020", "WX240309002"} << "WX240309003";
        engineRow(e, "past 999") << QStringList{"WX240309999"} << "WX2403091000";
    }
}

void TestSettlementBillSave::numbers()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    Fixture f(engine);
    for (const QString &no : stored)
        f.db().exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, ShopNo) VALUES (?, '02')"), {no});
    // A bill without card, amount or lines is enough to be given a number.
    SettlementBill b = newBill(QString(), "0");
    QCOMPARE(f.save(b).billNo, expected);
}

void TestSettlementBillSave::checks_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    for (const QString &e : engines()) {
        engineRow(e, "no INtime") << "INtime" << "进厂日期不能为空" << 0;
        engineRow(e, "no BillDate") << "BillDate" << "日期不能为空" << 0;
        engineRow(e, "no warehouse, material lines") << "warehouse" << "仓库编码不能为空!!" << 0;
        // An empty message is still a refusal: the save throws, but there is nothing to show the
        // user.
        engineRow(e, "no number: silent") << "BillNo" << "" << 0;
        engineRow(e, "typed number of another bill") << "taken" << "此单已存在!" << 0;
        engineRow(e, "second material without code") << "material" << "材料编码不能为空!" << 2;
        engineRow(e, "service without code") << "service" << "项目编码不能为空!" << 1;
        // A part code the window's check let by: the save itself refuses it
        // before the stock or the journal look it up, naming the field.
        engineRow(e, "NUL in a part's code") << "code M␀1" << "存盘失败！\n“材料编号”含有不能保存的空字符(NUL)" << 0;
        engineRow(e, "half a surrogate pair in a part's code")
            << QStringLiteral("code M") + QChar(0xDC00) << "存盘失败！\n“材料编号”含有不能保存的无效字符(不成对的代理项)" << 0;
        engineRow(e, "part code longer than its column")
            << "code " + QString(31, QLatin1Char('M')) << "存盘失败！\n“材料编号”太长: 最多 30 个字符,现有 31 个" << 0;
        engineRow(e, "customer name longer than its column")
            << "name " + QString(101, QChar(u'张')) << "存盘失败！\n“客户名称”太长: 最多 100 个字符,现有 101 个" << 0;
    }
}

void TestSettlementBillSave::checks()
{
    QFETCH(QString, engine);
    QFETCH(QString, broken);
    QFETCH(QString, message);
    QFETCH(int, line);
    Fixture f(engine);
    // The bill that the "taken" row collides with. It is also why the count after the refusal is
    // 1, not 0.
    f.db().exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo) VALUES ('WX240301001')"));
    SettlementBill b = fullBill();
    if (broken == "warehouse") {
        // A blank counts as empty, for the warehouse here and for the material code below.
        b.storageNo = " ";
    } else if (broken == "taken") {
        // Typed in lower case, it still collides with the stored number, and the error's billNo()
        // gives back the stored spelling.
        b.head.set("BillNo", "wx240301001");
    } else if (broken == "material") {
        b.materials[1].set("ItemCode", " ");
    } else if (broken == "service") {
        b.services[0].set("SItemCode", QString());
    } else if (broken.startsWith("code ")) {
        // mid(5) drops the five characters of "code ", as it does for "name " below. The visible
        // mark is turned into a real NUL here, since one inside the row's char literal would have
        // ended the text.
        b.materials[1].set("ItemCode", broken.mid(5).replace(QChar(u'␀'), QChar(0)));
    } else if (broken.startsWith("name ")) {
        b.head.set("CName", broken.mid(5));
    } else {
        // For the remaining rows the text in broken is itself the name of the head field to empty.
        b.head.set(broken, QString());
    }
    const QString before = bookedState(f.db());
    try {
        f.service->save(BillKind::standard(), b);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.line(), line);
        if (broken == "taken")
            QCOMPARE(e.billNo(), QStringLiteral("WX240301001"));
    }
    // A refused save may not leave a use, points, stock or a journal row behind, nor a head row.
    QCOMPARE(bookedState(f.db()), before);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 1);
    if (broken == "material") // lines before the refused one keep their position
        QCOMPARE(b.materials[0].value("ItemIndex").toInt(), 1);
}

// Only a material line needs the warehouse: a bill of services alone (a
// gifted use) is saved without one, and saved again as it is reopened
// (no warehouse) with its bookings as they were.
void TestSettlementBillSave::servicesOnlyWithoutWarehouse()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = newBill(QStringLiteral("C1"), "0");
    b.storageNo.clear();
    b.storageName.clear();
    b.services << serviceLine("S1", "赠送", "0");
    // How the text reads: C1 has 2 uses left and 1 taken, C2 has 3 and 0; then the points of the
    // two cards; then M1's stock, still 10; then the journal's quantity, where "-" means no rows.
    const QString booked = QStringLiteral("C1:2/1,C2:3/0 0.0000 0.0000 | 10.0000 | -");
    QCOMPARE(f.save(b).billNo, QStringLiteral("WX240309001"));
    QCOMPARE(bookedState(f.db()), booked);
    QCOMPARE(f.save(b).billNo, QStringLiteral("WX240309001"));
    QCOMPARE(bookedState(f.db()), booked);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 1);
}

void TestSettlementBillSave::resaveUnchangedKeepsBookings()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = fullBill();
    f.save(b);
    // One use taken, 10.03 points (100.30 x 0.1), stock 10 - 2, journal 3.
    const QString first = bookedState(f.db());
    QCOMPARE(first, QStringLiteral("C1:2/1,C2:3/0 10.0300 0.0000 | 8.0000 | 3.0000"));
    // The re-save falls on the next day, yet the bill keeps the number of the day it was first
    // stored.
    f.day = QDate(2024, 3, 10);
    QCOMPARE(f.save(b).billNo, QStringLiteral("WX240309001"));
    // Booking a second time without taking back the first would give 1/2 uses, 20.06 points and a
    // stock of 6.
    QCOMPARE(bookedState(f.db()), first);
    // GiftTaken records on the line whether a use really came off the card: 1 for the gifted S1, 0
    // for the paid S2. A later save or delete depends on it to know what to give back.
    QCOMPARE(columnOf(f.db(), "SELECT GiftTaken FROM t_ReceptionDlt ORDER BY ItemIndex"), QStringList({"1", "0"}));
    QCOMPARE(columnOf(f.db(), "SELECT ItemIndex FROM t_ReceptionDlt2 ORDER BY ItemIndex"), QStringList({"1", "2"}));
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 1);
}

void TestSettlementBillSave::cardChangedOnStoredBill()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = fullBill("C1");
    f.save(b);
    b.head.set("CardNo", "C2");
    b.head.set("TotalAmount", m("50.20").toVariant());
    f.save(b);
    // C1 gets its use and its 10.03 points back, and C2 pays instead: one use and 50.20 x 0.1 =
    // 5.02 points. Stock and journal stay as they were because the materials did not change.
    QCOMPARE(bookedState(f.db()), QStringLiteral("C1:3/0,C2:2/1 0.0000 5.0200 | 8.0000 | 3.0000"));
    // And the points are taken back as they were booked, at a new rate too.
    f.settings.pointsRate = m("0.2");
    f.service->setSettings(f.settings);
    // Without a card everything goes back. C2 held 5.02 points; working the old amount out again
    // at 0.2 would ask for 10.04.
    b.head.set("CardNo", QString());
    f.save(b);
    QCOMPARE(bookedState(f.db()), QStringLiteral("C1:3/0,C2:3/0 0.0000 0.0000 | 8.0000 | 3.0000"));
    // The S1 line is still on the bill, but with no card there is no use to take, so its mark
    // falls back to 0.
    QCOMPARE(columnOf(f.db(), "SELECT GiftTaken FROM t_ReceptionDlt ORDER BY ItemIndex"), QStringList({"0", "0"}));
}

void TestSettlementBillSave::giftedLineWithoutUse()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = newBill("C1", "0");
    // S0 is on the card with no uses left, and S9 is not on the card at all. Neither stops the
    // save.
    b.services << serviceLine("S0", "赠送", "0") << serviceLine("S9", "赠送", "0");
    f.save(b);
    // Saved a second time to show that a line which took no use gives none back either.
    f.save(b);
    QCOMPARE(columnOf(f.db(), "SELECT PayType || GiftTaken FROM t_ReceptionDlt ORDER BY ItemIndex"),
             QStringList({"赠送0", "赠送0"}));
    // The rows are S0 and S1 in code order. S0 stays at 0/0 instead of going below zero, and S1 is
    // untouched.
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' ORDER BY SItemCode"),
             QStringList({"0/0", "3/0"}));
}

// 修改赠次 removed the card's service, or reset its counts, after a bill
// took a use of it: the bill can still be saved again or deleted; a use
// goes back only to a service that still shows it used.
void TestSettlementBillSave::giftedServiceEditedMeanwhile_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("uses");  // C1's S1 afterwards: STime/SYTime, "none"
    QTest::addColumn<QString>("taken"); // GiftTaken of the lines after the re-save
    for (const QString &e : engines()) {
        // With the card's row gone there is nowhere to return the use and none to take again, so
        // both marks end at 0.
        engineRow(e, "removed, saved again") << "DELETE FROM t_CardTime" << false << "none" << "0,0";
        engineRow(e, "removed, deleted") << "DELETE FROM t_CardTime" << true << "none" << "";
        // The re-saved bill takes one of the uses the card holds now.
        engineRow(e, "reset, saved again") << "UPDATE t_CardTime SET SZTime = 3, STime = 3, SYTime = 0" << false
                                           << "2/1" << "1,0";
        // After the reset SYTime is 0, so the card no longer shows the use as taken. Returning it
        // anyway would leave 4 uses where the card was sold 3.
        engineRow(e, "reset, deleted") << "UPDATE t_CardTime SET SZTime = 3, STime = 3, SYTime = 0" << true << "3/0"
                                       << "";
    }
}

void TestSettlementBillSave::giftedServiceEditedMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, edit);
    QFETCH(bool, remove);
    QFETCH(QString, uses);
    QFETCH(QString, taken);
    Fixture f(engine);
    SettlementBill b = fullBill();
    f.save(b);
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT AddVal FROM t_Card WHERE CardNo = 'C1'")), m("10.03"));
    // Only C1's S1 is edited, behind the back of the bill that has already taken a use of it. The
    // points are left alone, so they must still follow the bill as usual.
    f.db().exec(edit + QStringLiteral(" WHERE CardNo = 'C1' AND SItemCode = 'S1'"));
    if (remove) {
        // remove() works inside the caller's transaction, so nothing lasts until the commit here.
        Transaction tx(f.db());
        f.service->remove(tx, BillKind::standard(), b.openBillNo, b.openHeadId);
        tx.commit();
    } else {
        QCOMPARE(f.save(b).billNo, QStringLiteral("WX240309001"));
    }
    const QStringList left =
        columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'");
    // No row at all means the service was removed from the card, which is a different result from
    // a row with 0 uses.
    QCOMPARE(left.isEmpty() ? QStringLiteral("none") : left.join(','), uses);
    QCOMPARE(columnOf(f.db(), "SELECT GiftTaken FROM t_ReceptionDlt ORDER BY ItemIndex").join(','), taken);
    // Points do not depend on the gifted service: the re-saved bill keeps its 10.03, and the
    // deleted one gives them back in full.
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT AddVal FROM t_Card WHERE CardNo = 'C1'")),
             remove ? Money() : m("10.03"));
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), remove ? 0 : 1);
}

void TestSettlementBillSave::stockSwitch_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("firstOn");
    QTest::addColumn<bool>("secondOn");
    QTest::addColumn<QString>("afterFirst");
    QTest::addColumn<QString>("afterSecond");
    for (const QString &e : engines()) {
        // M1 starts at 10 and the bill takes 2, then 3. What the first save took is returned
        // before the new quantity comes off: 8 + 2 - 3 = 7.
        engineRow(e, "on, re-saved with 3") << true << true << "8.0000" << "7.0000";
        engineRow(e, "off: journal only") << false << false << "10.0000" << "10.0000";
        // What goes back depends on what the earlier save did, not on the switch as it is now.
        // Here the 2 are returned and nothing is taken, which gives 10. In the next row nothing
        // was taken before, so 10 - 3 = 7; returning 2 by mistake would give 9.
        engineRow(e, "on, then re-saved after the switch went off") << true << false << "8.0000" << "10.0000";
        engineRow(e, "off, then re-saved after the switch went on") << false << true << "10.0000" << "7.0000";
    }
}

void TestSettlementBillSave::stockSwitch()
{
    QFETCH(QString, engine);
    QFETCH(bool, firstOn);
    QFETCH(bool, secondOn);
    QFETCH(QString, afterFirst);
    QFETCH(QString, afterSecond);
    Fixture f(engine, firstOn);
    SettlementBill b = newBill(QString(), "30");
    b.materials << materialLine("M1", "2", "15");
    f.save(b);
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Qty FROM t_Stock WHERE ItemCode = 'M1'")).toString(), afterFirst);
    f.settings.bookStock = secondOn;
    f.service->setSettings(f.settings);
    b.materials[0].set("Qty", m("3").toVariant());
    f.save(b);
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Qty FROM t_Stock WHERE ItemCode = 'M1'")).toString(), afterSecond);
    // One journal row after two saves, with the switch on or off: the re-save replaces the bill's
    // row instead of adding another.
    QCOMPARE(columnOf(f.db(), "SELECT OpType || ':' || Brief FROM tGsInOutDlt"),
             QStringList{"维修出仓:维修用料【材料M1】给【张三】车号:粤A1:"});
    // 3 x 12.34, the warehouse's cost for the new quantity, not the selling price of 15.
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT OutCostSum FROM tGsInOutDlt")), m("37.02"));
}

void TestSettlementBillSave::missingStockRowGoesNegative()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = newBill(QString(), "30");
    // M9 has no stock row in the warehouse. The save creates one for W1 and shop 01 and lets it go
    // below zero: 0 - 2.5 = -2.5, with no cost known.
    b.materials << materialLine("M9", "2.5", "15");
    f.save(b);
    QCOMPARE(columnOf(f.db(), "SELECT StorageNo || ':' || ShopNo FROM t_Stock WHERE ItemCode = 'M9'"),
             QStringList{"W1:01"});
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Qty FROM t_Stock WHERE ItemCode = 'M9'")), m("-2.5"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT CostPrice FROM t_Stock WHERE ItemCode = 'M9'")), Money());
}

void TestSettlementBillSave::settleDateSetOnce()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = newBill(QString(), "0");
    // An unsettled bill is stored with no settle date at all.
    b.head.set("IsSettle", 0);
    f.save(b);
    QVERIFY(f.db().scalar("SELECT SettleDate FROM t_ReceptionMst").isNull());
    f.day = QDate(2024, 3, 12);
    // The flag may also arrive as the text True, which has to count as settled just like a number.
    b.head.set("IsSettle", QStringLiteral("True"));
    f.save(b);
    f.day = QDate(2024, 3, 15);
    f.save(b);
    // Settled on the 12th and saved again on the 15th: the first settle date stays, and so does
    // the number from the 9th.
    QCOMPARE(dateTimeOf(f.db().scalar("SELECT SettleDate FROM t_ReceptionMst")).date(), QDate(2024, 3, 12));
    QCOMPARE(f.db().scalar("SELECT BillNo FROM t_ReceptionMst").toString(), QStringLiteral("WX240309001"));
}

void TestSettlementBillSave::pointsSpentMeanwhileRefuse()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = fullBill();
    f.save(b);
    f.db().exec("UPDATE t_Card SET AddVal = 4 WHERE CardNo = 'C1'"); // spent on gifts
    const QString before = bookedState(f.db());
    // Taking back 10.03 - 5.02 = 5.01 of 4: refused, nothing changes.
    b.head.set("TotalAmount", m("50.20").toVariant());
    try {
        f.service->save(BillKind::standard(), b);
        QFAIL("saved");
    } catch (const BillError &e) {
        // The refusal names the card check, so a caller can tell it from other failures without
        // reading the message.
        QCOMPARE(e.check(), BillError::Check::Card);
        QVERIFY2(e.message().contains("积分"), qPrintable(e.message()));
    }
    QCOMPARE(bookedState(f.db()), before);
    // The head row also keeps its old amount, so the bill and the points booked for it still
    // agree.
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_ReceptionMst")), m("100.30"));
    // A re-save that takes back less than the card holds goes through.
    b.head.set("TotalAmount", m("70.20").toVariant());
    // 70.20 earns 7.02 points, so 10.03 - 7.02 = 3.01 come off the 4 left, leaving 0.99. Only the
    // difference is tested against the card: taking back the whole 10.03 first would be refused
    // here too.
    f.save(b);
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT AddVal FROM t_Card WHERE CardNo = 'C1'")), m("0.99"));
}

void TestSettlementBillSave::failureAtLastStepChangesNothing()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = fullBill();
    b.head.set("Model", "宝马");
    f.save(b);
    // Covers bookings, head, both kinds of lines, vehicle and look-up lists, so a write that
    // outlives the failed save shows up wherever it was made.
    const auto snapshot = [&] {
        return bookedState(f.db()) + QLatin1Char('|') +
               columnOf(f.db(), "SELECT BillNo || ':' || CAST(TotalAmount AS VARCHAR(30)) FROM t_ReceptionMst").join(',') +
               QLatin1Char('|') + columnOf(f.db(), "SELECT SItemCode FROM t_ReceptionDlt ORDER BY ItemIndex").join(',') +
               QLatin1Char('|') + columnOf(f.db(), "SELECT ItemCode FROM t_ReceptionDlt2 ORDER BY ItemIndex").join(',') +
               QLatin1Char('|') + columnOf(f.db(), "SELECT LinkMen || '/' || CAST(Mileage AS VARCHAR(30)) FROM tVehicle").join(',') +
               QLatin1Char('|') + columnOf(f.db(), "SELECT Model FROM t_Model ORDER BY Model").join(',') + QLatin1Char('|') +
               columnOf(f.db(), "SELECT MainWorker FROM t_MainWorker ORDER BY MainWorker").join(',');
    };
    const QString before = snapshot();
    // Set up after the first save, which needs these inserts itself. From here on, storing a
    // material line fails.
    failWritesTo(f.db(), QStringLiteral("t_ReceptionDlt2"), QStringLiteral("INSERT"));
    // The changes below touch each part of the snapshot except the material codes, where a loss of
    // the old lines would show instead. Without them a partial save could go unnoticed.
    b.head.set("CardNo", "C2");
    b.head.set("Model", "奔驰");
    b.head.set("MainWorker", "王五");
    b.head.set("LinkMen", "赵六");
    b.head.set("Mileage", m("2000").toVariant());
    b.head.set("TotalAmount", m("80.10").toVariant());
    b.services << serviceLine("S3", "客付", "10");
    b.materials[0].set("Qty", m("5").toVariant());
    try {
        f.service->save(BillKind::standard(), b);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.kind(), DocumentError::Kind::SaveFailed);
        // The user gets just the general text, without the second line that a refused field adds
        // in checks().
        QCOMPARE(e.message(), QStringLiteral("存盘失败！"));
    }
    QCOMPARE(snapshot(), before);
}

void TestSettlementBillSave::lookupsAndVehicle()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.db().exec("INSERT INTO t_MainWorker (MainWorker) VALUES ('wang')");
    SettlementBill b = newBill(QString(), "0");
    // Stored without the surrounding blanks. Otherwise " 宝马 " and "宝马" would become two entries in
    // the list.
    b.head.set("Model", " 宝马 ");
    // Matches the stored wang regardless of case, so no second entry appears.
    b.head.set("MainWorker", "WANG");
    // Receiver feeds the same list as MainWorker, which is why 刘一 ends up in t_MainWorker.
    b.head.set("Receiver", "刘一");
    b.head.set("MisInfo", "异响");
    b.head.set("LinkMen", "赵六");
    b.head.set("Tel", "111");
    b.head.set("Mileage", m("1234.5").toVariant());
    f.save(b);
    // The second save must add nothing: no repeated list entries and no second 赵六 among the
    // vehicle's contacts.
    f.save(b);
    QCOMPARE(columnOf(f.db(), "SELECT Model FROM t_Model"), QStringList{"宝马"});
    QCOMPARE(columnOf(f.db(), "SELECT MainWorker FROM t_MainWorker ORDER BY MainWorker"), QStringList({"wang", "刘一"}));
    QCOMPARE(columnOf(f.db(), "SELECT MisInfo FROM t_MisInfo"), QStringList{"异响"});
    // A new contact goes in front of those already on the vehicle, separated by a semicolon, and
    // 李四 is kept.
    QCOMPARE(columnOf(f.db(), "SELECT LinkMen || '|' || Tel FROM tVehicle"), QStringList{"赵六;李四|111"});
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Mileage FROM tVehicle")), m("1234.5"));
}

void TestSettlementBillSave::deleteReverses()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // Taken before the first save, so the delete is measured against the untouched tables and not
    // against a written-out text.
    const QString start = bookedState(f.db());
    SettlementBill b = fullBill();
    f.save(b);
    {
        // The block ends the transaction before the checks below read the tables.
        Transaction tx(f.db());
        f.service->remove(tx, BillKind::standard(), b.openBillNo, b.openHeadId);
        tx.commit();
    }
    QCOMPARE(bookedState(f.db()), start);
    for (const char *t : {"t_ReceptionMst", "t_ReceptionDlt", "t_ReceptionDlt2", "tGsInOutDlt"})
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0);
}

// The editor loaded bill A; another counter deleted it and a new bill C
// took A's number. Saving A again leaves C alone and stores A as new.
void TestSettlementBillSave::deletedMeanwhileSavedAsNew()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill a = fullBill();
    f.save(a);
    {
        Transaction tx(f.db());
        f.service->remove(tx, BillKind::standard(), a.openBillNo, a.openHeadId);
        tx.commit();
    }
    // C has no card and no materials, so it books nothing itself and the bookings compared at the
    // end are A's alone.
    SettlementBill c = newBill(QString(), "5.10");
    c.services << serviceLine("S9", "客付", "5.10");
    // With A deleted no number of the day is left, so the counter starts again and C gets the very
    // number A still remembers.
    QCOMPARE(f.save(c).billNo, QStringLiteral("WX240309001"));
    QCOMPARE(a.openBillNo, QStringLiteral("WX240309001"));
    // A's number now finds C's row, but the head ID differs. Going by the number alone, this save
    // would overwrite C.
    QCOMPARE(f.save(a).billNo, QStringLiteral("WX240309002"));
    QCOMPARE(columnOf(f.db(), "SELECT BillNo || ':' || SItemCode FROM t_ReceptionDlt ORDER BY BillNo, ItemIndex"),
             QStringList({"WX240309001:S9", "WX240309002:S1", "WX240309002:S2"}));
    // A's bookings: taken back by the delete, booked once by the new save.
    QCOMPARE(bookedState(f.db()), QStringLiteral("C1:2/1,C2:3/0 10.0300 0.0000 | 8.0000 | 3.0000"));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettlementBillSave)
#include "tst_settlementbillsave.moc"
