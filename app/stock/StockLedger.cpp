/*
 * Books stock movements into t_Stock and creates, refreshes and reads its rows. Book is the
 * centre: it gathers the moves into one slot per stock row, locks the stored rows, creates those
 * that are missing and wanted, runs the cost rules in memory in the order of the moves, and writes
 * each changed row once. The Stock... methods wrap a single move and hand it to Book. They share
 * one set of prepared statements, built on first use, whose placeholders must be bound in the
 * order the SQL text names them.
 */
#include "app/stock/StockLedger.h"

#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>

namespace qz {

namespace {

// The row of (item, warehouse, shop) by the code rule, as the key of t_Stock.
QString rowWhere(const Dialect &d)
{
    // Three placeholders in the order item, warehouse, shop. Callers append this text to their
    // statement and must bind in that order, after any values of their own.
    return QStringLiteral(" WHERE %1 AND %2 AND %3")
        .arg(d.equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")),
             d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
             d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")));
}

// Bound as '' rather than NULL: an empty shop is a value of its own.
QString notNull(const QString &s)
{
    // A null QString is bound as SQL NULL, and a comparison with NULL is never true, so the row of
    // an empty shop would not be found.
    return s.isNull() ? QStringLiteral("") : s;
}

using Key = std::tuple<QString, QString, QString>;

// The same row in C++ as in SQL: the code rule's key.
Key keyOf(const QString &item, const QString &storage, const QString &shop)
{
    // Book uses this key both for the moves and for the codes read back from the table, so a
    // stored code spelled differently under the code rule still meets its slot.
    return {codeKey(item), codeKey(storage), codeKey(shop)};
}

// The id and balance of one stored row. The unlocked read behind balance() returns it too, so
// holding one does not by itself mean that the row is locked.
struct LockedRow {
    qlonglong id = -1;
    StockBalance balance;
};

// One stock row a booking touches.
struct Slot {
    QString itemCode, storageNo, storageName, shopNo;
    DocumentRecord line;
    bool create = false;
    bool hasLine = false;
    qlonglong id = -1;       // -1: missing and not to be created
    // The difference between stored and now is what Book writes. Stored must therefore stay as
    // read while the rules change now.
    StockBalance stored;     // as read under the lock
    StockBalance now;        // after the moves so far
};

// The quantity, cost and value (the stock list and the summaries multiply
// them) a row is left with must be values both engines give back.
void checkStorable(const QString &itemCode, const QString &storageNo, const StockBalance &b)
{
    // The usual case leaves here without building any text. Otherwise the checks below run
    // quantity, cost, then value, so the message names the first one that does not fit. Quantity
    // and cost can each fit while their product does not, which is why the product is tested as
    // well.
    if (b.qty.isStorable() && b.costPrice.isStorable() && isStorableProduct(b.qty, b.costPrice))
        return;
    const QString row = QStringLiteral("(%1, %2)").arg(itemCode, storageNo);
    checkedMoney(QStringLiteral("库存数量") + row, b.qty);
    checkedMoney(QStringLiteral("库存成本价") + row, b.costPrice);
    checkedProduct(QStringLiteral("库存金额") + row, b.qty, b.costPrice);
}

} // namespace

// The statements of one ledger, kept for its lifetime. Those whose text depends on a count are
// cached under that count, so a second booking of 3 rows reuses the statement built for the first.
struct StockLedger::Prepared {
    explicit Prepared(Database &db)
        : lock(db, QStringLiteral("SELECT ID, Qty, CostPrice FROM t_Stock") + rowWhere(db.dialect())
                       + db.dialect().forUpdate()),
          read(db, QStringLiteral("SELECT ID, Qty, CostPrice FROM t_Stock") + rowWhere(db.dialect())),
          db(db),
          create(db, QStringLiteral("t_Stock"), QStringLiteral(" ON CONFLICT DO NOTHING"))
    {
        // With high precision Qt hands numeric columns over as strings, so Money does not receive
        // amounts that were already rounded to a double.
        lock.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        read.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
    SqlQuery lock;
    SqlQuery read;
    Database &db;
    RowWriter create;
    std::map<int, std::unique_ptr<SqlQuery>> updates;   // by number of rows
    std::map<int, std::unique_ptr<SqlQuery>> locks;     // by number of rows
    std::map<int, std::unique_ptr<SqlQuery>> itemLocks; // by number of items

    // Fills the cache entry passed in by reference on its first use and returns it. The column
    // order matters: Book reads ID, quantity and cost from 0 to 2 and the three codes from 3 to 5.
    SqlQuery &lockStatement(std::unique_ptr<SqlQuery> &q, const QString &where)
    {
        if (!q) {
            q = std::make_unique<SqlQuery>(db, QStringLiteral("SELECT ID, Qty, CostPrice, ItemCode, StorageNo, ShopNo "
                                                              "FROM t_Stock WHERE %1 ORDER BY ID")
                                                       .arg(where)
                                                   + db.dialect().forUpdate());
            q->raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        }
        return *q;
    }

    // The stored rows of n keys (item, warehouse, shop), locked in one
    // statement. Every booking locks its rows in the order of their IDs,
    // so two savers never wait for each other crosswise.
    SqlQuery &lockRows(int n)
    {
        // Indexing the map adds an empty pointer for a new count, and lockStatement fills that
        // same entry. For n = 2 the condition is two bracketed groups joined by OR, taking 6
        // values: item, warehouse, shop, then the same for the second row.
        std::unique_ptr<SqlQuery> &q = locks[n];
        if (q)
            return *q;
        const Dialect &d = db.dialect();
        const QString one = QStringLiteral("(%1 AND %2 AND %3)")
                                .arg(d.equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")),
                                     d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                     d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")));
        QStringList any;
        for (int i = 0; i < n; ++i)
            any << one;
        return lockStatement(q, any.join(QStringLiteral(" OR ")));
    }

    // The same for n items of one warehouse and shop (a document's usual
    // case): one range of the key's index instead of n.
    SqlQuery &lockItems(int n)
    {
        std::unique_ptr<SqlQuery> &q = itemLocks[n];
        if (q)
            return *q;
        const Dialect &d = db.dialect();
        // Both sides of the IN go through the same key expression, so the codes compare by the
        // code rule here too. For n = 3 the statement takes 5 values: three items, then the
        // warehouse and the shop once.
        QStringList items;
        for (int i = 0; i < n; ++i)
            items << d.codeKey(QStringLiteral("?"));
        return lockStatement(q, QStringLiteral("%1 IN (%2) AND %3 AND %4")
                                    .arg(d.codeKey(QStringLiteral("ItemCode")), items.join(QLatin1Char(',')),
                                         d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                         d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"))));
    }

    // Qty = Qty + delta and the new cost of n rows by ID, in one statement.
    SqlQuery &update(int n)
    {
        // For n = 2 the text holds two WHEN pairs for the quantity, two for the cost and two IDs,
        // so 4 + 4 + 2 = 10 values. Neither CASE has an ELSE and would give NULL for an unlisted
        // ID. The WHERE must therefore list exactly the IDs of the pairs.
        std::unique_ptr<SqlQuery> &q = updates[n];
        if (!q) {
            QString qty, cost, ids;
            for (int i = 0; i < n; ++i) {
                qty += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC(19,4))");
                cost += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC(19,4))");
                ids += i ? QStringLiteral(",?") : QStringLiteral("?");
            }
            // The sum is rounded in SQL: SQLite would add doubles and drift.
            q = std::make_unique<SqlQuery>(db, QStringLiteral("UPDATE t_Stock SET Qty = %1, "
                                                              "CostPrice = CASE ID%2 END WHERE ID IN (%3)")
                                                   .arg(Dialect::money(QStringLiteral("Qty + CASE ID") + qty
                                                                       + QStringLiteral(" END")),
                                                        cost, ids));
        }
        return *q;
    }

    // Runs either single-row statement, lock or read, as both share their columns and
    // placeholders. Finishing the query after the first row releases its result before the
    // statement is used again.
    std::optional<LockedRow> fetch(SqlQuery &q, const QString &item, const QString &storage, const QString &shop)
    {
        q.exec({notNull(item), notNull(storage), notNull(shop)});
        if (!q.next())
            return std::nullopt;
        LockedRow r;
        r.id = q.value(0).toLongLong();
        r.balance = {Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)), true};
        q.raw().finish();
        return r;
    }
};

// The shop is stored as an empty string rather than null, because TakeLineValues binds m_shop
// directly. The statements are not prepared until a method needs them.
StockLedger::StockLedger(Database &db, QString currentShop) : m_db(db), m_shop(notNull(currentShop)) {}

// Defined here because the header only declares Prepared, and the unique_ptr needs the complete
// type to delete it.
StockLedger::~StockLedger() = default;

// Works in phases whose order matters: all slots are collected first, so each row is locked once
// however many moves touch it; the rules then run on locked values only; and the update comes
// after all checks. The returned list has one entry per move, at the same index, skipped moves
// included.
QList<std::optional<CostTrail>> StockLedger::Book(Transaction &tx, const QList<StockMove> &moves)
{
    WorkScope work(tx, m_db);
    QList<std::optional<CostTrail>> trails;
    if (moves.isEmpty())
        return trails;
    if (!m_q)
        m_q = std::make_unique<Prepared>(m_db);

    // One slot per row (the code rule's key).
    std::map<Key, Slot> touched;
    for (const StockMove &m : moves) {
        Slot &s = touched[keyOf(m.itemCode, m.storageNo, m.shopNo)];
        // An empty item code marks a slot that has not been filled yet. Later moves of the same
        // row keep the spelling of the codes that the first one brought.
        if (s.itemCode.isEmpty()) {
            s.itemCode = m.itemCode.trimmed();
            s.storageNo = m.storageNo.trimmed();
            s.storageName = m.storageName;
            s.shopNo = notNull(m.shopNo.trimmed());
        }
        // A row to create takes the values of the first document line that
        // moves it (a move taken back from the journal carries none).
        if (m.createMissing && (!s.create || (!s.hasLine && m.line.size() > 0))) {
            // The first creating move claims the slot even when its line is empty. A later one
            // with fields may replace that empty line, and after that hasLine keeps the choice
            // fixed. The item code is added when the line lacks it, because CreateStockRow takes
            // the code from the line.
            s.create = true;
            s.hasLine = m.line.size() > 0;
            s.line = m.line;
            if (!s.line.isGiven(QStringLiteral("ItemCode")))
                s.line.set(QStringLiteral("ItemCode"), s.itemCode);
            s.storageName = m.storageName;
        }
    }
    // The stored rows, locked a few hundred at a time (one statement for
    // any document but a very long one).
    constexpr int kLockBatch = 500;
    std::map<Key, LockedRow> stored;
    for (auto from = touched.cbegin(); from != touched.cend();) {
        // The last batch takes what is left: 1200 rows are locked as 500, 500 and 200.
        const auto batchEnd = std::next(from, std::min<std::ptrdiff_t>(kLockBatch, std::distance(from, touched.cend())));
        const Key &firstKey = from->first;
        const Slot &firstSlot = from->second;
        // Tested per batch, not for the whole booking, so a long booking over several warehouses
        // can still use the shorter statement for the batches that lie in one warehouse and shop.
        const bool oneWarehouse = std::all_of(from, batchEnd, [&](const auto &entry) {
            return std::get<1>(entry.first) == std::get<1>(firstKey) && std::get<2>(entry.first) == std::get<2>(firstKey);
        });
        const int n = int(std::distance(from, batchEnd));
        // The binding must match the statement chosen below: items first and then one warehouse
        // and shop for lockItems, or item, warehouse and shop in turn for lockRows.
        QVariantList keys;
        for (auto it = from; it != batchEnd; ++it) {
            keys << notNull(it->second.itemCode);
            if (!oneWarehouse)
                keys << notNull(it->second.storageNo) << notNull(it->second.shopNo);
        }
        if (oneWarehouse)
            keys << notNull(firstSlot.storageNo) << notNull(firstSlot.shopNo);
        from = batchEnd;
        SqlQuery &q = oneWarehouse ? m_q->lockItems(n) : m_q->lockRows(n);
        q.exec(keys);
        while (q.next()) {
            LockedRow r;
            r.id = q.value(0).toLongLong();
            r.balance = {Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)), true};
            // emplace keeps the entry already there, so if two stored rows of a batch shared a
            // key, the one with the lower ID would be used.
            stored.emplace(keyOf(q.value(3).toString(), q.value(4).toString(), q.value(5).toString()), r);
        }
        q.raw().finish();
    }
    for (auto &[key, s] : touched) {
        std::optional<LockedRow> row;
        if (const auto it = stored.find(key); it != stored.end())
            row = it->second;
        bool createdHere = false;
        if (!row && s.create) {
            // False when the insert met an existing row, for instance one that another session has
            // just added. The locked read that follows then picks up that row with its real
            // quantity and cost, and it counts as existing. In both cases the read supplies the
            // ID.
            createdHere = CreateStockRow(tx, s.line, s.storageNo, s.storageName, s.shopNo);
            row = m_q->fetch(m_q->lock, s.itemCode, s.storageNo, s.shopNo);
            if (!row)
                throw DbError(DbError::Kind::Statement, QStringLiteral("库存行建立失败: %1").arg(s.itemCode));
        }
        if (!row)
            continue;
        s.id = row->id;
        s.stored = row->balance;
        s.now = row->balance;
        if (createdHere)
            s.now.exists = false; // the first rule gives it its starting values
    }

    // Each move starts from what the previous move of the same row left in now, so the order of
    // the list affects the averages and the trails.
    for (const StockMove &m : moves) {
        Slot &s = touched[keyOf(m.itemCode, m.storageNo, m.shopNo)];
        // The second test covers a row inserted above for the sake of a later move. If the first
        // move has createMissing false and the second has it true, the first is still skipped, as
        // it would be on a missing row, and the second gives the row its starting values.
        if (s.id < 0 || (!s.now.exists && !m.createMissing)) {
            trails << std::nullopt;
            continue;
        }
        const StockBalance before = s.now;
        // Only In and Out are switched to StockTakeBack here. ValueIn tests takingBack in its own
        // case, and AddQty runs the same rule in both directions, the sign of its quantity making
        // the difference.
        const bool takeBack = m.takingBack && (m.rule == StockRule::In || m.rule == StockRule::Out);
        switch (m.rule) {
        case StockRule::In:
            s.now = takeBack ? StockTakeBack(s.now, true, m.qty, m.cost, m.trail) : qz::StockIn(s.now, m.qty, m.cost);
            break;
        case StockRule::Out:
            s.now = takeBack ? StockTakeBack(s.now, false, m.qty, m.cost, m.trail) : qz::StockOut(s.now, m.qty, m.cost);
            break;
        case StockRule::AddQty:
            s.now = qz::StockAddQty(s.now, m.qty, m.cost);
            break;
        case StockRule::ValueIn:
            // Taken back: qty and value are what the movement moved.
            s.now = m.takingBack ? StockValueTakeBack(s.now, m.qty, m.value, m.trail)
                                 : qz::StockValueIn(s.now, m.qty, m.value, m.cost);
            break;
        }
        // A row the move created had no average before it.
        trails << CostTrail{before.exists ? before.costPrice : s.now.costPrice, s.now.costPrice};
    }

    // Each changed row once, all in one statement, after every row proved
    // it can be read back.
    QVariantList qtys, costs, ids;
    for (auto &[key, s] : touched) {
        if (s.id < 0 || !s.now.exists)
            continue;
        // The net effect of all moves on the row: stored at 10, then +5 and -3, leaves 12 and a
        // delta of 2. Moves that cancel out and leave the cost unchanged write nothing.
        const Money delta = s.now.qty - s.stored.qty;
        if (delta.isZero() && s.now.costPrice == s.stored.costPrice)
            continue;
        checkStorable(s.itemCode, s.storageNo, s.now);
        qtys << s.id << delta.toVariant();
        costs << s.id << s.now.costPrice.toVariant();
        ids << s.id;
    }
    // The three lists are joined in the order of the placeholders in update(): quantity pairs,
    // cost pairs, then IDs.
    if (!ids.isEmpty())
        m_q->update(int(ids.size())).execLater(qtys + costs + ids);
    return trails;
}

// Builds a move on the ledger's own shop. It leaves createMissing true, takingBack false and value
// untouched, so a caller that needs other settings changes them afterwards, as StockValueIn does.
StockMove StockLedger::moveOf(StockRule rule, const DocumentRecord &line, const QString &storageNo,
                              const QString &storageName, Money qty, Money cost) const
{
    StockMove m;
    m.rule = rule;
    m.itemCode = line.text(QStringLiteral("ItemCode"));
    m.storageNo = storageNo;
    m.storageName = storageName;
    m.shopNo = m_shop;
    m.qty = qty;
    m.cost = cost;
    m.line = line;
    return m;
}

// Books a list of one move and drops the trail. Code that must later restore the average needs to
// call Book itself and keep what it returns.
void StockLedger::StockIn(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                          const QString &storageName, Money q, Money c)
{
    Book(tx, {moveOf(StockRule::In, line, storageNo, storageName, q, c)});
}

void StockLedger::StockOut(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                           const QString &storageName, Money q, Money c)
{
    Book(tx, {moveOf(StockRule::Out, line, storageNo, storageName, q, c)});
}

void StockLedger::StockAddQty(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                              const QString &storageName, Money dq, Money newRowCost)
{
    Book(tx, {moveOf(StockRule::AddQty, line, storageNo, storageName, dq, newRowCost)});
}

void StockLedger::StockValueIn(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                               const QString &storageName, Money dq, Money dv, Money newRowCost, bool createMissing)
{
    StockMove m = moveOf(StockRule::ValueIn, line, storageNo, storageName, dq, newRowCost);
    m.value = dv;
    m.createMissing = createMissing;
    Book(tx, {m});
}

// Copies the line's matching fields first and sets the key, quantity and cost afterwards, so the
// line's own warehouse, shop or cost cannot override them. Book calls this only for rows its lock
// did not find.
bool StockLedger::CreateStockRow(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                                 const QString &storageName, const QString &shopNo)
{
    WorkScope work(tx, m_db);
    if (!m_q)
        m_q = std::make_unique<Prepared>(m_db);
    DocumentRecord row;
    for (const auto &[name, value] : line.fields()) {
        // The line's Qty is the document's quantity, not the stock. Were it copied, a line of 5
        // would start the row at 5 and the rule would then add 5 again. Fields without a column in
        // t_Stock are dropped below.
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Qty"), Qt::CaseInsensitive) == 0)
            continue;
        if (m_q->create.shape().column(name))
            row.set(name, value);
    }
    row.set(QStringLiteral("ItemCode"), line.text(QStringLiteral("ItemCode")));
    row.set(QStringLiteral("StorageNo"), notNull(storageNo.trimmed()));
    row.set(QStringLiteral("StorageName"), storageName);
    row.set(QStringLiteral("ShopNo"), notNull(shopNo));
    row.set(QStringLiteral("Qty"), Money().toVariant());
    row.set(QStringLiteral("CostPrice"), Money().toVariant());
    // On a conflict the insert does nothing and the result is false, which tells Book to treat the
    // row as one that was already there.
    return m_q->create.insert(row) > 0;
}

void StockLedger::TakeLineValues(Transaction &tx, const DocumentRecord &line, const QString &storageNo,
                                 const QString &storageName)
{
    WorkScope work(tx, m_db);
    if (!m_q)
        m_q = std::make_unique<Prepared>(m_db);
    // StorageName is in this list because its value comes from the parameter, not from the line.
    static const QStringList kept{QStringLiteral("ID"),        QStringLiteral("Qty"),       QStringLiteral("CostPrice"),
                                  QStringLiteral("ItemCode"),  QStringLiteral("StorageNo"), QStringLiteral("ShopNo"),
                                  QStringLiteral("StorageName")};
    DocumentRecord values;
    for (const auto &[name, value] : line.fields()) {
        const ColumnShape *c = m_q->create.shape().column(name);
        // Empty line values are passed over, so a blank field leaves the stored value in place.
        // The accepted ones are stored under the table's own column name, which goes into the SQL
        // text below.
        if (c && !c->identity && !kept.contains(c->name, Qt::CaseInsensitive) && !DocumentRecord::isEmptyValue(value))
            values.set(c->name,
                       ColumnLimits::of(m_db, QStringLiteral("t_Stock")).check(c->name, columnValue(*c, value)));
    }
    if (!storageName.trimmed().isEmpty())
        values.set(QStringLiteral("StorageName"), storageName);
    // Without this return the UPDATE would have an empty SET list, which is not valid SQL.
    if (values.size() == 0)
        return;
    QString assignments;
    QVariantList bound;
    // Names and values are collected in the same pass to keep them aligned: two fields A and B
    // give "A = ?, B = ?" and two values, followed by the three of the row condition.
    for (const auto &[name, value] : values.fields()) {
        assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + name + QStringLiteral(" = ?");
        bound << value;
    }
    bound << notNull(line.text(QStringLiteral("ItemCode"))) << notNull(storageNo.trimmed()) << m_shop;
    // The column names come from the table's own shape.
    SqlQuery q(m_db, QStringLiteral("UPDATE t_Stock SET ") + assignments + rowWhere(m_db.dialect()));
    q.exec(bound);
}

// Looks in the shop passed in, not in the ledger's current one. As no lock is taken, the result
// can be outdated by the time a booking runs; Book reads the row again under its own lock.
std::optional<StockBalance> StockLedger::balance(const QString &itemCode, const QString &storageNo,
                                                 const QString &shopNo)
{
    if (!m_q)
        m_q = std::make_unique<Prepared>(m_db);
    auto row = m_q->fetch(m_q->read, itemCode, storageNo, shopNo);
    if (!row)
        return std::nullopt;
    return row->balance;
}

} // namespace qz
