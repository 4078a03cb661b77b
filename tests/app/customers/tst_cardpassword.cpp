/*
 * Checks the card password prompt from both sides: through AskCardPassword, which opens it and
 * returns the answer, and on a TFrmReaderpw that is used twice in a row. The prompt is modal, so
 * what the user does is queued first and runs while the call waits. A stored password is compared
 * exactly, a missing card gives no message, and an earlier yes must not carry over to the next
 * card.
 */
#include "app/customers/widgets/CardPassword.h"
#include "tests/app/customers/CustomersTestSupport.h"
#include "tests/app/customers/CustomerWindowsTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// The card password prompt on both engines.
class TestCardPassword : public QObject {
    Q_OBJECT
private slots:
    void passwordPrompt_data();
    void passwordPrompt();
    void passwordAnswerStartsFalse_data() { addEngineRows(); }
    void passwordAnswerStartsFalse();
};

void TestCardPassword::passwordPrompt_data()
{
    addEngineColumn();
    QTest::addColumn<QVariant>("stored"); // the card's PassWord; an invalid value: no card
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("messages");
    for (const QString &e : engines()) {
        engineRow(e, "exact password") << QVariant(QStringLiteral("Ab1")) << "Ab1" << true << "";
        engineRow(e, "case counts") << QVariant(QStringLiteral("Ab1")) << "ab1" << false << "密码错误!";
        // The blank at the end is part of the entry, so neither the prompt nor the SQL comparison
        // of an engine may trim it away.
        engineRow(e, "trailing blank counts") << QVariant(QStringLiteral("Ab1")) << "Ab1 " << false << "密码错误!";
        engineRow(e, "empty entry for a password") << QVariant(QStringLiteral("Ab1")) << "" << false << "密码错误!";
        engineRow(e, "empty password, empty entry") << QVariant(QStringLiteral("")) << "" << true << "";
        // A QVariant with a type but no value is valid and null, so the card is inserted with a
        // NULL password. The plain QVariant() of the last row is invalid, and no card is inserted
        // at all.
        engineRow(e, "null password, empty entry") << QVariant(QMetaType(QMetaType::QString)) << "" << true << "";
        engineRow(e, "null password, something typed") << QVariant(QMetaType(QMetaType::QString)) << "x" << false
                                                       << "密码错误!";
        engineRow(e, "unknown card closes silently") << QVariant() << "whatever" << false << "";
    }
}

// 确定 compares exactly; a wrong entry keeps the prompt open with the edit
// emptied (Esc then closes it), an unknown card closes it.
void TestCardPassword::passwordPrompt()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(QString, messages);
    ShellServicesFixture f(engine);
    if (stored.isValid())
        f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, PassWord) VALUES ('K1', ?)"), {stored});
    ScriptedMessages msgs;
    // Keeps this word if the click on 确定 closes the prompt; otherwise it is replaced by what
    // remains in the edit.
    QString leftInEdit = QStringLiteral("closed");
    whenShown<TFrmReaderpw>([&](TFrmReaderpw *d) {
        QCOMPARE(d->EdtPassword()->maxLength(), 15);
        QCOMPARE(d->EdtPassword()->echoMode(), QLineEdit::Password);
        d->EdtPassword()->setText(typed);
        d->BtnOk()->click();
        if (d->isVisible()) {
            leftInEdit = d->EdtPassword()->text();
            // After a wrong entry the prompt is still open, and without Esc the call to
            // AskCardPassword would not return.
            pressKey(d, Qt::Key_Escape);
        }
    });
    QCOMPARE(AskCardPassword(QStringLiteral("K1")), confirmed);
    QCOMPARE(msgs.texts().join(QLatin1Char('|')), messages);
    // No message means the prompt closed by itself, for a right password as well as for an unknown
    // card. With a message the edit must be empty.
    QCOMPARE(leftInEdit, messages.isEmpty() ? QStringLiteral("closed") : QString());
}

// One prompt answered right and then cancelled with Esc answers false the
// second time; Enter in the edit acts as 确定.
void TestCardPassword::passwordAnswerStartsFalse()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, PassWord) VALUES ('K1', '123'), ('K2', '456')"));
    ScriptedMessages msgs;
    // One object is used for both cards, because the point is what is left in it from the first
    // answer.
    TFrmReaderpw dialog;
    dialog.setCardNo(QStringLiteral("K1"));
    QTimer::singleShot(0, [&dialog] {
        dialog.EdtPassword()->setText(QStringLiteral("123"));
        // The key goes to the edit and not to the button, to show that Enter confirms from where
        // the user types.
        pressKey(dialog.EdtPassword(), Qt::Key_Return);
    });
    dialog.exec();
    QVERIFY(dialog.confirmed());
    dialog.setCardNo(QStringLiteral("K2"));
    QTimer::singleShot(0, [&dialog] {
        // setCardNo or the new showing must have cleared 123, or the first card's password would
        // stand ready for the second.
        QVERIFY(dialog.EdtPassword()->text().isEmpty());
        pressKey(dialog.EdtPassword(), Qt::Key_Escape);
    });
    dialog.exec();
    // confirmed() was true after K1, so this fails if the answer is not reset before the second
    // run.
    QVERIFY(!dialog.confirmed());
    QVERIFY(msgs.texts().isEmpty());
}

QTEST_MAIN(TestCardPassword)
#include "tst_cardpassword.moc"
