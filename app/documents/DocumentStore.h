#pragma once

#include "app/documents/DocumentError.h"
#include "app/documents/DocumentNumbers.h"
#include "app/documents/DocumentRecord.h"
#include "platform/Clock.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace qz {

class RowWriter;

// Who is saving and when: the current shop (CurrentShopNo) and the
// program's date (Clock), which document numbers take. Tests set a fixed date.
struct DocumentContext {
    QString shopNo;
    std::function<QDate()> clock;
    QDate today() const { return clock ? clock() : Clock::today(); }
};

// The number of an unsaved document.
inline QString newBillNo() { return QStringLiteral("新单"); }

// The tables and number of one kind of numbered document (stock documents,
// settlement bills, quick and special bills, card recharges, vouchers, tool
// loans ...). Every table has BillNo; the head table an identity ID, a
// unique key on BillNo and ShopNo; a payment table (optional) the rows of
// what was paid, whose sum the head keeps in Payed.
struct DocumentKind {
    QString caption;      // the editor's caption ("入库单" ...)
    QString prefix;       // "GJ" ...
    QString headTable;    // "t_InMst" ...
    QString lineTable;    // "t_Indlt" ...
    QString paymentTable; // "t_Indlt1" ...; empty: no payments
    QString billNoMessage; // empty number; empty text: refuse without a message
};

// A numbered document as an editor hands it to the save: head and lines as
// plain values (copied field by field from the editor's memory tables) and
// the number and head ID it was opened with.
struct NumberedDocument {
    // The number the editor was opened with (OpenBillNo); empty for a new document.
    QString openBillNo;
    // The ID of the head the editor loaded with openBillNo (storedHeadId(),
    // or the headId of its last save): the save replaces the head that
    // carries this ID, whatever number it carries now, and no other.
    qint64 openHeadId = 0;
    // Head fields by column name. BillNo "新单" draws a new number; any
    // other BillNo is used as it is (a typed number, or the stored one).
    DocumentRecord head;
    // Line fields by column name, in grid order.
    QList<DocumentRecord> lines;
};

// What a committed save wrote: the number (new or kept), the paid total
// of the head (the sum of the document's payment rows) and the head's ID.
// The editor keeps billNo and headId as its openBillNo and openHeadId.
struct DocumentSaveResult {
    QString billNo;
    Money payed;
    qint64 headId = 0;
};

// The head as a save wrote it, handed to the module's own booking.
struct WrittenHead {
    QString storedBillNo; // the number the stored version carried; empty for a new document
    QString billNo;       // the number written
    qint64 headId = 0;
    DocumentRecord head;  // as written (tied to the head table)
};

// The one store of numbered documents. Every write runs in the caller's
// unit of work (a Transaction passed in); an error inside fails that unit,
// so the caller's commit refuses and nothing is half written.
//
// save(): the stored version is the head that carries openHeadId
// (lockLoadedHead), and only this shop's (or a shop-less one). When another
// counter renumbered it meanwhile, it is replaced under its new number
// unless this save typed another one. When the loaded document was deleted
// meanwhile, nothing stored is deleted (its number may be another
// document's by now): the document is saved as a new one, with a new number
// unless another one was typed. Then: the head (the stored one deleted, the
// new one inserted with the stored one's ID; ShopNo = the current shop,
// Payed = the sum of its payment rows), the module's booking, the lines.
//
// Statements are prepared once per store: keep one for a series of saves
// (an editor's lifetime); they outlive any unit of work.
class DocumentStore {
public:
    DocumentStore(Database &db, DocumentContext context);
    ~DocumentStore();
    DocumentStore(const DocumentStore &) = delete;
    DocumentStore &operator=(const DocumentStore &) = delete;

    // The module's booking between head and lines (stock moves, card counts
    // ...): lines come tied to the line table with BillNo set, and may be
    // changed before they are written.
    using Booking = std::function<void(Transaction &tx, const WrittenHead &written, QList<DocumentRecord> &lines)>;
    // The module's taking back of what a deleted document booked, under the
    // number the document carries now.
    using TakeBack = std::function<void(Transaction &tx, const QString &billNo)>;

    // Saves in the caller's unit. Errors: "此单已存在!" (Exists),
    // "非本店数据,不能修改!" (OtherShop), BadValue and DbError as they come.
    DocumentSaveResult save(Transaction &tx, const DocumentKind &kind, const NumberedDocument &doc,
                            const Booking &book = {});

    // Deletes, in the caller's unit, the stored document the editor loaded
    // (its number and head ID) under the number it carries now: the module
    // takes back what it booked, then head, lines and payments go. A
    // document deleted meanwhile: "此单已被删除!" (Deleted), nothing written;
    // another shop's: "非本店数据,不能删除!".
    void remove(Transaction &tx, const DocumentKind &kind, const QString &billNo, qint64 headId,
                const TakeBack &takeBack = {});

    // Whether a head with this number is stored.
    bool exists(const DocumentKind &kind, const QString &billNo);
    // The number as stored of the head a number names: a number in other
    // letter case (the code rule) is the same number. nullopt: none stored.
    std::optional<QString> storedNumber(const DocumentKind &kind, const QString &billNo);

    Database &database() const { return m_db; }
    const DocumentContext &context() const { return m_context; }

    // The store's prepared statements, for the module's own steps.
    SqlQuery &query(const QString &sql);
    RowWriter &writer(const QString &table);
    // Runs a statement of the cache; the first row's first value, if any.
    QVariant run(const QString &sql, const QVariantList &values, bool *found = nullptr);

private:
    Database &m_db;
    DocumentContext m_context;
    DocumentNumbers m_numbers;
    std::map<QString, std::unique_ptr<SqlQuery>> m_queries;
    std::map<QString, std::unique_ptr<RowWriter>> m_writers;
};

// A value a save or delete would write and not read back (a computed
// stock quantity, total or balance past what Money stores, a text no
// engine keeps as typed): the failure, with the field and the limit on a
// line of its own so the window shows them.
inline DocumentError valueFailure(DocumentError::Kind failureKind, const QString &failure, const ValueRefused &e)
{
    return DocumentError(failureKind, failure + QLatin1Char('\n') + e.message(), e.message());
}

// Runs f inside a save or delete and reports every failure but the
// refusals a window tells apart (DocumentError::isRefusal) as `failure`
// ("存盘失败！" / "删除失败！"), the cause in detail(); a refused value is
// named in the message too (valueFailure).
template <class F>
auto reportFailuresAs(DocumentError::Kind failureKind, const QString &failure, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const ValueRefused &e) {
        throw valueFailure(failureKind, failure, e);
    } catch (const DocumentError &e) {
        if (e.isRefusal() || e.kind() == failureKind)
            throw;
        throw DocumentError(failureKind, failure, e.message() + QLatin1Char(' ') + e.detail())
            .withServerUnreachable(e.serverUnreachable());
    } catch (const DbError &e) {
        throw databaseFailure(failureKind, failure, e);
    } catch (const std::exception &e) {
        throw DocumentError(failureKind, failure, QString::fromUtf8(e.what()));
    }
}

// The one-shot write of a caller without a unit of work of its own: runs
// work(tx) as a whole unit (runUnit: a unit the server ended for a deadlock
// or a serialization failure is run again from the start). A DocumentError
// comes as it is; a failure to begin or commit as `failure`.
template <class F>
auto inOwnUnit(Database &db, DocumentError::Kind failureKind, const QString &failure, F &&work)
    -> decltype(work(std::declval<Transaction &>()))
{
    try {
        return runUnit(db, work);
    } catch (const DocumentError &) {
        throw;
    } catch (const DbError &e) {
        throw databaseFailure(failureKind, failure, e);
    }
}

} // namespace qz
