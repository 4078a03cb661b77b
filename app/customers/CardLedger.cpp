/*
 * Changes a stored card's balance, points, state and gifted counts, and reads them back. A change
 * opens a WorkScope on the caller's transaction and locks the t_Card row through lockCard. Money
 * and points are then checked on the values read under that lock, while for gifted counts the
 * UPDATE's own condition and its row count decide. The statements sit in one Prepared, built on
 * first use and shared by the methods. lockCard also leaves the stored card number in m_lockedNo,
 * which grantGifted needs for a new row.
 */
#include "app/customers/CardLedger.h"

#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <map>

namespace qz {

namespace {

// These texts are written to t_Card.State as they stand and compared with the value lockCard has
// read and trimmed.
const QString Finished = QStringLiteral("已完卡");
const QString Void = QStringLiteral("废卡");
const QString InUse = QStringLiteral("使用");

// Gives a condition with one placeholder, so each use adds one bound value at that place in the
// statement. grantTypeServices passes CardType as the column to match the type by the same rule.
QString cardIs(const Dialect &d, const QString &column = QStringLiteral("CardNo"))
{
    return d.equalsNoCase(column, QStringLiteral("?"));
}

// The t_CardTime row of (card, item) by the code rule.
QString timeRow(const Dialect &d)
{
    // The card number is bound first and the item code second, after any values of the SET part.
    // The end is left open so that a statement can append a further AND on the counts.
    return QStringLiteral(" WHERE %1 AND %2").arg(cardIs(d), d.equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?")));
}

// A null text becomes an empty one, because a comparison with SQL NULL matches no row and a NULL
// is not the same as an empty value. Other text loses its outer blanks.
QString notNull(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s.trimmed();
}

// Zero is refused along with negative amounts. A negative refund or deposit would otherwise lower
// the balance without passing the check for a short balance.
void requirePositive(Money m)
{
    if (m.isNegative() || m.isZero())
        throw CardError(QStringLiteral("金额必须大于0!"));
}

// A balance or points total a change would leave: refused unless both
// engines give it back exactly.
void requireStorable(const QString &field, Money after)
{
    if (!after.isStorable())
        throw CardError(QStringLiteral("“%1”的值 %2 ").arg(field, after.toString()) + Money::storableRangeText());
}

const QString kBalance = QStringLiteral("卡余额");
const QString kPoints = QStringLiteral("卡积分");

// grantGifted and revokeGifted put n straight into their arithmetic, so a negative n would turn a
// grant into a removal and a removal into a grant.
void requireCount(int n)
{
    if (n <= 0)
        throw CardError(QStringLiteral("次数必须大于0!"));
}

} // namespace

// Keeps the statements together so that repeated calls on one ledger reuse them. The amount and
// points updates take a signed difference, so one statement serves both directions: -30 for a
// payment of 30, and 30 for its refund.
struct CardLedger::Prepared {
    // The limits on the counts are part of the statements: draw needs STime > 0, giveBack SYTime >
    // 0 and revoke STime >= n. A row that cannot bear the change is not matched, and the affected
    // row count tells the method so. draw and giveBack move one use between STime and SYTime and
    // leave SZTime alone, while grant and revoke move STime and SZTime together.
    explicit Prepared(Database &db)
        : lock(db, QStringLiteral("SELECT ID, Amount, AddVal, State, CardNo FROM t_Card WHERE ") + cardIs(db.dialect())
                       + db.dialect().forUpdate()),
          read(db, QStringLiteral("SELECT ID, Amount, AddVal, State FROM t_Card WHERE ") + cardIs(db.dialect())),
          amount(db, QStringLiteral("UPDATE t_Card SET Amount = %1 WHERE ID = ?")
                         .arg(Dialect::money(QStringLiteral("Amount + CAST(? AS NUMERIC(19,4))")))),
          points(db, QStringLiteral("UPDATE t_Card SET AddVal = %1 WHERE ID = ?")
                         .arg(Dialect::money(QStringLiteral("AddVal + CAST(? AS NUMERIC(19,4))")))),
          state(db, QStringLiteral("UPDATE t_Card SET State = ? WHERE ID = ?")),
          draw(db, QStringLiteral("UPDATE t_CardTime SET STime = STime - 1, SYTime = SYTime + 1")
                       + timeRow(db.dialect()) + QStringLiteral(" AND STime > 0")),
          giveBack(db, QStringLiteral("UPDATE t_CardTime SET STime = STime + 1, SYTime = SYTime - 1")
                           + timeRow(db.dialect()) + QStringLiteral(" AND SYTime > 0")),
          grant(db, QStringLiteral("UPDATE t_CardTime SET STime = STime + ?, SZTime = SZTime + ?")
                        + timeRow(db.dialect())),
          revoke(db, QStringLiteral("UPDATE t_CardTime SET STime = STime - ?, SZTime = SZTime - ?")
                         + timeRow(db.dialect()) + QStringLiteral(" AND STime >= ?")),
          lastIndex(db, QStringLiteral("SELECT MAX(ItemIndex) FROM t_CardTime WHERE ") + cardIs(db.dialect())),
          insertTime(db, QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SItemName, SZTime, STime, "
                                        "SYTime, ItemIndex) VALUES (?, ?, ?, ?, ?, 0, ?)")),
          counts(db, QStringLiteral("SELECT SZTime, STime, SYTime FROM t_CardTime") + timeRow(db.dialect()))
    {
        // HighPrecision asks the driver for numeric values as text instead of doubles, so that
        // four decimals reach Money::fromVariant without binary rounding.
        lock.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        read.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
    SqlQuery lock, read, amount, points, state, draw, giveBack, grant, revoke, lastIndex, insertTime, counts;
};

CardLedger::CardLedger(Database &db) : m_db(db) {}

// Defined here because the header only declares Prepared, and unique_ptr needs the complete type
// to delete it.
CardLedger::~CardLedger() = default;

CardLedger::Prepared &CardLedger::q()
{
    // Built at the first need, so a ledger used only for checkPassword, which has its own query,
    // never sets up these statements.
    if (!m_q)
        m_q = std::make_unique<Prepared>(m_db);
    return *m_q;
}

// Locks the card row and reads it; an unknown card is refused, also a
// number that no card can carry (it could not be written).
qlonglong CardLedger::lockCard(const QString &cardNo, CardBalance *read)
{
    if (!isWritableText(cardNo))
        throw CardError(QStringLiteral("此卡号不存在!"));
    SqlQuery &l = q().lock;
    l.exec({notNull(cardNo)});
    if (!l.next())
        throw CardError(QStringLiteral("此卡号不存在!"));
    const qlonglong id = l.value(0).toLongLong();
    // The next lockCard overwrites this, so it has to be used before another card is locked.
    // lockInOrder runs the same statement but does not set it.
    m_lockedNo = l.value(4).toString();
    if (read)
        *read = {Money::fromVariant(l.value(1)), Money::fromVariant(l.value(2)), l.value(3).toString().trimmed()};
    // Finishing ends only the result set and frees the shared statement for the next card. The row
    // lock belongs to the transaction and lasts until that ends.
    l.raw().finish();
    return id;
}

void CardLedger::lockInOrder(Transaction &tx, const QStringList &cardNos)
{
    WorkScope work(tx, m_db);
    std::map<QString, QString> byKey; // one lock per card, by the code rule
    // The map hands the cards out in key order whatever order they came in, and emplace ignores a
    // key it already has, so B2, A1, B2 takes two locks.
    for (const QString &no : cardNos) {
        const QString card = notNull(no);
        if (!card.isEmpty() && isWritableText(card))
            byKey.emplace(codeKey(card), card);
    }
    SqlQuery &l = q().lock;
    // The result is not looked at: a number without a row locks nothing and raises no error,
    // whereas lockCard would throw.
    for (const auto &[key, card] : byKey) {
        l.exec({card});
        l.raw().finish();
    }
}

// The new balance is worked out only to decide, and the UPDATE gets the difference. With 100 on
// the card, paying 30 sends -30 and keeps the state, paying 100 sends -100 and sets 已完卡, and
// paying 120 is refused before anything is written.
void CardLedger::pay(Transaction &tx, const QString &cardNo, Money amount)
{
    WorkScope work(tx, m_db);
    requirePositive(amount);
    CardBalance card;
    const qlonglong id = lockCard(cardNo, &card);
    // Tested before the balance, so a used-up card gets the message about its state and not the
    // one about a short balance.
    if (card.state == Finished || card.state == Void)
        throw CardError(QStringLiteral("此卡状态为%1,不能付款!").arg(card.state));
    const Money left = card.amount - amount;
    if (left.isNegative())
        throw CardError(QStringLiteral("卡余额不足!"));
    q().amount.exec({(-amount).toVariant(), id});
    if (left.isZero())
        q().state.exec({Finished, id});
}

// No state is a ground for refusal here. A 废卡 gets its money back and stays 废卡; only 已完卡 is turned
// back to 使用, whatever the amount.
void CardLedger::refund(Transaction &tx, const QString &cardNo, Money amount)
{
    WorkScope work(tx, m_db);
    requirePositive(amount);
    CardBalance card;
    const qlonglong id = lockCard(cardNo, &card);
    requireStorable(kBalance, card.amount + amount);
    q().amount.exec({amount.toVariant(), id});
    // Only a payment sets 已完卡: giving one back undoes it.
    if (card.state == Finished)
        q().state.exec({InUse, id});
}

// Since the state is kept, a recharged 已完卡 is still refused by pay until its state changes, for
// instance through a refund.
void CardLedger::deposit(Transaction &tx, const QString &cardNo, Money amount)
{
    WorkScope work(tx, m_db);
    requirePositive(amount);
    CardBalance card;
    const qlonglong id = lockCard(cardNo, &card);
    requireStorable(kBalance, card.amount + amount);
    q().amount.exec({amount.toVariant(), id});
}

// Unlike pay, taking the balance to exactly 0 does not set 已完卡.
void CardLedger::withdraw(Transaction &tx, const QString &cardNo, Money amount)
{
    WorkScope work(tx, m_db);
    requirePositive(amount);
    CardBalance card;
    const qlonglong id = lockCard(cardNo, &card);
    if ((card.amount - amount).isNegative())
        throw CardError(QStringLiteral("卡余额不足!"));
    q().amount.exec({(-amount).toVariant(), id});
}

void CardLedger::addPoints(Transaction &tx, const QString &cardNo, Money points)
{
    WorkScope work(tx, m_db);
    if (points.isNegative())
        throw CardError(QStringLiteral("积分不能为负!"));
    CardBalance card;
    const qlonglong id = lockCard(cardNo, &card);
    requireStorable(kPoints, card.points + points);
    // Zero points are accepted, unlike a zero amount of money: the card must still exist and is
    // locked, but nothing is written.
    if (!points.isZero())
        q().points.exec({points.toVariant(), id});
}

void CardLedger::takePoints(Transaction &tx, const QString &cardNo, Money points)
{
    WorkScope work(tx, m_db);
    if (points.isNegative())
        throw CardError(QStringLiteral("积分不能为负!"));
    CardBalance card;
    const qlonglong id = lockCard(cardNo, &card);
    // Taking 50 of 50 points leaves 0 and passes; taking 51 is refused.
    if ((card.points - points).isNegative())
        throw CardError(QStringLiteral("卡积分不足!"));
    if (!points.isZero())
        q().points.exec({(-points).toVariant(), id});
}

bool CardLedger::drawGiftedUse(Transaction &tx, const QString &cardNo, const QString &itemCode)
{
    WorkScope work(tx, m_db);
    lockCard(cardNo, nullptr);
    // Tested after the lock, so an unknown card throws even when the item code is unusable, and
    // false speaks only of the item.
    if (!isWritableText(itemCode))
        return false;
    SqlQuery &d = q().draw;
    d.exec({notNull(cardNo), notNull(itemCode)});
    // One row hit means the use was taken: SZTime 10, STime 3, SYTime 7 has become 10, 2, 8.
    return d.numRowsAffected() == 1;
}

bool CardLedger::returnGiftedUse(Transaction &tx, const QString &cardNo, const QString &itemCode)
{
    WorkScope work(tx, m_db);
    lockCard(cardNo, nullptr);
    if (!isWritableText(itemCode))
        return false;
    SqlQuery &g = q().giveBack;
    g.exec({notNull(cardNo), notNull(itemCode)});
    // The reverse of a draw: 10, 2, 8 has gone back to 10, 3, 7. No row is hit when SYTime is
    // already 0.
    return g.numRowsAffected() == 1;
}

void CardLedger::grantGifted(Transaction &tx, const QString &cardNo, const QString &itemCode,
                             const QString &itemName, int n)
{
    WorkScope work(tx, m_db);
    requireCount(n);
    if (notNull(itemCode).isEmpty())
        throw CardError(QStringLiteral("项目编号不能为空!"));
    lockCard(cardNo, nullptr);
    // A new row holds these texts: checked before either is looked up.
    const QVariantList texts = ColumnLimits::of(m_db, QStringLiteral("t_CardTime"))
                                   .checked({QStringLiteral("SItemCode"), QStringLiteral("SItemName")},
                                            {notNull(itemCode), itemName},
                                            {QStringLiteral("项目编号"), QStringLiteral("项目名称")});
    SqlQuery &g = q().grant;
    // The UPDATE comes first, and its row count shows whether the card has the item already. With
    // n = 3, STime 2 and SZTime 5 become 5 and 8. An existing row keeps its name; itemName is
    // stored only with a new one.
    g.exec({n, n, notNull(cardNo), texts.at(0)});
    if (g.numRowsAffected() == 1)
        return;
    // The card's lock keeps two grants of one card from both appending.
    SqlQuery &last = q().lastIndex;
    last.exec({notNull(cardNo)});
    // MAX over no rows still returns one row holding NULL, which toInt turns into 0, so a card's
    // first item gets index 1. After a highest index of 4 comes 5.
    const int next = (last.next() ? last.value(0).toInt() : 0) + 1;
    last.raw().finish();
    // The new row carries the card's number as stored, whatever case was typed.
    q().insertTime.exec({m_lockedNo, texts.at(0), texts.at(1), n, n, next});
}

// A missing row and too few times left end in the same refusal. With STime 4, revoking 4 leaves 0
// and revoking 5 throws. Times already used cannot be revoked, as only STime is tested.
void CardLedger::revokeGifted(Transaction &tx, const QString &cardNo, const QString &itemCode, int n)
{
    WorkScope work(tx, m_db);
    requireCount(n);
    lockCard(cardNo, nullptr);
    const CardError tooFew(QStringLiteral("赠送次数不足,不能退回: %1").arg(itemCode));
    if (!isWritableText(itemCode))
        throw tooFew;
    SqlQuery &r = q().revoke;
    r.exec({n, n, notNull(cardNo), notNull(itemCode), n});
    if (r.numRowsAffected() != 1)
        throw tooFew;
}

void CardLedger::grantTypeServices(Transaction &tx, const QString &cardNo, const QString &cardType)
{
    WorkScope work(tx, m_db);
    struct Line {
        QString code, name;
        int times;
    };
    QList<Line> lines;
    {
        // The lines are read to the end and the query is closed before the first grant, so no
        // result set is open while grantGifted writes.
        SqlQuery t(m_db, QStringLiteral("SELECT SItemCode, SItemName, STime FROM t_cardtypedlt WHERE ")
                             + cardIs(m_db.dialect(), QStringLiteral("CardType"))
                             + QStringLiteral(" ORDER BY ItemIndex, ID"));
        t.exec({notNull(cardType)});
        while (t.next())
            lines.append({t.value(0).toString(), t.value(1).toString(), t.value(2).toInt()});
    }
    // Lines without a positive count are passed over, because grantGifted would throw on them and
    // fail the whole unit. The card is looked up only inside grantGifted, so a type with nothing
    // to grant does not reveal an unknown card number.
    for (const Line &l : lines)
        if (l.times > 0)
            grantGifted(tx, cardNo, l.code, l.name, l.times);
}

bool CardLedger::checkPassword(const QString &cardNo, const QString &typed)
{
    if (!isWritableText(cardNo))
        return false;
    SqlQuery p(m_db, QStringLiteral("SELECT PassWord FROM t_Card WHERE ") + cardIs(m_db.dialect()));
    p.exec({notNull(cardNo)});
    if (!p.next())
        return false;
    const QString stored = p.value(0).toString();
    return stored == typed || (stored.isEmpty() && typed.isEmpty());
}

// The result can be out of date as soon as it is returned. It suits display, while the changing
// methods read again under the lock.
std::optional<CardBalance> CardLedger::balance(const QString &cardNo)
{
    if (!isWritableText(cardNo))
        return std::nullopt;
    SqlQuery &r = q().read;
    r.exec({notNull(cardNo)});
    if (!r.next())
        return std::nullopt;
    CardBalance b{Money::fromVariant(r.value(1)), Money::fromVariant(r.value(2)), r.value(3).toString().trimmed()};
    r.raw().finish();
    return b;
}

// A missing row gives nullopt, which a caller can tell from a row whose counts are all 0.
std::optional<GiftedCount> CardLedger::gifted(const QString &cardNo, const QString &itemCode)
{
    if (!isWritableText(cardNo) || !isWritableText(itemCode))
        return std::nullopt;
    SqlQuery &c = q().counts;
    c.exec({notNull(cardNo), notNull(itemCode)});
    if (!c.next())
        return std::nullopt;
    GiftedCount g{c.value(0).toInt(), c.value(1).toInt(), c.value(2).toInt()};
    c.raw().finish();
    return g;
}

} // namespace qz
