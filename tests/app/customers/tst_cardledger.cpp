/*
 * Checks how CardLedger changes a card's balance, state, points and gifted service counts, and how
 * it checks the card's password, against a real database for each engine under test. A test row
 * builds its own scratch database, puts a card in with plain SQL, calls the ledger and then reads
 * the result back through the ledger or a query. Calls that change data go through inUnit, which
 * opens a transaction, commits it if nothing is thrown and otherwise turns a CardError into text.
 * Expected values are mostly compact strings, so one comparison covers both the figures and the
 * refusals.
 */
#include "app/customers/CardLedger.h"
#include "platform/Database.h"
#include "tests/app/customers/CustomersTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs the private slots as tests and calls a slot's _data partner first to fill its rows.
// Where the tests differ only by engine, the partner is just addEngineRows(); the others build a
// table and repeat it for each engine.
class TestCardLedger : public QObject {
    Q_OBJECT
private slots:
    void payments_data();
    void payments();
    void refundUndoesUsedUp_data() { addEngineRows(); }
    void refundUndoesUsedUp();
    void points_data();
    void points();
    void totalsWithinLimits_data();
    void totalsWithinLimits();
    void giftedCounts_data();
    void giftedCounts();
    void typeServicesGoToTheEnd_data() { addEngineRows(); }
    void typeServicesGoToTheEnd();
    void password_data();
    void password();
};

namespace {

Money m(const char *text)
{
    // The parse result is dereferenced unchecked, so the text must be a valid amount in plain
    // Latin-1.
    return *Money::parse(QString::fromLatin1(text));
}

void addCard(Database &db, const QString &no, const QString &amount, const QString &state, const QString &points = "0")
{
    // Points live in AddVal. The values are listed in column order, which puts points before
    // state, the reverse of this helper's parameters.
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, Amount, AddVal, State) VALUES (?, ?, ?, ?)"),
            {no, Money::parse(amount)->toVariant(), Money::parse(points)->toVariant(), state});
}

// Runs one change in a unit of its own; the refusal's text, or "".
QString inUnit(Database &db, const std::function<void(Transaction &)> &change)
{
    // Only CardError counts as a refusal; any other exception passes through and fails the test. A
    // throwing change skips commit() and the transaction is destroyed before the handler runs, so
    // the tests can then check that nothing was kept.
    try {
        Transaction tx(db);
        change(tx);
        tx.commit();
    } catch (const CardError &e) {
        return e.message();
    }
    return QString();
}

// Gives total/left/used for one item of card C1, or "none" if the ledger has no such row. After
// granting 2 and drawing 1 it reads "2/1/1".
QString countsOf(CardLedger &ledger, const QString &item)
{
    const auto g = ledger.gifted(QStringLiteral("C1"), item);
    return g ? QStringLiteral("%1/%2/%3").arg(g->total).arg(g->left).arg(g->used) : QStringLiteral("none");
}

} // namespace

void TestCardLedger::payments_data()
{
    // The engine column has to come first: engineRow supplies its value, and the values streamed
    // after it fill the columns added below, in order.
    addEngineColumn();
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("units"); // each unit pays its amounts, "+" separated
    QTest::addColumn<QString>("expected");  // balance|state|refusals
    for (const QString &e : engines()) {
        engineRow(e, "150 from 150 uses the card up") << "150" << "使用" << QStringList{"150"} << "0.0000|已完卡|";
        // Decimal arithmetic must be exact here. In binary floating point 0.30 - 0.10 - 0.20
        // leaves a tiny remainder, and the card would not reach 0 and turn 已完卡.
        engineRow(e, "0.10 and 0.20 from 0.30 is exactly 0") << "0.30" << "使用" << QStringList{"0.10", "0.20"}
                                                             << "0.0000|已完卡|";
        // The second payment must see the first one's uncommitted result: 20.30 - 5.10 = 15.20,
        // then 15.20 - 5.20 = 10.00.
        engineRow(e, "5.10 and 5.20 from 20.30 in one unit") << "20.30" << "使用" << QStringList{"5.10+5.20"}
                                                             << "10.0000|使用|";
        engineRow(e, "overdraw refused, nothing changed") << "100" << "使用" << QStringList{"100.01"}
                                                          << "100.0000|使用|卡余额不足!";
        // 5.10 alone would fit and leave 5.20, but 5.30 is then too much. The balance must return
        // to 10.30, not stay at 5.20.
        engineRow(e, "refusal fails the whole unit") << "10.30" << "使用" << QStringList{"5.10+5.30"}
                                                     << "10.3000|使用|卡余额不足!";
        // The balance of 10 would cover the payment, so it is the state alone that refuses it, and
        // the message names that state.
        engineRow(e, "已完卡 refused") << "10" << "已完卡" << QStringList{"1"} << "10.0000|已完卡|此卡状态为已完卡,不能付款!";
        engineRow(e, "废卡 refused") << "10" << "废卡" << QStringList{"1"} << "10.0000|废卡|此卡状态为废卡,不能付款!";
        // 停用 does not block a payment, and paying leaves the state as it was.
        engineRow(e, "停用 accepted") << "10" << "停用" << QStringList{"1.50"} << "8.5000|停用|";
        engineRow(e, "zero refused") << "10" << "使用" << QStringList{"0"} << "10.0000|使用|金额必须大于0!";
        engineRow(e, "negative refused") << "10" << "使用" << QStringList{"-1"} << "10.0000|使用|金额必须大于0!";
    }
}

// Card payments of a receipt, each list entry one unit of work; the card
// number is found whatever the case of its letters.
void TestCardLedger::payments()
{
    QFETCH(QString, engine);
    QFETCH(QString, balance);
    QFETCH(QString, state);
    QFETCH(QStringList, units);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("vip1"), balance, state);
    CardLedger ledger(db);
    QStringList refusals;
    for (const QString &unit : units) {
        const QString refused = inUnit(db, [&](Transaction &tx) {
            // A refusal leaves this loop by exception, so later amounts of the same unit are not
            // tried. Later units still run, each in a transaction of its own.
            for (const QString &a : unit.split(QLatin1Char('+')))
                ledger.pay(tx, QStringLiteral("VIP1"), *Money::parse(a));
        });
        if (!refused.isEmpty())
            refusals << refused;
    }
    const auto b = ledger.balance(QStringLiteral("vip1"));
    QVERIFY(b);
    QCOMPARE(b->amount.toString() + QLatin1Char('|') + b->state + QLatin1Char('|') + refusals.join(QLatin1Char(',')),
             expected);
    // A card number that matches no row is refused with its own message instead of being passed
    // over silently.
    QCOMPARE(inUnit(db, [&](Transaction &tx) { ledger.pay(tx, QStringLiteral("nope"), m("1")); }),
             QStringLiteral("此卡号不存在!"));
}

// A deleted bill gives its payment back: the card it used up is in use again.
void TestCardLedger::refundUndoesUsedUp()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // Two cards tell the state rules apart: C1 is paid down to 0 and must come back into use,
    // while C2 is 停用 and must stay so after its refund.
    addCard(db, QStringLiteral("C1"), QStringLiteral("10.30"), QStringLiteral("使用"));
    addCard(db, QStringLiteral("C2"), QStringLiteral("1"), QStringLiteral("停用"));
    CardLedger ledger(db);
    QCOMPARE(inUnit(db, [&](Transaction &tx) { ledger.pay(tx, QStringLiteral("C1"), m("10.30")); }), QString());
    QCOMPARE(ledger.balance(QStringLiteral("C1"))->state, QStringLiteral("已完卡"));
    // Both refunds to C1 run in one unit and have to add up: 0 + 5.10 + 5.20 = 10.30. The first
    // already lifts the card above 0, so the second meets a card with money on it.
    QCOMPARE(inUnit(db, [&](Transaction &tx) {
                 ledger.refund(tx, QStringLiteral("C1"), m("5.10"));
                 ledger.refund(tx, QStringLiteral("C1"), m("5.20"));
                 ledger.refund(tx, QStringLiteral("C2"), m("0.10"));
             }),
             QString());
    QCOMPARE(ledger.balance(QStringLiteral("C1"))->amount, m("10.30"));
    QCOMPARE(ledger.balance(QStringLiteral("C1"))->state, QStringLiteral("使用"));
    QCOMPARE(ledger.balance(QStringLiteral("C2"))->amount, m("1.10"));
    QCOMPARE(ledger.balance(QStringLiteral("C2"))->state, QStringLiteral("停用"));
    QCOMPARE(inUnit(db, [&](Transaction &tx) { ledger.refund(tx, QStringLiteral("C1"), m("0")); }),
             QStringLiteral("金额必须大于0!"));
}

void TestCardLedger::points_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps"); // +x adds, -x takes; one unit each
    QTest::addColumn<QString>("expected");  // points|refusals
    for (const QString &e : engines()) {
        engineRow(e, "add and take with decimals") << "0" << QStringList{"+5.10", "+5.20", "-10.30"} << "0.0000|";
        // The refused step does not end the run: 10.30 - 10.31 fails and leaves 10.30, then 10.30
        // - 0.30 gives 10.0000.
        engineRow(e, "take below zero refused") << "10.30" << QStringList{"-10.31", "-0.30"} << "10.0000|卡积分不足!";
        // Only the first character picks the call, so "+-1" hands -1 to addPoints.
        engineRow(e, "negative figures refused") << "1" << QStringList{"+-1"} << "1.0000|积分不能为负!";
    }
}

void TestCardLedger::points()
{
    QFETCH(QString, engine);
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("C1"), QStringLiteral("0"), QStringLiteral("使用"), start);
    CardLedger ledger(db);
    QStringList refusals;
    for (const QString &s : steps) {
        const QString refused = inUnit(db, [&](Transaction &tx) {
            if (s.startsWith(QLatin1Char('+')))
                ledger.addPoints(tx, QStringLiteral("C1"), *Money::parse(s.mid(1)));
            else
                ledger.takePoints(tx, QStringLiteral("C1"), *Money::parse(s.mid(1)));
        });
        if (!refused.isEmpty())
            refusals << refused;
    }
    QCOMPARE(ledger.balance(QStringLiteral("C1"))->points.toString() + QLatin1Char('|') + refusals.join(QLatin1Char(',')),
             expected);
}

void TestCardLedger::totalsWithinLimits_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("change");   // deposit, refund or points
    QTest::addColumn<QString>("start");    // balance (or points) before
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected"); // the total after, or the refusal
    // The refusal texts end with the range as Money words it, so the limit's wording is not
    // repeated in the rows.
    const QString range = Money::storableRangeText();
    for (const QString &e : engines()) {
        // The limit itself is still allowed: 99999999999.9899 + 0.01 = 99999999999.9999. The next
        // row adds 0.0001 to that and must be refused, with the total that was not stored named in
        // the message.
        engineRow(e, "recharge to the limit") << "deposit" << "99999999999.9899" << "0.01" << "99999999999.9999";
        engineRow(e, "recharge past the limit")
            << "deposit" << "99999999999.9999" << "0.0001" << "“卡余额”的值 100000000000.0000 " + range;
        engineRow(e, "payment given back past the limit")
            << "refund" << "99999999999" << "1" << "“卡余额”的值 100000000000.0000 " + range;
        engineRow(e, "points to the limit") << "points" << "99999999998.9999" << "1" << "99999999999.9999";
        engineRow(e, "points past the limit")
            << "points" << "99999999999.9999" << "1" << "“卡积分”的值 100000000000.9999 " + range;
    }
}

// A balance or points total both engines could not give back exactly is
// refused, naming it and the limit; the card keeps what it held.
void TestCardLedger::totalsWithinLimits()
{
    QFETCH(QString, engine);
    QFETCH(QString, change);
    QFETCH(QString, start);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // Decides which column receives the start value and which total is read back; the other one
    // starts at 0.
    const bool points = change == QLatin1String("points");
    addCard(db, QStringLiteral("C1"), points ? QStringLiteral("0") : start, QStringLiteral("使用"),
            points ? start : QStringLiteral("0"));
    CardLedger ledger(db);
    const Money a = *Money::parse(amount);
    const QString refused = inUnit(db, [&](Transaction &tx) {
        // Any change other than points or refund is run as a deposit, so a misspelt word in a row
        // would go unnoticed here.
        if (points)
            ledger.addPoints(tx, QStringLiteral("C1"), a);
        else if (change == QLatin1String("refund"))
            ledger.refund(tx, QStringLiteral("C1"), a);
        else
            ledger.deposit(tx, QStringLiteral("C1"), a);
    });
    const auto b = ledger.balance(QStringLiteral("C1"));
    QVERIFY(b);
    const Money total = points ? b->points : b->amount;
    // The expected column serves both outcomes: the new total if the change went through, the
    // refusal's text if not. For a refusal the unchanged start value is checked separately.
    QCOMPARE(refused.isEmpty() ? total.toString() : refused, expected);
    if (!refused.isEmpty())
        QCOMPARE(total, *Money::parse(start));
}

void TestCardLedger::giftedCounts_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("steps");  // grant n, revoke n, draw, return; of item A (case varies)
    QTest::addColumn<QString>("outcomes");   // per step: drew or gave back 1/0, ok, or refused
    QTest::addColumn<QString>("counts");     // SZTime/STime/SYTime of A
    for (const QString &e : engines()) {
        // The counts go 1/1/0 after the grant and 1/0/1 after the first draw. The second draw
        // finds none left and reports 0; that is an answer, not a refusal.
        engineRow(e, "a draw with none left takes nothing")
            << QStringList{"grant 1", "draw", "draw"} << "ok,1,0" << "1/0/1";
        engineRow(e, "a return without a draw gives nothing back")
            << QStringList{"grant 2", "return"} << "ok,0" << "2/2/0";
        engineRow(e, "draw and return")
            << QStringList{"grant 2", "draw", "draw", "return"} << "ok,1,1,1" << "2/1/1";
        // The counts run 2/2/0, 3/3/0, 3/2/1 and, after revoking 2, 1/0/1. Revoking takes from
        // what is left and from the total but not from used uses, so the last revoke has nothing
        // to take.
        engineRow(e, "grants add up, revoke below zero refused")
            << QStringList{"grant 2", "grant 1", "draw", "revoke 2", "revoke 1"} << "ok,ok,1,ok,refused" << "1/0/1";
        // Neither call may create a row, which the row count at the end of the test confirms.
        engineRow(e, "no row to draw from or give back to") << QStringList{"draw", "return"} << "0,0" << "none";
        engineRow(e, "zero counts refused") << QStringList{"grant 0", "grant 1", "revoke 0"} << "refused,ok,refused"
                                            << "1/1/0";
    }
}

// The gifted counts as bills and recharges change them: SZTime = STime +
// SYTime after every step, and a refused step changes nothing.
void TestCardLedger::giftedCounts()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, steps);
    QFETCH(QString, outcomes);
    QFETCH(QString, counts);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("C1"), QStringLiteral("0"), QStringLiteral("使用"));
    CardLedger ledger(db);
    QStringList got;
    int i = 0;
    for (const QString &s : steps) {
        // The item's case alternates from step to step, and grants also write the card number in
        // lower case. All spellings must reach the same row.
        const QString item = i++ % 2 ? QStringLiteral("a") : QStringLiteral("A");
        const QString op = s.section(QLatin1Char(' '), 0, 0);
        // Steps without a number give 0 here, which does no harm because draw and return do not
        // use n.
        const int n = s.section(QLatin1Char(' '), 1).toInt();
        QString outcome = QStringLiteral("ok");
        const QString refused = inUnit(db, [&](Transaction &tx) {
            if (op == QLatin1String("grant"))
                ledger.grantGifted(tx, QStringLiteral("c1"), item, QStringLiteral("洗车"), n);
            else if (op == QLatin1String("revoke"))
                ledger.revokeGifted(tx, QStringLiteral("C1"), item, n);
            else if (op == QLatin1String("draw"))
                outcome = ledger.drawGiftedUse(tx, QStringLiteral("C1"), item) ? QStringLiteral("1") : QStringLiteral("0");
            else
                outcome = ledger.returnGiftedUse(tx, QStringLiteral("C1"), item) ? QStringLiteral("1") : QStringLiteral("0");
        });
        // Grant and revoke leave the outcome at "ok"; draw and return replace it with 1 or 0. A
        // refusal overrides either.
        got << (refused.isEmpty() ? outcome : QStringLiteral("refused"));
        const auto g = ledger.gifted(QStringLiteral("C1"), QStringLiteral("A"));
        if (g)
            QVERIFY2(g->total == g->left + g->used && g->left >= 0 && g->used >= 0, qPrintable(s));
    }
    QCOMPARE(got.join(QLatin1Char(',')), outcomes);
    QCOMPARE(countsOf(ledger, QStringLiteral("A")), counts);
    // A single row shows that "a" and "A" were not stored as separate items.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardTime")).toInt(), counts == "none" ? 0 : 1);
}

// A type's gifted services go after the card's own rows, in the type's
// order; granting them again adds to the same rows.
void TestCardLedger::typeServicesGoToTheEnd()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCard(db, QStringLiteral("C1"), QStringLiteral("0"), QStringLiteral("使用"));
    // The type's services are inserted out of order, B before A, so only ItemIndex can give the
    // right order. Z has a count of 0 and must not reach the card.
    db.exec(QStringLiteral("INSERT INTO t_cardtypedlt (CardType, SItemCode, SItemName, STime, ItemIndex) VALUES "
                           "(?, 'B', '打蜡', 2, 2), (?, 'A', '洗车', 3, 1), (?, 'Z', '无', 0, 3)"),
            {QStringLiteral("金卡"), QStringLiteral("金卡"), QStringLiteral("金卡")});
    CardLedger ledger(db);
    QCOMPARE(inUnit(db, [&](Transaction &tx) { ledger.grantGifted(tx, QStringLiteral("C1"), QStringLiteral("X"), QStringLiteral("抛光"), 1); }),
             QString());
    QCOMPARE(inUnit(db, [&](Transaction &tx) { ledger.grantTypeServices(tx, QStringLiteral("C1"), QStringLiteral("金卡")); }),
             QString());
    // Joining strings and casting numbers to text is left to the dialect, so the same query can
    // run on each engine.
    const QString rows = QStringLiteral("SELECT ") + db.dialect().concat({QStringLiteral("SItemCode"), QStringLiteral("':'"),
                                                                          db.dialect().castText(QStringLiteral("ItemIndex")),
                                                                          QStringLiteral("':'"),
                                                                          db.dialect().castText(QStringLiteral("STime"))})
        + QStringLiteral(" FROM t_CardTime ORDER BY ItemIndex");
    // X keeps index 1 as the card's own row. A and B follow at 2 and 3, moved on from their type
    // indexes 1 and 2.
    QCOMPARE(orderedColumn(db, rows), QStringLiteral("X:1:1,A:2:3,B:3:2"));
    QCOMPARE(inUnit(db, [&](Transaction &tx) { ledger.grantTypeServices(tx, QStringLiteral("C1"), QStringLiteral("金卡")); }),
             QString());
    // The second grant doubles the type's counts, 3 + 3 = 6 and 2 + 2 = 4, while X and all
    // positions stay as they were.
    QCOMPARE(orderedColumn(db, rows), QStringLiteral("X:1:1,A:2:6,B:3:4"));
    QCOMPARE(countsOf(ledger, QStringLiteral("B")), QStringLiteral("4/4/0"));
}

void TestCardLedger::password_data()
{
    addEngineColumn();
    // A QVariant column lets a row hold a NULL password as well as an empty one.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    for (const QString &e : engines()) {
        engineRow(e, "exact") << QVariant("Ab1") << "C1" << "Ab1" << true;
        // Letter case is ignored in the card number but counts in the password, as the next row
        // shows.
        engineRow(e, "card number by the code rule") << QVariant("Ab1") << "c1" << "Ab1" << true;
        engineRow(e, "case counts") << QVariant("Ab1") << "C1" << "ab1" << false;
        engineRow(e, "trailing blank counts") << QVariant("Ab1") << "C1" << "Ab1 " << false;
        engineRow(e, "empty entry for a password") << QVariant("Ab1") << "C1" << "" << false;
        engineRow(e, "quote in the entry") << QVariant("a'b") << "C1" << "a'b" << true;
        // An empty entry must not pass merely because there is no card to compare it with. C1, the
        // card that does exist, has an empty password in this row.
        engineRow(e, "unknown card") << QVariant("") << "C9" << "" << false;
        engineRow(e, "empty password, empty entry") << QVariant("") << "C1" << "" << true;
        // A NULL password behaves like an empty one: an empty entry matches it and anything typed
        // does not.
        engineRow(e, "NULL password, empty entry") << QVariant() << "C1" << "" << true;
        engineRow(e, "NULL password, something typed") << QVariant() << "C1" << "x" << false;
    }
}

void TestCardLedger::password()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, stored);
    QFETCH(QString, card);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // An invalid QVariant marks the NULL rows. It is swapped for a null that still carries the
    // string type, so the parameter is bound as text.
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, PassWord) VALUES (?, ?)"),
            {QStringLiteral("C1"), stored.isValid() ? stored : QVariant(QMetaType::fromType<QString>())});
    CardLedger ledger(db);
    QCOMPARE(ledger.checkPassword(card, typed), accepted);
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCardLedger)
#include "tst_cardledger.moc"
