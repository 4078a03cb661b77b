#pragma once

#include "app/front/SettlementBillService.h"
#include "framework/data/QzMemTable.h"
#include "platform/Money.h"

#include <QDateTime>
#include <QObject>
#include <QString>

namespace qz {

class Database;
class TDataSet;
class TField;

// What the bill's rules ask of whoever shows the bill: pickers, the card
// password, the vehicle editor, rights and focus. The editor window
// implements it; tests script it. Messages and questions go through the
// message service.
class BillEntryUi {
public:
    virtual ~BillEntryUi() = default;
    // AskCardPassword: true when the password was given (or the card has none).
    virtual bool askCardPassword(const QString &cardNo) = 0;
    // SelectServiceItems on the service lines with the search text.
    virtual void pickServiceItems(TDataSet *lines, const QString &text) = 0;
    // SelectStockItems on the material lines with the search text and the bill's warehouse.
    virtual void pickStockItems(TDataSet *lines, const QString &text, const QString &storageNo) = 0;
    // SelectVehicle on the head with a text in mode 1 (plate) or 2 (customer code).
    virtual void selectVehicle(TDataSet *head, const QString &text, int mode) = 0;
    // The vehicle editor on a new vehicle with this plate; returns when it closed.
    virtual void addVehicle(const QString &plate) = 0;
    // The customer editor on a new customer with this code (the special
    // bill's customer creation); returns when it closed.
    virtual void addCustomer(const QString &code) { Q_UNUSED(code); }
    // CheckRight (module, operation), the refusal shown when asked.
    virtual bool checkRight(const QString &module, const QString &operation, bool showRefusal) = 0;
    // Puts the focus on the head edit of a field.
    virtual void focusField(const QString &field) { Q_UNUSED(field); }
};

// The switches the rules read: the options row, the current shop, the
// cost right and INC.ini's plate prefix, and what the quick and special
// bills change.
struct BillEntryOptions {
    bool workDiscountOnTotal = false;     // IsZdisc
    bool materialDiscountOnTotal = false; // IscZdisc
    bool useMgmtFee = false;              // isHgf: 行管费 shown and charged
    Money mgmtFeeRate;                    // Hgf; charged only while isHgf is on
    QString shopNo;                       // CurrentShopNo
    bool costRight = false;               // 美容结算单-材料成本: cost shown
    QString platePrefix = QStringLiteral("粤"); // INC.ini [联系公司] 车牌前导
    QString serviceKind = QStringLiteral("美容"); // FwType of a new bill
    // The card rule runs when a card number is entered; off: the bill takes no card.
    bool takesCard = true;
    // A gifted use on the card makes a service line 赠送 on entry (the quick
    // bill asks its ChkDec box instead).
    std::function<bool()> giftsByCard;
    // A customer code without vehicles offers to add a vehicle (customer on
    // file) or the customer (not on file), as the special bill does; off:
    // nothing happens for such a code.
    bool createsFromCustomerCode = false;

    // The bill's three tables (the special bill has its own).
    QString headTable = QStringLiteral("t_ReceptionMst");
    QString serviceTable = QStringLiteral("t_ReceptionDlt");
    QString materialTable = QStringLiteral("t_ReceptionDlt2");
    bool newBillSettled = true; // IsSettle of a new head
    // Quick bill: the card gives the head's XZhe only (no per-line discount)
    // and a times or date card calls tickGiftMode; the head's totals are
    // those of the chosen quick item set (SItemQs).
    bool quickSet = false;
    std::function<void()> tickGiftMode;
    // Service lines without card gifts: 赠送 is free without asking the
    // card, and 客付 prices the item by the line's own discount.
    bool cardGifts = true;
    // The vehicle editor gets the typed plate preset.
    bool presetPlate = true;

    // The quick and special bills' options.
    static BillEntryOptions quick(BillEntryOptions base);
    static BillEntryOptions special(BillEntryOptions base);
};

// The settlement bill while it is entered: the head and both kinds of
// lines as memory tables made from the bill tables' own definitions, the
// print fields B1…D3, and the rules each typed field runs (one text rule
// routine per table, hooked to every field's OnSetText), the totals after a
// line is posted or deleted, the package copy and the print fields.
class SettlementBillModel : public QObject {
    Q_OBJECT
public:
    SettlementBillModel(Database &db, BillEntryUi &ui, BillEntryOptions options, QObject *parent = nullptr);
    ~SettlementBillModel() override;

    TQzMemTable *head() const { return m_head; }
    TQzMemTable *services() const { return m_services; }
    TQzMemTable *materials() const { return m_materials; }
    const BillEntryOptions &options() const { return m_options; }

    // Set by the caller before LoadBill: the list's date and the bill to
    // load (empty: a new bill).
    QDateTime WorkDate;
    QString OldBillNo;
    // The head ID loaded with OldBillNo (0 for a new bill).
    qint64 loadedHeadId() const { return m_headId; }

    // The card's discounts in 折 while they apply per line; 0 otherwise.
    Money CardWorkDiscount, CardMaterialDiscount;

    // The bill's warehouse (仓库编码 / 仓库名称).
    QString storageNo, storageName;

    // L: loads OldBillNo (empty: a new bill) with its head ID, then the
    // material totals run once.
    void LoadBill();
    // R: the same bill read again into the same tables.
    void ReloadBill();
    // After 保存增加: everything emptied, a new head started, card discounts 0.
    void startNewBill();

    // The rule routines hooked to the fields.
    void HeadFieldSetText(TField *field, const QString &text);
    void ItemFieldSetText(TField *field, const QString &text);
    void MaterialFieldSetText(TField *field, const QString &text);

    // T1, T2: the totals after a line was posted or deleted.
    void serviceTotals();
    void materialTotals();
    // D: leaving the labour (true) or material (false) discount edit: the
    // discounted amount, the fee of the parts and the total, when the
    // discount differs from the one the amounts were last priced with
    // (unchanged, a typed price stays). The head's discount rule runs it
    // when the typed 折扣 reaches its field.
    void leaveDiscount(bool labour);
    // K: the package's service and material lines appended.
    void addPackage(const QString &multiCode);
    // P: B1…B4 from 手工单号 and D1…D3 from 进厂.
    void fillPrintFields();
    // The vehicle rule for the head's plate (the plate picker's after-step).
    void vehicleRule(const QString &field, const QString &text);
    // The card rule for a card number.
    void cardRule(const QString &cardNo);
    // Quick bill: the set chosen, and the head's totals from its lines
    // (in gift mode without the lines the card still has a use for); a
    // typed 折后价 is recomputed too.
    void chooseSet(const QString &setCode);
    void recalcItemTotals();
    // Quick bill: ChkDec ticked and a card entered.
    bool giftMode() const;

    // The bill as the save takes it; after the save its number and ID, and
    // Received and DecAmount as its receipts left them.
    SettlementBill bill() const;
    void saved(const DocumentSaveResult &result);

private:
    void buildTable(TQzMemTable *table, const QString &sqlTable, bool printFields);
    void fillTable(TQzMemTable *table, const QString &sqlTable, bool head);
    void bindRules();
    void newHeadRecord();
    void newLine(TDataSet *line, bool service);
    void totalOfHead();
    void clearCard();
    bool giftedOnCard(const QString &itemCode, int *left = nullptr, bool *found = nullptr);
    void customerWithoutVehicle(const QString &code);
    void materialCost();
    Money mgmtFee(Money parts) const;
    void setMoney(TDataSet *table, const QString &field, Money value);
    Money money(TDataSet *table, const QString &field) const;
    QString text(TDataSet *table, const QString &field) const;
    void ensureEdit(TDataSet *table);
    DocumentRecord rowOf(const QString &sql, const QVariantList &values, int *rows = nullptr);

    Database &m_db;
    BillEntryUi &m_ui;
    BillEntryOptions m_options;
    TQzMemTable *m_head;
    TQzMemTable *m_services;
    TQzMemTable *m_materials;
    qint64 m_headId = 0;
    bool m_loading = false;
    // Quick bill: 折后价 shows a typed price (typed since the set, the card
    // or the discount last recomputed it, or stored so).
    bool m_priceTyped = false;
    // The discounts (折) the head's labour and material amounts were last
    // priced with: loaded, totalled, the set's totals or a discount left.
    Money m_labourZhePriced, m_materialZhePriced;
};

// P: B1…B4 from the trimmed 手工单号 and D1…D3 from 进厂 of a head in edit
// mode that has those fields (the bill and the dispatch print).
void fillBillPrintFields(TDataSet *head);

} // namespace qz
