#pragma once

// Small fixtures shared by the stock tests: an account set on one engine
// with two materials and two warehouses, documents of every kind, and
// readers for the stock rows and the journal.

#include "app/stock/StockDocKind.h"
#include "app/stock/StockDocumentService.h"
#include "app/stock/StockLedger.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QSqlQuery>
#include <QtTest>
#include <optional>

namespace qz::test {

inline Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// A value without trailing zeros ("2.5", "130", "-22"): short for QCOMPARE.
inline QString plain(Money v)
{
    QString t = v.toString();
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

// One row per engine, named after it.
inline void addEngineRows()
{
    addEngineColumn();
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

inline QDate fixedDay()
{
    return QDate(2024, 1, 5);
}

struct StockFixture {
    explicit StockFixture(const QString &engine, const QString &shop = QStringLiteral("S1"))
        : scratch(engine, true), db(scratch.db()), context{shop, [] { return fixedDay(); }}
    {
        for (const auto &[code, name] : {std::pair{"M1", "机油"}, std::pair{"M2", "滤芯"}})
            db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) "
                                   "VALUES (?,?,?,?,?)"),
                    {QString::fromLatin1(code), QString::fromUtf8(name), QStringLiteral("个"), m("50").toVariant(),
                     m("9").toVariant()});
        for (const char *w : {"W1", "W2"})
            db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES (?,?)"),
                    {QString::fromLatin1(w), QStringLiteral("仓库") + QString::fromLatin1(w)});
    }

    void setStock(const QString &item, const QString &wh, Money qty, Money cost, const QString &shop = QStringLiteral("S1"))
    {
        db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                               "VALUES (?,?,?,?,?,?,?)"),
                {item, wh, wh, shop, item, qty.toVariant(), cost.toVariant()});
    }

    std::optional<StockBalance> stock(const QString &item, const QString &wh, const QString &shop = QStringLiteral("S1"))
    {
        return StockLedger(db, shop).balance(item, wh, shop);
    }

    // "qty@cost" of a row, or "-" when it is missing: compact for QCOMPARE.
    QString stockText(const QString &item, const QString &wh, const QString &shop = QStringLiteral("S1"))
    {
        auto b = stock(item, wh, shop);
        return b ? b->qty.toFixed(4) + QLatin1Char('@') + b->costPrice.toFixed(2) : QStringLiteral("-");
    }

    int count(const QString &table, const QString &billNo = QString())
    {
        if (billNo.isNull())
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillNo = ?").arg(table), {billNo}).toInt();
    }

    // Every row of the stock table as text, to compare before and after.
    QStringList stockSnapshot()
    {
        QStringList out;
        SqlQuery q(db, QStringLiteral("SELECT ItemCode, StorageNo, ShopNo, Qty, CostPrice FROM t_Stock "
                                      "ORDER BY ItemCode, StorageNo, ShopNo"));
        q.exec();
        while (q.next())
            out << QStringLiteral("%1/%2/%3 %4@%5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            Money::fromVariant(q.value(3)).toString(), Money::fromVariant(q.value(4)).toString());
        return out;
    }

    // Row counts of every document table and the journal.
    QString tableCounts()
    {
        QStringList out;
        for (const StockDocKind *k : StockDocKind::all()) {
            out << QString::number(count(k->headTable)) << QString::number(count(k->lineTable));
            if (!k->paymentTable.isEmpty())
                out << QString::number(count(k->paymentTable));
        }
        out << QString::number(count(QStringLiteral("tGsInOutDlt")));
        return out.join(QLatin1Char(','));
    }

    ScratchDatabase scratch;
    Database &db;
    DocumentContext context;
};

// A line of material `code`: quantity, unit cost and (sales) unit price.
struct LineDef {
    QString code;
    Money qty;
    Money cost;
    Money price = Money();
};

// A new document of a kind in warehouse W1 (a transfer: W1 to W2), with
// the fields its editor would hold.
inline StockDocument makeDocument(const StockDocKind &kind, const QList<LineDef> &lines)
{
    StockDocument doc;
    doc.head.set(QStringLiteral("BillNo"), newBillNo());
    doc.head.set(QStringLiteral("BillDate"), QDate(2024, 1, 4));
    doc.head.set(QStringLiteral("Charger"), QStringLiteral("张三"));
    doc.head.set(QStringLiteral("SName"), QStringLiteral("供应商甲"));
    doc.head.set(QStringLiteral("CName"), QStringLiteral("客户乙"));
    doc.head.set(QStringLiteral("Payed"), Money().toVariant());
    doc.storageNo = QStringLiteral("W1");
    doc.storageName = QStringLiteral("仓库W1");
    if (kind.twoWarehouses) {
        doc.storageNo2 = QStringLiteral("W2");
        doc.storageName2 = QStringLiteral("仓库W2");
    }
    Money total;
    for (const LineDef &s : lines) {
        DocumentRecord line;
        line.set(QStringLiteral("ItemCode"), s.code);
        line.set(QStringLiteral("ItemName"), s.code + QStringLiteral("名"));
        line.set(QStringLiteral("UnitCode"), QStringLiteral("个"));
        line.set(QStringLiteral("Qty"), s.qty.toVariant());
        line.set(QStringLiteral("CostPrice"), s.cost.toVariant());
        Money amount = s.qty.mul(s.cost);
        if (&kind == &StockDocKind::salesOut() || &kind == &StockDocKind::salesReturn()) {
            line.set(QStringLiteral("Price"), s.price.toVariant());
            amount = s.qty.mul(s.price);
        }
        line.set(QStringLiteral("Amount"), amount.toVariant());
        total += amount;
        doc.lines << line;
    }
    doc.head.set(QStringLiteral("TotalAmount"), total.toVariant());
    return doc;
}

// The same document as a save stored it, ready to be saved again: the
// editor keeps the number and head ID the save handed back.
inline StockDocument storedAs(StockDocument doc, const DocumentSaveResult &saved)
{
    doc.openBillNo = saved.billNo;
    doc.openHeadId = saved.headId;
    doc.head.set(QStringLiteral("BillNo"), saved.billNo);
    return doc;
}

} // namespace qz::test
