/*
 * Describes the six stock documents as constant data, so that one save routine can handle them
 * all: tables, number prefix, messages, movement words and a function that turns one line into
 * journal rows. Each description is built on its first request and shared from then on. The row
 * functions start from entryOf() and add price, sums, brief and warehouse; they leave the shop and
 * bill number unset. None of them decides how stock changes: that follows later from the movement
 * word in opType.
 */
#include "app/stock/StockDocKind.h"

namespace qz {

namespace {

const QString kItemCode = QStringLiteral("ItemCode");
const QString kItemName = QStringLiteral("ItemName");
const QString kQty = QStringLiteral("Qty");
const QString kCostPrice = QStringLiteral("CostPrice");
const QString kAmount = QStringLiteral("Amount");
const QString kCharger = QStringLiteral("Charger");

// Fills only what the movements have in common: code, quantity and the line itself come from the
// line, the date from the head's BillDate. The caller must still set price, both sums, brief and
// warehouse, or the row is written with their defaults.
JournalEntry entryOf(const DocumentRecord &head, const DocumentRecord &line, const QString &opType)
{
    JournalEntry e;
    e.itemCode = line.text(kItemCode);
    e.dates = dateTimeOf(head.value(QStringLiteral("BillDate")));
    e.opType = opType;
    e.qty = line.money(kQty);
    // The whole line travels with the entry because StockJournal::moveOf() hands it on to the
    // ledger with the stock move.
    e.line = line;
    return e;
}

// Purchase-in and its return: In columns, Inprice = CostPrice, both sums = Amount.
JournalEntry purchaseEntry(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line,
                           const QString &opType, const QString &brief)
{
    JournalEntry e = entryOf(head, line, opType);
    e.price = line.money(kCostPrice);
    // The sum is taken over from Amount and not computed again. With Qty 3, CostPrice 3.33 and
    // Amount 10.00 the row carries 10.00, not 9.99.
    e.costSum = line.money(kAmount);
    e.sum = line.money(kAmount);
    e.brief = brief;
    e.storageNo = doc.storageNo;
    e.storageName = doc.storageName;
    return e;
}

// Sales-out and its return: Out columns, Outprice = Costprice,
// OutCostSum = OutQty x Outprice, OutSum = Amount.
JournalEntry salesEntry(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line,
                        const QString &opType)
{
    JournalEntry e = entryOf(head, line, opType);
    e.price = line.money(kCostPrice);
    // Cost and sale value differ here, so the cost is computed while the sum is the line's Amount:
    // Qty 4 at CostPrice 2.50 with Amount 16.00 gives costSum 10.00 and sum 16.00.
    e.costSum = e.qty.mul(e.price);
    e.sum = line.money(kAmount);
    e.brief = opType + QStringLiteral("【") + line.text(kItemName) + QStringLiteral("】给【")
              + head.text(QStringLiteral("CName")) + QStringLiteral("】:") + head.text(kCharger);
    e.storageNo = doc.storageNo;
    e.storageName = doc.storageName;
    return e;
}

QList<JournalEntry> purchaseInRows(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line)
{
    return {purchaseEntry(doc, head, line, optype::purchaseIn(),
                          QStringLiteral("从【") + head.text(QStringLiteral("SName")) + QStringLiteral("】进货入仓【")
                              + line.text(kItemName) + QStringLiteral("】:") + head.text(kCharger))};
}

// The quantity keeps the sign it has on the line, as for a purchase-in. That the goods leave the
// warehouse comes from the rule the journal holds for this movement word, so negating it here
// would turn the stock change round.
QList<JournalEntry> purchaseReturnRows(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line)
{
    return {purchaseEntry(doc, head, line, optype::purchaseReturn(),
                          QStringLiteral("给【") + head.text(QStringLiteral("SName")) + QStringLiteral("】退货【")
                              + line.text(kItemName) + QStringLiteral("】:") + head.text(kCharger))};
}

QList<JournalEntry> salesOutRows(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line)
{
    return {salesEntry(doc, head, line, optype::salesOut())};
}

// Differs from a sale only in its movement word, which also opens the brief. The journal gives
// that word the opposite sign, so the quantity is passed on unchanged.
QList<JournalEntry> salesReturnRows(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line)
{
    return {salesEntry(doc, head, line, optype::salesReturn())};
}

// Stocktaking: In columns with the difference Qty, Inprice = Costprice,
// InCostSum = Inprice x InQty, InSum = Amount.
QList<JournalEntry> stocktakingRows(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line)
{
    JournalEntry e = entryOf(head, line, optype::stocktaking());
    // Qty is a difference and can be negative: 7 counted where 10 were booked is -3, and at a
    // price of 2.00 the cost sum becomes -6.00.
    e.price = line.money(kCostPrice);
    e.costSum = e.price.mul(e.qty);
    e.sum = line.money(kAmount);
    e.brief = optype::stocktaking() + QStringLiteral("【") + line.text(kItemName) + QStringLiteral("】:")
              + head.text(kCharger);
    e.storageNo = doc.storageNo;
    e.storageName = doc.storageName;
    return {e};
}

// Transfer: the out row at the source, then the in row at the target.
QList<JournalEntry> transferRows(const StockDocument &doc, const DocumentRecord &head, const DocumentRecord &line)
{
    QList<JournalEntry> rows;
    // The order matters beyond the listing: stock is booked in row order and taken back in
    // reverse, so undoing a transfer starts with the target's in row and ends with the source's
    // out row.
    for (const bool out : {true, false}) {
        const QString op = out ? optype::transferOut() : optype::transferIn();
        JournalEntry e = entryOf(head, line, op);
        // Both rows carry the same quantity, price and amount, so what leaves the source arrives
        // at the target at the same value.
        e.price = line.money(kCostPrice);
        e.costSum = line.money(kAmount);
        e.sum = line.money(kAmount);
        e.brief = op + QStringLiteral("【") + line.text(kItemName) + QStringLiteral("】:") + head.text(kCharger);
        e.storageNo = out ? doc.storageNo : doc.storageNo2;
        e.storageName = out ? doc.storageName : doc.storageName2;
        rows << e;
    }
    return rows;
}

// Most parameters are strings in a row, so two swapped arguments still compile; check the order
// when adding a kind. The flags and targetMessage are not parameters: they keep their defaults
// unless the caller sets them afterwards.
StockDocKind makeKind(const QString &caption, const QString &prefix, const QString &head, const QString &line,
                      const QString &payments, const QStringList &opTypes, const QString &billNoMessage,
                      const QString &itemMessage,
                      QList<JournalEntry> (*journal)(const StockDocument &, const DocumentRecord &, const DocumentRecord &))
{
    StockDocKind k;
    k.caption = caption;
    k.prefix = prefix;
    k.headTable = head;
    k.lineTable = line;
    k.paymentTable = payments;
    k.opTypes = opTypes;
    k.billNoMessage = billNoMessage;
    k.warehouseMessage = QStringLiteral("仓库编码不能为空!!");
    k.itemMessage = itemMessage;
    // A plain function pointer cannot carry captured state, so a row function gets everything it
    // needs through its three arguments.
    k.journal = journal;
    return k;
}

// These strings are set up at program start and copied when a kind is first built. A kind must
// therefore not be requested from a static initialiser in another source file, which may run
// earlier.
const QString kMaterialMissing = QStringLiteral("材料编码不能为空!");
const QString kPartMissing = QStringLiteral("配件编码不能为空!");

} // namespace

// The local static is built once, on the first call, and lives until the program ends, so callers
// may keep the reference or its address.
const StockDocKind &StockDocKind::purchaseIn()
{
    static const StockDocKind k = makeKind(QStringLiteral("入库单"), QStringLiteral("GJ"), QStringLiteral("t_InMst"),
                                           QStringLiteral("t_Indlt"), QStringLiteral("t_Indlt1"),
                                           {optype::purchaseIn()}, QStringLiteral("购货单号不能为空!!"),
                                           kMaterialMissing, purchaseInRows);
    return k;
}

// Shares both messages with the purchase-in but has its own tables, prefix and movement word, so
// the two documents never read or erase each other's journal rows.
const StockDocKind &StockDocKind::purchaseReturn()
{
    static const StockDocKind k = makeKind(QStringLiteral("采购退货单"), QStringLiteral("GT"),
                                           QStringLiteral("t_InTMst"), QStringLiteral("t_InTdlt"),
                                           QStringLiteral("t_InTdlt1"), {optype::purchaseReturn()},
                                           QStringLiteral("购货单号不能为空!!"), kMaterialMissing, purchaseReturnRows);
    return k;
}

const StockDocKind &StockDocKind::salesOut()
{
    static const StockDocKind k = makeKind(QStringLiteral("销售单"), QStringLiteral("XS"), QStringLiteral("t_OutMst"),
                                           QStringLiteral("t_Outdlt"), QStringLiteral("t_Outdlt1"),
                                           {optype::salesOut()}, QStringLiteral("单号不能为空!!"), kPartMissing,
                                           salesOutRows);
    return k;
}

const StockDocKind &StockDocKind::salesReturn()
{
    static const StockDocKind k = makeKind(QStringLiteral("销售退货单"), QStringLiteral("XT"),
                                           QStringLiteral("t_OutTMst"), QStringLiteral("t_OutTdlt"),
                                           QStringLiteral("t_OutTdlt1"), {optype::salesReturn()},
                                           QStringLiteral("单号不能为空!!"), kPartMissing, salesReturnRows);
    return k;
}

const StockDocKind &StockDocKind::stocktaking()
{
    // The lambda lets the extra flag be set after makeKind() while k itself stays const and is
    // still built only once.
    static const StockDocKind k = [] {
        StockDocKind t = makeKind(QStringLiteral("盘点单"), QStringLiteral("PD"), QStringLiteral("t_CheckMst"),
                                  QStringLiteral("t_CheckDlt"), QString(), {optype::stocktaking()},
                                  QStringLiteral("盘点单号不能为空!!"), kMaterialMissing, stocktakingRows);
        // Makes the save call the ledger's TakeLineValues() for each line once the journal rows
        // are booked.
        t.stockTakesLineValues = true;
        return t;
    }();
    return k;
}

const StockDocKind &StockDocKind::transfer()
{
    // Two movement words belong to this kind. Re-saving and deleting pass both to the journal, so
    // the out and in rows of a transfer are found and erased together; leaving one out would
    // strand its rows.
    static const StockDocKind k = [] {
        StockDocKind t = makeKind(QStringLiteral("调拨单"), QStringLiteral("DB"), QStringLiteral("t_MoveMst"),
                                  QStringLiteral("t_Movedlt"), QString(),
                                  {optype::transferOut(), optype::transferIn()}, QString(), kPartMissing,
                                  transferRows);
        t.warehouseMessage = QStringLiteral("调出仓编码不能为空!!");
        t.targetMessage = QStringLiteral("调入仓编码不能为空!!");
        // With both a warehouse and the number missing, the user is told about the warehouse
        // first.
        t.warehousesFirst = true;
        t.twoWarehouses = true;
        return t;
    }();
    return k;
}

// The pointers refer to the shared static objects: callers must not delete them, and they stay
// valid for the whole run. A new kind has to be added here by hand.
QList<const StockDocKind *> StockDocKind::all()
{
    return {&purchaseIn(), &purchaseReturn(), &salesOut(), &salesReturn(), &stocktaking(), &transfer()};
}

} // namespace qz
