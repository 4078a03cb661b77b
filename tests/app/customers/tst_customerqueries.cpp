/*
 * Runs the statements and copy rules of CustomerQueries on small sets of records and checks which
 * rows and values come back. A _data slot fills a table of inputs and expected text, and the slot
 * it belongs to runs once for each row of that table. The search and history tests open their own
 * ScratchDatabase per row, insert a few records, build a BoundStatement for that database's
 * dialect and compare the result, joined into one string where several rows can come back.
 * pickCopy needs no database: it copies a picked row into an in-memory table and inspects that.
 */
#include "app/customers/CustomerQueries.h"
#include "framework/data/QzMemTable.h"
#include "platform/Money.h"
#include "tests/app/customers/CustomersTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs the private slots as tests and finds a slot's data by its name plus _data, so the
// two names of a pair have to change together.
class TestCustomerQueries : public QObject {
    Q_OBJECT
private slots:
    void clientSearch_data();
    void clientSearch();
    void vehicleSearch_data();
    void vehicleSearch();
    void modelSearch_data();
    void modelSearch();
    void pickCopy_data();
    void pickCopy();
    void history_data();
    void history();
    void historyColours_data();
    void historyColours();
};

namespace {

// Runs the statement with its bound values and joins one column of the result with commas. No rows
// give an empty string, which is how the data tables express "finds nothing".
QString firstColumn(Database &db, const BoundStatement &st, const QString &column)
{
    QStringList out;
    SqlQuery q(db, st.sql);
    q.exec(st.values);
    while (q.next())
        out << q.value(column).toString();
    // Sorting makes the expected text independent of the row order an engine chooses. QString
    // compares by UTF-16 code unit, so expected lists must be written in that order, for example
    // 宝马X5, 帕萨特, 桑塔纳%.
    out.sort();
    return out.join(QLatin1Char(','));
}

} // namespace

void TestCustomerQueries::clientSearch_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("typed"); // code, name, contact
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("all empty")) << QStringList{"", "", ""} << "A1,B'2,C%3";
        engineRow(e, QStringLiteral("name only")) << QStringList{"", "李", ""} << "B'2,C%3";
        // The filled boxes are combined with AND: 王 alone fits the contacts of A1 and C%3, and the
        // code part c leaves only C%3. It also shows that case is ignored.
        engineRow(e, QStringLiteral("code and contact")) << QStringList{"c", "", "王"} << "C%3";
        engineRow(e, QStringLiteral("quote")) << QStringList{"'", "", ""} << "B'2";
        // Taken as a LIKE wildcard, % would list all three customers. Only the code that contains
        // the character itself may come back.
        engineRow(e, QStringLiteral("percent literal")) << QStringList{"%", "", ""} << "C%3";
        // As a wildcard, _ would match any one character and list everybody. No code holds an
        // underscore, so the list must be empty.
        engineRow(e, QStringLiteral("underscore literal")) << QStringList{"_", "", ""} << "";
    }
}

void TestCustomerQueries::clientSearch()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, typed);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    const QString insert = QStringLiteral("INSERT INTO t_Client (CCode, CName, Linkmen) VALUES (?,?,?)");
    db.exec(insert, {QStringLiteral("A1"), QStringLiteral("张三"), QStringLiteral("王五")});
    db.exec(insert, {QStringLiteral("B'2"), QStringLiteral("李四"), QStringLiteral("赵")});
    db.exec(insert, {QStringLiteral("C%3"), QStringLiteral("李六"), QStringLiteral("王")});
    // The qz:: prefix is required: inside this member function the plain name finds the test slot
    // clientSearch() first and hides the function under test. The same holds for vehicleSearch and
    // modelSearch below.
    const BoundStatement st = qz::clientSearch(typed.at(0), typed.at(1), typed.at(2), db.dialect());
    QCOMPARE(firstColumn(db, st, QStringLiteral("CCode")), expected);
}

void TestCustomerQueries::vehicleSearch_data()
{
    addEngineColumn();
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("boxes"); // chassis, engine, name, contact typed besides
    QTest::addColumn<QString>("expected");
    const QStringList none{"", "", "", ""};
    for (const QString &e : engines()) {
        // Mode 0 ignores the text. If A were applied to the plate, 粤B_3 would be missing from the
        // result.
        engineRow(e, QStringLiteral("mode 0 lists all")) << 0 << "A" << none << "粤A1,粤A2,粤B_3";
        engineRow(e, QStringLiteral("mode 1 plate part")) << 1 << "a" << none << "粤A1,粤A2";
        // The text goes to the customer code here: C01 and c02 contain C0 in either case, K1 does
        // not.
        engineRow(e, QStringLiteral("mode 2 customer code")) << 2 << "C0" << none << "粤A2,粤B_3";
        engineRow(e, QStringLiteral("plate underscore literal")) << 1 << "_" << none << "粤B_3";
        engineRow(e, QStringLiteral("engine number exact")) << 0 << "" << QStringList{"", "E100", "", ""} << "粤A1";
        // E1 begins all three stored engine numbers (E100, E101, E10) but equals none, so an exact
        // comparison finds nothing.
        engineRow(e, QStringLiteral("engine number part finds nothing")) << 0 << "" << QStringList{"", "E1", "", ""} << "";
        // The typed 'x sits behind the M of M'x, so the row covers both a match inside the value
        // and a quote in the input.
        engineRow(e, QStringLiteral("chassis contains")) << 0 << "" << QStringList{"'x", "", "", ""} << "粤A2";
        // c0 as customer code fits 粤A2 and 粤B_3; the contact 王 then leaves 粤B_3.
        engineRow(e, QStringLiteral("several boxes")) << 2 << "c0" << QStringList{"", "", "", "王"} << "粤B_3";
        engineRow(e, QStringLiteral("name percent literal")) << 0 << "" << QStringList{"", "", "%", ""} << "";
    }
}

void TestCustomerQueries::vehicleSearch()
{
    QFETCH(QString, engine);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, boxes);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    const QString insert =
        QStringLiteral("INSERT INTO tVehicle (VIN, MarkNo, EngineNo, CCode, CName, LinkMen) VALUES (?,?,?,?,?,?)");
    db.exec(insert, {QStringLiteral("粤A1"), QStringLiteral("M1"), QStringLiteral("E100"), QStringLiteral("K1"),
                     QStringLiteral("张"), QStringLiteral("李")});
    db.exec(insert, {QStringLiteral("粤A2"), QStringLiteral("M'x"), QStringLiteral("E101"), QStringLiteral("C01"),
                     QStringLiteral("张"), QStringLiteral("赵")});
    db.exec(insert, {QStringLiteral("粤B_3"), QStringLiteral("M3"), QStringLiteral("E10"), QStringLiteral("c02"),
                     QStringLiteral("刘"), QStringLiteral("王")});
    // The text and mode fill the filter first. Only the four boxes are assigned afterwards, so
    // whatever forMode preset in the other fields stays in force beside them.
    VehicleFilter f = VehicleFilter::forMode(text, mode);
    f.markNo = boxes.at(0);
    f.engineNo = boxes.at(1);
    f.name = boxes.at(2);
    f.linker = boxes.at(3);
    QCOMPARE(firstColumn(db, qz::vehicleSearch(f, db.dialect()), QStringLiteral("VIN")), expected);
}

void TestCustomerQueries::modelSearch_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("empty lists all")) << "" << "宝马X5,帕萨特,桑塔纳%";
        engineRow(e, QStringLiteral("pinyin prefix, other case")) << "bm" << "宝马X5";
        // MX occurs inside the code BMX5 but not at its start. Input codes match as prefixes only,
        // while the name in the next row matches anywhere.
        engineRow(e, QStringLiteral("pinyin mid-word does not match")) << "mx" << "";
        engineRow(e, QStringLiteral("name contains")) << "x5" << "宝马X5";
        engineRow(e, QStringLiteral("wubi prefix")) << "iw" << "帕萨特";
        // XST begins only the WBH value XSTA, so this row fails if that column is left out of the
        // search.
        engineRow(e, QStringLiteral("wubi initials prefix")) << "XST" << "桑塔纳%";
        engineRow(e, QStringLiteral("percent literal")) << "%" << "桑塔纳%";
        engineRow(e, QStringLiteral("quote")) << "'" << "";
    }
}

void TestCustomerQueries::modelSearch()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    const QString insert = QStringLiteral("INSERT INTO t_Model (Model, PY, WB, WBH) VALUES (?,?,?,?)");
    // The code columns hold different values on purpose of the rows above: bm is a prefix in PY
    // only, iw in WB only and XST in WBH only, so each of these rows proves one column.
    db.exec(insert, {QStringLiteral("宝马X5"), QStringLiteral("BMX5"), QStringLiteral("PCX5"), QStringLiteral("PC")});
    db.exec(insert, {QStringLiteral("帕萨特"), QStringLiteral("PST"), QStringLiteral("IWT"), QStringLiteral("RAR")});
    db.exec(insert, {QStringLiteral("桑塔纳%"), QStringLiteral("STN"), QStringLiteral("CAX"), QStringLiteral("XSTA")});
    QCOMPARE(firstColumn(db, qz::modelSearch(text, db.dialect()), QStringLiteral("Model")), expected);
}

// There is no engine column, because the copy works on a memory table. The current text lists
// eight fields in a fixed order, and a place left empty means an empty or absent field.
void TestCustomerQueries::pickCopy_data()
{
    QTest::addColumn<QString>("picker"); // client, vehicle, model
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("withCardNo");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("current"); // CCode|CName|CardNo|Model|ID|Remark|Mileage|BillNo
    // A browsing target gets a second record, so the fields outside the client rule are empty
    // instead of keeping the old values.
    QTest::newRow("client into a browsing target") << "client" << false << true << 2 << "C1|张三|K1|||||";
    QTest::newRow("client into an edited record") << "client" << true << true << 1 << "C1|张三|K1|旧|7|旧备注|12|WX1";
    QTest::newRow("client, target without CardNo") << "client" << true << false << 1 << "C1|张三||旧|7|旧备注|12|WX1";
    // The picked row carries ID 42 and a new remark, yet the record keeps 7 and 旧备注. The mileage
    // does change, from 12 to 3.5.
    QTest::newRow("vehicle never ID nor Remark") << "vehicle" << true << true << 1 << "C1|张三|K1|宝马|7|旧备注|3.5|WX1";
    QTest::newRow("vehicle into a browsing target") << "vehicle" << false << true << 2 << "C1|张三|K1|宝马|||3.5|";
    QTest::newRow("model only") << "model" << true << true << 1 << "旧C|旧名|旧K|宝马|7|旧备注|12|WX1";
}

// The pick rules into a caller's record: appended unless editing, the
// named fields only, never posted.
void TestCustomerQueries::pickCopy()
{
    QFETCH(QString, picker);
    QFETCH(bool, editing);
    QFETCH(bool, withCardNo);
    QFETCH(int, records);
    QFETCH(QString, current);
    // The target's field names differ in case from the picked row's (cardno and CardNo, Id and ID,
    // CCode and ccode), so the copy has to match names without regard to case.
    QStringList fields{"CCode", "CName", "Model", "Remark", "Mileage", "BillNo"};
    if (withCardNo)
        fields.insert(2, QStringLiteral("cardno"));
    TQzMemTable target;
    for (const QString &f : fields)
        target.FieldDefs().Add(f, TFieldType::ftString, 30);
    target.FieldDefs().Add(QStringLiteral("Id"), TFieldType::ftInteger);
    target.CreateTable();
    target.Open();
    target.Append();
    const QStringList old{"旧C", "旧名", "旧K", "旧", "旧备注", "12", "WX1"};
    // Values are assigned by position: the index of a name in this list selects the entry of old,
    // so both lists need the same order. FindField returns null for cardno when the target lacks
    // it, and that value is skipped.
    for (const QString &f : QStringList{"CCode", "CName", "cardno", "Model", "Remark", "Mileage", "BillNo"})
        if (TField *field = target.FindField(f))
            field->setValue(old.at(QStringList{"CCode", "CName", "cardno", "Model", "Remark", "Mileage", "BillNo"}.indexOf(f)));
    target.FindField(QStringLiteral("Id"))->setValue(7);
    target.Post();
    // After Post the table is browsing its one record. Edit reopens that record, which decides
    // whether the copy writes into it or appends another.
    if (editing)
        target.Edit();

    PickedRow row;
    row.add(QStringLiteral("ccode"), QStringLiteral("C1"));
    row.add(QStringLiteral("CNAME"), QStringLiteral("张三"));
    row.add(QStringLiteral("CardNo"), QStringLiteral("K1"));
    row.add(QStringLiteral("Model"), QStringLiteral("宝马"));
    row.add(QStringLiteral("ID"), 42);
    row.add(QStringLiteral("REMARK"), QStringLiteral("新备注"));
    row.add(QStringLiteral("Mileage"), QStringLiteral("3.5"));
    // Any picker name other than client and vehicle ends up with the model rule.
    const PickCopyRule rule = picker == QLatin1String("client") ? clientPickRule()
                              : picker == QLatin1String("vehicle") ? vehiclePickRule()
                                                                   : modelPickRule();
    CopyPickedRow(target, row, rule);

    // Left unposted for the caller: an edited record stays in edit, else a
    // new record is being inserted.
    QCOMPARE(target.State(), editing ? TDataSetState::dsEdit : TDataSetState::dsInsert);
    QStringList got;
    for (const char *f : {"CCode", "CName", "cardno", "Model", "Id", "Remark", "Mileage", "BillNo"}) {
        TField *field = target.FindField(QString::fromLatin1(f));
        // An absent field is read as an empty string, which explains the empty third place
        // expected for the target without CardNo.
        got << (field ? field->AsString() : QString());
    }
    QCOMPARE(got.join(QLatin1Char('|')), current);
    // CopyPickedRow leaves the change pending, so it is posted here before counting: 1 record
    // after an edit, 2 after an append.
    target.Post();
    QCOMPARE(target.RecordCount(), records);
}

void TestCustomerQueries::history_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("bills");    // newest first
    QTest::addColumn<QString>("services"); // bill:item, newest bill first
    QTest::addColumn<QString>("materials");
    for (const QString &e : engines()) {
        // WX3 (February) comes before WX1 (January). Within WX1 the line with ItemIndex 1, 打蜡,
        // comes first although it is inserted second. The apostrophe in the plate must pass as
        // data.
        engineRow(e, QStringLiteral("plate with two bills")) << "粤A'1" << "WX3,WX1" << "WX3:洗车,WX1:打蜡,WX1:洗车"
                                                             << "WX3:机油";
        engineRow(e, QStringLiteral("plate in other case")) << "粤a'1" << "WX3,WX1" << "WX3:洗车,WX1:打蜡,WX1:洗车"
                                                            << "WX3:机油";
        engineRow(e, QStringLiteral("plate without bills")) << "粤C1" << "" << "" << "";
    }
}

// The three history panes read only the plate's bills, newest first.
void TestCustomerQueries::history()
{
    QFETCH(QString, engine);
    QFETCH(QString, plate);
    QFETCH(QString, bills);
    QFETCH(QString, services);
    QFETCH(QString, materials);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN, BillDate) VALUES (?,?,?)");
    db.exec(head, {QStringLiteral("WX1"), QStringLiteral("粤A'1"), QDateTime(QDate(2024, 1, 2), QTime(9, 0))});
    // WX2 belongs to another plate. Its service line 补胎 and material 滤芯 exist so that a statement
    // that forgets the plate condition shows them.
    db.exec(head, {QStringLiteral("WX2"), QStringLiteral("粤B2"), QDateTime(QDate(2024, 1, 3), QTime(9, 0))});
    db.exec(head, {QStringLiteral("WX3"), QStringLiteral("粤A'1"), QDateTime(QDate(2024, 2, 1), QTime(9, 0))});
    const QString service = QStringLiteral("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemName) VALUES (?,?,?)");
    db.exec(service, {QStringLiteral("WX1"), 2, QStringLiteral("洗车")});
    db.exec(service, {QStringLiteral("WX1"), 1, QStringLiteral("打蜡")});
    db.exec(service, {QStringLiteral("WX2"), 1, QStringLiteral("补胎")});
    db.exec(service, {QStringLiteral("WX3"), 1, QStringLiteral("洗车")});
    const QString material = QStringLiteral("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemName) VALUES (?,?,?)");
    db.exec(material, {QStringLiteral("WX2"), 1, QStringLiteral("滤芯")});
    db.exec(material, {QStringLiteral("WX3"), 1, QStringLiteral("机油")});

    // Unlike firstColumn this keeps the order of the rows, since newest first is part of what is
    // checked. An empty second name gives the bill number alone; otherwise each entry reads
    // bill:item.
    auto read = [&db](const BoundStatement &st, const QString &second) {
        QStringList out;
        SqlQuery q(db, st.sql);
        q.exec(st.values);
        while (q.next())
            out << (second.isEmpty() ? q.value(QStringLiteral("BillNo")).toString()
                                     : q.value(QStringLiteral("BillNo")).toString() + QLatin1Char(':') +
                                           q.value(second).toString());
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(read(historyBills(plate, db.dialect()), QString()), bills);
    QCOMPARE(read(historyServiceLines(plate, db.dialect()), QStringLiteral("SItemName")), services);
    QCOMPARE(read(historyMaterialLines(plate, db.dialect()), QStringLiteral("ItemName")), materials);
}

void TestCustomerQueries::historyColours_data()
{
    addEngineColumn();
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QVariant>("received");
    QTest::addColumn<QVariant>("dec");
    QTest::addColumn<QString>("noReceiv");
    QTest::addColumn<bool>("red");
    // Turns an amount literal into the variant that is bound to the statement. The literal must be
    // one Money::parse accepts, because the result is dereferenced at once.
    const auto m = [](const char *t) { return Money::parse(QString::fromLatin1(t))->toVariant(); };
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("nothing received, NULLs")) << m("100.30") << QVariant() << QVariant() << "100.30" << true;
        // 10.30 - 5.10 - 5.20 is exactly 0.00. In binary floating point the same subtraction
        // leaves a tiny positive rest, which would turn a settled bill red.
        engineRow(e, QStringLiteral("paid in parts")) << m("10.30") << m("5.10") << m("5.20") << "0.00" << false;
        engineRow(e, QStringLiteral("a cent owed")) << m("10.30") << m("5.10") << m("5.19") << "0.01" << true;
        // 0.30 - 0 - 0.30 gives 0.00: a NULL received amount must not make the whole difference
        // NULL.
        engineRow(e, QStringLiteral("written off, received NULL")) << m("0.30") << QVariant() << m("0.30") << "0.00" << false;
        engineRow(e, QStringLiteral("no total")) << QVariant() << QVariant() << QVariant() << "0.00" << false;
    }
}

// 金额 red while something is owed: NULL received or written-off counts as 0,
// and the difference is exact.
void TestCustomerQueries::historyColours()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, total);
    QFETCH(QVariant, received);
    QFETCH(QVariant, dec);
    QFETCH(QString, noReceiv);
    QFETCH(bool, red);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN, TotalAmount, Received, DecAmount) VALUES (?,?,?,?,?)"),
            {QStringLiteral("WX1"), QStringLiteral("粤A1"), total, received, dec});
    // The amount still owed is calculated by the statement itself, in its NoReceiv column, so the
    // test reads it through the same query the history pane uses.
    const BoundStatement st = historyBills(QStringLiteral("粤A1"), db.dialect());
    SqlQuery q(db, st.sql);
    q.exec(st.values);
    QVERIFY(q.next());
    const QVariant value = q.value(QStringLiteral("NoReceiv"));
    QCOMPARE(Money::fromVariant(value).toFixed(2), noReceiv);
    // The colour is judged from the raw column value, not from the text rounded to two places
    // above.
    QCOMPARE(historyColour(value) == HistoryColour::Red, red);
}

// The guiless main creates a QCoreApplication only, so this test runs without a display; a widget
// could not be created in it.
QTEST_GUILESS_MAIN(TestCustomerQueries)
#include "tst_customerqueries.moc"
