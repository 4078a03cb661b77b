/*
 * Writes a document's payment rows and keeps the head's Payed equal to their sum. The writes share
 * one path: lock the head by its ID, insert, change or delete a row, then let setPaid() add up the
 * stored rows again, so Payed is not adjusted by a difference. The lock comes first because the
 * sum holds only while no other counter can change the rows. Row edits also compare the stored row
 * with what the list showed before touching it.
 */
#include "app/documents/DocumentPayments.h"

#include "app/documents/DocumentError.h"
#include "app/documents/DocumentHead.h"
#include "app/documents/DocumentStore.h"
#include "app/documents/ShownGridRow.h"
#include "app/documents/StoredRow.h"
#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");

// Table names go into the SQL text through arg() and cannot be bound, so both pass
// TableShape::of() before the first statement is built from them.
void requirePayments(Database &db, const DocumentKind &kind)
{
    if (kind.paymentTable.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("%1 没有付款").arg(kind.caption));
    TableShape::of(db, kind.paymentTable);
    TableShape::of(db, kind.headTable);
}

} // namespace

DocumentPayments::DocumentPayments(Database &db) : m_db(db) {}

// Adds the amounts up as Money, so rows of 100.00, 50.50 and -20.00 give 130.50; no rows give
// zero. It takes no lock itself: setPaid() relies on its callers holding the head's.
Money DocumentPayments::paidTotal(Database &db, const QString &paymentTable, const QString &billNo)
{
    SqlQuery q(db, QStringLiteral("SELECT Amount FROM %1 WHERE BillNo = ?").arg(TableShape::of(db, paymentTable).table()));
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({billNo});
    Money sum;
    while (q.next())
        sum += Money::fromVariant(q.value(0));
    return sum;
}

namespace {

// The payment's texts as every write checks them, named as the dialog names them.
QVariantList checkedTexts(Database &db, const DocumentKind &kind, const DocumentPayment &payment)
{
    // The three lists run in parallel: column, value, caption. Their order is also that of the
    // last three placeholders of record()'s INSERT, so both change together.
    return ColumnLimits::of(db, kind.paymentTable)
        .checked({QStringLiteral("acctype"), QStringLiteral("BNO"), QStringLiteral("Remark")},
                 {payment.accType, storedCode(payment.bno), payment.remark},
                 {QStringLiteral("支付方式"), QStringLiteral("凭证号"), QStringLiteral("说明")});
}

// Payed := the sum of the rows of the locked head's current number.
Money setPaid(Database &db, const DocumentKind &kind, const StoredHead &head)
{
    // Summed after the row change in the same unit, so that change is counted. Sum and UPDATE use
    // the locked head's number, since the caller's may be outdated.
    const Money sum = checkedMoney(QStringLiteral("Payed"), DocumentPayments::paidTotal(db, kind.paymentTable, head.billNo));
    db.exec(QStringLiteral("UPDATE %1 SET Payed = ? WHERE BillNo = ?").arg(kind.headTable), {sum.toVariant(), head.billNo});
    return sum;
}

} // namespace

Money DocumentPayments::record(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                               const DocumentPayment &payment)
{
    WorkScope work(tx, m_db);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] {
        requirePayments(m_db, kind);
        // The head is locked first, so two counters paying (or saving) one
        // document each count what the other committed.
        const auto head = lockLoadedHead(m_db, kind.headTable, billNo, headId);
        if (!head)
            throw DbError(DbError::Kind::Usage, QStringLiteral("单据已不存在: %1").arg(billNo));
        // The row goes under the number the head carries now: a dialog opened on A1, since
        // renumbered A2, pays A2. Three values here and three from checkedTexts() fill the six
        // placeholders; an invalid date is stored as null.
        m_db.exec(QStringLiteral("INSERT INTO %1 (BillNo, ReceivTime, Amount, acctype, BNO, Remark) VALUES (?,?,?,?,?,?)")
                      .arg(kind.paymentTable),
                  QVariantList{head->billNo, payment.date.isValid() ? QVariant(payment.date.startOfDay()) : QVariant(),
                               payment.amount.toVariant()} +
                      checkedTexts(m_db, kind, payment));
        return setPaid(m_db, kind, *head);
    });
}

Money DocumentPayments::record(const DocumentKind &kind, const QString &billNo, qint64 headId,
                               const DocumentPayment &payment)
{
    // The lambda may run more than once, as a unit ended by a deadlock is repeated; each run locks
    // and reads the head anew.
    return inOwnUnit(m_db, DocumentError::Kind::SaveFailed, kSaveFailed,
                     [&](Transaction &tx) { return record(tx, kind, billNo, headId, payment); });
}

Money DocumentPayments::syncPaid(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId)
{
    WorkScope work(tx, m_db);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] {
        requirePayments(m_db, kind);
        const auto head = lockLoadedHead(m_db, kind.headTable, billNo, headId);
        // A head that is gone gives zero without a write, where record() throws: no new payment is
        // lost here.
        return head ? setPaid(m_db, kind, *head) : Money();
    });
}

QStringList DocumentPayments::gridColumns()
{
    // This order drives both the SELECT in lockRowDocument() and the reading of its result.
    // updateRow() names its columns one by one, so a column added here is not written until it is
    // added there too.
    return {QStringLiteral("ReceivTime"), QStringLiteral("Amount"), QStringLiteral("acctype"), QStringLiteral("BNO"),
            QStringLiteral("Remark")};
}

namespace {

// The locked head of a payment row's document; the row, read as stored under
// that lock, must be one of its rows and still hold what `shown` showed.
StoredHead lockRowDocument(Database &db, const DocumentKind &kind, const QString &billNo, qint64 headId, qint64 rowId,
                           const ShownRow &shown)
{
    requirePayments(db, kind);
    // Head before row: counters working on one document queue at the head, as in record(), before
    // either holds a row.
    const auto head = lockLoadedHead(db, kind.headTable, billNo, headId);
    if (!head)
        throw DbError(DbError::Kind::Usage, QStringLiteral("单据已不存在: %1").arg(billNo));
    const QStringList columns = DocumentPayments::gridColumns();
    SqlQuery q(db, QStringLiteral("SELECT BillNo, %1 FROM %2 WHERE ID = ?%3")
                       .arg(columns.join(QStringLiteral(", ")), kind.paymentTable, db.dialect().forUpdate()));
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({rowId});
    const StoredGridRow row = readStoredGridRow(q, columns);
    // A row that is gone has no values; it skips this test and is left to requireAsShown().
    if (row.values && !sameCode(row.billNo, head->billNo))
        throw DbError(DbError::Kind::Usage, QStringLiteral("付款记录不属于本单"));
    // Money moves on the row: decided on all the list showed of it.
    shown.requireAsShown(row.values, ShownRow::Check::WholeRow);
    return *head;
}

} // namespace

Money DocumentPayments::updateRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                                  qint64 rowId, const ShownRow &row)
{
    WorkScope work(tx, m_db);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] {
        const StoredHead head = lockRowDocument(m_db, kind, billNo, headId, rowId, row);
        // Only what the operator changed is written.
        const ColumnLimits &limits = ColumnLimits::of(m_db, kind.paymentTable);
        StoredRowUpdate update;
        if (row.changed(QStringLiteral("ReceivTime"))) {
            // A payment keeps its day.
            const QDate date = row.now(QStringLiteral("ReceivTime")).toDateTime().date();
            // A time of day is cut off, as in record(): 2024-03-05 14:30 is written as the start
            // of 2024-03-05.
            update.set(QStringLiteral("ReceivTime"), date.isValid() ? QVariant(date.startOfDay()) : QVariant());
        }
        if (row.changed(QStringLiteral("Amount")))
            update.set(QStringLiteral("Amount"), Money::fromVariant(row.now(QStringLiteral("Amount"))).toVariant());
        update.setChanged(row, limits, QStringLiteral("acctype"), row.now(QStringLiteral("acctype")),
                          QStringLiteral("支付方式"));
        update.setChanged(row, limits, QStringLiteral("BNO"), storedCode(row.now(QStringLiteral("BNO")).toString()),
                          QStringLiteral("凭证号"));
        update.setChanged(row, limits, QStringLiteral("Remark"), row.now(QStringLiteral("Remark")),
                          QStringLiteral("说明"));
        update.run(m_db, kind.paymentTable, rowId);
        return setPaid(m_db, kind, head);
    });
}

Money DocumentPayments::removeRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                                  qint64 rowId, const ShownRow &shown)
{
    WorkScope work(tx, m_db);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] {
        const StoredHead head = lockRowDocument(m_db, kind, billNo, headId, rowId, shown);
        // The ID alone is enough, since lockRowDocument() has already tied the row to this
        // document.
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(kind.paymentTable), {rowId});
        return setPaid(m_db, kind, head);
    });
}

Money DocumentPayments::syncPaid(const DocumentKind &kind, const QString &billNo, qint64 headId)
{
    return inOwnUnit(m_db, DocumentError::Kind::SaveFailed, kSaveFailed,
                     [&](Transaction &tx) { return syncPaid(tx, kind, billNo, headId); });
}

} // namespace qz
