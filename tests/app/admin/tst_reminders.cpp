/*
 * Checks which rows reminderStatement selects for a tab and a filter by running its SQL against a
 * few planted rows. range() builds a filter for shop 01, the tests add a code or name where they
 * need one, and run() builds the statement for the database's dialect, executes it and returns one
 * column, sorted. The planted dates and quantities sit right at the limits, so a comparison off by
 * one step changes the list. Dates are counted from the fixed kToday, so results do not depend on
 * the clock.
 */
#include "app/admin/Reminders.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// What each reminder tab lists for a range and a filter, on both engines.
class TestReminders : public QObject {
    Q_OBJECT
private slots:
    void vehicleDatesIncludeBothEnds_data() { addEngineRows(); }
    void vehicleDatesIncludeBothEnds();
    void birthdaysIgnoreTheYear_data() { addEngineRows(); }
    void birthdaysIgnoreTheYear();
    void stockOfThisShopOnly_data() { addEngineRows(); }
    void stockOfThisShopOnly();
    void filtersAreBound_data();
    void filtersAreBound();
};

namespace {

// The anchor for the ranges and the planted dates: 3 May 2011.
const QDate kToday(2011, 5, 3);

// Appends its own ORDER BY, so the statement must not already end with one. The column is fetched
// by name and has to be among those the tab selects.
QStringList run(Database &db, ReminderTab tab, const ReminderFilter &f, const QString &column)
{
    const BoundStatement st = reminderStatement(db.dialect(), tab, f);
    SqlQuery q(db, st.sql + QStringLiteral(" ORDER BY 1"));
    q.exec(st.values);
    QStringList out;
    while (q.next())
        out << q.value(column).toString();
    // Sorted again here because the database orders by the first selected column and its own
    // collation. Expected lists must be in QString order, LastDay before Today.
    out.sort();
    return out;
}

ReminderFilter range(const QDate &from, const QDate &to)
{
    ReminderFilter f;
    f.from = from;
    f.to = to;
    f.shopNo = QStringLiteral("01");
    return f;
}

// dateColumn goes into the SQL text as a name, the other arguments are bound. The default code and
// name serve tests that do not filter by them.
void addVehicle(Database &db, const QString &vin, const QString &dateColumn, const QDateTime &when,
                const QString &code = QStringLiteral("C1"), const QString &name = QStringLiteral("张三"))
{
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, %1) VALUES (?, ?, ?, ?)").arg(dateColumn),
            {vin, code, name, when});
}

} // namespace

void TestReminders::vehicleDatesIncludeBothEnds()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // Pairs each tab with the tVehicle column its range is checked on.
    const struct {
        ReminderTab tab;
        const char *column;
    } tabs[] = {{ReminderTab::Maintenance, "SanbaoDate"},
                {ReminderTab::YearlyCheck, "YCheckDate"},
                {ReminderTab::QuarterCheck, "SCheckDate"},
                {ReminderTab::Insurance, "InSureDate"}};
    for (const auto &t : tabs) {
        // The same four VINs are planted for each tab, so the vehicles of the tab before have to
        // go first.
        db.exec(QStringLiteral("DELETE FROM tVehicle"));
        const QString column = QString::fromLatin1(t.column);
        // With a range of 3 to 5 May, 2 May 23:59 is out, 3 May 00:00 is in, 5 May 18:30 is in and
        // 6 May 00:00 is out. Comparing with 5 May at midnight would lose LastDay.
        addVehicle(db, QStringLiteral("Yesterday"), column, QDateTime(kToday.addDays(-1), QTime(23, 59)));
        addVehicle(db, QStringLiteral("Today"), column, QDateTime(kToday, QTime(0, 0)));
        // A time of day on the last day still counts.
        addVehicle(db, QStringLiteral("LastDay"), column, QDateTime(kToday.addDays(2), QTime(18, 30)));
        addVehicle(db, QStringLiteral("After"), column, QDateTime(kToday.addDays(3), QTime(0, 0)));
        QCOMPARE(run(db, t.tab, range(kToday, kToday.addDays(2)), QStringLiteral("VIN")),
                 QStringList({QStringLiteral("LastDay"), QStringLiteral("Today")}));
    }
    // The Notes tab goes by the bill's date: B1 on 5 May falls inside the range, B2 on 2 May just
    // before it.
    db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, BillDate, CCode, CName) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("B1"), QDateTime(kToday.addDays(2), QTime(9, 0)), QStringLiteral("C1"), QStringLiteral("x")});
    db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, BillDate, CCode, CName) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("B2"), QDateTime(kToday.addDays(-1), QTime(9, 0)), QStringLiteral("C1"), QStringLiteral("x")});
    QCOMPARE(run(db, ReminderTab::Notes, range(kToday, kToday.addDays(2)), QStringLiteral("BillNo")),
             QStringList({QStringLiteral("B1")}));
}

void TestReminders::birthdaysIgnoreTheYear()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // 3 May matches whatever the year. 4 May differs by the day alone, and 5 March has the two
    // numbers swapped, which would slip through if month and day were mixed up.
    addVehicle(db, QStringLiteral("Born1970"), QStringLiteral("BornDate"), QDateTime(QDate(1970, 5, 3), QTime(0, 0)));
    addVehicle(db, QStringLiteral("OtherDay"), QStringLiteral("BornDate"), QDateTime(QDate(1970, 5, 4), QTime(0, 0)));
    addVehicle(db, QStringLiteral("OtherMonth"), QStringLiteral("BornDate"), QDateTime(QDate(1970, 3, 5), QTime(0, 0)));
    // The to date does not count.
    QCOMPARE(run(db, ReminderTab::Birthday, range(QDate(2030, 5, 3), QDate(2030, 5, 1)), QStringLiteral("VIN")),
             QStringList({QStringLiteral("Born1970")}));
}

void TestReminders::stockOfThisShopOnly()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, MaxStockQty, MinStockQty) VALUES (?,?,?,?)"),
            {QStringLiteral("P1"), QStringLiteral("机油"), QStringLiteral("10.30"), QStringLiteral("5.10")});
    const QString stock = QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, Qty) VALUES (?,?,?,?,?)");
    // 10.30 is not above the maximum 10.30; 10.31 is. 5.10 is not below 5.10.
    db.exec(stock, {"P1", "S1", "一库", "01", "10.31"});
    db.exec(stock, {"P1", "S2", "二库", "01", "10.30"});
    // S3 with 20.00 is above the maximum and S6 with 1.00 below the minimum, but both belong to
    // shop 02 and must not be listed for shop 01.
    db.exec(stock, {"P1", "S3", "三库", "02", "20.00"});
    db.exec(stock, {"P1", "S4", "四库", "01", "5.09"});
    db.exec(stock, {"P1", "S5", "五库", "01", "5.10"});
    db.exec(stock, {"P1", "S6", "六库", "02", "1.00"});
    const ReminderFilter f = range(kToday, kToday);
    QCOMPARE(run(db, ReminderTab::OverStock, f, QStringLiteral("StorageNo")), QStringList({QStringLiteral("S1")}));
    QCOMPARE(run(db, ReminderTab::UnderStock, f, QStringLiteral("StorageNo")), QStringList({QStringLiteral("S4")}));
    ReminderFilter byName = f;
    // S4, the one shortage, is in 四库 and its item is 机油; neither contains 二, so the list is empty.
    // 二库 itself holds 10.30, which is no shortage.
    byName.name = QStringLiteral("二");
    QCOMPARE(run(db, ReminderTab::UnderStock, byName, QStringLiteral("StorageNo")), QStringList());
    ReminderFilter byCode = f;
    // No item code contains s1, so the code filter must reach the warehouse number too, and
    // without regard to letter case.
    byCode.code = QStringLiteral("s1");
    QCOMPARE(run(db, ReminderTab::OverStock, byCode, QStringLiteral("StorageNo")), QStringList({QStringLiteral("S1")}));
}

void TestReminders::filtersAreBound_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    for (const QString &e : engines()) {
        // A quote pasted into the SQL text would break the statement; as a bound value it just
        // matches V2's code.
        engineRow(e, "code with a quote") << "O'1" << "" << QStringList{"V2"};
        engineRow(e, "code, letter case aside") << "o'1" << "" << QStringList{"V2"};
        // 'Neil is the end of O'Neil: the name filter matches a part of the name.
        engineRow(e, "name with a quote") << "" << "'Neil" << QStringList{"V2"};
        // As a wildcard % would match all three names. Taken literally it finds V3 alone, whose
        // name is 100%.
        engineRow(e, "percent typed is no wildcard") << "" << "%" << QStringList{"V3"};
        engineRow(e, "no filter") << "" << "" << QStringList{"V1", "V2", "V3"};
    }
}

void TestReminders::filtersAreBound()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // All three vehicles get the same moment inside the range, so the filter alone decides which
    // are listed.
    const QDateTime when(kToday, QTime(10, 0));
    addVehicle(db, QStringLiteral("V1"), QStringLiteral("SanbaoDate"), when, QStringLiteral("C1"), QStringLiteral("张三"));
    addVehicle(db, QStringLiteral("V2"), QStringLiteral("SanbaoDate"), when, QStringLiteral("O'1"), QStringLiteral("O'Neil"));
    addVehicle(db, QStringLiteral("V3"), QStringLiteral("SanbaoDate"), when, QStringLiteral("C3"), QStringLiteral("100%"));
    ReminderFilter f = range(kToday, kToday);
    f.code = code;
    f.name = name;
    QCOMPARE(run(db, ReminderTab::Maintenance, f, QStringLiteral("VIN")), expected);
}

QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
