#include "app/documents/DocumentStore.h"

#include "app/documents/DocumentHead.h"
#include "app/documents/DocumentPayments.h"
#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"

#include <QSqlQuery>

namespace qz {

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kShopNo = QStringLiteral("ShopNo");

// The kind's tables must be plain names of existing tables before any of
// them goes into a statement.
void requireTables(Database &db, const DocumentKind &kind)
{
    TableShape::of(db, kind.headTable);
    TableShape::of(db, kind.lineTable);
    if (!kind.paymentTable.isEmpty())
        TableShape::of(db, kind.paymentTable);
}

QString deleteOf(const QString &table)
{
    return QStringLiteral("DELETE FROM %1 WHERE BillNo = ?").arg(table);
}

} // namespace

DocumentStore::DocumentStore(Database &db, DocumentContext context)
    : m_db(db), m_context(std::move(context)), m_numbers(db)
{
    if (m_context.shopNo.isNull())
        m_context.shopNo = QStringLiteral("");
}

DocumentStore::~DocumentStore() = default;

SqlQuery &DocumentStore::query(const QString &sql)
{
    std::unique_ptr<SqlQuery> &q = m_queries[sql];
    if (!q)
        q = std::make_unique<SqlQuery>(m_db, sql);
    return *q;
}

RowWriter &DocumentStore::writer(const QString &table)
{
    std::unique_ptr<RowWriter> &w = m_writers[table.toLower()];
    if (!w)
        w = std::make_unique<RowWriter>(m_db, table);
    return *w;
}

QVariant DocumentStore::run(const QString &sql, const QVariantList &values, bool *found)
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

bool DocumentStore::exists(const DocumentKind &kind, const QString &billNo)
{
    return storedNumber(kind, billNo).has_value();
}

std::optional<QString> DocumentStore::storedNumber(const DocumentKind &kind, const QString &billNo)
{
    bool found = false;
    const QVariant stored =
        run(QStringLiteral("SELECT BillNo FROM %1 WHERE %2")
                .arg(TableShape::of(m_db, kind.headTable).table(),
                     m_db.dialect().equalsNoCase(kBillNo, QStringLiteral("?"))),
            {billNo.trimmed()}, &found);
    if (!found)
        return std::nullopt;
    return stored.toString().trimmed();
}

DocumentSaveResult DocumentStore::save(Transaction &tx, const DocumentKind &kind, const NumberedDocument &doc,
                                       const Booking &book)
{
    WorkScope work(tx, m_db);
    requireTables(m_db, kind);
    const QString &shop = m_context.shopNo;
    QString open = doc.openBillNo.trimmed();
    DocumentRecord head = DocumentRecord::of(TableShape::of(m_db, kind.headTable), doc.head);
    QString number = head.text(kBillNo);
    // The loaded number retyped in other letter case is that document, under its stored number.
    if (!open.isEmpty() && sameCode(number, open))
        number = open;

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
            throw DocumentError(DocumentError::Kind::OtherShop, QStringLiteral("非本店数据,不能修改!"));
        } else if (stored->billNo != open) {
            if (number == open)
                number = stored->billNo;
            open = stored->billNo;
        }
    }
    const bool drawNumber = number == newBillNo();
    DocumentError taken(DocumentError::Kind::Exists, QStringLiteral("此单已存在!"));
    taken.withBillNo(number);
    if (!drawNumber && number != open) {
        if (const auto stored = storedNumber(kind, number)) {
            taken.withBillNo(*stored);
            throw taken;
        }
    }

    head.set(kShopNo, shop);
    Money payed;
    if (!kind.paymentTable.isEmpty()) {
        if (!drawNumber && !open.isEmpty() && number != open)
            query(QStringLiteral("UPDATE %1 SET BillNo = ? WHERE BillNo = ?").arg(kind.paymentTable)).exec({number, open});
        if (!drawNumber)
            payed = DocumentPayments::paidTotal(m_db, kind.paymentTable, number);
        head.set(QStringLiteral("Payed"), payed.toVariant());
    }

    // Head: the stored one goes, the new one is written with its ID (the
    // document's identity); a number is drawn while no other counter draws
    // in the same series, and one typed by hand that the day's lookup does
    // not count is stepped over. A typed number taken meanwhile is refused
    // after the stored head went: the refusal fails the unit.
    const QVariant keptId = open.isEmpty() ? QVariant() : QVariant(doc.openHeadId);
    if (!open.isEmpty())
        query(deleteOf(kind.headTable)).exec({open});
    RowWriter &headWriter = writer(kind.headTable);
    qint64 headId = 0;
    const auto writeHead = [&](const QString &no) {
        head.set(kBillNo, no);
        const std::optional<qint64> written = headWriter.insertUnlessTaken(head, keptId);
        if (written)
            headId = *written;
        return written.has_value();
    };
    if (drawNumber)
        number = m_numbers.insertWithNewNumber(tx, kind.prefix, kind.headTable, m_context.today(), writeHead);
    else if (!m_numbers.tryInsert(tx, kind.headTable, number, writeHead))
        throw taken;

    QList<DocumentRecord> lines;
    QList<RowWriter::Checked> checked;
    RowWriter &lineWriter = writer(kind.lineTable);
    const TableShape &lineShape = TableShape::of(m_db, kind.lineTable);
    for (const DocumentRecord &l : doc.lines) {
        DocumentRecord line = DocumentRecord::of(lineShape, l);
        line.set(kBillNo, number);
        // A typed value the line cannot keep is named before the booking
        // computes anything from it.
        checked << lineWriter.check(line);
        lines << line;
    }
    if (book)
        book(tx, WrittenHead{open, number, headId, head}, lines);

    if (!open.isEmpty())
        query(deleteOf(kind.lineTable)).exec({open});
    // A line the booking left as it was is written as it was checked. The
    // lines go with the unit's next exchange (on PostgreSQL, mostly the
    // commit).
    lineWriter.insertAllLater(lines, checked);
    return {number, payed, headId};
}

void DocumentStore::remove(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                           const TakeBack &takeBack)
{
    WorkScope work(tx, m_db);
    requireTables(m_db, kind);
    const auto stored = lockLoadedHead(m_db, kind.headTable, billNo.trimmed(), headId);
    if (!stored) {
        DocumentError gone(DocumentError::Kind::Deleted, QStringLiteral("此单已被删除!"));
        gone.withBillNo(billNo.trimmed());
        throw gone;
    }
    if (isOtherShop(stored->shopNo, m_context.shopNo))
        throw DocumentError(DocumentError::Kind::OtherShop, QStringLiteral("非本店数据,不能删除!"));
    // Under the number it carries now (another counter may have renumbered it).
    const QString number = stored->billNo;
    if (takeBack)
        takeBack(tx, number);
    QStringList tables{kind.headTable, kind.lineTable};
    if (!kind.paymentTable.isEmpty())
        tables << kind.paymentTable;
    for (const QString &table : tables)
        query(deleteOf(table)).exec({number});
}

} // namespace qz
