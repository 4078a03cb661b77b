#pragma once

#include "app/stock/StockLedger.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

namespace qz {

class Database;
class SqlQuery;
class Transaction;

// Movement words of the stock journal and the rule each books.
namespace optype {
inline QString purchaseIn() { return QStringLiteral("进货入仓"); }
inline QString purchaseReturn() { return QStringLiteral("进货退货"); }
inline QString salesOut() { return QStringLiteral("销售出仓"); }
inline QString salesReturn() { return QStringLiteral("销售退货"); }
inline QString stocktaking() { return QStringLiteral("盘点入仓"); }
inline QString transferOut() { return QStringLiteral("调拨出仓"); }
inline QString transferIn() { return QStringLiteral("调拨入仓"); }
inline QString repairOut() { return QStringLiteral("维修出仓"); }
inline QString costChange() { return QStringLiteral("调价入仓"); }
} // namespace optype

// What a movement word writes and books: the column group of its journal
// row (In or Out), the stock rule and, for the quantity-only rule, the
// sign of the quantity and whether a row it creates starts at the row's
// price (stocktaking) or at 0 (sales, settlement bills).
struct MovementType {
    enum class Side { In, Out };
    QString opType;
    Side side;
    StockRule rule;
    int sign;           // AddQty: +1 adds the quantity, -1 takes it out
    bool newRowAtPrice; // AddQty: a created row starts at the journal price
};

// The movement type of a word; nullptr for a word no rule books
// (such as the cost-price change "调价入仓").
const MovementType *movementType(const QString &opType);

// One row of tGsInOutDlt. The quantity, price and sums go into the In or
// Out columns as the movement word says.
struct JournalEntry {
    QString billNo;
    QString itemCode;
    QDateTime dates; // the document's date
    QString opType;
    Money qty, price, costSum, sum;
    QString brief;
    QString shopNo;
    QString storageNo, storageName;
    bool stockMoved = true; // whether the row moved t_Stock (StockMoved)
    // What the movement did to the stock row's average (CostBefore,
    // CostAfter), written by the save that booked it; taking the movement
    // back restores it. nullopt for a row that moved no stock.
    std::optional<CostTrail> trail;
    // Not stored: the document line, whose values a stock row created by
    // this movement takes.
    DocumentRecord line;
};

// The stock journal of the documents: every movement of a document is one
// journal row, and the journal is what a re-save or a delete takes back.
// Writes run inside the caller's unit of work. Statements are
// prepared once per journal object: keep one for a series of saves.
class StockJournal {
public:
    StockJournal(Database &db, StockLedger &ledger);
    ~StockJournal();

    // The rows of a number with these movement words, in the order written.
    QList<JournalEntry> read(const QString &billNo, const QStringList &opTypes);

    // The stock move of a row; reversed: the move that takes it back
    // (goods come back at the cost they left at, the journal's price).
    static StockMove moveOf(const JournalEntry &entry, bool reversed);

    // Re-books a document: what the stored rows of oldBillNo (these words)
    // moved is taken back, the rows are deleted, `rows` are written under
    // newBillNo and, when bookStock, booked (rows of a number stay
    // untouched if their word is not in opTypes). When the new rows would
    // book exactly what the stored ones booked, stock is left as it is.
    // oldBillNo may be empty (a new document). Every amount of a row is
    // checked against what Money stores before it is written.
    void replace(Transaction &tx, const QString &oldBillNo, const QString &newBillNo, const QStringList &opTypes,
                 const QList<JournalEntry> &rows, bool bookStock);

    // Appends one row that moved no stock (StockMoved 0), such as a
    // cost-price change, in the In columns unless its word is an Out one.
    void note(Transaction &tx, const JournalEntry &row);

    // Takes back what the rows of billNo (these words) moved and deletes
    // them; a stock row that no longer exists is left missing.
    void remove(Transaction &tx, const QString &billNo, const QStringList &opTypes);

private:
    void append(const QString &billNo, const QList<JournalEntry> &rows, bool bookStock);
    void erase(const QString &billNo, const QStringList &opTypes);
    SqlQuery &statement(const QString &key, const QString &sql);
    Database &m_db;
    StockLedger &m_ledger;
    std::map<QString, std::unique_ptr<SqlQuery>> m_statements;
};

} // namespace qz
