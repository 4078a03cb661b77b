/*
 * Runs a record tied to a table's shape, and the RowWriter that stores such records, against the
 * engines that engines() lists. One test asks a tied line for given, absent and unknown column
 * names and then inserts it. The other has three lines checked, changes one of them and writes all
 * three with the earlier check results. Each data row works in its own ScratchDatabase, and
 * inserts are committed before the stored values are read back.
 */
#include "app/documents/DocumentError.h"
#include "app/documents/DocumentRecord.h"
#include "app/documents/TableShape.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs each private slot as a test and feeds it the rows of the slot named the same plus
// _data, so the two names have to change together.
class TestDocumentRecord : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyTheTablesColumns_data();
    void readsOnlyTheTablesColumns();
    void writesLinesAsTheyAreWhenWritten_data();
    void writesLinesAsTheyAreWhenWritten();
};

void TestDocumentRecord::readsOnlyTheTablesColumns_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read"); // what text() gives; "throws" for a column the table lacks
    for (const QString &e : engines()) {
        // The engine is already streamed when the row is returned, so callers add only `name` and
        // `read`, in the order the columns were declared.
        auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(what))) << e;
        };
        row("a given column") << "Qty" << "10.3000";
        row("the same column in other case") << "qty" << "10.3000";
        // Amount is a column of t_Indlt that the test's values leave out: it reads as empty, and
        // isGiven() has to be false.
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
    // Raw money counts ten-thousandths, so 103000 reads as 10.3000. NotAColumn is set on purpose
    // in every data row.
    const DocumentRecord values{{QStringLiteral("BillNo"), QStringLiteral("GJ1")},
                                {QStringLiteral("ItemIndex"), 1},
                                {QStringLiteral("ItemCode"), QStringLiteral("M1")},
                                {QStringLiteral("Qty"), Money::fromRaw(103000).toVariant()},
                                {QStringLiteral("NotAColumn"), QStringLiteral("x")}};
    const DocumentRecord line = DocumentRecord::of(TableShape::of(db, QStringLiteral("t_Indlt")), values);
    // All three accessors have to throw, isGiven() included; a plain false would make a misspelt
    // name look like a column left empty.
    if (read == QLatin1String("throws")) {
        QVERIFY_THROWS_EXCEPTION(DbError, line.text(name));
        QVERIFY_THROWS_EXCEPTION(DbError, line.money(name));
        QVERIFY_THROWS_EXCEPTION(DbError, line.isGiven(name));
        QCOMPARE(values.text(name), name == QLatin1String("NotAColumn") ? QStringLiteral("x") : QString()); // untied: any name
    } else {
        QCOMPARE(line.text(name), read);
        // An empty `read` also stands for "not given", so this table cannot express a given column
        // that holds empty text.
        QCOMPARE(line.isGiven(name), !read.isEmpty());
    }
    Transaction t(db);
    // The insert runs for the throwing names too. NotAColumn is always among the values, so a
    // count of 1 shows that the writer left it out of the statement.
    QCOMPARE(RowWriter(db, QStringLiteral("t_Indlt")).insert(line), 1);
    t.commit();
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT Qty FROM t_Indlt WHERE BillNo = 'GJ1'"))),
             Money::fromRaw(103000));
}

void TestDocumentRecord::writesLinesAsTheyAreWhenWritten_data()
{
    addEngineColumn();
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

// A save checks its lines before the booking and writes them after: a line
// changed in between is written as it is then, the others as checked.
void TestDocumentRecord::writesLinesAsTheyAreWhenWritten()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const TableShape &shape = TableShape::of(db, QStringLiteral("t_Indlt"));
    RowWriter writer(db, QStringLiteral("t_Indlt"));
    QList<DocumentRecord> lines;
    // Runs parallel to `lines`: entry i is the check result of lines[i], and insertAll() takes
    // both lists.
    QList<RowWriter::Checked> checked;
    for (int i = 1; i <= 3; ++i) {
        const DocumentRecord line = DocumentRecord::of(
            shape, {{QStringLiteral("BillNo"), QStringLiteral("GJ1")},
                    {QStringLiteral("ItemIndex"), i},
                    {QStringLiteral("ItemCode"), QStringLiteral("M%1").arg(i)},
                    {QStringLiteral("Qty"), Money::fromRaw(10000 * i).toVariant()}});
        checked << writer.check(line);
        lines << line;
    }
    // Index 1 is the line with ItemIndex 2, checked with 2.0000. It now holds 7.7000 and an
    // ItemName that it did not have when it was checked, so the write must pick up both a new
    // value and a new column.
    lines[1].set(QStringLiteral("Qty"), Money::fromRaw(77000).toVariant());
    lines[1].set(QStringLiteral("ItemName"), QStringLiteral("改过的"));
    Transaction t(db);
    QCOMPARE(writer.insertAll(lines, checked), 3);
    t.commit();
    SqlQuery q(db, QStringLiteral("SELECT ItemCode, Qty, ItemName FROM t_Indlt ORDER BY ItemIndex"));
    q.exec();
    QStringList read;
    while (q.next())
        read << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), Money::fromVariant(q.value(1)).toString(),
                                                q.value(2).toString());
    // The first and third texts end in a blank because their ItemName was never set and reads as
    // empty.
    QCOMPARE(read, (QStringList{QStringLiteral("M1 1.0000 "), QStringLiteral("M2 7.7000 改过的"), QStringLiteral("M3 3.0000 ")}));
}

// Runs under QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDocumentRecord)
#include "tst_documentrecord.moc"
