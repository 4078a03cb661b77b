#pragma once

#include "app/documents/ShownRow.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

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

    // The columns of a payment row the dialog's list shows and corrects.
    static QStringList gridColumns();

    // A row of the dialog's list corrected (by its ID, among the document's
    // rows) and Payed set to the new sum, together in the caller's unit.
    // `row` holds the row's columns (gridColumns()) as the list showed them
    // and as the operator left them. Under the document's lock the row is
    // read as stored: when a column shown no longer holds what was shown
    // (changed or deleted at another counter meanwhile), nothing is written
    // (RowChangedElsewhere); else only the columns the operator changed are
    // written. A row of another document: "存盘失败！", nothing written.
    Money updateRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId, qint64 rowId,
                    const ShownRow &row);
    // A row of the list deleted and Payed set to the new sum, together,
    // decided on the row as the list showed it (`shown`, checked as
    // updateRow() checks it).
    Money removeRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId, qint64 rowId,
                    const ShownRow &shown);

    // The sum of the document's rows.
    static Money paidTotal(Database &db, const QString &paymentTable, const QString &billNo);

private:
    Database &m_db;
};

} // namespace qz
