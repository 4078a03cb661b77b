/*
 * Checks how service category keys are given out, deleted with their subtree and arranged in a
 * tree, on each engine the test support lists. The tests open a scratch database, write starting
 * rows by plain SQL, call the category code and compare its result with what is then stored; calls
 * that change rows run inside a Transaction. The key itself carries the hierarchy: a child's key
 * is its parent's plus two digits, so 000101 lies below 0001, and 0001 below the root 00.
 */
#include "app/front/ServiceCategories.h"
#include "app/stock/MasterError.h"
#include "tests/app/front/FrontTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs a slot once for each row its _data partner adds. Where the partner is just
// addEngineRows, the engine is the test's only input.
class TestServiceCategories : public QObject {
    Q_OBJECT
private slots:
    void nextKey_data();
    void nextKey();
    void twoCountersUnderOneParent_data() { addEngineRows(); }
    void twoCountersUnderOneParent();
    void deleteTakesTheSubtreeAndClearsItsItems_data() { addEngineRows(); }
    void deleteTakesTheSubtreeAndClearsItsItems();
    void orphanKeyStaysInTheTree_data() { addEngineRows(); }
    void orphanKeyStaysInTheTree();
};

namespace {

// Goes past ServiceCategories on purpose, so a test can store keys that add() would not give out,
// such as 00010201 with no 000102 above it. Code and name are built from the key, which makes a
// row recognisable in a comparison.
void addRow(Database &db, const QString &key, const QString &parent)
{
    db.exec(QStringLiteral("INSERT INTO tServiceSort (sKey, SortCode, SortName, ParentKey) VALUES (?,?,?,?)"),
            {key, QStringLiteral("C") + key, QStringLiteral("分类") + key, parent});
}

QStringList storedKeys(Database &db)
{
    return columnOf(db, QStringLiteral("SELECT sKey FROM tServiceSort ORDER BY sKey"));
}

} // namespace

// The parents here are not stored as rows themselves; add() is expected to work from the parent
// key and the children found under it.
void TestServiceCategories::nextKey_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected"); // the new key, or the refusal
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("first top level")) << QStringLiteral("00") << QStringList{} << QStringLiteral("0001");
        engineRow(e, QStringLiteral("first child")) << QStringLiteral("0001") << QStringList{} << QStringLiteral("000101");
        // 000102 to 000108 are free, but the next key follows the largest child, so gaps are not
        // filled.
        engineRow(e, QStringLiteral("000109 then 000110"))
            << QStringLiteral("0001") << QStringList{QStringLiteral("000101"), QStringLiteral("000109")}
            << QStringLiteral("000110");
        // Two digits per level end at 99, so one full level is refused even though 000101 to
        // 000198 are free.
        engineRow(e, QStringLiteral("after 000199"))
            << QStringLiteral("0001") << QStringList{QStringLiteral("000199")} << QStringLiteral("该分类已用完,请重建分类!");
        // A 14-character parent would need a 16-character key, which is over the limit.
        engineRow(e, QStringLiteral("below 14 characters"))
            << QStringLiteral("00010101010101") << QStringList{} << QStringLiteral("分类不支持8层以上,请重新建类!");
    }
}

// The next key under a parent; a refusal inserts nothing.
void TestServiceCategories::nextKey()
{
    QFETCH(QString, engine);
    QFETCH(QString, parent);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    for (const QString &k : existing)
        addRow(db, k, parent);
    const QStringList before = storedKeys(db);

    // Takes either the new key or the text of the refusal, so one comparison covers both outcomes.
    QString got;
    try {
        Transaction tx(db);
        got = ServiceCategories(db).add(tx, parent, QStringLiteral("new"), QStringLiteral("新类"));
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    }
    QCOMPARE(got, expected);
    // Keys begin with 0 and the refusal texts do not, which tells the two kinds of row apart.
    if (expected.startsWith(QLatin1Char('0'))) {
        QCOMPARE(ServiceCategories(db).row(expected).code, QStringLiteral("new"));
    } else {
        QCOMPARE(storedKeys(db), before);
    }
}

// Two counters adding under one parent get two keys: a key taken after
// this counter read the largest one is skipped, not doubled.
void TestServiceCategories::twoCountersUnderOneParent()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &a = scratch.db();
    auto other = scratch.connectAgain();
    Database &b = *other;
    addRow(a, QStringLiteral("0001"), QStringLiteral("00"));

    Transaction txA(a);
    const QString keyA = ServiceCategories(a).add(txA, QStringLiteral("0001"), QStringLiteral("A"), QStringLiteral("甲"));
    txA.commit();
    // "000102" is held by a row the largest-child read does not see (as a
    // counter's insert committed between B's read and B's insert).
    addRow(a, QStringLiteral("000102"), QStringLiteral("elsewhere"));
    // B sees 000101 as the largest child of 0001, finds 000102 taken when it tries it, and must go
    // on to 000103.
    Transaction txB(b);
    const QString keyB = ServiceCategories(b).add(txB, QStringLiteral("0001"), QStringLiteral("B"), QStringLiteral("乙"));
    txB.commit();

    QCOMPARE(keyA, QStringLiteral("000101"));
    QCOMPARE(keyB, QStringLiteral("000103"));
    QCOMPARE(ServiceCategories(a).row(keyB).code, QStringLiteral("B"));
}

// Deleting "0001" removes it and every key below it, not "0002", and the
// items filed under the removed keys lose their category in the same unit.
void TestServiceCategories::deleteTakesTheSubtreeAndClearsItsItems()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addRow(db, QStringLiteral("0001"), QStringLiteral("00"));
    addRow(db, QStringLiteral("000101"), QStringLiteral("0001"));
    // Its parent 000102 is not stored, so the delete has to go by key prefix; following ParentKey
    // down from 0001 would miss this row.
    addRow(db, QStringLiteral("00010201"), QStringLiteral("000102"));
    addRow(db, QStringLiteral("0002"), QStringLiteral("00"));
    addItem(db, QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("000101"));
    addItem(db, QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("0002"));

    Transaction tx(db);
    // Three categories are counted: 0001, 000101 and 00010201. The item that loses its category is
    // not part of the number.
    QCOMPARE(ServiceCategories(db).remove(tx, QStringLiteral("0001")), 3);
    tx.commit();
    QCOMPARE(storedKeys(db), QStringList{QStringLiteral("0002")});
    QCOMPARE(columnOf(db, QStringLiteral("SELECT SItemCode FROM tServiceItem WHERE Sortkey IS NULL AND Sortcode IS NULL "
                                         "AND SortName IS NULL")),
             QStringList{QStringLiteral("A")});
    QCOMPARE(columnOf(db, QStringLiteral("SELECT Sortkey FROM tServiceItem WHERE SItemCode = 'B'")),
             QStringList{QStringLiteral("0002")});

    // A category given the freed key again takes no item over.
    Transaction tx2(db);
    // The largest top-level key left is 0002, so the new category gets 0003 and not the freed
    // 0001.
    QCOMPARE(ServiceCategories(db).add(tx2, QStringLiteral("00"), QStringLiteral("N"), QStringLiteral("新")),
             QStringLiteral("0003"));
    tx2.commit();
}

// A key whose parent is missing is still shown, under its longest stored
// prefix.
void TestServiceCategories::orphanKeyStaysInTheTree()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addRow(db, QStringLiteral("0001"), QStringLiteral("00"));
    addRow(db, QStringLiteral("00010501"), QStringLiteral("000105")); // 000105 is not stored
    const CategoryTree tree = LoadServiceCategoryTree(db);
    const CategoryTree::Node *orphan = tree.find(QStringLiteral("00010501"));
    // Ends the test here if the node is missing, before the next lines dereference it.
    QVERIFY(orphan);
    // Shortening 00010501 by two digits gives 000105, which is not stored, and then 0001, which
    // is.
    QCOMPARE(orphan->parent->key, QStringLiteral("0001"));
    // The node text is the code, a space and the name, here the ones addRow built from the key.
    QCOMPARE(orphan->text, QStringLiteral("C00010501 分类00010501"));
}

QTEST_GUILESS_MAIN(TestServiceCategories)
#include "tst_servicecategories.moc"
