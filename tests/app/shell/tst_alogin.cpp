/*
 * Tests the login dialog by its effect on the session and on the rows of t_UserDB. It opens on the
 * page Change, where a code is chosen and a password typed; BtnLogin then logs in, while BtnChange
 * checks the same password and turns to the page Default for a new one. Operators are stored
 * before the dialog is made, so that its code box can list them. Success shows in appSession() and
 * a refusal in ScriptedMessages. The session outlives a dialog, so tests that depend on its
 * operator set or clear it first.
 */
#include "app/shell/AccountStore.h"
#include "app/shell/Operators.h"
#include "app/shell/widgets/ALogin.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "platform/PasswordHash.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestALogin : public QObject {
    Q_OBJECT
private slots:
    void login_data();
    void login();
    void shopOfTheFirstRow_data() { engines_data(); }
    void shopOfTheFirstRow();
    void passwordChange_data() { engines_data(); }
    void passwordChange();
    void textPasswordsHashedAtFirstOpen_data() { engines_data(); }
    void textPasswordsHashedAtFirstOpen();
    void passwordChangeOfRemovedOperator_data() { engines_data(); }
    void passwordChangeOfRemovedOperator();
    void unknownCodeAnswersAsSlowly_data() { engines_data(); }
    void unknownCodeAnswersAsSlowly();
    void cancelEndsOnlyWithoutOperator();
    void enterMovesOn();
    void enterPressesTheFocusedButton();
    void mainFormLogsIn();

private:
    // Stands outside the slots, so QtTest does not see it; the _data slots that need one row for
    // each engine call it.
    void engines_data();
};

namespace {

// Operator Op1 has two rows of different passwords and shops (as a damaged
// set might); Op2 one row without a shop; O'Neil quotes in every value. The
// passwords are stored as the program keeps them: hashed.
void addOperators(Database &db)
{
    const QString ins = QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?,?,?,?)");
    // Order counts: the row of Op1 inserted first is the one whose password and shop the tests
    // expect to be used, Abc and 02, not zzz and 09.
    db.exec(ins, {"Op1", PasswordHash::make("Abc"), "主-工单管理", "02"});
    db.exec(ins, {"Op1", PasswordHash::make("zzz"), "主-快速工单", "09"});
    db.exec(ins, {"Op2", PasswordHash::make(""), "", QVariant()});
    db.exec(ins, {"O'Neil", PasswordHash::make("it's"), "主-日结", "0'3"});
}

// Gives the stored values as they stand, in the order of Id, so that lists taken before and after
// a change can be compared row by row.
QStringList passwordsOf(Database &db, const QString &user)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT PassWord FROM t_UserDB WHERE UserCode = ? ORDER BY Id"));
    q.exec({user});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The name must be the button's object name: findChild gives null for an unknown one, and the
// callers use the result at once.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

// Picks a code as a user would, by its entry in the box. For a code that is not listed findText
// gives -1, which leaves nothing chosen; the row "nobody chosen" relies on that.
void choose(TFrmALogin &dlg, const QString &code)
{
    dlg.CbxUsercode()->setCurrentIndex(dlg.CbxUsercode()->findText(code));
}

} // namespace

void TestALogin::engines_data()
{
    addEngineRows();
}

void TestALogin::login_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: logged in
    for (const QString &e : engines()) {
        // The engine goes in front of every row name, so the same case on two engines can be told
        // apart.
        const QByteArray p = e.toUtf8() + ' ';
        QTest::newRow(p + "password") << e << "Op1" << "Abc" << "";
        // A hash cannot be compared without regard to case, so aBC can only match the stored Abc
        // if the case is evened out before hashing.
        QTest::newRow(p + "letter case of the password") << e << "Op1" << "aBC" << "";
        // zzz is a real password of Op1, but of the second row, and the login goes by the first.
        QTest::newRow(p + "second row's password") << e << "Op1" << "zzz" << "口令不对请重新输入";
        QTest::newRow(p + "nobody chosen") << e << "" << "" << "此用户不存在";
        QTest::newRow(p + "empty password") << e << "Op2" << "" << "";
        QTest::newRow(p + "quotes in code and password") << e << "O'Neil" << "IT'S" << "";
    }
}

void TestALogin::login()
{
    QFETCH(QString, engine);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    ShellServicesFixture f(engine);
    addOperators(f.db());
    // The refused rows require the operator to be still empty afterwards, which an operator left
    // from before would spoil.
    appSession().currentUserCode.clear();
    ScriptedMessages msgs;
    TFrmALogin dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("请输入口令"));
    QCOMPARE(dlg.ActivePage(), QStringLiteral("Change"));
    QCOMPARE(dlg.CbxUsercode()->count(), 4);
    QVERIFY(dlg.CbxUsercode()->currentText().isEmpty());
    choose(dlg, user);
    dlg.EdtPassword()->setText(password);
    button(&dlg, "BtnLogin")->click();
    if (message.isEmpty()) {
        QVERIFY(msgs.requests().isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(appSession().currentUserCode, user);
    } else {
        // A refusal says one thing, leaves the dialog open for another try and does not touch the
        // session.
        QCOMPARE(msgs.texts(), QStringList{message});
        QVERIFY(dlg.isVisible());
        QVERIFY(appSession().currentUserCode.isEmpty());
    }
    // The box is used only to pick listed codes, so an unknown one is put to checkLogin directly.
    QCOMPARE(checkLogin(f.db(), QStringLiteral("nobody"), QString()), LoginCheck::UnknownUser);
}

void TestALogin::shopOfTheFirstRow()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addOperators(f.db());
    ScriptedMessages msgs;
    TFrmALogin dlg;
    dlg.show();
    choose(dlg, QStringLiteral("Op1"));
    // Choosing the code is enough to fill in the shop, before any password is typed. It is 02 from
    // the first row, not 09 from the second.
    QCOMPARE(dlg.EdtShop()->text(), QStringLiteral("02"));
    QVERIFY(dlg.EdtShop()->isReadOnly());
    dlg.EdtPassword()->setText(QStringLiteral("abc"));
    button(&dlg, "BtnLogin")->click();
    QCOMPARE(appSession().currentShopNo, QStringLiteral("02"));
    // A shop left empty is taken as it is.
    TFrmALogin again;
    again.show();
    choose(again, QStringLiteral("Op2"));
    // The stored shop is NULL here and appears as an empty text.
    QCOMPARE(again.EdtShop()->text(), QString());
    button(&again, "BtnLogin")->click();
    QCOMPARE(appSession().currentUserCode, QStringLiteral("Op2"));
    // The first login put 02 into the session, so an empty shop here proves that the second login
    // replaced it and did not skip a missing value.
    QCOMPARE(appSession().currentShopNo, QString());
    // A quote in the code is a value like any other.
    TFrmALogin quoted;
    quoted.show();
    choose(quoted, QStringLiteral("O'Neil"));
    QCOMPARE(quoted.EdtShop()->text(), QStringLiteral("0'3"));
}

// One dialog goes through the whole cycle: old password accepted, unequal entries, equal entries,
// wrong password, cancel. Each step starts from the state that the one before it left.
void TestALogin::passwordChange()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addOperators(f.db());
    appSession().currentUserCode.clear();
    ScriptedMessages msgs;
    TFrmALogin dlg;
    dlg.show();
    choose(dlg, QStringLiteral("Op1"));
    dlg.EdtPassword()->setText(QStringLiteral("Abc"));
    button(&dlg, "BtnChange")->click();
    QCOMPARE(dlg.ActivePage(), QStringLiteral("Default"));
    // A correct old password already sets operator and shop in the session, before any new
    // password has been entered.
    QCOMPARE(appSession().currentUserCode, QStringLiteral("Op1"));
    QCOMPARE(appSession().currentShopNo, QStringLiteral("02"));
    const QStringList op1 = passwordsOf(f.db(), QStringLiteral("Op1"));
    const QStringList op2 = passwordsOf(f.db(), QStringLiteral("Op2"));
    // Two different entries: nothing happens, nothing is said.
    dlg.Edit2()->setText(QStringLiteral("New1"));
    dlg.Edit3()->setText(QStringLiteral("New2"));
    button(&dlg, "BtnNewOk")->click();
    QCOMPARE(dlg.ActivePage(), QStringLiteral("Default"));
    QCOMPARE(passwordsOf(f.db(), QStringLiteral("Op1")), op1);
    // The same entry (letter case aside): every row of the operator, no
    // other, gets one hash of it; the text is stored nowhere.
    dlg.Edit3()->setText(QStringLiteral("NEW1"));
    button(&dlg, "BtnNewOk")->click();
    QCOMPARE(dlg.ActivePage(), QStringLiteral("Change"));
    const QStringList changed = passwordsOf(f.db(), QStringLiteral("Op1"));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1), changed.at(0));
    // Neither row keeps its old value, so the second row, which the login does not use, is
    // rewritten as well.
    QVERIFY(!changed.contains(op1.at(0)) && !changed.contains(op1.at(1)));
    QVERIFY(PasswordHash::matches(changed.at(0), QStringLiteral("new1")));
    QVERIFY(!changed.at(0).contains(QStringLiteral("new1"), Qt::CaseInsensitive));
    QCOMPARE(passwordsOf(f.db(), QStringLiteral("Op2")), op2);
    // Covers everything since the dialog was made: the unequal entries and the successful change
    // both went by without a message.
    QVERIFY(msgs.requests().isEmpty());
    // 取消 on the new-password page goes back without a change.
    button(&dlg, "BtnChange")->click();
    // No password was typed since the change, so whatever the edit holds now fails against the new
    // one.
    QCOMPARE(msgs.texts(), QStringList{"口令不对请重新输入"});
    dlg.EdtPassword()->setText(QStringLiteral("new1"));
    button(&dlg, "BtnChange")->click();
    // Two equal entries would be stored by BtnNewOk, so only the press of BtnNewCancel can be what
    // keeps the old hash.
    dlg.Edit2()->setText(QStringLiteral("x"));
    dlg.Edit3()->setText(QStringLiteral("x"));
    button(&dlg, "BtnNewCancel")->click();
    QCOMPARE(dlg.ActivePage(), QStringLiteral("Change"));
    QCOMPARE(passwordsOf(f.db(), QStringLiteral("Op1")), changed);
    // The new password is the login's now.
    QCOMPARE(checkLogin(f.db(), QStringLiteral("Op1"), QStringLiteral("NEW1")), LoginCheck::Accepted);
    // The old password must fail as well, or the change would merely have added a second one.
    QCOMPARE(checkLogin(f.db(), QStringLiteral("Op1"), QStringLiteral("Abc")), LoginCheck::WrongPassword);
}

// A set that still holds its operators' passwords as text (made by an
// older program) has them hashed when the program first opens it, before
// anybody logs in; the passwords stay what they were.
void TestALogin::textPasswordsHashedAtFirstOpen()
{
    QFETCH(QString, engine);
    ShellFixture shell(engine);
    const QString set = QStringLiteral("Qel001");
    AccountStore::create(shell.config)->createFromTemplate(set);
    {
        // Written as the older program wrote them, not through the program's door.
        Database older;
        // This connection ends with the block, before TdmdataUnit opens the same set.
        older.open(shell.config.requireAccountParams(set));
        older.exec(QStringLiteral("DROP TABLE tSchemaVersion"));
        // Without a WHERE this reaches every operator from the template, so the administrator's
        // password becomes Boss1.
        older.exec(QStringLiteral("UPDATE t_UserDB SET PassWord = ?"), {QStringLiteral("Boss1")});
        older.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("Op1"), QStringLiteral("Abc"), QStringLiteral("主-日结"), QStringLiteral("02")});
    }
    appSession().accountDBName = set;
    // Building this unit is what opens the set and hashes the texts; the checks follow directly,
    // before any dialog exists.
    TdmdataUnit dm(shell.config.requireAccountParams(set), std::nullopt);
    Database &db = dm.ADOConnection->database();
    // NULL is counted separately because IN does not match it: a password that was wiped and not
    // hashed must fail here too.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE PassWord IN (?, ?) OR PassWord IS NULL"),
                       {QStringLiteral("Boss1"), QStringLiteral("Abc")})
                 .toInt(),
             0);
    // Both the template's operator and the one added above must be converted, not just the first
    // row found.
    for (const QString &p : passwordsOf(db, administratorCode()) + passwordsOf(db, QStringLiteral("Op1")))
        QVERIFY(PasswordHash::isHash(p));
    appSession().currentUserCode.clear();
    ScriptedMessages msgs;
    TFrmALogin dlg;
    dlg.show();
    choose(dlg, QStringLiteral("Op1"));
    dlg.EdtPassword()->setText(QStringLiteral("aBC"));
    button(&dlg, "BtnLogin")->click();
    QVERIFY(msgs.requests().isEmpty());
    QCOMPARE(appSession().currentUserCode, QStringLiteral("Op1"));
    QCOMPARE(checkLogin(db, administratorCode(), QStringLiteral("boss1")), LoginCheck::Accepted);
    // The empty password that the administrator has in the template no longer works, so Boss1 was
    // kept and hashed and not reset.
    QCOMPARE(checkLogin(db, administratorCode(), QString()), LoginCheck::WrongPassword);
}

void TestALogin::passwordChangeOfRemovedOperator()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addOperators(f.db());
    appSession().currentUserCode.clear();
    ScriptedMessages msgs;
    TFrmALogin dlg;
    dlg.show();
    choose(dlg, QStringLiteral("Op1"));
    dlg.EdtPassword()->setText(QStringLiteral("Abc"));
    button(&dlg, "BtnChange")->click();
    QCOMPARE(dlg.ActivePage(), QStringLiteral("Default"));
    // Another counter removes the operator while the new password is typed:
    // no row changes, and that is a failure, not a new password.
    f.db().exec(QStringLiteral("DELETE FROM t_UserDB WHERE UserCode = ?"), {QStringLiteral("Op1")});
    dlg.Edit2()->setText(QStringLiteral("New1"));
    dlg.Edit3()->setText(QStringLiteral("New1"));
    button(&dlg, "BtnNewOk")->click();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("操作员 Op1 不存在，口令没有修改！")});
    // The page for the new password stays open, as it does after unequal entries; only a change
    // that reached a row goes back.
    QCOMPARE(dlg.ActivePage(), QStringLiteral("Default"));
    // The count stays at 0, so the change does not bring the operator back by inserting a row.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = ?"), {QStringLiteral("Op1")}).toInt(), 0);
}

// A login must not tell which operator codes exist by how long it takes:
// an unknown code, a wrong password and a stored value that is no hash all
// cost the hashing rounds of one stored password.
void TestALogin::unknownCodeAnswersAsSlowly()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // make() may run hashing rounds itself, but that happens before roundsOf takes its first
    // reading and so is not counted.
    f.db().exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights) VALUES (?,?,?)"),
                {"Op1", PasswordHash::make("Abc"), ""});
    f.db().exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights) VALUES (?,?,?)"),
                {"Op3", "not a hash", ""});
    // Gives the rounds that one checkLogin cost, as the difference of two readings of the running
    // counter. If the answer is not the expected one it gives 0, so a single comparison covers
    // both answer and cost. Counting rounds keeps the test free of the machine's speed.
    const auto roundsOf = [&](const QString &user, LoginCheck expected) {
        const quint64 before = PasswordHash::roundsRun();
        const LoginCheck check = checkLogin(f.db(), user, QStringLiteral("wrong"));
        return check == expected ? PasswordHash::roundsRun() - before : quint64(0);
    };
    const quint64 known = roundsOf(QStringLiteral("Op1"), LoginCheck::WrongPassword);
    // Fixes the yardstick first: a wrong password costs one full run. The next two checks compare
    // with it and would mean little if it were 0.
    QCOMPARE(known, quint64(PasswordHash::iterations()));
    QCOMPARE(roundsOf(QStringLiteral("nobody"), LoginCheck::UnknownUser), known);
    QCOMPARE(roundsOf(QStringLiteral("Op3"), LoginCheck::WrongPassword), known);
}

void TestALogin::cancelEndsOnlyWithoutOperator()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    // With an operator in the session, as when the dialog is opened again during work, Cancel
    // neither closes it nor asks for the program's end.
    appSession().currentUserCode = QStringLiteral("u1");
    {
        TFrmALogin dlg;
        dlg.show();
        button(&dlg, "BtnCancel")->click();
        QVERIFY(!dlg.EndRequested());
        QVERIFY(dlg.isVisible());
    }
    // The same press with nobody logged in is the other case: the dialog closes and reports that
    // the end was requested.
    appSession().currentUserCode.clear();
    TFrmALogin dlg;
    dlg.show();
    button(&dlg, "BtnCancel")->click();
    QVERIFY(dlg.EndRequested());
    QVERIFY(!dlg.isVisible());
}

void TestALogin::enterMovesOn()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    TFrmALogin dlg;
    dlg.show();
    dlg.activateWindow();
    // The hasFocus() checks below are true only in an active window, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.EdtPassword()->setFocus();
    QTest::keyClick(dlg.EdtPassword(), Qt::Key_Return);
    // Return in the edit passes the focus on. In a plain QDialog it would press the default
    // button, so the dialog is also checked to be still open.
    QVERIFY(!dlg.EdtPassword()->hasFocus());
    QVERIFY(dlg.isVisible());
    // Return has moved the focus away, so it is set back before Up is tried, which leads to the
    // code box.
    dlg.EdtPassword()->setFocus();
    QTest::keyClick(dlg.EdtPassword(), Qt::Key_Up);
    QVERIFY(dlg.CbxUsercode()->hasFocus());
}

void TestALogin::enterPressesTheFocusedButton()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    addOperators(f.db());
    appSession().currentUserCode.clear();
    ScriptedMessages msgs;
    TFrmALogin dlg;
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    choose(dlg, QStringLiteral("Op1"));
    dlg.EdtPassword()->setText(QStringLiteral("Abc"));
    QPushButton *login = button(&dlg, "BtnLogin");
    // With the focus on a button, Return presses it and does not move on as it does in the
    // password edit.
    login->setFocus();
    QTest::keyClick(login, Qt::Key_Return);
    QVERIFY(msgs.requests().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(appSession().currentUserCode, QStringLiteral("Op1"));
}

void TestALogin::mainFormLogsIn()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    addOperators(f.db());
    appSession().currentUserCode.clear();
    // Puts the dialog into the window registry, where the main form finds it under its class name.
    RegisterLoginWindow();
    // Armed before FormShowFirst(), which does not return until the login dialog is done; without
    // the handler nobody would answer it.
    whenShown<TFrmALogin>([](TFrmALogin *d) {
        choose(*d, QStringLiteral("Op1"));
        d->EdtPassword()->setText(QStringLiteral("Abc"));
        button(d, "BtnLogin")->click();
    });
    TFrmAMain main;
    main.FormShowFirst();
    QVERIFY(!main.loginFailed());
    QCOMPARE(appSession().currentUserCode, QStringLiteral("Op1"));
    QCOMPARE(main.statusPanel(1)->text(), QStringLiteral("当前用户：Op1"));
    // The registration would outlive this test, so it is taken back here.
    UnregisterWindowClass(QStringLiteral("TFrmALogin"));
}

QTEST_MAIN(TestALogin)
#include "tst_alogin.moc"
