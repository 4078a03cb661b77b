/*
 * Checks how ShownRow compares what a window showed with the row as it is stored now. A one-row
 * table is filled, an UPDATE plays the other counter, and the row is read back as a map for
 * changedElsewhere() or requireAsShown(). The WholeRow check reports differences in columns that
 * were merely shown, while ChangedColumns reports only those the operator edited too. When boxes
 * show less than the row holds, asRead() has to receive the stored row before anyone else writes,
 * so that later comparisons use the full values.
 */
#include "app/documents/ShownRow.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// A row read back as each engine's driver hands it (SQLite's texts and
// floats, PostgreSQL's exact numbers) holds what a window showed of it, and a
// change another counter committed is found whatever the column's kind.
class TestShownRow : public QObject {
    Q_OBJECT
private slots:
    void storedRowAgainstShown_data();
    void storedRowAgainstShown();
    void goneRowIsRefused();
    void boxCopyCheckedAsRead_data();
    void boxCopyCheckedAsRead();
};

namespace {

// Has a time of day on purpose: a box that shows only the date loses the 09:30, which the box copy
// test depends on.
const QDateTime kTime(QDate(2026, 12, 1), QTime(9, 30));

// Row 1 of shown_row: 15.00, `remark`, kTime, 3.
void storeRow(Database &db, const QString &remark)
{
    db.exec(QStringLiteral("CREATE TABLE shown_row (ID INTEGER PRIMARY KEY, Amount NUMERIC(19,4), Remark VARCHAR(40), "
                           "ReceivTime TIMESTAMP, Qty INTEGER)"));
    // No column list is given, so the values follow the order of the CREATE TABLE above.
    db.exec(QStringLiteral("INSERT INTO shown_row VALUES (1, 15, ?, ?, 3)"), {remark, kTime});
}

// Gives the row as column name to value, or an empty map when row 1 does not exist.
QVariantMap readBack(Database &db)
{
    SqlQuery q(db, QStringLiteral("SELECT Amount, Remark, ReceivTime, Qty FROM shown_row WHERE ID = 1"));
    // Asks the driver for numbers as text, so that NUMERIC(19,4) is not rounded through a double.
    // A driver may ignore this, which is why the value types can still differ between engines.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec();
    if (!q.next())
        return {};
    QVariantMap row;
    // The bound of 4 has to match the number of columns in the SELECT.
    for (int i = 0; i < 4; ++i)
        row.insert(q.raw().record().fieldName(i), q.value(i));
    q.raw().finish();
    return row;
}

// show() enters a value the operator left alone, add() a shown value with the present one. Remark
// is shown with a trailing blank that the stored text lacks, so each use also checks that such a
// blank is not taken for a change.
ShownRow shownAsWritten(const QString &remarkNow)
{
    ShownRow row;
    row.show(QStringLiteral("Amount"), Money::fromUnits(15));
    row.add(QStringLiteral("Remark"), QStringLiteral("现金 "), remarkNow);
    row.show(QStringLiteral("ReceivTime"), kTime);
    row.show(QStringLiteral("Qty"), qint64(3));
    return row;
}

} // namespace

void TestShownRow::storedRowAgainstShown_data()
{
    addEngineColumn();
    // A SET clause for the UPDATE; empty means that no update is run.
    QTest::addColumn<QString>("otherCounter"); // what another counter wrote meanwhile
    QTest::addColumn<QString>("remarkNow");    // what the operator typed
    QTest::addColumn<QStringList>("wholeRow"); // found changed, every column checked
    QTest::addColumn<QStringList>("edited");   // found changed among the operator's columns
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("nobody else wrote")) << QString() << QStringLiteral("退款") << QStringList()
                                                          << QStringList();
        // The operator edited only Remark, so the lowered Amount is found by the whole-row check
        // and not among the edited columns.
        engineRow(e, QStringLiteral("amount lowered elsewhere"))
            << QStringLiteral("Amount = 5") << QStringLiteral("退款") << QStringList{QStringLiteral("Amount")}
            << QStringList();
        // 15.0000 against the shown 15 is no change: amounts are compared by value, not by their
        // text.
        engineRow(e, QStringLiteral("same amount written again")) << QStringLiteral("Amount = 15.0000")
                                                                  << QStringLiteral("退款") << QStringList()
                                                                  << QStringList();
        // The same column is changed on both sides, which is why this row alone expects a finding
        // from both checks.
        engineRow(e, QStringLiteral("remark changed at both"))
            << QStringLiteral("Remark = '挂账'") << QStringLiteral("退款") << QStringList{QStringLiteral("Remark")}
            << QStringList{QStringLiteral("Remark")};
        // With 现金 as the present remark the operator has edited nothing, so the second list stays
        // empty although the stored time moved.
        engineRow(e, QStringLiteral("date moved elsewhere"))
            << QStringLiteral("ReceivTime = '2026-12-02 09:30:00'") << QStringLiteral("现金")
            << QStringList{QStringLiteral("ReceivTime")} << QStringList();
        engineRow(e, QStringLiteral("count lent out elsewhere"))
            << QStringLiteral("Qty = 0") << QStringLiteral("现金") << QStringList{QStringLiteral("Qty")}
            << QStringList();
    }
}

void TestShownRow::storedRowAgainstShown()
{
    QFETCH(QString, engine);
    QFETCH(QString, otherCounter);
    QFETCH(QString, remarkNow);
    QFETCH(QStringList, wholeRow);
    QFETCH(QStringList, edited);
    ScratchDatabase scratch(engine);
    Database &db = scratch.db();
    storeRow(db, QStringLiteral("现金"));
    // The clause is pasted into the statement rather than bound, so text values in the data rows
    // carry their own quotes.
    if (!otherCounter.isEmpty())
        db.exec(QStringLiteral("UPDATE shown_row SET %1 WHERE ID = 1").arg(otherCounter));

    const ShownRow row = shownAsWritten(remarkNow);
    const QVariantMap stored = readBack(db);
    QCOMPARE(row.changedElsewhere(stored, ShownRow::Check::WholeRow), wholeRow);
    QCOMPARE(row.changedElsewhere(stored, ShownRow::Check::ChangedColumns), edited);
    // The throw has to agree with the list from changedElsewhere(). Both branches verify this, so
    // neither a missing nor an unexpected exception passes.
    try {
        row.requireAsShown(stored, ShownRow::Check::WholeRow);
        QVERIFY(wholeRow.isEmpty());
    } catch (const RowChangedElsewhere &e) {
        QVERIFY(!wholeRow.isEmpty());
        QCOMPARE(e.message(), changedElsewhereText());
        QVERIFY(e.isRefusal());
    }
}

void TestShownRow::goneRowIsRefused()
{
    const ShownRow row = shownAsWritten(QStringLiteral("现金"));
    QVERIFY(!row.anyChanged());
    // nullopt stands for a row that is gone. It is refused even though the operator changed
    // nothing and ChangedColumns would have no column to compare.
    QVERIFY_THROWS_EXCEPTION(RowChangedElsewhere, row.requireAsShown(std::nullopt, ShownRow::Check::ChangedColumns));
    QCOMPARE(shownAsWritten(QStringLiteral("退款")).changedColumns(), QStringList{QStringLiteral("Remark")});
}

void TestShownRow::boxCopyCheckedAsRead_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("otherCounter"); // what another counter wrote meanwhile
    QTest::addColumn<QStringList>("edited");   // found changed among the operator's columns
    for (const QString &e : engines()) {
        engineRow(e, "nobody else wrote") << QString() << QStringList();
        // The box showed only 2026-12-01, so the move from 09:30 to 09:31 can be found only
        // against the value as read.
        engineRow(e, "time of day moved elsewhere")
            << QStringLiteral("ReceivTime = '2026-12-01 09:31:00'") << QStringList{QStringLiteral("ReceivTime")};
        // The stored text goes from " 现金" to "现金 ". The lost leading blank counts as a change;
        // trailing blanks do not, as the next row shows.
        engineRow(e, "leading blank dropped elsewhere")
            << QStringLiteral("Remark = '现金 '") << QStringList{QStringLiteral("Remark")};
        engineRow(e, "trailing blank added elsewhere") << QStringLiteral("Remark = ' 现金  '") << QStringList();
    }
}

// A row stored at 09:30 with " 现金": the boxes showed the day and the
// trimmed text, and the operator changed both. Checked against the row as
// read, nothing was changed elsewhere unless another counter wrote.
void TestShownRow::boxCopyCheckedAsRead()
{
    QFETCH(QString, engine);
    QFETCH(QString, otherCounter);
    QFETCH(QStringList, edited);
    ScratchDatabase scratch(engine);
    Database &db = scratch.db();
    storeRow(db, QStringLiteral(" 现金"));
    ShownRow row;
    // All three columns are edited, so ChangedColumns looks at each of them. The shown values are
    // what the boxes held: midnight instead of 09:30, and the text without its leading blank.
    row.add(QStringLiteral("ReceivTime"), kTime.date().startOfDay(), kTime.date().addDays(1).startOfDay())
        .add(QStringLiteral("Remark"), QStringLiteral("现金"), QStringLiteral("退款"))
        .add(QStringLiteral("Amount"), Money::fromUnits(15), Money::fromUnits(16));
    // Has to come before the other counter's UPDATE. Without it the midnight and the trimmed text
    // would differ from the stored row even when nobody else wrote; after the UPDATE, it would
    // take the other counter's values as the ones read.
    row.asRead(readBack(db));
    if (!otherCounter.isEmpty())
        db.exec(QStringLiteral("UPDATE shown_row SET %1 WHERE ID = 1").arg(otherCounter));
    QCOMPARE(row.changedElsewhere(readBack(db), ShownRow::Check::ChangedColumns), edited);
}

QTEST_GUILESS_MAIN(TestShownRow)
#include "tst_shownrow.moc"
