/*
 * Generates the service lines of a quick bill from an item set, prices them, and hands the
 * finished bill to the settlement save. Within the unit of work it locks the stored head if there
 * is one, then the cards, then the card's use rows, and keeps a tally of free uses per item code.
 * The lines are walked once against that tally, and the same walk yields the undiscounted sum from
 * which the head's totals follow. The uses themselves are not booked here: the gifts are marked in
 * PayType and the bill is passed on. setTotal repeats the count without locks, for display before
 * a save.
 */
#include "app/front/QuickBillService.h"

#include "app/customers/CardLedger.h"
#include "app/documents/DocumentHead.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"

#include <QHash>

namespace qz {

namespace {

const QString kGifted = QStringLiteral("赠送");
const QString kPaid = QStringLiteral("客付");

// 折 (9 = 90 %) as the fraction a line keeps.
Money fractionOf(Money zhe)
{
    // 9 gives 0.9 and 8.5 gives 0.85.
    return zhe.div(Money::fromUnits(10));
}

Money discounted(Money price, Money zhe)
{
    // A discount of 0 or less means that none was given, not a free line: 200 at 9 becomes 180,
    // while 200 at 0 stays 200.
    return zhe > Money() ? price.mul(fractionOf(zhe)) : price;
}

} // namespace

QuickBillService::QuickBillService(SettlementBillService &bills) : m_bills(bills), m_db(bills.database()) {}

QList<QuickBillService::SetLine> QuickBillService::setLines(Database &db, const QString &setCode)
{
    QList<SetLine> out;
    // An empty result is also what makes the save fall back to the stored lines.
    if (setCode.trimmed().isEmpty())
        return out;
    SqlQuery q(db, QStringLiteral("SELECT SItemCode, SItemName, TimeAmount, TimeQty FROM t_SItemqsDlt WHERE %1 "
                                  "ORDER BY ItemIndex, ID")
                       .arg(db.dialect().equalsNoCase(QStringLiteral("SItemqsCode"), QStringLiteral("?"))));
    // Has the driver deliver numerics as text, so that prices do not pass through a double on
    // their way to Money.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({setCode.trimmed()});
    while (q.next())
        out << SetLine{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), Money::fromVariant(q.value(2)),
                       Money::fromVariant(q.value(3))};
    return out;
}

QList<QuickBillService::SetLine> QuickBillService::storedLines(const QString &billNo)
{
    QList<SetLine> out;
    // Reads TimePrice, the price before the discount, and not TimeAmount. A line of 200 saved at 9
    // holds 200 and 180; starting again from 200 keeps a second save from discounting twice.
    SqlQuery q(m_db, QStringLiteral("SELECT SItemCode, SItemName, TimePrice, TimeQty FROM t_ReceptionDlt "
                                    "WHERE BillNo = ? ORDER BY ItemIndex, ID"));
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({billNo});
    while (q.next())
        out << SetLine{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), Money::fromVariant(q.value(2)),
                       Money::fromVariant(q.value(3))};
    return out;
}

int QuickBillService::usesLeft(Database &db, const QString &cardNo, const QString &itemCode, bool lock,
                               int *used)
{
    const Dialect &d = db.dialect();
    SqlQuery q(db, QStringLiteral("SELECT STime, SYTime FROM t_CardTime WHERE %1 AND %2%3")
                         .arg(d.equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")),
                              d.equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?")),
                              lock ? d.forUpdate() : QString()));
    q.exec({cardNo, itemCode});
    int left = 0;
    if (used)
        *used = 0;
    while (q.next()) {
        // Several rows for one item add up, and no row leaves 0.
        left += q.value(0).toInt();
        if (used)
            *used += q.value(1).toInt();
    }
    return left;
}

Money QuickBillService::setTotal(Database &db, const QString &setCode, const QString &cardNo, bool giftMode)
{
    const bool gifts = giftMode && !cardNo.trimmed().isEmpty();
    QHash<QString, int> left;
    Money sum;
    for (const SetLine &l : setLines(db, setCode)) {
        const QString key = codeKey(l.code);
        // The card is asked once per item code, and the tally then falls line by line. With one
        // use left and two lines of that item at 50, the first is skipped and the second adds 50.
        if (gifts && !left.contains(key))
            left.insert(key, usesLeft(db, cardNo.trimmed(), l.code, false));
        if (gifts && left.value(key) > 0) {
            --left[key];
            continue;
        }
        sum += l.price;
    }
    return sum;
}

DocumentSaveResult QuickBillService::save(Transaction &tx, SettlementBill &bill, bool giftMode)
{
    WorkScope work(tx, m_db);
    const BillKind kind = BillKind::quick();
    DocumentRecord &head = bill.head;
    const QString card = head.text(QStringLiteral("CardNo"));
    const bool gifts = giftMode && !card.isEmpty();
    const Money zhe = head.money(QStringLiteral("XZhe"));

    // The stored version, locked: its lines stand in for a set that is gone,
    // and the uses it took of this card count as given back (the save
    // reverses them) as far as the card still shows them used: a service
    // that 修改赠次 removed or reset gets nothing back.
    QString storedNo;
    // Free uses by item key. It is filled in two steps: first the uses the stored version gives
    // back, then, at the item's first line, what the card still has.
    QHash<QString, int> left;
    CardLedger cards(m_db);
    const QString open = bill.openBillNo.trimmed();
    // A bill still under the new-bill number has no stored version to lock or to give uses back.
    if (!open.isEmpty() && open != newBillNo()) {
        if (const auto stored = lockLoadedHead(m_db, kind.headTable, open, bill.openHeadId)) {
            storedNo = stored->billNo;
            // The cards before their uses' rows, in the one order of every
            // unit (the bill's head, then the cards by number).
            cards.lockInOrder(tx, {m_db.scalar(QStringLiteral("SELECT CardNo FROM t_ReceptionMst WHERE BillNo = ?"),
                                               {storedNo})
                                       .toString(),
                                   card});
            // Joined to the head's card so that uses come back only if the stored bill used the
            // card now on the bill. After a change of card the old card's uses do not count for
            // the new one.
            SqlQuery q(m_db, QStringLiteral("SELECT d.SItemCode FROM t_ReceptionDlt d JOIN t_ReceptionMst h "
                                            "ON h.BillNo = d.BillNo WHERE d.BillNo = ? AND d.GiftTaken = 1 AND %1")
                                 .arg(m_db.dialect().equalsNoCase(QStringLiteral("h.CardNo"), QStringLiteral("?"))));
            q.exec({storedNo, card});
            QHash<QString, int> taken;
            // The tally goes by key; the code as stored is kept beside it because usesLeft
            // searches by code.
            QHash<QString, QString> codes;
            while (q.next()) {
                const QString code = q.value(0).toString().trimmed();
                ++taken[codeKey(code)];
                codes.insert(codeKey(code), code);
            }
            q.raw().finish();
            for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
                int used = 0;
                usesLeft(m_db, card, codes.value(it.key()), true, &used);
                // Example: the stored bill took 2 uses but the card shows 1 as used, so 1 counts
                // as given back.
                left[it.key()] = qMin(it.value(), used);
            }
        }
    }
    // Needed for a bill with no stored version, where the block above locked nothing. The card is
    // locked before its use rows are read with a lock below.
    if (gifts)
        cards.lockInOrder(tx, {card});
    QList<SetLine> lines = setLines(m_db, head.text(QStringLiteral("SItemQs")));
    if (lines.isEmpty() && !storedNo.isEmpty())
        lines = storedLines(storedNo);

    // One decision per line, from the count before anything is taken.
    QHash<QString, bool> counted;
    Money standard;
    // Cleared first, so that saving the same bill object again does not add the set's lines a
    // second time.
    bill.services.clear();
    for (int i = 0; i < lines.size(); ++i) {
        const SetLine &l = lines.at(i);
        const QString key = codeKey(l.code);
        // `counted` and not left.contains() decides here, because `left` may already hold
        // given-back uses. With 1 given back and 1 on the card the tally is 2: of three lines of
        // that item two are gifted and the third is paid.
        if (gifts && !counted.value(key)) {
            left[key] += usesLeft(m_db, card, l.code, true);
            counted.insert(key, true);
        }
        const bool gifted = gifts && left.value(key) > 0;
        if (gifted)
            --left[key];
        else
            standard += l.price;
        DocumentRecord line{{"SItemCode", l.code},
                            {"SItemName", l.name},
                            {"TimeQty", l.qty.toVariant()},
                            {"TimePrice", l.price.toVariant()},
                            {"TimeAmount", (gifted ? Money() : discounted(l.price, zhe)).toVariant()},
                            {"PayType", gifted ? kGifted : kPaid}};
        if (gifts)
            line.set(QStringLiteral("discount"), fractionOf(zhe).toVariant());
        bill.services << line;
    }
    // A typed 折后价 is the bill's total (and what the receipt asks and the
    // points count); otherwise the set's lines after the discount.
    const Money times = bill.priceTyped ? head.money(QStringLiteral("TimesAmount")) : discounted(standard, zhe);
    if (times.isNegative())
        throw BillError(BillError::Check::BadPrice, QStringLiteral("折后价不能小于0!"));
    head.set(QStringLiteral("STimesAmount"), standard.toVariant());
    head.set(QStringLiteral("TimesAmount"), times.toVariant());
    head.set(QStringLiteral("TotalAmount"), times.toVariant());
    head.set(QStringLiteral("SType"), gifts ? kGifted : kPaid);
    head.set(QStringLiteral("INtime"), head.valueIfSet(QStringLiteral("BillDate")));
    // A quick bill is made of service lines alone, so materials left in the object are not saved
    // with it.
    bill.materials.clear();
    return m_bills.save(tx, kind, bill);
}

DocumentSaveResult QuickBillService::save(SettlementBill &bill, bool giftMode)
{
    return inOwnUnit(m_db, DocumentError::Kind::SaveFailed, QStringLiteral("存盘失败！"),
                     [&](Transaction &tx) { return save(tx, bill, giftMode); });
}

} // namespace qz
