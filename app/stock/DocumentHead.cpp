#include "app/stock/DocumentHead.h"

#include "app/stock/TableShape.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace qz {

std::optional<QString> lockStoredHead(Database &db, const QString &headTable, const QString &billNo)
{
    const QString table = TableShape::of(db, headTable).table();
    const QString forUpdate = db.dialect().forUpdate();
    for (int attempt = 0; attempt < 20; ++attempt) {
        bool found = false;
        QVariant id;
        QString shop;
        {
            SqlQuery q(db, QStringLiteral("SELECT ID, ShopNo FROM %1 WHERE BillNo = ?").arg(table));
            q.exec({billNo});
            found = q.next();
            if (found) {
                id = q.value(0);
                shop = q.value(1).toString();
            }
        }
        if (!found)
            return std::nullopt;
        if (forUpdate.isEmpty())
            return shop;
        const QVariant locked =
            db.scalar(QStringLiteral("SELECT ShopNo FROM %1 WHERE ID = ?%2").arg(table, forUpdate), {id}, &found);
        if (found)
            return locked.toString();
        // Another counter replaced the head while we waited: read it again.
    }
    throw DbError(DbError::Kind::Transaction, QStringLiteral("单据正被他人修改: %1").arg(billNo));
}

bool isOtherShop(const QString &storedShop, const QString &currentShop)
{
    return !storedShop.trimmed().isEmpty()
           && storedShop.trimmed().compare(currentShop.trimmed(), Qt::CaseInsensitive) != 0;
}

} // namespace qz
