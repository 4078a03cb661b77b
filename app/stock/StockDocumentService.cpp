#include "app/stock/StockDocumentService.h"

#include "app/stock/DocumentHead.h"
#include "app/stock/DocumentNumbers.h"
#include "app/stock/StockError.h"
#include "app/stock/StockJournal.h"
#include "app/stock/StockPayments.h"
#include "app/stock/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <map>
#include <optional>

namespace qz {

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kShopNo = QStringLiteral("ShopNo");

// The kind's tables must be plain names of existing tables before any of
// them goes into a statement.
void requireTables(Database &db, const StockDocKind &kind)
{
    TableShape::of(db, kind.headTable);
    TableShape::of(db, kind.lineTable);
    if (!kind.paymentTable.isEmpty())
        TableShape::of(db, kind.paymentTable);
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

// The statements of a series of saves, prepared once. They live as long as
// the service, past any transaction (a failed one cannot free statements).
struct StockDocumentService::Statements {
    Statements(Database &db, const QString &shop) : db(db), ledger(db, shop), journal(db, ledger), numbers(db) {}

    SqlQuery &query(const QString &sql)
    {
        std::unique_ptr<SqlQuery> &q = queries[sql];
        if (!q)
            q = std::make_unique<SqlQuery>(db, sql);
        return *q;
    }
    RowWriter &writer(const QString &table, const QString &suffix = QString())
    {
        std::unique_ptr<RowWriter> &w = writers[table.toLower() + suffix];
        if (!w)
            w = std::make_unique<RowWriter>(db, table, suffix);
        return *w;
    }
    // Runs a statement of the cache; the first row's first value, if any.
    QVariant run(const QString &sql, const QVariantList &values, bool *found = nullptr)
    {
        SqlQuery &q = query(sql);
        q.exec(values);
        const bool has = q.next();
        const QVariant v = has ? q.value(0) : QVariant();
        q.raw().finish();
        if (found)
            *found = has;
        return v;
    }

    Database &db;
    StockLedger ledger;
    StockJournal journal;
    DocumentNumbers numbers;
    std::map<QString, std::unique_ptr<SqlQuery>> queries;
    std::map<QString, std::unique_ptr<RowWriter>> writers;
};

const QString kSkipTaken = QStringLiteral(" ON CONFLICT DO NOTHING");

namespace {

// The stored number of the head a number names: a number in other letter
// case is the same number (the code rule), as the head's unique key says.
QString numberLookup(Database &db, const StockDocKind &kind)
{
    return QStringLiteral("SELECT BillNo FROM %1 WHERE %2")
        .arg(TableShape::of(db, kind.headTable).table(), db.dialect().equalsNoCase(kBillNo, QStringLiteral("?")));
}

} // namespace

StockDocumentService::StockDocumentService(Database &db, StockContext context)
    : m_db(db), m_context(std::move(context))
{
    if (m_context.shopNo.isNull())
        m_context.shopNo = QStringLiteral("");
    m_st = std::make_unique<Statements>(m_db, m_context.shopNo);
}

StockDocumentService::~StockDocumentService() = default;

bool StockDocumentService::exists(const StockDocKind &kind, const QString &billNo)
{
    bool found = false;
    m_st->run(numberLookup(m_db, kind), {billNo.trimmed()}, &found);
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
    if (number != newBillNo() && !sameCode(number, doc.openBillNo)) {
        bool found = false;
        const QString stored = m_st->run(numberLookup(m_db, kind), {number}, &found).toString().trimmed();
        if (found)
            throw StockError(StockError::Kind::Exists, QStringLiteral("此单已存在!")).withBillNo(stored);
    }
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
    return transact(m_db, StockError::Kind::SaveFailed, QStringLiteral("存盘失败！"), [&] { return write(kind, doc); });
}

void StockDocumentService::remove(const StockDocKind &kind, const QString &billNo, qint64 headId)
{
    transact(m_db, StockError::Kind::DeleteFailed, QStringLiteral("删除失败！"),
             [&] { erase(kind, billNo.trimmed(), headId); });
}

StockSaveResult StockDocumentService::write(const StockDocKind &kind, const StockDocument &doc)
{
    requireTables(m_db, kind);
    const QString &shop = m_context.shopNo;
    QString open = doc.openBillNo.trimmed();
    StockRecord head = doc.head;
    QString number = head.text(kBillNo);
    // The loaded number retyped in other letter case is that document, under its stored number.
    if (!open.isEmpty() && sameCode(number, open))
        number = open;
    const auto deleteOf = [](const QString &table) {
        return QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(table);
    };

    // The stored version: the loaded document, locked, and only this shop's
    // (or a shop-less one). Deleted meanwhile: this becomes a new document
    // and whatever now carries the loaded number stays as it is. Renumbered
    // by another counter meanwhile: it is replaced under its new number (or
    // the one typed here), never saved a second time.
    if (!open.isEmpty()) {
        const auto stored = lockLoadedHead(m_db, kind.headTable, open, doc.openHeadId);
        if (!stored) {
            if (number == open)
                number = newBillNo();
            open.clear();
        } else if (isOtherShop(stored->shopNo, shop)) {
            throw StockError(StockError::Kind::OtherShop, QStringLiteral("非本店数据,不能修改!"));
        } else if (stored->billNo != open) {
            if (number == open)
                number = stored->billNo;
            open = stored->billNo;
        }
    }
    const bool drawNumber = number == newBillNo();
    const StockError taken = StockError(StockError::Kind::Exists, QStringLiteral("此单已存在!")).withBillNo(number);
    if (!drawNumber && number != open && exists(kind, number))
        throw taken;

    head.set(kShopNo, shop);
    Money payed;
    if (!kind.paymentTable.isEmpty()) {
        if (!drawNumber && !open.isEmpty() && number != open)
            m_st->query(QStringLiteral("UPDATE %1 SET BillNo = ? WHERE BillNo = ?").arg(kind.paymentTable)).exec({number, open});
        if (!drawNumber)
            payed = StockPayments::paidTotal(m_db, kind.paymentTable, number);
        head.set(QStringLiteral("Payed"), payed.toVariant());
    }

    // Head: the stored one goes, the new one is written with its ID (the
    // document's identity); a drawn number that another counter took
    // meanwhile is drawn again.
    const QVariant keptId = open.isEmpty() ? QVariant() : QVariant(doc.openHeadId);
    if (!open.isEmpty())
        m_st->query(deleteOf(kind.headTable)).exec({open});
    RowWriter &headWriter = m_st->writer(kind.headTable, kSkipTaken);
    if (drawNumber) {
        number = m_st->numbers.insertWithNewNumber(kind.prefix, kind.headTable, m_context.today(),
                                                   [&](const QString &no) {
                                                       head.set(kBillNo, no);
                                                       return headWriter.insert(head, keptId) > 0;
                                                   });
    } else {
        head.set(kBillNo, number);
        if (headWriter.insert(head, keptId) == 0)
            throw taken;
    }
    const qint64 headId =
        keptId.isValid()
            ? doc.openHeadId
            : m_st->run(QStringLiteral("SELECT ID FROM %1 WHERE BillNo = ?").arg(kind.headTable), {number}).toLongLong();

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
    m_st->journal.replace(open, number, kind.opTypes, rows, true);
    if (kind.stockTakesLineValues)
        for (const StockRecord &line : lines)
            m_st->ledger.TakeLineValues(line, doc.storageNo.trimmed(), doc.storageName);

    // Lines.
    if (!open.isEmpty())
        m_st->query(deleteOf(kind.lineTable)).exec({open});
    m_st->writer(kind.lineTable).insertAll(lines);
    return {number, payed, headId};
}

void StockDocumentService::erase(const StockDocKind &kind, const QString &billNo, qint64 headId)
{
    requireTables(m_db, kind);
    const auto stored = lockLoadedHead(m_db, kind.headTable, billNo, headId);
    if (!stored)
        return;
    if (isOtherShop(stored->shopNo, m_context.shopNo))
        throw StockError(StockError::Kind::OtherShop, QStringLiteral("非本店数据,不能删除!"));
    // Under the number it carries now (another counter may have renumbered it).
    const QString number = stored->billNo;
    m_st->journal.remove(number, kind.opTypes);
    QStringList tables{kind.headTable, kind.lineTable};
    if (!kind.paymentTable.isEmpty())
        tables << kind.paymentTable;
    for (const QString &table : tables)
        m_st->query(QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(table)).exec({number});
}

} // namespace qz
