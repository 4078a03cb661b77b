/*
 * Keeps the movement rows in tGsInOutDlt and turns them into stock moves for the ledger. A fixed
 * table of movement words decides which amount columns a row uses and how it changes stock;
 * moveOf() applies it forwards to book and backwards to take back. Replacing a document reads and
 * erases its old rows, lets the ledger undo and book in one call, then appends the new rows with
 * the cost trail that call returned. Removal is the undo half alone. Both trust the StockMoved
 * flag to tell which rows touched stock.
 */
#include "app/stock/StockJournal.h"

#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/SqlMarks.h"

#include <QSqlQuery>
#include <algorithm>

namespace qz {

namespace {

using Side = MovementType::Side;

// Side picks the columns and the rule picks the stock effect, and the two are independent: a
// purchase return is written in the In columns yet takes stock out. The sign counts only for
// AddQty. The list is static because movementType() hands out pointers into it.
const QList<MovementType> &movementTypes()
{
    static const QList<MovementType> types = {
        {optype::purchaseIn(), Side::In, StockRule::In, 1, false},
        {optype::purchaseReturn(), Side::In, StockRule::Out, 1, false},
        {optype::salesOut(), Side::Out, StockRule::AddQty, -1, false},
        {optype::salesReturn(), Side::Out, StockRule::AddQty, 1, false},
        {optype::stocktaking(), Side::In, StockRule::AddQty, 1, true},
        {optype::transferOut(), Side::Out, StockRule::Out, 1, false},
        {optype::transferIn(), Side::In, StockRule::In, 1, false},
        {optype::repairOut(), Side::Out, StockRule::AddQty, -1, false},
    };
    return types;
}

// The amounts of a row must be values both engines give back: a sale's
// cost amount past them could be written and never read (nor deleted).
void checkAmounts(const JournalEntry &e)
{
    // The label names both the amount and the item, as in 成本金额(A1), so the user can find the line.
    // It is built only for an amount that cannot be stored.
    const std::pair<const char16_t *, Money> amounts[] = {
        {u"数量", e.qty}, {u"单价", e.price}, {u"成本金额", e.costSum}, {u"金额", e.sum}};
    for (const auto &[label, amount] : amounts)
        if (!amount.isStorable())
            checkedMoney(QString::fromUtf16(label) + QStringLiteral("(%1)").arg(e.itemCode), amount);
}

// The texts a journal row writes, each with its column's limits.
struct JournalTextLimits {
    explicit JournalTextLimits(const ColumnLimits &l)
        : billNo(l.column(QStringLiteral("billNo"))), itemCode(l.column(QStringLiteral("Itemcode"))),
          brief(l.column(QStringLiteral("Brief"))), shopNo(l.column(QStringLiteral("ShopNo"))),
          storageNo(l.column(QStringLiteral("StorageNo"))), storageName(l.column(QStringLiteral("StorageName")))
    {
    }
    const ColumnLimit *billNo, *itemCode, *brief, *shopNo, *storageNo, *storageName;
};

QVariant nullable(const QDateTime &d)
{
    // An invalid date is written as NULL.
    return d.isValid() ? QVariant(d) : QVariant();
}

// Compares what decides quantity and cost, and ignores the warehouse name, the line and the trail.
// A document where only the brief or a name changed thus counts as unchanged for stock, while its
// rows are still rewritten.
bool sameMove(const StockMove &a, const StockMove &b)
{
    return a.rule == b.rule && a.qty == b.qty && a.cost == b.cost
           && sameCode(a.itemCode, b.itemCode) && sameCode(a.storageNo, b.storageNo)
           && sameCode(a.shopNo, b.shopNo);
}

} // namespace

// Returns null for an unknown word, and callers differ in what they make of it: read() and
// append() treat the row as an In row, while moveOf() throws.
const MovementType *movementType(const QString &opType)
{
    for (const MovementType &t : movementTypes())
        if (t.opType == opType)
            return &t;
    return nullptr;
}

StockJournal::StockJournal(Database &db, StockLedger &ledger) : m_db(db), m_ledger(ledger) {}

StockJournal::~StockJournal() = default;

// The key alone decides which statement is reused; for a known key the sql argument is ignored.
// Whatever changes the SQL, such as the number of marks, must therefore be part of the key.
SqlQuery &StockJournal::statement(const QString &key, const QString &sql)
{
    std::unique_ptr<SqlQuery> &q = m_statements[key];
    if (!q)
        q = std::make_unique<SqlQuery>(m_db, sql);
    return *q;
}

QList<JournalEntry> StockJournal::read(const QString &billNo, const QStringList &opTypes)
{
    QList<JournalEntry> out;
    // An empty list would produce IN (), which is not valid SQL.
    if (opTypes.isEmpty())
        return out;
    // There is one statement per number of words: a transfer with two uses read2, a kind with one
    // uses read1. ORDER BY ID returns the rows in the order they were inserted, which replace()
    // and remove() need to undo them backwards.
    SqlQuery &q = statement(QStringLiteral("read%1").arg(opTypes.size()),
                            QStringLiteral("SELECT billNo, Itemcode, Dates, OpType, InQty, Inprice, InCostSum, InSum, "
                                           "OutQty, Outprice, OutCostSum, OutSum, Brief, ShopNo, StorageNo, StorageName, "
                                           "StockMoved, CostBefore, CostAfter FROM tGsInOutDlt "
                                           "WHERE billNo = ? AND OpType IN (%1) ORDER BY ID")
                                .arg(valueMarks(int(opTypes.size()))));
    // Makes Qt fetch decimals as text instead of double, so no digits are lost before Money reads
    // them.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVariantList values{billNo};
    for (const QString &t : opTypes)
        values << t;
    q.exec(values);
    while (q.next()) {
        JournalEntry e;
        e.billNo = q.value(0).toString();
        e.itemCode = q.value(1).toString();
        e.dates = q.value(2).toDateTime();
        e.opType = q.value(3).toString();
        const MovementType *t = movementType(e.opType);
        // The In amounts are selected at positions 4 to 7 and the Out amounts at 8 to 11, in the
        // same order. The price of a sale is thus read from position 9. Changing the column list
        // means changing these bases.
        const int base = (t && t->side == Side::Out) ? 8 : 4;
        e.qty = Money::fromVariant(q.value(base));
        e.price = Money::fromVariant(q.value(base + 1));
        e.costSum = Money::fromVariant(q.value(base + 2));
        e.sum = Money::fromVariant(q.value(base + 3));
        e.brief = q.value(12).toString();
        e.shopNo = q.value(13).toString();
        e.storageNo = q.value(14).toString();
        e.storageName = q.value(15).toString();
        e.stockMoved = q.value(16).toInt() != 0;
        // The trail is set only when both costs are stored; a row with one of them NULL counts as
        // having none.
        if (!q.value(17).isNull() && !q.value(18).isNull())
            e.trail = CostTrail{Money::fromVariant(q.value(17)), Money::fromVariant(q.value(18))};
        out << e;
    }
    // Releases the result set, since the cached statement will be executed again.
    q.raw().finish();
    return out;
}

// Gives the move that books the row, or with reversed the one that takes it back. Rows that come
// from read() carry no document line, so m.line is then empty.
StockMove StockJournal::moveOf(const JournalEntry &e, bool reversed)
{
    const MovementType *t = movementType(e.opType);
    if (!t)
        throw DbError(DbError::Kind::Usage, QStringLiteral("未知的库存变动类型: %1").arg(e.opType));
    StockMove m;
    m.itemCode = e.itemCode;
    m.storageNo = e.storageNo;
    m.storageName = e.storageName;
    m.shopNo = e.shopNo;
    m.line = e.line;
    m.takingBack = reversed;
    // The stored costs matter only for taking back; a new booking gets its trail from the ledger.
    if (reversed)
        m.trail = e.trail;
    switch (t->rule) {
    case StockRule::In:
    case StockRule::Out: {
        // Reversing swaps the rule and leaves the quantity alone. A purchase-in taken back is true
        // != true, hence Out; a purchase return taken back is false != true, hence In.
        const bool in = (t->rule == StockRule::In) != reversed;
        m.rule = in ? StockRule::In : StockRule::Out;
        m.qty = e.qty;
        m.cost = e.price;
        break;
    }
    case StockRule::AddQty:
        m.rule = StockRule::AddQty;
        // Here the rule stays and the quantity changes sign. A sale of 5 has sign -1 and books -5;
        // reversed, -1 times -1 is positive and gives +5 back. A stocktaking difference of -3 is
        // taken back as +3.
        m.qty = (t->sign * (reversed ? -1 : 1)) > 0 ? e.qty : -e.qty;
        // Only stocktaking passes its price on; for sales and repairs the cost is a plain zero.
        m.cost = t->newRowAtPrice ? e.price : Money();
        break;
    case StockRule::ValueIn: // opening stock writes no journal rows
        throw DbError(DbError::Kind::Usage, QStringLiteral("未知的库存变动类型: %1").arg(e.opType));
    }
    return m;
}

// Writes a single row with StockMoved 0, so a later replace() or remove() erases it without
// touching stock.
void StockJournal::note(Transaction &tx, const JournalEntry &row)
{
    WorkScope work(tx, m_db);
    append(row.billNo, {row}, false);
}

void StockJournal::replace(Transaction &tx, const QString &oldBillNo, const QString &newBillNo,
                           const QStringList &opTypes, const QList<JournalEntry> &rows, bool bookStock)
{
    WorkScope work(tx, m_db);
    // Refused before any stock moves.
    for (const JournalEntry &e : rows)
        checkAmounts(e);
    QList<JournalEntry> stored; // the stored rows that moved stock, in their order
    if (!oldBillNo.isEmpty()) {
        for (const JournalEntry &e : read(oldBillNo, opTypes))
            if (e.stockMoved)
                stored << e;
        // Must come before append(), because old and new number are often the same and the fresh
        // rows would be deleted too. It also erases rows that never moved stock, which are not in
        // stored.
        erase(oldBillNo, opTypes);
    }
    // Holds one move per new row in the same order, or nothing without bookStock. In that case
    // stock booked earlier is still taken back below.
    QList<StockMove> book;
    if (bookStock)
        for (const JournalEntry &e : rows)
            book << moveOf(e, false);

    // Re-saving unchanged what was booked: taking it back and booking it
    // again could only move the average by its rounding.
    bool unchanged = stored.size() == book.size();
    // Both sides are compared as forward moves, position by position, so merely swapping two
    // different lines counts as a change. If nothing was booked and nothing is to be, the ledger
    // is not called at all.
    for (int i = 0; unchanged && i < book.size(); ++i)
        unchanged = sameMove(moveOf(stored.at(i), false), book.at(i));
    QList<JournalEntry> written = rows;
    if (unchanged) {
        // The old rows are already erased, so their trails must be carried over; otherwise a later
        // undo would have no stored costs to work with.
        for (int i = 0; i < book.size(); ++i)
            written[i].trail = stored.at(i).trail;
    } else {
        QList<StockMove> moves;
        for (auto it = stored.crbegin(); it != stored.crend(); ++it)
            moves << moveOf(*it, true); // last booked, first taken back
        moves << book;
        const QList<std::optional<CostTrail>> trails = m_ledger.Book(tx, moves);
        // The trails of the undo moves come first and are skipped. With two stored rows A, B and
        // one new row C the moves are B back, A back, C, so C's trail is at index 2 + 0.
        for (int i = 0; i < book.size(); ++i)
            written[i].trail = trails.value(stored.size() + i);
    }
    append(newBillNo, written, bookStock);
}

void StockJournal::remove(Transaction &tx, const QString &billNo, const QStringList &opTypes)
{
    WorkScope work(tx, m_db);
    QList<StockMove> undo;
    const QList<JournalEntry> stored = read(billNo, opTypes);
    for (auto it = stored.crbegin(); it != stored.crend(); ++it) {
        if (!it->stockMoved)
            continue;
        StockMove m = moveOf(*it, true);
        // A stock row that has disappeared since the booking is not created again just to undo the
        // document.
        m.createMissing = false;
        undo << m;
    }
    m_ledger.Book(tx, undo);
    erase(billNo, opTypes);
}

// Matches number and movement word together, so rows of other kinds under the same number stay.
void StockJournal::erase(const QString &billNo, const QStringList &opTypes)
{
    if (opTypes.isEmpty())
        return;
    QVariantList values{billNo};
    for (const QString &t : opTypes)
        values << t;
    statement(QStringLiteral("erase%1").arg(opTypes.size()),
              QStringLiteral("DELETE FROM tGsInOutDlt WHERE billNo = ? AND OpType IN (%1)")
                  .arg(valueMarks(int(opTypes.size()))))
        .exec(values);
}

void StockJournal::append(const QString &billNo, const QList<JournalEntry> &rows, bool bookStock)
{
    // Texts are checked like every written text: both engines keep them as typed.
    const JournalTextLimits limits(ColumnLimits::of(m_db, QStringLiteral("tGsInOutDlt")));
    const auto text = [](const ColumnLimit *column, const QString &value) { return ColumnLimits::check(column, value); };
    const auto isOut = [](const MovementType *t) { return t && t->side == Side::Out; };
    const auto entryIsOut = [&](const JournalEntry &e) { return isOut(movementType(e.opType)); };
    // Up to 50 rows a statement. A batch whose rows are all on one side
    // leaves the other side's four amounts out: they stay NULL either way.
    constexpr int kBatch = 50;
    for (int first = 0; first < rows.size(); first += kBatch) {
        // The last batch takes what is left: 120 rows go out as 50, 50 and 20. As n is part of the
        // statement key, each size has its own prepared statement.
        const int n = int(std::min<qsizetype>(kBatch, rows.size() - first));
        const bool out = entryIsOut(rows.at(first));
        // Transfer rows alternate between Out and In, so their batches are mixed and need both
        // sets of columns.
        const bool oneSide = std::all_of(rows.cbegin() + first, rows.cbegin() + first + n,
                                         [&](const JournalEntry &e) { return entryIsOut(e) == out; });
        const QString in = QStringLiteral("InQty, Inprice, InCostSum, InSum");
        const QString outs = QStringLiteral("OutQty, Outprice, OutCostSum, OutSum");
        const QString amounts = !oneSide ? in + QStringLiteral(", ") + outs : out ? outs : in;
        // Eleven columns are common to each row; one side adds four amounts and both sides add
        // eight. These counts must follow the column list below, or marks and values no longer
        // match.
        const int columns = oneSide ? 15 : 19;
        SqlQuery &q = statement(QStringLiteral("append%1 %2").arg(n).arg(amounts),
                                QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, %1, Brief, "
                                               "ShopNo, StorageNo, StorageName, StockMoved, CostBefore, CostAfter) "
                                               "VALUES %2")
                                    .arg(amounts, rowMarks(n, columns)));
        const QVariantList empty{QVariant(), QVariant(), QVariant(), QVariant()};
        QVariantList values;
        values.reserve(n * columns);
        for (int i = first; i < first + n; ++i) {
            const JournalEntry &e = rows.at(i);
            const MovementType *t = movementType(e.opType);
            const bool rowOut = isOut(t);
            checkAmounts(e);
            const QVariantList rowAmounts{e.qty.toVariant(), e.price.toVariant(), e.costSum.toVariant(),
                                          e.sum.toVariant()};
            // This flag decides whether a later replace() or remove() takes the row back from
            // stock.
            const bool moved = bookStock && t;
            // From here to the end of the loop the values must follow the column order of the
            // INSERT exactly, since they are bound by position.
            values << text(limits.billNo, billNo) << text(limits.itemCode, e.itemCode) << nullable(e.dates)
                   << e.opType;
            if (oneSide)
                values << rowAmounts;
            else
                values << (rowOut ? empty : rowAmounts) << (rowOut ? rowAmounts : empty);
            values << text(limits.brief, e.brief)
                   << text(limits.shopNo, e.shopNo.isNull() ? QStringLiteral("") : e.shopNo)
                   << text(limits.storageNo, e.storageNo) << text(limits.storageName, e.storageName)
                   << (moved ? 1 : 0);
            // Rows that moved no stock, or have no trail, get NULL in both cost columns, which
            // read() turns back into an empty trail.
            values << (moved && e.trail ? e.trail->before.toVariant() : QVariant())
                   << (moved && e.trail ? e.trail->after.toVariant() : QVariant());
        }
        // Nothing reads the rows back before the unit goes on.
        q.execLater(values);
    }
}

} // namespace qz
