#include "app/stock/MasterError.h"
#include "app/stock/MaterialCategories.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>
#include <thread>

using namespace qz;
using namespace qz::test;

class TestMaterialCategories : public QObject {
    Q_OBJECT
private slots:
    void nextKey_data();
    void nextKey();
    void twoCountersUnderOneParent();
    void twoCountersUnderOneParent_data() { addEngineRows(); }
    void deleteTakesTheSubtree();
    void deleteTakesTheSubtree_data() { addEngineRows(); }
    void treeFromRows();
    void textWithQuotesIsStored();
    void textWithQuotesIsStored_data() { addEngineRows(); }
};

namespace {

void addRow(Database &db, const QString &key, const QString &parent)
{
    db.exec(QStringLiteral("INSERT INTO tMaterialSort (sKey, SortCode, SortName, ParentKey) VALUES (?,?,?,?)"),
            {key, QStringLiteral("C") + key, QStringLiteral("分类") + key, parent});
}

QStringList storedKeys(Database &db)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT sKey FROM tMaterialSort ORDER BY sKey"));
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

void TestMaterialCategories::nextKey_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("existing"); // children already stored under parent
    QTest::addColumn<QString>("expected");     // the new key, or the refusal
    const QString deep = QStringLiteral("00010101010101"); // 14 characters: depth 6
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("first child")) << QStringLiteral("00") << QStringList{} << QStringLiteral("0001");
        engineRow(e, QStringLiteral("0009 then 0010"))
            << QStringLiteral("00") << QStringList{QStringLiteral("0001"), QStringLiteral("0009")} << QStringLiteral("0010");
        engineRow(e, QStringLiteral("0098 then 0099"))
            << QStringLiteral("00") << QStringList{QStringLiteral("0098")} << QStringLiteral("0099");
        engineRow(e, QStringLiteral("exhausted"))
            << QStringLiteral("00") << QStringList{QStringLiteral("0099")} << QStringLiteral("该分类已用完,请重建分类!");
        engineRow(e, QStringLiteral("second level"))
            << QStringLiteral("0003") << QStringList{QStringLiteral("000301")} << QStringLiteral("000302");
        engineRow(e, QStringLiteral("too deep")) << deep << QStringList{} << QStringLiteral("分类不支持8层以上,请重新建类!");
    }
}

// The next key under a parent, and the two refusals that insert nothing.
void TestMaterialCategories::nextKey()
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

    QString got;
    try {
        Transaction tx(db);
        got = MaterialCategories(db).add(tx, parent, QStringLiteral("X1"), QStringLiteral("新类"));
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    }
    QCOMPARE(got, expected);
    if (expected.startsWith(QLatin1String("00")))
        QCOMPARE(MaterialCategories(db).row(expected).parentKey, parent);
    else
        QCOMPARE(storedKeys(db), before);
}

// Two counters add under one parent at the same time: the second one waits
// for the first and takes the next key (on PostgreSQL it meets the first
// one's key at the primary key and moves on).
void TestMaterialCategories::twoCountersUnderOneParent()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // A stray row holding the key MAX() would give: skipped the same way.
    addRow(db, QStringLiteral("0001"), QStringLiteral("00"));
    addRow(db, QStringLiteral("0002"), QStringLiteral("0099"));

    Transaction first(db);
    const QString firstKey = MaterialCategories(db).add(first, QStringLiteral("00"), QStringLiteral("A"), QStringLiteral("甲"));
    QCOMPARE(firstKey, QStringLiteral("0003"));

    QString secondKey, secondError;
    const ConnectionParams params = scratch.params();
    std::thread other([&] {
        try {
            Database db2;
            db2.open(params);
            Transaction tx(db2);
            secondKey = MaterialCategories(db2).add(tx, QStringLiteral("00"), QStringLiteral("B"), QStringLiteral("乙"));
            tx.commit();
        } catch (const std::exception &e) {
            secondError = QString::fromUtf8(e.what());
        }
    });
    QThread::msleep(400);
    first.commit();
    other.join();
    QCOMPARE(secondError, QString());
    QCOMPARE(secondKey, QStringLiteral("0004"));
    QCOMPARE(storedKeys(db), (QStringList{"0001", "0002", "0003", "0004"}));
}

// Deleting a category takes its descendants by key prefix, nothing else.
void TestMaterialCategories::deleteTakesTheSubtree()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    for (const char *k : {"0001", "000101", "000102", "00010203", "0002", "0010", "001001"}) {
        const QString key = QString::fromLatin1(k);
        addRow(db, key, key.left(key.size() - 2));
    }
    Transaction tx(db);
    QCOMPARE(MaterialCategories(db).remove(tx, QStringLiteral("0001")), 4);
    QCOMPARE(MaterialCategories(db).remove(tx, QStringLiteral("00")), 0); // the root is no row
    tx.commit();
    QCOMPARE(storedKeys(db), (QStringList{"0002", "0010", "001001"}));
    QCOMPARE(LoadCategoryTree(db).keys(), (QStringList{"00", "0002", "0010", "001001"}));
}

// The tree from rows in any order; a row whose parent is missing hangs
// under its longest stored prefix, else the root.
void TestMaterialCategories::treeFromRows()
{
    const auto row = [](const char *key, const char *parent) {
        return CategoryRow{QString::fromLatin1(key), QStringLiteral("c"), QStringLiteral("n"), QString::fromLatin1(parent)};
    };
    const CategoryTree tree({row("000101", "0001"), row("0002", "00"), row("0001", "00"),
                             row("00010203", "000102"), // 000102 missing: under 0001
                             row("000301", "0003"),     // 0003 missing: under the root
                             row("0004", "0004")});     // its own parent: under the root
    QCOMPARE(tree.keys(), (QStringList{"00", "0001", "000101", "00010203", "0002", "000301", "0004"}));
    QCOMPARE(FindCategoryNode(tree, QStringLiteral("00010203"))->parent->key, QStringLiteral("0001"));
    QCOMPARE(FindCategoryNode(tree, QStringLiteral("000301"))->parent->key, QStringLiteral("00"));
    QCOMPARE(FindCategoryNode(tree, QStringLiteral("000101"))->text, QStringLiteral("c n"));
    QCOMPARE(FindCategoryNode(tree, QStringLiteral("00"))->text, QStringLiteral("全部"));
    QVERIFY(!FindCategoryNode(tree, QStringLiteral("0009")));
}

// Code and name are bound values: quotes are stored as typed, trimmed.
void TestMaterialCategories::textWithQuotesIsStored()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    Transaction tx(db);
    MaterialCategories cats(db);
    const QString key = cats.add(tx, QStringLiteral("00"), QStringLiteral(" O'1 "), QStringLiteral("油'品"));
    cats.edit(tx, key, QStringLiteral("O'2"), QStringLiteral(" 滤芯' "));
    tx.commit();
    const CategoryRow r = cats.row(key);
    QCOMPARE(r.code, QStringLiteral("O'2"));
    QCOMPARE(r.name, QStringLiteral("滤芯'"));
    QCOMPARE(cats.children(QStringLiteral("00")).size(), 1);
}

QTEST_GUILESS_MAIN(TestMaterialCategories)
#include "tst_materialcategories.moc"
