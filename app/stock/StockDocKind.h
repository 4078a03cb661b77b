#pragma once

#include "app/documents/DocumentRecord.h"
#include "app/documents/DocumentStore.h"
#include "app/stock/StockJournal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qz {

// A stock document as an editor hands it to the save: the numbered
// document (head, lines, the number and head ID it was opened with) and the
// warehouse of its head row (a plain edit, not a head column: the save
// writes it into every line).
struct StockDocument : NumberedDocument {
    // The warehouse (a transfer: the source 调出仓) ...
    QString storageNo, storageName;
    // ... and a transfer's target warehouse (调入仓).
    QString storageNo2, storageName2;
};

// What differs between the stock documents: their tables, prefix and
// number message (DocumentKind), their messages and the journal rows (with their movement words) that one line writes.
struct StockDocKind : DocumentKind {
    QStringList opTypes;  // the movement words its journal rows carry

    QString warehouseMessage;
    QString targetMessage;   // a transfer's target warehouse
    QString itemMessage;     // a line without a material code
    bool warehousesFirst = false; // the transfer checks its warehouses before its number
    bool twoWarehouses = false;   // lines carry StorageNo1/2 instead of StorageNo
    bool stockTakesLineValues = false; // stocktaking: a counted row takes the line's name, unit ...

    // The journal rows of one line, head and line as they are written
    // (number, ItemIndex and warehouse already set); shop and number are
    // filled in by the save.
    QList<JournalEntry> (*journal)(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line) = nullptr;

    static const StockDocKind &purchaseIn();     // GJ t_InMst / t_Indlt  "进货入仓"
    static const StockDocKind &purchaseReturn(); // GT t_InTMst / t_InTdlt "进货退货"
    static const StockDocKind &salesOut();       // XS t_OutMst / t_Outdlt "销售出仓"
    static const StockDocKind &salesReturn();    // XT t_OutTMst / t_OutTdlt "销售退货"
    static const StockDocKind &stocktaking();    // PD t_CheckMst / t_CheckDlt "盘点入仓"
    static const StockDocKind &transfer();       // DB t_MoveMst / t_Movedlt "调拨出仓" + "调拨入仓"
    static QList<const StockDocKind *> all();
};

} // namespace qz
