#include "app/finance/StockMovementReport.h"

#include "app/finance/Period.h"
#include "app/stock/StockJournal.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"

#include <functional>
#include <map>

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
// they return, so they count negative there.
QString signedColumn(const QString &column, const QString &returnWord)
{
    return QStringLiteral("CASE WHEN OpType = %1 THEN -%2 ELSE %2 END").arg(quoted(returnWord), column);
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

// The item, category, shop and warehouse conditions of a table.
void addItemFilters(Conditions &c, const Dialect &d, const StockFilter &f, const QString &itemColumn,
                    const QString &shopColumn, const QString &storageColumn)
{
    if (!f.itemCode.trimmed().isEmpty()) {
        c.add(d.equalsNoCase(itemColumn, QStringLiteral("?")), {f.itemCode.trimmed()});
    } else if (!f.sortKey.trimmed().isEmpty()) {
        c.add(QStringLiteral("%1 IN (SELECT %2 FROM tMaterial WHERE SortKey LIKE ? ESCAPE '\\')")
                  .arg(d.codeKey(itemColumn), d.codeKey(QStringLiteral("ItemCode"))),
              {Dialect::prefixPattern(f.sortKey.trimmed())});
    }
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

struct Material {
    QString name, unit, model;
};

} // namespace

// Per item (by its code key): the opening balance at the start of the
// period (t_FirstIn and the movements before it).
static std::map<QString, Balance> openings(Database &db, const StockFilter &f,
                                           std::map<QString, StockSummaryRow> *periodRows)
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
    // The movements before the period (into the opening) and those in it,
    // each summed per item with plain sums: two passes over date ranges cost
    // less than conditional sums in one.
    const auto sums = [&](bool inPeriod, const std::function<void(const QString &, Money, Money, Money, Money)> &take) {
        Conditions c(d);
        if (inPeriod)
            c.addDays(QStringLiteral("Dates"), f.from, f.to);
        else
            c.add(QStringLiteral("Dates < ?"), {dayStart(f.from)});
        addCounted(c);
        addItemFilters(c, d, f, QStringLiteral("Itemcode"), QStringLiteral("ShopNo"), QStringLiteral("StorageNo"));
        const auto sum = [](const QString &e) { return Dialect::money(QStringLiteral("SUM(%1)").arg(e)); };
        SqlQuery q(db, QStringLiteral("SELECT Itemcode, %1, %2, %3, %4 FROM tGsInOutDlt%5 GROUP BY Itemcode")
                           .arg(sum(inQty()), sum(inValue()), sum(outQty()), sum(outValue()), c.where()));
        q.exec(c.values());
        while (q.next())
            take(q.value(0).toString().trimmed(), moneyOf(q.value(1)), moneyOf(q.value(2)), moneyOf(q.value(3)),
                 moneyOf(q.value(4)));
    };
    const auto balanceOf = [&](const QString &code) -> Balance & {
        Balance &b = out[foldCodeCase(code)];
        if (b.itemCode.isEmpty())
            b.itemCode = code;
        return b;
    };
    sums(false, [&](const QString &code, Money inQ, Money inS, Money outQ, Money outS) {
        Balance &b = balanceOf(code);
        b.qty += inQ - outQ;
        b.sum += inS - outS;
    });
    if (periodRows)
        sums(true, [&](const QString &code, Money inQ, Money inS, Money outQ, Money outS) {
            balanceOf(code);
            StockSummaryRow &r = (*periodRows)[foldCodeCase(code)];
            r.inQty += inQ;
            r.inSum += inS;
            r.outQty += outQ;
            r.outSum += outS;
        });
    return out;
}

static std::map<QString, Material> materials(Database &db)
{
    std::map<QString, Material> out;
    SqlQuery q(db, QStringLiteral("SELECT ItemCode, ItemName, UnitCode, Model FROM tMaterial"));
    q.exec();
    while (q.next())
        out[foldCodeCase(q.value(0).toString().trimmed())] =
            Material{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return out;
}

QList<StockSummaryRow> StockMovementReport::summary(const StockFilter &f)
{
    std::map<QString, StockSummaryRow> period;
    const std::map<QString, Balance> open = openings(m_db, f, &period);
    const std::map<QString, Material> names = materials(m_db);
    QList<StockSummaryRow> rows;
    for (const auto &[key, b] : open) {
        StockSummaryRow r = period[key];
        r.itemCode = b.itemCode;
        if (auto m = names.find(key); m != names.end()) {
            r.itemName = m->second.name;
            r.unitCode = m->second.unit;
            r.model = m->second.model;
        }
        r.firstQty = b.qty;
        r.firstSum = b.sum;
        r.stkQty = r.firstQty + r.inQty - r.outQty;
        r.stkSum = r.firstSum + r.inSum - r.outSum;
        rows << r;
    }
    return rows;
}

QList<StockDetailRow> StockMovementReport::detail(const StockFilter &f)
{
    const std::map<QString, Balance> open = openings(m_db, f, nullptr);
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
