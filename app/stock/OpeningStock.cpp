/*
 * Books what a shop held in a warehouse at the start into its stock and keeps the t_FirstIn row in
 * step with that movement. For each line, save() locks the stored row, lets StockLedger book the
 * change, and then writes the row together with the cost trail the booking returned. The next
 * save() or remove() reads that trail back to undo the booking, so the ledger has to be called
 * before the row is written or deleted. What is taken back comes from the locked row, not from the
 * caller's input.
 */
#include "app/stock/OpeningStock.h"

#include "app/documents/DocumentError.h"
#include "app/documents/DocumentRecord.h"
#include "app/stock/StockError.h"
#include "app/stock/StockLedger.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <optional>

namespace qz {

namespace {

const QString kTable = QStringLiteral("t_FirstIn");

// The placeholders stand for item, warehouse and shop in this order; lockOpening binds its values
// the same way.
QString keyWhere(const Dialect &d)
{
    return QStringLiteral(" WHERE %1 AND %2 AND %3")
        .arg(d.equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")),
             d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
             d.equalsNoCase(QStringLiteral("Shopno"), QStringLiteral("?")));
}

struct Stored {
    qlonglong id = -1;
    QString shopNo;
    Money qty, amount;
    std::optional<CostTrail> trail; // what its booking did to the stock's average
};

// Asks for a row lock through the dialect's forUpdate(), because the caller books a difference
// against the values read here. No row gives nullopt, which save() takes as a first entry and
// remove() as already deleted.
std::optional<Stored> lockOpening(Database &db, const QString &item, const QString &storage, const QString &shop)
{
    SqlQuery q(db, QStringLiteral("SELECT ID, Shopno, Qty, Amount, CostBefore, CostAfter FROM t_FirstIn") +
                       keyWhere(db.dialect()) + db.dialect().forUpdate());
    // Has to be set before exec: the driver then hands decimals over as text instead of doubles,
    // so Money gets the exact digits.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({item, storage, shop});
    if (!q.next())
        return std::nullopt;
    Stored s{q.value(0).toLongLong(), q.value(1).toString(), Money::fromVariant(q.value(2)),
             Money::fromVariant(q.value(3)), std::nullopt};
    // A trail needs both averages. If either column is NULL the row counts as having none, and
    // save() books the difference instead.
    if (!q.value(4).isNull() && !q.value(5).isNull())
        s.trail = CostTrail{Money::fromVariant(q.value(4)), Money::fromVariant(q.value(5))};
    return s;
}

// The value movement of an opening row on its stock row.
StockMove valueMove(const DocumentRecord &line, const QString &storage, const QString &storageName,
                    const QString &shop, Money dq, Money dv, Money newRowCost)
{
    StockMove m;
    m.rule = StockRule::ValueIn;
    m.itemCode = line.text(QStringLiteral("ItemCode"));
    m.storageNo = storage;
    m.storageName = storageName;
    m.shopNo = shop;
    m.qty = dq;
    m.value = dv;
    m.cost = newRowCost;
    m.line = line;
    return m;
}

// Taking back what a stored opening row booked, with its trail; a missing
// stock row stays missing.
StockMove takeBackMove(const DocumentRecord &line, const QString &storage, const QString &shop, const Stored &stored)
{
    // Quantity and value are the stored ones. Warehouse name and cost stay empty, since
    // createMissing = false below means no stock row is created from them.
    StockMove m = valueMove(line, storage, QString(), shop, stored.qty, stored.amount, Money());
    m.takingBack = true;
    m.trail = stored.trail;
    m.createMissing = false;
    return m;
}

// Without a trail both columns become NULL, which lockOpening reads back as "no trail".
QVariant trailValue(const std::optional<CostTrail> &trail, bool after)
{
    if (!trail)
        return QVariant();
    return (after ? trail->after : trail->before).toVariant();
}

} // namespace

OpeningStock::OpeningStock(Database &db, QString currentShop) : m_db(db), m_shop(std::move(currentShop)) {}

void OpeningStock::check(const QString &storageNo, const QList<OpeningLine> &lines)
{
    if (storageNo.trimmed().isEmpty())
        throw StockError(StockError::Check::EmptyWarehouse, QStringLiteral("仓库编码不能为空!!"));
    for (const OpeningLine &l : lines)
        if (l.itemCode.trimmed().isEmpty())
            throw StockError(StockError::Check::EmptyItemCode, QStringLiteral("配件编码不能为空!"));
}

void OpeningStock::save(Transaction &tx, const QString &storageNo, const QString &storageName,
                        const QList<OpeningLine> &lines)
{
    check(storageNo, lines);
    WorkScope work(tx, m_db);
    const ColumnLimits &limits = ColumnLimits::of(m_db, kTable);
    const QString storage = storedCode(storageNo);
    StockLedger ledger(m_db, m_shop);
    for (const OpeningLine &l : lines) {
        const QString item = storedCode(l.itemCode);
        // The order must match the placeholders of both statements below: these nine, then the two
        // trail values, then the keys. A value the limits refuse stops the line before its stock
        // is booked.
        QVariantList values{limits.check(QStringLiteral("ItemName"), l.itemName),
                            limits.check(QStringLiteral("Model"), l.model),
                            limits.check(QStringLiteral("unitCode"), l.unitCode),
                            limits.check(QStringLiteral("location"), l.location),
                            limits.check(QStringLiteral("Remark"), l.remark),
                            limits.check(QStringLiteral("Qty"), l.qty.toVariant()),
                            limits.check(QStringLiteral("CostPrice"), l.costPrice.toVariant()),
                            limits.check(QStringLiteral("Amount"), l.amount.toVariant()),
                            limits.check(QStringLiteral("StorageName"), storageName)};
        // o and B: what the opening row held before this line.
        const std::optional<Stored> stored = lockOpening(m_db, item, storage, m_shop);
        // Without a stored row both are zero, so the difference booked below is the full line.
        const Money o = stored ? stored->qty : Money(), b = stored ? stored->amount : Money();
        DocumentRecord line{{QStringLiteral("ItemCode"), item}, {QStringLiteral("ItemName"), l.itemName}};
        // A row whose booking left a trail is taken back exactly and booked
        // anew (the trail says whether the average moved since); otherwise
        // the stock moves by the difference.
        QList<StockMove> moves;
        // Example: the row holds 10 for 100.00 and the line says 12 for 120.00. With a trail and
        // an existing stock row, 10 / 100.00 is taken back and 12 / 120.00 booked; otherwise one
        // move of 2 / 20.00 is booked.
        if (stored && stored->trail && ledger.balance(item, storage, m_shop))
            moves << takeBackMove(line, storage, m_shop, *stored)
                  << valueMove(line, storage, storageName, m_shop, l.qty, l.amount, l.costPrice);
        else
            moves << valueMove(line, storage, storageName, m_shop, l.qty - o, l.amount - b, l.costPrice);
        // There are one or two moves, so last() is valid. With two, it is the trail of the new
        // booking that is stored, not that of the taking back.
        const std::optional<CostTrail> trail = ledger.Book(tx, moves).last();
        values << trailValue(trail, false) << trailValue(trail, true);
        if (stored) {
            // The look-up ignores case, so ItemCode is written again to give the row this line's
            // spelling.
            m_db.exec(QStringLiteral("UPDATE t_FirstIn SET ItemName = ?, Model = ?, unitCode = ?, location = ?, "
                                     "Remark = ?, Qty = ?, CostPrice = ?, Amount = ?, StorageName = ?, "
                                     "CostBefore = ?, CostAfter = ?, ItemCode = ? WHERE ID = ?"),
                      values + QVariantList{item, stored->id});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO t_FirstIn (ItemName, Model, unitCode, location, Remark, Qty, "
                                     "CostPrice, Amount, StorageName, CostBefore, CostAfter, ItemCode, StorageNo, "
                                     "Shopno) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                      values + QVariantList{item, storage, m_shop});
        }
    }
}

void OpeningStock::remove(Transaction &tx, const QString &itemCode, const QString &storageNo, const QString &shopNo)
{
    // A blank shopNo passes this check and goes into the look-up as it is; the current shop is not
    // filled in for it.
    if (!shopNo.trimmed().isEmpty() && !sameCode(shopNo, m_shop))
        throw DocumentError(DocumentError::Kind::OtherShop, QStringLiteral("非本店数据,不能删除!"));
    WorkScope work(tx, m_db);
    const std::optional<Stored> stored = lockOpening(m_db, itemCode.trimmed(), storageNo.trimmed(), shopNo.trimmed());
    if (!stored)
        throw DocumentError(DocumentError::Kind::Deleted, QStringLiteral("此记录已被删除!"));
    // The stock row of the opening row's own shop.
    StockLedger ledger(m_db, stored->shopNo);
    DocumentRecord line{{QStringLiteral("ItemCode"), itemCode.trimmed()}};
    // Quantity, value and trail come from the locked row, so exactly what was booked is taken out
    // before the row that records it is deleted.
    ledger.Book(tx, {takeBackMove(line, storageNo.trimmed(), stored->shopNo, *stored)});
    m_db.exec(QStringLiteral("DELETE FROM t_FirstIn WHERE ID = ?"), {stored->id});
}

} // namespace qz
