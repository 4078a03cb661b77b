#pragma once

#include "platform/Money.h"

#include <QDate>
#include <QString>

namespace qz {

class Database;
class Transaction;
struct DocumentKind;

// One payment (or refund, or receipt) of a document, as the payment
// dialog's entry row holds it.
struct DocumentPayment {
    QDate date;      // ReceivTime: the dialog's date, whatever the document's date
    Money amount;    // as typed; 0 and more than is due are accepted
    QString accType; // 现金, 支票 or 其他
    QString bno;     // voucher number
    QString remark;
};

// The payment rows of the documents that money changes hands for (the
// stock documents' t_Indlt1, t_InTdlt1, t_Outdlt1, t_OutTdlt1 ...) and the
// head's paid total `Payed`, which always equals the sum of the document's
// rows.
//
// The document is the one the dialog was opened for: its number and the ID
// of its head (as the editor's save or the list's row hands them over). It
// is found by that ID under whatever number it carries now, so a document
// renumbered meanwhile is still paid, and a payment never lands on another
// document that took the number of a deleted one.
//
// Each operation runs in the caller's unit of work, or (the overloads
// without one) in a unit of its own; a failure is DocumentError
// "存盘失败！" and fails the unit.
class DocumentPayments {
public:
    explicit DocumentPayments(Database &db);

    // 确定: appends the row and sets the head's Payed to the sum of the
    // document's rows. Returns that sum. A document deleted meanwhile gets
    // no row (a row under its number would be counted by the next document
    // that takes the number): "存盘失败！", nothing written.
    Money record(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                 const DocumentPayment &payment);
    Money record(const DocumentKind &kind, const QString &billNo, qint64 headId, const DocumentPayment &payment);

    // Payed := the sum of the rows, after rows were edited or deleted in the
    // dialog's list. Returns the sum; a document deleted meanwhile is left
    // alone (zero).
    Money syncPaid(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId);
    Money syncPaid(const DocumentKind &kind, const QString &billNo, qint64 headId);

    // A row of the dialog's list edited (by its ID, among the document's
    // rows) and Payed set to the new sum, together in the caller's unit.
    // A row that is no longer the document's: "存盘失败！", nothing written.
    Money updateRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId, qint64 rowId,
                    const DocumentPayment &payment);
    // A row of the list deleted and Payed set to the new sum, together.
    Money removeRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId, qint64 rowId);

    // The sum of the document's rows.
    static Money paidTotal(Database &db, const QString &paymentTable, const QString &billNo);

private:
    Database &m_db;
};

} // namespace qz
