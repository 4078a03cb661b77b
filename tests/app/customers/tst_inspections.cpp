/*
 * Runs InspectionService against a scratch database, once per engine, and compares the stored
 * outcome with an expected string. The data functions supply engine, input and expectation; the
 * test bodies seed rows, call the service inside a Transaction they commit themselves, then read
 * the tables back. A refusal arrives as CustomerError, and its message takes the place of the
 * stored state in the comparison, so one expected column serves both outcomes.
 */
#include "app/customers/CustomerError.h"
#include "app/customers/Inspections.h"
#include "tests/app/customers/CustomersTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestInspections : public QObject {
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void editAndRemove_data() { addEngineRows(); }
    void editAndRemove();
    void renameBillCustomer_data();
    void renameBillCustomer();
};

namespace {

// YCheckDate|SCheckDate of the vehicle, then the stored rows as type:plate.
QString state(Database &db)
{
    SqlQuery q(db, QStringLiteral("SELECT YCheckDate, SCheckDate FROM tVehicle WHERE VIN = ?"));
    q.exec({QStringLiteral("粤A1")});
    QStringList out;
    // Without a matching vehicle the two dates are simply left out. With no inspection rows the
    // last part is empty, which is why an untouched database reads "2024-01-01|2024-02-01|" with a
    // trailing bar.
    if (q.next())
        out << q.value(0).toDate().toString(Qt::ISODate) << q.value(1).toDate().toString(Qt::ISODate);
    out << sortedColumn(db, QStringLiteral("SELECT ") + db.dialect().concat({QStringLiteral("CheckType"), QStringLiteral("':'"), QStringLiteral("VIN")}) +
                                QStringLiteral(" FROM t_CheckVehicle"));
    return out.join(QLatin1Char('|'));
}

// The two due dates differ, so a save that writes the wrong column shows up in state().
void seedVehicle(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, YCheckDate, SCheckDate) VALUES (?,?,?)"),
            {QStringLiteral("粤A1"), QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 2, 1), QTime())});
}

} // namespace

void TestInspections::save_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<bool>("failInsert");
    QTest::addColumn<QString>("expected"); // state after, or the refusal
    const QString unchanged = QStringLiteral("2024-01-01|2024-02-01|");
    const QDate next(2025, 6, 30);
    for (const QString &e : engines()) {
        // The plate is typed in lower case: the vehicle 粤A1 must still be found and dated, while
        // the row keeps the plate as typed.
        engineRow(e, QStringLiteral("annual sets only YCheckDate")) << "年审" << "粤a1" << next << false
                                                                   << "2025-06-30|2024-02-01|年审:粤a1";
        engineRow(e, QStringLiteral("quarterly sets only SCheckDate")) << "季审" << "粤A1" << next << false
                                                                      << "2024-01-01|2025-06-30|季审:粤A1";
        // No vehicle matches, so both dates stay, yet the row is stored. The quote in the plate
        // would break SQL built by pasting the value in.
        engineRow(e, QStringLiteral("plate not on file")) << "年审" << "粤Z'9" << next << false
                                                          << "2024-01-01|2024-02-01|年审:粤Z'9";
        engineRow(e, QStringLiteral("missing type")) << "" << "粤A1" << next << false << "类型和下次审日期不能为空!";
        engineRow(e, QStringLiteral("missing date")) << "年审" << "粤A1" << QDate() << false << "类型和下次审日期不能为空!";
        // The row's insert is made to fail, so a due date already written to the vehicle has to be
        // undone with it.
        engineRow(e, QStringLiteral("row fails after the vehicle")) << "年审" << "粤A1" << next << true << unchanged;
    }
}

// 保存 and 增加: the checks, the vehicle's due date and the row in one unit.
void TestInspections::save()
{
    QFETCH(QString, engine);
    QFETCH(QString, type);
    QFETCH(QString, plate);
    QFETCH(QDate, next);
    QFETCH(bool, failInsert);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    seedVehicle(db);
    if (failInsert)
        failWritesTo(db, QStringLiteral("t_CheckVehicle"), QStringLiteral("INSERT"));
    Inspection in;
    in.billDate = QDate(2024, 6, 30);
    in.checkType = type;
    in.vin = plate;
    in.checkDate = next;
    QString got;
    // tx lives inside the try block, so it is destroyed before a handler reads the database. A
    // DbError leaves got empty on purpose: the stored state is then compared, and a row that
    // expected a change fails there.
    try {
        Transaction tx(db);
        InspectionService(db).save(tx, in);
        tx.commit();
    } catch (const CustomerError &e) {
        got = e.message();
        // Checked here because got now holds the message, so the final comparison no longer looks
        // at the tables.
        QCOMPARE(state(db), QStringLiteral("2024-01-01|2024-02-01|"));
    } catch (const DbError &) {
    }
    if (got.isEmpty())
        got = state(db);
    QCOMPARE(got, expected);
}

void TestInspections::editAndRemove()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    seedVehicle(db);
    Inspection in;
    in.checkType = QStringLiteral("年审");
    in.vin = QStringLiteral("粤A1");
    in.checkDate = QDate(2025, 1, 1);
    {
        Transaction tx(db);
        // The returned id is put back into the record, which turns the next save into an edit of
        // the same row.
        in.id = InspectionService(db).save(tx, in);
        tx.commit();
    }
    QVERIFY(in.id.isValid() && !in.id.isNull());
    in.checkType = QStringLiteral("季审");
    in.checkDate = QDate(2025, 3, 1);
    {
        Transaction tx(db);
        QCOMPARE(InspectionService(db).save(tx, in).toLongLong(), in.id.toLongLong());
        tx.commit();
    }
    // The first save set YCheckDate to 2025-01-01. Changing the type to 季审 dates SCheckDate and
    // does not take the earlier date back.
    QCOMPARE(state(db), QStringLiteral("2025-01-01|2025-03-01|季审:粤A1"));
    {
        Transaction tx(db);
        InspectionService(db).remove(tx, in.id);
        tx.commit();
    }
    // Removing the inspection deletes its row only; both due dates keep their last values.
    QCOMPARE(state(db), QStringLiteral("2025-01-01|2025-03-01|"));
}

void TestInspections::renameBillCustomer_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected"); // bill codes, or the refusal
    const QString unchanged = QStringLiteral("B2,C1,c1");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("cancel or empty")) << QString() << unchanged;
        engineRow(e, QStringLiteral("blank")) << QStringLiteral("  ") << unchanged;
        engineRow(e, QStringLiteral("no customer code")) << QStringLiteral("张三") << QStringLiteral("此客户号不存在!");
        // Renaming C1 also catches the bill stored as c1, so two bills change and B2 stays.
        engineRow(e, QStringLiteral("customer with a quote")) << QStringLiteral("O'1") << QStringLiteral("B2,O'1,O'1");
        // As a LIKE pattern O% would match the stored O'1; the refusal shows that the code is
        // compared literally.
        engineRow(e, QStringLiteral("wildcard is no code")) << QStringLiteral("O%") << QStringLiteral("此客户号不存在!");
    }
}

// 辅助: the bills' customer code is rewritten only to a code of t_Client.
void TestInspections::renameBillCustomer()
{
    QFETCH(QString, engine);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // O'1 is the only customer on file. The old code C1 has no entry, so only the new code needs
    // one.
    db.exec(QStringLiteral("INSERT INTO t_Client (CCode) VALUES (?)"), {QStringLiteral("O'1")});
    const QString bill = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, CCode) VALUES (?,?)");
    db.exec(bill, {QStringLiteral("WX1"), QStringLiteral("C1")});
    db.exec(bill, {QStringLiteral("WX2"), QStringLiteral("c1")});
    db.exec(bill, {QStringLiteral("WX3"), QStringLiteral("B2")});
    QString got;
    try {
        Transaction tx(db);
        InspectionService(db).renameBillCustomer(tx, QStringLiteral("C1"), answer);
        tx.commit();
    } catch (const CustomerError &e) {
        got = e.message();
    }
    if (got.isEmpty())
        got = sortedColumn(db, QStringLiteral("SELECT CCode FROM t_ReceptionMst"));
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestInspections)
#include "tst_inspections.moc"
