#pragma once

#include "app/documents/DocumentRecord.h"
#include "app/documents/DocumentStore.h"
#include "app/stock/StockCost.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qz {

class Database;
class Transaction;

// The three ways a document line moves a stock row.
enum class StockRule {
    In,     // StockIn: goods in at the line's cost, the average moves
    Out,    // StockOut: goods out at the line's cost, the average moves
    AddQty, // StockAddQty: quantity only
    ValueIn, // StockValueIn: quantity and value move, the value weights the average
};

// One movement of one stock row.
struct StockMove {
    StockRule rule = StockRule::AddQty;
    QString itemCode;
    QString storageNo, storageName;
    QString shopNo;
    Money qty;  // q (In, Out) or the signed dq (AddQty)
    Money cost; // c (In, Out) or the cost a row created by AddQty or ValueIn (qty 0) starts with
    Money value; // ValueIn: the change of the row's value
    // The document line: a row this move creates takes its same-named values.
    DocumentRecord line;
    // False: a missing row is left missing and the move is skipped (the
    // list deletes); true: the row is created (CreateStockRow).
    bool createMissing = true;
    // Taking back a booked movement with what it did to the average
    // (`trail`): In or Out (StockTakeBack) with `rule` the opposite of the
    // movement's; ValueIn (StockValueTakeBack) with qty and value those the
    // movement moved.
    bool takingBack = false;
    std::optional<CostTrail> trail;
};

// The stock table t_Stock: one quantity and one moving-average cost per
// material, warehouse and shop (codes compared without regard to case).
// Every operation runs inside the caller's unit of work; the rows it
// moves are locked (PostgreSQL: SELECT ... FOR UPDATE, in key order so two
// counters never deadlock; SQLite: the write transaction the caller took),
// the rules run on the values read under that lock, and each row is written
// once with a relative quantity update (Qty = Qty + delta) and its new cost.
class StockLedger {
public:
    StockLedger(Database &db, QString currentShop);
    ~StockLedger();

    // Books the moves in their order (the same row may be moved several
    // times). Returns, move by move, what each did to its row's average
    // (nullopt for a move skipped on a missing row). Every value the rows
    // are left with is checked against what Money stores before anything
    // is written (ValueRefused naming the row and the value).
    QList<std::optional<CostTrail>> Book(Transaction &tx, const QList<StockMove> &moves);

    // The rules on the row of (line ItemCode, warehouse, current shop).
    void StockIn(Transaction &tx, const DocumentRecord &line, const QString &storageNo, const QString &storageName,
                 Money q, Money c);
    void StockOut(Transaction &tx, const DocumentRecord &line, const QString &storageNo, const QString &storageName,
                  Money q, Money c);
    void StockAddQty(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                     const QString &storageName, Money dq, Money newRowCost);

    // Opening stock: the row of (line ItemCode, warehouse, current shop)
    // moves by dq units and dv of value (StockValueIn); a missing row is
    // created when createMissing, else left missing.
    void StockValueIn(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                      const QString &storageName, Money dq, Money dv, Money newRowCost, bool createMissing = true);

    // Appends a row for (line ItemCode, warehouse, shop) with Qty 0 and
    // CostPrice 0 unless it exists: every column except ID and Qty takes the
    // line's same-named value when given, the warehouse and shop are the
    // movement's. Returns true when it appended one.
    bool CreateStockRow(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                        const QString &storageName, const QString &shopNo);

    // The stocktaking's refresh of a counted row: the row of (line ItemCode,
    // warehouse, current shop) takes every given line value of a column it
    // shares (name, model, unit, place ...) and the warehouse name. Its key,
    // quantity and cost stay: they move only by the rules, never by a value
    // the line read before the transaction. A missing row stays missing.
    void TakeLineValues(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                        const QString &storageName);

    // Quantity and cost of a row, read without a lock; nullopt when missing.
    std::optional<StockBalance> balance(const QString &itemCode, const QString &storageNo, const QString &shopNo);

    QString currentShop() const { return m_shop; }

private:
    struct Prepared;
    StockMove moveOf(StockRule rule, const DocumentRecord &line, const QString &storageNo, const QString &storageName,
                     Money qty, Money cost) const;
    Database &m_db;
    QString m_shop;
    std::unique_ptr<Prepared> m_q;
};

} // namespace qz
