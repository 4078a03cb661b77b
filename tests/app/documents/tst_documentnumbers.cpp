#include "app/documents/DocumentNumbers.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestDocumentNumbers : public QObject {
    Q_OBJECT
private slots:
    void nextNumber_data();
    void nextNumber();
    void clashTakesTheNextNumber_data();
    void clashTakesTheNextNumber();
    void otherFailuresPropagate_data();
    void otherFailuresPropagate();
};

static void addHead(Database &db, const QString &table, const QString &number, const QString &shop = QStringLiteral("S1"))
{
    db.exec(QStringLiteral("INSERT INTO %1 (BillNo, ShopNo) VALUES (?, ?)").arg(table), {number, shop});
}

void TestDocumentNumbers::nextNumber_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("stored"); // in t_InMst, "table:number" for another table
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        auto row = [&](const char *name) -> QTestData & { return engineRow(e, QLatin1String(name)); };
        row("first of the day") << QStringList{} << "GJ240105001";
        row("next, any shop") << QStringList{"GJ240105016", "GJ240105017/S2"} << "GJ240105018";
        row("other day and prefix do not count")
            << QStringList{"GJ240104999", "GJ240106005", "t_OutMst:XS240105020"} << "GJ240105001";
        row("past 999 the serial grows") << QStringList{"GJ240105998", "GJ240105999"} << "GJ2401051000";
        row("four digits continue") << QStringList{"GJ240105999", "GJ2401051000"} << "GJ2401051001";
        row("typed numbers with letters are stepped over") << QStringList{"GJ240105007", "GJ240105ZZZ"} << "GJ240105008";
    }
}

void TestDocumentNumbers::nextNumber()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    StockFixture f(engine);
    for (const QString &s : stored) {
        const QString table = s.contains(QLatin1Char(':')) ? s.section(QLatin1Char(':'), 0, 0) : QStringLiteral("t_InMst");
        const QString rest = s.section(QLatin1Char(':'), -1);
        addHead(f.db, table, rest.section(QLatin1Char('/'), 0, 0),
                rest.contains(QLatin1Char('/')) ? rest.section(QLatin1Char('/'), 1) : QStringLiteral("S1"));
    }
    QCOMPARE(DocumentNumbers(f.db).NextStockDocNo(QStringLiteral("GJ"), QStringLiteral("t_InMst"), fixedDay()), expected);
}

void TestDocumentNumbers::clashTakesTheNextNumber_data()
{
    addEngineRows();
}

// A number the day's lookup does not see (here a typed one with a leading
// zero, as a number saved by another counter meanwhile would be) is taken:
// the head's insert skips it (on PostgreSQL a refused insert would have
// aborted the transaction) and the unit goes on with the next number and
// commits.
void TestDocumentNumbers::clashTakesTheNextNumber()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    addHead(f.db, QStringLiteral("t_InMst"), QStringLiteral("GJ240105002"));
    addHead(f.db, QStringLiteral("t_InMst"), QStringLiteral("GJ2401050001"));
    QStringList tried;
    Transaction t(f.db);
    f.db.exec(QStringLiteral("INSERT INTO t_Indlt (BillNo, ItemIndex) VALUES ('before', 1)"));
    const QString number = DocumentNumbers(f.db).insertWithNewNumber(
        t, QStringLiteral("GJ"), QStringLiteral("t_InMst"), fixedDay(), [&](const QString &no) {
            tried << no;
            return f.db.execCount(QStringLiteral("INSERT INTO t_InMst (BillNo) VALUES (?) ON CONFLICT DO NOTHING"), {no}) > 0;
        });
    QVERIFY(!t.failed());
    t.commit();
    QCOMPARE(tried, (QStringList{"GJ240105002", "GJ240105003"}));
    QCOMPARE(number, QStringLiteral("GJ240105003"));
    QCOMPARE(f.count(QStringLiteral("t_InMst")), 3);
    QCOMPARE(f.count(QStringLiteral("t_Indlt")), 1); // work done before the clash is kept
}

void TestDocumentNumbers::otherFailuresPropagate_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("refused"); // the insert fails, or it skips a number nobody holds
    for (const QString &e : engines()) {
        engineRow(e, QLatin1String("required column left empty")) << true;
        engineRow(e, QLatin1String("skipped for another key")) << false;
    }
}

// A failure that is not a taken number (a required column left empty, a
// head skipped though no stored head holds its number) is not retried: it
// leaves the unit failed, and its commit refuses.
void TestDocumentNumbers::otherFailuresPropagate()
{
    QFETCH(QString, engine);
    QFETCH(bool, refused);
    StockFixture f(engine);
    int calls = 0;
    Transaction t(f.db);
    f.db.exec(QStringLiteral("INSERT INTO t_Indlt (BillNo, ItemIndex) VALUES ('before', 1)"));
    QVERIFY_THROWS_EXCEPTION(DbError, DocumentNumbers(f.db).insertWithNewNumber(
                                          t, QStringLiteral("GJ"), QStringLiteral("t_InMst"), fixedDay(),
                                          [&](const QString &) {
                                              ++calls;
                                              if (refused)
                                                  f.db.exec(QStringLiteral("INSERT INTO t_InMst (BillNo) VALUES (NULL)"));
                                              return false;
                                          }));
    QCOMPARE(calls, 1);
    QVERIFY(t.failed());
    QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    QCOMPARE(f.count(QStringLiteral("t_Indlt")), 0);
}

QTEST_GUILESS_MAIN(TestDocumentNumbers)
#include "tst_documentnumbers.moc"
