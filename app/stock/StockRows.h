#pragma once

#include "app/shell/BoundStatement.h"
#include "app/shell/FindCondition.h"
#include "app/stock/StockBillListQuery.h"
#include "platform/Money.h"

#include <QString>
#include <optional>

namespace qz {

class Database;
class Transaction;

// Totals of the stock list over the rows a condition selects.
struct StockListTotals {
    Money qty;        // 数量 (总数)
    Money costAmount; // 成本金额: the sum of quantity x cost price
};

StockListTotals stockListTotals(Database &db, const QueryCondition &condition);

// What the stock list reads: every shop's rows from v_Stock and one row of
// totals 成本金额 and 总数 (shown as 数量).
BillListQuery stockListQuery();

// Its rows and totals under a condition ("1" or empty: none).
BoundStatement stockListStatement(const QueryCondition &condition);
BoundStatement stockTotalsStatement(const QueryCondition &condition);

// What one cost-price change of a stock row wrote.
struct CostChangeResult {
    bool journalWritten = false;
    Money qty;       // the row's quantity when it was changed
    Money oldCost;   // its cost then
    Money costDelta; // InCostSum
};

// The stock list's changes of single t_Stock rows: the cost-price change
// and the delete. Both run in the caller's unit of work on the row locked
// by its ID and refuse another shop's row; refusals are DocumentError
// (OtherShop, Deleted) with the text to show.
class StockRows {
public:
    StockRows(Database &db, QString currentShop);

    // Sets the row's cost to newCost (nullopt: the cost is not to be
    // written, e.g. the operator lacks the right to see it) and, when
    // given, its car model. A cost that differs from the row's cost at
    // four places writes a "调价入仓" journal row with the change of the
    // stock's value, computed from the row as it is at saving; it carries
    // the row's shop and moves no stock.
    CostChangeResult changeCost(Transaction &tx, qlonglong stockId, std::optional<Money> newCost,
                                std::optional<QString> model = std::nullopt);

    // Document lines that still use the row's material (the list asks
    // "配件正在使用，是否删除？" when there are).
    int linesUsing(const QString &itemCode);

    // Deletes the row; the journal is not written.
    void remove(Transaction &tx, qlonglong stockId);

private:
    struct Row;
    Row lockRow(qlonglong stockId, const QString &refusal);
    Database &m_db;
    QString m_shop;
};

} // namespace qz
