/*
 * Gives documents their numbers, made of a prefix, the day as yyMMdd and a serial of at least
 * three digits. The next serial comes from the numbers already stored in the head table, with no
 * separate counter. A looked-up number is therefore only a proposal; insertWithNewNumber makes it
 * final by inserting the head and trying again when the number turns out to be taken.
 */
#include "app/stock/DocumentNumbers.h"

#include "app/stock/TableShape.h"
#include "platform/Database.h"

namespace qz {

namespace {

const QString kSavepoint = QStringLiteral("qz_doc_no");
constexpr int kAttempts = 50;

bool allDigits(const QString &s)
{
    // Fifteen digits always fit a qlonglong, so the later conversion cannot overflow.
    if (s.isEmpty() || s.size() > 15)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString dayPart(const QString &prefix, const QDate &day)
{
    return prefix + day.toString(QStringLiteral("yyMMdd"));
}

} // namespace

DocumentNumbers::DocumentNumbers(Database &db) : m_db(db) {}

QString DocumentNumbers::compose(const QString &prefix, const QDate &day, qlonglong serial)
{
    // Prefix X on 5 March 2024 with serial 7 gives X240305007. Serial 1000 is written in full, as
    // padding never shortens.
    return dayPart(prefix, day) + QString::number(serial).rightJustified(3, QLatin1Char('0'));
}

qlonglong DocumentNumbers::largestSerial(const QString &prefix, const QString &headTable, const QDate &day)
{
    // The table name goes into the SQL text, where it cannot be bound. insertWithNewNumber relies
    // on this check too, since it calls this method before using the name itself.
    if (!isPlainIdentifier(headTable))
        throw DbError(DbError::Kind::Usage, QStringLiteral("表名不合法: %1").arg(headTable));
    const QString head = dayPart(prefix, day);
    // Longest first, then the largest text: the first all-digit tail is the
    // day's largest serial.
    SqlQuery q(m_db, QStringLiteral("SELECT BillNo FROM %1 WHERE SUBSTR(BillNo, 1, %2) = ? "
                                    "ORDER BY LENGTH(BillNo) DESC, BillNo DESC")
                         .arg(headTable)
                         .arg(head.size()));
    q.exec({head});
    while (q.next()) {
        // X2403051000 comes before X240305999 because it is longer. A tail such as A01 is passed
        // over, and the next row is tried.
        const QString tail = q.value(0).toString().trimmed().mid(head.size());
        if (allDigits(tail))
            return tail.toLongLong();
    }
    return 0;
}

QString DocumentNumbers::NextStockDocNo(const QString &prefix, const QString &headTable, const QDate &day)
{
    // Nothing is reserved: two counters asking at the same moment can be shown the same number.
    return compose(prefix, day, largestSerial(prefix, headTable, day) + 1);
}

QString DocumentNumbers::insertWithNewNumber(const QString &prefix, const QString &headTable, const QDate &day,
                                             const std::function<void(const QString &)> &insertHead)
{
    if (!m_db.inTransaction())
        throw DbError(DbError::Kind::Usage, QStringLiteral("单号须在存盘事务中取得"));
    qlonglong tried = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // After a clash, the number another counter took is now visible; a
        // typed number the day's lookup does not see is stepped over.
        const qlonglong serial = std::max(largestSerial(prefix, headTable, day), tried) + 1;
        const QString number = compose(prefix, day, serial);
        // PostgreSQL refuses further statements after a failed one until a rollback. The savepoint
        // limits that to the insert, so earlier work in the transaction survives a clash.
        m_db.exec(QStringLiteral("SAVEPOINT ") + kSavepoint);
        try {
            insertHead(number);
        } catch (const DbError &e) {
            m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
            // Rolling back to a savepoint leaves it in place; it is released so the next round can
            // set it afresh.
            m_db.exec(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
            bool taken = false;
            // A constraint error may come from another column. Only when the number is really
            // stored does a new one help; otherwise the error goes to the caller.
            m_db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE BillNo = ?").arg(headTable), {number}, &taken);
            if (!e.isConstraint() || !taken)
                throw;
            // If the lookup still says 4 after 5 has clashed, the next round takes max(4, 5) + 1 =
            // 6 and not 5 again.
            tried = serial;
            continue;
        }
        m_db.exec(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
        return number;
    }
    throw DbError(DbError::Kind::Constraint, QStringLiteral("取不到新单号: %1").arg(dayPart(prefix, day)));
}

} // namespace qz
