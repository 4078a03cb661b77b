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
#include <map>
#include <numeric>
#include <optional>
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

// The net quantity or value a journal row adds to the stock: in less out
// (neither NULL), each signed as its kind books it; NULL for a row
// `skipWhen` names.
static QString netColumn(const QString &in, const QString &out, const QString &skipWhen)
{
    return QStringLiteral("CASE WHEN %1 THEN NULL WHEN OpType = %2 THEN -%3 - %4 WHEN OpType = %5 THEN %3 + %4 "
                          "ELSE %3 - %4 END")
        .arg(skipWhen, quoted(optype::purchaseReturn()), in, out, quoted(optype::salesReturn()));
}

// A signed in or out column of a journal row; NULL for a row `skipWhen` names.
static QString periodColumn(const QString &column, const QString &returnWord, const QString &skipWhen)
{
    return QStringLiteral("CASE WHEN %1 THEN NULL WHEN OpType = %2 THEN -%3 ELSE %3 END")
        .arg(skipWhen, quoted(returnWord), column);
}

// A statement with its values.
struct Read {
    QString sql;
    QVariantList values;
};

// The journal's part of the summary, a row per item code as stored: code,
// the movements before the period (qty, value), then those in it (in qty,
// in value, out qty, out value). PostgreSQL scans the journal once and
// splits the movements by date in the sums; SQLite reads each date range
// through the index on Dates, so two range passes cost it less (each pass
// leaves the other's columns 0).
// PostgreSQL spends most of this in NUMERIC sums: there each sum is taken
// in exact ten-thousandths (the columns' scale) as BIGINT, several times
// cheaper, and the caller reads raw amounts back.
static QList<Read> journalReads(Database &db, const StockFilter &f)
{
    const Dialect &d = db.dialect();
    const bool raw = !d.isSQLite();
    // Summed by the session's 64-bit sum where it has one; SUM takes BIGINT
    // to NUMERIC, and its total goes back to BIGINT, so the caller reads
    // whole numbers, not NUMERIC text.
    const QString bigintSum = raw ? db.bigintSum() : QString();
    const auto total = [&](const QString &e) {
        // SQLite's sums are rounded to four decimals as they are read
        // (Money::fromVariant); its ROUND writes every value out as text.
        if (!raw)
            return QStringLiteral("SUM(%1)").arg(e);
        return bigintSum.isEmpty() ? QStringLiteral("CAST(SUM(%1) AS BIGINT)").arg(e)
                                   : QStringLiteral("%1(%2)").arg(bigintSum, e);
    };
    const auto journalPass = [&](Conditions &c, const QString &skipBefore, const QString &skipDuring) {
        addCounted(c);
        addItemFilters(c, d, f, QStringLiteral("Itemcode"), QStringLiteral("ShopNo"), QStringLiteral("StorageNo"));
        const auto nothing = [](const QString &skip) { return skip == QLatin1String("TRUE"); };
        // Raw amounts are converted once per column, so the signs are
        // worked out in BIGINT too.
        const auto field = [raw](const QString &name) {
            return raw ? QStringLiteral("CAST(COALESCE(%1, 0) * %2 AS BIGINT)").arg(name).arg(Money::Unit) : name;
        };
        // The net columns take both sides of a row: a missing one is none.
        const auto present = [raw](const QString &e) { return raw ? e : QStringLiteral("COALESCE(%1, 0)").arg(e); };
        const auto column = [&](const QString &skip, const QString &e) {
            return nothing(skip) ? QStringLiteral("0") : total(e);
        };
        const QString inWord = optype::purchaseReturn(), outWord = optype::salesReturn();
        const QString inQty = field(QStringLiteral("InQty")), inSum = field(QStringLiteral("InCostSum"));
        const QString outQty = field(QStringLiteral("OutQty")), outSum = field(QStringLiteral("OutCostSum"));
        return QStringLiteral("SELECT Itemcode, %1, %2, %3, %4, %5, %6 FROM tGsInOutDlt%7 GROUP BY Itemcode")
            .arg(column(skipBefore, netColumn(present(inQty), present(outQty), skipBefore)),
                 column(skipBefore, netColumn(present(inSum), present(outSum), skipBefore)),
                 column(skipDuring, periodColumn(inQty, inWord, skipDuring)),
                 column(skipDuring, periodColumn(inSum, inWord, skipDuring)),
                 column(skipDuring, periodColumn(outQty, outWord, skipDuring)),
                 column(skipDuring, periodColumn(outSum, outWord, skipDuring)), c.where());
    };
    const QVariant start = dayStart(f.from);
    if (raw) {
        Conditions upToEnd(d);
        upToEnd.add(QStringLiteral("Dates < ?"), {dayStart(f.to.addDays(1))});
        Read pass;
        pass.sql = journalPass(upToEnd, QStringLiteral("Dates >= ?"), QStringLiteral("Dates < ?"));
        for (int i = 0; i < 6; ++i)
            pass.values << start;
        pass.values << upToEnd.values();
        return {pass};
    }
    Conditions before(d);
    before.add(QStringLiteral("Dates < ?"), {start});
    Read beforePass{journalPass(before, QStringLiteral("1 = 0"), QStringLiteral("TRUE")), before.values()};
    Conditions during(d);
    during.addDays(QStringLiteral("Dates"), f.from, f.to);
    Read duringPass{journalPass(during, QStringLiteral("TRUE"), QStringLiteral("1 = 0")), during.values()};
    return {beforePass, duringPass};
}

// The opening stock's rows (code, qty, value), summed by the caller: the
// rows are about as many as the items, and summing them there costs less
// than the engine's grouping. PostgreSQL's amounts in ten-thousandths.
static Read openingRead(const Database &db, const StockFilter &f)
{
    const Dialect &d = db.dialect();
    Conditions c(d);
    addItemFilters(c, d, f, QStringLiteral("ItemCode"), QStringLiteral("Shopno"), QStringLiteral("StorageNo"));
    const auto amount = [&d](const char *column) {
        return d.isSQLite() ? QStringLiteral("COALESCE(%1, 0)").arg(QLatin1String(column))
                            : QStringLiteral("CAST(COALESCE(%1, 0) * %2 AS BIGINT)").arg(QLatin1String(column)).arg(Money::Unit);
    };
    return {QStringLiteral("SELECT ItemCode, %1, %2 FROM t_FirstIn%3").arg(amount("Qty"), amount("Amount"), c.where()),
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
void readEach(Database &db, const Read &read, Take take)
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

// The summary's items, one per code key, in the keys' order. Rows that
// come in that order (as the statement gives them) are merged with the
// last item; should one come out of order (a code with spaces before or
// inside it), the items are found by key from then on and sorted at the end.
class SummaryItems {
public:
    // The item of a code as stored; the first code seen names it.
    StockSummaryRow &of(const QString &code)
    {
        QString key = foldCodeCase(code);
        if (m_ordered) {
            if (!m_keys.isEmpty() && key == m_keys.constLast())
                return m_rows.last();
            if (m_keys.isEmpty() || m_keys.constLast() < key)
                return added(code, std::move(key));
            m_ordered = false;
            for (qsizetype i = 0; i < m_keys.size(); ++i)
                m_rowOf.insert(m_keys.at(i), i);
        }
        const auto found = m_rowOf.constFind(key);
        if (found != m_rowOf.cend())
            return m_rows[*found];
        m_rowOf.insert(key, m_rows.size());
        return added(code, std::move(key));
    }
    StockSummaryRow *find(const QString &key)
    {
        if (m_ordered) {
            const auto at = std::lower_bound(m_keys.cbegin(), m_keys.cend(), key);
            return at != m_keys.cend() && *at == key ? &m_rows[at - m_keys.cbegin()] : nullptr;
        }
        const auto found = m_rowOf.constFind(key);
        return found == m_rowOf.cend() ? nullptr : &m_rows[*found];
    }
    const QList<StockSummaryRow> &rows() const { return m_rows; }
    QList<StockSummaryRow> inKeyOrder()
    {
        if (m_ordered)
            return std::move(m_rows);
        std::vector<qsizetype> order(size_t(m_rows.size()));
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) { return m_keys.at(a) < m_keys.at(b); });
        QList<StockSummaryRow> out;
        out.reserve(m_rows.size());
        for (const qsizetype i : order)
            out << std::move(m_rows[i]);
        return out;
    }

private:
    StockSummaryRow &added(const QString &code, QString &&key)
    {
        m_keys << std::move(key);
        StockSummaryRow &r = m_rows.emplaceBack();
        r.itemCode = code;
        return r;
    }

    QList<StockSummaryRow> m_rows;
    QStringList m_keys;
    bool m_ordered = true;
    QHash<QString, qsizetype> m_rowOf; // once out of order
};

bool unnamed(const StockSummaryRow &r)
{
    return r.itemName.isEmpty() && r.unitCode.isEmpty() && r.model.isEmpty();
}

// Names the items from their materials, matched by the code rule. The
// materials the filter allows are read once, as they are stored: joining
// them to the sums in the statement cost a look-up and a sort per item.
void nameItems(Database &db, SummaryItems &items, const StockFilter &f)
{
    if (items.rows().isEmpty())
        return;
    Conditions c(db.dialect());
    addMaterialFilters(c, db.dialect(), f, QStringLiteral("ItemCode"));
    readEach(db, {QStringLiteral("SELECT ItemCode, ItemName, UnitCode, Model FROM tMaterial%1").arg(c.where()), c.values()},
             [&](const Cells &row) {
                 StockSummaryRow *item = items.find(foldCodeCase(row.text(0).trimmed()));
                 if (!item || !unnamed(*item))
                     return;
                 item->itemName = row.text(1);
                 item->unitCode = row.text(2);
                 item->model = row.text(3);
             });
}

} // namespace

QList<StockSummaryRow> StockMovementReport::summary(const StockFilter &f)
{
    if (isReversedPeriod(f.from, f.to))
        return {};
    SummaryItems items;
    {
        // PostgreSQL hashes the journal's groups, as in a plain GROUP BY.
        // Left to choose, it may instead sort each worker's partial groups
        // and merge them (its estimates of the two ways lie within a
        // percent of each other): a tenth slower over a year's journal. The
        // setting is given back once the rows have been read.
        // Workers are priced higher too: a journal of a hundred thousand
        // rows took twice as long with one worker as without, a million
        // rows still gain from them.
        const QList<Read> journal = journalReads(m_db, f);
        SessionSetting hashGroups(m_db, QStringLiteral("enable_gathermerge"), QStringLiteral("off"));
        SessionSetting dearerWorkers(m_db, QStringLiteral("parallel_setup_cost"), QStringLiteral("10000"));
        for (const Read &pass : journal)
            readEach(m_db, pass, [&](const Cells &row) {
                StockSummaryRow &r = items.of(row.text(0).trimmed());
                r.firstQty += row.amount(1);
                r.firstSum += row.amount(2);
                r.inQty += row.amount(3);
                r.inSum += row.amount(4);
                r.outQty += row.amount(5);
                r.outSum += row.amount(6);
            });
    }
    readEach(m_db, openingRead(m_db, f), [&](const Cells &row) {
        StockSummaryRow &r = items.of(row.text(0).trimmed());
        r.firstQty += row.amount(1);
        r.firstSum += row.amount(2);
    });
    nameItems(m_db, items, f);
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
        t.firstQty += r.firstQty;
        t.firstSum += r.firstSum;
        t.inQty += r.inQty;
        t.inSum += r.inSum;
        t.outQty += r.outQty;
        t.outSum += r.outSum;
        t.stkQty += r.stkQty;
        t.stkSum += r.stkSum;
    }
    return t;
}

} // namespace qz
