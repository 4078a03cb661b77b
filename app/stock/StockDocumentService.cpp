#include "app/stock/StockDocumentService.h"

#include "app/stock/DocumentNumbers.h"
#include "app/stock/StockError.h"
#include "app/stock/StockJournal.h"
#include "app/stock/StockPayments.h"
#include "app/stock/TableShape.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <optional>

namespace qz {

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kShopNo = QStringLiteral("ShopNo");

// Locks the stored head of a number for the rest of the transaction, so
// two counters saving or deleting the same document take turns and each
// reads what the other committed. Returns its ShopNo; nullopt when no head
// is stored. (PostgreSQL: FOR UPDATE; SQLite: the write transaction.)
std::optional<QString> lockStoredHead(Database &db, const QString &table, const QString &billNo)
{
    const QString forUpdate = db.dialect().forUpdate();
    for (int attempt = 0; attempt < 20; ++attempt) {
        SqlQuery q(db, QStringLiteral("SELECT ID, ShopNo FROM %1 WHERE BillNo = ?").arg(table));
        q.exec({billNo});
        if (!q.next())
            return std::nullopt;
        const QVariant id = q.value(0);
        const QString shop = q.value(1).toString();
        if (forUpdate.isEmpty())
            return shop;
        SqlQuery lock(db, QStringLiteral("SELECT ShopNo FROM %1 WHERE ID = ?%2").arg(table, forUpdate));
        lock.exec({id});
        if (lock.next())
            return lock.value(0).toString();
        // Another counter replaced the head while we waited: read it again.
    }
    throw DbError(DbError::Kind::Transaction, QStringLiteral("单据正被他人修改: %1").arg(billNo));
}

// The kind's tables must be plain names of existing tables before any of
// them goes into a statement.
void requireTables(Database &db, const StockDocKind &kind)
{
    TableShape::of(db, kind.headTable);
    TableShape::of(db, kind.lineTable);
    if (!kind.paymentTable.isEmpty())
        TableShape::of(db, kind.paymentTable);
}

bool isOtherShop(const QString &stored, const QString &current)
{
    return !stored.trimmed().isEmpty() && stored.trimmed().compare(current.trimmed(), Qt::CaseInsensitive) != 0;
}

// Runs f in the caller's open transaction or in one of its own, and turns
// every failure but the refusals the window must tell apart into `failure`.
template <class F>
auto transact(Database &db, StockError::Kind failureKind, const QString &failure, F &&f) -> decltype(f())
{
    try {
        if (db.inTransaction())
            return f();
        Transaction t(db);
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            t.commit();
        } else {
            auto r = f();
            t.commit();
            return r;
        }
    } catch (const StockError &e) {
        if (e.kind() == StockError::Kind::Exists || e.kind() == StockError::Kind::OtherShop)
            throw;
        throw StockError(failureKind, failure, e.message() + QLatin1Char(' ') + e.detail());
    } catch (const DbError &e) {
        throw StockError(failureKind, failure, e.message());
    } catch (const std::exception &e) {
        throw StockError(failureKind, failure, QString::fromUtf8(e.what()));
    }
}

} // namespace

// What one save or delete prepares.
struct StockDocumentService::Statements {
    std::unique_ptr<StockLedger> ledger;
    std::unique_ptr<RowWriter> head;
    std::unique_ptr<RowWriter> lines;
};

StockDocumentService::StockDocumentService(Database &db, StockContext context)
    : m_db(db), m_context(std::move(context))
{
    if (m_context.shopNo.isNull())
        m_context.shopNo = QStringLiteral("");
}

bool StockDocumentService::exists(const StockDocKind &kind, const QString &billNo)
{
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE BillNo = ?").arg(TableShape::of(m_db, kind.headTable).table()),
                {billNo.trimmed()}, &found);
    return found;
}

void StockDocumentService::check(const StockDocKind &kind, const StockDocument &doc)
{
    const QString number = doc.head.text(kBillNo);
    auto checkNumber = [&] {
        if (number.isEmpty())
            throw StockError(StockError::Kind::EmptyBillNo, kind.billNoMessage);
    };
    auto checkWarehouses = [&] {
        if (doc.storageNo.trimmed().isEmpty())
            throw StockError(StockError::Kind::EmptyWarehouse, kind.warehouseMessage);
        if (kind.twoWarehouses && doc.storageNo2.trimmed().isEmpty())
            throw StockError(StockError::Kind::EmptyTarget, kind.targetMessage);
    };
    if (kind.warehousesFirst) {
        checkWarehouses();
        checkNumber();
    } else {
        checkNumber();
        checkWarehouses();
    }
    if (number != newBillNo() && number != doc.openBillNo.trimmed() && exists(kind, number))
        throw StockError(StockError::Kind::Exists, QStringLiteral("此单已存在!")).withBillNo(number);
    for (int i = 0; i < doc.lines.size(); ++i)
        if (doc.lines.at(i).text(QStringLiteral("ItemCode")).isEmpty())
            throw StockError(StockError::Kind::EmptyItemCode, kind.itemMessage).withLine(i + 1);
}

QList<StockRecord> StockDocumentService::stampedLines(const StockDocKind &kind, const StockDocument &doc)
{
    QList<StockRecord> out;
    for (int i = 0; i < doc.lines.size(); ++i) {
        StockRecord line = doc.lines.at(i);
        line.set(QStringLiteral("ItemIndex"), i + 1);
        if (kind.twoWarehouses) {
            line.set(QStringLiteral("StorageNo1"), doc.storageNo.trimmed());
            line.set(QStringLiteral("StorageName1"), doc.storageName);
            line.set(QStringLiteral("StorageNo2"), doc.storageNo2.trimmed());
            line.set(QStringLiteral("StorageName2"), doc.storageName2);
        } else {
            line.set(QStringLiteral("StorageNo"), doc.storageNo.trimmed());
            line.set(QStringLiteral("StorageName"), doc.storageName);
        }
        out << line;
    }
    return out;
}

StockSaveResult StockDocumentService::save(const StockDocKind &kind, const StockDocument &doc)
{
    check(kind, doc);
    Statements st; // outlives the transaction: a failed one cannot free statements
    return transact(m_db, StockError::Kind::SaveFailed, QStringLiteral("存盘失败！"),
                    [&] { return write(kind, doc, st); });
}

void StockDocumentService::remove(const StockDocKind &kind, const QString &billNo)
{
    Statements st;
    transact(m_db, StockError::Kind::DeleteFailed, QStringLiteral("删除失败！"),
             [&] { erase(kind, billNo.trimmed(), st); });
}

StockSaveResult StockDocumentService::write(const StockDocKind &kind, const StockDocument &doc, Statements &st)
{
    requireTables(m_db, kind);
    const QString &shop = m_context.shopNo;
    const QString open = doc.openBillNo.trimmed();
    StockRecord head = doc.head;
    QString number = head.text(kBillNo);
    const bool drawNumber = number == newBillNo();

    // The stored version: locked, and only this shop's (or a shop-less one).
    if (!open.isEmpty()) {
        const auto storedShop = lockStoredHead(m_db, kind.headTable, open);
        if (storedShop && isOtherShop(*storedShop, shop))
            throw StockError(StockError::Kind::OtherShop, QStringLiteral("非本店数据,不能修改!"));
    }
    if (!drawNumber && number != open && exists(kind, number))
        throw StockError(StockError::Kind::Exists, QStringLiteral("此单已存在!")).withBillNo(number);

    head.set(kShopNo, shop);
    Money payed;
    if (!kind.paymentTable.isEmpty()) {
        if (!drawNumber && !open.isEmpty() && number != open)
            m_db.exec(QStringLiteral("UPDATE %1 SET BillNo = ? WHERE BillNo = ?").arg(kind.paymentTable), {number, open});
        if (!drawNumber)
            payed = StockPayments::paidTotal(m_db, kind.paymentTable, number);
        head.set(QStringLiteral("Payed"), payed.toVariant());
    }

    // Head: the stored one goes, the new one is written (a new number is
    // drawn under a savepoint and drawn again if another counter took it).
    if (!open.isEmpty())
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(kind.headTable), {open});
    st.head = std::make_unique<RowWriter>(m_db, kind.headTable);
    RowWriter &headWriter = *st.head;
    if (drawNumber) {
        number = DocumentNumbers(m_db).insertWithNewNumber(kind.prefix, kind.headTable, m_context.today(),
                                                           [&](const QString &no) {
                                                               head.set(kBillNo, no);
                                                               headWriter.insert(head);
                                                           });
    } else {
        head.set(kBillNo, number);
        headWriter.insert(head);
    }

    // Journal and stock: what the stored version booked is taken back, the
    // new lines are booked.
    QList<StockRecord> lines = stampedLines(kind, doc);
    QList<JournalEntry> rows;
    for (StockRecord &line : lines) {
        line.set(kBillNo, number);
        for (JournalEntry e : kind.journal(doc, head, line)) {
            e.shopNo = shop;
            rows << e;
        }
    }
    st.ledger = std::make_unique<StockLedger>(m_db, shop);
    StockJournal(m_db, *st.ledger).replace(open, number, kind.opTypes, rows, true);

    // Lines.
    if (!open.isEmpty())
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(kind.lineTable), {open});
    st.lines = std::make_unique<RowWriter>(m_db, kind.lineTable);
    for (const StockRecord &line : lines)
        st.lines->insert(line);
    return {number, payed};
}

void StockDocumentService::erase(const StockDocKind &kind, const QString &billNo, Statements &st)
{
    requireTables(m_db, kind);
    const auto storedShop = lockStoredHead(m_db, kind.headTable, billNo);
    if (!storedShop)
        return;
    if (isOtherShop(*storedShop, m_context.shopNo))
        throw StockError(StockError::Kind::OtherShop, QStringLiteral("非本店数据,不能删除!"));
    st.ledger = std::make_unique<StockLedger>(m_db, m_context.shopNo);
    StockJournal(m_db, *st.ledger).remove(billNo, kind.opTypes);
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(kind.headTable), {billNo});
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(kind.lineTable), {billNo});
    if (!kind.paymentTable.isEmpty())
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(kind.paymentTable), {billNo});
}

} // namespace qz
