// An error leaving a window's handler is reported and the program goes on.

#include "app/shell/AppSession.h"
#include "app/shell/widgets/AccountApplication.h"
#include "framework/controls/widgets/QzMsgDlg.h"
#include "platform/DataSetTypes.h"
#include "platform/DbError.h"
#include "platform/MessageService.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace qz;

class TestAccountApplication : public QObject {
    Q_OBJECT
private slots:
    void errorsAreReported_data();
    void errorsAreReported();
    void untitledBoxesShowTheProgramTitle();
    void standardDialogsSpeakChinese();
};

void TestAccountApplication::errorsAreReported_data()
{
    // Selects what the click handler throws: 0 a DbError, 1 a std::runtime_error, any other value
    // an EAbort. The second column lists the messages expected, none for the abort.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("lost server") << 0 << QStringList{"连接已断开"};
    QTest::newRow("other error") << 1 << QStringList{"磁盘已满"};
    QTest::newRow("abort is quiet") << 2 << QStringList{};
}

void TestAccountApplication::errorsAreReported()
{
    QFETCH(int, kind);
    QFETCH(QStringList, said);
    ScriptedMessages msgs;
    QPushButton b;
    int after = 0;
    // The exception leaves the slot while mouseClick is still delivering the release, and its text
    // is compared straight after that call. The report therefore has to be made during delivery,
    // not later from the event loop.
    connect(&b, &QPushButton::clicked, [kind] {
        if (kind == 0)
            throw DbError(DbError::Kind::Connection, QStringLiteral("连接已断开"));
        if (kind == 1)
            throw std::runtime_error("磁盘已满");
        throw EAbort();
    });
    // pressed comes before the clicked that throws, so both clicks are counted. A total of 2 shows
    // that the second one still reached the button.
    connect(&b, &QPushButton::pressed, [&] { ++after; });
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(msgs.texts(), said);
    // The abort row leaves no message, so there is no last one to look at.
    if (!said.isEmpty())
        QCOMPARE(msgs.last().kind, MsgKind::Error);
    // The program carries on: the next click is handled as usual.
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(after, 2);
}

void TestAccountApplication::untitledBoxesShowTheProgramTitle()
{
    NameApplication();
    ScriptedMessages msgs;
    // Two different ways to open a box, both with an empty caption, must end up with the same
    // title.
    TQZMsgdlg::ShowError(QStringLiteral("磁盘已满"), QString());
    ShowMsgDlg(icInformation, QString(), QStringLiteral("已保存"));
    QCOMPARE(msgs.requests().size(), 2);
    for (const MessageRequest &r : msgs.requests())
        QCOMPARE(r.caption, applicationTitle());
    // A title of its own stays.
    TQZMsgdlg::ShowError(QStringLiteral("磁盘已满"), QStringLiteral("导出"));
    QCOMPARE(msgs.last().caption, QStringLiteral("导出"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Account"));
}

// Qt's own file dialog, as the exports and backups open it, speaks Chinese
// once the program has loaded Qt's translations.
void TestAccountApplication::standardDialogsSpeakChinese()
{
    // Loaded before the dialog is built, so that its labels and buttons are created with the
    // translated texts.
    QVERIFY(LoadQtChineseTexts());
    QFileDialog d(nullptr, QStringLiteral("备份数据"));
    // A native dialog has no Qt child widgets, and the searches below would find nothing.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    auto *box = d.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // Matches one character from U+4E00 to U+9FFF. The exact wording belongs to Qt's translation,
    // so a single Chinese character is enough; "File name:" would fail.
    const QRegularExpression chinese(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    for (const char *name : {"fileNameLabel", "lookInLabel", "fileTypeLabel"}) {
        auto *label = d.findChild<QLabel *>(QLatin1String(name));
        // Checked before its text is read, since findChild returns null when no label has that
        // object name.
        QVERIFY2(label, name);
        QVERIFY2(label->text().contains(chinese), qPrintable(label->text()));
    }
    QVERIFY2(box->button(QDialogButtonBox::Save)->text().contains(chinese),
             qPrintable(box->button(QDialogButtonBox::Save)->text()));
}

int main(int argc, char **argv)
{
    // QTEST_MAIN would create a plain QApplication; the error test needs the program's own
    // application class, created before the first widget.
    TAccountApplication app(argc, argv);
    TestAccountApplication t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_accountapplication.moc"
