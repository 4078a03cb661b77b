/*
 * Checks the storage of masters made of a head and numbered lines: packages, which have material
 * and service lines, and item sets, which have one kind. A save runs in the caller's transaction
 * and either reports an outcome or throws MasterError for a line without a code. The code under
 * edit is passed by reference and carried from one save to the next, and it decides whether a save
 * replaces, copies or finds another record. The tests read the tables directly afterwards; the
 * last one covers LineSources, which supplies the values for a typed code.
 */
#include "app/front/LineMasters.h"
#include "app/stock/MasterError.h"
#include "tests/app/front/FrontTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestLineMasters : public QObject {
    Q_OBJECT
private slots:
    void packageNumbersItsLines_data() { addEngineRows(); }
    void packageNumbersItsLines();
    void newCodeSavesACopy_data() { addEngineRows(); }
    void newCodeSavesACopy();
    void emptyCodesWriteNothing_data();
    void emptyCodesWriteNothing();
    void typedStoredCodeLoadsIt_data() { addEngineRows(); }
    void typedStoredCodeLoadsIt();
    void deleteTakesHeadAndLines_data() { addEngineRows(); }
    void deleteTakesHeadAndLines();
    void listGridPostsNumberedLines_data() { addEngineRows(); }
    void listGridPostsNumberedLines();
    void materialTakesFirstStockRow_data() { addEngineRows(); }
    void materialTakesFirstStockRow();
};

namespace {

// An empty code makes a line that the store has to refuse.
DocumentRecord serviceLine(const char *code, const char *amount)
{
    return DocumentRecord{{QStringLiteral("SItemCode"), QString::fromLatin1(code)},
                          {QStringLiteral("SItemName"), QStringLiteral("项目")},
                          {QStringLiteral("TimeAmount"), m(amount).toVariant()}};
}

DocumentRecord materialLine(const char *code)
{
    return DocumentRecord{{QStringLiteral("ItemCode"), QString::fromLatin1(code)},
                          {QStringLiteral("ItemName"), QStringLiteral("机油")},
                          {QStringLiteral("Qty"), m("2").toVariant()},
                          {QStringLiteral("Price"), m("5.10").toVariant()}};
}

DocumentRecord packageHead(const QString &code)
{
    return DocumentRecord{{QStringLiteral("MultiCode"), code}, {QStringLiteral("MultiName"), QStringLiteral("套餐")}};
}

// oldCode goes in and comes out: it names the stored package being edited, is empty for a new one,
// and holds the current code afterwards. The lists must be passed as material first and service
// second. The commit also runs when the outcome is not Saved; when save throws, it is skipped and
// the transaction is destroyed uncommitted.
LineMasterStore::Outcome savePackage(Database &db, QString &oldCode, const QString &code,
                                     const QList<DocumentRecord> &material, const QList<DocumentRecord> &service)
{
    Transaction tx(db);
    const auto outcome = LineMasterStore(db, LineMasterKind::packages()).save(tx, oldCode, packageHead(code), {material, service});
    tx.commit();
    return outcome;
}

// Table and column names cannot be bound as SQL parameters, so they are put into the text, while
// the code is bound. The indexes come back as text in ascending order.
QStringList indexes(Database &db, const QString &table, const QString &codeColumn, const QString &code)
{
    return columnOf(db, QStringLiteral("SELECT ItemIndex FROM %1 WHERE %2 = ? ORDER BY ItemIndex").arg(table, codeColumn),
                    {code});
}

} // namespace

void TestLineMasters::packageNumbersItsLines()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    QString old;
    QCOMPARE(savePackage(db, old, QStringLiteral("TC01"), {materialLine("M1")},
                         {serviceLine("A01", "5.10"), serviceLine("A02", "5.20")}),
             LineMasterStore::Outcome::Saved);
    // The save has filled in the code, so the next save with old counts as an edit of TC01.
    QCOMPARE(old, QStringLiteral("TC01"));
    // Service lines are stored in t_MultiItemdlt and material lines in t_MultiItemdlt2. Both are
    // numbered from 1, here 1 and 2 against a single 1.
    QCOMPARE(indexes(db, QStringLiteral("t_MultiItemdlt"), QStringLiteral("MultiCode"), QStringLiteral("TC01")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(indexes(db, QStringLiteral("t_MultiItemdlt2"), QStringLiteral("MultiCode"), QStringLiteral("TC01")),
             QStringList{QStringLiteral("1")});

    // Re-saved with one line fewer: the stored lines are replaced.
    const LineMasterRecord loaded = LineMasterStore(db, LineMasterKind::packages()).load(QStringLiteral("tc01"));
    // Index 1 is the service list, the same order in which savePackage hands the lists over.
    QCOMPARE(loaded.lines.at(1).size(), 2);
    Money sum;
    for (const DocumentRecord &r : loaded.lines.at(1))
        sum += Money::fromVariant(r.value(QStringLiteral("TimeAmount")));
    // 5.10 and 5.20 must add up to exactly 10.30, so no amount may change on its way through the
    // database.
    QCOMPARE(sum, m("10.30"));
    // old still names TC01, so this replaces the package instead of reporting OtherExists. The
    // remaining line had index 2 before and is numbered 1 again.
    QCOMPARE(savePackage(db, old, QStringLiteral("TC01"), {}, {serviceLine("A02", "5.20")}), LineMasterStore::Outcome::Saved);
    QCOMPARE(indexes(db, QStringLiteral("t_MultiItemdlt"), QStringLiteral("MultiCode"), QStringLiteral("TC01")),
             QStringList{QStringLiteral("1")});
    // An empty material list removes the material line stored earlier.
    QCOMPARE(indexes(db, QStringLiteral("t_MultiItemdlt2"), QStringLiteral("MultiCode"), QStringLiteral("TC01")), QStringList{});
}

// A stored package (or set) given a code no other has is saved as a copy.
void TestLineMasters::newCodeSavesACopy()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    QString old;
    savePackage(db, old, QStringLiteral("TC01"), {}, {serviceLine("A01", "5.10")});
    // old is TC01 from the save before, so this is a stored package given a new code. TC01 must
    // keep its head and its line, and TC02 gets its own.
    QCOMPARE(savePackage(db, old, QStringLiteral("TC02"), {}, {serviceLine("A01", "5.10")}), LineMasterStore::Outcome::Saved);
    QCOMPARE(columnOf(db, QStringLiteral("SELECT MultiCode FROM t_MultiItem ORDER BY MultiCode")),
             (QStringList{QStringLiteral("TC01"), QStringLiteral("TC02")}));
    QCOMPARE(columnOf(db, QStringLiteral("SELECT MultiCode FROM t_MultiItemdlt ORDER BY MultiCode")),
             (QStringList{QStringLiteral("TC01"), QStringLiteral("TC02")}));

    // Both sets are saved in one transaction, so the second save works while the first is not yet
    // committed.
    Transaction tx(db);
    QString oldSet;
    LineMasterStore sets(db, LineMasterKind::itemSets());
    sets.save(tx, oldSet, DocumentRecord{{QStringLiteral("SItemqsCode"), QStringLiteral("洗车")}},
              {{serviceLine("A01", "5.10")}});
    sets.save(tx, oldSet, DocumentRecord{{QStringLiteral("SItemqsCode"), QStringLiteral("洗车二")}},
              {{serviceLine("A01", "5.10")}});
    tx.commit();
    QCOMPARE(columnOf(db, QStringLiteral("SELECT COUNT(*) FROM t_SItemqs")), QStringList{QStringLiteral("2")});
}

void TestLineMasters::emptyCodesWriteNothing_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("head");
    QTest::addColumn<bool>("emptyMaterial");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // The blank counts as no code. This row also has a service line without a code, yet
        // expects no message: the head is checked first and ends the save with NoCode before the
        // lines are looked at.
        engineRow(e, QStringLiteral("no head code")) << QStringLiteral(" ") << false << QString();
        engineRow(e, QStringLiteral("service line without code")) << QStringLiteral("TC01") << false
                                                                 << QStringLiteral("项目编码不能为空!");
        engineRow(e, QStringLiteral("material line without code")) << QStringLiteral("TC01") << true
                                                                  << QStringLiteral("材料编码不能为空!");
    }
}

// Nothing is written, not even the head.
void TestLineMasters::emptyCodesWriteNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, head);
    QFETCH(bool, emptyMaterial);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    QString old;
    QString got;
    try {
        // emptyMaterial picks the line that loses its code: the material line if true, the second
        // service line if false. A complete service line comes first in both cases, so it would
        // show up in the table if lines were written before they are all checked.
        const auto outcome = savePackage(db, old, head, {emptyMaterial ? materialLine("") : materialLine("M1")},
                                         {serviceLine("A01", "5.10"), emptyMaterial ? serviceLine("A02", "1") : serviceLine("", "1")});
        // NoCode is an outcome and not an exception. In the other rows an unexpected return leaves
        // got empty, and the comparison with the expected message fails.
        if (head.trimmed().isEmpty())
            QCOMPARE(outcome, LineMasterStore::Outcome::NoCode);
    } catch (const MasterError &e) {
        got = e.message();
    }
    QCOMPARE(got, expected);
    for (const char *t : {"t_MultiItem", "t_MultiItemdlt", "t_MultiItemdlt2"})
        QCOMPARE(columnOf(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))),
                 QStringList{QStringLiteral("0")});
}

// Typing the code of another stored package: the editor is told to load it,
// and a save under that code loads it instead of overwriting it.
void TestLineMasters::typedStoredCodeLoadsIt()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    QString old;
    savePackage(db, old, QStringLiteral("TC01"), {}, {serviceLine("A01", "5.10")});
    LineMasterStore store(db, LineMasterKind::packages());
    // The second argument is the code being edited. Typing tc01 finds another package when nothing
    // is being edited, but not while TC01 itself is open, and case makes no difference. A code
    // that is not stored gives false.
    QVERIFY(store.isOtherStored(QStringLiteral("tc01"), QString()));
    QVERIFY(!store.isOtherStored(QStringLiteral("tc01"), QStringLiteral("TC01")));
    QVERIFY(!store.isOtherStored(QStringLiteral("TC09"), QString()));

    // Empty, so the editor has a new package whose code happens to be taken. The save must write
    // nothing, set editing to TC01 for the caller to load, and leave the stored line A01 in place
    // of B01.
    QString editing;
    QCOMPARE(savePackage(db, editing, QStringLiteral("TC01"), {}, {serviceLine("B01", "9")}),
             LineMasterStore::Outcome::OtherExists);
    QCOMPARE(editing, QStringLiteral("TC01"));
    QCOMPARE(columnOf(db, QStringLiteral("SELECT SItemCode FROM t_MultiItemdlt")), QStringList{QStringLiteral("A01")});
}

void TestLineMasters::deleteTakesHeadAndLines()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    QString old;
    savePackage(db, old, QStringLiteral("TC01"), {materialLine("M1")}, {serviceLine("A01", "5.10")});
    // Without this, TC02 would be saved as a copy made from TC01 and not as a new package.
    old.clear();
    savePackage(db, old, QStringLiteral("TC02"), {materialLine("M1")}, {serviceLine("A01", "5.10")});
    Transaction tx(db);
    // Both packages have the same item and material codes, so a delete that went by anything other
    // than the package code would also hit TC02.
    LineMasterStore(db, LineMasterKind::packages()).remove(tx, QStringLiteral("TC01"));
    tx.commit();
    for (const char *t : {"t_MultiItem", "t_MultiItemdlt", "t_MultiItemdlt2"})
        QCOMPARE(columnOf(db, QStringLiteral("SELECT MultiCode FROM %1").arg(QString::fromLatin1(t))),
                 QStringList{QStringLiteral("TC02")});
}

// Each line posted in a list's line grid is written with the current code
// and the next ItemIndex; a line without its item code is refused.
void TestLineMasters::listGridPostsNumberedLines()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    QString old;
    Transaction tx(db);
    LineMasterStore sets(db, LineMasterKind::itemSets());
    sets.save(tx, old, DocumentRecord{{QStringLiteral("SItemqsCode"), QStringLiteral("洗车")}}, {{serviceLine("A01", "5.10")}});
    // The 0 picks the list of lines, and an item set has just one. The number must follow the line
    // saved before in the same uncommitted transaction, so A02 gets 2.
    sets.appendLine(tx, 0, QStringLiteral("洗车"), serviceLine("A02", "5.20"));
    tx.commit();
    QString refused;
    try {
        // A transaction of its own, since the first is committed. The exception skips its commit,
        // so the refused line leaves no row.
        Transaction tx2(db);
        sets.appendLine(tx2, 0, QStringLiteral("洗车"), serviceLine("", "1"));
        tx2.commit();
    } catch (const MasterError &e) {
        refused = e.message();
    }
    QCOMPARE(refused, QStringLiteral("项目编码不能为空!"));
    QCOMPARE(columnOf(db, QStringLiteral("SELECT SItemCode FROM t_SItemqsDlt WHERE SItemqsCode = ? ORDER BY ItemIndex"),
                      {QStringLiteral("洗车")}),
             (QStringList{QStringLiteral("A01"), QStringLiteral("A02")}));
    QCOMPARE(indexes(db, QStringLiteral("t_SItemqsDlt"), QStringLiteral("SItemqsCode"), QStringLiteral("洗车")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// A material kept in several warehouses: the first stock row by ID.
void TestLineMasters::materialTakesFirstStockRow()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // W2 is inserted first and so has the lower ID, while W1 comes first by warehouse number.
    // Getting W2 at 7.70 shows that the ID decides.
    for (const auto &[wh, price] : {std::pair{"W2", "7.70"}, std::pair{"W1", "5.10"}})
        db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, ItemName, UnitCode, Qty, CostPrice, Price) "
                               "VALUES ('M1', ?, 'S1', '机油', '瓶', 3, 1, ?)"),
                {QString::fromLatin1(wh), m(price).toVariant()});
    const DocumentRecord row = LineSources::firstStockRow(db, QStringLiteral("m1"));
    QCOMPARE(row.text(QStringLiteral("StorageNo")), QStringLiteral("W2"));
    QCOMPARE(Money::fromVariant(row.value(QStringLiteral("Price"))), m("7.70"));
    // The stock row's own quantity, 3 here, and its ID are left out, so a caller that copies the
    // fields into a line does not take them over.
    QVERIFY(!row.has(QStringLiteral("Qty")));
    QVERIFY(!row.has(QStringLiteral("ID")));
    // An unknown code gives a record without fields and no exception, so callers have to check for
    // that.
    QVERIFY(LineSources::firstStockRow(db, QStringLiteral("none")).names().isEmpty());

    addItem(db, QStringLiteral("A01"), QStringLiteral("洗车"), QString(), QString(), "10.30");
    // Found in lower case, but returned with the code as stored.
    const DocumentRecord item = LineSources::serviceItem(db, QStringLiteral("a01"));
    QCOMPARE(item.text(QStringLiteral("SItemCode")), QStringLiteral("A01"));
    QCOMPARE(item.money(QStringLiteral("TimeAmount")), m("10.30"));
}

QTEST_GUILESS_MAIN(TestLineMasters)
#include "tst_linemasters.moc"
