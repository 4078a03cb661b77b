#include "app/documents/DocumentHead.h"
#include "app/stock/StockDocumentService.h"
#include "app/documents/DocumentError.h"
#include "app/stock/StockError.h"
#include "app/stock/StockJournal.h"
#include "platform/CodeRule.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>
#include <map>

using namespace qz;
using namespace qz::test;

namespace {

// Where the stock rows and the journal disagree: for every stock key (by
// the code rule) the stored quantity against the sum of the journal rows
// that moved stock. Empty when stock equals the journal.
QStringList stockAgainstJournal(StockFixture &f)
{
    std::map<QString, Money> stock, journal;
    auto keyOf = [](const QVariant &item, const QVariant &storage, const QVariant &shop) {
        return codeKey(item.toString()) + QLatin1Char('/') + codeKey(storage.toString()) + QLatin1Char('/')
               + codeKey(shop.toString());
    };
    SqlQuery s(f.db, QStringLiteral("SELECT ItemCode, StorageNo, ShopNo, Qty FROM t_Stock"));
    s.exec();
    while (s.next())
        stock[keyOf(s.value(0), s.value(1), s.value(2))] += Money::fromVariant(s.value(3));
    SqlQuery j(f.db, QStringLiteral("SELECT Itemcode, StorageNo, ShopNo, OpType, InQty, OutQty FROM tGsInOutDlt "
                                    "WHERE StockMoved = 1"));
    j.exec();
    while (j.next()) {
        const MovementType *t = movementType(j.value(3).toString());
        const Money qty = Money::fromVariant(t->side == MovementType::Side::In ? j.value(4) : j.value(5));
        const bool adds = t->rule == StockRule::In || (t->rule == StockRule::AddQty && t->sign > 0);
        journal[keyOf(j.value(0), j.value(1), j.value(2))] += adds ? qty : -qty;
    }
    QStringList out;
    for (const auto &[key, qty] : stock)
        if (qty != journal[key])
            out << QStringLiteral("%1 stock %2 journal %3").arg(key, qty.toString(), journal[key].toString());
    for (const auto &[key, qty] : journal)
        if (!stock.count(key) && !qty.isZero())
            out << QStringLiteral("%1 no stock row, journal %2").arg(key, qty.toString());
    return out;
}

// The stock rows, "code qty", sorted.
QStringList stockRows(StockFixture &f)
{
    QStringList out;
    SqlQuery q(f.db, QStringLiteral("SELECT ItemCode, Qty FROM t_Stock"));
    q.exec();
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + Money::fromVariant(q.value(1)).toFixed(2);
    out.sort();
    return out;
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// A purchase-in of codes with quantities that show which line moved what.
StockDocument purchase(const QList<QPair<QString, Money>> &lines)
{
    QList<LineDef> defs;
    for (const auto &[code, qty] : lines)
        defs << LineDef{code, qty, m("5.10")};
    return makeDocument(StockDocKind::purchaseIn(), defs);
}

} // namespace

// Codes and document numbers through the stock document save: one rule for
// "the same code" (ASCII letters fold, nothing else) in the ledger, the
// journal, the keys and the number check; codes stored trimmed.
class TestStockCodes : public QObject {
    Q_OBJECT
private slots:
    void codePairs_data();
    void linesDifferingOnlyInCase();
    void linesDifferingOnlyInCase_data() { codePairs_data(); }
    void resaveChangingOnlyCase();
    void resaveChangingOnlyCase_data() { codePairs_data(); }
    void codesStoredTrimmed_data();
    void codesStoredTrimmed();
    void numberInOtherCase_data();
    void numberInOtherCase();
    void otherShopByCodeRule_data();
    void otherShopByCodeRule();
};

// Two spellings of a code, and the stock rows they are: a full-width or
// accented letter in other case is another code, an ASCII one the same.
void TestStockCodes::codePairs_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("full-width")) << QStringLiteral("ａ01") << QStringLiteral("Ａ01") << false;
        engineRow(e, QStringLiteral("accented")) << QStringLiteral("é01") << QStringLiteral("É01") << false;
        engineRow(e, QStringLiteral("ascii")) << QStringLiteral("m01") << QStringLiteral("M01") << true;
    }
}

// One save with two lines whose codes differ only in case moves each code's
// row by its own line (or the one row by both), and the delete takes all back.
void TestStockCodes::linesDifferingOnlyInCase()
{
    QFETCH(QString, engine);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    const DocumentSaveResult saved = service.save(kind, purchase({{first, m("2.5")}, {second, m("3.25")}}));
    QCOMPARE(stockAgainstJournal(f), QStringList());
    QCOMPARE(stockRows(f), same ? QStringList{first + QStringLiteral(" 5.75")}
                                : sorted({first + QStringLiteral(" 2.50"), second + QStringLiteral(" 3.25")}));

    service.remove(kind, saved.billNo, saved.headId);
    QCOMPARE(stockAgainstJournal(f), QStringList());
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 0);

    // The material list keys its codes by the same rule: two codes, two materials.
    const QString insert = QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?) ON CONFLICT DO NOTHING");
    QCOMPARE(f.db.execCount(insert, {first, first}), 1);
    QCOMPARE(f.db.execCount(insert, {second, second}), same ? 0 : 1);
}

// A re-save whose only change is the case of a code takes back what the
// stored line booked and books the new code; the delete then takes that back.
void TestStockCodes::resaveChangingOnlyCase()
{
    QFETCH(QString, engine);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    const StockDocument doc = purchase({{first, m("2.5")}});
    const DocumentSaveResult saved = service.save(kind, doc);

    StockDocument changed = storedAs(purchase({{second, m("2.5")}}), saved);
    const DocumentSaveResult resaved = service.save(kind, changed);
    QCOMPARE(stockAgainstJournal(f), QStringList());
    QCOMPARE(stockRows(f), same ? QStringList{first + QStringLiteral(" 2.50")}
                                : sorted({first + QStringLiteral(" 0.00"), second + QStringLiteral(" 2.50")}));

    service.remove(kind, resaved.billNo, resaved.headId);
    QCOMPARE(stockAgainstJournal(f), QStringList());
    for (const QString &row : stockRows(f))
        QVERIFY2(row.endsWith(QLatin1String(" 0.00")), qPrintable(row));
}

void TestStockCodes::codesStoredTrimmed_data()
{
    addEngineRows();
}

// Heads and lines keep their codes trimmed (blanks and the ideographic
// blank U+3000), as the journal and the stock hold them: a join by code
// finds every line.
void TestStockCodes::codesStoredTrimmed()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocument doc = purchase({{QStringLiteral(" M1 "), m("1.5")}, {QStringLiteral("M2\u3000"), m("2")}});
    doc.head.set(QStringLiteral("SCode"), QStringLiteral("\u3000G01 "));
    doc.head.set(QStringLiteral("SName"), QStringLiteral("供应商甲"));
    const DocumentSaveResult saved = StockDocumentService(f.db, f.context).save(kind, doc);

    QCOMPARE(f.db.scalar(QStringLiteral("SELECT SCode FROM t_InMst")).toString(), QStringLiteral("G01"));
    SqlQuery lines(f.db, QStringLiteral("SELECT ItemCode FROM t_Indlt ORDER BY ItemIndex"));
    lines.exec();
    QStringList codes;
    while (lines.next())
        codes << lines.value(0).toString();
    QCOMPARE(codes, (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Indlt l JOIN tGsInOutDlt j "
                                        "ON j.billNo = l.BillNo AND j.Itemcode = l.ItemCode WHERE l.BillNo = ?"),
                         {saved.billNo})
                 .toInt(),
             2);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Indlt l JOIN t_Stock s ON s.ItemCode = l.ItemCode"))
                 .toInt(),
             2);
}

void TestStockCodes::numberInOtherCase_data()
{
    addEngineRows();
}

// A typed number that differs from a stored one only in ASCII case is that
// document: refused as a second one ("此单已存在!" naming the stored number),
// kept when its own editor retypes it, refused by the unique key, and
// stepped over by the numbering. A full-width spelling is another number.
void TestStockCodes::numberInOtherCase()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    StockDocument doc = purchase({{QStringLiteral("M1"), m("1.5")}});
    doc.head.set(QStringLiteral("BillNo"), QStringLiteral("GJ-A1"));
    const DocumentSaveResult saved = service.save(kind, doc);

    StockDocument other = purchase({{QStringLiteral("M2"), m("2")}});
    other.head.set(QStringLiteral("BillNo"), QStringLiteral("gj-a1"));
    try {
        service.save(kind, other);
        QFAIL("saved a second document under the same number");
    } catch (const DocumentError &e) {
        QCOMPARE(e.kind(), DocumentError::Kind::Exists);
        QCOMPARE(e.message(), QStringLiteral("此单已存在!"));
        QCOMPARE(e.billNo(), QStringLiteral("GJ-A1"));
    }
    QCOMPARE(f.count(kind.headTable), 1);
    QCOMPARE(storedHeadId(f.db, kind.headTable, QStringLiteral("gj-a1")).value_or(-1), saved.headId);
    QVERIFY_THROWS_EXCEPTION(DbError, f.db.exec(QStringLiteral("INSERT INTO t_InMst (BillNo) VALUES (?)"),
                                                {QStringLiteral("gJ-a1")}));

    // Its own editor retyping the number in lower case saves that document.
    StockDocument retyped = storedAs(doc, saved);
    retyped.head.set(QStringLiteral("BillNo"), QStringLiteral("gj-a1"));
    const DocumentSaveResult again = service.save(kind, retyped);
    QCOMPARE(again.billNo, QStringLiteral("GJ-A1"));
    QCOMPARE(again.headId, saved.headId);
    QCOMPARE(f.count(kind.headTable), 1);
    QCOMPARE(f.count(kind.lineTable, QStringLiteral("GJ-A1")), 1);

    // Full-width letters do not fold: another number.
    other.head.set(QStringLiteral("BillNo"), QStringLiteral("ＧＪ-Ａ1"));
    QCOMPARE(service.save(kind, other).billNo, QStringLiteral("ＧＪ-Ａ1"));

    // A typed number of today in lower case is the day's first number: a
    // new one steps over it.
    StockDocument typed = purchase({{QStringLiteral("M1"), m("1")}});
    typed.head.set(QStringLiteral("BillNo"), QStringLiteral("gj240105001"));
    service.save(kind, typed);
    QCOMPARE(service.save(kind, purchase({{QStringLiteral("M2"), m("1")}})).billNo, QStringLiteral("GJ240105002"));
    QCOMPARE(f.count(kind.headTable), 4);
    QCOMPARE(stockAgainstJournal(f), QStringList());
}

void TestStockCodes::otherShopByCodeRule_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("other");
    QTest::newRow("same") << QStringLiteral("S1") << QStringLiteral("S1") << false;
    QTest::newRow("ascii case and blanks") << QStringLiteral("s1 ") << QStringLiteral("S1\u3000") << false;
    QTest::newRow("no shop belongs to all") << QStringLiteral(" ") << QStringLiteral("S1") << false;
    QTest::newRow("another shop") << QStringLiteral("S2") << QStringLiteral("S1") << true;
    QTest::newRow("accented case") << QStringLiteral("é1") << QStringLiteral("É1") << true;
    QTest::newRow("full-width case") << QStringLiteral("ｓ1") << QStringLiteral("Ｓ1") << true;
}

// A shop number compares by the code rule, as the stock rows of the shop do.
void TestStockCodes::otherShopByCodeRule()
{
    QFETCH(QString, stored);
    QFETCH(QString, current);
    QFETCH(bool, other);
    QCOMPARE(isOtherShop(stored, current), other);
}

QTEST_GUILESS_MAIN(TestStockCodes)
#include "tst_stockcodes.moc"
