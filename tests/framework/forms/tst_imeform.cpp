/*
 * Tests the modal form that finds a name by a typed pinyin or wubi code, opened by ShowImeLookup
 * or by the plus key in a find edit. InstallImeLookup must first tie the look-up to a database;
 * the choice is then read from ImeLookupResult or from the edit. Opening blocks until the form is
 * closed, so driveLookup runs the checks from a timer inside that wait. Input mode and
 * installation are shared by the whole process, and cleanup resets them after each test, while the
 * databases are kept for reuse.
 */
#include "framework/controls/QzImeSettings.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/forms/QzImeForm.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

using namespace qz;

namespace {

void createNames(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE tClient (CCode VARCHAR(20), CName VARCHAR(60), CJName VARCHAR(30), "
                           "PY VARCHAR(60), WB VARCHAR(60), WBH VARCHAR(60))"));
    // Each row gives CCode, CName, PY, WB and WBH; CJName stays null. The quote and the percent
    // sign are there for searches in which they must count as plain characters.
    const QList<QStringList> clients = {
        {"C01", "张三", "ZS", "XD", "ZH"},
        {"C02", "张山汽修", "ZSQX", "XMIW", "ZSNP"},
        {"C03", "O'Neil车行", "O'NEILCX", "O'NEILLT", "O'NEILHP"},
        {"C04", "100%纯棉", "100%CM", "100%XS", "100%ZH"},
        {"C05", "100元店", "100YD", "100FY", "100HD"},
    };
    for (const QStringList &c : clients)
        db.exec(QStringLiteral("INSERT INTO tClient (CCode, CName, PY, WB, WBH) VALUES (?, ?, ?, ?, ?)"),
                {c[0], c[1], c[2], c[3], c[4]});
}

QStringList firstColumn(TQzMemTable *rows)
{
    QStringList out;
    // A table that is not open gives an empty list, the same answer as a search without hits.
    if (!rows->Active())
        return out;
    // Reads by row index instead of moving through the records, because the key pressed next picks
    // from the current one.
    for (int i = 0; i < rows->viewRowCount(); ++i)
        out << rows->viewDisplayText(i, rows->Fields().first());
    return out;
}

// Runs `drive` on the look-up form once `open` has shown it modally; the
// form is closed afterwards whatever the checks did. True when it showed.
bool driveLookup(const std::function<void()> &open, const std::function<void(TFrmIME *)> &drive)
{
    bool driven = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TFrmIME *>(QApplication::activeModalWidget());
        // Until the form is both modal and active this tick does nothing and the next one tries
        // again; simulated keys need an active window.
        if (!form || !QTest::qWaitForWindowActive(form))
            return;
        // Stopped before the checks run, since their key events may process further events and let
        // another tick start them again.
        poll.stop();
        driven = true;
        drive(form);
        // A check that fails inside drive returns early. Without this the form would stay open and
        // the call to open would not come back.
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    // Must be running before open, which does not return while the form is shown.
    poll.start();
    open();
    return driven;
}

void lookUp(const QString &kind, const QString &text, const std::function<void(TFrmIME *)> &drive)
{
    QVERIFY(driveLookup([&] { ShowImeLookup(kind, QStringLiteral("Name"), text); }, drive));
}

} // namespace

class TestImeForm : public QObject {
    Q_OBJECT

private slots:
    void damagedDictionaryIsReportedOnceAtStart(); // first: it reads the dictionary of the process
    void cleanup();
    void typedCodeFindsNamesAndEnterPicks_data();
    void typedCodeFindsNamesAndEnterPicks();
    void f6StepsTheModeAndF10GoesBackToTheCode();
    void otherKindsShowNothing();
    void failedSearchKeepsTheFormOpen();
    void findEditTakesTheName();
    void modeButtonShowsTheMode();

private:
    // Creates the database of an engine on first use and hands out the same one afterwards, so
    // tests must leave the five clients unchanged. The look-up is installed on each call, because
    // cleanup removes it after each test.
    Database &namesOn(const QString &engine)
    {
        std::unique_ptr<test::ScratchDatabase> &db = m_databases[engine];
        if (!db) {
            db = std::make_unique<test::ScratchDatabase>(engine);
            createNames(db->db());
        }
        InstallImeLookup(&db->db(), &db->db());
        return db->db();
    }
    std::map<QString, std::unique_ptr<test::ScratchDatabase>> m_databases;
};

void TestImeForm::damagedDictionaryIsReportedOnceAtStart()
{
    test::TempAppDir dir;
    dir.write(QStringLiteral("Ime.DCT"), QByteArray("not a dictionary\n") + QByteArray(64, '\0'));
    ScriptedMessages messages;
    // Installing reads the dictionary, so no database is needed for the report. The second call
    // must stay silent, which leaves one message in all.
    InstallImeLookup(nullptr, nullptr);
    InstallImeLookup(nullptr, nullptr);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.last().kind, MsgKind::Warning);
    QVERIFY(messages.last().text.contains(dir.file(QStringLiteral("Ime.DCT"))));
    QVERIFY(messages.last().text.contains(QStringLiteral("已损坏")));
}

void TestImeForm::cleanup()
{
    // Tests step through the modes, while most of the searches expect pinyin.
    imeSettings().setImeType(imePinyin);
    InstallImeLookup(nullptr, nullptr);
}

void TestImeForm::typedCodeFindsNamesAndEnterPicks_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");

    for (const QString &e : test::engines()) {
        // A lambda returning auto would drop the reference, and QTestData cannot be copied;
        // std::ref carries it on to the chain of values.
        auto row = [&](const char *name) { return std::ref(QTest::newRow(qPrintable(e + ": " + name)) << e); };
        // Codes match from their beginning and without regard to case: zs finds ZS and ZSQX, and
        // Enter takes the first row.
        row("pinyin, Enter") << "ICName" << "" << "zs" << QStringList{"张三", "张山汽修"} << int(Qt::Key_Return)
                             << "张三";
        // Nothing is typed here, so the row found must come from the start text alone.
        row("start text searches at once") << "ICName" << "ZSQ" << "" << QStringList{"张山汽修"}
                                           << int(Qt::Key_Return) << "张山汽修";
        row("code kind answers the code") << "ICCode" << "" << "zsq" << QStringList{"C02"} << int(Qt::Key_Enter)
                                          << "C02";
        row("quote") << "ICName" << "" << "O'" << QStringList{"O'Neil车行"} << int(Qt::Key_Return)
                     << "O'Neil车行";
        // Were the percent sign a wildcard, 100% would also match 100YD and bring up the fifth
        // client.
        row("percent is a plain character") << "ICName" << "" << "100%" << QStringList{"100%纯棉"}
                                            << int(Qt::Key_Return) << "100%纯棉";
        // The text is searched for as it stands. If it acted as a condition, all the clients would
        // appear.
        row("SQL in the code finds nothing") << "ICName" << "" << "' OR '1'='1" << QStringList{}
                                             << int(Qt::Key_Return) << "";
        // Esc closes the form although rows are found, and the result is empty rather than the
        // current row.
        row("Esc leaves no result") << "ICName" << "" << "zs" << QStringList{"张三", "张山汽修"}
                                    << int(Qt::Key_Escape) << "";
    }
}

void TestImeForm::typedCodeFindsNamesAndEnterPicks()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    QFETCH(int, key);
    QFETCH(QString, result);
    Database &db = namesOn(engine);
    lookUp(kind, start, [&](TFrmIME *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("拼音五笔输入"));
        QVERIFY(form->EdtIME()->hasFocus());
        QTest::keyClicks(form->EdtIME(), typed);
        QCOMPARE(firstColumn(form->QryIME()), rows);
        QTest::keyClick(form->EdtIME(), Qt::Key(key));
        // Each of the keys in the data closes the form, Enter on an empty list included.
        QVERIFY(!form->isVisible());
    });
    QCOMPARE(ImeLookupResult(), result);
    // Whatever was typed, the search must not have changed the table.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tClient")).toInt(), 5);
}

void TestImeForm::f6StepsTheModeAndF10GoesBackToTheCode()
{
    namesOn(QStringLiteral("sqlite"));
    lookUp(QStringLiteral("ICName"), QStringLiteral("X"), [&](TFrmIME *form) {
        QCOMPARE(firstColumn(form->QryIME()), QStringList{}); // no pinyin begins with X
        form->dbgrid()->setFocus();
        // The wubi codes XD and XMIW begin with X, so a repeated search would fill the list. That
        // it stays empty shows that F6 changes the mode and nothing else.
        QTest::keyClick(form->dbgrid(), Qt::Key_F6);
        QCOMPARE(imeSettings().imeType(), imeWubi);
        QCOMPARE(firstColumn(form->QryIME()), QStringList{}); // the search is not repeated
        QTest::keyClick(form->dbgrid(), Qt::Key_F10);
        QVERIFY(form->EdtIME()->hasFocus());
        // F10 has selected the old X, so the typing replaces it. XM matches XMIW but not XD; added
        // to the old code it would read XXM and find nothing.
        QTest::keyClicks(form->EdtIME(), QStringLiteral("XM")); // over the selected code
        QCOMPARE(firstColumn(form->QryIME()), QStringList{"张山汽修"});
        // A double click on a row picks it as Enter does.
        form->dbgrid()->OnDblClick(form->dbgrid());
    });
    QCOMPARE(ImeLookupResult(), QStringLiteral("张山汽修"));
}

void TestImeForm::otherKindsShowNothing()
{
    namesOn(QStringLiteral("sqlite"));
    // The result outlives a look-up, so it is noted first: a refused kind must leave it as it was
    // and open no form.
    const QString before = ImeLookupResult();
    QVERIFY(!driveLookup([] { ShowImeLookup(QStringLiteral("ICName; DROP TABLE tClient"), QStringLiteral("CName"),
                                            QString()); },
                         [](TFrmIME *) {}));
    QCOMPARE(ImeLookupResult(), before);
}

void TestImeForm::failedSearchKeepsTheFormOpen()
{
    // The material names are not in this database: every search fails.
    namesOn(QStringLiteral("sqlite"));
    ScriptedMessages messages;
    bool stillOpen = false;
    lookUp(QStringLiteral("IItemName"), QString(), [&](TFrmIME *form) {
        QTest::keyClicks(form->EdtIME(), QStringLiteral("j"));
        stillOpen = form->isVisible();
        // Enter closes the form without another search, so it adds no third message, and with no
        // row to pick the result is empty.
        QTest::keyClick(form->EdtIME(), Qt::Key_Return);
    });
    QVERIFY(stillOpen);
    QCOMPARE(messages.requests().size(), 2); // on showing and on the typed letter
    QCOMPARE(messages.last().kind, MsgKind::Error);
    QVERIFY(ImeLookupResult().isEmpty());
}

void TestImeForm::findEditTakesTheName()
{
    namesOn(QStringLiteral("sqlite"));
    QWidget window;
    auto *edit = new TQZEdit(&window);
    edit->setDataType(edtFind);
    edit->setInputType(QStringLiteral("bpywb"));
    edit->setInputField(QStringLiteral("CName"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QString kindShown;
    // The plus of the numeric keypad opens the look-up from the edit, and the key click returns
    // after the form has closed.
    QVERIFY(driveLookup([&] { QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier); },
                        [&](TFrmIME *form) {
                            kindShown = form->Kind();
                            QTest::keyClicks(form->EdtIME(), QStringLiteral("zsq"));
                            QTest::keyClick(form->EdtIME(), Qt::Key_Return);
                        }));
    QCOMPARE(kindShown, QStringLiteral("ICName"));
    QCOMPARE(edit->text(), QStringLiteral("张山汽修"));
}

void TestImeForm::modeButtonShowsTheMode()
{
    namesOn(QStringLiteral("sqlite"));
    QMainWindow main;
    auto *button = new TQzButton(&main);
    // NextImeMode is given no pointer to the button, so the object name is what it has to go by.
    button->setObjectName(QStringLiteral("BtnIme"));
    QStringList captions;
    // Starting from pinyin, the mode cleanup leaves behind, the fourth step comes back to it.
    for (int i = 0; i < 4; ++i) {
        NextImeMode();
        captions << button->caption();
    }
    QCOMPARE(captions, (QStringList{"五笔", "五笔划", "标准", "拼音"}));
}

QTEST_MAIN(TestImeForm)
#include "tst_imeform.moc"
