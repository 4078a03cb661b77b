/*
 * Runs the customer and vehicle record operations against a freshly seeded database and compares
 * the outcome with a text summary. The code-change, plate-change and new-code tests repeat their
 * rows for the engines that engines() lists; the defaults and pane-height tests use only an ini
 * file in a temporary directory. The two change tests seed the tables, optionally make writes to
 * one table fail, run the change in a transaction, then compare either the refusal message or a
 * listing of the affected columns. Seeding has to come before the forced failure, since the seed
 * itself writes to the tables concerned.
 */
#include "app/customers/CustomerError.h"
#include "app/customers/CustomerMasters.h"
#include "platform/ColumnLimits.h"
#include "tests/app/customers/CustomersTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test pairs slots by name: codeChange_data() fills the table, then codeChange() runs once per
// row. Renaming one slot of a pair without the other breaks that link, and the QFETCH calls then
// find no data.
class TestCustomerMasters : public QObject {
    Q_OBJECT
private slots:
    void codeChange_data();
    void codeChange();
    void plateChange_data();
    void plateChange();
    void newCodes_data();
    void newCodes();
    void newVehicleDefaults_data();
    void newVehicleDefaults();
    void paneHeight();
};

namespace {

// Two customers; the first has a vehicle, a card, a bill and an inspection.
void seedCustomers(Database &db)
{
    // The quote in C'1 makes code that pastes values into SQL text unescaped fail here; both
    // customers share one name, so only the code tells them apart.
    for (const char *code : {"C'1", "B2"})
        db.exec(QStringLiteral("INSERT INTO t_Client (CCode, CName) VALUES (?, ?)"), {QString::fromLatin1(code), QStringLiteral("张三")});
    // The owner code is stored as c'1 while the customer row holds C'1. Look-ups and updates by
    // C'1 reach this vehicle only if they ignore case.
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode) VALUES ('粤A1', 'c''1')"));
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode) VALUES ('粤B2', 'B2')"));
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, CCode) VALUES ('K1', 'C''1')"));
    db.exec(QStringLiteral("INSERT INTO t_CardVin (CardNo, VIN) VALUES ('K1', '粤A1')"));
    db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN, CCode) VALUES ('WX1', '粤A1', 'C''1')"));
    db.exec(QStringLiteral("INSERT INTO t_CheckVehicle (VIN, CCode, CheckType) VALUES ('粤A1', 'C''1', '年审')"));
}

// Flattens five tables into one string: values joined by commas within a table, tables separated
// by bars. Untouched seed data gives "B2,C'1|B2,c'1|C'1|C'1|C'1". Sorting keeps the result
// independent of the order in which an engine returns rows, but the order of the queries must
// match the expected strings.
QString customerCodes(Database &db)
{
    QStringList parts;
    for (const char *sql : {"SELECT CCode FROM t_Client", "SELECT CCode FROM tVehicle", "SELECT CCode FROM t_Card",
                            "SELECT CCode FROM t_ReceptionMst", "SELECT CCode FROM t_CheckVehicle"})
        parts << sortedColumn(db, QString::fromLatin1(sql));
    return parts.join(QLatin1Char('|'));
}

// Same format as customerCodes, for the plate columns. The seed gives "粤A1,粤B2|粤A1|粤A1|粤A1":
// vehicles, bills, inspections, card vehicles.
QString plates(Database &db)
{
    QStringList parts;
    for (const char *sql : {"SELECT VIN FROM tVehicle", "SELECT VIN FROM t_ReceptionMst", "SELECT VIN FROM t_CheckVehicle",
                            "SELECT VIN FROM t_CardVin"})
        parts << sortedColumn(db, QString::fromUtf8(sql));
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Values streamed into a row must follow the order and types of the columns added here, after the
// engine column that engineRow serves.
void TestCustomerMasters::codeChange_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<bool>("failCards"); // the last statement (the cards) fails
    QTest::addColumn<QString>("expected"); // customers|vehicles|cards|bills|inspections, or the refusal
    const QString unchanged = QStringLiteral("B2,C'1|B2,c'1|C'1|C'1|C'1");
    for (const QString &e : engines()) {
        // The blanks around the new code are trimmed, while the quote, % and _ are stored as they
        // are. Vehicles go from "B2,c'1" to "B2,N'%_", so the lower-case owner code is carried
        // along too.
        engineRow(e, QStringLiteral("vehicles and cards follow, history keeps"))
            << QStringLiteral(" N'%_ ") << false << QStringLiteral("B2,N'%_|B2,N'%_|N'%_|C'1|C'1");
        engineRow(e, QStringLiteral("failure in the last statement")) << QStringLiteral("N1") << true << unchanged;
        engineRow(e, QStringLiteral("empty")) << QStringLiteral("  ") << false << QStringLiteral("客户号不能为空！");
        engineRow(e, QStringLiteral("taken, other case")) << QStringLiteral("b2") << false
                                                          << QStringLiteral("此客户号已经存在，请重新修改！");
        // The customer being changed is not exempt from the duplicate check, so altering only the
        // case of its own code, C'1 to c'1, is refused as well.
        engineRow(e, QStringLiteral("its own code")) << QStringLiteral("c'1") << false
                                                     << QStringLiteral("此客户号已经存在，请重新修改！");
        // "␀" stands for a NUL character: refused alike before any look-up.
        engineRow(e, QStringLiteral("with a NUL")) << QStringLiteral("N␀1") << false
                                                   << QStringLiteral("“客户号”含有不能保存的空字符(NUL)");
        engineRow(e, QStringLiteral("too long for its columns")) << QString(31, QLatin1Char('N')) << false
                                                                 << QStringLiteral("“客户号”太长: 最多 30 个字符,现有 31 个");
        // 0xDC00 is a low surrogate with no high surrogate before it, so the text is not valid
        // UTF-16.
        engineRow(e, QStringLiteral("half a surrogate pair")) << QStringLiteral("N") + QChar(0xDC00) << false
                                                              << QStringLiteral("“客户号”含有不能保存的无效字符(不成对的代理项)");
    }
}

// The customer-code change: one unit of work over the customer and the
// carried columns; refusals write nothing.
void TestCustomerMasters::codeChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, newCode);
    QFETCH(bool, failCards);
    QFETCH(QString, expected);
    newCode.replace(QChar(u'␀'), QChar(0));
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    seedCustomers(db);
    // Must follow seeding, which inserts into t_Card itself.
    if (failCards)
        failWritesTo(db, QStringLiteral("t_Card"));
    // The vehicle stores c'1, so this passes only with a match that ignores case; the next check
    // shows that the leading part "C" alone does not match.
    QVERIFY(CustomerMaster(db).hasVehicles(QStringLiteral("C'1")));
    QVERIFY(!CustomerMaster(db).hasVehicles(QStringLiteral("C")));

    QString got;
    try {
        // The transaction lives inside the try block, so it is already destroyed when a handler or
        // the code below reads the tables. Without a commit, the seeded values must be back by
        // then.
        Transaction tx(db);
        CustomerMaster(db).changeCode(tx, QStringLiteral("C'1"), newCode);
        tx.commit();
    } catch (const CustomerError &e) {
        got = e.message();
        QCOMPARE(customerCodes(db), QStringLiteral("B2,C'1|B2,c'1|C'1|C'1|C'1")); // a refusal writes nothing
    } catch (const ValueRefused &e) {
        got = e.message();
        QCOMPARE(customerCodes(db), QStringLiteral("B2,C'1|B2,c'1|C'1|C'1|C'1"));
    } catch (const DbError &) {
    }
    // An empty message means the change went through or a DbError ended it; both are judged by the
    // table contents. In the forced-failure row the listing must equal the seeded state, which
    // proves that the earlier updates were undone. A DbError in another row shows up as a
    // mismatch.
    if (got.isEmpty())
        got = customerCodes(db);
    QCOMPARE(got, expected);
}

void TestCustomerMasters::plateChange_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("newPlate");
    QTest::addColumn<bool>("failBills"); // the last statement (the bill heads) fails
    QTest::addColumn<QString>("expected"); // vehicles|bills|inspections|card vehicles, or the refusal
    const QString unchanged = QStringLiteral("粤A1,粤B2|粤A1|粤A1|粤A1");
    for (const QString &e : engines()) {
        // Card vehicles move to the new plate along with the bills, whereas the inspection stays
        // on 粤A1, so the third group is the only one still showing the old plate.
        engineRow(e, QStringLiteral("bills and card vehicles follow, inspections keep"))
            << QStringLiteral(" 粤C'3 ") << false << QStringLiteral("粤B2,粤C'3|粤C'3|粤A1|粤C'3");
        engineRow(e, QStringLiteral("failure in the last statement")) << QStringLiteral("粤C3") << true << unchanged;
        engineRow(e, QStringLiteral("empty")) << QString() << false << QStringLiteral("车号不能为空！");
        engineRow(e, QStringLiteral("taken")) << QStringLiteral("粤b2") << false << QStringLiteral("此车号已经存在，请重新修改！");
        engineRow(e, QStringLiteral("its own plate")) << QStringLiteral("粤A1") << false
                                                      << QStringLiteral("此车号已经存在，请重新修改！");
        engineRow(e, QStringLiteral("with a NUL")) << QStringLiteral("粤␀C3") << false
                                                   << QStringLiteral("“车号”含有不能保存的空字符(NUL)");
    }
}

void TestCustomerMasters::plateChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, newPlate);
    QFETCH(bool, failBills);
    QFETCH(QString, expected);
    newPlate.replace(QChar(u'␀'), QChar(0));
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    seedCustomers(db);
    // As with the cards, this comes after seeding because the seed inserts a bill.
    if (failBills)
        failWritesTo(db, QStringLiteral("t_ReceptionMst"));
    // The bill is stored under 粤A1, so 粤a1 must match regardless of case; 粤B2 is an existing
    // vehicle without bills.
    QVERIFY(VehicleMaster(db).hasBills(QStringLiteral("粤a1")));
    QVERIFY(!VehicleMaster(db).hasBills(QStringLiteral("粤B2")));

    QString got;
    try {
        Transaction tx(db);
        VehicleMaster(db).changePlate(tx, QStringLiteral("粤A1"), newPlate);
        tx.commit();
    } catch (const CustomerError &e) {
        got = e.message();
        QCOMPARE(plates(db), QStringLiteral("粤A1,粤B2|粤A1|粤A1|粤A1"));
    } catch (const ValueRefused &e) {
        got = e.message();
        QCOMPARE(plates(db), QStringLiteral("粤A1,粤B2|粤A1|粤A1|粤A1"));
    } catch (const DbError &) {
    }
    if (got.isEmpty())
        got = plates(db);
    QCOMPARE(got, expected);
}

// An empty refusal means the value is accepted. The "taken" messages differ in wording and
// punctuation from those of the change tests, so the two sets cannot share one text.
void TestCustomerMasters::newCodes_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("customer free, with a quote")) << false << QStringLiteral("O'Neil") << QString();
        engineRow(e, QStringLiteral("customer taken, other case")) << false << QStringLiteral(" b2")
                                                                   << QStringLiteral("此客户号已经存在,请重新更改!");
        engineRow(e, QStringLiteral("customer empty")) << false << QString() << QStringLiteral("客户号不能为空！");
        // Used as a LIKE pattern, _2 would match the existing B2 and be refused; acceptance shows
        // that the underscore is compared literally.
        engineRow(e, QStringLiteral("customer wildcard is literal")) << false << QStringLiteral("_2") << QString();
        engineRow(e, QStringLiteral("plate free")) << true << QStringLiteral("粤A'9") << QString();
        engineRow(e, QStringLiteral("plate taken, other case")) << true << QStringLiteral("粤a1")
                                                                << QStringLiteral("此车号已经存在,请重新更改!");
        engineRow(e, QStringLiteral("plate blank")) << true << QStringLiteral("  ") << QStringLiteral("车号不能为空！");
        engineRow(e, QStringLiteral("customer with a NUL")) << false << QStringLiteral("C␀2")
                                                            << QStringLiteral("“客户号”含有不能保存的空字符(NUL)");
        // The limit counts characters, not bytes: 31 of these take 93 bytes in UTF-8, yet the
        // message reports 31.
        engineRow(e, QStringLiteral("plate of 31")) << true << QString(31, QChar(u'粤'))
                                                    << QStringLiteral("“车号”太长: 最多 30 个字符,现有 31 个");
    }
}

// CheckCodeUnique and CheckPlateUnique of the editors.
void TestCustomerMasters::newCodes()
{
    QFETCH(QString, engine);
    QFETCH(bool, vehicle);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    value.replace(QChar(u'␀'), QChar(0));
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    seedCustomers(db);
    QString got;
    // DbError is not caught here, so a failing query cannot pass for an accepted value with an
    // empty message.
    try {
        if (vehicle)
            VehicleMaster(db).checkNewPlate(value);
        else
            CustomerMaster(db).checkNewCode(value);
    } catch (const CustomerError &e) {
        got = e.message();
    } catch (const ValueRefused &e) {
        got = e.message();
    }
    QCOMPARE(got, refusal);
}

void TestCustomerMasters::newVehicleDefaults_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("vin");
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("no key") << QByteArray("[联系公司]\r\n名称=店\r\n") << QString();
    QTest::newRow("prefix") << QByteArray("[联系公司]\r\n车牌前导=粤B\r\n") << QStringLiteral("粤B");
}

void TestCustomerMasters::newVehicleDefaults()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, vin);
    TempAppDir dir;
    // For the "no file" row nothing is written, so the path passed below names a file that does
    // not exist.
    if (!ini.isEmpty())
        dir.write(QStringLiteral("INC.ini"), ini);
    const QVariantMap values = VehicleMaster::newVehicleDefaults(dir.file(QStringLiteral("INC.ini")));
    QCOMPARE(values.value(QStringLiteral("VIN")).toString(), vin);
    // The mileage unit is expected in all three rows, whatever the ini file holds.
    QCOMPARE(values.value(QStringLiteral("MileageUnit")).toString(), QStringLiteral("公里"));
}

// The lower pane's height: designed height without the key, then what was
// written on close.
void TestCustomerMasters::paneHeight()
{
    TempAppDir dir;
    const QString ini = dir.file(QStringLiteral("INC.ini"));
    // Runs before anything is written, so the passed-in 180 comes back as the fallback.
    QCOMPARE(VehicleMaster::readPaneHeight(ini, 180), 180);
    VehicleMaster::writePaneHeight(ini, 243);
    QCOMPARE(VehicleMaster::readPaneHeight(ini, 180), 243);
    // A value that is not a number counts as missing: the result is the fallback 180, not 0 and
    // not the 243 written before.
    dir.write(QStringLiteral("INC.ini"), QByteArray("[配置参数]\r\n车辆档案高度=abc\r\n"));
    QCOMPARE(VehicleMaster::readPaneHeight(ini, 180), 180);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestCustomerMasters)
#include "tst_customermasters.moc"
