/*
 * Runs the card editor, the card type editor and the editor of a card's gifted counts, checking
 * defaults, presets, saving, approving and viewing. A test sets OpeningKey before show to open a
 * stored record, or leaves it out for a new one; then it changes dataset fields as typing would
 * and calls the save or presses its key. Many cases alter the same rows between opening and
 * saving, to check that a save neither overwrites another counter's work nor revives deleted rows.
 * The small helpers in the unnamed namespace insert types and cards and read or set fields by
 * name.
 */
#include "app/customers/CardLedger.h"
#include "app/customers/widgets/CardWindows.h"
#include "app/customers/widgets/CustomerRegistration.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/ServiceItemPick.h"
#include "app/documents/DocumentRecord.h"
#include "app/documents/ShownRow.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "tests/app/customers/CustomersTestSupport.h"
#include "tests/app/customers/CustomerWindowsTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// Tests with a fixed set of steps take only the engine as their data, while those with several
// situations add columns for the situation and its result. The menu test runs on sqlite alone. The
// clock is set again before each row.
class TestCardWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensFromMenu_data();
    void opensFromMenu();
    void cardEditorNewCard_data() { addEngineRows(); }
    void cardEditorNewCard();
    void customerPickKeepsTypedNumber_data();
    void customerPickKeepsTypedNumber();
    void typeLookupAppliesPresets_data() { addEngineRows(); }
    void typeLookupAppliesPresets();
    void storedCardSurvivesTypeTab_data() { addEngineRows(); }
    void storedCardSurvivesTypeTab();
    void cardAudit_data();
    void cardAudit();
    void cardEditorAgainstOtherCounter_data();
    void cardEditorAgainstOtherCounter();
    void cardEditorSavesRowAsRead_data();
    void cardEditorSavesRowAsRead();
    void viewingSavesNothing_data() { addEngineRows(); }
    void viewingSavesNothing();
    void typeEditorOpensOtherType_data() { addEngineRows(); }
    void typeEditorOpensOtherType();
    void countEditorSaves_data() { addEngineRows(); }
    void countEditorSaves();
    void countEditorLineGoneElsewhere_data();
    void countEditorLineGoneElsewhere();
    void linePickerThroughHook_data() { addEngineRows(); }
    void linePickerThroughHook();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

// Inserts a type with 3 months, a discount value of 9 and one gifted line, XC with a count of 2.
// The amount must be a text that Money can parse, because the result is used without a test.
void addType(Database &db, const QString &name, const QString &amount, int timeCard)
{
    db.exec(QStringLiteral("INSERT INTO t_cardtype (CardType, Amount, XZhe, IsTimeCard, MonQty) VALUES (?, ?, 9, ?, 3)"),
            {name, Money::parse(amount)->toVariant(), timeCard});
    db.exec(QStringLiteral("INSERT INTO t_cardtypedlt (CardType, SItemCode, SItemName, STime, ItemIndex) VALUES (?, 'XC', '洗车', 2, 1)"),
            {name});
}

QString fieldText(TDataSet *ds, const char *name)
{
    TField *f = ds->FindField(QString::fromLatin1(name));
    // A missing field gives "?" and an empty one gives "", so a misspelt name shows up in a failed
    // comparison and is not taken for an empty value.
    return f ? f->AsString() : QStringLiteral("?");
}

void setText(TDataSet *ds, const char *name, const QString &text)
{
    // Edit is called only if the dataset is not being edited or inserted already. The text then
    // goes through the field, as typing would; the field has to exist.
    if (!isEditState(ds->State()))
        ds->Edit();
    ds->FindField(QString::fromLatin1(name))->setText(text);
}

// Card K1 in use with its gifted counts (rows of CardNo, SItemCode,
// SItemName, SZTime, STime, ItemIndex).
void addCountedCard(Database &db, const QString &rows)
{
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, State) VALUES ('K1', '使用')"));
    // The rows are pasted behind VALUES as they are, so callers write complete tuples with quotes,
    // for example ('K1', 'XC', '洗车', 2, 2, 1), in the order of the columns.
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SItemName, SZTime, STime, ItemIndex) VALUES ") + rows);
}

} // namespace

void TestCardWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>(); // layout files go here
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestCardWindows::init()
{
    RegisterCustomerWindows();
    // The defaults of a new card follow from this day: it begins on 2025-03-10 and ends a year
    // later.
    Clock::set(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
}

void TestCardWindows::opensFromMenu_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("title");
    QTest::newRow("会员卡类型") << "会员卡类型" << "主-会员卡类型" << "会员卡类型";
    // This item needs the right 会员卡管理-发卡 instead of one beginning with 主-, and the window it opens
    // is titled 会员卡.
    QTest::newRow("会员卡发卡") << "会员卡发卡" << "会员卡管理-发卡" << "会员卡";
}

// The card type list opens as a child from 会员管理; 会员卡发卡 opens the
// card editor on a new card.
void TestCardWindows::opensFromMenu()
{
    QFETCH(QString, caption);
    QFETCH(QString, right);
    QFETCH(QString, title);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << QStringLiteral("主-会员管理") << right;
    auto main = makeMain();
    ScriptedMessages msgs;
    QAction *action = main->actionOf(caption);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    QString seen;
    // Takes effect only for 会员卡发卡, whose editor is modal. It notes title and state and cancels, so
    // that the trigger below can return without storing a card.
    whenShown<TFrmACardVinEdit>([&seen](TFrmACardVinEdit *d) {
        seen = d->windowTitle() + QLatin1Char('|') + fieldText(d->head(), "State");
        d->CancelExitClick();
    });
    action->trigger();
    // Without a child window the modal editor must have been shown, with a new card starting in
    // state 使用. Otherwise the list opened inside the main window and its title is compared.
    if (main->childForms().isEmpty())
        QCOMPARE(seen, title + QStringLiteral("|使用"));
    else
        QCOMPARE(main->childForms().first()->windowTitle(), title);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

// A new card: the editor's defaults, the type's presets when the type is
// left, the save with its gifted counts.
void TestCardWindows::cardEditorNewCard()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    // The last argument makes it a count card, which decides where the type's amount goes when the
    // type is applied.
    addType(f.db(), QStringLiteral("次卡"), QStringLiteral("500.30"), 1);
    ScriptedMessages msgs;
    TFrmACardVinEdit editor;
    editor.show();
    QCOMPARE(fieldText(editor.head(), "BeginDate").left(10), QStringLiteral("2025-03-10"));
    QCOMPARE(fieldText(editor.head(), "EndDate").left(10), QStringLiteral("2026-03-10"));
    QCOMPARE(fieldText(editor.head(), "ShopNo"), QStringLiteral("01"));
    setText(editor.head(), "CardNo", QStringLiteral("K1"));
    setText(editor.head(), "CardType", QStringLiteral("次卡"));
    // Setting the field does not apply the type; leaving the edit does, so the handler is called
    // here as the user's Tab would.
    editor.CardTypeExit();
    QVERIFY(editor.ChkTimeCard()->isChecked());
    // For a count card the type's 500.30 goes to the prepayment FirstSum, and the money balance
    // stays 0.
    QCOMPARE(Money::fromVariant(editor.head()->FindField(QStringLiteral("Amount"))->Value()).toString(), QStringLiteral("0.0000"));
    QCOMPARE(Money::fromVariant(editor.head()->FindField(QStringLiteral("FirstSum"))->Value()).toString(), QStringLiteral("500.3000"));
    // The user clears 次数卡: the balance becomes the prepayment.
    editor.ChkTimeCard()->click();
    // Now that it is a money card the balance takes over the 500.30 from FirstSum.
    QCOMPARE(Money::fromVariant(editor.head()->FindField(QStringLiteral("Amount"))->Value()).toString(), QStringLiteral("500.3000"));
    QVERIFY(editor.SaveCard());
    QCOMPARE(msgs.texts(), QStringList());
    // The gifted count of 2 comes from the line that addType stored for the type. It is written
    // with the card, though the test never touched it.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT STime FROM t_CardTime WHERE CardNo = 'K1'")).toInt(), 2);
    // What the user chose is stored, 0, and not the 1 of the type.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT IsTimeCard FROM t_Card WHERE CardNo = 'K1'")).toInt(), 0);
}

// 卡号 typed, then the customer picked: a customer who holds a card already
// gets a second one under the typed number (no "此卡号已存在!"); the number
// recorded for a customer whose card was not issued yet is taken.
void TestCardWindows::customerPickKeepsTypedNumber_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("number");
    for (const QString &e : engines()) {
        // K1 is already issued, so taking the recorded number would collide with that card. The
        // typed K2 has to stay.
        engineRow(e, "customer holds card K1") << "K1" << "K2";
        // No card K7 exists, so the number recorded for the customer replaces the typed K2.
        engineRow(e, "recorded number not issued yet") << "K7" << "K7";
        engineRow(e, "customer without a number") << "" << "K2";
    }
}

void TestCardWindows::customerPickKeepsTypedNumber()
{
    QFETCH(QString, engine);
    QFETCH(QString, recorded);
    QFETCH(QString, number);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("01");
    addType(f.db(), QStringLiteral("金卡"), QStringLiteral("300"), 0);
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName, CardNo) VALUES ('A1', '张三', ?)"), {recorded});
    // Card K1 of this customer is present in each case, including those where the customer record
    // names K7 or nothing.
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CCode, CName, CardType, Amount, State) "
                               "VALUES ('K1', 'A1', '张三', '金卡', 10, '使用')"));
    ScriptedMessages msgs;
    TFrmACardVinEdit editor;
    editor.show();
    // The number has to be there before the customer is picked, since the test is about what the
    // pick does to it.
    setText(editor.head(), "CardNo", QStringLiteral("K2"));
    // Set up before PickClient, which waits for the picker. Pick takes over the customer and the
    // button call then ends the window.
    whenShown<TFrmaSelectClient>([](TFrmaSelectClient *picker) {
        picker->EdtName()->setText(QStringLiteral("张"));
        QTest::keyClick(picker, Qt::Key_F12);
        picker->Pick();
        picker->BtnCloseClick();
    });
    editor.PickClient();
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(fieldText(editor.head(), "CardNo"), number);
    QCOMPARE(fieldText(editor.head(), "CCode") + fieldText(editor.head(), "CName"), QStringLiteral("A1张三"));
    setText(editor.head(), "CardType", QStringLiteral("金卡"));
    editor.CardTypeExit();
    QVERIFY(editor.SaveCard());
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT CCode FROM t_Card WHERE CardNo = ?"), {number}).toString(),
             QStringLiteral("A1"));
    // The save also writes the new card's number into the customer record, so K1 or an empty entry
    // becomes K2 there.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT CardNo FROM t_Client WHERE CCode = 'A1'")).toString(), number);
}

// The lookup button of 卡类型 writes the chosen type and applies it.
void TestCardWindows::typeLookupAppliesPresets()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addType(f.db(), QStringLiteral("金卡"), QStringLiteral("300.30"), 0);
    ScriptedMessages msgs;
    TFrmACardVinEdit editor;
    editor.show();
    whenShown<TFrmAselect>([](TFrmAselect *d) {
        QCOMPARE(d->rowCount(), 1);
        d->selectRow(0);
        d->chooseCurrent(true);
    });
    editor.PickCardType();
    QCOMPARE(fieldText(editor.head(), "CardType"), QStringLiteral("金卡"));
    // CardTypeExit is not called in this test, so the lookup itself must have applied the type.
    // For a type that is not a count card the amount goes straight to the balance.
    QCOMPARE(Money::fromVariant(editor.head()->FindField(QStringLiteral("Amount"))->Value()).toString(), QStringLiteral("300.3000"));
}

// Tabbing through 卡类型 of a stored card keeps its balance and dates; the
// save keeps a payment another counter made meanwhile.
void TestCardWindows::storedCardSurvivesTypeTab()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addType(f.db(), QStringLiteral("金卡"), QStringLiteral("500"), 0);
    // Balance and end date differ from what the type would give, 120.30 against 500 and a date in
    // 2030, so applied presets could not go unnoticed.
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType, Amount, FirstSum, EndDate, State) "
                               "VALUES ('K1', '金卡', 120.30, 500, '2030-01-01 00:00:00', '使用')"));
    ScriptedMessages msgs;
    TFrmACardVinEdit editor;
    editor.OpeningKey = QStringLiteral("K1");
    editor.show();
    // The number identifies the stored card and may no longer be changed in the editor.
    QVERIFY(editor.edit(QStringLiteral("CardNo"))->GetReadOnly());
    editor.CardTypeExit();
    QCOMPARE(Money::fromVariant(editor.head()->FindField(QStringLiteral("Amount"))->Value()).toString(), QStringLiteral("120.3000"));
    // 状态 offers 使用 and 停用.
    QCOMPARE(editor.CbState()->count(), 2);
    // Choosing an entry by code does not emit activated, which Qt sends only for the user's
    // choice, so the signal is sent by hand.
    editor.CbState()->setCurrentIndex(1);
    emit editor.CbState()->activated(1);
    f.db().exec(QStringLiteral("UPDATE t_Card SET Amount = 100.10 WHERE CardNo = 'K1'")); // a payment of 20.20
    QVERIFY(editor.SaveCard());
    // The editor still shows 120.30 when it saves. The balance was not edited, so it must not be
    // written back over the 100.10.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Amount FROM t_Card WHERE CardNo = 'K1'"))).toString(),
             QStringLiteral("100.1000"));
    QCOMPARE(dateTimeOf(f.db().scalar(QStringLiteral("SELECT EndDate FROM t_Card WHERE CardNo = 'K1'"))).date(), QDate(2030, 1, 1));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT State FROM t_Card WHERE CardNo = 'K1'")).toString(), QStringLiteral("停用"));
}

void TestCardWindows::cardAudit_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("state");
    for (const QString &e : engines()) {
        engineRow(e, "with the right") << true << "已审核";
        engineRow(e, "without") << false << "使用";
    }
}

// F4 approves with 会员卡-审核 and closes; without the right nothing changes.
void TestCardWindows::cardAudit()
{
    QFETCH(QString, engine);
    QFETCH(bool, granted);
    QFETCH(QString, state);
    ShellServicesFixture f(engine);
    // The other case grants a right too, only not the one for approving, so the check has to look
    // at the exact name.
    if (granted)
        f.granted << QStringLiteral("会员卡-审核");
    else
        f.granted << QStringLiteral("会员卡-打印");
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType, State) VALUES ('K1', '金卡', '使用')"));
    ScriptedMessages msgs;
    TFrmACardVinEdit editor;
    editor.OpeningKey = QStringLiteral("K1");
    editor.show();
    pressKey(&editor, Qt::Key_F4);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT State FROM t_Card WHERE CardNo = 'K1'")).toString(), state);
    // Expected in both cases: without the right the button is hidden, and after an approval the
    // whole window is closed, which makes its children invisible too.
    QCOMPARE(editor.BtnAudit()->isVisible(), false);
}

void TestCardWindows::cardEditorAgainstOtherCounter_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("other");    // pay: another counter pays the 50 left; tel: it stores 电话 222
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("stored");   // State/Amount/Tel after the save
    QTest::addColumn<QString>("shownTel"); // 电话 the editor shows after it
    for (const QString &e : engines()) {
        // The payment changes balance and state, the editor only 电话. The two do not meet, so the
        // save succeeds: 50 - 50 = 0 gives 已完卡, with 333 stored beside it.
        engineRow(e, "paid down to 0 meanwhile") << "pay" << true << "已完卡/0.0000/333" << "333";
        // Both counters changed the same field. The save is refused, 222 stays in the table, and
        // the editor drops its 333 to show it.
        engineRow(e, "电话 at both counters") << "tel" << false << "使用/50.0000/222" << "222";
    }
}

// The card editor typed 电话 333 while another counter paid the card down
// to 0 (已完卡) or stored another 电话: the payment's 状态 stays; the
// other 电话 is kept, the editor says so and shows the card as stored.
void TestCardWindows::cardEditorAgainstOtherCounter()
{
    QFETCH(QString, engine);
    QFETCH(QString, other);
    QFETCH(bool, saved);
    QFETCH(QString, stored);
    QFETCH(QString, shownTel);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType, Amount, State, Tel) VALUES ('K1', '金卡', 50, '使用', '111')"));
    ScriptedMessages msgs;
    TFrmACardVinEdit editor;
    editor.OpeningKey = QStringLiteral("K1");
    editor.show();
    // Typed before the other counter acts, so the editor's copy of the card is older than the
    // stored row when it saves.
    setText(editor.head(), "Tel", QStringLiteral("333"));
    // An empty result proves that the other counter's change went through; otherwise the save
    // below would be tested against an unchanged card.
    QCOMPARE(unitMessage(f.db(), [&](Transaction &tx) {
                 if (other == QLatin1String("pay"))
                     CardLedger(f.db()).pay(tx, QStringLiteral("K1"), Money::fromUnits(50));
                 else
                     f.db().exec(QStringLiteral("UPDATE t_Card SET Tel = '222' WHERE CardNo = 'K1'"));
             }),
             QString());
    QCOMPARE(editor.SaveCard(), saved);
    QCOMPARE(msgs.texts(), saved ? QStringList() : QStringList{changedElsewhereText()});
    SqlQuery q(f.db(), QStringLiteral("SELECT State, Amount, Tel FROM t_Card WHERE CardNo = 'K1'"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + QLatin1Char('/') + Money::fromVariant(q.value(1)).toString() + QLatin1Char('/')
                 + q.value(2).toString(),
             stored);
    // Compares the editor's own field with the table read just above, since a refused save must
    // also refresh what is on screen.
    QCOMPARE(fieldText(editor.head(), "Tel"), shownTel);
}

void TestCardWindows::cardEditorSavesRowAsRead_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("saves");  // the field typed before each save: field=text
    QTest::addColumn<QString>("elsewhere");  // what another counter does after the editor read the card
    QTest::addColumn<QString>("expected");   // messages | CCode BillDate Amount Tel stored | 卡余额 shown
    for (const QString &e : engines()) {
        // The expected text begins with the messages, here none. The second save only works if the
        // editor took over the row as its first save left it.
        engineRow(e, "客户编号 with a leading blank moved, then 电话") << QStringList{"CCode=C2", "Tel=333"} << ""
                                                                 << "|C2|2025-01-05 10:30|500.0000|333|500.00";
        // A typed day is stored at 00:00, so the old 10:30 is gone, while the leading blank in the
        // untouched customer code has to survive.
        engineRow(e, "发卡日期 of a time of day, then 电话") << QStringList{"BillDate=2025-03-01", "Tel=333"} << ""
                                                         << "| C1|2025-03-01 00:00|500.0000|333|500.00";
        engineRow(e, "客户编号 at both counters") << QStringList{"CCode=C2"} << "CCode"
                                                << changedElsewhereText() + "|C3|2025-01-05 10:30|500.0000|111|500.00";
        engineRow(e, "卡余额 typed, nobody else") << QStringList{"Amount=600"} << ""
                                                << "| C1|2025-01-05 10:30|600.0000|111|600.00";
        // The payment of 100 leaves 500 - 100 = 400. The typed 600 rests on the old 500 and must
        // not replace it, neither in the table nor on screen.
        engineRow(e, "卡余额 typed over another counter's payment") << QStringList{"Amount=600"} << "pay"
                                                                  << changedElsewhereText() + "| C1|2025-01-05 10:30|400.0000|111|400.00";
        // The first save is refused and ends the loop, so 333 is not tried. The new card keeps its
        // 900 and 999.
        engineRow(e, "card issued again under its number") << QStringList{"Amount=600", "Tel=333"} << "reissue"
                                                          << changedElsewhereText() + "| C1|2025-01-05 10:30|900.0000|999|900.00";
    }
}

// A card stored as an import or an older set leaves it (客户编号 " C1",
// 发卡日期 at 10:30), 卡余额 500: a field changed in the card editor saves,
// and so does the next save in the same editor. A field another counter
// changed too (卡余额 by a payment included) is refused with the card shown
// as stored; a card deleted and issued again under the same number
// meanwhile gets nothing of the editor's copy.
void TestCardWindows::cardEditorSavesRowAsRead()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, saves);
    QFETCH(QString, elsewhere);
    QFETCH(QString, expected);
    ShellServicesFixture f(engine);
    Database &db = f.db();
    db.exec(QStringLiteral("INSERT INTO t_Client (CCode, CName) VALUES ('C1', '张三'), ('C2', '李四'), ('C3', '王五')"));
    // Used for the first issue and for the second under the same number. Only amount and telephone
    // differ, so these are what tells the two cards apart.
    const auto issue = [&](const char *amount, const char *tel) {
        db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType, CCode, BillDate, Amount, State, Tel) "
                               "VALUES ('K1', '金卡', ' C1', ?, ?, '使用', ?)"),
                {QDateTime(QDate(2025, 1, 5), QTime(10, 30)), Money::parse(QString::fromLatin1(amount))->toVariant(),
                 QString::fromLatin1(tel)});
    };
    issue("500", "111");
    ScriptedMessages msgs;
    TFrmACardVinEdit editor;
    editor.OpeningKey = QStringLiteral("K1");
    editor.show();
    // Runs after show, when the editor has read the card. With an empty elsewhere nothing is
    // changed and the unit simply succeeds.
    QCOMPARE(unitMessage(db, [&](Transaction &tx) {
                 if (elsewhere == QLatin1String("CCode"))
                     db.exec(QStringLiteral("UPDATE t_Card SET CCode = 'C3'"));
                 else if (elsewhere == QLatin1String("pay"))
                     CardLedger(db).pay(tx, QStringLiteral("K1"), Money::fromUnits(100));
                 else if (elsewhere == QLatin1String("reissue")) {
                     db.exec(QStringLiteral("DELETE FROM t_Card WHERE CardNo = 'K1'"));
                     issue("900", "999");
                 }
             }),
             QString());
    // Each entry is typed and saved in the same editor, and the first refusal stops the rest.
    for (const QString &save : saves) {
        // CCode=C2 is split at the equals sign into the field name and its text. The temporary
        // bytes of the name live until the call is over.
        setText(editor.head(), save.section(QLatin1Char('='), 0, 0).toLatin1().constData(), save.section(QLatin1Char('='), 1));
        if (!editor.SaveCard())
            break;
    }
    SqlQuery q(db, QStringLiteral("SELECT CCode, BillDate, Amount, Tel FROM t_Card WHERE CardNo = 'K1'"));
    // Asks the driver for exact decimals instead of doubles, so that amounts are compared without
    // rounding; it is set before the query runs.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec();
    QVERIFY(q.next());
    // Joins messages, stored values and the balance on screen into one text, so a failure shows
    // the whole outcome at once. The last part is the editor's field, not the table.
    QCOMPARE(msgs.texts().join(QLatin1Char(';')) + QLatin1Char('|') + q.value(0).toString() + QLatin1Char('|') +
                 dateTimeOf(q.value(1)).toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QLatin1Char('|') +
                 Money::fromVariant(q.value(2)).toString() + QLatin1Char('|') + q.value(3).toString() + QLatin1Char('|') +
                 Money::fromVariant(editor.head()->FindField(QStringLiteral("Amount"))->Value()).toFixed(2),
             expected);
    // A refused save must not insert the editor's copy as a second card either.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Card")).toInt(), 1);
}

// The viewing mode of the card query: no key saves or approves.
void TestCardWindows::viewingSavesNothing()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // The right to approve is given, so when F4 does nothing the viewing mode is the reason.
    f.granted << QStringLiteral("会员卡-审核");
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType, State) VALUES ('K1', '金卡', '使用')"));
    f.db().exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SZTime, STime) VALUES ('K1', 'XC', 2, 2)"));
    ScriptedMessages msgs;
    for (int which = 0; which < 2; ++which) {
        // Both editors derive from THeadLinesEditor, which has what is needed here: the key to
        // open, the viewing switch, the head dataset and the buttons.
        std::unique_ptr<THeadLinesEditor> editor;
        if (which == 0)
            editor = std::make_unique<TFrmACardVinEdit>();
        else
            editor = std::make_unique<TFrmACardTimeEdit>();
        editor->OpeningKey = QStringLiteral("K1");
        editor->setViewing(true);
        editor->show();
        QVERIFY(!editor->content()->isEnabled());
        QVERIFY(!editor->BtnSaveExit()->isVisible());
        // Writes to the dataset directly, past the disabled controls, so there is a pending change
        // that a save by key would store. A head without this field is left as it is.
        if (TField *s = editor->head()->FindField(QStringLiteral("State")))
            s->setAsString(QStringLiteral("停用"));
        for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
            pressKey(editor.get(), key);
        // Saving or approving would close the window, so it has to be still open after the three
        // keys.
        QVERIFY(editor->isVisible());
    }
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT State FROM t_Card")).toString(), QStringLiteral("使用"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT STime FROM t_CardTime")).toInt(), 2);
    QVERIFY(msgs.texts().isEmpty());
}

// Typing the name of another stored type opens that type; the save of a
// renamed type carries the name to its cards.
void TestCardWindows::typeEditorOpensOtherType()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addType(f.db(), QStringLiteral("金卡"), QStringLiteral("10.30"), 0);
    addType(f.db(), QStringLiteral("银卡"), QStringLiteral("5.10"), 1);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CardType) VALUES ('K1', '银卡')"));
    ScriptedMessages msgs;
    TFrmACardTypeFileEdit editor;
    editor.show();
    // Opened without a key, the editor shows a new type, whose box for count cards is not ticked.
    QVERIFY(!editor.ChkTimeCard()->isChecked());
    setText(editor.head(), "CardType", QStringLiteral("银卡"));
    // The message comes at once, while the other type is opened a little later from the event
    // loop, hence the waiting comparisons that follow.
    QCOMPARE(msgs.texts(), QStringList{"此类型已存在!"});
    QTRY_COMPARE(editor.OpeningKey, QStringLiteral("银卡"));
    QTRY_COMPARE(fieldText(editor.lines(), "SItemCode"), QStringLiteral("XC"));
    // 银卡 was stored as a count card, so the tick proves that the head was loaded along with the
    // line XC.
    QVERIFY(editor.ChkTimeCard()->isChecked());
    setText(editor.head(), "CardType", QStringLiteral("白银卡"));
    QVERIFY(editor.SaveCardType());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT CardType FROM t_Card")).toString(), QStringLiteral("白银卡"));
    // Still two types: the new name replaced 银卡 and was not added as a third.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_cardtype")).toInt(), 2);
}

// The count editor: a line added, F3 saves the difference.
void TestCardWindows::countEditorSaves()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addCountedCard(f.db(), QStringLiteral("('K1', 'XC', '洗车', 2, 2, 1)"));
    ScriptedMessages msgs;
    TFrmACardTimeEdit editor;
    editor.OpeningKey = QStringLiteral("K1");
    editor.show();
    QCOMPARE(fieldText(editor.head(), "CardNo"), QStringLiteral("K1"));
    // Counts belong to one given card, so the button to save and start the next record is not
    // offered.
    QVERIFY(!editor.BtnSaveAdd()->isVisible());
    editor.lines()->Append();
    setText(editor.lines(), "SItemCode", QStringLiteral("DL"));
    setText(editor.lines(), "SZTime", QStringLiteral("1"));
    setText(editor.lines(), "STime", QStringLiteral("1"));
    // Sent while the new line is still being edited, so F3 has to post that line before it saves.
    pressKey(&editor, Qt::Key_F3);
    QVERIFY(msgs.texts().isEmpty());
    QVERIFY(!editor.isVisible());
    // Ordered by ItemIndex, which the test does not set: the appended line must have been numbered
    // after the 1 of XC.
    QCOMPARE(orderedColumn(f.db(), QStringLiteral("SELECT SItemCode FROM t_CardTime ORDER BY ItemIndex")), QStringLiteral("XC,DL"));
    // The card number was not typed into the line; the editor has to fill it in.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT CardNo FROM t_CardTime WHERE SItemCode = 'DL'")).toString(), QStringLiteral("K1"));
}

void TestCardWindows::countEditorLineGoneElsewhere_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("elsewhere"); // what another counter does while the editor is open
    QTest::addColumn<bool>("last");         // the line lowered here: 打蜡 (else 洗车)
    QTest::addColumn<QString>("stored");    // code:left of the rows afterwards
    for (const QString &e : engines()) {
        engineRow(e, "打蜡 removed") << "remove" << true << "XC:2";
        // The new card has the same number and service code as the old one, so a save that goes by
        // these alone would turn the 5 into 0.
        engineRow(e, "card deleted and issued again") << "reissue" << false << "XC:5";
    }
}

// 修改赠次 lowers the count of a line another counter removed meanwhile,
// or of a card another counter deleted and issued again under its number
// (洗车 5 left): F3 says so, writes nothing onto the new card, adds nothing
// back and shows the lines as stored.
void TestCardWindows::countEditorLineGoneElsewhere()
{
    QFETCH(QString, engine);
    QFETCH(QString, elsewhere);
    QFETCH(bool, last);
    QFETCH(QString, stored);
    ShellServicesFixture f(engine);
    addCountedCard(f.db(), QStringLiteral("('K1', 'XC', '洗车', 2, 2, 1), ('K1', 'DL', '打蜡', 1, 1, 2)"));
    ScriptedMessages msgs;
    TFrmACardTimeEdit editor;
    editor.OpeningKey = QStringLiteral("K1");
    editor.show();
    // Done after show, so the editor still holds two lines, although in either case only one
    // remains stored.
    if (elsewhere == QLatin1String("remove")) {
        f.db().exec(QStringLiteral("DELETE FROM t_CardTime WHERE SItemCode = 'DL'"));
    } else {
        f.db().exec(QStringLiteral("DELETE FROM t_CardTime"));
        f.db().exec(QStringLiteral("DELETE FROM t_Card"));
        addCountedCard(f.db(), QStringLiteral("('K1', 'XC', '洗车', 5, 5, 1)"));
    }
    if (last)
        editor.lines()->Last();
    else
        editor.lines()->First();
    // Makes sure that the intended line is being lowered, and that the editor has not yet noticed
    // the change in the table.
    QCOMPARE(fieldText(editor.lines(), "SItemCode"), QString::fromLatin1(last ? "DL" : "XC"));
    setText(editor.lines(), "STime", QStringLiteral("0"));
    pressKey(&editor, Qt::Key_F3);
    QCOMPARE(msgs.texts(), QStringList{changedElsewhereText()});
    QVERIFY(editor.isVisible());
    // The count is cast to text so that joining it to the code works on both engines.
    QCOMPARE(orderedColumn(f.db(), QStringLiteral("SELECT SItemCode || ':' || CAST(STime AS VARCHAR(10)) FROM t_CardTime "
                                                  "ORDER BY ItemIndex")),
             stored);
    // After the refusal the lines are read again. A single one is left in both cases, XC with 2 or
    // XC with 5.
    QCOMPARE(editor.lines()->RecordCount(), 1);
}

// The card editors reach the service item picker the front office installs,
// without linking the front office; in viewing mode the count editor does
// not pick. 说明 has no list of the shared lookup, so its double click
// opens nothing and leaves the text as it is.
void TestCardWindows::linePickerThroughHook()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addType(f.db(), QStringLiteral("金卡"), QStringLiteral("10.30"), 0);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, State) VALUES ('K1', '使用')"));
    QList<QPair<TDataSet *, QString>> picks;
    // The installed function only records the table and text it is given, so no picker window
    // opens and nothing has to be closed.
    SetServiceItemPicker([&picks](TDataSet *table, const QString &text, QWidget *) { picks.append({table, text}); });
    ScriptedMessages msgs;
    {
        TFrmACardTypeFileEdit editor;
        editor.OpeningKey = QStringLiteral("金卡");
        editor.show();
        QTRY_COMPARE(fieldText(editor.lines(), "SItemCode"), QStringLiteral("XC"));
        // Calls the grid's handler directly, as a click on the button in a cell would.
        editor.grid()->OnEditButtonClick(editor.grid());
        QCOMPARE(picks.size(), 1);
        // The picker must be handed the editor's own line table, as that is where it writes the
        // chosen service. The cast gives both sides of the comparison the same type.
        QCOMPARE(picks.first().first, static_cast<TDataSet *>(editor.lines()));

        TQZDBEDIT *remark = nullptr;
        // The edit is looked up by the field it is bound to, not by an object name.
        for (TQZDBEDIT *e : editor.findChildren<TQZDBEDIT *>())
            if (e->DataField() == QLatin1String("Remark"))
                remark = e;
        QVERIFY(remark);
        setText(editor.head(), "Remark", QStringLiteral("说明一"));
        // Counted before and after the double click, so any new window shows up whatever its
        // class.
        const int windows = QApplication::topLevelWidgets().size();
        QTest::mouseDClick(remark, Qt::LeftButton);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QCOMPARE(fieldText(editor.head(), "Remark"), QStringLiteral("说明一"));
    }
    {
        // The first editor is gone by now, and the count of picks must stay at the one it made.
        TFrmACardTimeEdit viewer;
        viewer.OpeningKey = QStringLiteral("K1");
        viewer.setViewing(true);
        viewer.show();
        viewer.grid()->OnEditButtonClick(viewer.grid());
        QCOMPARE(picks.size(), 1);
    }
    // The hook is global and refers to the local list, so it has to be removed before that list is
    // destroyed.
    SetServiceItemPicker({});
    QVERIFY(msgs.texts().isEmpty());
}

// Expands to main, which runs this one class; the moc code for its Q_OBJECT is included right
// after it.
QTEST_MAIN(TestCardWindows)
#include "tst_cardwindows.moc"
