/*
 * Finds document heads by ID or by number with parameterised SELECTs and compares shops. An editor
 * keeps the ID from storedHeadId and later passes it to lockLoadedHead, whose shopNo suits
 * isOtherShop.
 */
#include "app/documents/DocumentHead.h"

#include "app/documents/TableShape.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace qz {

std::optional<StoredHead> lockLoadedHead(Database &db, const QString &headTable, const QString &billNo, qint64 loadedId)
{
    if (loadedId <= 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("单据 %1 没有载入时的行标识").arg(billNo));
    const QString select = QStringLiteral("SELECT BillNo, ShopNo FROM %1 WHERE ID = ?").arg(TableShape::of(db, headTable).table());
    const QString forUpdate = db.dialect().forUpdate();
    auto read = [&](const QString &sql) -> std::optional<StoredHead> {
        SqlQuery q(db, sql);
        q.exec({loadedId});
        if (!q.next())
            return std::nullopt;
        // The shop number stays untrimmed here; isOtherShop trims both sides itself.
        return StoredHead{q.value(0).toString().trimmed(), q.value(1).toString()};
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        const auto head = read(select);
        // The unlocked read decides that the head is gone; an empty locked read only means another
        // round, up to 20. Without a FOR UPDATE clause the first read is the answer.
        if (!head || forUpdate.isEmpty())
            return head;
        // The lock waits for a counter that holds the head; a save of that
        // counter replaces the row (same ID), which this statement then no
        // longer sees: read it again.
        if (auto locked = read(select + forUpdate))
            return locked;
    }
    throw DbError(DbError::Kind::Transaction, QStringLiteral("单据正被他人修改: %1").arg(billNo));
}

std::optional<qint64> storedHeadId(Database &db, const QString &headTable, const QString &billNo)
{
    // Tells a missing row apart from a stored ID, since a null QVariant would convert to 0.
    bool found = false;
    const QVariant id = db.scalar(
        QStringLiteral("SELECT ID FROM %1 WHERE BillNo = ?").arg(TableShape::of(db, headTable).table()), {billNo}, &found);
    return found ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

bool isOtherShop(const QString &storedShop, const QString &currentShop)
{
    // Stored " a1" against "A1" is the same shop; stored "02" against a blank current shop counts
    // as another.
    return !storedShop.trimmed().isEmpty()
           && storedShop.trimmed().compare(currentShop.trimmed(), Qt::CaseInsensitive) != 0;
}

} // namespace qz
