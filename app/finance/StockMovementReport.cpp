#include "app/finance/StockMovementReport.h"

#include "app/finance/Period.h"
#include "app/stock/StockJournal.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"
#include "platform/PgRows.h"
#include "platform/SessionSetting.h"
#include "platform/SqliteRows.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz {

namespace {

QString quoted(const QString &word)
{
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

QString costChange()
{
    return QStringLiteral("调价入仓");
}

// The signed in and out quantity and value of a journal row, in SQL. A
// movement books into the In or the Out columns by its kind (the cost
// change into the In value only); the returns book into the columns of what
// they return, so they count negative there. A row leaves the columns of
// the other direction empty: they count 0.
QString signedColumn(const QString &column, const QString &returnWord)
{
    return QStringLiteral("CASE WHEN OpType = %1 THEN -COALESCE(%2, 0) ELSE COALESCE(%2, 0) END")
        .arg(quoted(returnWord), column);
}

QString inQty()
{
    return signedColumn(QStringLiteral("InQty"), optype::purchaseReturn());
}

QString inValue()
{
    return signedColumn(QStringLiteral("InCostSum"), optype::purchaseReturn());
}

QString outQty()
{
    return signedColumn(QStringLiteral("OutQty"), optype::salesReturn());
}

QString outValue()
{
    return signedColumn(QStringLiteral("OutCostSum"), optype::salesReturn());
}

// The item and category conditions of a table.
void addMaterialFilters(Conditions &c, const Dialect &d, const StockFilter &f, const QString &itemColumn)
{
    if (!f.itemCode.trimmed().isEmpty()) {
        c.add(d.equalsNoCase(itemColumn, QStringLiteral("?")), {f.itemCode.trimmed()});
    } else if (!f.sortKey.trimmed().isEmpty()) {
        c.add(QStringLiteral("%1 IN (SELECT %2 FROM tMaterial WHERE SortKey LIKE ? ESCAPE '\\')")
                  .arg(d.codeKey(itemColumn), d.codeKey(QStringLiteral("ItemCode"))),
              {Dialect::prefixPattern(f.sortKey.trimmed())});
    }
}

// The item, category, shop and warehouse conditions of a table.
void addItemFilters(Conditions &c, const Dialect &d, const StockFilter &f, const QString &itemColumn,
                    const QString &shopColumn, const QString &storageColumn)
{
    addMaterialFilters(c, d, f, itemColumn);
    c.addShop(shopColumn, f.shopNo);
    if (!f.storageNo.trimmed().isEmpty())
        c.add(d.equalsNoCase(storageColumn, QStringLiteral("?")), {f.storageNo.trimmed()});
}

void addCounted(Conditions &c)
{
    c.add(QStringLiteral("(StockMoved = 1 OR OpType = %1)").arg(quoted(costChange())));
}

struct Balance {
    QString itemCode;
    Money qty, sum;
};

Money moneyOf(const QVariant &v)
{
    return Money::fromVariant(v);
}

} // namespace

// Per item (by its code key): the opening balance at the start of the
// period (t_FirstIn and the movements before it), for the detail.
static std::map<QString, Balance> openings(Database &db, const StockFilter &f)
{
    std::map<QString, Balance> out;
    const Dialect &d = db.dialect();
    {
        Conditions c(d);
        addItemFilters(c, d, f, QStringLiteral("ItemCode"), QStringLiteral("Shopno"), QStringLiteral("StorageNo"));
        SqlQuery q(db, QStringLiteral("SELECT ItemCode, %1, %2 FROM t_FirstIn%3 GROUP BY ItemCode")
                           .arg(Dialect::money(QStringLiteral("SUM(COALESCE(Qty, 0))")),
                                Dialect::money(QStringLiteral("SUM(COALESCE(Amount, 0))")), c.where()));
        q.exec(c.values());
        while (q.next()) {
            const QString code = q.value(0).toString().trimmed();
            Balance &b = out[foldCodeCase(code)];
            if (b.itemCode.isEmpty())
                b.itemCode = code;
            b.qty += moneyOf(q.value(1));
            b.sum += moneyOf(q.value(2));
        }
    }
    // The movements before the period, summed per item.
    Conditions c(d);
    c.add(QStringLiteral("Dates < ?"), {dayStart(f.from)});
    addCounted(c);
    addItemFilters(c, d, f, QStringLiteral("Itemcode"), QStringLiteral("ShopNo"), QStringLiteral("StorageNo"));
    const auto sum = [](const QString &e) { return Dialect::money(QStringLiteral("SUM(%1)").arg(e)); };
    SqlQuery q(db, QStringLiteral("SELECT Itemcode, %1, %2 FROM tGsInOutDlt%3 GROUP BY Itemcode")
                       .arg(sum(QStringLiteral("%1 - (%2)").arg(inQty(), outQty())),
                            sum(QStringLiteral("%1 - (%2)").arg(inValue(), outValue())), c.where()));
    q.exec(c.values());
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        Balance &b = out[foldCodeCase(code)];
        if (b.itemCode.isEmpty())
            b.itemCode = code;
        b.qty += moneyOf(q.value(1));
        b.sum += moneyOf(q.value(2));
    }
    return out;
}

// A journal row's kind compared with a word on the server. Under "C" the
// comparison answers as under the database's own collation (equality is by
// bytes under every collation a column here has) without looking that
// collation up on every row and comparison.
static QString isKind(const QString &word)
{
    return QStringLiteral("OpType = %1 COLLATE \"C\"").arg(quoted(word));
}

// The net quantity or value a journal row adds to the stock, in whole
// ten-thousandths: in less out (neither NULL), each signed as its kind
// books it, the two amounts netted as NUMERIC and converted once (the
// conversions cost PostgreSQL most of the statement); NULL for a row
// `skipWhen` names.
static QString netColumn(const QString &in, const QString &out, const QString &skipWhen)
{
    const QString a = QStringLiteral("COALESCE(%1, 0)").arg(in), b = QStringLiteral("COALESCE(%1, 0)").arg(out);
    const auto raw = [](const QString &e, qint64 unit) { return QStringLiteral("CAST((%1) * %2 AS BIGINT)").arg(e).arg(unit); };
    return QStringLiteral("CASE WHEN %1 THEN NULL WHEN %2 THEN %3 WHEN %4 THEN %5 ELSE %6 END")
        .arg(skipWhen, isKind(optype::purchaseReturn()), raw(a + QStringLiteral(" + ") + b, -Money::Unit),
             isKind(optype::salesReturn()), raw(a + QStringLiteral(" + ") + b, Money::Unit),
             raw(a + QStringLiteral(" - ") + b, Money::Unit));
}

// A signed in or out column of a journal row; NULL for a row `skipWhen` names.
static QString periodColumn(const QString &column, const QString &returnWord, const QString &skipWhen)
{
    return QStringLiteral("CASE WHEN %1 THEN NULL WHEN %2 THEN -%3 ELSE %3 END").arg(skipWhen, isKind(returnWord), column);
}

// PostgreSQL's part of the summary from the journal, a row per item code
// as stored: code, the movements before the period (qty, value), then those
// in it (in qty, in value, out qty, out value), in one scan of the journal
// that splits the movements by date in the sums.
// PostgreSQL spends most of this in NUMERIC sums: each sum is taken in
// exact ten-thousandths (the columns' scale) as BIGINT, several times
// cheaper, and the caller reads raw amounts back.
static PgRead serverJournalRead(Database &db, const StockFilter &f)
{
    const Dialect &d = db.dialect();
    // Summed by the session's 64-bit sum where it has one; SUM takes BIGINT
    // to NUMERIC, and its total goes back to BIGINT, so the caller reads
    // whole numbers, not NUMERIC text.
    const QString bigintSum = db.bigintSum();
    const auto total = [&](const QString &e) {
        return bigintSum.isEmpty() ? QStringLiteral("CAST(SUM(%1) AS BIGINT)").arg(e)
                                   : QStringLiteral("%1(%2)").arg(bigintSum, e);
    };
    // The period's amounts are converted once per column, so their signs
    // are worked out in BIGINT too.
    const auto field = [](const QString &name) {
        return QStringLiteral("CAST(COALESCE(%1, 0) * %2 AS BIGINT)").arg(name).arg(Money::Unit);
    };
    Conditions c(d);
    c.add(QStringLiteral("Dates < ?"), {dayStart(f.to.addDays(1))});
    addCounted(c);
    addItemFilters(c, d, f, QStringLiteral("Itemcode"), QStringLiteral("ShopNo"), QStringLiteral("StorageNo"));
    const QString skipBefore = QStringLiteral("Dates >= ?"), skipDuring = QStringLiteral("Dates < ?");
    const QString inWord = optype::purchaseReturn(), outWord = optype::salesReturn();
    const QString inQty = field(QStringLiteral("InQty")), inSum = field(QStringLiteral("InCostSum"));
    const QString outQty = field(QStringLiteral("OutQty")), outSum = field(QStringLiteral("OutCostSum"));
    PgRead pass;
    pass.sql = QStringLiteral("SELECT Itemcode, %1, %2, %3, %4, %5, %6 FROM tGsInOutDlt%7 GROUP BY Itemcode")
                   .arg(total(netColumn(QStringLiteral("InQty"), QStringLiteral("OutQty"), skipBefore)),
                        total(netColumn(QStringLiteral("InCostSum"), QStringLiteral("OutCostSum"), skipBefore)),
                        total(periodColumn(inQty, inWord, skipDuring)), total(periodColumn(inSum, inWord, skipDuring)),
                        total(periodColumn(outQty, outWord, skipDuring)),
                        total(periodColumn(outSum, outWord, skipDuring)), c.where());
    for (int i = 0; i < 6; ++i)
        pass.values << dayStart(f.from);
    pass.values << c.values();
    return pass;
}

// The opening stock's rows (code, qty, value), summed by the caller: the
// rows are about as many as the items, and summing them there costs less
// than the engine's grouping. The amounts come as stored (PostgreSQL's as
// its decimal text, read exact by the caller): turning each into
// ten-thousandths cost PostgreSQL three times the rest of the read.
static PgRead openingRead(const Database &db, const StockFilter &f)
{
    const Dialect &d = db.dialect();
    Conditions c(d);
    addItemFilters(c, d, f, QStringLiteral("ItemCode"), QStringLiteral("Shopno"), QStringLiteral("StorageNo"));
    return {QStringLiteral("SELECT ItemCode, COALESCE(Qty, 0), COALESCE(Amount, 0) FROM t_FirstIn%1").arg(c.where()),
            c.values()};
}

namespace {

// The cells of a row being read, from PostgreSQL's client library or from
// the driver.
struct Cells {
    const PgRows *pg;
    const SqlQuery *q;
    int row;
    bool raw; // PostgreSQL's amounts come as ten-thousandths
    const SqliteRows *lite = nullptr; // SQLite's rows after the first

    QVariant value(int column) const { return lite ? lite->value(column) : q->value(column); }
    QString text(int column) const { return pg ? pg->string(row, column) : value(column).toString(); }
    // A text cell's UTF-8 bytes, without a copy where the rows hold them.
    QByteArray bytes(int column) const
    {
        const auto raw = [](QByteArrayView v) { return QByteArray::fromRawData(v.data(), v.size()); };
        return pg ? raw(pg->text(row, column)) : lite ? raw(lite->text(column)) : q->value(column).toString().toUtf8();
    }
    // An amount as stored: PostgreSQL's decimal text read exact.
    Money decimal(int column) const
    {
        if (pg) {
            if (const std::optional<Money> m = Money::fromDecimalText(pg->text(row, column)))
                return *m;
            return Money::fromVariant(pg->value(row, column));
        }
        return Money::fromVariant(value(column));
    }
    Money amount(int column) const
    {
        if (pg)
            return Money::fromRaw(pg->integer(row, column));
        const QVariant v = value(column);
        return raw ? Money::fromRaw(v.toLongLong()) : Money::fromVariant(v);
    }
};

// Hands each row of a read to `take`: on PostgreSQL the whole result comes
// from the client library in one exchange.
template <typename Take>
void readEach(Database &db, const PgRead &read, Take take)
{
    const bool raw = !db.dialect().isSQLite();
    if (const std::optional<PgRows> rows = readRows(db, read.sql, read.values)) {
        for (int r = 0; r < rows->rowCount(); ++r)
            take(Cells{&*rows, nullptr, r, raw});
        return;
    }
    SqlQuery q(db, read.sql);
    q.exec(read.values);
    // SQLite's rows after the first are stepped straight through SQLite, as
    // a list's are (see SqliteRows).
    SqliteRows rest(q.raw());
    if (!q.next())
        return;
    take(Cells{nullptr, &q, 0, raw});
    if (!rest.isValid()) {
        while (q.next())
            take(Cells{nullptr, &q, 0, raw});
        return;
    }
    while (rest.next())
        take(Cells{nullptr, &q, 0, raw, &rest});
}

} // namespace

namespace {

// The order of n keys whose units compare unsigned, one after the other:
// by their first units packed into two numbers (a shorter key padded with
// 0 sorts first, as in the keys' own order), by `less` (indices) only on a
// tie. The library's general comparisons took most of the time of a sort.
template <typename Unit, typename UnitsOf, typename Less>
std::vector<qsizetype> lexicalOrder(qsizetype n, UnitsOf unitsOf, Less less)
{
    constexpr qsizetype perWord = qsizetype(sizeof(quint64) / sizeof(Unit));
    struct Entry {
        quint64 head, next;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const auto [data, size] = unitsOf(i);
        const auto packed = [&, data = data, size = size](qsizetype from) {
            quint64 v = 0;
            for (qsizetype u = from; u < from + perWord; ++u)
                v = v << (8 * sizeof(Unit)) | (u < size ? quint64(data[u]) : 0u);
            return v;
        };
        entries.push_back({packed(0), packed(perWord), i});
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        return less(a.index, b.index);
    });
    std::vector<qsizetype> order;
    order.reserve(size_t(n));
    for (const Entry &e : entries)
        order.push_back(e.index);
    return order;
}

// Byte strings numbered in the order they were added, found by their
// bytes. The bytes are kept end to end in one buffer and the table holds
// numbers: a string of its own per code, and the library's hash of them,
// cost a summary more than finding its items.
class ByteKeys {
public:
    qsizetype size() const { return qsizetype(m_spans.size()); }
    void reserve(qsizetype n)
    {
        m_spans.reserve(size_t(n));
        if (size_t(n) * 2 > m_slots.size())
            rehash(std::bit_ceil(size_t(n) * 2));
    }
    // The number of `key`, or -1.
    qsizetype find(QByteArrayView key) const
    {
        if (m_slots.empty())
            return -1;
        const size_t h = hashOf(key);
        for (size_t at = h & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[at];
            if (slot.index < 0)
                return -1;
            if (slot.hash == quint32(h) && bytes(slot.index) == key)
                return slot.index;
        }
    }
    // Adds a key not there yet; its number.
    qsizetype add(QByteArrayView key)
    {
        if ((m_spans.size() + 1) * 2 > m_slots.size())
            rehash(std::max<size_t>(64, m_slots.size() * 2));
        const qsizetype i = size();
        m_spans.push_back({hashOf(key), m_bytes.size(), size_t(key.size())});
        m_bytes.append(key.data(), size_t(key.size()));
        place(i);
        return i;
    }
    // Valid until the next add().
    QByteArrayView bytes(qsizetype i) const
    {
        const Span &s = m_spans[size_t(i)];
        return QByteArrayView(m_bytes.data() + s.offset, qsizetype(s.size));
    }

private:
    struct Span {
        size_t hash, offset, size;
    };
    // A key's number with its hash's low half, so a probe that meets
    // another key rarely looks at the key itself.
    struct Slot {
        quint32 hash = 0;
        qint32 index = -1;
    };
    static size_t hashOf(QByteArrayView key) { return qHash(key); }
    void place(qsizetype i)
    {
        const size_t h = m_spans[size_t(i)].hash;
        size_t at = h & (m_slots.size() - 1);
        while (m_slots[at].index >= 0)
            at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = {quint32(h), qint32(i)};
    }
    void rehash(size_t slotCount)
    {
        m_slots.assign(slotCount, Slot());
        for (qsizetype i = 0; i < size(); ++i)
            place(i);
    }

    std::vector<Span> m_spans;
    std::string m_bytes;
    std::vector<Slot> m_slots; // a power of two of them, at most half used
};

// The summary's items, one per code key, found by the key's bytes: the
// reads hand over codes as bytes, and turning each row's code into a string
// to find its item cost more than reading the row (PostgreSQL's groups come
// in the order it hashed them, and the opening stock and the materials
// bring a row per item again). An item's texts are made once, when it is
// first seen; the first code seen names it.
class SummaryItems {
public:
    // Room for about `n` items.
    void reserve(qsizetype n)
    {
        m_index.reserve(n);
        m_rows.reserve(n);
        m_keys.reserve(n);
    }
    StockSummaryRow &of(QByteArrayView code)
    {
        const CodeKeyBytes key(code);
        if (const qsizetype found = m_index.find(key.bytes()); found >= 0)
            return m_rows[found];
        m_index.add(key.bytes());
        StockSummaryRow &r = m_rows.emplaceBack();
        r.itemCode = key.shown(code);
        m_keys << key.key(r.itemCode);
        return r;
    }
    StockSummaryRow *find(QByteArrayView code)
    {
        const CodeKeyBytes key(code);
        const qsizetype found = m_index.find(key.bytes());
        return found < 0 ? nullptr : &m_rows[found];
    }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // In the keys' order (QString's, by UTF-16 units). Items that came in
    // that order (SQLite's journal hands them over so) are not sorted.
    QList<StockSummaryRow> inKeyOrder()
    {
        if (std::is_sorted(m_keys.cbegin(), m_keys.cend(), keyLess))
            return std::move(m_rows);
        const std::vector<qsizetype> order = lexicalOrder<char16_t>(
            m_keys.size(),
            [this](qsizetype i) {
                const QString &key = m_keys.at(i);
                return std::pair(reinterpret_cast<const char16_t *>(key.constData()), key.size());
            },
            [this](qsizetype a, qsizetype b) { return keyLess(m_keys.at(a), m_keys.at(b)); });
        QList<StockSummaryRow> out;
        out.reserve(m_rows.size());
        for (const qsizetype i : order)
            out << std::move(m_rows[i]);
        return out;
    }

private:
    // QString's order (by UTF-16 units), compared inline: the library's
    // general comparison took most of the time of the sort.
    static bool keyLess(const QString &a, const QString &b)
    {
        const auto units = [](const QString &s) {
            return std::u16string_view(reinterpret_cast<const char16_t *>(s.constData()), size_t(s.size()));
        };
        return units(a) < units(b);
    }

    // In the order first seen.
    QList<StockSummaryRow> m_rows;
    QStringList m_keys;
    ByteKeys m_index; // numbered as m_rows
};

// A journal row as the summary counts it: before the period it adds its
// net to the opening, in it to the in and out columns, each side signed as
// its kind books it (a return counts negative in the columns of what it
// returns); a missing amount counts 0.
struct JournalMovement {
    enum class When { Neither, Before, During };
    enum class Kind { Other, PurchaseReturn, SalesReturn };
    When when = When::Neither;
    Kind kind = Kind::Other;
    Money inQty, inSum, outQty, outSum;

    // Into a StockSummaryRow or JournalSums.
    template <typename Sums>
    void addTo(Sums &r) const
    {
        const bool inReturned = kind == Kind::PurchaseReturn, outReturned = kind == Kind::SalesReturn;
        if (when == When::Before) {
            if (inReturned) {
                r.firstQty += -inQty - outQty;
                r.firstSum += -inSum - outSum;
            } else if (outReturned) {
                r.firstQty += inQty + outQty;
                r.firstSum += inSum + outSum;
            } else {
                r.firstQty += inQty - outQty;
                r.firstSum += inSum - outSum;
            }
        } else if (when == When::During) {
            r.inQty += inReturned ? -inQty : inQty;
            r.inSum += inReturned ? -inSum : inSum;
            r.outQty += outReturned ? -outQty : outQty;
            r.outSum += outReturned ? -outSum : outSum;
        }
    }
};

// The journal's sums of one code as stored.
struct JournalSums {
    Money firstQty, firstSum, inQty, inSum, outQty, outSum;
};

// Adds the opening, in and out sums of `from` (a StockSummaryRow or
// JournalSums) to `to`.
template <typename Sums>
void addMovementSums(StockSummaryRow &to, const Sums &from)
{
    to.firstQty += from.firstQty;
    to.firstSum += from.firstSum;
    to.inQty += from.inQty;
    to.inSum += from.inSum;
    to.outQty += from.outQty;
    to.outSum += from.outSum;
}

// SQLite's part of the summary from the journal: the rows up to the
// period's end, read as they lie in the table and summed here per code as
// stored, then handed to the items in the codes' order. SQLite worked the
// signed sums out row by row in its own code: three CASEs per amount took it
// twice as long as the rows' plain sums, a pass per date range another scan
// of an index. Walking an index in code order fetches each row from another
// page of the table (the rows lie as they were booked, by date): a plain
// scan of 100,000 rows took less than half as long.
// Each amount is read exact (a float rounded to four decimals as read) and
// summed exact.
void sumSqliteJournal(Database &db, const StockFilter &f, SummaryItems &items)
{
    const Dialect &d = db.dialect();
    Conditions c(d);
    // "+": not through the index on Dates (see above); the whole journal
    // up to the end is read in most summaries anyway.
    c.add(QStringLiteral("+Dates < ?"), {dayStart(f.to.addDays(1))});
    addCounted(c);
    addItemFilters(c, d, f, QStringLiteral("Itemcode"), QStringLiteral("ShopNo"), QStringLiteral("StorageNo"));
    // The second column: 1 in the period, 0 before it, NULL for neither (as
    // the date conditions would take the row with no start). The column's
    // stored dates are never number-like texts (it turns those into
    // numbers), so comparing them without its numeric affinity ("+")
    // answers the same, without SQLite trying the bound text as a number on
    // every row; so for the end above.
    QVariantList values{dayStart(f.from)};
    values << c.values();
    SqlQuery q(db, QStringLiteral("SELECT Itemcode, +Dates >= ?, OpType, InQty, InCostSum, OutQty, OutCostSum "
                                  "FROM tGsInOutDlt%1")
                       .arg(c.where()));
    q.exec(values);
    SqliteRows rest(q.raw());
    if (!q.next())
        return;
    const QByteArray inReturn = optype::purchaseReturn().toUtf8(), outReturn = optype::salesReturn().toUtf8();
    const auto kindOf = [&](QByteArrayView opType) {
        return opType == inReturn    ? JournalMovement::Kind::PurchaseReturn
               : opType == outReturn ? JournalMovement::Kind::SalesReturn
                                     : JournalMovement::Kind::Other;
    };
    // The sums per code as stored, found by its bytes.
    ByteKeys codes;
    std::vector<JournalSums> sums; // numbered as the codes
    const auto take = [&](QByteArrayView rowCode, JournalMovement &m) {
        qsizetype at = codes.find(rowCode);
        if (at < 0) {
            at = codes.add(rowCode);
            sums.emplace_back();
        }
        m.addTo(sums[size_t(at)]);
    };
    const auto fromDriver = [&] {
        JournalMovement m;
        const QVariant during = q.value(1);
        m.when = during.isNull() ? JournalMovement::When::Neither
                 : during.toLongLong() ? JournalMovement::When::During
                                       : JournalMovement::When::Before;
        m.kind = kindOf(q.value(2).toString().toUtf8());
        m.inQty = moneyOf(q.value(3));
        m.inSum = moneyOf(q.value(4));
        m.outQty = moneyOf(q.value(5));
        m.outSum = moneyOf(q.value(6));
        take(q.value(0).toString().toUtf8(), m);
    };
    // In the codes' byte order, as SQLite orders them: the items mostly
    // come in their keys' order, and the first code of a key names it.
    const auto handOver = [&] {
        const std::vector<qsizetype> order = lexicalOrder<uchar>(
            codes.size(),
            [&](qsizetype i) {
                const QByteArrayView code = codes.bytes(i);
                return std::pair(reinterpret_cast<const uchar *>(code.data()), code.size());
            },
            [&](qsizetype a, qsizetype b) { return codes.bytes(a) < codes.bytes(b); });
        items.reserve(codes.size());
        for (const qsizetype i : order)
            addMovementSums(items.of(codes.bytes(i)), sums[size_t(i)]);
    };
    fromDriver();
    if (!rest.isValid()) {
        while (q.next())
            fromDriver();
        handOver();
        return;
    }
    // The amounts are mostly whole numbers or floats: read without a
    // QVariant where they are whole.
    const auto amount = [&rest](int column) {
        const std::optional<qint64> whole = rest.integer(column);
        return whole && std::abs(*whole) <= Money::MaxStorableRaw / Money::Unit ? Money::fromUnits(*whole)
                                                                                : moneyOf(rest.value(column));
    };
    while (rest.next()) {
        JournalMovement m;
        const std::optional<qint64> during = rest.integer(1);
        m.when = !during ? JournalMovement::When::Neither
                 : *during ? JournalMovement::When::During
                           : JournalMovement::When::Before;
        m.kind = kindOf(rest.text(2));
        m.inQty = amount(3);
        m.inSum = amount(4);
        m.outQty = amount(5);
        m.outSum = amount(6);
        take(rest.text(0), m);
    }
    handOver();
}

bool unnamed(const StockSummaryRow &r)
{
    return r.itemName.isEmpty() && r.unitCode.isEmpty() && r.model.isEmpty();
}

// The text of a column whose cells mostly repeat the last row's (a unit,
// a model): PostgreSQL's last text is shared when the bytes are the same,
// not made again.
class RepeatedText {
public:
    QString of(const Cells &row, int column)
    {
        if (!row.pg)
            return row.text(column);
        const QByteArrayView bytes = row.pg->text(row.row, column);
        if (!m_made || bytes != QByteArrayView(m_bytes)) {
            m_text = row.pg->string(row.row, column);
            m_bytes.assign(bytes.data(), size_t(bytes.size()));
            m_made = true;
        }
        return m_text;
    }

private:
    QString m_text;
    std::string m_bytes;
    bool m_made = false;
};

// The materials the filter allows, read once, as they are stored: joining
// them to the sums in the statement cost a look-up and a sort per item.
PgRead materialsRead(const Database &db, const StockFilter &f)
{
    Conditions c(db.dialect());
    addMaterialFilters(c, db.dialect(), f, QStringLiteral("ItemCode"));
    return {QStringLiteral("SELECT ItemCode, ItemName, UnitCode, Model FROM tMaterial%1").arg(c.where()), c.values()};
}

// Names the items from their materials' rows, matched by the code rule:
// the first material with a text names an item.
class ItemNaming {
public:
    explicit ItemNaming(SummaryItems &items) : m_items(items) {}
    void add(const Cells &row)
    {
        StockSummaryRow *item = m_items.find(row.bytes(0));
        if (!item || !unnamed(*item))
            return;
        item->itemName = row.text(1);
        item->unitCode = m_unit.of(row, 2);
        item->model = m_model.of(row, 3);
    }

private:
    SummaryItems &m_items;
    RepeatedText m_unit, m_model;
};

void addOpening(SummaryItems &items, const Cells &row)
{
    StockSummaryRow &r = items.of(row.bytes(0));
    r.firstQty += row.decimal(1);
    r.firstSum += row.decimal(2);
}

// A row of PostgreSQL's journal sums (see serverJournalRead).
void addServerJournal(SummaryItems &items, const Cells &row)
{
    addMovementSums(items.of(row.bytes(0)), JournalSums{row.amount(1), row.amount(2), row.amount(3),
                                                             row.amount(4), row.amount(5), row.amount(6)});
}

// PostgreSQL hashes the journal's groups, as in a plain GROUP BY. Left to
// choose, it may instead sort each worker's partial groups and merge them
// (its estimates of the two ways lie within a percent of each other): a
// tenth slower over a year's journal. Workers are priced higher too: a
// journal of a hundred thousand rows took twice as long with one worker as
// without, a million rows still gain from them.
QList<std::pair<QString, QString>> serverJournalSettings()
{
    return {{QStringLiteral("enable_gathermerge"), QStringLiteral("off")},
            {QStringLiteral("parallel_setup_cost"), QStringLiteral("10000")}};
}

// PostgreSQL: the opening stock, the journal and the materials sent at
// once, each read's rows counted while the server runs the next (the
// opening's while it sums the journal, the journal's while it reads the
// materials). False where the session reads one by one.
bool readServerSummary(Database &db, const StockFilter &f, SummaryItems &items)
{
    ItemNaming naming(items);
    return readRowsInTurn(
        db, {openingRead(db, f), serverJournalRead(db, f), materialsRead(db, f)},
        [&](int read, const PgRows &rows) {
            if (read < 2)
                items.reserve(rows.rowCount());
            for (int r = 0; r < rows.rowCount(); ++r) {
                const Cells row{&rows, nullptr, r, true};
                if (read == 0)
                    addOpening(items, row);
                else if (read == 1)
                    addServerJournal(items, row);
                else
                    naming.add(row);
            }
        },
        serverJournalSettings());
}

// The summary read by one statement after the other: the journal, the
// opening stock, then the materials' names.
void readSummaryInSteps(Database &db, const StockFilter &f, SummaryItems &items)
{
    if (db.dialect().isSQLite()) {
        sumSqliteJournal(db, f, items);
    } else {
        // The settings are given back once the rows have been read.
        std::vector<std::unique_ptr<SessionSetting>> settings;
        for (const auto &[name, value] : serverJournalSettings())
            settings.push_back(std::make_unique<SessionSetting>(db, name, value));
        readEach(db, serverJournalRead(db, f), [&](const Cells &row) {
            if (row.pg && row.row == 0)
                items.reserve(row.pg->rowCount());
            addServerJournal(items, row);
        });
    }
    readEach(db, openingRead(db, f), [&](const Cells &row) { addOpening(items, row); });
    if (items.isEmpty())
        return;
    ItemNaming naming(items);
    readEach(db, materialsRead(db, f), [&](const Cells &row) { naming.add(row); });
}

} // namespace

QList<StockSummaryRow> StockMovementReport::summary(const StockFilter &f)
{
    if (isReversedPeriod(f.from, f.to))
        return {};
    SummaryItems items;
    if (m_db.dialect().isSQLite() || !readServerSummary(m_db, f, items))
        readSummaryInSteps(m_db, f, items);
    QList<StockSummaryRow> rows = items.inKeyOrder();
    for (StockSummaryRow &r : rows) {
        r.stkQty = r.firstQty + r.inQty - r.outQty;
        r.stkSum = r.firstSum + r.inSum - r.outSum;
    }
    return rows;
}

QList<StockDetailRow> StockMovementReport::detail(const StockFilter &f)
{
    if (isReversedPeriod(f.from, f.to))
        return {};
    const std::map<QString, Balance> open = openings(m_db, f);
    const Dialect &d = m_db.dialect();
    Conditions c(d);
    c.addDays(QStringLiteral("Dates"), f.from, f.to);
    addCounted(c);
    addItemFilters(c, d, f, QStringLiteral("Itemcode"), QStringLiteral("ShopNo"), QStringLiteral("StorageNo"));
    SqlQuery q(m_db, QStringLiteral("SELECT Itemcode, OpType, Dates, billNo, %1, Inprice, %2, %3, Outprice, %4, Brief "
                                    "FROM tGsInOutDlt%5 ORDER BY Itemcode, Dates, ID")
                         .arg(inQty(), inValue(), outQty(), outValue(), c.where()));
    q.exec(c.values());
    std::map<QString, QList<StockDetailRow>> moves;
    while (q.next()) {
        StockDetailRow r;
        r.itemCode = q.value(0).toString().trimmed();
        r.opType = q.value(1).toString();
        const QVariant when = q.value(2);
        r.dates = when.typeId() == QMetaType::QString
                      ? QDateTime::fromString(when.toString().replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate)
                      : when.toDateTime();
        r.billNo = q.value(3).toString();
        r.inQty = moneyOf(q.value(4));
        r.inPrice = moneyOf(q.value(5));
        r.inSum = moneyOf(q.value(6));
        r.outQty = moneyOf(q.value(7));
        r.outPrice = moneyOf(q.value(8));
        r.outSum = moneyOf(q.value(9));
        r.brief = q.value(10).toString();
        moves[foldCodeCase(r.itemCode)] << r;
    }
    std::map<QString, QString> items;
    for (const auto &[key, b] : open)
        items[key] = b.itemCode;
    for (const auto &[key, list] : moves)
        items.emplace(key, list.first().itemCode);

    QList<StockDetailRow> rows;
    for (const auto &[key, code] : items) {
        Balance b;
        if (auto o = open.find(key); o != open.end())
            b = o->second;
        StockDetailRow first;
        first.itemCode = code;
        first.opType = openingWord();
        first.dates = QDateTime(f.from, QTime(0, 0));
        first.stkQty = b.qty;
        first.stkSum = b.sum;
        rows << first;
        Money qty = b.qty, sum = b.sum;
        if (auto m = moves.find(key); m != moves.end()) {
            for (StockDetailRow r : m->second) {
                qty = qty + r.inQty - r.outQty;
                sum = sum + r.inSum - r.outSum;
                r.stkQty = qty;
                r.stkSum = sum;
                rows << r;
            }
        }
        StockDetailRow last;
        last.itemCode = code;
        last.opType = closingWord();
        last.dates = QDateTime(f.to, QTime(0, 0));
        last.stkQty = qty;
        last.stkSum = sum;
        rows << last;
    }
    return rows;
}

StockSummaryRow StockMovementReport::totals(const QList<StockSummaryRow> &rows)
{
    StockSummaryRow t;
    for (const StockSummaryRow &r : rows) {
        addMovementSums(t, r);
        t.stkQty += r.stkQty;
        t.stkSum += r.stkSum;
    }
    return t;
}

} // namespace qz
