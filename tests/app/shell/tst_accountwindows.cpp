/*
 * Drives the account set list, its dialog for a new set and its verification dialog the way an
 * operator would, then checks what they say, list and leave on disk. Each test starts with a
 * ShellFixture, because the windows and the AccountSets are built from its config. A modal dialog
 * holds up the click that opens it, so its handler is armed with onModal before that click.
 * ScriptedMessages collects the messages shown and gives the answers queued in it. The confirmed
 * choice is read back from appSession(), which the whole process shares.
 */
#include "app/shell/AccountSets.h"
#include "app/shell/widgets/AcctLogin.h"
#include "app/shell/widgets/NewAccount.h"
#include "app/shell/widgets/SetAccount.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "ShellTestSupport.h"
#include "ShellWindowSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qz;

// QtTest runs a private slot as a test and first calls the slot of the same name ending in _data,
// which supplies its rows.
class TestAccountWindows : public QObject {
    Q_OBJECT
private slots:
    // The _data ending keeps QtTest from running this slot as a test of its own.
    // createChooseAndRemove_data calls it, so that test runs once for each engine row.
    void engines_data();
    void createChooseAndRemove();
    void createChooseAndRemove_data() { engines_data(); }
    void emptyListAndCancel();
    void refusedVerification_data();
    void refusedVerification();
    void sampleBoxFillsNames();
    void keyboardLeavesTheListForTheButtons_data();
    void keyboardLeavesTheListForTheButtons();
    void emptyAccountNameRefused();
    void overlongNamesRefused_data();
    void overlongNamesRefused();
};

namespace {

// Reads the grid's model and not the store, so a comparison also proves that the window refreshed
// its list. Each row becomes name, slash, database, such as 一号店/Qel001.
QStringList listed(TFrmSetAccount &w)
{
    QStringList out;
    auto *m = w.DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + QLatin1Char('/') + m->index(r, 1).data().toString();
    return out;
}

// Makes a set through the dialog itself. The handler takes acct by value and waits until the click
// on BtnNew at the end brings the dialog up; the checks on title, date and user see the dialog's
// proposals before they are overwritten.
void addSet(TFrmSetAccount &w, const QString &acct)
{
    test::onModal<TFrmNewAccount>([acct](TFrmNewAccount *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("新建帐套"));
        QCOMPARE(d->DTPDate->date(), QDate(2030, 7, 14));
        QCOMPARE(d->EditUserId->text(), QStringLiteral("sa"));
        // The proposed sa gives way to the user in the session's server settings, so that the
        // creation uses the account of the engine under test. The password stays as the dialog
        // fills it.
        d->EditUserId->setText(appSession().server.userId);
        d->EditAccount->setText(acct);
        d->EditCorp->setText(QStringLiteral("XX汽车美容服务中心"));
        d->BtnCreate->click();
    });
    // It has to be in place before the click and live until the click returns, because the dialog
    // takes its date within that call.
    const FixedClock clock(QDate(2030, 7, 14)); // the new set's date comes from the program's clock
    w.BtnNew->click();
}

// Only arms the handler: the caller still has to click the button that asks for verification. Code
// and password are captured by value because this function has returned by the time the dialog
// appears.
void verifyAs(const QString &code, const QString &password)
{
    test::onModal<TFrmAcctLogin>([code, password](TFrmAcctLogin *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("用户验证"));
        d->CbxUsercode->setCurrentText(code);
        d->EditPassword->setText(password);
        d->BtnOk->click();
    });
}

} // namespace

void TestAccountWindows::engines_data()
{
    test::addEngineRows();
}

// Takes two sets through creation, removal and choice on one engine. The steps build on each
// other: the proposed database name follows from the number of sets already listed, so an empty
// list gives Qel001 and one set gives Qel002.
void TestAccountWindows::createChooseAndRemove()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    ScriptedMessages messages;
    TFrmSetAccount w(f.config);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("帐套选择"));
    QVERIFY(w.BtnNew->isEnabled() && w.BtnDelete->isEnabled());
    QCOMPARE(w.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("帐套名称"));
    QCOMPARE(w.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("数据库"));

    addSet(w, QStringLiteral("一号店"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("创建成功!")});
    QCOMPARE(messages.last().caption, QStringLiteral("信息"));
    // The proposal counts the sets listed.
    test::onModal<TFrmNewAccount>([](TFrmNewAccount *d) {
        QCOMPARE(d->EditDBName->text(), QStringLiteral("Qel002"));
        QCOMPARE(d->EditAccount->text(), QStringLiteral("晨帆帐套Qel002"));
        d->BtnCancel->click();
    });
    // The cancelled dialog uses up no number: one set is still listed, so the next addSet gets
    // Qel002 again.
    w.BtnNew->click();
    addSet(w, QStringLiteral("二号店"));
    QCOMPARE(listed(w), (QStringList{QStringLiteral("一号店/Qel001"), QStringLiteral("二号店/Qel002")}));

    // 删除 the first, verified by the administrator (empty password in the template).
    messages.clear();
    w.DBGrid1->selectRow(0);
    // The question and the verification both come up inside the one click on BtnDelete, so the
    // answer and the handler must both be ready before it.
    messages.answer(MsgOk);
    verifyAs(QStringLiteral("主管账户"), QString());
    w.BtnDelete->click();
    // One request means that the question was all that was said: a verification that passes and
    // the removal after it add no message.
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.last().caption, QStringLiteral("提示！"));
    QCOMPARE(messages.last().text, QStringLiteral("是否确定删除此帐套,\r\r请确定无人使用帐套？"));
    // With Cancel as the default button, a hasty Enter on the question keeps the set.
    QCOMPARE(messages.last().defaultButton, int(MsgCancel));
    QCOMPARE(listed(w), QStringList{QStringLiteral("二号店/Qel002")});

    // Enter in the list confirms the current row.
    w.DBGrid1->setFocus();
    // The test selects no row after the removal, so Enter has to work on the row that the window
    // itself left current.
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    QVERIFY(w.confirmed());
    QCOMPARE(appSession().accountDBName, QStringLiteral("Qel002"));
    QCOMPARE(appSession().accountName, QStringLiteral("二号店"));
}

// With no set listed, Delete stays silent, OK asks for a choice and keeps the window open, and
// Cancel closes it unconfirmed.
void TestAccountWindows::emptyListAndCancel()
{
    test::ShellFixture f(QStringLiteral("sqlite"));
    ScriptedMessages messages;
    TFrmSetAccount w(f.config);
    w.show();
    w.BtnDelete->click(); // nothing to remove: no question
    QVERIFY(messages.requests().isEmpty());
    w.BtnOk->click();
    // The list holds a single text, which also shows that the earlier press of Delete added none.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("请选择一个帐套!")});
    QCOMPARE(messages.last().caption, applicationTitle());
    QVERIFY(w.isVisible());
    w.BtnCancel->click();
    QVERIFY(!w.confirmed());
    QVERIFY(!w.isVisible());
}

void TestAccountWindows::refusedVerification_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("pressOk");
    // The messages expected after the removal question: the refusal, or nothing when the dialog
    // was cancelled.
    QTest::addColumn<QStringList>("said");
    const QStringList refused{QStringLiteral("输入错误,不能通过验证!")};
    QTest::newRow("wrong password") << QStringLiteral("主管账户") << QStringLiteral("x") << true << refused;
    // The same empty entry lets 主管账户 through in createChooseAndRemove; here it is refused because
    // another operator gives it.
    QTest::newRow("other operator") << QStringLiteral("收银员") << QString() << true << refused;
    // Code and password are the right ones, so nothing but the press of Cancel can be what keeps
    // the set.
    QTest::newRow("cancelled") << QStringLiteral("主管账户") << QString() << false << QStringList();
}

void TestAccountWindows::refusedVerification()
{
    QFETCH(QString, userCode);
    QFETCH(QString, password);
    QFETCH(bool, pressOk);
    QFETCH(QStringList, said);
    test::ShellFixture f(QStringLiteral("sqlite"));
    test::makeAccountSetWithOperator(f.config, QStringLiteral("Qel001"), QStringLiteral("一号店"),
                                     {"收银员", "", QVariant(), QVariant()});
    ScriptedMessages messages;
    TFrmSetAccount w(f.config);
    w.show();
    messages.answer(MsgOk);
    // Capturing by reference is fine here: the handler runs within the click below, while the
    // fetched values are still alive.
    test::onModal<TFrmAcctLogin>([&](TFrmAcctLogin *d) {
        QCOMPARE(d->CbxUsercode->count(), 2);
        d->CbxUsercode->setCurrentText(userCode);
        d->EditPassword->setText(password);
        (pressOk ? d->BtnOk : d->BtnCancel)->click();
    });
    w.BtnDelete->click();
    // The first text is the removal question, which every row gets. mid(1) skips it, and for the
    // cancelled row an empty list remains.
    QCOMPARE(messages.texts().mid(1), said);
    QCOMPARE(listed(w), QStringList{QStringLiteral("一号店/Qel001")});
    // The list alone could still show a set whose file is gone, so the file is checked too.
    QVERIFY(QFile::exists(f.app.file(QStringLiteral("Data/Qel001.db"))));
}

// Works on the dialog without exec(): it is built with its proposals, and the box and button are
// operated directly.
void TestAccountWindows::sampleBoxFillsNames()
{
    test::ShellFixture f(QStringLiteral("sqlite"));
    AccountSets sets(f.config);
    sets.open();
    TFrmNewAccount d(sets, QStringLiteral("Qel001"), QStringLiteral("晨帆帐套Qel001"));
    QCOMPARE(d.EditCorp->text(), QStringLiteral("XX汽车美容服务中心"));
    d.ChkSample->setChecked(true);
    QCOMPARE(d.EditDBName->text(), QStringLiteral("Ruzidevud"));
    QCOMPARE(d.EditAccount->text(), QStringLiteral("晨帆汽车美容例子帐套"));
    QCOMPARE(d.EditCorp->text(), QStringLiteral("XX汽车美容服务公司"));
    // Clearing the box empties both names; the Qel001 proposal given to the constructor does not
    // come back.
    d.ChkSample->setChecked(false);
    QVERIFY(d.EditDBName->text().isEmpty() && d.EditAccount->text().isEmpty());

    ScriptedMessages messages;
    d.ChkSample->setChecked(true);
    d.EditUserId->setText(f.config.userId);
    d.BtnCreate->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("例子帐套设置成功！")});
    // accept() stores the result even for a dialog that was never run with exec(), so the outcome
    // can be read here.
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(sets.rows().size(), 1);
}

void TestAccountWindows::keyboardLeavesTheListForTheButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("确定") << QStringLiteral("确定") << true;
    QTest::newRow("取消") << QStringLiteral("取消") << false;
}

void TestAccountWindows::keyboardLeavesTheListForTheButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, confirmed);
    test::ShellFixture f(QStringLiteral("sqlite"));
    {
        // The block ends this AccountSets before the window opens the same catalogue for itself.
        AccountSets sets(f.config);
        sets.open();
        for (const QString &name : {QStringLiteral("一号店"), QStringLiteral("二号店")}) {
            NewAccountRequest r;
            r.dbName = name == QStringLiteral("一号店") ? QStringLiteral("Qel001") : QStringLiteral("Qel002");
            r.acctName = name;
            r.userId = f.config.userId;
            r.password = f.config.password;
            sets.create(r);
        }
    }
    // A name left in the session by an earlier test would fail the cancelled row, and an old 二号店
    // could hide a failure in the confirmed one.
    appSession().accountName.clear();
    TFrmSetAccount w(f.config);
    w.show();
    w.activateWindow();
    // Keyboard focus exists only in an active window; without the wait focusWidget() could be null
    // when the Tabs are sent.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(listed(w), (QStringList{QStringLiteral("一号店/Qel001"), QStringLiteral("二号店/Qel002")}));
    // The second set picked with the mouse, then Tab towards the button:
    // the list is left at once and the pick stays.
    const QModelIndex second = w.DBGrid1->model()->index(1, 0);
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid around it.
    QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, w.DBGrid1->visualRect(second).center());
    QCOMPARE(w.DBGrid1->currentIndex().row(), 1);
    QPushButton *target = button == QStringLiteral("确定") ? w.BtnOk : w.BtnCancel;
    // At most four Tabs, so a focus chain that never reaches the button fails below and does not
    // loop forever. The row is checked after each Tab, because a table that uses Tab for its own
    // cells would move the current one.
    for (int i = 0; i < 4 && QApplication::focusWidget() != target; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(w.DBGrid1->currentIndex().row(), 1);
    }
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(w.isVisible());
    // Enter presses the focused button.
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.confirmed(), confirmed);
    // On the cancelled row the second set is still the current one, yet the session must not take
    // its name.
    QCOMPARE(appSession().accountName, confirmed ? QStringLiteral("二号店") : QString());
}

// Database name, user and password are all filled in, which leaves the missing account name as the
// one reason to refuse.
void TestAccountWindows::emptyAccountNameRefused()
{
    test::ShellFixture f(QStringLiteral("sqlite"));
    AccountSets sets(f.config);
    sets.open();
    ScriptedMessages messages;
    TFrmNewAccount d(sets, QStringLiteral("Qel001"), QString());
    d.EditUserId->setText(f.config.userId);
    d.EditPassword->setText(f.config.password);
    d.show();
    d.BtnCreate->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("帐套名称不能为空,请重新输入!")});
    // Asks the dialog for its own focus child, which is known even while the window is not active.
    QCOMPARE(d.focusWidget(), d.EditAccount);
    QVERIFY(d.isVisible());
    QVERIFY(sets.rows().isEmpty());
    // A refusal that came only after the database had been made would leave this file behind.
    QVERIFY(!QFile::exists(f.app.file(QStringLiteral("Data/Qel001.db"))));
}

void TestAccountWindows::overlongNamesRefused_data()
{
    QTest::addColumn<QString>("dbName");
    QTest::addColumn<QString>("acctName");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("focused");
    // One Q and 30 letters make 31 characters, just one above the limit of 30. The account name is
    // valid, so the message must be about the database name.
    QTest::newRow("31 character database name")
        << QStringLiteral("Q") + QString(30, QLatin1Char('a')) << QStringLiteral("一号店")
        << QStringLiteral("数据库名不能超过30个字符,请重新输入!") << QStringLiteral("EditDBName");
    // 61 characters, one above the limit of 60. Each is a single QChar but three bytes in UTF-8,
    // so the limit in the message is one of characters, not bytes.
    QTest::newRow("61 character account name") << QStringLiteral("Qel001") << QString(61, QChar(0x5E10))
                                               << QStringLiteral("帐套名称不能超过60个字符,请重新输入!")
                                               << QStringLiteral("EditAccount");
}

// A name longer than the catalogue keeps stays in the edit whole and is
// refused with its limit; no set is made under a cut name.
void TestAccountWindows::overlongNamesRefused()
{
    QFETCH(QString, dbName);
    QFETCH(QString, acctName);
    QFETCH(QString, said);
    QFETCH(QString, focused);
    test::ShellFixture f(QStringLiteral("sqlite"));
    AccountSets sets(f.config);
    sets.open();
    ScriptedMessages messages;
    TFrmNewAccount d(sets, QString(), QString());
    d.EditUserId->setText(f.config.userId);
    d.EditPassword->setText(f.config.password);
    d.EditDBName->setText(dbName);
    d.EditAccount->setText(acctName);
    // QLineEdit cuts a text set from code at its maxLength, so getting both names back whole shows
    // that no such limit shortened them.
    QCOMPARE(d.EditDBName->text(), dbName);
    QCOMPARE(d.EditAccount->text(), acctName);
    d.show();
    // Taken just before the click, because the folder may already hold other files; the same list
    // afterwards means that none was added or removed.
    const QStringList files = QDir(f.app.file(QStringLiteral("Data"))).entryList(QDir::Files);
    d.BtnCreate->click();
    QCOMPARE(messages.texts(), QStringList{said});
    // The data rows name the edit by a string, so the focus is compared by object name.
    QCOMPARE(d.focusWidget()->objectName(), focused);
    QVERIFY(d.isVisible());
    QVERIFY(sets.rows().isEmpty());
    QCOMPARE(QDir(f.app.file(QStringLiteral("Data"))).entryList(QDir::Files), files);
}

// Supplies main() with a QApplication. The moc file is included below it because the Q_OBJECT
// class is declared in this source and not in a header.
QTEST_MAIN(TestAccountWindows)
#include "tst_accountwindows.moc"
