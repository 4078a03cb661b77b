/*
 * Finds and locks the head row of a document number, so that a save or delete knows which stored
 * document it is working on. Both lock functions go through lockHead, which reads the ID first and
 * then locks that row; they differ in whether the ID must match the one loaded earlier. The lock
 * lasts as long as the caller's transaction, so the caller has to open one first.
 */
#include "app/stock/DocumentHead.h"

#include "app/stock/TableShape.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace qz {

namespace {

struct LockedHead {
    qint64 id = 0;
    QString shopNo;
};

std::optional<LockedHead> lockHead(Database &db, const QString &headTable, const QString &billNo)
{
    const QString table = TableShape::of(db, headTable).table();
    const QString forUpdate = db.dialect().forUpdate();
    // Each round handles one replacement of the head by another counter; after 20 the caller gets
    // a Transaction error instead of waiting on.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::optional<LockedHead> head;
        {
            SqlQuery q(db, QStringLiteral("SELECT ID, ShopNo FROM %1 WHERE BillNo = ?").arg(table));
            q.exec({billNo});
            if (q.next())
                head = LockedHead{q.value(0).toLongLong(), q.value(1).toString()};
        }
        // No head means there is nothing to lock. An empty FOR UPDATE text means the dialect has
        // no row lock, and the first read is the answer.
        if (!head || forUpdate.isEmpty())
            return head;
        // The number is checked again on the locked row: the lock waits
        // for a counter that may have renumbered or replaced it.
        bool found = false;
        const QVariant locked = db.scalar(
            QStringLiteral("SELECT ShopNo FROM %1 WHERE ID = ? AND BillNo = ?%2").arg(table, forUpdate),
            {head->id, billNo}, &found);
        if (found)
            return LockedHead{head->id, locked.toString()};
        // Another counter replaced the head while we waited: read it again.
    }
    throw DbError(DbError::Kind::Transaction, QStringLiteral("单据正被他人修改: %1").arg(billNo));
}

} // namespace

std::optional<QString> lockStoredHead(Database &db, const QString &headTable, const QString &billNo)
{
    const auto head = lockHead(db, headTable, billNo);
    return head ? std::optional<QString>(head->shopNo) : std::nullopt;
}

std::optional<QString> lockLoadedHead(Database &db, const QString &headTable, const QString &billNo, qint64 loadedId)
{
    if (loadedId <= 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("单据 %1 没有载入时的行标识").arg(billNo));
    const auto head = lockHead(db, headTable, billNo);
    // Loaded with ID 7, deleted elsewhere, and the number given to a new head with ID 9: the IDs
    // differ, so the result is nullopt although a head exists.
    if (!head || head->id != loadedId)
        return std::nullopt;
    return head->shopNo;
}

std::optional<qint64> storedHeadId(Database &db, const QString &headTable, const QString &billNo)
{
    bool found = false;
    // `found` tells a missing row from a stored value, which the returned QVariant alone might
    // not.
    const QVariant id = db.scalar(
        QStringLiteral("SELECT ID FROM %1 WHERE BillNo = ?").arg(TableShape::of(db, headTable).table()), {billNo}, &found);
    return found ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

bool isOtherShop(const QString &storedShop, const QString &currentShop)
{
    // Blanks and letter case do not count: "a1 " and "A1" are one shop. An empty current shop
    // makes any row with a ShopNo foreign.
    return !storedShop.trimmed().isEmpty()
           && storedShop.trimmed().compare(currentShop.trimmed(), Qt::CaseInsensitive) != 0;
}

} // namespace qz
