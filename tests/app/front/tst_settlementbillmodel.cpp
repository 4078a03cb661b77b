/*
 * Plays a user at the settlement bill entry: each test types into a SettlementBillModel over a
 * scratch database and checks what the head, service lines and material lines hold afterwards.
 * Fixture fills the tables, builds the model on a scripted UI with captured messages, and loads a
 * new bill. Tables and options that a rule reads are changed before the typing that sets the rule
 * off. Many results are joined with '|' into one string, so field values, picker calls and
 * messages are compared together. Rows repeat per database engine, as look-ups and refusals must
 * come out alike on them.
 */
#include "app/front/SettlementBillModel.h"
#include "platform/ColumnLimits.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestSettlementBillModel : public QObject {
    Q_OBJECT
private slots:
    void newBillDefaults_data() { addEngineRows(); }
    void newBillDefaults();
    void cardRule_data();
    void cardRule();
    void plate_data();
    void plate();
    void customerCodeWithoutVehicle_data();
    void customerCodeWithoutVehicle();
    void giftedService_data();
    void giftedService();
    void materialAmounts_data() { addEngineRows(); }
    void materialAmounts();
    void costPriceFromWarehouse_data() { addEngineRows(); }
    void costPriceFromWarehouse();
    void typedCodesNoEngineStores_data();
    void typedCodesNoEngineStores();
    void totalsAndFee_data();
    void totalsAndFee();
    void headDiscountOnLeave_data() { addEngineRows(); }
    void headDiscountOnLeave();
    void packageCopy_data() { addEngineRows(); }
    void packageCopy();
    void handNumber_data() { addEngineRows(); }
    void handNumber();
    void printFields_data();
    void printFields();
    void loadsStoredBillWithItsId_data() { addEngineRows(); }
    void loadsStoredBillWithItsId();
};

namespace {

using ScriptedUi = ScriptedBillEntryUi;

// Members are destroyed in reverse order of declaration, so model goes first, while the database
// and UI it was built on still exist. Keep it last when adding members.
struct Fixture {
    explicit Fixture(const QString &engine, BillEntryOptions o = {}) : scratch(engine, true)
    {
        addBillFixture(db());
        addItem(db(), "S1", "洗车", QString(), QString(), "30");
        addItem(db(), "S2", "抛光", QString(), QString(), "45.10");
        addItem(db(), "S0", "打蜡", QString(), QString(), "20");
        // The master's cost of 9 differs from the 12.34 expected from warehouse W1, so a test can
        // tell which of the two a material line took.
        db().exec("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) VALUES ('M1', '机油', '瓶', 15, 9)");
        o.shopNo = kShop;
        model = std::make_unique<SettlementBillModel>(db(), ui, o);
        // Set before LoadBill(), because a new bill takes its dates while it loads:
        // newBillDefaults() expects this day in both BillDate and INtime.
        model->WorkDate = QDateTime(QDate(2024, 3, 9), QTime(0, 0));
        model->LoadBill();
    }
    Database &db() { return scratch.db(); }
    TField *head(const char *f) { return model->head()->FieldByName(f); }
    // Typed text goes through setText(), which sets off the field's look-ups: it may fill other
    // fields, ask a question or refuse the value. Tests that need just a value in place use
    // setAsString() or setValue() on the field.
    void type(const char *f, const QString &t) { head(f)->setText(t); }
    void addService(const QString &code)
    {
        model->services()->Append();
        model->services()->FieldByName("SItemCode")->setText(code);
        model->services()->Post();
    }
    // The code goes in before the quantity because typing it brings the price from the master.
    // Post() carries the line into the head's totals; costPriceFromWarehouse() reads CostAmount
    // straight after it.
    void addMaterial(const QString &code, const QString &qty)
    {
        model->materials()->Append();
        model->materials()->FieldByName("ItemCode")->setText(code);
        model->materials()->FieldByName("Qty")->setText(qty);
        model->materials()->Post();
    }
    // The text has four decimals, so 30 must be written 30.0000 in the expected strings.
    QString money(TDataSet *t, const char *f) { return t->FieldByName(f)->AsCurrency().toString(); }
    ScratchDatabase scratch;
    ScriptedUi ui;
    ScriptedMessages messages;
    std::unique_ptr<SettlementBillModel> model;
};

} // namespace

void TestSettlementBillModel::newBillDefaults()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    QCOMPARE(f.head("BillNo")->AsString(), QStringLiteral("新单"));
    QCOMPARE(f.head("VIN")->AsString(), QStringLiteral("粤"));
    QCOMPARE(f.head("BillDate")->AsDateTime().date(), QDate(2024, 3, 9));
    QCOMPARE(f.head("INtime")->AsDateTime().date(), QDate(2024, 3, 9));
    QCOMPARE(f.head("IsSettle")->AsInteger(), 1);
    QCOMPARE(f.head("FwType")->AsString(), QStringLiteral("美容"));
    QCOMPARE(f.head("MileageUnit")->AsString(), QStringLiteral("公里"));
    // A new bill has no stored head row behind it, hence ID 0. loadsStoredBillWithItsId() covers
    // the other case.
    QCOMPARE(f.model->loadedHeadId(), 0);
}

void TestSettlementBillModel::cardRule_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("onTotal");
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("expected"); // CardNo|XZhe|line discount/amount|messages
    for (const QString &e : engines()) {
        // In the refused rows CardNo ends empty and the S1 line keeps its full 30; of these, just
        // 停用 gives a message. An accepted card's 8 折 lands in one of two places: on the line, as
        // discount 0.8 and 30 x 0.8 = 24, or on the total, as XZhe 8 with the line still at 30.
        engineRow(e, "absent") << "absent" << false << true << "|0.0000|0.0000/30.0000|";
        engineRow(e, "停用") << "停用" << false << true << "|0.0000|0.0000/30.0000|对不起,此卡已经停用!";
        engineRow(e, "not 使用") << "已完卡" << false << true << "|0.0000|0.0000/30.0000|";
        engineRow(e, "password refused") << "pw" << false << false << "|0.0000|0.0000/30.0000|";
        engineRow(e, "accepted, discount per line") << "pw" << false << true << "C1|0.0000|0.8000/24.0000|";
        engineRow(e, "accepted, discount on total") << "使用" << true << true << "C1|8.0000|0.0000/30.0000|";
    }
}

void TestSettlementBillModel::cardRule()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(bool, onTotal);
    QFETCH(bool, password);
    QFETCH(QString, expected);
    BillEntryOptions o;
    o.workDiscountOnTotal = onTotal;
    Fixture f(engine, o);
    // Any setup text other than "absent" and "pw" is written to the card's State as it stands, so
    // a row for another state needs no new branch.
    if (setup == "absent")
        f.db().exec("DELETE FROM t_Card WHERE CardNo = 'C1'");
    else if (setup == "pw")
        f.db().exec("UPDATE t_Card SET PassWord = 'x' WHERE CardNo = 'C1'");
    else
        f.db().exec("UPDATE t_Card SET State = ? WHERE CardNo = 'C1'", {setup});
    f.ui.password = password;
    f.db().exec("UPDATE t_CardTime SET STime = 0"); // no gifted use interferes
    f.addService("S1"); // entered before the card: 客付 30
    // Typed in lower case, while the accepted rows expect C1: the card is found regardless of case
    // and the field takes the stored spelling.
    f.type("CardNo", "c1");
    TDataSet *s = f.model->services();
    // The card also has to reprice lines already on the bill, so the line entered before it is
    // made current before its discount and amount are read.
    s->First();
    const QString got = f.head("CardNo")->AsString() + '|' + f.money(f.model->head(), "XZhe") + '|' +
                        f.money(s, "discount") + '/' + f.money(s, "TimeAmount") + '|' + f.messages.texts().join(',');
    QCOMPARE(got, expected);
    if (expected.startsWith("C1")) {
        QCOMPARE(f.head("CCode")->AsString(), QStringLiteral("K1"));
        QCOMPARE(f.head("CardType")->AsString(), QStringLiteral("金卡"));
        QCOMPARE(f.money(f.model->head(), "CardSum"), QStringLiteral("500.0000"));
    }
    if (onTotal && expected.startsWith("C1")) // the discount shown is the one the totals take
        QCOMPARE(f.money(f.model->head(), "TimesAmount"), QStringLiteral("24.0000"));
    if (!onTotal && expected.startsWith("C1")) { // lines added afterwards start with the card's discount
        s->Append();
        QCOMPARE(f.money(s, "discount"), QStringLiteral("0.8000"));
        s->Cancel();
    }
}

void TestSettlementBillModel::plate_data()
{
    addEngineColumn();
    QTest::addColumn<int>("vehicles");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // The single vehicle fills the customer, contact and card, and the card then asks for its
        // password. With two vehicles the customer code alone cannot settle the plate, so the
        // vehicle picker is called instead.
        engineRow(e, "one vehicle with a card") << 1 << "粤A1|K1|李四|C1|password C1";
        engineRow(e, "two vehicles of the customer") << 2 << "粤A1|K1||C1|vehicle K1 2";
        engineRow(e, "no vehicle, cancelled") << 0 << "||||";
    }
}

void TestSettlementBillModel::plate()
{
    QFETCH(QString, engine);
    QFETCH(int, vehicles);
    QFETCH(QString, expected);
    Fixture f(engine);
    // This row ties the plate to the card. With it, typing the plate brings in C1 as well, and the
    // password set below makes that step show up in the UI calls.
    f.db().exec("INSERT INTO t_CardVin (VIN, CardNo) VALUES ('粤A1', 'C1')");
    f.db().exec("UPDATE t_Card SET PassWord = 'x'");
    f.messages.answer(MsgCancel);
    if (vehicles == 0) {
        // Cancelling the question empties the field completely: even the 粤 that a new bill starts
        // with is gone, which gives the expected "||||".
        f.type("VIN", "粤B9");
        QCOMPARE(f.messages.texts(), QStringList{"车辆档案中车号粤B9不存在，是否现在增加！"});
    } else if (vehicles == 1) {
        f.type("VIN", "粤a1");
    } else {
        f.db().exec("INSERT INTO tVehicle (VIN, CCode) VALUES ('粤A2', 'K1')");
        f.type("CardNo", "C1");
        // Typing the card has already logged a password call. Clearing the log leaves just what
        // the customer code causes.
        f.ui.calls.clear();
        f.type("CCode", "K1");
        // Setting the plate this way does not run the look-up of a typed plate: the expected row
        // has an empty LinkMen and no call beyond the picker's.
        f.head("VIN")->setAsString("粤A1");
    }
    const QString got = f.head("VIN")->AsString() + '|' + f.head("CCode")->AsString() + '|' +
                        f.head("LinkMen")->AsString() + '|' + f.head("CardNo")->AsString() + '|' + f.ui.calls.join(',');
    QCOMPARE(got, expected);
}

void TestSettlementBillModel::customerCodeWithoutVehicle_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("creates");
    QTest::addColumn<bool>("clientOnFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected"); // CCode|CName|calls|question
    for (const QString &e : engines()) {
        // Without createsFromCustomerCode the code simply stays, with no name filled in, although
        // the customer is on file. With it, the question depends on what is absent: a known
        // customer is offered a vehicle, an unknown one a customer record, and no vehicle question
        // follows. Cancelling empties the code again. The "right" call comes before the add call,
        // so the user's permission is asked first.
        engineRow(e, "standard bill: nothing") << false << true << int(MsgOk) << "K9|||";
        engineRow(e, "customer on file, vehicle added") << true << true << int(MsgOk)
                                                        << "K9|王二|right 车辆档案-增加,add vehicle |车辆档案中客户号K9不存在车辆，是否现在增加！";
        engineRow(e, "customer not on file, added") << true << false << int(MsgOk)
                                                    << "K9|新客户|right 客户档案-增加,add customer K9|客户档案中客户号K9不存在，是否现在增加！";
        engineRow(e, "customer not on file, cancelled") << true << false << int(MsgCancel)
                                                        << "|||客户档案中客户号K9不存在，是否现在增加！";
    }
}

void TestSettlementBillModel::customerCodeWithoutVehicle()
{
    QFETCH(QString, engine);
    QFETCH(bool, creates);
    QFETCH(bool, clientOnFile);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    BillEntryOptions o;
    o.createsFromCustomerCode = creates;
    Fixture f(engine, o);
    if (clientOnFile)
        f.db().exec("INSERT INTO t_Client (CCode, CName) VALUES ('K9', '王二')");
    // These callbacks stand in for the user completing the add window: they store the record while
    // the call runs, so the model can find it and fill CName afterwards.
    f.ui.onAddVehicle = [&] { f.db().exec("INSERT INTO tVehicle (VIN, CCode, CName) VALUES ('粤K9', 'K9', '王二')"); };
    f.ui.onAddCustomer = [&] { f.db().exec("INSERT INTO t_Client (CCode, CName, Tel) VALUES ('K9', '新客户', '222')"); };
    f.messages.answer(answer);
    f.type("CCode", "K9");
    const QString got = f.head("CCode")->AsString() + '|' + f.head("CName")->AsString() + '|' +
                        f.ui.calls.join(',') + '|' + f.messages.texts().join(',');
    QCOMPARE(got, expected);
}

void TestSettlementBillModel::giftedService_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected"); // on entry PayType/TimeAmount | after typing 赠送: amount, message
    for (const QString &e : engines()) {
        // S1 has uses left on the card, so the line turns to 赠送 with amount 0 as soon as the code
        // is typed. The other two stay 客付 at the card's discount: 20 x 0.8 = 16 and 45.10 x 0.8 =
        // 36.08. Typing 赠送 on them brings a message and leaves the amount as it was.
        engineRow(e, "STime 3: gifted at once") << "S1" << "赠送/0.0000|0.0000|";
        // C1 takes 8 折 on labour per line.
        engineRow(e, "STime 0") << "S0" << "客付/16.0000|16.0000|此卡此项赠送次数为零!";
        engineRow(e, "no row on the card") << "S2" << "客付/36.0800|36.0800|此卡无此项赠送!";
    }
}

void TestSettlementBillModel::giftedService()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    Fixture f(engine);
    f.type("CardNo", "C1");
    f.addService(code);
    TDataSet *s = f.model->services();
    QString got = s->FieldByName("PayType")->AsString() + '/' + f.money(s, "TimeAmount") + '|';
    s->Edit();
    s->FieldByName("PayType")->setText("赠送");
    s->Post();
    got += f.money(s, "TimeAmount") + '|' + f.messages.texts().join(',');
    QCOMPARE(got, expected);
    // The message does not undo the typing: PayType stays 赠送 even where the card grants no gift
    // and the amount is still charged.
    QCOMPARE(s->FieldByName("PayType")->AsString(), QStringLiteral("赠送"));
}

void TestSettlementBillModel::materialAmounts()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    TDataSet *l = f.model->materials();
    l->Append();
    l->FieldByName("ItemCode")->setText("M9"); // not on file: the stock picker with the warehouse
    l->FieldByName("Qty")->setText("2");
    l->FieldByName("Price")->setText("15");
    l->FieldByName("discount")->setText("0.9");
    // 2 x 15 x 0.9 = 27, worked out as the fields are typed; the line has not been posted yet.
    QCOMPARE(f.money(l, "Amount"), QStringLiteral("27.0000"));
    // Gifting a material zeroes its price as well as its amount.
    l->FieldByName("PayType")->setText("赠送");
    QCOMPARE(f.money(l, "Price") + '/' + f.money(l, "Amount"), QStringLiteral("0.0000/0.0000"));
    // The call text ends in a blank because storageNo is still empty here. One entry also shows
    // that the later fields do not open the picker again.
    QCOMPARE(f.ui.calls, QStringList{"stock M9 "});
}

void TestSettlementBillModel::costPriceFromWarehouse()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // Lower case on purpose of the check: the warehouse, like the part code m1 below, has to be
    // found regardless of case.
    f.model->storageNo = "w1";
    TDataSet *l = f.model->materials();
    // By code: the master's values, then the warehouse's cost (not the master's 9).
    l->Append();
    l->FieldByName("ItemCode")->setText("m1");
    QCOMPARE(l->FieldByName("ItemName")->AsString() + '/' + f.money(l, "Price") + '/' + f.money(l, "CostPrice"),
             QStringLiteral("机油/15.0000/12.3400"));
    // Typed: replaced by the warehouse's.
    l->FieldByName("CostPrice")->setText("1");
    QCOMPARE(f.money(l, "CostPrice"), QStringLiteral("12.3400"));
    l->FieldByName("Qty")->setText("2");
    l->Post();
    // 2 x 12.34 = 24.68. Had the typed cost of 1 survived, this would be 2.
    QCOMPARE(f.money(f.model->head(), "CostAmount"), QStringLiteral("24.6800"));
}

void TestSettlementBillModel::typedCodesNoEngineStores_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("column"); // a service line's SItemCode or a material line's ItemCode
    QTest::addColumn<QString>("text");   // "␀" stands for a NUL character
    QTest::addColumn<QString>("said");
    for (const QString &e : engines()) {
        engineRow(e, "NUL in a part's code") << "ItemCode" << "M␀1" << "“材料编号”含有不能保存的空字符(NUL)";
        // 0xDC00 is a low surrogate with no high one before it. It is added as a QChar because
        // valid UTF-8 source text cannot spell half a pair.
        engineRow(e, "half a surrogate pair in a part's code")
            << "ItemCode" << QStringLiteral("M") + QChar(0xDC00)
            << "“材料编号”含有不能保存的无效字符(不成对的代理项)";
        engineRow(e, "NUL in a service code") << "SItemCode" << "S␀1" << "“项目编号”含有不能保存的空字符(NUL)";
    }
}

// A typed code no engine stores is refused before it is looked up, with one
// message on both engines naming the field as the grid shows it
// (PostgreSQL's driver failed the look-up with its own words); no picker.
void TestSettlementBillModel::typedCodesNoEngineStores()
{
    QFETCH(QString, engine);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, said);
    // The rows carry a visible mark because a QString built from a plain char literal ends at the
    // first NUL, which would cut the code short before it got here.
    text.replace(QChar(u'␀'), QChar(0));
    Fixture f(engine);
    TDataSet *l = column == QLatin1String("ItemCode") ? f.model->materials() : f.model->services();
    l->Append();
    try {
        l->FieldByName(column)->setText(text);
        // Reached when setText() did not throw. The refusal has to come from the typing itself,
        // not from a later Post().
        QFAIL("accepted");
    } catch (const ValueRefused &e) {
        QCOMPARE(e.message(), said);
    }
    QCOMPARE(f.ui.calls, QStringList());
}

void TestSettlementBillModel::totalsAndFee_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("feeOn");
    QTest::addColumn<QString>("fee");   // ManaAmount: after the lines, at CZhe 9, of a stored bill opened again
    QTest::addColumn<QString>("total"); // TotalAmount: after the lines, at CZhe 9
    for (const QString &e : engines()) {
        // Lines give 50 labour + 100 parts + 10 tcAmount = 160. The fee is 16% of the parts, 16,
        // so the total is 176. At CZhe 9 the parts count 90 and the fee 14.40: 50 + 90 + 10 +
        // 14.40 = 164.40. With the fee off the same bill gives 160 and 150.
        engineRow(e, "行管费 on") << true << "16.0000/14.4000/14.4000" << "176.0000/164.4000";
        // A rate left in the options row is no charge while the fee is off.
        engineRow(e, "行管费 off") << false << "0.0000/0.0000/0.0000" << "160.0000/150.0000";
    }
}

void TestSettlementBillModel::totalsAndFee()
{
    QFETCH(QString, engine);
    QFETCH(bool, feeOn);
    QFETCH(QString, fee);
    QFETCH(QString, total);
    BillEntryOptions o;
    o.useMgmtFee = feeOn;
    o.mgmtFeeRate = m("0.16");
    Fixture f(engine, o);
    // Both price changes must precede the lines, which copy the master's price when their code is
    // typed.
    f.db().exec("UPDATE tServiceItem SET TimeAmount = 50 WHERE SItemCode = 'S2'");
    f.db().exec("UPDATE tMaterial SET Price = 50");
    f.addService("S2");
    f.addMaterial("M1", "2");
    f.type("tcAmount", "10");
    // PartsAmount is the sum of the lines, 2 x 50, before any head discount.
    QCOMPARE(f.money(f.model->head(), "PartsAmount"), QStringLiteral("100.0000"));
    QStringList fees{f.money(f.model->head(), "ManaAmount")};
    QStringList totals{f.money(f.model->head(), "TotalAmount")};
    f.type("CZhe", "9");
    f.model->materialTotals();
    fees << f.money(f.model->head(), "ManaAmount");
    totals << f.money(f.model->head(), "TotalAmount");
    QCOMPARE(totals.join('/'), total);
    f.model->materials()->Delete();
    // With its only material gone the bill has no parts and so no fee: 50 + 10 = 60, whichever way
    // the switch stands. Delete() updates the totals by itself.
    QCOMPARE(f.money(f.model->head(), "TotalAmount"), QStringLiteral("60.0000"));
    // A stored bill that still carries a fee is opened with the fee as the switch says.
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, CZhe, ManaAmount) VALUES ('WX9', 9, 16)");
    f.db().exec("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemCode, Qty, Price, Amount) "
                "VALUES ('WX9', 1, 'M1', 2, 50, 100)");
    // OldBillNo tells LoadBill() to open that stored bill instead of a new one. The stored fee of
    // 16 is not trusted: it is worked out again as 100 x 0.9 x 0.16 = 14.40, or 0 when switched
    // off.
    f.model->OldBillNo = "WX9";
    f.model->LoadBill();
    fees << f.money(f.model->head(), "ManaAmount");
    QCOMPARE(fees.join('/'), fee);
}

void TestSettlementBillModel::headDiscountOnLeave()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.addService("S2"); // 45.10
    // The head's discount is written in tenths, so 8 means 45.10 x 0.8 = 36.08, whereas a line's
    // discount field holds 0.8 for the same thing.
    f.head("XZhe")->setText("8");
    f.model->leaveDiscount(true);
    QCOMPARE(f.money(f.model->head(), "TimesAmount"), QStringLiteral("36.0800"));
    // An emptied discount means full price, not a factor of zero.
    f.head("XZhe")->setText("");
    f.model->leaveDiscount(true);
    QCOMPARE(f.money(f.model->head(), "TimesAmount"), QStringLiteral("45.1000"));
}

void TestSettlementBillModel::packageCopy()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // Chosen before the package is added, since the copied material line takes its cost, 12.34,
    // from this warehouse.
    f.model->storageNo = "W1";
    f.db().exec("INSERT INTO t_MultiItemdlt (MultiCode, SItemCode, SItemName, TimeAmount, ItemIndex) "
                "VALUES ('P1', 'S2', '套餐抛光', 40.20, 1)");
    f.db().exec("INSERT INTO t_MultiItemdlt2 (MultiCode, ItemCode, ItemName, Qty, Price, ItemIndex) "
                "VALUES ('P1', 'M1', '机油', 2, 5.10, 1)");
    f.model->addPackage("p1");
    TDataSet *s = f.model->services();
    TDataSet *l = f.model->materials();
    // The package's own name and prices win over the master's: 套餐抛光 at 40.20, not 抛光 at 45.10, and
    // 2 x 5.10 = 10.20 for M1, not 2 x 15. Together they make the total of 50.40.
    QCOMPARE(s->FieldByName("SItemName")->AsString() + '/' + f.money(s, "TimeAmount"), QStringLiteral("套餐抛光/40.2000"));
    QCOMPARE(f.money(l, "Amount") + '/' + f.money(l, "CostPrice"), QStringLiteral("10.2000/12.3400"));
    QCOMPARE(f.money(f.model->head(), "TotalAmount"), QStringLiteral("50.4000"));
}

void TestSettlementBillModel::handNumber()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, ReBillNo) VALUES ('WX240301001', 'H-1')");
    // Differs from the stored H-1 in case alone and still counts as a duplicate.
    f.type("ReBillNo", "h-1");
    QCOMPARE(f.messages.texts(), QStringList{"手工单号已存在,请修改!"});
    QCOMPARE(f.head("ReBillNo")->AsString(), QStringLiteral("h-1")); // stays
    // The bill's own stored row is not another bill.
    f.messages.clear();
    f.model->OldBillNo = "WX240301001";
    f.model->LoadBill();
    f.type("ReBillNo", "H-1");
    QCOMPARE(f.messages.texts(), QStringList());
}

void TestSettlementBillModel::printFields_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("handNo");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // B1 to B4 come from the hand number, with B4 holding just the first three digits of
        // 12345. D1 to D3 give the year's last digit, month and day, and stay filled when the hand
        // number is too short or empty.
        engineRow(e, "full") << "NO.4-03-09-12345" << "4|03|09|123|4|03|09";
        engineRow(e, "short") << "AB" << "||||4|03|09";
        engineRow(e, "empty") << "" << "||||4|03|09";
    }
}

void TestSettlementBillModel::printFields()
{
    QFETCH(QString, engine);
    QFETCH(QString, handNo);
    QFETCH(QString, expected);
    Fixture f(engine);
    f.head("INtime")->setValue(QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    f.head("ReBillNo")->setAsString(handNo);
    f.model->fillPrintFields();
    QStringList got;
    for (const char *p : {"B1", "B2", "B3", "B4", "D1", "D2", "D3"})
        got << f.head(p)->AsString();
    QCOMPARE(got.join('|'), expected);
}

void TestSettlementBillModel::loadsStoredBillWithItsId()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.type("VIN", "粤A1");
    f.model->storageNo = "W1";
    f.addService("S2");
    f.addMaterial("M1", "1.5");
    // The service gets its own clock, and the number follows it: 9 March 2024 gives WX240309001.
    SettlementBillService service(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, {});
    SettlementBill b = f.model->bill();
    const DocumentSaveResult r = service.save(BillKind::standard(), b);
    // Hands the result back to the model, which puts the stored number in place of 新单.
    f.model->saved(r);
    QCOMPARE(f.head("BillNo")->AsString(), QStringLiteral("WX240309001"));
    f.model->OldBillNo = r.billNo;
    f.model->LoadBill();
    QCOMPARE(f.model->loadedHeadId(), r.headId);
    QCOMPARE(f.model->storageNo, QStringLiteral("W1"));
    QCOMPARE(f.money(f.model->materials(), "Qty"), QStringLiteral("1.5000"));
    // 45.10 for S2 plus 1.5 x 15 = 22.50 for M1.
    QCOMPARE(f.money(f.model->head(), "TotalAmount"), QStringLiteral("67.6000"));
}

QTEST_GUILESS_MAIN(TestSettlementBillModel)
#include "tst_settlementbillmodel.moc"
