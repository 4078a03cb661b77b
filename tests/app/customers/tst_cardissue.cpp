/*
 * Checks how a card, a card type and a card's gifted counts are saved, by running the stores
 * against a scratch database and reading the tables back. The usual path is: seed rows with SQL,
 * build an edit the way an editor would, run the save inside `unitMessage`, then compare the
 * stored rows as short slash-separated strings. `unitMessage` gives an empty string for a unit
 * that went through and the refusal text otherwise, so one comparison covers both. The tests about
 * two counters depend on order: the edit is loaded first, a second connection then commits its
 * change, and only after that does the first save run. Each database test makes its own scratch
 * database, so the tests share no stored state.
 */
#include "app/customers/CardBooks.h"
#include "app/customers/CardIssue.h"
#include "app/customers/CardLedger.h"
#include "app/customers/CardTimes.h"
#include "app/customers/CardTypes.h"
#include "app/customers/CustomerError.h"
#include "app/documents/ShownRow.h"
#include "platform/Database.h"
#include "tests/app/customers/CustomersTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// The card editor's, the type editor's and the count editor's saves on both
// engines.
class TestCardIssue : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the `_data` suffix first and then runs the test once for each
    // row it added. Tests that need only the engine add their rows with `addEngineRows()` inline;
    // the others call `addEngineColumn()` and add columns of their own, which `QFETCH` must name
    // with the same spelling and type.
    void issueByKind_data();
    void issueByKind();
    void resaveKeepsCountsAndRewritesIssueRow_data() { addEngineRows(); }
    void resaveKeepsCountsAndRewritesIssueRow();
    void balanceEditedAsDifference_data();
    void balanceEditedAsDifference();
    void editorAgainstOtherCounter_data();
    void editorAgainstOtherCounter();
    void saveChecks_data();
    void saveChecks();
    void customerCardNo_data() { addEngineRows(); }
    void customerCardNo();
    void numberAfterCustomerPick_data();
    void numberAfterCustomerPick();
    void failedLastStepLeavesAll_data() { addEngineRows(); }
    void failedLastStepLeavesAll();
    void kindBoxes();
    void typeRenameCarries_data() { addEngineRows(); }
    void typeRenameCarries();
    void typeSaveRules_data() { addEngineRows(); }
    void typeSaveRules();
    void countEditorKeepsDraws_data() { addEngineRows(); }
    void countEditorKeepsDraws();
    void countEditorRefusals_data();
    void countEditorRefusals();
    void countEditorAgainstOtherCounter_data();
    void countEditorAgainstOtherCounter();
};

namespace {

// A fixed day, so the end dates expected below can be written out: a year on is 2026-03-10, six
// months on 2025-09-10 and three months on 2025-06-10.
const QDate Today(2025, 3, 10);

// Dereferences the parse result without a check, so it is only for literals known to be valid
// amounts.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Stores a type with two gifted services, XC 3 times and DL 2 times. XZhe 9 and Rebate 1.25 are
// fixed here and expected again as "9.0000" in the issue rows and "1.2500" after the rename, so
// changing them breaks those tests. `amount` must be a valid number, as its parse result is
// dereferenced unchecked.
void addType(Database &db, const QString &name, const QString &amount, bool time, bool date, int months)
{
    db.exec(QStringLiteral("INSERT INTO t_cardtype (CardType, Amount, XZhe, CZhe, Rebate, IsTimeCard, IsDateCard, MonQty) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {name, Money::parse(amount)->toVariant(), m("9").toVariant(), m("8.5").toVariant(), m("1.25").toVariant(),
             time ? 1 : 0, date ? 1 : 0, months});
    // The name is bound twice because each of the two inserted rows has its own placeholder.
    // ItemIndex puts XC before DL, and the expected strings rely on that order.
    db.exec(QStringLiteral("INSERT INTO t_cardtypedlt (CardType, SItemCode, SItemName, STime, ItemIndex) VALUES "
                           "(?, 'XC', '洗车', 3, 1), (?, 'DL', '打蜡', 2, 2)"),
            {name, name});
}

// A new card's head as the editor builds it from the type.
CardEdit newCard(CardTypeStore &types, const QString &no, const QString &type)
{
    // `openingNo`, `loadedHead` and `confirmPassword` stay at their defaults, unlike in
    // `storedCard`. A test that sets a password on such an edit therefore has one that differs
    // from its confirmation.
    CardEdit e;
    e.head = CardHeadRules::newCard(Today, QStringLiteral("01"));
    e.head.set(QStringLiteral("CardNo"), no);
    e.head.set(QStringLiteral("CardType"), type);
    e.head.set(QStringLiteral("CName"), QStringLiteral("张三"));
    // The type's fields go in last and overwrite what the blank head holds under the same names.
    // With a type that is not stored there is no preset, and the head keeps the values set above.
    if (const auto p = types.preset(type)) {
        const DocumentRecord applied = CardHeadRules::typeApplied(*p, Today);
        for (const auto &f : applied.fields())
            e.head.set(f.first, f.second);
    }
    e.shopNo = QStringLiteral("01");
    return e;
}

// An edit of the stored card as the editor loads it.
CardEdit storedCard(CardStore &cards, const QString &no)
{
    // `loadedHead` and `head` start out equal, and tests change only `head`, so the save can tell
    // the operator's changes from what was merely loaded. Call this before another counter writes:
    // loaded afterwards, the edit would already contain that change and there would be no conflict
    // to test.
    CardEdit e;
    e.openingNo = no;
    e.loadedHead = cards.loadCard(no);
    e.head = e.loadedHead;
    e.vehicles = cards.loadVehicles(no);
    // The confirmation repeats the stored password, since a save with two different ones is
    // refused (see `saveChecks`).
    e.confirmPassword = e.head.value(QStringLiteral("PassWord")).toString();
    e.shopNo = QStringLiteral("01");
    return e;
}

// Returns FirstSum/Amount/flags/EndDate/State/XZhe, or "none" without the card. The two flags
// stand together without a slash, so "10" is a times card, "01" a period card and "11" both.
QString cardRow(Database &db, const QString &no)
{
    SqlQuery q(db, QStringLiteral("SELECT FirstSum, Amount, IsTimeCard, IsDateCard, EndDate, State, XZhe FROM t_Card WHERE CardNo = ?"));
    // Asks the driver for numerics as text instead of doubles, so amounts reach `Money` without
    // binary rounding. It has to be set before `exec`, as it does not change a result that is
    // already active.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({no});
    if (!q.next())
        return QStringLiteral("none");
    return QStringLiteral("%1/%2/%3%4/%5/%6/%7")
        .arg(Money::fromVariant(q.value(0)).toString(), Money::fromVariant(q.value(1)).toString(), q.value(2).toString(),
             q.value(3).toString(), dateTimeOf(q.value(4)).date().toString(Qt::ISODate), q.value(5).toString(),
             Money::fromVariant(q.value(6)).toString());
}

// Returns the card's t_CardAdd rows as Amount/Balance/Remark in ID order, joined by commas, and an
// empty string when there are none. The ID order also shows whether a row was written before or
// after another one.
QString issueRows(Database &db, const QString &no)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT Amount, Balance, Remark FROM t_CardAdd WHERE CardNo = ? ORDER BY ID"));
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({no});
    while (q.next())
        out << Money::fromVariant(q.value(0)).toString() + QLatin1Char('/') + Money::fromVariant(q.value(1)).toString()
                   + QLatin1Char('/') + q.value(2).toString();
    return out.join(QLatin1Char(','));
}

// Each line reads code:SZTime/STime/SYTime, that is granted, left and used: "XC:3/2/1" means three
// granted, two left, one drawn. The casts turn the numbers into text for the concatenation.
QString counts(Database &db, const QString &no)
{
    return orderedColumn(db, QStringLiteral("SELECT SItemCode || ':' || CAST(SZTime AS VARCHAR(10)) || '/' || "
                                            "CAST(STime AS VARCHAR(10)) || '/' || CAST(SYTime AS VARCHAR(10)) "
                                            "FROM t_CardTime WHERE CardNo = ? ORDER BY ItemIndex"),
                         {no});
}

// Card K1 with its gifted counts: 洗车 XC 5/5/0, 打蜡 DL 2/2/0.
void addWashAndWaxCard(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, State) VALUES ('K1', '使用')"));
    // ItemIndex makes XC the first line and DL the second. The count editor tests address the
    // loaded lines by these positions, 0 and 1.
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SItemName, SZTime, STime, SYTime, ItemIndex) VALUES "
                           "('K1', 'XC', '洗车', 5, 5, 0, 1), ('K1', 'DL', '打蜡', 2, 2, 0, 2)"));
}

// The card's State/Amount/Tel, "none" without the card.
QString stateAmountTel(Database &db, const QString &no)
{
    SqlQuery q(db, QStringLiteral("SELECT State, Amount, Tel FROM t_Card WHERE CardNo = ?"));
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({no});
    if (!q.next())
        return QStringLiteral("none");
    return q.value(0).toString() + QLatin1Char('/') + Money::fromVariant(q.value(1)).toString() + QLatin1Char('/')
           + q.value(2).toString();
}

// The gifted lines with their names: "XC洗车:5/5/0,…".
QString namedCounts(Database &db, const QString &no)
{
    // A NULL SItemName would make the whole concatenated text NULL, so this is meant for lines
    // that have a name, such as those of `addWashAndWaxCard`.
    return orderedColumn(db, QStringLiteral("SELECT SItemCode || SItemName || ':' || CAST(SZTime AS VARCHAR(10)) || '/' || "
                                            "CAST(STime AS VARCHAR(10)) || '/' || CAST(SYTime AS VARCHAR(10)) "
                                            "FROM t_CardTime WHERE CardNo = ? ORDER BY ItemIndex"),
                         {no});
}

} // namespace

// Each row gives the type's two flags and the stored card and issue row they must lead to, for a
// type of 500.30 with 6 months.
void TestCardIssue::issueByKind_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("timeCard");
    QTest::addColumn<bool>("dateCard");
    QTest::addColumn<QString>("card");  // FirstSum/Amount/flags/EndDate/State/XZhe
    QTest::addColumn<QString>("issue"); // Amount/Balance/Remark
    for (const QString &e : engines()) {
        // With neither flag the amount paid is also the balance. The 6 months have no effect here:
        // the card ends after a year.
        engineRow(e, "value card") << false << false << "500.3000/500.3000/00/2026-03-10/使用/9.0000"
                                   << "500.3000/500.3000/美容卡预收";
        // A times card holds counts instead of money, so the balance is 0 while FirstSum and the
        // issue row's Amount keep the 500.30 paid.
        engineRow(e, "times card") << true << false << "500.3000/0.0000/10/2026-03-10/使用/9.0000"
                                   << "500.3000/0.0000/美容卡预收";
        // Only the period flag brings the type's months into play: 2025-03-10 plus 6 months is
        // 2025-09-10.
        engineRow(e, "period card") << false << true << "500.3000/0.0000/01/2025-09-10/使用/9.0000"
                                    << "500.3000/0.0000/美容卡预收";
        // With both flags the balance is 0 as for either kind, and the end date follows the period
        // rule, not the year of a times card.
        engineRow(e, "both flags") << true << true << "500.3000/0.0000/11/2025-09-10/使用/9.0000"
                                   << "500.3000/0.0000/美容卡预收";
    }
}

// A new card takes its type's presets by kind, the type's gifted services
// and one issue row.
void TestCardIssue::issueByKind()
{
    QFETCH(QString, engine);
    QFETCH(bool, timeCard);
    QFETCH(bool, dateCard);
    QFETCH(QString, card);
    QFETCH(QString, issue);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addType(db, QStringLiteral("金卡"), QStringLiteral("500.30"), timeCard, dateCard, 6);
    CardTypeStore types(db);
    CardStore cards(db);
    const CardEdit e = newCard(types, QStringLiteral("K1"), QStringLiteral("金卡"));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e); }), QString());
    QCOMPARE(cardRow(db, QStringLiteral("K1")), card);
    QCOMPARE(issueRows(db, QStringLiteral("K1")), issue);
    // The test puts no gifted lines into the edit, so the save itself has to bring them from the
    // type. Each starts with everything left and nothing used.
    QCOMPARE(counts(db, QStringLiteral("K1")), QStringLiteral("XC:3/3/0,DL:2/2/0"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT AddVal FROM t_Card WHERE CardNo = 'K1'")).toInt(), 0);
}

// Saving a stored card again keeps the counts the bills changed and writes
// its one issue row with the balance as it stands.
void TestCardIssue::resaveKeepsCountsAndRewritesIssueRow()
{
    // The steps follow the numbers: 500.30 issued, 100.10 paid, 400.20 left, and one of the three
    // XC uses drawn. The second save must keep all of that instead of applying the type's presets
    // again.
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addType(db, QStringLiteral("金卡"), QStringLiteral("500.30"), false, false, 0);
    CardTypeStore types(db);
    CardStore cards(db);
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, newCard(types, "K1", "金卡")); }), QString());
    CardLedger ledger(db);
    QCOMPARE(unitMessage(db, [&](Transaction &tx) {
                 ledger.pay(tx, "K1", m("100.10"));
                 ledger.drawGiftedUse(tx, "K1", "XC");
             }),
             QString());
    // A recharge row written by plain SQL, which leaves the card's own balance at 400.20. It is
    // there to show that the second save replaces only the issue row and leaves other rows of
    // t_CardAdd alone.
    db.exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, Amount, Balance, Remark) VALUES ('K1', 50, 400.20, '充值')"));
    CardEdit e = storedCard(cards, QStringLiteral("K1"));
    e.head.set(QStringLiteral("Remark"), QStringLiteral("改过"));
    e.vehicles << DocumentRecord{{QStringLiteral("VIN"), QStringLiteral("粤A1")}};
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e); }), QString());
    QCOMPARE(counts(db, QStringLiteral("K1")), QStringLiteral("XC:3/2/1,DL:2/2/0"));
    // The issue row now comes after the recharge although it was first written before it, so the
    // save gave it a new, higher ID. Its Amount is still the 500.30 first paid, while its Balance
    // is the present 400.20.
    QCOMPARE(issueRows(db, QStringLiteral("K1")), QStringLiteral("50.0000/400.2000/充值,500.3000/400.2000/美容卡预收"));
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT VIN FROM t_CardVin WHERE CardNo = 'K1'")), QStringLiteral("粤A1"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Card")).toInt(), 1);
}

void TestCardIssue::balanceEditedAsDifference_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("paidElsewhere"); // another counter paid 30.20 meanwhile
    QTest::addColumn<QString>("typed");      // 卡余额 as the operator leaves it
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // The typed figure equals the loaded one, so there is no difference to write, and 100.50 −
        // 30.20 = 70.30 stays.
        engineRow(e, "unchanged keeps the payment") << true << "100.50" << "" << "70.3000";
        engineRow(e, "raised by 10.30") << false << "110.80" << "" << "110.8000";
        // The difference is −0.10 − 100.50 = −100.60, which would take the balance below 0, so the
        // stored 100.50 stays.
        engineRow(e, "lowered below 0 refused") << false << "-0.10" << "卡余额不足!" << "100.5000";
        engineRow(e, "raised over the payment refused") << true << "110.80" << changedElsewhereText() << "70.3000";
        // Lowering by 80.40 would also take the remaining 70.30 below 0, yet the expected message
        // is the one about a change made elsewhere: the conflict is reported ahead of the
        // shortage.
        engineRow(e, "lowered over the payment refused") << true << "20.10" << changedElsewhereText() << "70.3000";
    }
}

// The editor held 100.50: a 卡余额 the operator left is not written, so a
// payment made meanwhile stays; one typed moves the balance by the
// difference, unless another counter moved it too (then the operator's
// figure and the payment cannot both stand: refused).
void TestCardIssue::balanceEditedAsDifference()
{
    QFETCH(QString, engine);
    QFETCH(bool, paidElsewhere);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType, Amount, AddVal, State) VALUES ('K1', '金卡', 100.50, 7, '使用')"));
    CardStore cards(db);
    // Loaded before the payment below, so the edit still holds 100.50 when the stored balance is
    // already 70.30.
    CardEdit e = storedCard(cards, QStringLiteral("K1"));
    // The payment goes through a second connection and is committed before the save starts. At the
    // end of the block `tx` is destroyed before `other`, so the transaction does not outlive its
    // connection.
    if (paidElsewhere) {
        auto other = scratch.connectAgain();
        Transaction tx(*other);
        CardLedger(*other).pay(tx, QStringLiteral("K1"), m("30.20"));
        tx.commit();
    }
    // Amount is set in every row, also where the typed figure is the loaded one. The save
    // therefore has to compare values and cannot take a field for changed because it was set.
    e.head.set(QStringLiteral("Amount"), Money::parse(typed)->toVariant());
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e); }), message);
    QCOMPARE(CardLedger(db).balance(QStringLiteral("K1"))->amount.toString(), expected);
    QCOMPARE(CardLedger(db).balance(QStringLiteral("K1"))->points.toString(), QStringLiteral("7.0000"));
}

void TestCardIssue::editorAgainstOtherCounter_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("card");     // State/Amount as the editor loads it (电话 111)
    QTest::addColumn<QString>("other");    // what another counter does meanwhile
    QTest::addColumn<QString>("tel");      // 电话 typed here; "" leaves it
    QTest::addColumn<QString>("state");    // 状态 chosen here; "" leaves it
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("expected"); // State/Amount/Tel stored after the save
    for (const QString &e : engines()) {
        // Paying the whole 50 also turns the state to 已完卡. The edit still holds 使用/50, but only
        // the phone was changed here, so the payment's state and balance must survive the save.
        engineRow(e, "paid down to 0 meanwhile, 电话 here") << "使用/50" << "pay 50" << "333" << "" << false
                                                            << "已完卡/0.0000/333";
        engineRow(e, "refunded meanwhile, 电话 here") << "已完卡/0" << "refund 50" << "333" << "" << false
                                                     << "使用/50.0000/333";
        engineRow(e, "电话 at both counters") << "使用/50" << "tel 222" << "333" << "" << true << "使用/50.0000/222";
        // The payment and the operator both changed the state, so neither can silently win: the
        // save is refused and the phone stays 111.
        engineRow(e, "状态 here, 已完卡 meanwhile") << "使用/50" << "pay 50" << "" << "停用" << true
                                                   << "已完卡/0.0000/111";
        // The save must not bring the card back, so "none" is expected afterwards.
        engineRow(e, "deleted meanwhile") << "使用/50" << "delete" << "333" << "" << true << "none";
        engineRow(e, "nobody else: saved as typed") << "使用/50" << "" << "333" << "停用" << false << "停用/50.0000/333";
    }
}

// The card editor writes back only what the operator changed: a payment's
// or a refund's 状态 made at another counter meanwhile stays; a field
// changed at both counters, or a card deleted meanwhile, is refused.
void TestCardIssue::editorAgainstOtherCounter()
{
    QFETCH(QString, engine);
    QFETCH(QString, card);
    QFETCH(QString, other);
    QFETCH(QString, tel);
    QFETCH(QString, state);
    QFETCH(bool, refused);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    const QStringList loaded = card.split(QLatin1Char('/'));
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType, Amount, State, Tel) VALUES ('K1', '金卡', ?, ?, '111')"),
            {Money::parse(loaded.at(1))->toVariant(), loaded.at(0)});
    CardStore cards(db);
    CardEdit e = storedCard(cards, QStringLiteral("K1"));
    auto counter = scratch.connectAgain();
    // Splitting an empty string gives a list with one empty element, so `step.at(0)` is valid for
    // the row without another counter. No branch matches then, and the unit does nothing.
    const QStringList step = other.split(QLatin1Char(' '));
    QCOMPARE(unitMessage(*counter, [&](Transaction &tx) {
                 CardLedger ledger(*counter);
                 if (step.at(0) == QLatin1String("pay"))
                     ledger.pay(tx, QStringLiteral("K1"), *Money::parse(step.at(1)));
                 else if (step.at(0) == QLatin1String("refund"))
                     ledger.refund(tx, QStringLiteral("K1"), *Money::parse(step.at(1)));
                 else if (step.at(0) == QLatin1String("tel"))
                     counter->exec(QStringLiteral("UPDATE t_Card SET Tel = ? WHERE CardNo = 'K1'"), {step.at(1)});
                 else if (step.at(0) == QLatin1String("delete"))
                     CardListService(*counter).removeCard(tx, QStringLiteral("K1"));
             }),
             QString());
    // An empty column means the field is left alone, so a row of this table cannot test clearing
    // the phone or the state.
    if (!tel.isEmpty())
        e.head.set(QStringLiteral("Tel"), tel);
    if (!state.isEmpty())
        e.head.set(QStringLiteral("State"), state);
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e); }), refused ? changedElsewhereText() : QString());
    QCOMPARE(stateAmountTel(db, QStringLiteral("K1")), expected);
}

// Each row spoils one field of an otherwise valid new card and names the message expected; the
// last row changes a harmless field and must be saved.
void TestCardIssue::saveChecks_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        engineRow(e, "no number") << "CardNo" << "" << "卡号不能为空!!";
        engineRow(e, "no type") << "CardType" << "" << "卡类型不能为空!!";
        // The stored card is K0, so the check for a taken number has to ignore letter case.
        engineRow(e, "number taken, other case") << "CardNo" << "k0" << "此卡号已存在,请重新录入!";
        engineRow(e, "passwords differ") << "PassWord" << "abc" << "两次录入密码不一致,不能保存!!";
        engineRow(e, "vehicle without plate") << "VIN" << "" << "车号不能为空!";
        // SQLite would join it with what follows, PostgreSQL store "?".
        engineRow(e, "number with half a surrogate pair")
            << "CardNo" << QStringLiteral("K") + QChar(0xD800) << "“卡号”含有不能保存的无效字符(不成对的代理项)";
        engineRow(e, "all given") << "Remark" << "x" << "";
    }
}

void TestCardIssue::saveChecks()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addType(db, QStringLiteral("金卡"), QStringLiteral("1"), false, false, 0);
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo) VALUES ('K0')"));
    CardTypeStore types(db);
    CardStore cards(db);
    CardEdit e = newCard(types, QStringLiteral("K1"), QStringLiteral("金卡"));
    e.vehicles << DocumentRecord{{QStringLiteral("VIN"), QStringLiteral("粤A1")}};
    // The plate case adds a second vehicle behind a valid one, so the check has to look past the
    // first line.
    if (field == QLatin1String("VIN"))
        e.vehicles << DocumentRecord{{QStringLiteral("VIN"), value}};
    else
        e.head.set(field, value);
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e); }), message);
    // K0 is stored before the save: two cards mean that K1 was added, one means that the refused
    // save left nothing behind.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Card")).toInt(), message.isEmpty() ? 2 : 1);
}

// The customer's card number names the card; moving the card to another
// customer clears the previous one's only where it named this card.
void TestCardIssue::customerCardNo()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addType(db, QStringLiteral("金卡"), QStringLiteral("1"), false, false, 0);
    // The three customers start without a number, with another number, and with the number of the
    // card that C is about to get.
    db.exec(QStringLiteral("INSERT INTO t_Client (CCode, CardNo) VALUES ('A', ''), ('B', 'OLD'), ('C', 'K9')"));
    CardTypeStore types(db);
    CardStore cards(db);
    CardEdit e = newCard(types, QStringLiteral("K1"), QStringLiteral("金卡"));
    e.head.set(QStringLiteral("CCode"), QStringLiteral("a"));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e); }), QString());
    CardEdit e2 = newCard(types, QStringLiteral("K9"), QStringLiteral("金卡"));
    e2.head.set(QStringLiteral("CCode"), QStringLiteral("C"));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e2); }), QString());
    // C now names a card other than K9, which sets up the case where moving K9 away must not touch
    // C's number.
    db.exec(QStringLiteral("UPDATE t_Client SET CardNo = 'OTHER' WHERE CCode = 'C'"));
    // K1 moves from A to B; K9 moves from C (which names another card now) to A.
    CardEdit s = storedCard(cards, QStringLiteral("K1"));
    s.head.set(QStringLiteral("CCode"), QStringLiteral("B"));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, s); }), QString());
    CardEdit s2 = storedCard(cards, QStringLiteral("K9"));
    s2.head.set(QStringLiteral("CCode"), QStringLiteral("A"));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, s2); }), QString());
    // K1's move replaces B's OLD, K9's move gives A its number, and C keeps OTHER because it no
    // longer named K9. COALESCE keeps a customer with a NULL number visible, since concatenating
    // NULL would lose the code too.
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT CCode || '=' || COALESCE(CardNo, '') FROM t_Client ORDER BY CCode")),
             QStringLiteral("A=K9,B=K1,C=OTHER"));
}

// 卡号 after a customer was picked: the customer's recorded number only
// while no stored card has it; a customer holding a card (in any letter
// case), one without a number and a stored card keep what 卡号 held.
void TestCardIssue::numberAfterCustomerPick_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("number");
    for (const QString &e : engines()) {
        engineRow(e, "customer holds K1: typed stays") << "K2" << "K1" << "" << "K2";
        // The recorded number is compared without its blanks and regardless of case, so " k1 "
        // counts as the stored K1.
        engineRow(e, "customer holds k1 as typed lower") << "K2" << " k1 " << "" << "K2";
        engineRow(e, "recorded number not issued: taken") << "K2" << " K7 " << "" << "K7";
        engineRow(e, "recorded number not issued, nothing typed") << "" << "K7" << "" << "K7";
        engineRow(e, "no recorded number: typed stays") << "K2" << "" << "" << "K2";
        // A non-empty `opening` stands for a card that is already stored: it keeps its number even
        // though K7 is free.
        engineRow(e, "stored card keeps its number") << "K1" << "K7" << "K1" << "K1";
    }
}

void TestCardIssue::numberAfterCustomerPick()
{
    QFETCH(QString, engine);
    QFETCH(QString, held);
    QFETCH(QString, recorded);
    QFETCH(QString, opening);
    QFETCH(QString, number);
    ScratchDatabase scratch(engine, true);
    scratch.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CCode, State) VALUES ('K1', 'A', '使用')"));
    QCOMPARE(CardStore(scratch.db()).numberAfterCustomerPick(held, recorded, opening), number);
}

// A failure in the last write of the save leaves card, vehicles, counts and
// issue row as they were.
void TestCardIssue::failedLastStepLeavesAll()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addType(db, QStringLiteral("金卡"), QStringLiteral("500"), false, false, 0);
    db.exec(QStringLiteral("INSERT INTO t_Client (CCode) VALUES ('A')"));
    CardTypeStore types(db);
    CardStore cards(db);
    // Has to come after the customer is inserted, because from here on writes to t_Client fail,
    // and before the save that is meant to hit the failure.
    failWritesTo(db, QStringLiteral("t_Client"));
    CardEdit e = newCard(types, QStringLiteral("K1"), QStringLiteral("金卡"));
    // Naming a customer is what makes the save write to t_Client at all; without it the save would
    // not reach the failing table.
    e.head.set(QStringLiteral("CCode"), QStringLiteral("A"));
    e.vehicles << DocumentRecord{{QStringLiteral("VIN"), QStringLiteral("粤A1")}};
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { cards.save(tx, e); }), QStringLiteral("存盘失败！"));
    // K1 was new, so a full rollback leaves all four tables empty.
    for (const char *table : {"t_Card", "t_CardVin", "t_CardTime", "t_CardAdd"})
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
}

// The kind boxes and the type's months.
void TestCardIssue::kindBoxes()
{
    // Needs no database: `kindApplied` gets the two flags, the amount, the preset and the day as
    // arguments and returns the fields to set.
    CardTypePreset p;
    p.amount = m("500.30");
    p.monQty = 3;
    const auto text = [](const DocumentRecord &r) {
        return r.money(QStringLiteral("Amount")).toString() + QLatin1Char('/') + r.text(QStringLiteral("EndDate"));
    };
    QCOMPARE(text(CardHeadRules::kindApplied(true, false, m("500.30"), p, Today)), QStringLiteral("0.0000/2026-03-10"));
    QCOMPARE(text(CardHeadRules::kindApplied(false, true, m("500.30"), p, Today)), QStringLiteral("0.0000/2025-06-10"));
    QCOMPARE(text(CardHeadRules::kindApplied(false, false, m("500.30"), p, Today)), QStringLiteral("500.3000/2026-03-10"));
    // Without a preset the amount passed in stays and the end date remains empty.
    QCOMPARE(text(CardHeadRules::kindApplied(false, false, m("500.30"), std::nullopt, Today)), QStringLiteral("500.3000/"));
}

// Renaming a type replaces it and its cards carry the new name; deleting
// a type leaves its cards.
void TestCardIssue::typeRenameCarries()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addType(db, QStringLiteral("金卡"), QStringLiteral("10.30"), false, false, 0);
    // K2 has another type, so it shows that the rename reaches only cards with the old name.
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType) VALUES ('K1', '金卡'), ('K2', '银卡')"));
    CardTypeStore types(db);
    CardTypeRecord r = types.load(QStringLiteral("金卡"));
    r.head.set(QStringLiteral("CardType"), QStringLiteral("白金卡"));
    // `save` takes the opening name by reference and sets it to the name stored, so the editor's
    // next save refers to the renamed type.
    QString opening = QStringLiteral("金卡");
    QCOMPARE(unitMessage(db, [&](Transaction &tx) {
                 // A failing QCOMPARE in here returns only from the lambda. The test is marked as
                 // failed, but the unit and the checks after it still run.
                 QCOMPARE(types.save(tx, opening, r.head, r.lines), CardTypeStore::Outcome::Saved);
             }),
             QString());
    QCOMPARE(opening, QStringLiteral("白金卡"));
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT CardType FROM t_cardtype")), QStringLiteral("白金卡"));
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT CardType || ':' || SItemCode FROM t_cardtypedlt ORDER BY ItemIndex")),
             QStringLiteral("白金卡:XC,白金卡:DL"));
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT CardType FROM t_Card ORDER BY CardNo")), QStringLiteral("白金卡,银卡"));
    QCOMPARE(types.preset(QStringLiteral("白金卡"))->rebate.toString(), QStringLiteral("1.2500"));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { types.remove(tx, QStringLiteral("白金卡")); }), QString());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_cardtypedlt")).toInt(), 0);
    // Removing the type takes its lines with it, but K1 goes on naming a type that no longer
    // exists.
    QCOMPARE(orderedColumn(db, QStringLiteral("SELECT CardType FROM t_Card ORDER BY CardNo")), QStringLiteral("白金卡,银卡"));
}

// The type save's checks: an empty name, a line without code, a name
// another type has (the editor then opens that one).
void TestCardIssue::typeSaveRules()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addType(db, QStringLiteral("金卡"), QStringLiteral("10"), false, false, 0);
    addType(db, QStringLiteral("银卡"), QStringLiteral("5"), false, false, 0);
    CardTypeStore types(db);
    QString opening = QStringLiteral("银卡");
    CardTypeRecord r = types.load(opening);
    r.head.set(QStringLiteral("CardType"), QStringLiteral(""));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { types.save(tx, opening, r.head, r.lines); }), QStringLiteral("卡类型不能为空!!"));
    // The name is made valid again so that the next save gets as far as the check of the lines.
    // The blank code below shows that spaces alone count as empty.
    r.head.set(QStringLiteral("CardType"), QStringLiteral("银卡"));
    r.lines[1].set(QStringLiteral("SItemCode"), QStringLiteral(" "));
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { types.save(tx, opening, r.head, r.lines); }), QStringLiteral("赠送编码不能为空!"));
    r.lines[1].set(QStringLiteral("SItemCode"), QStringLiteral("BY"));
    r.head.set(QStringLiteral("CardType"), QStringLiteral(" 金卡 "));
    QVERIFY(types.isOtherStored(QStringLiteral("金卡"), opening));
    QVERIFY(!types.isOtherStored(QStringLiteral("银卡"), opening));
    // Starts as `Saved`, so the `OtherExists` compared below can only come from the call.
    CardTypeStore::Outcome outcome = CardTypeStore::Outcome::Saved;
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { outcome = types.save(tx, opening, r.head, r.lines); }), QString());
    // A name that another type has is reported by the return value, not by an exception, which is
    // why the unit's message is empty. `opening` now names that other type, and its amount is
    // still 10, not the 5 of the edited one: nothing was written over it.
    QCOMPARE(outcome, CardTypeStore::Outcome::OtherExists);
    QCOMPARE(opening, QStringLiteral("金卡"));
    QCOMPARE(types.preset(QStringLiteral("金卡"))->amount.toString(), QStringLiteral("10.0000"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_cardtype")).toInt(), 2);
}

// The count editor writes differences: a draw made meanwhile stays, a
// removed row goes, a new row is added.
void TestCardIssue::countEditorKeepsDraws()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addWashAndWaxCard(db);
    CardTimeStore store(db);
    const QList<GiftedLine> loaded = store.load(QStringLiteral("K1"));
    QCOMPARE(loaded.size(), 2);
    {
        // The draw is committed after `loaded` was read: XC is stored as 5/4/1 while the edit
        // still starts from 5/5/0.
        auto other = scratch.connectAgain();
        Transaction tx(*other);
        QVERIFY(CardLedger(*other).drawGiftedUse(tx, QStringLiteral("K1"), QStringLiteral("XC")));
        tx.commit();
    }
    // DL is left out, which removes it, and PM is new with one granted, one left and none used.
    QList<GiftedLine> edited = {loaded[0], {QStringLiteral("PM"), QStringLiteral("抛光"), 1, 1, 0}};
    // Total and left both rise by 3 over what was loaded. Added to the stored 5/4/1 this gives
    // 8/7/1; writing the typed figures as they are would give 8/8 and lose the draw.
    edited[0].total = 8; // three more granted by hand
    edited[0].left = 8;
    // The lower-case number must find K1 as well.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { store.save(tx, QStringLiteral("k1"), loaded, edited); }), QString());
    QCOMPARE(counts(db, QStringLiteral("K1")), QStringLiteral("XC:8/7/1,PM:1/1/0"));
}

void TestCardIssue::countEditorRefusals_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        engineRow(e, "no card") << "" << "XC" << 1 << "卡号不能为空!!";
        engineRow(e, "no code") << "K1" << " " << 1 << "配件编码不能为空!";
        engineRow(e, "negative count") << "K1" << "XC" << -1 << "赠送次数不能小于0!";
        // The typed 0 is valid in itself. Only its difference of −2, applied to the 0 left after
        // the draws, goes below 0.
        engineRow(e, "difference below 0 after draws") << "K1" << "XC" << 0 << "赠送次数不能小于0!";
        // "dl" is added beside the stored DL, so codes that differ only in case count as the same
        // item.
        engineRow(e, "code twice") << "K1" << "dl" << 1 << "赠送项目重复!";
    }
}

void TestCardIssue::countEditorRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, card);
    QFETCH(QString, code);
    QFETCH(int, left);
    QFETCH(QString, message);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SZTime, STime, SYTime, ItemIndex) VALUES "
                           "('K1', 'XC', 2, 2, 0, 1), ('K1', 'DL', 1, 1, 0, 2)"));
    CardTimeStore store(db);
    const QList<GiftedLine> loaded = store.load(QStringLiteral("K1"));
    // Two uses drawn meanwhile: setting 左 to 0 from the loaded 2 would give -2.
    db.exec(QStringLiteral("UPDATE t_CardTime SET STime = 0, SYTime = 2 WHERE SItemCode = 'XC'"));
    QList<GiftedLine> edited = loaded;
    edited[0].code = code;
    edited[0].left = left;
    // The comma makes both assignments one statement, so both depend on the `if`. The duplicate
    // case restores the first line and appends a second one for the same item, instead of changing
    // the first.
    if (message == QLatin1String("赠送项目重复!"))
        edited[0] = loaded[0], edited << GiftedLine{code, QString(), 1, 1, 0};
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { store.save(tx, card, loaded, edited); }), message);
    // Each refusal must leave the stored counts as they were, including the two draws made after
    // loading.
    QCOMPARE(counts(db, QStringLiteral("K1")), QStringLiteral("XC:2/0/2,DL:1/1/0"));
}

void TestCardIssue::countEditorAgainstOtherCounter_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("other"); // what another counter does meanwhile
    QTest::addColumn<QString>("line");  // the line changed here
    QTest::addColumn<QString>("name");  // its name typed here; "" leaves it
    QTest::addColumn<int>("total");     // its counts typed here; -1 leaves them
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // The edit still contains DL as it was loaded. As it was not changed here, the save must
        // take its absence from the table as final and not add it again.
        engineRow(e, "DL removed meanwhile, XC raised here") << "remove DL" << "XC" << "" << 8 << 8 << false
                                                            << "XC洗车:8/8/0";
        // Here DL's left count goes from 2 to 1, a change that has no row left to go to, so the
        // save is refused.
        engineRow(e, "DL removed meanwhile and changed here") << "remove DL" << "DL" << "" << -1 << 1 << true
                                                             << "XC洗车:5/5/0";
        // The name was changed there and the counts here. They are different fields of one line,
        // so both changes stand.
        engineRow(e, "XC renamed meanwhile, its counts here") << "rename XC" << "XC" << "" << 8 << 8 << false
                                                             << "XC精洗车:8/8/0,DL打蜡:2/2/0";
        // Both counters changed the same name, so the save is refused and the first one stored
        // stays.
        engineRow(e, "XC renamed at both counters") << "rename XC" << "XC" << "快洗" << -1 << -1 << true
                                                   << "XC精洗车:5/5/0,DL打蜡:2/2/0";
        engineRow(e, "nobody else: saved as typed") << "" << "XC" << "快洗" << 8 << 8 << false
                                                    << "XC快洗:8/8/0,DL打蜡:2/2/0";
    }
}

// 修改赠次 against another counter: a line removed there is not added back
// (refused when it was changed here), a name changed there stays (counts
// move by what was typed here whatever was drawn: countEditorKeepsDraws).
void TestCardIssue::countEditorAgainstOtherCounter()
{
    QFETCH(QString, engine);
    QFETCH(QString, other);
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(int, total);
    QFETCH(int, left);
    QFETCH(bool, refused);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addWashAndWaxCard(db);
    CardTimeStore store(db);
    const QList<GiftedLine> loaded = store.load(QStringLiteral("K1"));
    auto counter = scratch.connectAgain();
    QCOMPARE(unitMessage(*counter, [&](Transaction &tx) {
                 CardTimeStore theirs(*counter);
                 QList<GiftedLine> lines = theirs.load(QStringLiteral("K1"));
                 // Saving the list without DL is how a line is removed: `save` compares the list
                 // as loaded with the list as edited.
                 if (other == QLatin1String("remove DL"))
                     theirs.save(tx, QStringLiteral("K1"), lines, {lines.at(0)});
                 else if (other == QLatin1String("rename XC")) {
                     // The copy is needed because `save` finds the change by comparing the two
                     // lists; passing the altered list twice would show no difference.
                     const QList<GiftedLine> before = lines;
                     lines[0].name = QStringLiteral("精洗车");
                     theirs.save(tx, QStringLiteral("K1"), before, lines);
                 }
             }),
             QString());
    QList<GiftedLine> edited = loaded;
    // Any name other than XC selects the second line, DL. The positions follow the order in which
    // the lines were loaded.
    GiftedLine &l = edited[line == QLatin1String("XC") ? 0 : 1];
    if (!name.isEmpty())
        l.name = name;
    // −1 stands for "not typed", so that 0 remains usable as a real count.
    if (total >= 0)
        l.total = total;
    if (left >= 0)
        l.left = left;
    QCOMPARE(unitMessage(db, [&](Transaction &tx) { store.save(tx, QStringLiteral("K1"), loaded, edited); }),
             refused ? changedElsewhereText() : QString());
    QCOMPARE(namedCounts(db, QStringLiteral("K1")), expected);
}

// Provides `main` and runs the private slots of the class. As the class with Q_OBJECT is declared
// in a .cpp, the generated moc file has to be included after it.
QTEST_MAIN(TestCardIssue)
#include "tst_cardissue.moc"
