#pragma once

#include "app/stock/StockDocKind.h"
#include "app/stock/StockLedger.h"

#include <QString>
#include <memory>

namespace qz {

class Database;

// What a committed save wrote: the number (new or kept), the paid total
// of the head (the sum of the document's payment rows) and the head's ID.
// The editor keeps billNo and headId as its openBillNo and openHeadId.
struct StockSaveResult {
    QString billNo;
    Money payed;
    qint64 headId = 0;
};

// The save and delete of every stock document (purchase-in, purchase
// return, sales-out, sales return, stocktaking, transfer), configured by
// its StockDocKind.
//
// save() runs, in one transaction: the number (a new one when BillNo is
// "新单"), the head (the stored one deleted, the new one inserted with the
// stored one's ID; ShopNo = the current shop, Payed = the sum of its
// payment rows), the journal rows,
// the stock (what the stored version booked is taken back, then the new
// lines are booked), the lines (ItemIndex = position, the warehouse of the
// head row stamped on every line). Nothing is half written: any failure
// rolls it all back.
//
// The stored version is the head that carries openHeadId (lockLoadedHead).
// When another counter renumbered it meanwhile, it is replaced under its
// new number unless this save typed another one. When the loaded document
// was deleted meanwhile, nothing stored is taken back or deleted (its
// number may be another document's by now): the document is saved as a
// new one, with a new number unless another one was typed.
//
// Transactions: when the caller has one open, save() and remove() run inside
// it (the caller commits, and rolls back on an exception); otherwise they
// take their own. Errors are StockError: the check messages, "此单已存在!",
// "非本店数据,不能修改!" / "非本店数据,不能删除!", and "存盘失败！" /
// "删除失败！" for anything else (detail() holds the driver's text).
//
// Keep one service for a series of saves (an editor's lifetime): it
// prepares its statements once.
class StockDocumentService {
public:
    StockDocumentService(Database &db, StockContext context);
    ~StockDocumentService();

    // The checks before the transaction, in the document's order: number,
    // warehouse(s), "此单已存在!" when a typed number belongs to another
    // stored document (billNo() names it: the editor loads that one), and a
    // material code on every line (line() gives the position).
    void check(const StockDocKind &kind, const StockDocument &doc);

    // The lines as the save writes them: ItemIndex = position from 1 and the
    // warehouse of the head row (StorageNo/StorageName; a transfer
    // StorageNo1/StorageName1 and StorageNo2/StorageName2). Editors copy
    // these back after a committed save.
    static QList<StockRecord> stampedLines(const StockDocKind &kind, const StockDocument &doc);

    // check(), then the whole save. Returns the number written.
    StockSaveResult save(const StockDocKind &kind, const StockDocument &doc);

    // Deletes the stored document the editor loaded (its number and head
    // ID), under the number it carries now: takes back what it booked (a
    // stock row deleted meanwhile stays missing), then removes head, lines,
    // payments and journal rows. When no head carries that ID any more,
    // nothing is deleted.
    void remove(const StockDocKind &kind, const QString &billNo, qint64 headId);

    // Whether a head with this number is stored.
    bool exists(const StockDocKind &kind, const QString &billNo);

private:
    struct Statements;
    StockSaveResult write(const StockDocKind &kind, const StockDocument &doc);
    void erase(const StockDocKind &kind, const QString &billNo, qint64 headId);
    Database &m_db;
    StockContext m_context;
    std::unique_ptr<Statements> m_st;
};

} // namespace qz
