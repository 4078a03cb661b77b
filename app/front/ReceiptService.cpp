/*
 * Takes, corrects and deletes the receipts of a bill and keeps the bill's head in step with them.
 * For a new receipt, plan() checks the entry against the due shown, question() and decide() turn
 * the operator's answer into a ReceiptDecision, and record() tests that decision against what is
 * owed at that moment. The writing paths lock the bill's head row before they read its receipts,
 * so two counters working on one bill take turns. Received is summed afresh from the receipt rows
 * after a change, not adjusted by the difference, which is why the receipt row is written before
 * the head. Card payments and refunds run in the same transaction as the receipt they belong to.
 */
#include "app/front/ReceiptService.h"

#include "app/customers/CardLedger.h"
#include "app/documents/DocumentStore.h"
#include "app/documents/ShownGridRow.h"
#include "app/documents/StoredRow.h"
#include "app/documents/TableShape.h"
#include "app/front/SettlementBillService.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <map>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");
const QString kCardPay = QStringLiteral("卡付");

} // namespace

// Keeps the service's queries by their SQL text, so a repeated statement reuses its query object.
// The query handed out is shared: a caller must copy what it needs and finish reading before the
// same text is asked for again. That is why the methods here call finish() as soon as the values
// are out, also before they throw.
struct ReceiptService::Statements {
    explicit Statements(Database &db) : cards(db) {}
    SqlQuery &query(Database &db, const QString &sql)
    {
        std::unique_ptr<SqlQuery> &q = queries[sql];
        if (!q) {
            q = std::make_unique<SqlQuery>(db, sql);
            // Has the driver deliver numerics as text, so amounts reach Money without passing
            // through a double.
            q->raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        }
        return *q;
    }
    CardLedger cards;
    std::map<QString, std::unique_ptr<SqlQuery>> queries;
};

ReceiptService::ReceiptService(Database &db, QString shopNo)
    : m_db(db), m_shopNo(shopNo.isNull() ? QStringLiteral("") : std::move(shopNo)),
      m_st(std::make_unique<Statements>(db))
{
}

// Defined here because the unique_ptr can destroy Statements only where that type is complete.
ReceiptService::~ReceiptService() = default;

ReceiptPlan ReceiptService::plan(const ReceiptEntry &entry, Money due, std::optional<Money> cardBalance) const
{
    // An empty field counts as 0, which lets the operator settle a bill by writing off the rest
    // without taking money.
    const QString text = entry.amountText.trimmed().isEmpty() ? QStringLiteral("0") : entry.amountText.trimmed();
    QString why;
    const std::optional<Money> amount = Money::parse(text, &why);
    if (!amount || amount->isNegative())
        throw ReceiptError(ReceiptError::Check::BadAmount, QStringLiteral("收款金额不正确: %1").arg(text));
    if (entry.payKind == kCardPay) {
        if (entry.cardNo.trimmed().isEmpty())
            throw ReceiptError(ReceiptError::Check::NoCard,
                               QStringLiteral("没有会员卡号,请选择其他付款方式,否则不能收款!"));
        // Tested only when the caller knows the balance. The payment itself is decided later, when
        // record() charges the card.
        if (cardBalance && *cardBalance < *amount)
            throw ReceiptError(ReceiptError::Check::CardShort, QStringLiteral("卡金额不足,不能收款!"));
    }
    // The remainder is signed: a due of 100 with 80 entered leaves 20, with 120 entered it is -20.
    return {*amount, due - *amount, due};
}

namespace {

// A decision of a caller that shows no due: only what is owed now bounds it.
ReceiptDecision plainDecision(Money amount, bool writeOff)
{
    // `due` stays unset, so record() skips the test for a changed due and applies just the upper
    // bound.
    ReceiptDecision d;
    d.amount = amount;
    d.writeOff = writeOff;
    return d;
}

QString figure(Money m)
{
    return m.format(QStringLiteral("0.00##"));
}

} // namespace

QString ReceiptPlan::question() const
{
    if (overpays())
        return QStringLiteral("收款金额大于应收金额%1,多出%2,是否只收应收金额%1?").arg(figure(due), figure(-remainder));
    const QString r = figure(remainder);
    return QStringLiteral("剩余的") + r +
           QStringLiteral("是否不收了,如选择\"是\"本单已结清,剩余算入零头，选择\"否\"本单还有挂账") + r;
}

// With a due of 100: 120 and yes takes 100, 120 and no withdraws the receipt, 80 and yes writes
// off the remaining 20, 80 and no leaves the 20 owed. Without a question the amount goes through
// as entered and the answer is ignored.
ReceiptDecision ReceiptPlan::decide(bool yes) const
{
    ReceiptDecision d;
    d.amount = amount;
    d.due = due;
    if (!asks())
        return d;
    if (overpays()) {
        if (yes) {
            // A bill that owes less than nothing yields 0 here, not a negative receipt.
            d.amount = qMax(due, Money());
            d.upToOwed = true;
        } else {
            d.withdrawn = true;
        }
        return d;
    }
    d.writeOff = yes;
    return d;
}

// Works from the receipt rows and not from the head's Received: a total of 300 with receipts of
// 200 and a DecAmount of 10 gives 90. No value means that the bill is not stored, which differs
// from owing 0.
std::optional<Money> ReceiptService::owed(const BillKind &kind, const QString &billNo)
{
    SqlQuery &q = m_st->query(m_db, QStringLiteral("SELECT TotalAmount, DecAmount, BillNo FROM %1 WHERE %2")
                                        .arg(TableShape::of(m_db, kind.headTable).table(),
                                             m_db.dialect().equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?"))));
    q.exec({billNo.trimmed()});
    if (!q.next()) {
        q.raw().finish();
        return std::nullopt;
    }
    const Money total = Money::fromVariant(q.value(0));
    const Money dec = Money::fromVariant(q.value(1));
    // The number as stored is needed because receivedTotal() compares it exactly, while the search
    // above ignores case.
    const QString stored = q.value(2).toString().trimmed();
    q.raw().finish();
    return total - receivedTotal(stored) - dec;
}

// `billNo` must be spelled as the bill stores it. The rows are added up in Money, and a bill
// without receipts gives 0.
Money ReceiptService::receivedTotal(const QString &billNo)
{
    SqlQuery &q = m_st->query(m_db, QStringLiteral("SELECT Amount FROM t_ReceptionDlt3 WHERE BillNo = ?"));
    q.exec({billNo.trimmed()});
    Money sum;
    while (q.next())
        sum += Money::fromVariant(q.value(0));
    q.raw().finish();
    return sum;
}

void ReceiptService::record(Transaction &tx, const BillKind &kind, const ReceiptEntry &entry, Money amount,
                            bool writeOff)
{
    record(tx, kind, entry, plainDecision(amount, writeOff));
}

void ReceiptService::record(Transaction &tx, const BillKind &kind, const ReceiptEntry &entry,
                            const ReceiptDecision &decision)
{
    WorkScope work(tx, m_db);
    // A withdrawn receipt leaves before the bill is locked, so nothing is read or written.
    if (decision.withdrawn)
        return;
    // A copy, because the unit may be run again with the same decision, and the trimming below
    // must then start from the original amount.
    Money amount = decision.amount;
    const bool writeOff = decision.writeOff;
    const Dialect &d = m_db.dialect();
    const QString head = TableShape::of(m_db, kind.headTable).table();
    // The lock on this row is what makes the sums below hold until the transaction ends. ID and
    // BillNo are read back so that the later statements use the stored values and not the typed
    // number.
    SqlQuery &lock = m_st->query(m_db, QStringLiteral("SELECT ID, BillNo, TotalAmount, DecAmount FROM %1 WHERE %2%3")
                                           .arg(head, d.equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?")),
                                                d.forUpdate()));
    lock.exec({entry.billNo.trimmed()});
    if (!lock.next()) {
        lock.raw().finish();
        // Deleted meanwhile: no receipt for a bill that is gone.
        throw DocumentError(DocumentError::Kind::SaveFailed, kSaveFailed, QStringLiteral("no bill ") + entry.billNo);
    }
    const qlonglong id = lock.value(0).toLongLong();
    const QString billNo = lock.value(1).toString().trimmed();
    const Money total = Money::fromVariant(lock.value(2));
    const Money decAmount = Money::fromVariant(lock.value(3));
    lock.raw().finish();
    // What is owed now, under the bill's lock: receipts another counter
    // took, or the dialog's grid corrected, since the due was shown count.
    const Money owed = total - receivedTotal(billNo) - decAmount;
    // An overpaid bill can receive 0, not a negative amount.
    const Money payable = qMax(owed, Money());
    // Comes before the bounds, so a due that has changed is reported even where the amount would
    // still fit. The operator answered a question about the old figure, and the answer may not
    // suit the new one.
    if (decision.due && *decision.due != owed)
        throw ReceiptError(ReceiptError::Check::DueChanged,
                           QStringLiteral("应收金额已变为%1,请重新确认本次收款!").arg(figure(owed)))
            .withOwed(owed);
    // The operator agreed to pay what is owed and no more. If that has come down to 0 there is
    // nothing to record.
    if (decision.upToOwed) {
        amount = qMin(amount, payable);
        if (amount.isZero())
            return;
    }
    // With 90 owed, 90 passes and 90.01 does not. An amount of 0 passes as well and still reaches
    // the write-off below.
    if (amount > payable)
        throw ReceiptError(ReceiptError::Check::AboveOwed,
                           QStringLiteral("收款金额大于应收金额%1,不能收款!").arg(figure(owed)))
            .withOwed(owed);

    // The card pays first: a number no card carries is refused as such,
    // also one that could not even be written.
    const QString card = entry.cardNo.trimmed();
    // Stays invalid unless a card was charged in this call, and so tells the head update whether
    // ThisCardSum has a new value.
    QVariant cardLeft;
    if (entry.payKind == kCardPay && !card.isEmpty() && !amount.isZero()) {
        try {
            m_st->cards.pay(tx, card, amount);
        } catch (const CardError &e) {
            // The shortage is recognised by this exact text, so the wording here and the one
            // CardLedger throws must change together. Otherwise a short card would be reported as
            // a general check error and not as CardShort.
            if (e.message() == QStringLiteral("卡余额不足!"))
                throw ReceiptError(ReceiptError::Check::CardShort, QStringLiteral("卡金额不足,不能收款!"));
            throw DocumentError(DocumentError::Kind::Check, e.message());
        }
        if (const auto b = m_st->cards.balance(card))
            cardLeft = b->amount.toVariant();
    }

    // The texts as every write checks them, named as the dialog names them.
    QVariantList texts;
    // The card has already been charged at this point. A refusal leaves by exception, and the
    // charge is undone only by rolling back the shared transaction.
    try {
        texts = ColumnLimits::of(m_db, QStringLiteral("t_ReceptionDlt3"))
                    .checked({QStringLiteral("Remark"), QStringLiteral("acctype"), QStringLiteral("BNO"),
                              QStringLiteral("CardNo")},
                             {entry.remark, entry.payKind, entry.voucher, card},
                             {QStringLiteral("说明"), QStringLiteral("付款方式"), QStringLiteral("凭证号"),
                              QStringLiteral("会员卡号")});
    } catch (const ValueRefused &e) {
        throw DocumentError(DocumentError::Kind::BadValue, e.message());
    }
    // The entry gives a date without a time, so ReceivTime is stored as midnight of that day.
    m_st->query(m_db, QStringLiteral("INSERT INTO t_ReceptionDlt3 (BillNo, ReceivTime, Amount, Remark, acctype, BNO, "
                                     "CardNo, ShopNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))
        .exec({billNo, QDateTime(entry.date, QTime(0, 0)), amount.toVariant(), texts.at(0), texts.at(1), texts.at(2),
               texts.at(3), m_shopNo});

    // Summed after the insert, so the new receipt is included.
    const Money received = checkedMoney(QStringLiteral("Received"), receivedTotal(billNo));
    QString set = QStringLiteral("Received = ?");
    QVariantList values{received.toVariant()};
    // The special bills' head keeps no card balance.
    if (cardLeft.isValid() && TableShape::of(m_db, kind.headTable).column(QStringLiteral("ThisCardSum"))) {
        set += QStringLiteral(", ThisCardSum = ?");
        values << cardLeft;
    }
    // With a total of 100 and 80 received, DecAmount becomes 20 and the bill owes 0. A head that
    // already has a DecAmount keeps it, and a bill paid in full gets none.
    if (writeOff && decAmount.isZero() && total - received > Money()) {
        set += QStringLiteral(", DecAmount = ?");
        values << (total - received).toVariant();
    }
    // The ID is bound last because WHERE follows the SET columns, whose number varies from one to
    // three.
    values << id;
    m_st->query(m_db, QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(head, set)).exec(values);
}

void ReceiptService::record(const BillKind &kind, const ReceiptEntry &entry, Money amount, bool writeOff)
{
    record(kind, entry, plainDecision(amount, writeOff));
}

void ReceiptService::record(const BillKind &kind, const ReceiptEntry &entry, const ReceiptDecision &decision)
{
    try {
        // The receipt and its card payment are one unit, run again whole
        // when the server ends it for a deadlock.
        runUnit(m_db, [&](Transaction &tx) { record(tx, kind, entry, decision); });
    } catch (const DocumentError &) {
        // Passed on unchanged, since it already has its kind and text and must not be wrapped by a
        // later handler.
        throw;
    } catch (const ValueRefused &e) {
        throw valueFailure(DocumentError::Kind::SaveFailed, kSaveFailed, e);
    } catch (const DbError &e) {
        // A lost server is told apart, as every save tells it.
        throw databaseFailure(DocumentError::Kind::SaveFailed, kSaveFailed, e);
    } catch (const std::exception &e) {
        throw DocumentError(DocumentError::Kind::SaveFailed, kSaveFailed, QString::fromUtf8(e.what()));
    }
}

// One list serves both the SELECT in lockReceipt() and the reading of its row, and its names are
// the keys by which the values are looked up. A column left out here would be missing from the
// comparison with what the grid showed.
QStringList receiptGridColumns()
{
    return {QStringLiteral("ReceivTime"), QStringLiteral("acctype"), QStringLiteral("Amount"),
            QStringLiteral("CardNo"),     QStringLiteral("Remark"),  QStringLiteral("BNO")};
}

// The bill and the receipt as they stood when both were locked, before the change. correct()
// measures the new values against it, and rebook() finds the head and the card through it.
struct ReceiptService::StoredReceipt {
    qlonglong headId = 0;
    QString billNo; // as stored
    Money billTotal;  // the bill's TotalAmount
    Money writtenOff; // and its DecAmount
    // True when the stored kind of payment is 卡付, whatever the operator has typed since.
    bool card = false;
    Money amount;
    QString cardNo;
};

// Locks the bill, then the receipt, and returns both only if the receipt belongs to the bill and
// still looks as the grid showed it. correct() and remove() start here, so neither acts on an
// outdated row.
ReceiptService::StoredReceipt ReceiptService::lockReceipt(const BillKind &kind, const QString &billNo, qint64 id,
                                                          const ShownRow &shown)
{
    const Dialect &d = m_db.dialect();
    const QString head = TableShape::of(m_db, kind.headTable).table();
    // The bill first, as 确定 takes it: its Received is written after.
    SqlQuery &bill = m_st->query(m_db, QStringLiteral("SELECT ID, BillNo, TotalAmount, DecAmount FROM %1 WHERE %2%3")
                                           .arg(head, d.equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?")),
                                                d.forUpdate()));
    bill.exec({billNo.trimmed()});
    StoredReceipt r;
    const bool billFound = bill.next();
    if (billFound) {
        r.headId = bill.value(0).toLongLong();
        r.billNo = bill.value(1).toString().trimmed();
        r.billTotal = Money::fromVariant(bill.value(2));
        r.writtenOff = Money::fromVariant(bill.value(3));
    }
    // The values are already copied, so the shared query is closed before the missing bill is
    // reported.
    bill.raw().finish();
    if (!billFound)
        throw DocumentError(DocumentError::Kind::SaveFailed, kSaveFailed, QStringLiteral("no bill ") + billNo);
    const QStringList columns = receiptGridColumns();
    SqlQuery &stored = m_st->query(m_db, QStringLiteral("SELECT BillNo, %1 FROM t_ReceptionDlt3 WHERE ID = ?%2")
                                             .arg(columns.join(QStringLiteral(", ")), d.forUpdate()));
    stored.exec({id});
    const StoredGridRow row = readStoredGridRow(stored, columns);
    // The ID alone would find a receipt of another bill, and the wrong head would then get the new
    // sum.
    if (row.values && !sameCode(row.billNo, r.billNo))
        throw DocumentError(DocumentError::Kind::SaveFailed, kSaveFailed,
                            QStringLiteral("receipt %1 of %2").arg(id).arg(row.billNo));
    // Decided on the whole row the grid showed: a receipt another counter
    // corrected or deleted meanwhile is shown again, never written over.
    shown.requireAsShown(row.values, ShownRow::Check::WholeRow);
    // row.values is dereferenced from here on, which relies on the check above having thrown for a
    // receipt that no longer exists.
    r.card = row.values->value(QStringLiteral("acctype")).toString().trimmed() == kCardPay;
    r.amount = Money::fromVariant(row.values->value(QStringLiteral("Amount")));
    r.cardNo = row.values->value(QStringLiteral("CardNo")).toString().trimmed();
    return r;
}

// Must run after the receipt row was changed or deleted, because it sums the rows as they are now.
// `refund` is the amount by which the receipt fell: 40 when 100 became 60, the full 100 on
// deletion. For a receipt that was raised it is negative and no card is touched.
void ReceiptService::rebook(Transaction &tx, const BillKind &kind, const StoredReceipt &receipt, Money refund)
{
    const QString head = TableShape::of(m_db, kind.headTable).table();
    QString set = QStringLiteral("Received = ?");
    QVariantList values{checkedMoney(QStringLiteral("Received"), receivedTotal(receipt.billNo)).toVariant()};
    // A card that no longer exists has nothing to take the money back.
    if (receipt.card && refund > Money() && !receipt.cardNo.isEmpty() && m_st->cards.balance(receipt.cardNo)) {
        m_st->cards.refund(tx, receipt.cardNo, refund);
        // The special bills' head keeps no card balance.
        if (TableShape::of(m_db, kind.headTable).column(QStringLiteral("ThisCardSum"))) {
            set += QStringLiteral(", ThisCardSum = ?");
            // Read again after the refund, so the head shows the balance with the money back on
            // it.
            values << m_st->cards.balance(receipt.cardNo)->amount.toVariant();
        }
    }
    values << receipt.headId;
    m_st->query(m_db, QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(head, set)).exec(values);
}

// Works in four steps: lock and compare, work out the new values, refuse what is not allowed, then
// write the receipt and bring the head up to date. The refusals come before the first write.
void ReceiptService::correct(Transaction &tx, const BillKind &kind, const QString &billNo, qint64 receiptId,
                             const ShownRow &row)
{
    WorkScope work(tx, m_db);
    const StoredReceipt stored = lockReceipt(kind, billNo, receiptId, row);
    // What the receipt becomes: the operator's columns, the rest as stored.
    const Money amount = row.changed(QStringLiteral("Amount")) ? Money::fromVariant(row.now(QStringLiteral("Amount")))
                                                               : stored.amount;
    const bool isCard = row.changed(QStringLiteral("acctype"))
                            ? row.now(QStringLiteral("acctype")).toString().trimmed() == kCardPay
                            : stored.card;
    const QString cardNo =
        row.changed(QStringLiteral("CardNo")) ? row.now(QStringLiteral("CardNo")).toString().trimmed() : stored.cardNo;
    if (amount.isNegative())
        throw ReceiptError(ReceiptError::Check::BadAmount, QStringLiteral("收款金额不正确: %1").arg(amount.toString()));
    // A card payment's kind and card are the card's; its amount may only
    // fall, the difference going back to the card.
    if (stored.card != isCard || (stored.card && (amount > stored.amount || !sameCode(cardNo, stored.cardNo))))
        throw ReceiptError(ReceiptError::Check::CardReceipt, QStringLiteral("卡付的收款不能修改支付方式和卡号,金额只能改小!"));
    // A receipt raised here takes the bill's receipts no further than it
    // can receive (TotalAmount − DecAmount), counted under the bill's lock
    // as 确定 and the bill's save count it: a bill never owes less than
    // nothing. Lowered, or its date and texts corrected, it always goes.
    if (amount > stored.amount) {
        // `receivedTotal` still includes this receipt at its old amount, so only the increase is
        // held against what is owed. With a total of 300, receipts of 200, this one being 50, and
        // a DecAmount of 10, 90 is owed and the receipt may rise to 140.
        const Money owed = stored.billTotal - receivedTotal(stored.billNo) - stored.writtenOff;
        if (amount - stored.amount > owed) {
            const Money stillOwed = qMax(owed, Money());
            throw ReceiptError(ReceiptError::Check::AboveOwed,
                               QStringLiteral("本单还应收%1,这笔收款最多只能改为%2!")
                                   .arg(figure(stillOwed), figure(stored.amount + stillOwed)))
                .withOwed(owed);
        }
    }

    // Only what the operator changed is written.
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_ReceptionDlt3"));
    StoredRowUpdate update;
    if (row.changed(QStringLiteral("ReceivTime"))) {
        const QDateTime time = row.now(QStringLiteral("ReceivTime")).toDateTime();
        // A cleared or unreadable time is stored as NULL.
        update.set(QStringLiteral("ReceivTime"), time.isValid() ? QVariant(time) : QVariant());
    }
    update.setChanged(row, limits, QStringLiteral("acctype"), row.now(QStringLiteral("acctype")).toString().trimmed(),
                      QStringLiteral("支付方式"));
    update.setChanged(row, limits, QStringLiteral("Amount"), amount.toVariant(), QStringLiteral("金额"));
    // A card payment keeps the card's number as stored.
    if (!stored.card)
        update.setChanged(row, limits, QStringLiteral("CardNo"), cardNo, QStringLiteral("美容卡号"));
    update.setChanged(row, limits, QStringLiteral("Remark"), row.now(QStringLiteral("Remark")).toString(),
                      QStringLiteral("说明"));
    update.setChanged(row, limits, QStringLiteral("BNO"), row.now(QStringLiteral("BNO")).toString(),
                      QStringLiteral("凭证号"));
    update.run(m_db, QStringLiteral("t_ReceptionDlt3"), receiptId);
    // Called also when the amount is unchanged: the difference is then 0, so no card is touched
    // and Received is just summed again.
    rebook(tx, kind, stored, stored.amount - amount);
}

void ReceiptService::remove(Transaction &tx, const BillKind &kind, const QString &billNo, qint64 receiptId,
                            const ShownRow &shown)
{
    WorkScope work(tx, m_db);
    const StoredReceipt stored = lockReceipt(kind, billNo, receiptId, shown);
    // Deleted before rebook(), so that the new sum no longer contains it. `stored` keeps the card
    // number and amount needed for the refund.
    m_st->query(m_db, QStringLiteral("DELETE FROM t_ReceptionDlt3 WHERE ID = ?")).exec({receiptId});
    rebook(tx, kind, stored, stored.amount);
}

// Brings Received into line with the receipt rows without changing a receipt or a card. Unlike
// record(), it treats a bill that is not stored as nothing to do and returns quietly.
void ReceiptService::refreshReceived(Transaction &tx, const BillKind &kind, const QString &billNo)
{
    WorkScope work(tx, m_db);
    const QString head = TableShape::of(m_db, kind.headTable).table();
    // Locked first, as a receipt or a save locks it, so the sum counts
    // what another counter committed meanwhile.
    SqlQuery &lock = m_st->query(m_db, QStringLiteral("SELECT ID, BillNo FROM %1 WHERE %2%3")
                                           .arg(head,
                                                m_db.dialect().equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?")),
                                                m_db.dialect().forUpdate()));
    lock.exec({billNo.trimmed()});
    if (!lock.next()) {
        lock.raw().finish();
        return;
    }
    const qlonglong id = lock.value(0).toLongLong();
    // receivedTotal() needs the stored spelling, which may differ in case from the number passed
    // in.
    const QString stored = lock.value(1).toString().trimmed();
    lock.raw().finish();
    const Money received = checkedMoney(QStringLiteral("Received"), receivedTotal(stored));
    m_st->query(m_db, QStringLiteral("UPDATE %1 SET Received = ? WHERE ID = ?").arg(head)).exec({received.toVariant(), id});
}

} // namespace qz
