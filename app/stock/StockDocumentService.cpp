/*
 * Saves and deletes any stock document by steering three helpers on one database: a store for the
 * document's tables, a ledger for the stock and a journal for the movement rows. A save checks the
 * document, stamps its lines and gives the store a callback that replaces the journal rows and
 * moves the stock. A delete works the same way with a callback that takes the booking back. The
 * forms with a Transaction do the work; those without one open a unit and call them.
 */
#include "app/stock/StockDocumentService.h"

#include "app/documents/DocumentStore.h"
#include "app/stock/StockError.h"
#include "app/stock/StockJournal.h"
#include "platform/Database.h"

namespace qz {

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kSaveFailed = QStringLiteral("存盘失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");

} // namespace

// The statements of a series of saves, prepared once. They live as long as
// the service, past any unit of work (a failed one cannot free statements).
struct StockDocumentService::Statements {
    Statements(Database &db, const DocumentContext &context)
        : store(db, context), ledger(db, context.shopNo), journal(db, ledger)
    {
    }

    DocumentStore store;
    // Must stay declared before journal, which is constructed with a reference to it; members are
    // built in the order of declaration.
    StockLedger ledger;
    StockJournal journal;
};

StockDocumentService::StockDocumentService(Database &db, DocumentContext context)
    : m_db(db), m_context(std::move(context))
{
    // Has to happen before Statements is built, since the store and the ledger receive the shop
    // number there. Qt's SQL drivers write a null string as NULL, which no comparison with = would
    // match.
    if (m_context.shopNo.isNull())
        m_context.shopNo = QStringLiteral("");
    m_st = std::make_unique<Statements>(m_db, m_context);
}

// Defined here because unique_ptr needs the complete Statements type to destroy it, and the header
// only declares it.
StockDocumentService::~StockDocumentService() = default;

bool StockDocumentService::exists(const StockDocKind &kind, const QString &billNo)
{
    return m_st->store.exists(kind, billNo);
}

// Stops at the first failure by throwing, so the order of the tests decides which message the user
// sees. Nothing is written here.
void StockDocumentService::check(const StockDocKind &kind, const StockDocument &doc)
{
    const QString number = doc.head.text(kBillNo);
    auto checkNumber = [&] {
        if (number.isEmpty())
            throw DocumentError(DocumentError::Kind::EmptyBillNo, kind.billNoMessage);
    };
    auto checkWarehouses = [&] {
        if (doc.storageNo.trimmed().isEmpty())
            throw StockError(StockError::Check::EmptyWarehouse, kind.warehouseMessage);
        if (kind.twoWarehouses && doc.storageNo2.trimmed().isEmpty())
            throw StockError(StockError::Check::EmptyTarget, kind.targetMessage);
    };
    if (kind.warehousesFirst) {
        checkWarehouses();
        checkNumber();
    } else {
        checkNumber();
        checkWarehouses();
    }
    // The database is asked only when the number could clash. A document opened as GJ5 and saved
    // as GJ5 passes without a query, as does the placeholder for a new number; changing GJ5 to GJ6
    // looks for a stored GJ6.
    if (number != newBillNo() && number != doc.openBillNo.trimmed() && exists(kind, number)) {
        DocumentError taken(DocumentError::Kind::Exists, QStringLiteral("此单已存在!"));
        taken.withBillNo(number);
        throw taken;
    }
    for (int i = 0; i < doc.lines.size(); ++i)
        if (doc.lines.at(i).text(QStringLiteral("ItemCode")).isEmpty()) {
            StockError missing(StockError::Check::EmptyItemCode, kind.itemMessage);
            missing.withLine(i + 1);
            throw missing;
        }
}

QList<DocumentRecord> StockDocumentService::stampedLines(const StockDocKind &kind, const StockDocument &doc)
{
    QList<DocumentRecord> out;
    for (int i = 0; i < doc.lines.size(); ++i) {
        DocumentRecord line = doc.lines.at(i);
        // Any index the line had before is overwritten, so deleting a line leaves no gap: 1, 2, 4
        // becomes 1, 2, 3.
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

DocumentSaveResult StockDocumentService::save(Transaction &tx, const StockDocKind &kind, const StockDocument &doc)
{
    WorkScope work(tx, m_db);
    // Stays outside reportFailuresAs(), so the check messages do not pass through the general save
    // failure.
    check(kind, doc);
    return reportFailuresAs(DocumentError::Kind::SaveFailed, kSaveFailed, [&] { return write(tx, kind, doc); });
}

DocumentSaveResult StockDocumentService::save(const StockDocKind &kind, const StockDocument &doc)
{
    return inOwnUnit(m_db, DocumentError::Kind::SaveFailed, kSaveFailed,
                     [&](Transaction &tx) { return save(tx, kind, doc); });
}

void StockDocumentService::remove(Transaction &tx, const StockDocKind &kind, const QString &billNo, qint64 headId)
{
    WorkScope work(tx, m_db);
    reportFailuresAs(DocumentError::Kind::DeleteFailed, kDeleteFailed, [&] {
        // The journal is cleared under the number the store passes in, not under billNo, because
        // the document may have been renumbered since the editor loaded it.
        m_st->store.remove(tx, kind, billNo, headId, [&](Transaction &tx, const QString &number) {
            m_st->journal.remove(tx, number, kind.opTypes);
        });
    });
}

void StockDocumentService::remove(const StockDocKind &kind, const QString &billNo, qint64 headId)
{
    inOwnUnit(m_db, DocumentError::Kind::DeleteFailed, kDeleteFailed,
              [&](Transaction &tx) { remove(tx, kind, billNo, headId); });
}

DocumentSaveResult StockDocumentService::write(Transaction &tx, const StockDocKind &kind, const StockDocument &doc)
{
    // Works on a copy, so the caller's document keeps its own lines. The callback below holds
    // references to these locals and may run only while write() is active.
    StockDocument stamped = doc;
    stamped.lines = stampedLines(kind, doc);
    // Journal and stock: what the stored version booked is taken back, the
    // new lines are booked.
    const auto book = [&](Transaction &tx, const WrittenHead &written, QList<DocumentRecord> &lines) {
        QList<JournalEntry> rows;
        for (const DocumentRecord &line : lines)
            for (JournalEntry e : kind.journal(stamped, written.head, line)) {
                e.shopNo = m_context.shopNo;
                rows << e;
            }
        // Old and new number are passed separately, so a renumbered document has its rows removed
        // under the old one and written under the new one.
        m_st->journal.replace(tx, written.storedBillNo, written.billNo, kind.opTypes, rows, true);
        if (kind.stockTakesLineValues)
            for (const DocumentRecord &line : lines)
                m_st->ledger.TakeLineValues(tx, line, doc.storageNo.trimmed(), doc.storageName);
    };
    return m_st->store.save(tx, kind, stamped, book);
}

} // namespace qz
