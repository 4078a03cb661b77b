/*
 * Reads and writes payment vouchers, each a head row in t_PayMst with its lines in t_Paydlt.
 * load() copies the rows into records; an editor keeps that result and hands it back to save() as
 * `asLoaded`. For a stored voucher, save() first merges three versions (as loaded, as edited, as
 * stored now), and only then numbers the lines, sets the total and passes the document to the
 * store. That order matters, because the merge may replace the head and the lines.
 */
#include "app/finance/PayVoucherService.h"

#include "app/documents/DocumentHead.h"
#include "app/documents/ShownRow.h"
#include "app/documents/TableShape.h"
#include "app/shell/FindCondition.h"
#include "platform/CodeRule.h"

#include <QRegularExpression>

namespace qz {

namespace {

const QString kHead = QStringLiteral("t_PayMst");
const QString kLines = QStringLiteral("t_Paydlt");

// Reads the row the query stands on, so next() must have succeeded, and the query must select
// every column of the shape, as SELECT * does.
DocumentRecord recordOf(SqlQuery &q, const TableShape &shape)
{
    DocumentRecord r;
    for (const ColumnShape &c : shape.columns())
        r.set(c.name, q.value(c.name));
    return DocumentRecord::of(shape, r);
}

// Values that count as empty all give the same empty text, so going from one to another is not
// taken for an edit.
QString textOf(const QVariant &v)
{
    return DocumentRecord::isEmptyValue(v) ? QString() : v.toString();
}

// A column of a head or line as loaded and as the operator left it, by the
// column's kind.
void addColumn(ShownRow &row, const ColumnShape &c, const QVariant &shown, const QVariant &now)
{
    // Both sides are converted to the column's own type before they are compared. In an Integer
    // column the number 5 and the text "5" are therefore equal, and so are NULL and 0.
    switch (c.kind) {
    case ColumnShape::Kind::Number:
        row.add(c.name, Money::fromVariant(shown), Money::fromVariant(now));
        break;
    case ColumnShape::Kind::Integer:
        row.add(c.name, qint64(shown.toLongLong()), qint64(now.toLongLong()));
        break;
    case ColumnShape::Kind::DateTime:
        row.add(c.name, dateTimeOf(shown), dateTimeOf(now));
        break;
    default:
        row.add(c.name, textOf(shown), textOf(now));
    }
}

// The columns of a record the operator may change, as loaded and as left
// (a column the editor does not hold is not its to change).
ShownRow shownOf(const TableShape &shape, const QStringList &skipped, const DocumentRecord &shown,
                 const DocumentRecord &now)
{
    ShownRow row;
    for (const ColumnShape &c : shape.columns())
        if (!c.identity && !skipped.contains(c.name, Qt::CaseInsensitive) && now.has(c.name))
            addColumn(row, c, shown.valueIfSet(c.name), now.valueIfSet(c.name));
    return row;
}

// Head columns that are not compared as the operator's edits: save() sets TotalAmount and State
// itself, keepWhatOthersStored() copies BillNo on its own, and ID and ShopNo stay as stored.
const QStringList kHeadKept{QStringLiteral("ID"), QStringLiteral("BillNo"), QStringLiteral("ShopNo"),
                            QStringLiteral("TotalAmount"), QStringLiteral("State")};
// ItemIndex is left out because save() numbers the lines again; a line's place in the list counts
// instead.
const QStringList kLineKept{QStringLiteral("ID"), QStringLiteral("BillNo"), QStringLiteral("ItemIndex")};

// Whether two lists of lines hold the same lines in the same order.
bool sameLines(const TableShape &shape, const QList<DocumentRecord> &a, const QList<DocumentRecord> &b)
{
    if (a.size() != b.size())
        return false;
    // Lines are compared by position, so two different lines that swap places count as a change.
    // Only columns held by the line from `b` are compared, so the order of the arguments matters.
    for (int i = 0; i < a.size(); ++i)
        if (shownOf(shape, kLineKept, a.at(i), b.at(i)).anyChanged())
            return false;
    return true;
}

} // namespace

bool LoadedVoucher::approved() const
{
    return head.text(QStringLiteral("State")) == PayVoucherService::approvedState();
}

PayVoucherService::PayVoucherService(Database &db, DocumentContext context) : m_store(db, std::move(context)) {}

const DocumentKind &PayVoucherService::kind()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const DocumentKind k{QStringLiteral("支出证明"), QStringLiteral("ZC"), kHead, kLines, QString(),
                                emptyNumberMessage()};
    return k;
}

std::optional<LoadedVoucher> PayVoucherService::load(const QString &billNo)
{
    Database &db = m_store.database();
    // The number is first resolved to its stored spelling; the queries below can then match BillNo
    // with a plain "=".
    const auto number = m_store.storedNumber(kind(), billNo);
    if (!number)
        return std::nullopt;
    LoadedVoucher v;
    v.billNo = *number;
    const TableShape &headShape = TableShape::of(db, kHead);
    SqlQuery h(db, QStringLiteral("SELECT * FROM t_PayMst WHERE BillNo = ?"));
    h.exec({*number});
    if (!h.next())
        return std::nullopt;
    v.head = recordOf(h, headShape);
    v.headId = h.value(QStringLiteral("ID")).toLongLong();
    // The head's result is released before the lines are queried, so anything needed from it must
    // be copied out above.
    h.raw().finish();
    const TableShape &lineShape = TableShape::of(db, kLines);
    // ID settles the order of lines that share an ItemIndex. sameLines() compares by position and
    // needs the same order on every load.
    SqlQuery l(db, QStringLiteral("SELECT * FROM t_Paydlt WHERE BillNo = ? ORDER BY ItemIndex, ID"));
    l.exec({*number});
    while (l.next())
        v.lines << recordOf(l, lineShape);
    return v;
}

bool PayVoucherService::exists(const QString &billNo)
{
    return m_store.exists(kind(), billNo);
}

Money PayVoucherService::total(const QList<DocumentRecord> &lines)
{
    Money sum;
    for (const DocumentRecord &l : lines)
        sum += l.money(QStringLiteral("Amount"));
    return sum;
}

// Changes `doc` in place to what should be written. It must run inside the caller's transaction,
// so that the head's lock holds until the save is done.
void PayVoucherService::keepWhatOthersStored(NumberedDocument &doc, const std::optional<LoadedVoucher> &asLoaded)
{
    Database &db = m_store.database();
    const QString open = doc.openBillNo.trimmed();
    if (!asLoaded)
        throw DbError(DbError::Kind::Usage, QStringLiteral("支出证明 %1 没有载入时的内容").arg(open));
    // The lock is taken before the voucher is read again; otherwise another counter could change
    // it between that read and the write.
    const auto locked = lockLoadedHead(db, kHead, open, doc.openHeadId);
    if (!locked)
        throw RowChangedElsewhere();
    if (isOtherShop(locked->shopNo, m_store.context().shopNo))
        throw DocumentError(DocumentError::Kind::OtherShop, QStringLiteral("非本店数据,不能修改!"));
    // The head's ID is compared as well as the number, since a voucher deleted and entered again
    // under the same number is a different one.
    const std::optional<LoadedVoucher> stored = load(locked->billNo);
    if (!stored || stored->headId != doc.openHeadId)
        throw RowChangedElsewhere();
    // Approved at another counter after this editor opened it.
    if (stored->approved())
        throw DocumentError(DocumentError::Kind::ChangedElsewhere, approvedMessage());

    const TableShape &headShape = TableShape::of(db, kHead);
    // Loaded against edited gives the operator's own changes; only those columns must still be
    // stored as they were loaded. If the operator changed column A and another counter column B,
    // both changes survive; if both changed A, the save is refused.
    const ShownRow head = shownOf(headShape, kHeadKept, asLoaded->head, doc.head);
    head.requireAsShown(stored->head.toMap(), ShownRow::Check::ChangedColumns);
    // Starting from the stored head keeps what other counters wrote in columns the operator left
    // alone.
    DocumentRecord written = stored->head;
    for (const QString &column : head.changedColumns())
        written.set(column, doc.head.valueIfSet(column));
    // BillNo is not among the compared columns, so without this line a number changed by the
    // operator would be lost.
    written.set(QStringLiteral("BillNo"), doc.head.text(QStringLiteral("BillNo")));
    doc.head = written;

    const TableShape &lineShape = TableShape::of(db, kLines);
    // Lines are taken as a whole, not merged one by one. Say A, B were loaded: if the operator
    // left them alone, the stored lines win. If the operator added C, the save goes on while A, B
    // are still stored, and is refused once A, D are.
    if (sameLines(lineShape, asLoaded->lines, doc.lines))
        doc.lines = stored->lines;
    else if (!sameLines(lineShape, asLoaded->lines, stored->lines))
        throw RowChangedElsewhere({kLines});
}

DocumentSaveResult PayVoucherService::save(Transaction &tx, const NumberedDocument &voucher,
                                           const std::optional<LoadedVoucher> &asLoaded, bool approve)
{
    WorkScope work(tx, m_store.database());
    // Works on a copy, so the caller's voucher stays as it was, also when a check throws.
    NumberedDocument doc = voucher;
    if (doc.head.text(QStringLiteral("BillNo")).isEmpty())
        throw DocumentError(DocumentError::Kind::EmptyBillNo, emptyNumberMessage());
    doc.head.set(QStringLiteral("BillNo"), doc.head.text(QStringLiteral("BillNo")));
    // An empty openBillNo means a new voucher: there is nothing to merge with, and `asLoaded` is
    // not looked at.
    if (!doc.openBillNo.trimmed().isEmpty())
        keepWhatOthersStored(doc, asLoaded);
    for (int i = 0; i < doc.lines.size(); ++i)
        doc.lines[i].set(QStringLiteral("ItemIndex"), i + 1);
    // The total is worked out from the lines about to be written, whatever the editor held:
    // amounts 12.50 and 7.50 store 20.00.
    doc.head.set(QStringLiteral("TotalAmount"), total(doc.lines).toVariant());
    if (approve)
        doc.head.set(QStringLiteral("State"), approvedState());
    return m_store.save(tx, kind(), doc);
}

void PayVoucherService::remove(Transaction &tx, const QString &billNo, qint64 headId)
{
    m_store.remove(tx, kind(), billNo, headId);
}

void PayVoucherService::cancelApproval(Transaction &tx, const QString &billNo)
{
    Database &db = m_store.database();
    WorkScope work(tx, db);
    // With the state emptied, approved() is false again and save() no longer refuses the voucher.
    db.exec(QStringLiteral("UPDATE t_PayMst SET State = ? WHERE %1")
                .arg(db.dialect().equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?"))),
            {QString(), billNo.trimmed()});
}

QStringList PayVoucherService::unknownConditionColumns(const QString &condition)
{
    // The columns the page's conditions can name: its fields' and the paid
    // amount its 付款 choice compares.
    QStringList candidates{QStringLiteral("Payed")};
    for (const FindField &f : findPageFields(QStringLiteral("IN")))
        if (!f.column.isEmpty())
            candidates << f.column;
    const QStringList own = m_store.database().columnNames(kHead);
    const auto has = [](const QStringList &list, const QString &name) {
        for (const QString &c : list)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList missing;
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    // The condition is scanned for words, not parsed. "Payed > 0 AND BillNo = ?" gives Payed, AND
    // and BillNo: AND is no candidate, BillNo is a column of the head, so Payed alone is reported,
    // and once however often it occurs.
    for (auto it = word.globalMatch(condition); it.hasNext();) {
        const QString name = it.next().captured(0);
        if (has(candidates, name) && !has(own, name) && !has(missing, name))
            missing << name;
    }
    return missing;
}

QString PayVoucherService::unknownColumnsMessage(const QStringList &columns)
{
    return QStringLiteral("支付凭证没有这些查询字段: %1").arg(columns.join(QStringLiteral(", ")));
}

NumberSwitch PayVoucherService::numberTyped(const QString &typed, const QString &openBillNo, bool unsavedChanges)
{
    const QString t = typed.trimmed();
    // exists() comes last, so the database is asked only about a number that is not empty and
    // differs from the open one.
    if (t.isEmpty() || sameCode(t, openBillNo.trimmed()) || !exists(t))
        return NumberSwitch::Stay;
    return unsavedChanges ? NumberSwitch::Refuse : NumberSwitch::Load;
}

} // namespace qz
