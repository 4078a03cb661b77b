#pragma once

#include "app/documents/DocumentError.h"
#include "app/documents/ShownRow.h"
#include "platform/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace qz {

class Database;
class Transaction;
struct BillKind;

// A refusal of the receipt dialog before anything is written; message()
// is the text it shows.
class ReceiptError : public DocumentError {
public:
    // DueChanged: what the bill owes is no longer the due the amount was
    // decided on; AboveOwed: the amount is more than the bill owes. Both
    // carry what it owes now (owed()).
    enum class Check { BadAmount, NoCard, CardShort, CardReceipt, DueChanged, AboveOwed };
    ReceiptError(Check check, const QString &message) : DocumentError(DocumentError::Kind::Check, message), m_check(check)
    {
    }
    Check check() const { return m_check; }
    Money owed() const { return m_owed; }
    ReceiptError &withOwed(Money owed)
    {
        m_owed = owed;
        return *this;
    }

private:
    Check m_check;
    Money m_owed;
};

// One payment as the dialog took it.
struct ReceiptEntry {
    QString billNo;
    QString amountText; // 本次收款 as typed; empty is 0
    QString payKind;    // 现金, 支票, 卡付, 其他
    QString remark;
    QDate date;
    QString voucher; // 凭证号
    QString cardNo;  // 会员卡号
};

// What a receipt writes once 确定's question was answered.
struct ReceiptDecision {
    Money amount;          // the receipt's amount (and a card payment's)
    bool writeOff = false; // the remainder owed is written off (DecAmount)
    // The amount was above the due and the operator settled for the due:
    // the receipt keeps what the bill owes, and a card pays only that.
    bool upToOwed = false;
    // The due the decision was made on. When the bill owes another figure
    // at the moment the receipt is written (a receipt taken or corrected
    // meanwhile), nothing is written: DueChanged with the figure now.
    std::optional<Money> due;
    // 否 to an amount above the due: nothing is written.
    bool withdrawn = false;
};

// The columns of a stored receipt (t_ReceptionDlt3) the receipts grid
// shows and corrects.
QStringList receiptGridColumns();

// What 确定 is about to write: the exact amount, the due it was typed
// against and the remainder (due − amount); nothing to write when amount
// and remainder are both 0.
struct ReceiptPlan {
    Money amount;
    Money remainder;
    Money due;
    bool nothingToWrite() const { return amount.isZero() && remainder.isZero(); }
    // Any remainder asks: a shortfall whether it is written off, an amount
    // above the due whether only the due is taken.
    bool asks() const { return !remainder.isZero(); }
    bool overpays() const { return remainder.isNegative(); }
    // The question's text. A shortfall: "剩余的…是否不收了,…". Above the
    // due: "收款金额大于应收金额…" with the due and the excess (figures
    // positive): a receipt never keeps more than is owed.
    QString question() const;
    // The answer (是 = yes) applied. Short of what is owed: 是 writes the
    // remainder off, 否 leaves it owed. Above it: 是 takes the due only (a
    // card pays only that); 否 writes nothing (the operator corrects the
    // amount). No question: the amount as typed. The decision carries the
    // due it was made on.
    ReceiptDecision decide(bool yes) const;
};

// The receipts of a bill (t_ReceptionDlt3): a payment, the bill's Received
// and write-off, and a card payment through the card ledger, in one unit of
// work. The bill kind names the head table (TW receipts book on the special
// bills' head).
class ReceiptService {
public:
    ReceiptService(Database &db, QString shopNo);
    ~ReceiptService();

    // Steps 1–4 of 确定: the amount parsed exactly (a non-number or a
    // negative amount is refused), 卡付 without a card, a card balance short
    // of the amount.
    ReceiptPlan plan(const ReceiptEntry &entry, Money due, std::optional<Money> cardBalance) const;

    // In the caller's unit: the bill locked (a bill deleted meanwhile gets
    // no receipt: "存盘失败！"), a 卡付 payment through CardLedger::pay
    // ("此卡号不存在!", "卡金额不足,不能收款!" when the card is short under
    // lock, 已完卡 at exactly 0), the receipt appended with its texts
    // checked as every write checks them (BadValue with the field's message:
    // a NUL, too long for its column), Received = the sum of the stored
    // receipts, ThisCardSum for 卡付 (the card's balance after the payment),
    // DecAmount = TotalAmount − Received when writeOff and the bill has none
    // yet. What the bill owes (TotalAmount − its receipts − DecAmount) is
    // counted under the lock first: a decision made on another due is
    // refused (DueChanged), an amount above what is owed too (AboveOwed;
    // with upToOwed the amount is cut to it), both with the figure now;
    // a withdrawn decision writes nothing.
    void record(Transaction &tx, const BillKind &kind, const ReceiptEntry &entry, const ReceiptDecision &decision);
    void record(Transaction &tx, const BillKind &kind, const ReceiptEntry &entry, Money amount, bool writeOff);
    // record() as a whole unit of its own (run again whole when the server
    // ended it for a deadlock); failures other than the refusals are "存盘失败！".
    void record(const BillKind &kind, const ReceiptEntry &entry, const ReceiptDecision &decision);
    void record(const BillKind &kind, const ReceiptEntry &entry, Money amount, bool writeOff);

    // A receipt of the bill corrected in the receipts grid, in the caller's
    // unit. `row` holds the receipt's columns (receiptGridColumns()) as the
    // grid showed them and as the operator left them. Under the bill's lock
    // the receipt is read as stored: when any column shown no longer holds
    // what was shown (changed or deleted at another counter meanwhile),
    // nothing is written (RowChangedElsewhere). Then only the columns the
    // operator changed are written, and Received := the sum of the stored
    // receipts. A 卡付 receipt keeps its kind and card and its amount may
    // only fall: the difference goes back to the card (the receipt is the
    // card's record of the payment; ThisCardSum follows); raised, another
    // kind or another card, and no receipt becomes 卡付 here: "卡付的收款
    // 不能修改支付方式和卡号,金额只能改小!". A receipt raised past what the
    // bill can receive (TotalAmount − DecAmount, counted under the bill's
    // lock) is refused (AboveOwed, naming what the bill still owes and the
    // most the receipt may be). A negative amount is refused as 确定 refuses
    // it; a bill gone, or a receipt of another bill: "存盘失败！".
    void correct(Transaction &tx, const BillKind &kind, const QString &billNo, qint64 receiptId, const ShownRow &row);
    // A receipt of the bill deleted in the receipts grid, in the caller's
    // unit, decided on the row as the grid showed it (`shown`, checked as
    // correct() checks it): a 卡付 receipt's amount goes back to its card (a
    // card it had used up is in use again), the row goes, Received := the
    // sum of the stored receipts. A bill gone, or a receipt of another
    // bill: "存盘失败！".
    void remove(Transaction &tx, const BillKind &kind, const QString &billNo, qint64 receiptId, const ShownRow &shown);

    // The view mode's close: Received := the sum of the stored receipts,
    // under the bill's lock.
    void refreshReceived(Transaction &tx, const BillKind &kind, const QString &billNo);

    // The sum of the bill's stored receipts.
    Money receivedTotal(const QString &billNo);
    // What the bill owes as stored now (TotalAmount − its receipts −
    // DecAmount), read without a lock, for the dialog's 应收; nullopt when
    // the bill is gone.
    std::optional<Money> owed(const BillKind &kind, const QString &billNo);

private:
    struct Statements;
    struct StoredReceipt;
    // The bill's head locked, then the receipt `id` as stored, its shown
    // columns required to hold what `shown` showed (RowChangedElsewhere);
    // "存盘失败！" when the bill is gone or the receipt is another bill's.
    StoredReceipt lockReceipt(const BillKind &kind, const QString &billNo, qint64 id, const ShownRow &shown);
    // Gives `amount` of a 卡付 receipt back to its card (none when the card
    // is gone) and writes the bill's Received (and ThisCardSum after a refund).
    void rebook(Transaction &tx, const BillKind &kind, const StoredReceipt &receipt, Money refund);
    Database &m_db;
    QString m_shopNo;
    std::unique_ptr<Statements> m_st;
};

} // namespace qz
