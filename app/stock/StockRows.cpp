/*
 * Reads the stock list with its totals and changes single t_Stock rows. The list and totals
 * statements both come from stockListQuery, so the same condition covers the same rows in each.
 * Cost changes and deletes first go through lockRow, which reads the row under the caller's
 * transaction and refuses a missing row or another shop's. Everything written afterwards is
 * computed from that locked row, not from what the screen showed.
 */
#include "app/stock/StockRows.h"

#include "app/documents/DocumentError.h"
#include "app/stock/MaterialMaster.h"
#include "app/stock/StockBillListQuery.h"
#include "app/stock/StockJournal.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace qz {

namespace {

BillListStatements stockList(const QueryCondition &condition)
{
    // When the clause is empty the statement has no placeholders, so the condition's values are
    // left out too; otherwise more values than placeholders would be bound.
    const QString where = condition.whereClause();
    return stockListQuery().forCondition(where, where.isEmpty() ? QVariantList() : condition.values);
}

} // namespace

BillListQuery stockListQuery()
{
    // The order of these totals is also their column order in the totals statement, and
    // stockListTotals reads them by position. Reordering them here means changing the indexes
    // there.
    return BillListQuery(QStringLiteral("v_Stock"),
                         {{QStringLiteral("成本金额"), QStringLiteral("Qty * CostPrice")},
                          {QStringLiteral("总数"), QStringLiteral("Qty"), QStringLiteral("数量")}});
}

BoundStatement stockListStatement(const QueryCondition &condition)
{
    return stockList(condition).main;
}

BoundStatement stockTotalsStatement(const QueryCondition &condition)
{
    return stockList(condition).totals;
}

StockListTotals stockListTotals(Database &db, const QueryCondition &condition)
{
    const BoundStatement st = stockTotalsStatement(condition);
    SqlQuery q(db, st.sql);
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(st.values);
    StockListTotals t;
    if (q.next()) {
        t.costAmount = Money::fromVariant(q.value(0)); // in the order of stockListQuery
        t.qty = Money::fromVariant(q.value(1));
    }
    return t;
}

struct StockRows::Row {
    QString itemCode, itemName, storageNo, storageName, shopNo;
    Money qty, cost;
};

StockRows::StockRows(Database &db, QString currentShop) : m_db(db), m_shop(std::move(currentShop)) {}

StockRows::Row StockRows::lockRow(qlonglong stockId, const QString &refusal)
{
    // The dialect's locking clause is appended so that the quantity and cost read here still hold
    // when changeCost writes.
    SqlQuery q(m_db, QStringLiteral("SELECT ItemCode, ItemName, StorageNo, StorageName, ShopNo, Qty, CostPrice "
                                    "FROM t_Stock WHERE ID = ?") +
                         m_db.dialect().forUpdate());
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({stockId});
    if (!q.next())
        throw DocumentError(DocumentError::Kind::Deleted, QStringLiteral("此记录已被删除!"));
    Row r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
          q.value(4).toString(), Money::fromVariant(q.value(5)), Money::fromVariant(q.value(6))};
    // A row with a blank shop number belongs to no shop and passes; only a filled-in, different
    // shop is refused.
    if (!r.shopNo.trimmed().isEmpty() && !sameCode(r.shopNo, m_shop))
        throw DocumentError(DocumentError::Kind::OtherShop, refusal);
    return r;
}

CostChangeResult StockRows::changeCost(Transaction &tx, qlonglong stockId, std::optional<Money> newCost,
                                       std::optional<QString> model)
{
    WorkScope work(tx, m_db);
    const Row row = lockRow(stockId, QStringLiteral("非本店数据,不能修改!"));
    CostChangeResult result;
    result.qty = row.qty;
    result.oldCost = row.cost;
    // The new cost is compared at four places: 5.00004 against a stored 5.0000 is no change, so
    // neither journal nor cost is written.
    const bool costChanges = newCost && newCost->rounded(4) != row.cost;
    // With 10 in stock and a cost going from 5.00 to 5.50, costDelta is 5.00 and the entry's sum
    // is 55.00. Quantity and price stay zero because no goods move.
    if (costChanges) {
        // The change of value and the row's new value must read back.
        result.costDelta = checkedProduct(QStringLiteral("成本金额"), row.qty, *newCost - row.cost);
        JournalEntry e;
        e.itemCode = row.itemCode;
        e.dates = QDateTime(Clock::today(), QTime(0, 0));
        e.opType = optype::costChange();
        e.qty = Money();
        e.price = Money();
        e.costSum = result.costDelta;
        e.sum = checkedProduct(QStringLiteral("库存金额"), row.qty, *newCost);
        e.brief = QStringLiteral("调价入仓【") + row.itemName + QStringLiteral("】");
        e.shopNo = row.shopNo;
        e.storageNo = row.storageNo;
        e.storageName = row.storageName;
        StockLedger ledger(m_db, m_shop);
        StockJournal(m_db, ledger).note(tx, e);
        m_db.exec(QStringLiteral("UPDATE t_Stock SET CostPrice = ? WHERE ID = ?"), {newCost->toVariant(), stockId});
        result.journalWritten = true;
    }
    // Independent of the cost: a model can be saved alone, and nullopt leaves the stored one
    // untouched.
    if (model)
        m_db.exec(QStringLiteral("UPDATE t_Stock SET Model = ? WHERE ID = ?"), {model->trimmed(), stockId});
    return result;
}

int StockRows::linesUsing(const QString &itemCode)
{
    // Only a count for the caller's question. remove does not consult it, so the caller has to ask
    // before deleting.
    return MaterialMaster(m_db).linesUsing(itemCode);
}

void StockRows::remove(Transaction &tx, qlonglong stockId)
{
    WorkScope work(tx, m_db);
    // Called for its refusals and the lock; the returned row is not needed.
    lockRow(stockId, QStringLiteral("非本店数据,不能删除!"));
    m_db.exec(QStringLiteral("DELETE FROM t_Stock WHERE ID = ?"), {stockId});
}

} // namespace qz
