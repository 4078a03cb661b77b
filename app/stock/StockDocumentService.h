#pragma once

#include "app/stock/StockDocKind.h"
#include "app/stock/StockLedger.h"

#include <QString>
#include <memory>

namespace qz {

class Database;
class Transaction;

// The save and delete of every stock document (purchase-in, purchase
// return, sales-out, sales return, stocktaking, transfer), configured by
// its StockDocKind, through the one document store (DocumentStore).
//
// save() writes, in the caller's unit of work: the number (a new one when
// BillNo is "新单"), the head, the journal rows, the stock (what the stored
// version booked is taken back, then the new lines are booked), the lines
// (ItemIndex = position, the warehouse of the head row stamped on every
// line). How the stored version is found (a document renumbered or deleted
// meanwhile) is the store's.
//
// Units of work: save(tx, ...) and remove(tx, ...) run in the caller's unit
// and never commit it; any error fails that unit, so its commit refuses and
// nothing of a half-done save is stored. save(kind, doc) and remove(kind,
// ...) are the one-shot forms: a unit of their own, committed. Errors are
// DocumentError: the check messages (StockError), "此单已存在!",
// "非本店数据,不能修改!" / "非本店数据,不能删除!", "此单已被删除!" (a delete of a
// document deleted meanwhile), and "存盘失败！" / "删除失败！" for anything
// else (detail() holds the driver's text).
//
// Keep one service for a series of saves (an editor's lifetime): it
// prepares its statements once.
class StockDocumentService {
public:
    StockDocumentService(Database &db, DocumentContext context);
    ~StockDocumentService();

    // The checks before the writes, in the document's order: number,
    // warehouse(s), "此单已存在!" when a typed number belongs to another
    // stored document (billNo() names it: the editor loads that one), and a
    // material code on every line (line() gives the position).
    void check(const StockDocKind &kind, const StockDocument &doc);

    // The lines as the save writes them: ItemIndex = position from 1 and the
    // warehouse of the head row (StorageNo/StorageName; a transfer
    // StorageNo1/StorageName1 and StorageNo2/StorageName2). Editors copy
    // these back after a committed save.
    static QList<DocumentRecord> stampedLines(const StockDocKind &kind, const StockDocument &doc);

    // check(), then the whole save in the caller's unit. Returns the number written.
    DocumentSaveResult save(Transaction &tx, const StockDocKind &kind, const StockDocument &doc);
    // The same in a unit of its own, committed.
    DocumentSaveResult save(const StockDocKind &kind, const StockDocument &doc);

    // Deletes the stored document the editor loaded (its number and head
    // ID), under the number it carries now: takes back what it booked (a
    // stock row deleted meanwhile stays missing), then removes head, lines,
    // payments and journal rows. When no head carries that ID any more:
    // "此单已被删除!" (DocumentError::Kind::Deleted), nothing deleted.
    void remove(Transaction &tx, const StockDocKind &kind, const QString &billNo, qint64 headId);
    void remove(const StockDocKind &kind, const QString &billNo, qint64 headId);

    // Whether a head with this number is stored.
    bool exists(const StockDocKind &kind, const QString &billNo);

private:
    struct Statements;
    DocumentSaveResult write(Transaction &tx, const StockDocKind &kind, const StockDocument &doc);
    Database &m_db;
    DocumentContext m_context;
    std::unique_ptr<Statements> m_st;
};

} // namespace qz
