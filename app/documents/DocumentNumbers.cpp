#include "app/documents/DocumentNumbers.h"

#include "app/documents/TableShape.h"
#include "platform/Database.h"
#include "platform/PgRows.h"

#include <QSqlQuery>
#include <optional>
#include <utility>

namespace qz {

namespace {

constexpr int kAttempts = 50;
constexpr int kFirstRows = 20;

bool allDigits(const QString &s)
{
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

DocumentNumbers::~DocumentNumbers() = default;

QString DocumentNumbers::compose(const QString &prefix, const QDate &day, qlonglong serial)
{
    return dayPart(prefix, day) + QString::number(serial).rightJustified(3, QLatin1Char('0'));
}

QString DocumentNumbers::serialsQuery(const QString &headTable, const QString &dayHead, int limit) const
{
    // Longest first, then the largest text: the first all-digit tail is the
    // day's largest serial. The first rows nearly always hold it; only a day
    // with many typed numbers needs the whole list.
    return QStringLiteral("SELECT BillNo FROM %1 WHERE SUBSTR(BillNo, 1, %2) = ? "
                          "ORDER BY LENGTH(BillNo) DESC, BillNo DESC%3")
        .arg(headTable)
        .arg(dayHead.size())
        .arg(limit > 0 ? m_db.dialect().limit(limit) : QString());
}

qlonglong DocumentNumbers::largestSerial(const QString &prefix, const QString &headTable, const QDate &day,
                                         const PgRows *firstRows)
{
    if (!isPlainIdentifier(headTable))
        throw DbError(DbError::Kind::Usage, QStringLiteral("表名不合法: %1").arg(headTable));
    const QString head = dayPart(prefix, day);
    const auto serialOf = [&](const QString &number) -> std::optional<qlonglong> {
        const QString tail = number.trimmed().mid(head.size());
        return allDigits(tail) ? std::optional<qlonglong>(tail.toLongLong()) : std::nullopt;
    };
    auto scan = [&](SqlQuery &q, int *rows) -> std::optional<qlonglong> {
        q.exec({head});
        std::optional<qlonglong> found;
        while (!found && q.next()) {
            ++*rows;
            found = serialOf(q.value(0).toString());
        }
        q.raw().finish();
        return found;
    };
    int rows = 0;
    if (firstRows) {
        for (; rows < firstRows->rowCount(); ++rows)
            if (const std::optional<qlonglong> serial = serialOf(firstRows->string(rows, 0)))
                return *serial;
    } else {
        std::unique_ptr<SqlQuery> &first = m_queries[headTable.toLower()];
        if (!first)
            first = std::make_unique<SqlQuery>(m_db, serialsQuery(headTable, head, kFirstRows));
        if (auto serial = scan(*first, &rows))
            return *serial;
    }
    if (rows < kFirstRows)
        return 0;
    SqlQuery all(m_db, serialsQuery(headTable, head, -1));
    rows = 0;
    return scan(all, &rows).value_or(0);
}

QString DocumentNumbers::NextStockDocNo(const QString &prefix, const QString &headTable, const QDate &day)
{
    return compose(prefix, day, largestSerial(prefix, headTable, day) + 1);
}

bool DocumentNumbers::tryInsert(Transaction &tx, const QString &headTable, const QString &number,
                                const WriteHead &writeHead)
{
    WorkScope work(tx, m_db);
    if (!isPlainIdentifier(headTable))
        throw DbError(DbError::Kind::Usage, QStringLiteral("表名不合法: %1").arg(headTable));
    if (writeHead(number))
        return true;
    // A number in other letter case is the same number (the head's unique key).
    bool stored = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                    .arg(headTable, m_db.dialect().equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?"))),
                {number.trimmed()}, &stored);
    if (!stored)
        throw DbError(DbError::Kind::Constraint,
                      QStringLiteral("%1: 单号 %2 的单头与已有记录冲突, 未能写入").arg(headTable, number.trimmed()));
    return false;
}

QString DocumentNumbers::insertWithNewNumber(Transaction &tx, const QString &prefix, const QString &headTable,
                                             const QDate &day, const WriteHead &writeHead)
{
    WorkScope work(tx, m_db);
    // Without the lock two counters read the same largest serial and both
    // write the next: one of them waits for the other's commit only to be
    // refused, again and again with four counters. Held, the largest serial
    // read below includes every number drawn before.
    // On a server the lock and the day's first numbers are asked for in one
    // exchange; the numbers are read once the lock is held.
    if (!isPlainIdentifier(headTable))
        throw DbError(DbError::Kind::Usage, QStringLiteral("表名不合法: %1").arg(headTable));
    const QString head = dayPart(prefix, day);
    std::optional<PgRows> firstRows =
        tx.holdLockThenRead(QStringLiteral("document number %1 %2").arg(headTable.toLower(), head),
                            serialsQuery(headTable, head, kFirstRows), {head});
    qlonglong tried = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A typed number the day's lookup does not count is stepped over.
        // The rows read with the lock serve the first attempt only.
        const std::optional<PgRows> first = std::exchange(firstRows, std::nullopt);
        const qlonglong serial =
            std::max(largestSerial(prefix, headTable, day, first ? &*first : nullptr), tried) + 1;
        const QString number = compose(prefix, day, serial);
        if (tryInsert(tx, headTable, number, writeHead))
            return number;
        tried = serial;
    }
    throw DbError(DbError::Kind::Constraint, QStringLiteral("取不到新单号: %1").arg(dayPart(prefix, day)));
}

} // namespace qz
