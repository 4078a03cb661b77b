/*
 * Books recharges, points gifts and card deletions against a customer's card, and keeps the gift
 * catalogue. A save checks the entry, locks the t_Card row, copies the card's values of that
 * moment into a new row, then moves the balance, points or gifted services through CardLedger. A
 * delete takes the locks in the same order, card before row, removes the row and applies the
 * reverse movement. Each write runs in the caller's Transaction, and a refusal is thrown as
 * CustomerError or comes up from the ledger, so the caller must not commit after an exception.
 */
#include "app/customers/CardBooks.h"

#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlRecord>

namespace qz {

namespace {

// Marks the row that issuing a card puts into t_CardAdd. CardIssue.cpp holds the same text and
// finds the row by it, so the two constants must stay equal.
const QString IssueRemark = QStringLiteral("美容卡预收");
// Stored in ZsType and compared again when a bill is deleted. With a changed text, older service
// bills would no longer be recognised and their granted time would stay on the card.
const QString ServiceGift = QStringLiteral("赠送美容项目");
const QString CatalogueGift = QStringLiteral("赠送礼品");
// A row deleted at another counter since the list showed it.
const QString RowGone = QStringLiteral("此记录已被删除!");

// The condition holds one placeholder, so the caller binds one value for it, in the position where
// the condition stands in the statement.
QString is(Database &db, const QString &column)
{
    return db.dialect().equalsNoCase(column, QStringLiteral("?"));
}

// An invalid date gives an empty string, not an error.
QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A typed card number that no card can carry (it could not be written)
// is an unknown card, on both engines.
void requireWritableCardNo(const QString &cardNo)
{
    if (!isWritableText(cardNo))
        throw CustomerError(QStringLiteral("此卡号不存在!"));
}

// A remark changed on its own is checked as the row's save checks it.
QVariant checkedRemark(Database &db, const QString &table, const QString &remark)
{
    return ColumnLimits::of(db, table).check(QStringLiteral("Remark"), remark, QStringLiteral("备注"));
}

bool isOtherShopNo(const QString &rowShop, const QString &shopNo)
{
    // A row without a shop belongs to none and passes for every shop. Row "01 " against "01" is
    // the same shop, "01" against "02" is another, and a blank row against "02" is not another.
    const QString s = rowShop.trimmed();
    return !s.isEmpty() && s != shopNo.trimmed();
}

// The card a recharge or points row books on, locked before the row is read
// to act on it (cards before the rows booked on them, as the saves lock
// them): a second delete of the row waits for the first and then finds the
// row gone, so the card moves once. "此记录已被删除!" when the row is gone.
void lockCardOfRow(Transaction &tx, Database &db, const QString &table, qlonglong id)
{
    // Tells a missing row from a row whose CardNo is blank; the returned text alone would be empty
    // for both.
    bool found = false;
    // This read takes no lock and serves only to learn which card to lock. The callers therefore
    // read the row again with forUpdate before acting on it.
    const QString cardNo =
        db.scalar(QStringLiteral("SELECT CardNo FROM %1 WHERE ID = ?").arg(table), {id}, &found).toString().trimmed();
    if (!found)
        throw CustomerError(RowGone);
    CardLedger(db).lockInOrder(tx, {cardNo});
}

// Deletes the row read under the lock; one deleted meanwhile is refused.
void deleteRow(Database &db, const QString &table, qlonglong id)
{
    // ID names a single row, so a count other than 1 means there was nothing left to delete.
    if (db.execCount(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {id}) != 1)
        throw CustomerError(RowGone);
}

// The gifted services of a card type, in the type's order.
QList<QPair<QString, int>> typeServices(Database &db, const QString &type)
{
    QList<QPair<QString, int>> out;
    SqlQuery q(db, QStringLiteral("SELECT SItemCode, STime FROM t_cardtypedlt WHERE ") + is(db, QStringLiteral("CardType"))
                       + QStringLiteral(" ORDER BY ItemIndex, ID"));
    q.exec({type.trimmed()});
    // Collected in full before returning, so the caller's ledger writes do not run while this
    // query is still being read.
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toInt()});
    return out;
}

} // namespace

// ------------------------------------------------------------- card list

bool CardListService::isOtherShop(const QString &cardNo, const QString &shopNo)
{
    // Looks at the card's own ShopNo. removeCard and setState do not compare shops, so the caller
    // has to ask here first.
    return isOtherShopNo(m_db.scalar(QStringLiteral("SELECT ShopNo FROM t_Card WHERE ") + is(m_db, QStringLiteral("CardNo")),
                                     {cardNo.trimmed()})
                             .toString(),
                         shopNo);
}

void CardListService::removeCard(Transaction &tx, const QString &cardNoIn)
{
    WorkScope work(tx, m_db);
    const QString cardNo = cardNoIn.trimmed();
    const QString card = is(m_db, QStringLiteral("CardNo"));
    bool found = false;
    // Locks the card and fetches its customer in one read; the code is needed below, and after the
    // delete it could not be read any more. The found flag separates an unknown card from a card
    // without a customer.
    const QString customer =
        m_db.scalar(QStringLiteral("SELECT CCode FROM t_Card WHERE ") + card + m_db.dialect().forUpdate(), {cardNo}, &found)
            .toString()
            .trimmed();
    if (!found)
        throw CustomerError(QStringLiteral("此卡号不存在!"));
    // The remark restricts this to the issue row; without it the card's recharge history would go
    // too.
    m_db.exec(QStringLiteral("DELETE FROM t_CardAdd WHERE ") + card + QStringLiteral(" AND Remark = ?"), {cardNo, IssueRemark});
    m_db.exec(QStringLiteral("DELETE FROM t_CardVin WHERE ") + card, {cardNo});
    m_db.exec(QStringLiteral("DELETE FROM t_CardTime WHERE ") + card, {cardNo});
    // Both conditions are needed: a customer who has since been given a different card keeps that
    // number.
    if (!customer.isEmpty())
        m_db.exec(QStringLiteral("UPDATE t_Client SET CardNo = '' WHERE ") + is(m_db, QStringLiteral("CCode"))
                      + QStringLiteral(" AND ") + card,
                  {customer, cardNo});
    m_db.exec(QStringLiteral("DELETE FROM t_Card WHERE ") + card, {cardNo});
}

void CardListService::setState(Transaction &tx, const QString &cardNo, const QString &state)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("UPDATE t_Card SET State = ? WHERE ") + is(m_db, QStringLiteral("CardNo")), {state, cardNo.trimmed()});
}

// -------------------------------------------------------------- recharge

bool RechargeService::card(const QString &cardNo, RechargeCard *out)
{
    // Such a number cannot be stored, so it is answered as an unknown card without asking the
    // database. Unlike the save, this lookup does not throw.
    if (!isWritableText(cardNo))
        return false;
    SqlQuery q(m_db, QStringLiteral("SELECT CName, CardType, Amount, IsTimeCard, IsDateCard, BeginDate, EndDate FROM t_Card WHERE ")
                         + is(m_db, QStringLiteral("CardNo")));
    // Has the driver deliver decimals as text and not as double, so amounts reach Money without
    // binary rounding.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({cardNo.trimmed()});
    if (!q.next())
        return false;
    RechargeCard c;
    c.name = q.value(0).toString();
    c.type = q.value(1).toString();
    c.balance = Money::fromVariant(q.value(2));
    c.timeCard = q.value(3).toInt() != 0;
    c.dateCard = q.value(4).toInt() != 0;
    c.beginDate = dateTimeOf(q.value(5)).date();
    c.endDate = dateTimeOf(q.value(6)).date();
    // The type is looked up apart from the card: a card whose type was deleted is still found,
    // with typeFound false and the proposed amount and months left at their defaults.
    SqlQuery t(m_db, QStringLiteral("SELECT Amount, MonQty FROM t_cardtype WHERE ") + is(m_db, QStringLiteral("CardType")));
    t.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    t.exec({c.type.trimmed()});
    if (t.next()) {
        c.typeFound = true;
        c.typeAmount = Money::fromVariant(t.value(0));
        c.typeMonths = t.value(1).toInt();
    }
    // With a null out the call only answers whether the card exists. An unknown card leaves *out
    // untouched.
    if (out)
        *out = c;
    return true;
}

qlonglong RechargeService::save(Transaction &tx, const RechargeEntry &e)
{
    WorkScope work(tx, m_db);
    const QString cardNo = e.cardNo.trimmed();
    if (cardNo.isEmpty())
        throw CustomerError(QStringLiteral("卡号和充值金额不能为空!"));
    if (e.amount.isNegative() || e.amount.isZero())
        throw CustomerError(QStringLiteral("充值金额必须大于0!"));
    requireWritableCardNo(cardNo);
    // Called for its refusal only, before any lock is taken; the returned value is not used.
    checkedRemark(m_db, QStringLiteral("t_CardAdd"), e.remark);
    CardLedger ledger(m_db);
    // The card locked first: the balance written is the one this recharge adds to.
    SqlQuery lock(m_db, QStringLiteral("SELECT CName, CardType, Amount, IsTimeCard, IsDateCard, CardNo FROM t_Card WHERE ")
                            + is(m_db, QStringLiteral("CardNo")) + m_db.dialect().forUpdate());
    lock.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    lock.exec({cardNo});
    if (!lock.next())
        throw CustomerError(QStringLiteral("此卡号不存在!"));
    const QString name = lock.value(0).toString();
    const QString type = lock.value(1).toString();
    // The balance before this recharge, and it is stored that way. With 100.00 on a value card and
    // 50.00 paid in, the row gets Amount 50.00 and Balance 100.00, and the card ends at 150.00.
    const Money balance = Money::fromVariant(lock.value(2));
    const bool timeCard = lock.value(3).toInt() != 0;
    const bool dateCard = lock.value(4).toInt() != 0;
    // The lookup ignores case, so the row takes the number as the card spells it: "a01" typed for
    // card "A01" is stored as "A01".
    const QString storedNo = lock.value(5).toString();
    // Ends the read before the next statements run. The row lock is not given up by this; it lasts
    // as long as the transaction.
    lock.raw().finish();

    const DocumentRecord row{{QStringLiteral("CardNo"), storedNo},
                             {QStringLiteral("CName"), name},
                             {QStringLiteral("CardType"), type},
                             {QStringLiteral("Amount"), e.amount.toVariant()},
                             {QStringLiteral("Balance"), balance.toVariant()},
                             {QStringLiteral("BillDate"), dayText(e.billDate)},
                             {QStringLiteral("Remark"), e.remark},
                             {QStringLiteral("IsAdd"), e.isAdd ? 1 : 0},
                             {QStringLiteral("IsTimeCard"), timeCard ? 1 : 0},
                             {QStringLiteral("IsDateCard"), dateCard ? 1 : 0},
                             {QStringLiteral("ShopNo"), e.shopNo}};
    RowWriter(m_db, QStringLiteral("t_CardAdd")).insert(row);
    // Takes the highest ID of this card as the row just inserted. That relies on rising IDs and on
    // the card's lock, which makes a second recharge of the same card wait.
    const qlonglong id = m_db.scalar(QStringLiteral("SELECT MAX(ID) FROM t_CardAdd WHERE ") + is(m_db, QStringLiteral("CardNo")),
                                     {cardNo})
                             .toLongLong();
    // Both dates or neither: if one is invalid, the card keeps the two it has. They are written as
    // midnight of the day.
    if (e.writesDates && e.beginDate.isValid() && e.endDate.isValid())
        m_db.exec(QStringLiteral("UPDATE t_Card SET BeginDate = ?, EndDate = ? WHERE ") + is(m_db, QStringLiteral("CardNo")),
                  {QDateTime(e.beginDate, QTime(0, 0)), QDateTime(e.endDate, QTime(0, 0)), cardNo});
    // A time or date card gets the row but no money on its balance. The kind comes from the locked
    // card, not from the entry.
    if (!timeCard && !dateCard)
        ledger.deposit(tx, cardNo, e.amount);
    // Independent of the card's kind, so a time card can receive its services again although its
    // balance did not move.
    if (e.isAdd)
        ledger.grantTypeServices(tx, cardNo, type);
    return id;
}

void RechargeService::changeRemark(Transaction &tx, qlonglong id, const QString &remark)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("UPDATE t_CardAdd SET Remark = ? WHERE ID = ?"),
              {checkedRemark(m_db, QStringLiteral("t_CardAdd"), remark), id});
}

void RechargeService::remove(Transaction &tx, qlonglong id, const QString &shopNo)
{
    WorkScope work(tx, m_db);
    const QString table = QStringLiteral("t_CardAdd");
    // Must come before the row is read for update. Taking the row first would reverse the lock
    // order of the saves, and two counters could then block each other.
    lockCardOfRow(tx, m_db, table, id);
    SqlQuery q(m_db, QStringLiteral("SELECT CardNo, CardType, Amount, IsAdd, IsTimeCard, IsDateCard, Remark, ShopNo "
                                    "FROM t_CardAdd WHERE ID = ?") + m_db.dialect().forUpdate());
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({id});
    if (!q.next())
        throw CustomerError(RowGone);
    // The shop compared is the one that booked the row, not the card's shop. It is checked before
    // anything is deleted.
    if (isOtherShopNo(q.value(7).toString(), shopNo))
        throw CustomerError(QStringLiteral("非本店数据,不能删除"));
    const QString cardNo = q.value(0).toString().trimmed();
    const QString type = q.value(1).toString();
    const Money amount = Money::fromVariant(q.value(2));
    const bool isAdd = q.value(3).toInt() != 0;
    // Uses the kind stored with the row, not the card's present one. A recharge booked on a value
    // card is withdrawn again even if the card has since become a time card.
    const bool valueCard = q.value(4).toInt() == 0 && q.value(5).toInt() == 0;
    const bool issueRow = q.value(6).toString().trimmed() == IssueRemark;
    q.raw().finish();
    // Deleted before the ledger moves. If the ledger then refuses, the transaction has to be
    // rolled back, or the row would be gone with its amount still on the card.
    deleteRow(m_db, table, id);
    CardLedger ledger(m_db);
    // The issue row booked nothing on the card: it only goes.
    if (!issueRow && ledger.balance(cardNo)) {
        if (valueCard && !amount.isZero())
            ledger.withdraw(tx, cardNo, amount);
        // The row stores only its type, so the counts come from that type's list as it stands now.
        // A list of A with 3 and B with 0 takes back 3 of A and skips B.
        if (isAdd)
            for (const auto &s : typeServices(m_db, type))
                if (s.second > 0)
                    ledger.revokeGifted(tx, cardNo, s.first, s.second);
    }
}

// ---------------------------------------------------------------- points

qlonglong PointsGiftService::save(Transaction &tx, const GiftBill &b)
{
    WorkScope work(tx, m_db);
    const QString cardNo = b.cardNo.trimmed();
    const QString code = b.itemCode.trimmed();
    if (cardNo.isEmpty() || code.isEmpty())
        throw CustomerError(QStringLiteral("卡号和赠送项目不能为空!"));
    // Zero is allowed, for a gift that costs nothing. A negative figure would pass the balance
    // check below and turn the deduction into a credit.
    if (b.points.isNegative())
        throw CustomerError(QStringLiteral("积分不能为负!"));
    requireWritableCardNo(cardNo);
    // Checks the typed texts against their columns before the card is locked; the returned list is
    // not used.
    ColumnLimits::of(m_db, QStringLiteral("t_CardZs"))
        .checked({QStringLiteral("SItemCode"), QStringLiteral("SItemName"), QStringLiteral("Remark")},
                 {code, b.itemName, b.remark}, {QStringLiteral("赠送项目"), QStringLiteral("项目名称"), QStringLiteral("备注")});
    SqlQuery lock(m_db, QStringLiteral("SELECT CName, CardType, Tel, Addr, AddVal, CardNo FROM t_Card WHERE ")
                            + is(m_db, QStringLiteral("CardNo")) + m_db.dialect().forUpdate());
    lock.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    lock.exec({cardNo});
    if (!lock.next())
        throw CustomerError(QStringLiteral("此卡号不存在!"));
    const DocumentRecord card{{QStringLiteral("CName"), lock.value(0)},
                              {QStringLiteral("CardType"), lock.value(1)},
                              {QStringLiteral("Tel"), lock.value(2)},
                              {QStringLiteral("Addr"), lock.value(3)}};
    // The points before the deduction. With 120 on the card a bill of 120 passes and 121 is
    // refused; a bill of 30 stores Addval 120 and DecVal 30, and the card is left with 90.
    const Money points = Money::fromVariant(lock.value(4));
    const QString storedNo = lock.value(5).toString();
    lock.raw().finish();
    // Checked on the points read under the lock.
    if (b.points > points)
        throw CustomerError(QStringLiteral("卡积分余额不够扣减,不能保存!"));
    // Starts from the card's name, type, telephone and address, so the bill keeps them as they
    // were on the day even if the card is edited later.
    DocumentRecord row = card;
    row.set(QStringLiteral("CardNo"), storedNo);
    row.set(QStringLiteral("BillDate"), dayText(b.billDate));
    row.set(QStringLiteral("Addval"), points.toVariant());
    row.set(QStringLiteral("DecVal"), b.points.toVariant());
    row.set(QStringLiteral("SItemCode"), code);
    row.set(QStringLiteral("SItemName"), b.itemName);
    row.set(QStringLiteral("ZsType"), b.serviceGift ? ServiceGift : CatalogueGift);
    row.set(QStringLiteral("Remark"), b.remark);
    row.set(QStringLiteral("ShopNo"), b.shopNo);
    RowWriter(m_db, QStringLiteral("t_CardZs")).insert(row);
    // The highest ID of this card is the bill just inserted, because the card's lock holds back
    // other bills on it.
    const qlonglong id =
        m_db.scalar(QStringLiteral("SELECT MAX(ID) FROM t_CardZs WHERE ") + is(m_db, QStringLiteral("CardNo")), {cardNo}).toLongLong();
    CardLedger ledger(m_db);
    ledger.takePoints(tx, cardNo, b.points);
    // Only a service gift leaves a count on the card, one time per bill. For a catalogue gift the
    // points are the whole booking.
    if (b.serviceGift)
        ledger.grantGifted(tx, cardNo, code, b.itemName, 1);
    return id;
}

void PointsGiftService::changeRemark(Transaction &tx, qlonglong id, const QString &remark)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("UPDATE t_CardZs SET Remark = ? WHERE ID = ?"),
              {checkedRemark(m_db, QStringLiteral("t_CardZs"), remark), id});
}

void PointsGiftService::remove(Transaction &tx, qlonglong id, const QString &shopNo)
{
    WorkScope work(tx, m_db);
    const QString table = QStringLiteral("t_CardZs");
    // Card first, then bill, as in the recharge delete, so both deletes and the saves queue on the
    // same lock.
    lockCardOfRow(tx, m_db, table, id);
    SqlQuery q(m_db, QStringLiteral("SELECT CardNo, DecVal, ZsType, SItemCode, ShopNo FROM t_CardZs WHERE ID = ?")
                         + m_db.dialect().forUpdate());
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({id});
    if (!q.next())
        throw CustomerError(RowGone);
    if (isOtherShopNo(q.value(4).toString(), shopNo))
        throw CustomerError(QStringLiteral("非本店数据,不能删除"));
    const QString cardNo = q.value(0).toString().trimmed();
    const Money points = Money::fromVariant(q.value(1));
    const bool service = q.value(2).toString().trimmed() == ServiceGift;
    const QString code = q.value(3).toString();
    q.raw().finish();
    deleteRow(m_db, table, id);
    CardLedger ledger(m_db);
    if (!cardNo.isEmpty() && ledger.balance(cardNo)) {
        // The points come from the bill's DecVal, not from the catalogue, so a price changed since
        // does not alter what is returned.
        if (!points.isZero())
            ledger.addPoints(tx, cardNo, points);
        // Takes back the single time that the save granted. A catalogue gift granted none, so its
        // delete moves points only.
        if (service && ledger.gifted(cardNo, code))
            ledger.revokeGifted(tx, cardNo, code, 1);
    }
}

// ------------------------------------------------------------- catalogue

bool GiftCatalogue::isTaken(const QString &code, qlonglong exceptId)
{
    if (!isWritableText(code))
        return false;
    bool found = false;
    // The row being edited is left out, so changing "G01" to "g01" on row 7 does not collide with
    // itself. The default -1 excludes nothing, since stored rows are taken to have IDs from 0 up.
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_CardZsItem WHERE ") + is(m_db, QStringLiteral("SItemCode"))
                    + QStringLiteral(" AND ID <> ?"),
                {code.trimmed(), exceptId}, &found);
    return found;
}

qlonglong GiftCatalogue::save(Transaction &tx, const GiftItem &item, qlonglong id)
{
    WorkScope work(tx, m_db);
    const QString code = item.code.trimmed();
    if (code.isEmpty())
        throw CustomerError(QStringLiteral("赠送编码不能为空!"));
    // The order of this list is the order of the placeholders in both the UPDATE and the INSERT
    // below; a column added or moved must change in all three places.
    const QVariantList values =
        ColumnLimits::of(m_db, QStringLiteral("t_CardZsItem"))
            .checked({QStringLiteral("SItemCode"), QStringLiteral("SItemName"), QStringLiteral("DecVal"),
                      QStringLiteral("Price"), QStringLiteral("Remark")},
                     {code, item.name, item.points.toVariant(), item.price.toVariant(), item.remark},
                     {QStringLiteral("赠送编码"), QStringLiteral("赠送名称"), QStringLiteral("积分"),
                      QStringLiteral("价格"), QStringLiteral("备注")});
    if (isTaken(code, id))
        throw CustomerError(QStringLiteral("此项目已经存在,请重新更改!"));
    if (id >= 0) {
        // The ID is appended last because WHERE ID = ? is the statement's sixth and last
        // placeholder.
        m_db.exec(QStringLiteral("UPDATE t_CardZsItem SET SItemCode = ?, SItemName = ?, DecVal = ?, Price = ?, Remark = ? WHERE ID = ?"),
                  values + QVariantList{id});
        return id;
    }
    m_db.exec(QStringLiteral("INSERT INTO t_CardZsItem (SItemCode, SItemName, DecVal, Price, Remark) VALUES (?, ?, ?, ?, ?)"),
              values);
    // Reads the new ID back by code, which isTaken has just found in no other row.
    return m_db.scalar(QStringLiteral("SELECT ID FROM t_CardZsItem WHERE ") + is(m_db, QStringLiteral("SItemCode")), {code})
        .toLongLong();
}

GiftCatalogue::Pick GiftCatalogue::pickQuery(Database &db, int mode, const QString &text)
{
    const Dialect &d = db.dialect();
    const QString t = text.trimmed();
    QStringList where;
    QVariantList values;
    if (mode == 1)
        where << QStringLiteral("IsJfItem = 1");
    // Blank text adds no filter and lists everything. "A1" in mode 1 gives IsJfItem = 1 and a code
    // containing A1 or a name beginning with A1.
    if (!t.isEmpty()) {
        where << QStringLiteral("(%1 OR %2)").arg(d.likeNoCase(QStringLiteral("SItemCode"), QStringLiteral("?")),
                                                  d.likeNoCase(QStringLiteral("SItemName"), QStringLiteral("?")));
        // Bound in the order of the placeholders: the contains pattern for the code, then the
        // prefix pattern for the name.
        values << Dialect::containsPattern(t) << Dialect::prefixPattern(t);
    }
    // AddVal is renamed to DecVal so that both modes return the same four columns and the reader
    // needs no case for the source.
    const QString from = mode == 1 ? QStringLiteral("SELECT SItemCode, SItemName, AddVal AS DecVal, Remark FROM tServiceItem")
                                   : QStringLiteral("SELECT SItemCode, SItemName, DecVal, Remark FROM t_CardZsItem");
    return {from + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
                + QStringLiteral(" ORDER BY SItemCode"),
            values};
}

} // namespace qz
