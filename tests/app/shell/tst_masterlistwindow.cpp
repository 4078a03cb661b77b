/*
 * Tests the shared master list window through ProbeList, a small list over tStorage that adds
 * hardly anything of its own. The tests cover the first read, the keys F5 and F2, and the changing
 * of a code. Each grants rights in the fixture, prepares the scripted messages, and only then
 * builds and shows the list. For the code change, probeSteps supplies the in-use check and a
 * rename that succeeds, refuses or fails, and the database is read afterwards to see what was
 * kept.
 */
#include "ShellWindowSupport.h"
#include "app/shell/widgets/MasterListWindow.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Field.h"

#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

using namespace qz;
using namespace qz::test;

namespace {

// Serves as window title and as the module part of the rights, so a right is granted as 测试档案-查询.
// The two must stay the same text.
const QString kCaption = QStringLiteral("测试档案");

// A rule's refusal, as the modules' own error classes carry it.
class ProbeRefusal : public std::runtime_error {
public:
    // The text is kept as a QString beside the one in what(), so message() returns it without
    // converting back.
    explicit ProbeRefusal(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What the rename does inside its unit.
enum class RenameOutcome { Renames, Refuses, Fails };

// A master list over tStorage built from the base alone; 更改 runs `steps`.
class ProbeList : public TMasterListWindow {
public:
    ProbeList(bool withQuery, const CodeChange &steps, const QString &failureText)
        : TMasterListWindow(QStringLiteral("tStorage"), QStringLiteral("Storage"), nullptr), m_steps(steps),
          m_failureText(failureText)
    {
        setWindowTitle(kCaption);
        // The tests create the list on the stack, and a delete on close would free an object that
        // was never allocated with new.
        setAttribute(Qt::WA_DeleteOnClose, false);
        // Names the field that orders the first read; firstRead relies on it.
        setFirstList(true, QStringLiteral("StorageNo"));
        auto *layout = new QVBoxLayout(body());
        layout->addWidget(makeListGrid(body(), {{QStringLiteral("StorageNo"), QStringLiteral("编号")},
                                                {QStringLiteral("StorageName"), QStringLiteral("名称")}}),
                          1);
        layout->addWidget(makeEditTabs(body()));
        auto *form = new QFormLayout;
        QWidget *page = addEditPage(QStringLiteral("编辑"), form);
        // addFieldRow returns the edit it makes, and that edit is the one to get the focus.
        setEditFocus(addFieldRow(form, QStringLiteral("名称"), listSource(), QStringLiteral("StorageName")));
        addChangeButton(page);
        // The presence of 查询 in the panel is what queryKey varies, as F5 depends on it.
        if (withQuery)
            addCommandButtons({Command::Add, Command::Edit, Command::Query});
        else
            addCommandButtons({Command::Add, Command::Edit});
    }

    int entries = 0;

    // The template argument tells the base which exception is a refusal, whose own text is shown.
    // Any other failure shows m_failureText, or the exception's text when that is empty.
    void ChangeCodeClick() override { changeCurrentCode<ProbeRefusal>(m_steps, m_failureText); }

protected:
    // Counts the call in place of opening an entry, so a test can see that 增加 got through.
    void openNewEntry() override { ++entries; }

private:
    CodeChange m_steps;
    QString m_failureText;
};

CodeChange probeSteps(bool inUse, RenameOutcome outcome)
{
    // The values fill CodeChange in the order of its fields. Both functions capture their
    // arguments by value, because the list keeps them after this function has returned.
    return {QStringLiteral("StorageNo"), QStringLiteral("修改编号"), QStringLiteral("编号"),
            QStringLiteral("此编号已有记录，是否要继续修改。"),
            [inUse](Database &, const QString &) { return inUse; },
            [outcome](Transaction &tx, Database &db, const QString &oldCode, const QString &newCode) {
                // The scope is opened before the update, so the write belongs to the unit and is
                // undone when one of the exceptions below leaves it.
                WorkScope work(tx, db);
                db.exec(QStringLiteral("UPDATE tStorage SET StorageNo = ? WHERE StorageNo = ?"), {newCode, oldCode});
                // Written and then refused: the unit must leave nothing behind.
                if (outcome == RenameOutcome::Refuses)
                    throw ProbeRefusal(QStringLiteral("此编号已经存在!"));
                // A plain runtime_error is not a ProbeRefusal, so it takes the path of an
                // unexpected failure.
                if (outcome == RenameOutcome::Fails)
                    throw std::runtime_error("磁盘已满");
            }};
}

QString storedCodes(Database &db)
{
    QStringList codes;
    // Sorted and joined into one text, such as N1,Z9, so a single comparison shows both the
    // renamed code and that the other row was left alone.
    SqlQuery q(db, QStringLiteral("SELECT StorageNo FROM tStorage ORDER BY StorageNo"));
    q.exec();
    while (q.next())
        codes << q.value(0).toString();
    return codes.join(QLatin1Char(','));
}

} // namespace

class TestMasterListWindow : public QObject {
    Q_OBJECT

private slots:
    void firstRead_data();
    void firstRead();
    void queryKey_data();
    void queryKey();
    void codeChange_data();
    void codeChange();
};

void TestMasterListWindow::firstRead_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("mayQuery");
    QTest::addColumn<int>("rows");
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(": with 查询"))) << e << true << 2;
        QTest::newRow(qPrintable(e + QStringLiteral(": without 查询"))) << e << false << 0;
    }
}

// The first show reads every row in the list's order with the right 查询,
// and none, without a word, without it.
void TestMasterListWindow::firstRead()
{
    QFETCH(QString, engine);
    QFETCH(bool, mayQuery);
    QFETCH(int, rows);
    ShellServicesFixture f(engine);
    // Granted before the list is shown, since the show is what triggers the first read.
    if (mayQuery)
        f.granted << kCaption + QStringLiteral("-查询");
    // Stored in the opposite order, B2 before A1, so finding A1 first proves the sorting and not
    // the order of insertion.
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('B2', '二号仓')"));
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('A1', '总仓')"));
    ScriptedMessages msgs;
    ProbeList list(true, probeSteps(false, RenameOutcome::Renames), QString());
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), rows);
    if (rows > 0)
        QCOMPARE(list.QryMain()->FindField(QStringLiteral("StorageNo"))->AsString(), QStringLiteral("A1"));
    QCOMPARE(list.tabs()->tabText(0), QStringLiteral("编辑"));
    QVERIFY(msgs.texts().isEmpty());
}

void TestMasterListWindow::queryKey_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("withQuery");
    QTest::addColumn<QStringList>("texts");
    for (const QString &e : engines()) {
        // Without the right, 查询 answers F5 with its refusal.
        QTest::newRow(qPrintable(e + QStringLiteral(": panel with 查询")))
            << e << true << QStringList{QStringLiteral("对不起你没有 [查询] 的权限")};
        QTest::newRow(qPrintable(e + QStringLiteral(": panel without 查询"))) << e << false << QStringList();
    }
}

// F5 runs 查询 only where the tool panel has it; F2 runs 增加 everywhere.
void TestMasterListWindow::queryKey()
{
    QFETCH(QString, engine);
    QFETCH(bool, withQuery);
    QFETCH(QStringList, texts);
    ShellServicesFixture f(engine);
    // Only 增加 is granted. F5 is therefore refused where the panel has 查询, and F2 works in both
    // cases.
    f.granted << kCaption + QStringLiteral("-增加");
    ScriptedMessages msgs;
    ProbeList list(withQuery, probeSteps(false, RenameOutcome::Renames), QString());
    list.show();
    QTest::keyClick(&list, Qt::Key_F5);
    // Compared before F2 is pressed, so the texts can only come from the show and F5. Without 查询
    // in the panel the key does nothing, not even refuse.
    QCOMPARE(msgs.texts(), texts);
    QTest::keyClick(&list, Qt::Key_F2);
    QCOMPARE(list.entries, 1);
}

void TestMasterListWindow::codeChange_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<int>("answer");        // to the in-use question
    QTest::addColumn<int>("outcome");       // RenameOutcome
    QTest::addColumn<QString>("failureText");
    QTest::addColumn<QStringList>("texts"); // the messages shown
    QTest::addColumn<QString>("codes");     // stored afterwards
    QTest::addColumn<QString>("listed");    // the list's current code afterwards
    // Must be the same text as in probeSteps, since the shown messages are compared with it.
    const QString question = QStringLiteral("此编号已有记录，是否要继续修改。");
    const int renames = int(RenameOutcome::Renames);
    const int refuses = int(RenameOutcome::Refuses);
    const int fails = int(RenameOutcome::Fails);
    for (const QString &e : engines()) {
        // The answer is scripted here too but not used: a free code raises no question, so no text
        // is expected.
        QTest::newRow(qPrintable(e + QStringLiteral(": free code renamed")))
            << e << false << int(MsgOk) << renames << QString() << QStringList() << "N1,Z9" << "N1";
        QTest::newRow(qPrintable(e + QStringLiteral(": code in use, confirmed")))
            << e << true << int(MsgOk) << renames << QString() << QStringList{question} << "N1,Z9" << "N1";
        QTest::newRow(qPrintable(e + QStringLiteral(": code in use, declined")))
            << e << true << int(MsgCancel) << renames << QString() << QStringList{question} << "A1,Z9" << "A1";
        // The update has already run when the refusal is thrown. A1 must still be stored, and it
        // stays the list's current code.
        QTest::newRow(qPrintable(e + QStringLiteral(": refused, its text")))
            << e << false << int(MsgOk) << refuses << QString() << QStringList{"此编号已经存在!"} << "A1,Z9" << "A1";
        QTest::newRow(qPrintable(e + QStringLiteral(": failed, the database's text")))
            << e << false << int(MsgOk) << fails << QString() << QStringList{"磁盘已满"} << "A1,Z9" << "A1";
        // The list's own text replaces the thrown 磁盘已满, which the row above shows when no such
        // text is given.
        QTest::newRow(qPrintable(e + QStringLiteral(": failed, the list's own text")))
            << e << false << int(MsgOk) << fails << QStringLiteral("保存失败！") << QStringList{"保存失败！"} << "A1,Z9"
            << "A1";
    }
}

// 更改: the question only for a code in use, the rename in one unit (a
// refused or failed one leaves every code as it was), the list read again.
void TestMasterListWindow::codeChange()
{
    QFETCH(QString, engine);
    QFETCH(bool, inUse);
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QFETCH(QString, failureText);
    QFETCH(QStringList, texts);
    QFETCH(QString, codes);
    QFETCH(QString, listed);
    ShellServicesFixture f(engine);
    // 查询 is needed as well as 更改编号: without it the list would stay empty and have no current code
    // to change.
    f.granted << kCaption + QStringLiteral("-查询") << kCaption + QStringLiteral("-更改编号");
    // A1 sorts first, so it is the current row after the show and the one that is renamed; Z9 must
    // stay as it is.
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('A1', '总仓')"));
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('Z9', '二号仓')"));
    ScriptedMessages msgs;
    ProbeList list(true, probeSteps(inUse, RenameOutcome(outcome)), failureText);
    list.show();
    // Scripted before the click, because the question is asked and answered inside
    // ChangeCodeClick.
    msgs.answer(answer);
    // Set up before the click as well: the dialog opens during ChangeCodeClick, and this function
    // types the new code and accepts it from within.
    whenShown<TFrmAEditCode>([](TFrmAEditCode *d) {
        d->activateWindow();
        // The edit can take the keyboard focus only in an active window, so the activation is
        // waited for.
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->EdtCode()->setFocus();
        d->EdtCode()->setText(QStringLiteral("N1"));
        QTest::keyClick(d->EdtCode(), Qt::Key_Return);
        d->accept();
    });
    list.ChangeCodeClick();
    QCoreApplication::processEvents(); // a declined question leaves the watcher pending
    QCOMPARE(msgs.texts(), texts);
    QCOMPARE(storedCodes(f.db()), codes);
    // After a rename the list must show N1, which it can only know by reading again. After a
    // refusal, failure or declined question it still stands on A1.
    QCOMPARE(list.QryMain()->FindField(QStringLiteral("StorageNo"))->AsString(), listed);
}

// The list and the code dialog are widgets, so this test needs the full application object and not
// the one without a GUI.
QTEST_MAIN(TestMasterListWindow)
#include "tst_masterlistwindow.moc"
