#include "app/documents/DocumentError.h"
#include "app/documents/DocumentRecord.h"
#include "app/documents/TableShape.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestDocumentRecord : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyTheTablesColumns_data();
    void readsOnlyTheTablesColumns();
};

void TestDocumentRecord::readsOnlyTheTablesColumns_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read"); // what text() gives; "throws" for a column the table lacks
    for (const QString &e : engines()) {
        auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(what))) << e;
        };
        row("a given column") << "Qty" << "10.3000";
        row("the same column in other case") << "qty" << "10.3000";
        row("a column not given") << "Amount" << "";
        row("a misspelt column") << "Qyt" << "throws";
        row("a value set that the table has no column for") << "NotAColumn" << "throws";
    }
}

// A line tied to its table reads the table's columns (given or not); a name
// the table does not have is an error instead of a zero. The writer copies
// only the table's columns, whatever else was set.
void TestDocumentRecord::readsOnlyTheTablesColumns()
{
    QFETCH(QString, engine);
    QFETCH(QString, name);
    QFETCH(QString, read);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const DocumentRecord values{{QStringLiteral("BillNo"), QStringLiteral("GJ1")},
                                {QStringLiteral("ItemIndex"), 1},
                                {QStringLiteral("ItemCode"), QStringLiteral("M1")},
                                {QStringLiteral("Qty"), Money::fromRaw(103000).toVariant()},
                                {QStringLiteral("NotAColumn"), QStringLiteral("x")}};
    const DocumentRecord line = DocumentRecord::of(TableShape::of(db, QStringLiteral("t_Indlt")), values);
    if (read == QLatin1String("throws")) {
        QVERIFY_THROWS_EXCEPTION(DbError, line.text(name));
        QVERIFY_THROWS_EXCEPTION(DbError, line.money(name));
        QVERIFY_THROWS_EXCEPTION(DbError, line.isGiven(name));
        QCOMPARE(values.text(name), name == QLatin1String("NotAColumn") ? QStringLiteral("x") : QString()); // untied: any name
    } else {
        QCOMPARE(line.text(name), read);
        QCOMPARE(line.isGiven(name), !read.isEmpty());
    }
    Transaction t(db);
    QCOMPARE(RowWriter(db, QStringLiteral("t_Indlt")).insert(line), 1);
    t.commit();
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT Qty FROM t_Indlt WHERE BillNo = 'GJ1'"))),
             Money::fromRaw(103000));
}

QTEST_GUILESS_MAIN(TestDocumentRecord)
#include "tst_documentrecord.moc"
