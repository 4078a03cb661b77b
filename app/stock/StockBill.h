#pragma once

#include "app/documents/DocumentStore.h"
#include "app/stock/StockDocKind.h"
#include "app/stock/StockDocumentService.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace qz {

class Database;
class TDataSet;
class TField;
class TQzMemTable;

// How the editor of one kind of stock bill behaves beyond what its
// document kind (tables, number, journal) says: which line rules its
// fields follow and which head totals the lines make.
struct StockBillKind {
    enum class Lines {
        Purchase,    // purchase-in and its return: Amount = Qty x CostPrice, the material from tMaterial
        Stocktaking, // book quantity from the stock row, 实际数量 -> 盈亏数量 / 盈亏金额
        Sales,       // sales-out and its return: Amount = Qty x Price (x Rebate), cost from the stock row
        Transfer,    // the source warehouse's row gives material and cost
    };

    const StockDocKind *doc = nullptr;
    Lines lines = Lines::Purchase;
    QString approveModule;       // "入库单" ...: the right 保存审核 is asked on it
    bool typedNumber = false;    // 单号 may be typed (a stored number switches the editor)
    bool storedViewOnly = false; // a stored bill is only viewed (stocktaking: a re-save would book twice)
    bool trimHeadText = true;    // head text fields are trimmed as typed
    QString paymentDueText;      // "应付：" ...; empty: no payments

    static const StockBillKind &purchaseIn();
    static const StockBillKind &purchaseReturn();
    static const StockBillKind &stocktaking();
    static const StockBillKind &salesOut();
    static const StockBillKind &salesReturn();
    static const StockBillKind &transfer();
};

// One stock bill being edited: head (one record) and lines in memory tables
// with the columns of the stored tables, the field rules of its kind as
// the user types, the head totals, and the hand-over to the stock core's
// save. Holds no widgets: the editor windows bind their controls to the
// two tables and call it.
//
// The stock picker (an unknown material code) and the notices a rule
// gives ("仓库要先选择下!", "此单已存在!") go through seams the window fills
// and tests replace.
class StockBill : public QObject {
    Q_OBJECT
public:
    // Opens the picker over the line table with the typed text and the warehouse.
    using StockPicker = std::function<void(TDataSet *lines, const QString &text, const QString &warehouse)>;
    using Notice = std::function<void(const QString &message)>;
    // Runs a step once the current field entry has finished (the window
    // defers to its event loop; the default runs it at once after the entry).
    using Defer = std::function<void(std::function<void()>)>;

    StockBill(Database &db, const StockBillKind &kind, DocumentContext context, QObject *parent = nullptr);
    ~StockBill() override;

    const StockBillKind &kind() const { return m_kind; }
    TQzMemTable *head() const { return m_head; }
    TQzMemTable *lines() const { return m_lines; }

    // Set before LoadBill: the stored bill to open (empty: a new one) and
    // the working date a new bill takes.
    QString OpenBillNo;
    QDate WorkDate;
    qint64 openHeadId() const { return m_openHeadId; }

    // The warehouse edits of the head row (a transfer: source and target).
    QString storageNo, storageName, storageNo2, storageName2;

    // A warehouse code typed into the head row and left: the name from
    // tStorage; an unknown code empties code and name (false).
    bool takeTypedWarehouse(const QString &code, bool target = false);
    // Whether the kind looks a typed warehouse code up on leaving the edit.
    bool looksUpTypedWarehouse() const { return m_kind.lines == StockBillKind::Lines::Sales || m_kind.lines == StockBillKind::Lines::Transfer; }

    StockPicker picker;
    Notice notice;
    // Called when the warehouse must be chosen first (stocktaking).
    std::function<void()> warehouseFirst;
    // Called after the bill was loaded anew (a typed stored number).
    std::function<void()> reloaded;
    Defer defer;

    // Loads OpenBillNo (or a new bill): head and lines as stored, the
    // stored head's ID kept, the warehouse of the first line.
    void LoadBill();
    // Empties head and lines and starts a new bill.
    void NewBill();

    // Saves through the stock core in one unit of work. `approve`: the
    // head is saved with State "已审核"; a failed save leaves State as it
    // was. On success the tables show what was written (number, Payed,
    // ItemIndex, warehouse) and the bill counts as stored. Throws
    // DocumentError (the check's or the failure's message).
    DocumentSaveResult SaveBill(bool approve = false);

    // The document as the save hands it over.
    StockDocument document() const;

    // A stored bill that is approved, of another shop, or of a kind whose
    // stored bills are only viewed: it cannot be saved or approved.
    bool isViewOnly() const;
    bool isStored() const { return m_openHeadId != 0; }
    // Whether anything was typed since the bill was loaded or saved.
    bool hasUnsavedEntries() const { return m_dirty; }

    // Head totals from the lines (TotalAmount; TotalQuantity / CostAmount where the kind has them).
    void recomputeTotals();

    Money headMoney(const QString &field) const;
    QString headText(const QString &field) const;

private:
    void buildTable(TQzMemTable *table, const QString &sqlTable);
    void fillTable(TQzMemTable *table, const QString &sql, const QVariantList &values);
    void bindRules();
    void headTextSet(TField *field, const QString &text);
    void lineTextSet(TField *field, const QString &text);
    void numberTyped(TField *field, const QString &previous, const QString &typed);
    void itemCodeTyped(TField *field, const QString &code);
    void lineAmount(TDataSet *line);
    void postPending() const;
    void run(std::function<void()> step);

    Database &m_db;
    const StockBillKind &m_kind;
    DocumentContext m_context;
    std::unique_ptr<StockDocumentService> m_service;
    TQzMemTable *m_head;
    TQzMemTable *m_lines;
    qint64 m_openHeadId = 0;
    QString m_storedShop;
    QString m_storedState;
    bool m_loading = false;
    bool m_dirty = false;
};

// 取消审核: the State of the stored head with this ID is emptied, in the
// caller's unit. False when no head carries the ID any more.
bool clearApproval(Transaction &tx, Database &db, const DocumentKind &kind, qint64 headId);

// A line amount: quantity x price, four places, half to even.
Money lineAmount(Money qty, Money price);
// A sales line amount: quantity x price x rebate when the rebate is not 0,
// else quantity x price; four places, half to even.
Money salesLineAmount(Money qty, Money price, Money rebate);

} // namespace qz
