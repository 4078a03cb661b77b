/*
 * Reads and writes template rows with SQL whose dialect parts (matching without letter case, row
 * locks) come from the Database. The listing reads share one column list and one row reader, while
 * the template bytes travel only through data, add and saveData. Every write runs on a Transaction
 * the caller owns and opens a WorkScope on it first; ending the unit is left to the caller. A
 * design makes a round trip: data hands out the bytes with their revision, saveData must name that
 * revision, and its answer serves the next save. The store's own refusals are thrown as
 * ReportTemplateError.
 */
#include "app/reports/ReportTemplateStore.h"

#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

namespace {

// Tries in all, the first one included: attempt counts from 0, so a clash at attempt 7 is thrown
// on to the caller.
constexpr int kAddAttempts = 8;

// rowOf reads these by position, 0 to 5, so a column moved or added here has to be followed there.
const QString kColumns = QStringLiteral("ID, ReportClass, OrderID, ReportName, ReportType, Revision");

// The query must select kColumns and already stand on a row, that is, next() has just answered
// true.
ReportTemplateRow rowOf(const SqlQuery &q)
{
    ReportTemplateRow r;
    r.id = q.value(0).toLongLong();
    r.reportClass = q.value(1).toString();
    r.orderId = q.value(2).toInt();
    r.name = q.value(3).toString();
    r.type = q.value(4).toString();
    r.revision = q.value(5).toInt();
    return r;
}

[[noreturn]] void missing()
{
    throw ReportTemplateError(ReportTemplateError::Kind::Missing, QStringLiteral("该报表已被删除！"));
}

void checkType(const QString &type)
{
    // The type is compared exactly, without the trimming that names get, so a stray space is
    // refused too.
    if (type != ReportTemplateStore::standardType() && type != ReportTemplateStore::receiptType())
        throw ReportTemplateError(ReportTemplateError::Kind::BadType,
                                  QStringLiteral("报表类型只能是“标准式”或“小票式”"));
}

} // namespace

const QString &ReportTemplateStore::standardType()
{
    static const QString s = QStringLiteral("标准式");
    return s;
}

const QString &ReportTemplateStore::receiptType()
{
    static const QString s = QStringLiteral("小票式");
    return s;
}

QString ReportTemplateStore::listSql(const Database &db)
{
    // The class is bound by name here and by position in list(). No trimming happens on this path:
    // add stores the class trimmed, so the caller should bind it trimmed as well.
    return QStringLiteral("SELECT %1 FROM tRctReport WHERE %2 ORDER BY OrderID")
        .arg(kColumns, db.dialect().equalsNoCase(QStringLiteral("ReportClass"), QStringLiteral(":ReportClass")));
}

QList<ReportTemplateRow> ReportTemplateStore::list(const QString &reportClass)
{
    SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM tRctReport WHERE %2 ORDER BY OrderID")
                         .arg(kColumns, m_db.dialect().equalsNoCase(QStringLiteral("ReportClass"), QStringLiteral("?"))));
    // Trimmed because add stores the class that way.
    q.exec({reportClass.trimmed()});
    QList<ReportTemplateRow> out;
    while (q.next())
        out << rowOf(q);
    return out;
}

std::optional<ReportTemplateRow> ReportTemplateStore::find(qint64 id)
{
    SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM tRctReport WHERE ID = ?").arg(kColumns));
    q.exec({id});
    if (!q.next())
        return std::nullopt;
    return rowOf(q);
}

std::optional<ReportTemplateRow> ReportTemplateStore::findByName(const QString &reportClass, const QString &name)
{
    // Goes through the rows in OrderID order, so of two rows with one name the lower number wins.
    // Letter case counts for the name, though not for the class.
    for (const ReportTemplateRow &r : list(reportClass))
        if (r.name.trimmed() == name.trimmed())
            return r;
    return std::nullopt;
}

// The rows are read to the end and dropped; only the locks are wanted. They belong to the caller's
// transaction.
void ReportTemplateStore::lockList(const QString &reportClass)
{
    SqlQuery q(m_db, QStringLiteral("SELECT ID FROM tRctReport WHERE %1%2")
                         .arg(m_db.dialect().equalsNoCase(QStringLiteral("ReportClass"), QStringLiteral("?")),
                              m_db.dialect().forUpdate()));
    q.exec({reportClass});
    while (q.next()) {
    }
}

int ReportTemplateStore::nextOrderId(const QString &reportClass)
{
    const QVariant v = m_db.scalar(
        QStringLiteral("SELECT MAX(OrderID) FROM tRctReport WHERE %1")
            .arg(m_db.dialect().equalsNoCase(QStringLiteral("ReportClass"), QStringLiteral("?"))),
        {reportClass});
    // MAX over no rows is NULL, so an empty list starts at 1. A list holding 1, 2 and 5 gives 6;
    // the gap is not filled.
    return (v.isNull() ? 0 : v.toInt()) + 1;
}

ReportTemplateRow ReportTemplateStore::add(Transaction &tx, const QString &reportClass, const QString &name,
                                           const QString &type, const QByteArray &data)
{
    WorkScope work(tx, m_db);
    const QString cls = reportClass.trimmed();
    if (cls.isEmpty())
        throw ReportTemplateError(ReportTemplateError::Kind::BadClass, QStringLiteral("没有报表类别"));
    checkType(type);
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("tRctReport"));
    limits.check(QStringLiteral("ReportClass"), cls);
    limits.check(QStringLiteral("ReportName"), name.trimmed());
    for (int attempt = 0;; ++attempt) {
        // Counters adding to the same list take turns: the list's rows are
        // locked until this unit ends, so the next one reads the number this
        // one took. (Without the turns a counter that keeps adding can win
        // every retry of another.) An empty list has nothing to lock; a
        // clash there is tried again.
        lockList(cls);
        // The largest number + 1, not the row count: numbers left by a
        // delete are never handed out twice.
        const int order = nextOrderId(cls);
        // Set right before the insert, so a clash undoes the insert alone and keeps what the
        // caller did earlier in the unit.
        Savepoint sp(tx);
        try {
            // Null data, the default argument, is stored as empty bytes. The row starts at
            // revision 0, which its first saveData has to name.
            m_db.exec(QStringLiteral("INSERT INTO tRctReport (ReportClass, OrderID, ReportName, ReportType, "
                                     "ReportData, Revision) VALUES (?, ?, ?, ?, ?, 0)"),
                      {cls, order, name.trimmed(), type, data.isNull() ? QByteArray("") : data});
        } catch (const DbError &e) {
            // Any constraint failure is tried again, with the number read afresh. One that has
            // nothing to do with the number just fails each time and comes out after the last try.
            if (!e.isConstraint() || attempt + 1 >= kAddAttempts)
                throw;
            // Another counter took the number; on PostgreSQL the unit is
            // aborted until this rollback.
            sp.rollback();
            continue;
        }
        sp.release();
        // The new row is found again by class and number, which picks it out only as long as that
        // pair is unique.
        SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM tRctReport WHERE %2 AND OrderID = ?")
                             .arg(kColumns, m_db.dialect().equalsNoCase(QStringLiteral("ReportClass"),
                                                                       QStringLiteral("?"))));
        q.exec({cls, order});
        if (!q.next())
            missing();
        return rowOf(q);
    }
}

void ReportTemplateStore::update(Transaction &tx, qint64 id, const QString &name, const QString &type)
{
    WorkScope work(tx, m_db);
    checkType(type);
    ColumnLimits::of(m_db, QStringLiteral("tRctReport")).check(QStringLiteral("ReportName"), name.trimmed());
    // Revision is left alone, so a rename does not turn the save of a design loaded earlier into a
    // conflict.
    if (m_db.execCount(QStringLiteral("UPDATE tRctReport SET ReportName = ?, ReportType = ? WHERE ID = ?"),
                       {name.trimmed(), type, id})
        != 1)
        missing();
}

void ReportTemplateStore::remove(Transaction &tx, qint64 id)
{
    WorkScope work(tx, m_db);
    if (m_db.execCount(QStringLiteral("DELETE FROM tRctReport WHERE ID = ?"), {id}) != 1)
        missing();
}

QByteArray ReportTemplateStore::data(qint64 id, int *revision)
{
    // Bytes and revision come from one statement, so the revision belongs to exactly these bytes.
    SqlQuery q(m_db, QStringLiteral("SELECT ReportData, Revision FROM tRctReport WHERE ID = ?"));
    q.exec({id});
    if (!q.next())
        missing();
    if (revision)
        *revision = q.value(1).toInt();
    return q.value(0).toByteArray();
}

// Answers loadedRevision + 1 without reading the row back, since the UPDATE matched only a row
// that still held loadedRevision.
int ReportTemplateStore::saveData(Transaction &tx, qint64 id, const QByteArray &data, int loadedRevision)
{
    WorkScope work(tx, m_db);
    // Compare and set in one statement: the revision read with the design
    // must still be the stored one.
    if (m_db.execCount(QStringLiteral("UPDATE tRctReport SET ReportData = ?, Revision = Revision + 1 "
                                      "WHERE ID = ? AND Revision = ?"),
                       {data, id, loadedRevision})
        == 1)
        return loadedRevision + 1;
    // No row updated has two causes, told apart here. Loaded at 3 and saved by someone else to 4,
    // the row no longer matches but is still found: a conflict. If it is not found, missing()
    // throws.
    if (!find(id))
        missing();
    throw ReportTemplateError(ReportTemplateError::Kind::Conflict,
                              QStringLiteral("该报表已被其他用户修改并保存，不能覆盖。"));
}

} // namespace qz
