/*
 * Records payments of stock documents and keeps the paid amount on the document head equal to the
 * sum of its payment rows. Both record and syncPaid run in a transaction, lock the head and then
 * recompute the total from the rows, so the head's Payed is never adjusted by a difference.
 * Database and stock errors leave both as a StockError of kind SaveFailed.
 */
#include "app/stock/StockPayments.h"

#include "app/stock/DocumentHead.h"
#include "app/stock/StockError.h"
#include "app/stock/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace qz {

namespace {

template <class F>
Money inTransaction(Database &db, F &&f)
{
    try {
        // Inside a transaction that is already open the work joins it, and committing stays with
        // the caller. Otherwise the commit is reached only when f returns. Errors are translated
        // in both cases.
        if (db.inTransaction())
            return f();
        Transaction t(db);
        const Money r = f();
        t.commit();
        return r;
    } catch (const StockError &e) {
        throw StockError(StockError::Kind::SaveFailed, QStringLiteral("存盘失败！"), e.message() + QLatin1Char(' ') + e.detail());
    } catch (const DbError &e) {
        throw StockError(StockError::Kind::SaveFailed, QStringLiteral("存盘失败！"), e.message());
    }
}

void requirePayments(Database &db, const StockDocKind &kind)
{
    if (kind.paymentTable.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("%1 没有付款").arg(kind.caption));
    TableShape::of(db, kind.paymentTable);
    TableShape::of(db, kind.headTable);
}

} // namespace

StockPayments::StockPayments(Database &db) : m_db(db) {}

// Adds the rows up in Money instead of using SQL SUM, which in SQLite could add doubles. A number
// without rows gives zero.
Money StockPayments::paidTotal(Database &db, const QString &paymentTable, const QString &billNo)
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

// Payed := the sum of the rows of the locked head's current number.
Money setPaid(Database &db, const StockDocKind &kind, const StoredHead &head)
{
    // Summing again makes the call repeatable: rows of 30 and 20 give 50 however often it runs.
    const Money sum = StockPayments::paidTotal(db, kind.paymentTable, head.billNo);
    db.exec(QStringLiteral("UPDATE %1 SET Payed = ? WHERE BillNo = ?").arg(kind.headTable), {sum.toVariant(), head.billNo});
    return sum;
}

} // namespace

Money StockPayments::record(const StockDocKind &kind, const QString &billNo, qint64 headId, const StockPayment &payment)
{
    return inTransaction(m_db, [&] {
        requirePayments(m_db, kind);
        // The head is locked first, so two counters paying (or saving) one
        // document each count what the other committed.
        const auto head = lockLoadedHead(m_db, kind.headTable, billNo, headId);
        if (!head)
            throw DbError(DbError::Kind::Usage, QStringLiteral("单据已不存在: %1").arg(billNo));
        // Stored under the number read from the locked head, the same one setPaid sums by, so the
        // new row is included in the total. An invalid date is stored as NULL.
        m_db.exec(QStringLiteral("INSERT INTO %1 (BillNo, ReceivTime, Amount, acctype, BNO, Remark) VALUES (?,?,?,?,?,?)")
                      .arg(kind.paymentTable),
                  {head->billNo, payment.date.isValid() ? QVariant(payment.date.startOfDay()) : QVariant(),
                   payment.amount.toVariant(), payment.accType, storedCode(payment.bno), payment.remark});
        return setPaid(m_db, kind, *head);
    });
}

Money StockPayments::syncPaid(const StockDocKind &kind, const QString &billNo, qint64 headId)
{
    return inTransaction(m_db, [&] {
        requirePayments(m_db, kind);
        const auto head = lockLoadedHead(m_db, kind.headTable, billNo, headId);
        // A missing head gives zero and writes nothing, whereas record refuses it with an error.
        return head ? setPaid(m_db, kind, *head) : Money();
    });
}

} // namespace qz
