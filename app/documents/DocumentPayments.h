#pragma once

#include "app/stock/StockDocKind.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>

namespace qz {

class Database;

// One payment (or refund, or receipt) of a stock document, as the
// payment dialog's entry row holds it.
struct StockPayment {
    QDate date;      // ReceivTime: the dialog's date, whatever the document's date
    Money amount;    // as typed; 0 and more than is due are accepted
    QString accType; // 现金, 支票 or 其他
    QString bno;     // voucher number
    QString remark;
};

// The payment rows of the stock documents that money changes hands for
// (t_Indlt1, t_InTdlt1, t_Outdlt1, t_OutTdlt1) and the head's paid total
// `Payed`, which always equals the sum of the document's rows.
//
// The document is the one the dialog was opened for: its number and the ID
// of its head (as the editor's save or the list's row hands them over). It
// is found by that ID under whatever number it carries now, so a document
// renumbered meanwhile is still paid, and a payment never lands on another
// document that took the number of a deleted one.
//
// Like the document save, each operation runs in the caller's open
// transaction or in one of its own; a failure is StockError
// "存盘失败！" after the rollback.
class StockPayments {
public:
    explicit StockPayments(Database &db);

    // 确定: appends the row and sets the head's Payed to the sum of the
    // document's rows. Returns that sum. A document deleted meanwhile gets
    // no row (a row under its number would be counted by the next document
    // that takes the number): "存盘失败！", nothing written.
    Money record(const StockDocKind &kind, const QString &billNo, qint64 headId, const StockPayment &payment);

    // Payed := the sum of the rows, after rows were edited or deleted in the
    // dialog's list. Returns the sum; a document deleted meanwhile is left
    // alone (zero).
    Money syncPaid(const StockDocKind &kind, const QString &billNo, qint64 headId);

    // The sum of the document's rows.
    static Money paidTotal(Database &db, const QString &paymentTable, const QString &billNo);

private:
    Database &m_db;
};

} // namespace qz
