/*
 * Runs the card services against a scratch database, once for each engine row. A test opens its
 * own ScratchDatabase, usually seeds card K1 with plain SQL, sends a service step through
 * unitMessage and reads the tables back. Many outcomes are joined by "|" into one text that starts
 * with the refusal, empty when the unit committed, so one comparison covers both the message and
 * what was written. The _data functions hold these texts, and their parts must stay in the order
 * the test body joins them. CardLedger plays the counter that spends money or uses between a save
 * and its removal.
 */
#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "app/documents/DocumentRecord.h"
#include "platform/Database.h"
#include "tests/app/customers/CustomersTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// The card list's delete and states, recharges, points bills and the gift
// catalogue on both engines.
class TestCardBooks : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot named with _data first and then runs the test once for each row it
    // added. Tests that vary only by engine fill their rows right here; the others add their own
    // columns in a function below.
    void deleteCard_data() { addEngineRows(); }
    void deleteCard();
    void deleteCardFailureLeavesAll_data() { addEngineRows(); }
    void deleteCardFailureLeavesAll();
    void startAndOtherShop_data() { addEngineRows(); }
    void startAndOtherShop();
    void recharge_data();
    void recharge();
    void rechargeTakenBack_data();
    void rechargeTakenBack();
    void points_data();
    void points();
    void pointsDeleteGivesBack_data();
    void pointsDeleteGivesBack();
    void deletedTwiceMovesCardOnce_data();
    void deletedTwiceMovesCardOnce();
    void catalogue_data() { addEngineRows(); }
    void catalogue();
    void pickList_data();
    void pickList();
    void texts_data();
    void texts();
};

namespace {

// For literals in this file only: the parse result is dereferenced unchecked, so the text must be
// a valid amount.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Reads one amount as text with four decimals, the form the expected texts use ("100.1000"). Where
// there may be no row at all, the callers count the rows first and show an empty text instead.
QString money(Database &db, const QString &sql, const QVariantList &values = {})
{
    return Money::fromVariant(db.scalar(sql, values)).toString();
}

// Puts K1's service counts into one text, S for left, Y for used and Z for given, one entry per
// service. The ItemIndex order matters: it lets a test see that a newly granted service was added
// behind the ones already there.
QString counts(Database &db)
{
    return orderedColumn(db, QStringLiteral("SELECT SItemCode || ':S' || CAST(STime AS VARCHAR(10)) || '/Y' || "
                                            "CAST(SYTime AS VARCHAR(10)) || '/Z' || CAST(SZTime AS VARCHAR(10)) "
                                            "FROM t_CardTime WHERE CardNo = 'K1' ORDER BY ItemIndex"));
}

// Seeds the one card the tests work on. Its owner C1, shop 01 and type 金卡 are relied on elsewhere:
// deleteCard matches the owner, the removals compare the shop, and the type selects the rows of
// addGoldCardServices.
void addCard(Database &db, const QString &amount, int timeCard = 0, int dateCard = 0, const QString &points = "0")
{
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, CName, CardType, Amount, AddVal, IsTimeCard, IsDateCard, State, ShopNo, CCode) "
                           "VALUES ('K1', '张三', '金卡', ?, ?, ?, ?, '使用', '01', 'C1')"),
            {Money::parse(amount)->toVariant(), Money::parse(points)->toVariant(), timeCard, dateCard});
}

// K1's counts of service A: 1 left, 2 used, 3 given ("A:S1/Y2/Z3").
void addServiceCounts(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, STime, SYTime, SZTime, ItemIndex) VALUES ('K1', 'A', 1, 2, 3, 1)"));
}

// The services a 金卡 recharge gives: A 3 times, B twice.
void addGoldCardServices(Database &db)
{
    // The type must equal the one addCard writes, or a recharge would find no services to give. A
    // is also in addServiceCounts while B is not, so a grant has to raise one existing row and add
    // one new row.
    db.exec(QStringLiteral("INSERT INTO t_cardtypedlt (CardType, SItemCode, STime, ItemIndex) VALUES ('金卡', 'A', 3, 1), ('金卡', 'B', 2, 2)"));
}

} // namespace

// Deleting a card removes its issue row, vehicles and counts, keeps its
// recharges, and clears the customer's number only where it names the card.
void TestCardBooks::deleteCard()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("10.30"));
    // Both customers carry the number K1, but the card's CCode is C1, so only C1's number may be
    // cleared.
    db.exec(QStringLiteral("INSERT INTO t_Client (CCode, CardNo) VALUES ('C1', 'K1'), ('C2', 'K1')"));
    // The remark tells the two rows apart: 美容卡预收 marks the row written when the card was issued,
    // which goes with the card, and 充值 marks a real recharge, which must outlive it.
    db.exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, Amount, Remark) VALUES ('K1', 5, '美容卡预收'), ('K1', 5.30, '充值')"));
    db.exec(QStringLiteral("INSERT INTO t_CardVin (CardNo, VIN) VALUES ('K1', '粤A1')"));
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode) VALUES ('K1', 'XC')"));
    // The number is given in lower case on purpose: the service has to find K1 all the same.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { CardListService(db).removeCard(tx, QStringLiteral("k1")); }), QString());
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT Remark FROM t_CardAdd")), QStringLiteral("充值"));
    for (const char *t : {"t_Card", "t_CardVin", "t_CardTime"})
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt(), 0);
    // C2 names the card but does not own it: its number stays.
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT CCode || '=' || COALESCE(CardNo, '') FROM t_Client ORDER BY CCode")),
             QStringLiteral("C1=,C2=K1"));
}

// Makes the delete of the t_Card row itself fail and checks that the vehicle row is still there.
// Whatever the service had removed before that point must come back with the rolled back unit, so
// a card is never left half deleted.
void TestCardBooks::deleteCardFailureLeavesAll()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("10.30"));
    db.exec(QStringLiteral("INSERT INTO t_CardVin (CardNo, VIN) VALUES ('K1', '粤A1')"));
    failWritesTo(db, QStringLiteral("t_Card"), QStringLiteral("DELETE"));
    // The general message is expected because the failure comes from the database and not from a
    // rule of the service, so unitMessage ends in its last catch.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { CardListService(db).removeCard(tx, QStringLiteral("K1")); }), QStringLiteral("存盘失败！"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardVin")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Card")).toInt(), 1);
}

// 启用 returns a used-up card to 使用; another shop's card is recognised.
void TestCardBooks::startAndOtherShop()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // The balance is 0, as on a card that has been used up; the change back to 使用 must not depend
    // on money being left.
    addCard(db, QStringLiteral("0"));
    db.exec(QStringLiteral("UPDATE t_Card SET State = '已完卡'"));
    CardListService cards(db);
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.setState(tx, QStringLiteral("K1"), QStringLiteral("使用")); }), QString());
    QCOMPARE(db.scalar(QStringLiteral("SELECT State FROM t_Card")).toString(), QStringLiteral("使用"));
    QVERIFY(!cards.isOtherShop(QStringLiteral("K1"), QStringLiteral("01")));
    QVERIFY(cards.isOtherShop(QStringLiteral("K1"), QStringLiteral("02")));
    // A card with a blank shop number counts as belonging to no other shop, so shop 02 is not told
    // that it is foreign.
    db.exec(QStringLiteral("UPDATE t_Card SET ShopNo = ''"));
    QVERIFY(!cards.isOtherShop(QStringLiteral("K1"), QStringLiteral("02")));
}

// Balance in the expected text is the card's amount before the recharge, not after it. A refused
// row has no t_CardAdd row, which shows as an empty part between two bars.
void TestCardBooks::recharge_data()
{
    addEngineColumn();
    QTest::addColumn<int>("timeCard");
    QTest::addColumn<int>("dateCard");
    QTest::addColumn<bool>("isAdd");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("writesDates"); // 保存增加; 保存退出 keeps the card's dates
    QTest::addColumn<QString>("expected"); // refusal | card Amount | row Balance | counts | EndDate
    for (const QString &e : engines()) {
        // 100.10 + 200.20 = 300.30 on the card, while the recharge row keeps the earlier 100.10.
        // With isAdd false the type's services are not given, so A stays as seeded; the end date
        // is written for a money card too.
        engineRow(e, "200.20 onto 100.10") << 0 << 0 << false << "200.20" << true
                                           << "|300.3000|100.1000|A:S1/Y2/Z3|2025-12-31";
        // The 50 paid does not become money on a times card, so its amount stays 0. A goes from 1
        // to 1 + 3 = 4 left and from 3 to 3 + 3 = 6 given, its 2 used untouched; B starts a new
        // row with 2 left and 2 given.
        engineRow(e, "times card with its type's services") << 1 << 0 << true << "50" << true
                                                            << "|0.0000|0.0000|A:S4/Y2/Z6,B:S2/Y0/Z2|2025-12-31";
        engineRow(e, "period card takes the dates") << 0 << 1 << false << "80" << true
                                                    << "|0.0000|0.0000|A:S1/Y2/Z3|2025-12-31";
        // Same recharge as the row before except for writesDates: the end date must still be the
        // one seeded in the test body.
        engineRow(e, "period card, 保存退出 keeps them") << 0 << 1 << false << "80" << false
                                                         << "|0.0000|0.0000|A:S1/Y2/Z3|2025-01-01";
        // Zero lies on the refused side of the limit. Amount, counts and end date must all be as
        // seeded, which shows that nothing was written before the check refused.
        engineRow(e, "zero refused") << 0 << 0 << false << "0" << true
                                     << "充值金额必须大于0!|100.1000||A:S1/Y2/Z3|2025-01-01";
        engineRow(e, "negative refused") << 0 << 0 << false << "-5" << true
                                         << "充值金额必须大于0!|100.1000||A:S1/Y2/Z3|2025-01-01";
    }
}

void TestCardBooks::recharge()
{
    QFETCH(QString, engine);
    QFETCH(int, timeCard);
    QFETCH(int, dateCard);
    QFETCH(bool, isAdd);
    QFETCH(QString, amount);
    QFETCH(bool, writesDates);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // Times and period cards start at 0, so any money wrongly added to them would show at once;
    // the money card starts at 100.10.
    addCard(db, timeCard || dateCard ? QStringLiteral("0") : QStringLiteral("100.10"), timeCard, dateCard);
    // An end date different from the entry's 2025-12-31, so that a kept date and a written one can
    // be told apart.
    db.exec(QStringLiteral("UPDATE t_Card SET EndDate = '2025-01-01 00:00:00'"));
    addServiceCounts(db);
    addGoldCardServices(db);
    RechargeEntry e;
    e.cardNo = QStringLiteral("k1");
    e.amount = *Money::parse(amount);
    e.billDate = QDate(2025, 3, 10);
    e.isAdd = isAdd;
    e.beginDate = QDate(2025, 3, 10);
    e.endDate = QDate(2025, 12, 31);
    e.writesDates = writesDates;
    e.shopNo = QStringLiteral("01");
    const QString refused = unitMessage(db, [&](Transaction &tx) { RechargeService(db).save(tx, e); });
    // Counting first separates "no recharge row" from a row whose Balance is 0, which the times
    // and period cards do produce.
    const QString balance = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardAdd")).toInt()
                                ? money(db, QStringLiteral("SELECT Balance FROM t_CardAdd"))
                                : QString();
    // The end date is cut down to its day, so the comparison does not depend on how an engine
    // returns the time part.
    QCOMPARE(QStringList({refused, money(db, QStringLiteral("SELECT Amount FROM t_Card")), balance, counts(db),
                          dateTimeOf(db.scalar(QStringLiteral("SELECT EndDate FROM t_Card"))).date().toString(Qt::ISODate)})
                 .join(QLatin1Char('|')),
             expected);
}

// The card starts at 100.10 with A:S1/Y2/Z3 and gets 200.20 plus A 3 times and B twice, so it
// stands at 300.30 with A:S4/Y2/Z6 and B:S2/Y0/Z2 before anything is spent or drawn.
void TestCardBooks::rechargeTakenBack_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("spent");    // paid from the card after the recharge
    QTest::addColumn<int>("drawn");        // uses of B drawn after it
    QTest::addColumn<QString>("expected"); // refusal | Amount | counts | rows
    for (const QString &e : engines()) {
        // 300.30 - 200.20 = 100.10, and A loses 3 both from left and from given. B's row is not
        // deleted but stays with zero counts, so the text still lists it.
        engineRow(e, "taken back whole") << "0" << 0 << "|100.1000|A:S1/Y2/Z3,B:S0/Y0/Z0|0";
        // 300.30 - 200.30 leaves 100.00, less than the 200.20 to take back. The services would
        // still cover their part, yet they stay too: money and counts go back together or not at
        // all.
        engineRow(e, "money spent refused") << "200.30" << 0 << "卡余额不足!|100.0000|A:S4/Y2/Z6,B:S2/Y0/Z2|1";
        // Both uses of B are drawn, so none of the 2 given can be returned. The message names the
        // service that is short, and neither the 300.30 nor the untouched A may move.
        engineRow(e, "service used refused") << "0" << 2 << "赠送次数不足,不能退回: B|300.3000|A:S4/Y2/Z6,B:S0/Y2/Z2|1";
    }
}

// Deleting a recharge takes back the amount and the granted services in one
// unit, or refuses when the card no longer holds them.
void TestCardBooks::rechargeTakenBack()
{
    QFETCH(QString, engine);
    QFETCH(QString, spent);
    QFETCH(int, drawn);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("100.10"));
    addServiceCounts(db);
    addGoldCardServices(db);
    RechargeEntry e;
    e.cardNo = QStringLiteral("K1");
    e.amount = m("200.20");
    e.billDate = QDate(2025, 3, 10);
    // This is a money card, yet isAdd makes the recharge give the type's services as well, so the
    // removal has two things to take back.
    e.isAdd = true;
    e.shopNo = QStringLiteral("01");
    qlonglong id = 0;
    CardLedger ledger(db);
    // The recharge and what is spent afterwards share one unit, which must commit: an empty
    // message here proves that the starting point of the removal is really in place.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) {
                 id = RechargeService(db).save(tx, e);
                 // "0" means that nothing is paid, so the ledger is not called with a zero amount.
                 if (spent != QLatin1String("0"))
                     ledger.pay(tx, QStringLiteral("K1"), *Money::parse(spent));
                 for (int i = 0; i < drawn; ++i)
                     ledger.drawGiftedUse(tx, QStringLiteral("K1"), QStringLiteral("B"));
             }),
             QString());
    // Another shop is refused first. The refusal must leave the row and the card alone, because
    // the removal by shop 01 below works on the same id.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { RechargeService(db).remove(tx, id, QStringLiteral("02")); }),
             QStringLiteral("非本店数据,不能删除"));
    const QString refused = unitMessage(db, [&](Transaction &tx) { RechargeService(db).remove(tx, id, QStringLiteral("01")); });
    QCOMPARE(QStringList({refused, money(db, QStringLiteral("SELECT Amount FROM t_Card")), counts(db),
                          db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardAdd")).toString()})
                 .join(QLatin1Char('|')),
             expected);
}

// The bill's Addval in the expected text is the card's points before the gift, just as Balance is
// for a recharge; it is empty when no bill was written.
void TestCardBooks::points_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("gift");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected"); // refusal | AddVal | counts | bill Addval
    for (const QString &e : engines()) {
        // The limit from the allowed side: all 100.10 points may be spent, leaving exactly 0.
        engineRow(e, "100.10 for 100.10") << "100.10" << false << "G1" << "|0.0000|A:S1/Y2/Z3|100.1000";
        // The limit from the other side: one hundredth too many is refused, so the comparison must
        // be exact and not rounded.
        engineRow(e, "100.11 refused") << "100.11" << false << "G1" << "卡积分余额不够扣减,不能保存!|100.1000|A:S1/Y2/Z3|";
        // The code "a" has to match the card's service A without regard to case. The gift then
        // raises that row by one, 1 to 2 left and 3 to 4 given, instead of adding a second row;
        // 100.10 - 10.10 leaves 90.00 points.
        engineRow(e, "a service on the card gets one more") << "10.10" << true << "a" << "|90.0000|A:S2/Y2/Z4|100.1000";
        // B is not on the card yet, so it gets a row of its own with 1 left and 1 given, placed
        // after A.
        engineRow(e, "a new service at the end") << "10.10" << true << "B" << "|90.0000|A:S1/Y2/Z3,B:S1/Y0/Z1|100.1000";
        // A code of one blank counts as empty, and the refusal comes before any points are taken.
        engineRow(e, "no code") << "1" << true << " " << "卡号和赠送项目不能为空!|100.1000|A:S1/Y2/Z3|";
    }
}

void TestCardBooks::points()
{
    QFETCH(QString, engine);
    QFETCH(QString, gift);
    QFETCH(bool, service);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // The amount is 0 and only the points are filled, so a gift can be paid from nothing but the
    // points.
    addCard(db, QStringLiteral("0"), 0, 0, QStringLiteral("100.10"));
    addServiceCounts(db);
    GiftBill b;
    b.cardNo = QStringLiteral("K1");
    b.itemCode = code;
    b.itemName = QStringLiteral("礼");
    b.points = *Money::parse(gift);
    b.serviceGift = service;
    b.billDate = QDate(2025, 3, 10);
    b.shopNo = QStringLiteral("01");
    const QString refused = unitMessage(db, [&](Transaction &tx) { PointsGiftService(db).save(tx, b); });
    const QString before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardZs")).toInt()
                               ? money(db, QStringLiteral("SELECT Addval FROM t_CardZs"))
                               : QString();
    QCOMPARE(QStringList({refused, money(db, QStringLiteral("SELECT AddVal FROM t_Card")), counts(db), before}).join(QLatin1Char('|')),
             expected);
}

// The bill costs 40.10 of 100.10 points, so the card stands at 60.00 in between, and a service
// gift has raised A to S2/Y2/Z4.
void TestCardBooks::pointsDeleteGivesBack_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("used");
    QTest::addColumn<QString>("expected"); // refusal | AddVal | counts | bills
    for (const QString &e : engines()) {
        engineRow(e, "catalogue gift: points back") << false << false << "|100.1000|A:S1/Y2/Z3|0";
        engineRow(e, "service gift: points and time back") << true << false << "|100.1000|A:S1/Y2/Z3|0";
        // Two draws take A from S2/Y2 to S0/Y4, so the one use given cannot come back. The points
        // stay at 60.00 and the bill remains, since returning the points alone would make the gift
        // free.
        engineRow(e, "service time used: refused") << true << true << "赠送次数不足,不能退回: A|60.0000|A:S0/Y4/Z4|1";
    }
}

void TestCardBooks::pointsDeleteGivesBack()
{
    QFETCH(QString, engine);
    QFETCH(bool, service);
    QFETCH(bool, used);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("0"), 0, 0, QStringLiteral("100.10"));
    addServiceCounts(db);
    GiftBill b;
    b.cardNo = QStringLiteral("K1");
    b.itemCode = QStringLiteral("A");
    b.points = m("40.10");
    b.serviceGift = service;
    b.shopNo = QStringLiteral("01");
    qlonglong id = 0;
    CardLedger ledger(db);
    // Two draws are needed to empty A: one use was on the card before and one came from the gift.
    // After a single draw one would still be left to give back.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) {
                 id = PointsGiftService(db).save(tx, b);
                 if (used) {
                     ledger.drawGiftedUse(tx, QStringLiteral("K1"), QStringLiteral("A"));
                     ledger.drawGiftedUse(tx, QStringLiteral("K1"), QStringLiteral("A"));
                 }
             }),
             QString());
    const QString refused = unitMessage(db, [&](Transaction &tx) { PointsGiftService(db).remove(tx, id, QStringLiteral("01")); });
    QCOMPARE(QStringList({refused, money(db, QStringLiteral("SELECT AddVal FROM t_Card")), counts(db),
                          db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardZs")).toString()})
                 .join(QLatin1Char('|')),
             expected);
}

// In the third part, the recharge row takes 50 from an amount of 100 and leaves the 40 points, and
// the points bill returns 30 to 40 points and leaves the amount. A second booking would show as 0
// or 100.
void TestCardBooks::deletedTwiceMovesCardOnce_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("recharge"); // a recharge row, else a points bill
    QTest::addColumn<QString>("expected"); // first delete | second | Amount/AddVal | rows left
    for (const QString &e : engines()) {
        engineRow(e, "recharge") << true << "|此记录已被删除!|50.0000/40.0000|0";
        engineRow(e, "points bill") << false << "|此记录已被删除!|100.0000/70.0000|0";
    }
}

// A row a list still shows after another counter deleted it: its delete
// says the row is gone and leaves the card as the first delete left it.
void TestCardBooks::deletedTwiceMovesCardOnce()
{
    QFETCH(QString, engine);
    QFETCH(bool, recharge);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("100"), 0, 0, QStringLiteral("40"));
    const QString table = recharge ? QStringLiteral("t_CardAdd") : QStringLiteral("t_CardZs");
    // The rows are written directly and fit the card as seeded: Balance 50 + Amount 50 gives its
    // 100, and Addval 70 - DecVal 30 gives its 40 points. IsAdd 0 means there are no services to
    // take back.
    if (recharge)
        db.exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, Balance, Amount, IsAdd, IsTimeCard, IsDateCard, ShopNo) "
                               "VALUES ('K1', 50, 50, 0, 0, 0, '01')"));
    else
        db.exec(QStringLiteral("INSERT INTO t_CardZs (CardNo, Addval, DecVal, SItemCode, ZsType, ShopNo) "
                               "VALUES ('K1', 70, 30, 'G1', '赠送礼品', '01')"));
    // Read before either delete, the way a list holds the id of a row it is still showing.
    const qlonglong id = db.scalar(QStringLiteral("SELECT ID FROM %1").arg(table)).toLongLong();
    // Takes the connection as a parameter, so that the transaction and the service always run on
    // the same one.
    const auto remove = [&](Database &on) {
        return unitMessage(on, [&](Transaction &tx) {
            if (recharge)
                RechargeService(on).remove(tx, id, QStringLiteral("01"));
            else
                PointsGiftService(on).remove(tx, id, QStringLiteral("01"));
        });
    };
    // The second connection sees the same scratch database and stands for the other counter. Its
    // delete commits first; the one on db then finds the row gone.
    auto counter = scratch.connectAgain();
    const QString first = remove(*counter);
    const QString second = remove(db);
    QCOMPARE(QStringList({first, second,
                          money(db, QStringLiteral("SELECT Amount FROM t_Card")) + QLatin1Char('/')
                              + money(db, QStringLiteral("SELECT AddVal FROM t_Card")),
                          db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toString()})
                 .join(QLatin1Char('|')),
             expected);
}

// The catalogue refuses an empty code and a taken one, also on a change.
void TestCardBooks::catalogue()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    GiftCatalogue c(db);
    qlonglong first = 0, second = 0;
    // save answers the id of the row, which the later calls pass back to change that row instead
    // of adding one.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { first = c.save(tx, {QStringLiteral("G1"), QStringLiteral("杯子"), m("10.30"), m("5.10"), {}}); }),
             QString());
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { second = c.save(tx, {QStringLiteral("G2"), {}, m("1"), m("1"), {}}); }), QString());
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { c.save(tx, {QStringLiteral(" "), {}, {}, {}, {}}); }), QStringLiteral("赠送编码不能为空!"));
    // A code that differs only in case counts as taken.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { c.save(tx, {QStringLiteral("g1"), {}, {}, {}, {}}); }),
             QStringLiteral("此项目已经存在,请重新更改!"));
    // Changing G2 into G1 would leave two rows with one code, so a change is checked against the
    // other rows as well.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { c.save(tx, {QStringLiteral("G1"), {}, {}, {}, {}}, second); }),
             QStringLiteral("此项目已经存在,请重新更改!"));
    // Row G1 keeps its own code while its name changes. The check must leave out the row being
    // saved, or no item could be changed without a new code.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { c.save(tx, {QStringLiteral("G1"), QStringLiteral("碗"), m("10.30"), m("5.10"), {}}, first); }),
             QString());
    // G2 was saved without a name; COALESCE makes it read the same whether that is held as NULL or
    // as an empty text.
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT SItemCode || COALESCE(SItemName, '') FROM t_CardZsItem ORDER BY ID")), QStringLiteral("G1碗,G2"));
}

// Mode 2 searches the gift catalogue and mode 1 the service items. Expected texts are in plain
// character order, where "%" comes before letters and "_" after capitals, hence G%1, GX, G_2.
void TestCardBooks::pickList_data()
{
    addEngineColumn();
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString longText(100, QLatin1Char('x'));
    for (const QString &e : engines()) {
        engineRow(e, "catalogue, all") << 2 << "" << "G%1,GX,G_2,O'1";
        engineRow(e, "catalogue, code contains") << 2 << "x" << "GX";
        // Used as a wildcard, "%" would match all four codes; only the one that contains the sign
        // may come back.
        engineRow(e, "percent taken literally") << 2 << "%" << "G%1";
        // As a wildcard, "_" would stand for any single character and match the other codes too.
        engineRow(e, "underscore taken literally") << 2 << "_" << "G_2";
        engineRow(e, "quote") << 2 << "O'" << "O'1";
        engineRow(e, "name begins with") << 2 << "碗" << "G_2";
        // The long text fits no item. It must run without an error and must not be shortened into
        // something that matches.
        engineRow(e, "100 characters") << 2 << longText << "";
        // S2 has IsJfItem 0 and is left out. S1 is listed with its points, 30.5 read back as
        // 30.5000.
        engineRow(e, "service items, redeemable only") << 1 << "" << "S1:30.5000";
        // The "s" would fit both S1 and S2, so the redeemable condition has to hold together with
        // the text search.
        engineRow(e, "service items, with a text") << 1 << "s" << "S1:30.5000";
    }
}

// The pick list's query: bound, never cut, wildcards literal.
void TestCardBooks::pickList()
{
    QFETCH(QString, engine);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_CardZsItem (SItemCode, SItemName) VALUES ('G%1', '杯'), ('G_2', '碗碟'), ('GX', 'x'), ('O''1', '')"));
    db.exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, AddVal, IsJfItem) VALUES ('S1', '洗', 30.5, 1), ('S2', '蜡', 5, 0)"));
    // pickQuery only builds the statement and its values; running it here with the values bound is
    // what shows that a text such as O' cannot break the SQL.
    const GiftCatalogue::Pick p = GiftCatalogue::pickQuery(db, mode, text);
    QStringList out;
    SqlQuery q(db, p.sql);
    q.exec(p.values);
    // For service items the third column carries the points, so they are checked along with the
    // code.
    while (q.next())
        out << (mode == 1 ? q.value(0).toString() + QLatin1Char(':') + Money::fromVariant(q.value(2)).toString()
                          : q.value(0).toString());
    out.sort();
    QCOMPARE(out.join(QLatin1Char(',')), expected);
}

void TestCardBooks::texts_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");    // "␀" stands for a NUL character
    QTest::addColumn<QString>("outcome"); // the refusal, or "stored <value>"
    // Exactly as long as a remark may be; one more character makes the 201 that the refusals
    // report.
    const QString remark200 = QString(200, QChar(u'备'));
    for (const QString &e : engines()) {
        // A number that cannot be stored gets the answer for an unknown card, not the message
        // about NUL characters that the other texts get.
        engineRow(e, "recharge of a card number with a NUL") << "recharge card" << "K␀1" << "此卡号不存在!";
        engineRow(e, "recharge of a card number of 31") << "recharge card" << QString(31, QLatin1Char('K'))
                                                        << "此卡号不存在!";
        // The full-width blanks around the number are dropped and its case is ignored; the
        // recharge row then holds K1.
        engineRow(e, "recharge of a number in full-width blanks") << "recharge card" << "　k1　" << "stored K1";
        engineRow(e, "recharge remark of 201") << "recharge remark" << remark200 + "注"
                                               << "“备注”太长: 最多 200 个字符,现有 201 个";
        engineRow(e, "recharge remark with a NUL") << "recharge remark" << "充␀值" << "“备注”含有不能保存的空字符(NUL)";
        // 202 characters in all, yet accepted: ordinary blanks at the end do not count and are not
        // stored.
        engineRow(e, "recharge remark of 200 and blanks") << "recharge remark" << remark200 + "  "
                                                          << "stored " + remark200;
        // Full-width blanks at the end of a remark do count: 199 + 2 = 201, one over the limit.
        // This differs from the ordinary blanks in the row above and from the blanks around a card
        // number.
        engineRow(e, "remark changed to 199 and two full-width blanks")
            << "remark change" << remark200.left(199) + "　　" << "“备注”太长: 最多 200 个字符,现有 201 个";
        engineRow(e, "remark changed to one with a NUL") << "remark change" << "备␀注" << "“备注”含有不能保存的空字符(NUL)";
        engineRow(e, "points gift on a card number with a NUL") << "gift card" << "K1␀" << "此卡号不存在!";
        engineRow(e, "points gift of a name of 101") << "gift name" << QString(101, QChar(u'礼'))
                                                     << "“项目名称”太长: 最多 100 个字符,现有 101 个";
        engineRow(e, "catalogue code with a NUL") << "catalogue code" << "G␀1" << "“赠送编码”含有不能保存的空字符(NUL)";
        engineRow(e, "catalogue remark of 201") << "catalogue remark" << remark200 + "注"
                                                << "“备注”太长: 最多 200 个字符,现有 201 个";
        engineRow(e, "balance of a card number with a NUL") << "balance" << "K␀1" << "此卡号不存在!";
        engineRow(e, "balance of a number in full-width blanks") << "balance" << "　k1　" << "stored 100.1000";
    }
}

// The card services check every text as every write checks it: the same
// Chinese message on both engines and nothing written, or the same text
// stored. A card number that could not be written names no card.
void TestCardBooks::texts()
{
    QFETCH(QString, engine);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    // The visible sign keeps the data rows readable; the real NUL is put in only here, before the
    // text reaches a service.
    text.replace(QChar(u'␀'), QChar(0));
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // 10 points are more than the 1 a gift costs below, so a gift cannot be refused for lack of
    // points before its texts matter.
    addCard(db, QStringLiteral("100.10"), 0, 0, QStringLiteral("10"));
    db.exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, Amount, Remark) VALUES ('K1', 5, 'old')"));
    // A snapshot of the tables these actions could change, card amount and points included. It is
    // taken once before the action and again after a refusal, and equal lists mean that nothing
    // was written.
    const auto tables = [&] {
        QStringList out;
        for (const char *sql : {"SELECT CardNo || '/' || Remark FROM t_CardAdd", "SELECT CardNo FROM t_CardZs",
                                "SELECT SItemCode FROM t_CardTime", "SELECT SItemCode FROM t_CardZsItem",
                                "SELECT CAST(Amount AS VARCHAR(30)) || '/' || CAST(AddVal AS VARCHAR(30)) FROM t_Card"})
            out << sortedColumn(db, QString::fromLatin1(sql));
        return out;
    };
    const QStringList before = tables();

    QString refused;
    QString stored;
    const auto unit = [&](const std::function<void(Transaction &)> &step) { refused = unitMessage(db, step); };
    if (action.startsWith("recharge")) {
        RechargeEntry e;
        e.cardNo = action == "recharge card" ? text : QStringLiteral("K1");
        e.remark = action == "recharge remark" ? text : QString();
        // The seeded recharge has the amount 5, so Amount = 10 picks out the new row when the
        // stored text is read back.
        e.amount = m("10");
        e.billDate = QDate(2025, 3, 10);
        e.shopNo = QStringLiteral("01");
        unit([&](Transaction &tx) { RechargeService(db).save(tx, e); });
        stored = db.scalar(action == "recharge card" ? "SELECT CardNo FROM t_CardAdd WHERE Amount = 10"
                                                     : "SELECT Remark FROM t_CardAdd WHERE Amount = 10")
                     .toString();
    } else if (action == "remark change") {
        // The seeded recharge is the only row at this point, so its id needs no condition.
        const qlonglong id = db.scalar("SELECT ID FROM t_CardAdd").toLongLong();
        unit([&](Transaction &tx) { RechargeService(db).changeRemark(tx, id, text); });
        stored = db.scalar("SELECT Remark FROM t_CardAdd").toString();
    } else if (action.startsWith("gift")) {
        GiftBill b;
        b.cardNo = action == "gift card" ? text : QStringLiteral("K1");
        b.itemCode = QStringLiteral("N");
        b.itemName = action == "gift name" ? text : QStringLiteral("礼");
        b.points = m("1");
        b.billDate = QDate(2025, 3, 10);
        b.shopNo = QStringLiteral("01");
        unit([&](Transaction &tx) { PointsGiftService(db).save(tx, b); });
        stored = db.scalar("SELECT SItemName FROM t_CardTime WHERE SItemCode = 'N'").toString();
    } else if (action.startsWith("catalogue")) {
        GiftItem item{action == "catalogue code" ? text : QStringLiteral("G1"), QStringLiteral("礼品"), m("5"), m("20"),
                      action == "catalogue remark" ? text : QString()};
        unit([&](Transaction &tx) { GiftCatalogue(db).save(tx, item); });
        stored = db.scalar("SELECT Remark FROM t_CardZsItem").toString();
    } else {
        // balance answers an empty result for an unknown card and gives no message of its own; the
        // text is supplied here so that this case fits the same outcome column.
        const auto b = CardLedger(db).balance(text);
        refused = b ? QString() : QStringLiteral("此卡号不存在!");
        stored = b ? b->amount.toString() : QString();
    }
    // Seven is the length of "stored " with its blank; what follows is the exact value expected in
    // the table, or the balance.
    if (outcome.startsWith("stored ")) {
        QCOMPARE(refused, QString());
        QCOMPARE(stored, outcome.mid(7));
    } else {
        QCOMPARE(refused, outcome);
        // The right message alone is not enough: a refusal must also leave the tables as they were
        // before the action.
        QCOMPARE(tables(), before);
    }
}

// Supplies main for this test program. The moc output is included below because the Q_OBJECT class
// is declared in a .cpp and not in a header.
QTEST_MAIN(TestCardBooks)
#include "tst_cardbooks.moc"
