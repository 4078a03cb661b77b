/*
 * Drives SettlementBillModel as an entry form would, with the quick or the special options, and
 * checks what the fields show after each entry. Fixture fills a scratch database, supplies
 * scripted dialogs and messages and opens a bill; the tests then type into head fields or append
 * service and material rows and read the recomputed sums. Where a save is involved, the bill goes
 * from model->bill() to a service, and the result returns through model->saved(). The gift tick
 * box is played by chkDec, which the model reaches through two callbacks.
 */
#include "app/front/QuickBillService.h"
#include "app/front/SettlementBillModel.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// The quick and special bills' entry rules: the settlement bill's rules
// with their options.
class TestQuickSpecialModel : public QObject {
    Q_OBJECT
private slots:
    void quickTotals_data();
    void quickTotals();
    void quickPasswordRefused_data() { addEngineRows(); }
    void quickPasswordRefused();
    void quickLeavingDiscount_data() { addEngineRows(); }
    void quickLeavingDiscount();
    void quickTypedPrice_data() { addEngineRows(); }
    void quickTypedPrice();
    void specialServicePayType_data() { addEngineRows(); }
    void specialServicePayType();
    void specialTotals_data() { addEngineRows(); }
    void specialTotals();
    void specialVehicleAndCustomer_data();
    void specialVehicleAndCustomer();
    void specialSavesFromTheModel_data() { addEngineRows(); }
    void specialSavesFromTheModel();
};

namespace {

using ScriptedUi = ScriptedBillEntryUi;

// ui, messages and chkDec are declared before model, so they exist when it is built and are
// destroyed after it. The callbacks in the options capture this and so belong to this one object.
struct Fixture {
    Fixture(const QString &engine, bool special) : scratch(engine, true)
    {
        addBillFixture(db());
        addItem(db(), "S5", "镀膜", QString(), QString(), "100");
        addItem(db(), "S6", "封釉", QString(), QString(), "100");
        // Two of M1 come to 30.20 at a cost of 18.10, the figures behind the material sums in the
        // tests.
        db().exec("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) "
                  "VALUES ('M1', '机油', '瓶', 15.10, 9.05)");
        db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('全套')");
        int i = 0;
        // Each literal holds an item and its price, split at the colon, and ++i numbers the lines
        // from 1. The set adds up to 180.
        for (const char *l : {"S1:100", "S2:50", "S3:30"}) {
            const QStringList p = QString::fromLatin1(l).split(':');
            db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('全套', ?, ?, ?)",
                      {p[0], p[1], ++i});
        }
        BillEntryOptions o;
        o.shopNo = kShop;
        o.useMgmtFee = true;
        o.mgmtFeeRate = m("0.16");
        // Read through a callback, a tick made after the model was built still counts.
        o.giftsByCard = [this] { return chkDec; };
        o.tickGiftMode = [this] { chkDec = true; };
        // The common values are filled in first, because special() and quick() take them and
        // return the options for their kind of bill. costRight is set afterwards, so it holds for
        // both.
        o = special ? BillEntryOptions::special(o) : BillEntryOptions::quick(o);
        o.costRight = false; // a saver without 配件成本
        model = std::make_unique<SettlementBillModel>(db(), ui, o);
        model->WorkDate = QDateTime(QDate(2024, 3, 9), QTime(0, 0));
        model->LoadBill();
    }
    Database &db() { return scratch.db(); }
    TField *head(const char *f) { return model->head()->FieldByName(f); }
    // Goes through setText, as an operator's entry would, so the model reacts to the change:
    // typing 8 into XZhe moves the quick total to 144.00 with no further call.
    void type(const char *f, const QString &t) { head(f)->setText(t); }
    // Rounds to two decimals for reading: a fee of 4.832 appears as 4.83. Where the exact value
    // matters, a test compares the Money itself.
    QString amounts(const QStringList &fields)
    {
        QStringList out;
        for (const QString &f : fields)
            out << model->head()->FieldByName(f)->AsCurrency().toFixed(2);
        return out.join('/');
    }
    void addService(const QString &code)
    {
        model->services()->Append();
        model->services()->FieldByName("SItemCode")->setText(code);
        model->services()->Post();
    }
    ScratchDatabase scratch;
    ScriptedUi ui;
    ScriptedMessages messages;
    bool chkDec = false;
    std::unique_ptr<SettlementBillModel> model;
};

const QStringList kQuickTotals{"STimesAmount", "TimesAmount", "TotalAmount"};

} // namespace

void TestQuickSpecialModel::quickTotals_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("timeCard");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<bool>("ticked");
    for (const QString &e : engines()) {
        engineRow(e, "no card, 9 折") << "" << 0 << "180.00/162.00/162.00" << false;
        // The card's 8 折 on the head; a times card ticks ChkDec and leaves
        // out S1, of which it has uses left.
        engineRow(e, "times card") << "C1" << 1 << "80.00/64.00/64.00" << true;
        // The card's 8 replaces the 9 typed before it: 180 x 0.8 = 144. A value card ticks
        // nothing, so S1 stays in the sum.
        engineRow(e, "value card") << "C1" << 0 << "180.00/144.00/144.00" << false;
    }
}

void TestQuickSpecialModel::quickTotals()
{
    QFETCH(QString, engine);
    QFETCH(QString, card);
    QFETCH(int, timeCard);
    QFETCH(QString, totals);
    QFETCH(bool, ticked);
    Fixture f(engine, false);
    // One card serves both kinds, so its flag must be set before the card number is typed below.
    f.db().exec("UPDATE t_Card SET IsTimeCard = ?", {timeCard});
    // The order matters: the discount and the set come first, so the card has to replace the 9 and
    // recompute sums already made from it.
    f.type("XZhe", "9");
    f.model->chooseSet("全套");
    if (!card.isEmpty())
        f.type("CardNo", card);
    QCOMPARE(f.amounts(kQuickTotals), totals);
    QCOMPARE(f.chkDec, ticked);
    QCOMPARE(f.head("SItemQs")->AsString(), QStringLiteral("全套"));
    // No per-line discount: the lines are made at the save.
    QCOMPARE(f.model->CardWorkDiscount, Money());
}

void TestQuickSpecialModel::quickPasswordRefused()
{
    QFETCH(QString, engine);
    Fixture f(engine, false);
    // The card needs a password for the question to arise; ui.password set to false below is the
    // refusal.
    f.db().exec("UPDATE t_Card SET PassWord = 'x'");
    f.type("CCode", "K0");
    f.type("CName", "王五");
    f.type("XZhe", "9");
    f.ui.password = false;
    f.type("CardNo", "C1");
    QCOMPARE(f.head("CardNo")->AsString(), QString());
    // The refusal also clears the 9 that was typed by hand, while the customer typed before the
    // card stays.
    QCOMPARE(f.head("XZhe")->AsCurrency(), Money());
    // The three fields are joined, so a card type left behind would show after the name.
    QCOMPARE(f.head("CCode")->AsString() + f.head("CName")->AsString() + f.head("CardType")->AsString(),
             QStringLiteral("K0王五"));
}

void TestQuickSpecialModel::quickLeavingDiscount()
{
    QFETCH(QString, engine);
    Fixture f(engine, false);
    f.type("XZhe", "9");
    f.model->chooseSet("全套");
    f.head("XZhe")->setAsCurrency(m("8.5"));
    // The argument picks the discount being left: true for XZhe here, false for CZhe in the
    // special bill. 8.5 is 85 percent, and 180 x 0.85 = 153.
    f.model->leaveDiscount(true);
    QCOMPARE(f.amounts(kQuickTotals), QStringLiteral("180.00/153.00/153.00"));
}

// 折后价 typed is handed to the save as the bill's total until the set or
// a changed discount recompute it (leaving 折扣 unchanged keeps it), and a
// stored bill opened again keeps a price typed before, also when 折扣 is
// left unchanged. After a save the head shows what the receipts hold now.
void TestQuickSpecialModel::quickTypedPrice()
{
    QFETCH(QString, engine);
    Fixture f(engine, false);
    // The fixed day makes the first number KX240309001, which the receipt inserted further down
    // relies on.
    SettlementBillService bills(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, BillSaveSettings{});
    QuickBillService quick(bills);
    // Returns the flag of the bill as it was handed to the save; b is the test's own object, taken
    // before saved() updates the model.
    const auto save = [&] {
        SettlementBill b = f.model->bill();
        f.model->saved(quick.save(b, false));
        return b.priceTyped;
    };
    f.type("XZhe", "9");
    f.model->chooseSet("全套");
    QVERIFY(!f.model->bill().priceTyped);
    f.type("TimesAmount", "150");
    QCOMPARE(f.amounts(kQuickTotals), QStringLiteral("180.00/150.00/150.00"));
    QVERIFY(f.model->bill().priceTyped);
    f.model->leaveDiscount(true);
    QCOMPARE(f.amounts(kQuickTotals), QStringLiteral("180.00/150.00/150.00"));
    QVERIFY(f.model->bill().priceTyped);
    // Typing the value the field already holds is no change, so 150 stays. Going to 8 and back to
    // 9 does recompute, to 144 and then 162, and the typed price is gone.
    f.type("XZhe", "9");
    QCOMPARE(f.amounts(kQuickTotals), QStringLiteral("180.00/150.00/150.00"));
    f.type("XZhe", "8");
    QCOMPARE(f.amounts(kQuickTotals), QStringLiteral("180.00/144.00/144.00"));
    QVERIFY(!f.model->bill().priceTyped);
    f.type("XZhe", "9");
    QCOMPARE(f.amounts(kQuickTotals), QStringLiteral("180.00/162.00/162.00"));
    f.type("TimesAmount", "150");
    QVERIFY(save());
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_ReceptionMst")), m("150"));

    // Opened again: the typed price stays; a receipt taken meanwhile shows after the save.
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount) VALUES ('KX240309001', 10)");
    // The receipt is already in its table, yet the opened bill shows 0.00 received; the 10.00
    // reaches the head with the save.
    f.model->LoadBill();
    QCOMPARE(f.amounts(kQuickTotals + QStringList{"Received"}), QStringLiteral("180.00/150.00/150.00/0.00"));
    // No price was typed since the bill was opened, so the flag returned by this save must come
    // from loading the stored bill.
    f.model->leaveDiscount(true);
    QVERIFY(save());
    QCOMPARE(f.amounts(kQuickTotals + QStringList{"Received"}), QStringLiteral("180.00/150.00/150.00/10.00"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_ReceptionMst")), m("150"));
    // The set chosen again prices the bill again.
    f.model->chooseSet("全套");
    QVERIFY(!save());
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_ReceptionMst")), m("162"));
    f.model->LoadBill();
    // The bill was stored at 162, the set's own price at 9 折, so it opens as not typed.
    QVERIFY(!f.model->bill().priceTyped);
}

void TestQuickSpecialModel::specialServicePayType()
{
    QFETCH(QString, engine);
    Fixture f(engine, true);
    TDataSet *s = f.model->services();
    s->Append();
    s->FieldByName("SItemCode")->setText("S5");
    // A line's discount is a factor, 0.8, unlike XZhe in the head, which counts in tenths. Gifting
    // brings the amount to 0 but must not lose the price or the factor, or 客付 could not restore
    // 80.00.
    s->FieldByName("discount")->setText("0.8");
    QString got = s->FieldByName("TimeAmount")->AsCurrency().toFixed(2);
    s->FieldByName("PayType")->setText("赠送");
    got += '/' + s->FieldByName("TimeAmount")->AsCurrency().toFixed(2);
    s->FieldByName("PayType")->setText("客付");
    got += '/' + s->FieldByName("TimeAmount")->AsCurrency().toFixed(2);
    QCOMPARE(got, QStringLiteral("80.00/0.00/80.00"));
    // Changing the pay type back and forth must raise no message.
    QCOMPARE(f.messages.texts(), QStringList());
}

void TestQuickSpecialModel::specialTotals()
{
    QFETCH(QString, engine);
    Fixture f(engine, true);
    QCOMPARE(f.head("IsSettle")->AsInteger(), 0);
    f.type("XZhe", "8");
    f.addService("S5");
    f.addService("S6");
    QCOMPARE(f.amounts({"STimesAmount", "TimesAmount", "TotalAmount"}), QStringLiteral("200.00/160.00/160.00"));
    TDataSet *mat = f.model->materials();
    mat->Append();
    mat->FieldByName("ItemCode")->setText("M1");
    mat->FieldByName("Qty")->setText("2");
    mat->Post();
    // 30.20 of parts, cost 18.10 without the right, fee 0.16.
    QCOMPARE(f.amounts({"SPartsAmount", "PartsAmount", "CostAmount", "ManaAmount", "TotalAmount"}),
             QStringLiteral("30.20/30.20/18.10/4.83/195.03"));
    f.head("CZhe")->setAsCurrency(m("9"));
    f.model->leaveDiscount(false);
    // 27.18 of parts and its fee 4.3488: the total follows both.
    QCOMPARE(f.amounts({"PartsAmount", "ManaAmount"}), QStringLiteral("27.18/4.35"));
    // Compared unrounded: 160 + 27.18 + 4.3488. A fee rounded to 4.35 beforehand would give
    // 191.53.
    QCOMPARE(f.head("TotalAmount")->AsCurrency(), m("191.5288"));
    // 自用 material at 0.
    mat->Append();
    mat->FieldByName("ItemCode")->setText("M1");
    mat->FieldByName("Qty")->setText("2");
    // The pay type alone has to clear both fields, which are read while the row is still being
    // edited, before Post.
    mat->FieldByName("PayType")->setText("自用");
    QCOMPARE(mat->FieldByName("Amount")->AsCurrency().toFixed(2) + '/' +
                 mat->FieldByName("Price")->AsCurrency().toFixed(2),
             QStringLiteral("0.00/0.00"));
    mat->Post();
}

void TestQuickSpecialModel::specialVehicleAndCustomer_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("question");
    // The requests that reached the scripted form, in order: the one for the right comes before
    // the one that adds the record.
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("head"); // VIN|CCode|CName|ClientType after OK
    for (const QString &e : engines()) {
        // The plate is on file, so neither a question nor a call is expected.
        engineRow(e, "known plate copies ClientType") << "VIN" << "粤A1" << "" << "" << "粤A1|K1|张三|个人";
        // The blank at the end of the expected call matters: the plate is not passed on, whereas
        // the request for a new customer carries K8.
        engineRow(e, "unknown plate, editor without the plate")
            << "VIN" << "粤B9" << "车辆档案中车号号粤B9不存在，是否现在增加！"
            << "right 车辆档案-增加,add vehicle " << "粤B9|K7|新客|单位";
        engineRow(e, "customer without vehicle")
            << "CCode" << "K7" << "车辆档案中客户号K7不存在车辆，是否现在增加！"
            << "right 车辆档案-增加,add vehicle " << "粤B9|K7|新客|单位";
        // The new customer has no vehicle to copy from, so VIN holds only 粤 and the client type
        // stays empty.
        engineRow(e, "unknown customer") << "CCode" << "K8" << "客户档案中客户号K8不存在，是否现在增加！"
                                         << "right 客户档案-增加,add customer K8" << "粤|K8|八号|";
    }
}

void TestQuickSpecialModel::specialVehicleAndCustomer()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, question);
    QFETCH(QString, calls);
    QFETCH(QString, head);
    Fixture f(engine, true);
    f.db().exec("UPDATE tVehicle SET ClientType = '个人'");
    // K7 starts as a client without a vehicle, which the third row needs for its question.
    f.db().exec("INSERT INTO t_Client (CCode, CName) VALUES ('K7', '新客')");
    // One handler plays both editors and inserts the row an operator would have entered: client K8
    // for that value, otherwise vehicle 粤B9 of K7. The model can then fill the head from it.
    f.ui.onAddVehicle = f.ui.onAddCustomer = [&] {
        if (value == "K8")
            f.db().exec("INSERT INTO t_Client (CCode, CName) VALUES ('K8', '八号')");
        else
            f.db().exec("INSERT INTO tVehicle (VIN, CCode, CName, ClientType) VALUES ('粤B9', 'K7', '新客', '单位')");
    };
    // The answer has to be ready first, because the question comes up inside the entry below.
    f.messages.answer(MsgOk);
    // The pointer from qPrintable is valid only to the end of this statement, which covers the
    // call.
    f.type(qPrintable(field), value);
    QCOMPARE(f.messages.texts().join(','), question);
    QCOMPARE(f.ui.calls.join(','), calls);
    QCOMPARE(f.head("VIN")->AsString() + '|' + f.head("CCode")->AsString() + '|' + f.head("CName")->AsString() + '|' +
                 f.head("ClientType")->AsString(),
             head);
}

void TestQuickSpecialModel::specialSavesFromTheModel()
{
    QFETCH(QString, engine);
    Fixture f(engine, true);
    f.type("CCode", "K1");
    f.addService("S5");
    TDataSet *mat = f.model->materials();
    mat->Append();
    mat->FieldByName("ItemCode")->setText("M1");
    mat->FieldByName("Qty")->setText("2");
    mat->Post();
    SettlementBillService service(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, {});
    // The bill is taken after the material row was posted, so the sums include it.
    SettlementBill b = f.model->bill();
    f.model->saved(service.save(BillKind::special(), b));
    // saved() has given the model its number: the prefix TW, the date and the first counter value.
    QCOMPARE(f.model->OldBillNo, QStringLiteral("TW240309001"));
    SqlQuery q(f.db(), "SELECT TotalAmount, CostAmount, IsSettle FROM t_RctOtherMst");
    // Read as strings to keep the third decimal: the total must be stored as 135.032, not rounded
    // to 135.03.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)).toString(), m("135.032").toString()); // 100 + 30.20 + 4.832
    // The cost, 2 x 9.05, is stored although Fixture turns costRight off.
    QCOMPARE(Money::fromVariant(q.value(1)).toString(), m("18.10").toString());
    QCOMPARE(q.value(2).toInt(), 0);
    // The one material row is stored as one detail row.
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherDlt2").toInt(), 1);
}

// No window is opened, since the form is replaced by ScriptedUi, so a main without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestQuickSpecialModel)
#include "tst_quickspecialmodel.moc"
