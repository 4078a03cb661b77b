#include "app/front/SettlementBillService.h"

#include "app/customers/CardLedger.h"
#include "app/documents/DocumentHead.h"
#include "app/documents/DocumentPayments.h"
#include "app/documents/TableShape.h"
#include "app/stock/StockJournal.h"
#include "app/stock/StockLedger.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kSaveFailed = QStringLiteral("存盘失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");
const QString kGifted = QStringLiteral("赠送");
const QString kGiftTaken = QStringLiteral("GiftTaken");
const QString kPointsBooked = QStringLiteral("PointsBooked");
const QString kDecAmount = QStringLiteral("DecAmount");
const QString kThisCardSum = QStringLiteral("ThisCardSum");

bool isEmptyDate(const DocumentRecord &head, const QString &name)
{
    return !dateTimeOf(head.valueIfSet(name)).isValid();
}

// Runs a write and reports every failure but the refusals a window answers
// (checks, card refusals, the store's own) as `failure`.
template <class F>
auto reportingFailures(DocumentError::Kind kind, const QString &failure, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const CardError &e) {
        throw BillError(BillError::Check::Card, e.message());
    } catch (const BillError &) {
        throw;
    } catch (const ValueRefused &e) {
        throw valueFailure(kind, failure, e);
    } catch (const DocumentError &e) {
        if (e.isRefusal() || e.kind() == kind)
            throw;
        throw DocumentError(kind, failure, e.message() + QLatin1Char(' ') + e.detail());
    } catch (const DbError &e) {
        throw databaseFailure(kind, failure, e);
    } catch (const std::exception &e) {
        throw DocumentError(kind, failure, QString::fromUtf8(e.what()));
    }
}

// The refusal of a total below what the bill's receipts hold.
QString receivedAboveTotal(Money received, Money total)
{
    const QString f = QStringLiteral("0.00##");
    return QStringLiteral("本单已收款%1,修改后总计为%2,多收%3,不能保存!请先在本单的收款记录中改小或删除收款,"
                          "退还多收的金额(卡付的差额退回会员卡),再保存。")
        .arg(received.format(f), total.format(f), (received - total).format(f));
}

// The contact merge of the vehicle file: the bill's value goes in front
// unless the vehicle holds it already.
QString mergedContact(const QString &bill, const QString &stored)
{
    if (bill.isEmpty() || stored.contains(bill))
        return stored;
    return stored.isEmpty() ? bill : bill + QLatin1Char(';') + stored;
}

} // namespace

BillKind BillKind::standard()
{
    BillKind k;
    k.caption = QStringLiteral("美容结算单");
    k.prefix = QStringLiteral("WX");
    k.headTable = QStringLiteral("t_ReceptionMst");
    k.lineTable = QStringLiteral("t_ReceptionDlt");
    k.materialTable = QStringLiteral("t_ReceptionDlt2");
    k.receiptTable = QStringLiteral("t_ReceptionDlt3");
    k.dispatchTable = QStringLiteral("t_Receptiondltpg");
    return k;
}

BillKind BillKind::quick()
{
    BillKind k = standard();
    k.caption = QStringLiteral("快速美容结算单");
    k.prefix = QStringLiteral("KX");
    k.materialTable.clear();
    k.booksStock = false;
    k.updatesVehicle = false;
    k.addsLookups = false;
    k.needsWarehouse = false;
    return k;
}

BillKind BillKind::special()
{
    BillKind k;
    k.caption = QStringLiteral("特殊美容单");
    k.prefix = QStringLiteral("TW");
    k.headTable = QStringLiteral("t_RctOtherMst");
    k.lineTable = QStringLiteral("t_RctOtherDlt");
    k.materialTable = QStringLiteral("t_RctOtherDlt2");
    k.booksCard = false;
    k.booksStock = false;
    k.updatesVehicle = false;
    k.addsLookups = false;
    k.needsBillDate = false;
    k.needsWarehouse = false;
    k.emptyMaterialCode = QStringLiteral("配件编码不能为空!");
    k.zeroUnpaidMaterials = true;
    // Its receipts are filed with the settlement bills' receipts.
    k.receiptTable = QStringLiteral("t_ReceptionDlt3");
    return k;
}

// What the stored version of a bill booked on the card, and what its
// receipts wrote on its head.
struct SettlementBillService::StoredBooking {
    bool found = false;
    QString billNo;
    QString cardNo;
    Money points;
    bool settled = false;
    QVariant settleDate;
    QVariant decAmount;   // the remainder a receipt wrote off
    QVariant thisCardSum; // the card's balance after the bill's last card payment
};

struct SettlementBillService::Statements {
    Statements(Database &db, const DocumentContext &context)
        : store(db, context), ledger(db, context.shopNo), journal(db, ledger), cards(db)
    {
    }
    SqlQuery &query(Database &db, const QString &sql)
    {
        std::unique_ptr<SqlQuery> &q = queries[sql];
        if (!q)
            q = std::make_unique<SqlQuery>(db, sql);
        return *q;
    }
    DocumentStore store;
    StockLedger ledger;
    StockJournal journal;
    CardLedger cards;
    std::map<QString, std::unique_ptr<SqlQuery>> queries;
};

SettlementBillService::SettlementBillService(Database &db, DocumentContext context, BillSaveSettings settings)
    : m_db(db), m_context(std::move(context)), m_settings(settings)
{
    if (m_context.shopNo.isNull())
        m_context.shopNo = QStringLiteral("");
    m_st = std::make_unique<Statements>(m_db, m_context);
}

SettlementBillService::~SettlementBillService() = default;

void SettlementBillService::check(const BillKind &kind, SettlementBill &bill)
{
    using C = BillError::Check;
    if (isEmptyDate(bill.head, QStringLiteral("INtime")))
        throw BillError(C::EmptyInTime, QStringLiteral("进厂日期不能为空"));
    if (kind.needsBillDate && isEmptyDate(bill.head, QStringLiteral("BillDate")))
        throw BillError(C::EmptyBillDate, QStringLiteral("日期不能为空"));
    // Only a material line takes goods from a warehouse: a bill of services
    // alone (a gifted use) needs none, also when it is opened again.
    if (kind.needsWarehouse && !bill.materials.isEmpty() && bill.storageNo.trimmed().isEmpty())
        throw BillError(C::EmptyWarehouse, QStringLiteral("仓库编码不能为空!!"));
    const QString number = bill.head.text(kBillNo);
    if (number.isEmpty())
        throw BillError(C::EmptyBillNo, QString());
    if (number != newBillNo() && !sameCode(number, bill.openBillNo.trimmed())) {
        if (const auto stored = m_st->store.storedNumber(kind, number)) {
            DocumentError taken(DocumentError::Kind::Exists, QStringLiteral("此单已存在!"));
            taken.withBillNo(*stored);
            throw taken;
        }
    }
    for (int i = 0; i < bill.materials.size(); ++i) {
        DocumentRecord &line = bill.materials[i];
        if (line.text(QStringLiteral("ItemCode")).isEmpty()) {
            BillError missing(C::EmptyItemCode, kind.emptyMaterialCode);
            missing.withLine(i + 1);
            throw missing;
        }
        line.set(QStringLiteral("ItemIndex"), i + 1);
        line.set(QStringLiteral("ShopNo"), m_context.shopNo);
        const QString payType = line.text(QStringLiteral("PayType"));
        if (kind.zeroUnpaidMaterials && !payType.isEmpty() && payType != QStringLiteral("客付")) {
            line.set(QStringLiteral("Price"), Money().toVariant());
            line.set(QStringLiteral("Amount"), Money().toVariant());
        }
        if (kind.needsWarehouse) {
            line.set(QStringLiteral("StorageNo"), bill.storageNo.trimmed());
            line.set(QStringLiteral("StorageName"), bill.storageName);
        }
    }
    for (int i = 0; i < bill.services.size(); ++i) {
        DocumentRecord &line = bill.services[i];
        if (line.text(QStringLiteral("SItemCode")).isEmpty()) {
            BillError missing(C::EmptyServiceCode, QStringLiteral("项目编码不能为空!"));
            missing.withLine(i + 1);
            throw missing;
        }
        line.set(QStringLiteral("ItemIndex"), i + 1);
        line.set(QStringLiteral("ShopNo"), m_context.shopNo);
    }
}

DocumentSaveResult SettlementBillService::save(Transaction &tx, const BillKind &kind, SettlementBill &bill)
{
    WorkScope work(tx, m_db);
    check(kind, bill);
    return reportingFailures(DocumentError::Kind::SaveFailed, kSaveFailed, [&] { return write(tx, kind, bill); });
}

DocumentSaveResult SettlementBillService::save(const BillKind &kind, SettlementBill &bill)
{
    return inOwnUnit(m_db, DocumentError::Kind::SaveFailed, kSaveFailed,
                     [&](Transaction &tx) { return save(tx, kind, bill); });
}

SettlementBillService::StoredBooking SettlementBillService::storedBooking(const BillKind &kind,
                                                                          const QString &billNo)
{
    StoredBooking s;
    // A kind without card has neither card nor points columns; one without
    // SettleDate keeps none.
    const TableShape &shape = TableShape::of(m_db, kind.headTable);
    const auto columnOrNull = [&](const QString &column) {
        return shape.column(column) ? column : QStringLiteral("NULL");
    };
    SqlQuery &q = m_st->query(m_db, QStringLiteral("SELECT BillNo, %1, %2, IsSettle, %3, %4, %5 FROM %6 WHERE BillNo = ?")
                                        .arg(columnOrNull(QStringLiteral("CardNo")), columnOrNull(kPointsBooked),
                                             columnOrNull(QStringLiteral("SettleDate")), columnOrNull(kDecAmount),
                                             columnOrNull(kThisCardSum), shape.table()));
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({billNo});
    if (q.next()) {
        s.found = true;
        s.billNo = q.value(0).toString().trimmed();
        s.cardNo = q.value(1).toString().trimmed();
        s.points = Money::fromVariant(q.value(2));
        s.settled = q.value(3).toInt() != 0;
        s.settleDate = q.value(4);
        s.decAmount = q.value(5);
        s.thisCardSum = q.value(6);
    }
    q.raw().finish();
    return s;
}

// Gives back the uses the stored lines took (GiftTaken) where the card
// still holds them; a card deleted meanwhile, or a service that 修改赠次
// removed or whose counts it reset, gets nothing back (the bill is changed
// or deleted all the same).
void SettlementBillService::takeBackCard(Transaction &tx, const BillKind &kind, const StoredBooking &stored,
                                         const QString &billNo, Money pointsKept)
{
    if (!kind.booksCard || stored.cardNo.isEmpty() || !m_st->cards.balance(stored.cardNo))
        return;
    SqlQuery &lines = m_st->query(
        m_db, QStringLiteral("SELECT SItemCode FROM %1 WHERE BillNo = ? AND %2 = 1 ORDER BY ItemIndex")
                  .arg(TableShape::of(m_db, kind.lineTable).table(), kGiftTaken));
    lines.exec({billNo});
    QStringList codes;
    while (lines.next())
        codes << lines.value(0).toString().trimmed();
    lines.raw().finish();
    for (const QString &code : codes)
        m_st->cards.returnGiftedUse(tx, stored.cardNo, code);
    const Money back = stored.points - pointsKept;
    if (back.isNegative())
        m_st->cards.addPoints(tx, stored.cardNo, -back);
    else if (!back.isZero() && m_st->cards.balance(stored.cardNo)->points < back)
        // Spent on gifts meanwhile: never below 0 and never cut silently.
        throw BillError(BillError::Check::Card,
                        QStringLiteral("卡%1的积分已不足%2,不能退回本单积分!").arg(stored.cardNo, back.toString()));
    else if (!back.isZero())
        m_st->cards.takePoints(tx, stored.cardNo, back);
}

void SettlementBillService::reverse(Transaction &tx, const BillKind &kind, const QString &billNo)
{
    WorkScope work(tx, m_db);
    const StoredBooking stored = storedBooking(kind, billNo);
    if (stored.found)
        reverseBooking(tx, kind, stored, {});
}

// Locks in the one order of every unit (stock rows, then cards by number):
// the stock the journal rows moved comes back first, then the cards, the
// bill's own and `alsoCards` (those its receipts paid with), are locked
// together before the bill's card gets its uses and points back.
void SettlementBillService::reverseBooking(Transaction &tx, const BillKind &kind, const StoredBooking &stored,
                                           const QStringList &alsoCards)
{
    if (kind.booksStock)
        m_st->journal.remove(tx, stored.billNo, {optype::repairOut()});
    QStringList cards = alsoCards;
    if (kind.booksCard)
        cards << stored.cardNo;
    m_st->cards.lockInOrder(tx, cards);
    takeBackCard(tx, kind, stored, stored.billNo, Money());
}

void SettlementBillService::remove(Transaction &tx, const BillKind &kind, const QString &billNo, qint64 headId)
{
    WorkScope work(tx, m_db);
    reportingFailures(DocumentError::Kind::DeleteFailed, kDeleteFailed, [&] {
        m_st->store.remove(tx, kind, billNo, headId, [&](Transaction &tx, const QString &number) {
            // Card payments go back to the cards that paid them.
            QList<QPair<QString, Money>> refunds;
            QStringList paidBy;
            if (!kind.receiptTable.isEmpty()) {
                SqlQuery &paid = m_st->query(
                    m_db, QStringLiteral("SELECT CardNo, Amount FROM %1 WHERE BillNo = ? AND acctype = ?")
                              .arg(TableShape::of(m_db, kind.receiptTable).table()));
                paid.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
                paid.exec({number, QStringLiteral("卡付")});
                while (paid.next()) {
                    refunds << qMakePair(paid.value(0).toString().trimmed(), Money::fromVariant(paid.value(1)));
                    paidBy << refunds.last().first;
                }
                paid.raw().finish();
            }
            const StoredBooking stored = storedBooking(kind, number);
            if (stored.found)
                reverseBooking(tx, kind, stored, paidBy);
            else
                m_st->cards.lockInOrder(tx, paidBy);
            for (const auto &[card, amount] : refunds)
                if (!card.isEmpty() && amount > Money() && m_st->cards.balance(card))
                    m_st->cards.refund(tx, card, amount);
            for (const QString &table : {kind.materialTable, kind.receiptTable, kind.dispatchTable})
                if (!table.isEmpty())
                    m_st->query(m_db, QStringLiteral("DELETE FROM %1 WHERE BillNo = ?")
                                          .arg(TableShape::of(m_db, table).table()))
                        .exec({number});
        });
    });
}

void SettlementBillService::addLookups(const DocumentRecord &head)
{
    struct Lookup {
        const char *field, *table, *column;
    };
    static const Lookup lookups[] = {{"Model", "t_Model", "Model"},
                                     {"MainWorker", "t_MainWorker", "MainWorker"},
                                     {"Receiver", "t_MainWorker", "MainWorker"},
                                     {"MisInfo", "t_MisInfo", "MisInfo"}};
    for (const Lookup &l : lookups) {
        const QString field = QString::fromLatin1(l.field);
        if (!head.shape() || !head.shape()->column(field))
            continue;
        const QString value = head.text(field);
        if (value.isEmpty())
            continue;
        const QString table = QString::fromLatin1(l.table);
        const QString column = QString::fromLatin1(l.column);
        const QVariant fitted = ColumnLimits::of(m_db, table).check(column, value);
        // Two counters adding the same new value: the second adds nothing.
        m_st->query(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?) ON CONFLICT DO NOTHING").arg(table, column))
            .exec({fitted});
    }
}

void SettlementBillService::updateVehicle(const DocumentRecord &head)
{
    const QString plate = head.text(QStringLiteral("VIN"));
    if (plate.isEmpty())
        return;
    const Dialect &d = m_db.dialect();
    SqlQuery &read = m_st->query(m_db, QStringLiteral("SELECT ID, LinkMen, Tel, HTel, Mileage FROM tVehicle WHERE %1%2")
                                           .arg(d.equalsNoCase(QStringLiteral("VIN"), QStringLiteral("?")),
                                                d.forUpdate()));
    read.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    read.exec({plate});
    QList<QVariantList> rows;
    while (read.next())
        rows << QVariantList{read.value(0), read.value(1), read.value(2), read.value(3), read.value(4)};
    read.raw().finish();
    if (rows.size() != 1)
        return;
    const QVariantList &v = rows.first();
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("tVehicle"));
    QVariantList values;
    bool changed = false;
    const char *contacts[] = {"LinkMen", "Tel", "HTel"};
    for (int i = 0; i < 3; ++i) {
        const QString column = QString::fromLatin1(contacts[i]);
        const QString stored = v.at(i + 1).toString().trimmed();
        QString merged = mergedContact(head.text(column), stored);
        // A merge too long for the column keeps what the vehicle holds
        // rather than failing the bill or cutting a number in half.
        const ColumnLimit *limit = limits.column(column);
        if (limit && limit->maxLength > 0 && merged.size() > limit->maxLength)
            merged = stored;
        changed = changed || merged != stored;
        values << merged;
    }
    const QVariant mileage = head.valueIfSet(QStringLiteral("Mileage"));
    const bool newMileage = !DocumentRecord::isEmptyValue(mileage) &&
                            (v.at(4).isNull() || Money::fromVariant(v.at(4)) != head.money(QStringLiteral("Mileage")));
    // A bill that brings nothing new leaves the row unwritten.
    if (!changed && !newMileage)
        return;
    if (!newMileage) {
        values << v.at(0);
        m_st->query(m_db, QStringLiteral("UPDATE tVehicle SET LinkMen = ?, Tel = ?, HTel = ? WHERE ID = ?"))
            .exec(values);
    } else {
        values << head.money(QStringLiteral("Mileage")).toVariant() << v.at(0);
        m_st->query(m_db,
                    QStringLiteral("UPDATE tVehicle SET LinkMen = ?, Tel = ?, HTel = ?, Mileage = ? WHERE ID = ?"))
            .exec(values);
    }
}

DocumentSaveResult SettlementBillService::write(Transaction &tx, const BillKind &kind, SettlementBill &bill)
{
    // The stored version, locked, and what it booked.
    StoredBooking stored;
    const QString open = bill.openBillNo.trimmed();
    if (!open.isEmpty()) {
        if (const auto head = lockLoadedHead(m_db, kind.headTable, open, bill.openHeadId))
            stored = storedBooking(kind, head->billNo);
    }

    NumberedDocument doc;
    doc.openBillNo = bill.openBillNo;
    doc.openHeadId = bill.openHeadId;
    doc.head = bill.head;
    doc.lines = bill.services;
    // SettleDate is set once: at the first save that marks the bill settled.
    // The date is the one the number takes.
    const bool settled = bill.head.text(QStringLiteral("IsSettle")) == QLatin1String("1") ||
                         bill.head.valueIfSet(QStringLiteral("IsSettle")).toBool();
    if (stored.settled)
        doc.head.set(QStringLiteral("SettleDate"), stored.settleDate);
    else if (settled)
        doc.head.set(QStringLiteral("SettleDate"), QDateTime(m_context.today(), QTime(0, 0)));
    else
        doc.head.set(QStringLiteral("SettleDate"), QVariant());
    doc.head.set(QStringLiteral("IsSettle"), settled ? 1 : 0);

    // What the receipts own is never the editor's copy: another counter may
    // have taken a receipt since the bill was opened. Received is the sum of
    // the bill's receipts, read under the head's lock (a receipt locks the
    // head too); the write-off and the card balance stay as the receipts
    // left them. A new bill has received nothing.
    Money received;
    if (stored.found && !kind.receiptTable.isEmpty())
        received = DocumentPayments::paidTotal(m_db, kind.receiptTable, stored.billNo);
    const Money total = bill.head.money(QStringLiteral("TotalAmount"));
    // Money the customer is owed back is not kept on a bill: the receipts
    // are lowered first (a card gets its part back there), then the bill.
    if (!received.isZero() && received > total)
        throw BillError(BillError::Check::ReceivedAboveTotal, receivedAboveTotal(received, total));
    doc.head.set(QStringLiteral("Received"), received.toVariant());
    // What was written off never exceeds what is still owed.
    const Money owed = qMax(total - received, Money());
    if (stored.found && Money::fromVariant(stored.decAmount) > owed)
        doc.head.set(kDecAmount, owed.toVariant());
    else
        doc.head.set(kDecAmount, stored.found ? stored.decAmount : Money().toVariant());
    doc.head.set(kThisCardSum, stored.found ? stored.thisCardSum : QVariant());

    const QString card = kind.booksCard ? bill.head.text(QStringLiteral("CardNo")) : QString();
    const Money points = card.isEmpty() ? Money() : bill.head.money(QStringLiteral("TotalAmount")).mul(m_settings.pointsRate);
    doc.head.set(kPointsBooked, points.toVariant());

    const auto book = [&](Transaction &tx, const WrittenHead &written, QList<DocumentRecord> &lines) {
        // Locks in the one order of every unit: the stock rows first (the
        // journal books the stored and the new version at once, by key),
        // then the cards by number, then the rest.
        QList<DocumentRecord> materials;
        QList<RowWriter::Checked> checkedMaterials;
        if (!kind.materialTable.isEmpty()) {
            RowWriter &materialWriter = m_st->store.writer(kind.materialTable);
            for (const DocumentRecord &l : bill.materials) {
                DocumentRecord line = DocumentRecord::of(materialWriter.shape(), l);
                line.set(kBillNo, written.billNo);
                // Every text checked the one way before the stock and the
                // journal look anything up by it: a part code no engine
                // stores is refused with its field named, on both engines.
                checkedMaterials << materialWriter.check(line);
                materials << line;
            }
        }
        if (!kind.materialTable.isEmpty() && kind.booksStock) {
            const QDateTime date = dateTimeOf(written.head.valueIfSet(QStringLiteral("BillDate")));
            const QString brief = QStringLiteral("】给【") + written.head.text(QStringLiteral("CName")) +
                                  QStringLiteral("】车号:") + written.head.text(QStringLiteral("VIN")) +
                                  QLatin1Char(':') + written.head.text(QStringLiteral("MainWorker"));
            QList<JournalEntry> rows;
            for (const DocumentRecord &line : materials) {
                JournalEntry e;
                e.billNo = written.billNo;
                e.itemCode = line.text(QStringLiteral("ItemCode"));
                e.dates = date;
                e.opType = optype::repairOut();
                e.qty = line.money(QStringLiteral("Qty"));
                e.price = line.money(QStringLiteral("CostPrice"));
                e.costSum = e.qty.mul(e.price);
                e.sum = line.money(QStringLiteral("Amount"));
                e.brief = QStringLiteral("维修用料【") + line.text(QStringLiteral("ItemName")) + brief;
                e.shopNo = m_context.shopNo;
                e.storageNo = bill.storageNo.trimmed();
                e.storageName = bill.storageName;
                e.line = line;
                rows << e;
            }
            m_st->journal.replace(tx, written.storedBillNo, written.billNo, {optype::repairOut()}, rows,
                                  m_settings.bookStock);
        }

        // Card: what the stored version took comes back first; points of
        // the same card are settled as the difference.
        const bool sameCard = !card.isEmpty() && stored.found && sameCode(stored.cardNo, card);
        if (kind.booksCard)
            m_st->cards.lockInOrder(tx, {stored.cardNo, card});
        if (stored.found)
            takeBackCard(tx, kind, stored, written.storedBillNo, sameCard ? qMin(points, stored.points) : Money());
        if (!card.isEmpty()) {
            for (DocumentRecord &line : lines) {
                bool taken = false;
                if (line.text(QStringLiteral("PayType")) == kGifted)
                    taken = m_st->cards.drawGiftedUse(tx, card, line.text(QStringLiteral("SItemCode")));
                line.set(kGiftTaken, taken ? 1 : 0);
            }
            const Money added = sameCard ? points - qMin(points, stored.points) : points;
            m_st->cards.addPoints(tx, card, added);
        } else {
            for (DocumentRecord &line : lines)
                line.set(kGiftTaken, 0);
        }

        if (kind.addsLookups)
            addLookups(written.head);
        if (kind.updatesVehicle)
            updateVehicle(written.head);

        if (kind.materialTable.isEmpty())
            return;
        if (!written.storedBillNo.isEmpty())
            m_st->query(m_db, QStringLiteral("DELETE FROM %1 WHERE BillNo = ?")
                                  .arg(TableShape::of(m_db, kind.materialTable).table()))
                .exec({written.storedBillNo});
        m_st->store.writer(kind.materialTable).insertAll(materials, checkedMaterials);
    };
    DocumentSaveResult result = m_st->store.save(tx, kind, doc, book);
    result.payed = received;
    return result;
}

} // namespace qz
