#pragma once

#include "app/documents/DocumentError.h"
#include "app/documents/DocumentRecord.h"
#include "app/documents/DocumentStore.h"
#include "platform/Money.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <memory>

namespace qz {

class Database;
class Transaction;

// A check of the settlement bill save that refuses before anything is
// written. `message()` is the text the window shows; an empty message
// (no number) refuses silently.
class BillError : public DocumentError {
public:
    // ReceivedAboveTotal: the bill's receipts hold more than its new total.
    enum class Check { EmptyInTime, EmptyBillDate, EmptyWarehouse, EmptyBillNo, EmptyItemCode, EmptyServiceCode, Card,
                       BadPrice, ReceivedAboveTotal };
    BillError(Check check, const QString &message)
        : DocumentError(DocumentError::Kind::Check, message), m_check(check)
    {
    }
    Check check() const { return m_check; }

private:
    Check m_check;
};

// One kind of settlement bill: its number prefix and tables, and what its
// save books besides the bill itself. The standard bill books everything;
// the quick and special bills switch off what they do not book.
struct BillKind : DocumentKind {
    QString materialTable;      // the material lines; empty: the kind has none
    bool booksCard = true;      // gifted uses and points of the bill's card
    bool booksStock = true;     // the journal rows "维修出仓" (and stock when it is on)
    bool updatesVehicle = true; // contacts and mileage of the plate
    bool addsLookups = true;    // Model, MainWorker/Receiver, MisInfo lookups
    QString receiptTable;       // the bill's receipts (卡付 ones go back to the card on delete); empty: none
    QString dispatchTable;      // the bill's dispatch rows, deleted with it; empty: none
    bool needsBillDate = true;  // "日期不能为空"
    bool needsWarehouse = true; // "仓库编码不能为空!!" when the bill has material lines
    QString emptyMaterialCode = QStringLiteral("材料编码不能为空!");
    // A material line paid other than 客付 (or empty) is stored at price 0.
    bool zeroUnpaidMaterials = false;

    // "美容结算单", WX, t_ReceptionMst / t_ReceptionDlt / t_ReceptionDlt2.
    static BillKind standard();
    // "快速美容结算单", KX in the standard tables: service lines only, the
    // card's uses and points, nothing else.
    static BillKind quick();
    // "特殊美容单", TW in t_RctOtherMst / t_RctOtherDlt / t_RctOtherDlt2:
    // the bill's own rows and nothing else.
    static BillKind special();
};

// A bill as the editor hands it over: head and both kinds of lines copied
// from its memory tables, the bill's warehouse (仓库编码/仓库名称) and the
// number and head ID it was loaded with.
struct SettlementBill {
    QString openBillNo;
    qint64 openHeadId = 0;
    DocumentRecord head;
    QList<DocumentRecord> services;
    QList<DocumentRecord> materials;
    QString storageNo, storageName;
    // Quick bill: 折后价 (TimesAmount) was typed by the operator and is the
    // bill's total; otherwise the save totals the set.
    bool priceTyped = false;
};

// The switches a save reads: 启用库存管理 (INC.ini [参数]) and the card
// points per amount of the options row (XfRate).
struct BillSaveSettings {
    bool bookStock = false;
    Money pointsRate;
};

// The save of the settlement bills, in the caller's unit of work.
//
// check() refuses in the bill's order (进厂日期, 日期, 仓库编码 where a
// material line takes goods, number,
// "此单已存在!", material codes, service codes) and stamps the lines it
// passed (ItemIndex, ShopNo, the warehouse on material lines), as the
// editor shows them afterwards.
//
// save(): the stored version (found by its head ID) is reversed exactly as
// it was booked, then the new version is written and booked: head (with
// SettleDate set once, at the first save as settled), lookups, vehicle
// contacts and mileage, service lines (GiftTaken = the line took a use),
// journal and stock, material lines, card uses and points (PointsBooked).
// What the receipts wrote on the head is not the editor's to write:
// Received is the sum of the bill's receipts counted inside the unit (also
// the result's `payed`), DecAmount and ThisCardSum stay as stored; a new
// bill has received nothing. A bill never owes less than nothing: a total
// below what its receipts hold now is refused (ReceivedAboveTotal, naming
// both and how to give the excess back), and a written-off remainder is cut
// to what is still owed when the total falls.
// Errors: BillError for the checks and for a card refusal (such as
// taking back more points than the card holds now), the store's refusals,
// and "存盘失败！" for anything else; any error fails the unit.
class SettlementBillService {
public:
    SettlementBillService(Database &db, DocumentContext context, BillSaveSettings settings);
    ~SettlementBillService();

    Database &database() const { return m_db; }
    void setSettings(const BillSaveSettings &settings) { m_settings = settings; }
    const BillSaveSettings &settings() const { return m_settings; }

    void check(const BillKind &kind, SettlementBill &bill);
    DocumentSaveResult save(Transaction &tx, const BillKind &kind, SettlementBill &bill);
    // The same in a unit of its own, committed.
    DocumentSaveResult save(const BillKind &kind, SettlementBill &bill);

    // Takes back, in the caller's unit, what the stored bill `billNo` booked:
    // the gifted uses its lines took (where the card still holds them: see
    // CardLedger::returnGiftedUse), the points it added, the stock its
    // journal rows moved (the rows go). The bill's rows stay: a delete
    // removes them afterwards, a save replaces them.
    void reverse(Transaction &tx, const BillKind &kind, const QString &billNo);

    // Deletes the stored bill the list loaded (number and head ID) after
    // reversing it: its 卡付 receipts go back to their cards, then head,
    // lines, receipts, journal and dispatch rows go. "此单已被删除!" when it
    // is gone already; "删除失败！" for any other failure.
    void remove(Transaction &tx, const BillKind &kind, const QString &billNo, qint64 headId);

private:
    struct Statements;
    struct StoredBooking;
    DocumentSaveResult write(Transaction &tx, const BillKind &kind, SettlementBill &bill);
    StoredBooking storedBooking(const BillKind &kind, const QString &billNo);
    void takeBackCard(Transaction &tx, const BillKind &kind, const StoredBooking &stored, const QString &billNo,
                      Money pointsKept);
    void reverseBooking(Transaction &tx, const BillKind &kind, const StoredBooking &stored,
                        const QStringList &alsoCards);
    void addLookups(const DocumentRecord &head);
    void updateVehicle(const DocumentRecord &head);
    Database &m_db;
    DocumentContext m_context;
    BillSaveSettings m_settings;
    std::unique_ptr<Statements> m_st;
};

} // namespace qz
