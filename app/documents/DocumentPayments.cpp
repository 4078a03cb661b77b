#include "app/documents/DocumentPayments.h"

#include "app/documents/DocumentError.h"
#include "app/documents/DocumentHead.h"
#include "app/documents/DocumentStore.h"
#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");

void requirePayments(Database &db, const DocumentKind &kind)
{
    if (kind.paymentTable.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("%1 没有付款").arg(kind.caption));
    TableShape::of(db, kind.paymentTable);
    TableShape::of(db, kind.headTable);
}

} // namespace

DocumentPayments::DocumentPayments(Database &db) : m_db(db) {}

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
    return ColumnLimits::of(db, kind.paymentTable)
        .checked({QStringLiteral("acctype"), QStringLiteral("BNO"), QStringLiteral("Remark")},
                 {payment.accType, storedCode(payment.bno), payment.remark},
                 {QStringLiteral("支付方式"), QStringLiteral("凭证号"), QStringLiteral("说明")});
}

// Payed := the sum of the rows of the locked head's current number.
Money setPaid(Database &db, const DocumentKind &kind, const StoredHead &head)
{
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
    return inOwnUnit(m_db, DocumentError::Kind::SaveFailed, kSaveFailed,
                     [&](Transaction &tx) { return record(tx, kind, billNo, headId, payment); });
}

Money DocumentPayments::syncPaid(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId)
{
    WorkScope work(tx, m_db);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] {
        requirePayments(m_db, kind);
        const auto head = lockLoadedHead(m_db, kind.headTable, billNo, headId);
        return head ? setPaid(m_db, kind, *head) : Money();
    });
}

namespace {

// The locked head of a payment row's document; the row must be one of its rows.
StoredHead lockRowDocument(Database &db, const DocumentKind &kind, const QString &billNo, qint64 headId, qint64 rowId)
{
    requirePayments(db, kind);
    const auto head = lockLoadedHead(db, kind.headTable, billNo, headId);
    if (!head)
        throw DbError(DbError::Kind::Usage, QStringLiteral("单据已不存在: %1").arg(billNo));
    const QVariant owner =
        db.scalar(QStringLiteral("SELECT BillNo FROM %1 WHERE ID = ?").arg(kind.paymentTable), {rowId});
    if (!owner.isValid() || owner.isNull() || !sameCode(owner.toString().trimmed(), head->billNo))
        throw DbError(DbError::Kind::Usage, QStringLiteral("付款记录已不存在"));
    return *head;
}

} // namespace

Money DocumentPayments::updateRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                                  qint64 rowId, const DocumentPayment &payment)
{
    WorkScope work(tx, m_db);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] {
        const StoredHead head = lockRowDocument(m_db, kind, billNo, headId, rowId);
        m_db.exec(QStringLiteral("UPDATE %1 SET ReceivTime = ?, Amount = ?, acctype = ?, BNO = ?, Remark = ? WHERE ID = ?")
                      .arg(kind.paymentTable),
                  QVariantList{payment.date.isValid() ? QVariant(payment.date.startOfDay()) : QVariant(),
                               payment.amount.toVariant()} +
                      checkedTexts(m_db, kind, payment) + QVariantList{rowId});
        return setPaid(m_db, kind, head);
    });
}

Money DocumentPayments::removeRow(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                                  qint64 rowId)
{
    WorkScope work(tx, m_db);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] {
        const StoredHead head = lockRowDocument(m_db, kind, billNo, headId, rowId);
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
