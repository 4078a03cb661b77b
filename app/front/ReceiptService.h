#pragma once

#include "app/documents/DocumentError.h"
#include "platform/Money.h"

#include <QDate>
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
    enum class Check { BadAmount, NoCard, CardShort };
    ReceiptError(Check check, const QString &message) : DocumentError(DocumentError::Kind::Check, message), m_check(check)
    {
    }
    Check check() const { return m_check; }

private:
    Check m_check;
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

// What 确定 is about to write: the exact amount and the remainder (due −
// amount) the question offers to write off; nothing to write when both are 0.
struct ReceiptPlan {
    Money amount;
    Money remainder;
    bool nothingToWrite() const { return amount.isZero() && remainder.isZero(); }
    // Only a positive remainder is offered as a write-off.
    bool asksWriteOff() const { return remainder > Money(); }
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
    // yet.
    void record(Transaction &tx, const BillKind &kind, const ReceiptEntry &entry, Money amount, bool writeOff);
    // record() in a unit of its own; failures other than the refusals are "存盘失败！".
    void record(const BillKind &kind, const ReceiptEntry &entry, Money amount, bool writeOff);

    // The view mode's close: Received := the sum of the stored receipts.
    void refreshReceived(Transaction &tx, const BillKind &kind, const QString &billNo);

    // The sum of the bill's stored receipts.
    Money receivedTotal(const QString &billNo);

private:
    struct Statements;
    Database &m_db;
    QString m_shopNo;
    std::unique_ptr<Statements> m_st;
};

} // namespace qz
