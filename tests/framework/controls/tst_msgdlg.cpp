/*
 * Checks the framework's message dialog at three levels: the layout arithmetic, the request that
 * reaches the message service, and the real window. LayoutMsgDlg is fed plain numbers, so its
 * results don't depend on fonts or screen. ScriptedMessages records requests and returns prepared
 * answers without opening a window, while ShowingMessages opens the real dialog and runs a step on
 * it. Both replace the service for the scope they live in, and the component's answer is a button
 * index or NoChoice.
 */
#include "framework/controls/QzMsgDlgLayout.h"
#include "framework/controls/widgets/QzMsgDlg.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qz;

namespace {

// A service that shows the framework's own dialogs, as the program's window
// service does, and runs `step` on the modal window once it is up.
class ShowingMessages : public MessageService {
public:
    // Construction makes this the current service and destruction removes it. Two of these must
    // not overlap, because the end of the first would also uninstall the second.
    explicit ShowingMessages(std::function<void(QWidget *)> step) : m_step(std::move(step)) { install(this); }
    ~ShowingMessages() override { install(nullptr); }
    int show(const MessageRequest &r) override
    {
        // The step is queued before present() is called, because present() doesn't return until
        // the dialog closes. The timer fires inside the dialog's own event loop, when it is the
        // active modal window. A step must therefore end by closing the dialog, or the test hangs.
        QTimer::singleShot(0, [this] { m_step(QApplication::activeModalWidget()); });
        return r.present ? r.present() : MsgNone;
    }

private:
    std::function<void(QWidget *)> m_step;
};

} // namespace

class TestMsgDlg : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void answersThroughTheService();
    void closedWithoutChoiceAnswersNoChoice();
    void captionsAreTidiedInTheComponent();
    void boxes_data();
    void boxes();
    void boxWithEmptyTitleTakesApplicationTitle();
    void formFollowsLayout();
    void formAnswersThePressedButton();
};

void TestMsgDlg::layout_data()
{
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QSize>("form");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QList<int>>("buttonLefts");
    QTest::addColumn<int>("buttonTop");

    // Line height 12 throughout; a wrapped text measures 30.
    QTest::newRow("empty message keeps the new form's size")
        << QList<int>{} << QSize() << 1000 << QStringList{"确定"} << QSize(320, 300) << QRect(8, 8, 0, 0)
        << false << QList<int>{117} << 240;
    QTest::newRow("two lines")
        << QList<int>{100, 150} << QSize() << 1000 << QStringList{"确定"} << QSize(176, 124)
        << QRect(8, 8, 150, 24) << false << QList<int>{45} << 64;
    // 700 + 26 exceeds 600, which is 60% of 1000. The form stops at 600, the label gets 600 - 26 =
    // 574, and the wrapped height of 30 puts the buttons at 8 + 30 + 32 = 70.
    QTest::newRow("line wider than 60% of the screen wraps")
        << QList<int>{700} << QSize() << 1000 << QStringList{"确定"} << QSize(600, 130)
        << QRect(8, 8, 574, 30) << true << QList<int>{257} << 70;
    // Buttons are 80 wide at a pitch of 85, and a row needs 85 for each button plus 16. Three need
    // 271; half of the spare 129, rounded down, is 64, so the row starts at 8 + 64 = 72.
    QTest::newRow("three buttons on a dialog 400 wide move right by 64")
        << QList<int>{374} << QSize() << 1000 << QStringList{"是", "否", "取消"} << QSize(400, 112)
        << QRect(8, 8, 374, 12) << false << QList<int>{72, 157, 242} << 52;
    // Four buttons need 4 * 85 + 16 = 356, more than 50 + 26, so the row sets the width and starts
    // at 8 with nothing to spare.
    QTest::newRow("button row wider than the text widens the dialog")
        << QList<int>{50} << QSize() << 1000 << QStringList{"a", "b", "c", "d"} << QSize(356, 112)
        << QRect(8, 8, 50, 12) << false << QList<int>{8, 93, 178, 263} << 52;
    // The picture is taller than the single line of 12, so its 32 pixels count for the height: 8 +
    // 32 + 32 = 72. The text starts at 52, and 52 + 100 + 18 = 170.
    QTest::newRow("picture moves the text and sets the height")
        << QList<int>{100} << QSize(32, 32) << 1000 << QStringList{"确定"} << QSize(170, 132)
        << QRect(52, 8, 100, 12) << false << QList<int>{42} << 72;
    QTest::newRow("trailing empty captions dropped")
        << QList<int>{100} << QSize() << 1000 << QStringList{"是", "", ""} << QSize(126, 112)
        << QRect(8, 8, 100, 12) << false << QList<int>{20} << 52;
    QTest::newRow("no caption gives 确定")
        << QList<int>{100} << QSize() << 1000 << QStringList{} << QSize(126, 112)
        << QRect(8, 8, 100, 12) << false << QList<int>{20} << 52;
}

void TestMsgDlg::layout()
{
    QFETCH(QList<int>, lines);
    QFETCH(QSize, icon);
    QFETCH(int, screen);
    QFETCH(QStringList, buttons);
    QFETCH(QSize, form);
    QFETCH(QRect, label);
    QFETCH(bool, wrap);
    QFETCH(QList<int>, buttonLefts);
    QFETCH(int, buttonTop);

    MsgDlgLayoutInput in;
    in.lineWidths = lines;
    in.lineHeight = 12;
    in.iconSize = icon;
    in.screenWidth = screen;
    // A fixed answer in place of font measurement, whatever width is asked for.
    in.wrappedHeight = [](int) { return 30; };
    in.buttons = buttons;
    const MsgDlgLayout l = LayoutMsgDlg(in);
    QCOMPARE(l.form, form);
    QCOMPARE(l.label, label);
    QCOMPARE(l.wordWrap, wrap);
    // A default QSize is empty, so rows without a picture must get a null rectangle.
    QCOMPARE(l.icon.isNull(), icon.isEmpty());
    QCOMPARE(l.buttons.size(), buttonLefts.size());
    for (int i = 0; i < buttonLefts.size(); ++i)
        QCOMPARE(l.buttonRects.at(i), QRect(buttonLefts.at(i), buttonTop, 80, 25));
    // The caption 确定 may appear by itself only where no caption was given; it must not replace one
    // from the caller.
    if (l.buttons == QStringList{"确定"})
        QVERIFY(buttons.isEmpty() || buttons.first() == "确定");
}

void TestMsgDlg::answersThroughTheService()
{
    ScriptedMessages msgs;
    // MsgChoice turns a button index into a reply code, and Execute turns the reply back into the
    // index.
    msgs.answer(MsgChoice(1));
    TQZMsgdlg dlg;
    dlg.setTitle("提示");
    dlg.setMessage({"第一行", "第二行"});
    dlg.setButtons({"保存", "不保存", "取消"});
    dlg.setIcon(icConfirmation);
    dlg.setDefaultButton(2);
    QCOMPARE(dlg.Execute(), 1);
    // Taken as a copy, so the later calls to Execute can't change the request under examination.
    const MessageRequest r = msgs.last();
    QCOMPARE(r.caption, QString("提示"));
    QCOMPARE(r.text, QString("第一行\n第二行"));
    QCOMPARE(r.choices, (QStringList{"保存", "不保存", "取消"}));
    QCOMPARE(r.defaultButton, MsgChoice(2));
    QCOMPARE(r.kind, MsgKind::Confirmation);
    QCOMPARE(r.style, QString("framework"));
    QVERIFY(r.present);

    // Unanswered: the default button; an out-of-range default: the first.
    QCOMPARE(dlg.Execute(), 2);
    // Index 5 doesn't exist among three buttons. The request then carries no default, and an
    // unanswered dialog falls back to button 0.
    dlg.setDefaultButton(5);
    QCOMPARE(dlg.Execute(), 0);
    QCOMPARE(msgs.last().defaultButton, int(MsgNone));
}

void TestMsgDlg::closedWithoutChoiceAnswersNoChoice()
{
    ScriptedMessages msgs;
    TQZMsgdlg dlg;
    dlg.setButtons({"是", "否"});
    msgs.answer(MsgChoice(0));
    QCOMPARE(dlg.Execute(), 0);
    msgs.answer(MsgNone); // closed from the title bar
    QCOMPARE(dlg.Execute(), TQZMsgdlg::NoChoice);
    // A reply beyond the last button is treated like a closed window, so callers don't receive an
    // index outside their own list.
    msgs.answer(MsgChoice(7)); // no such button
    QCOMPARE(dlg.Execute(), TQZMsgdlg::NoChoice);
}

void TestMsgDlg::captionsAreTidiedInTheComponent()
{
    ScriptedMessages msgs;
    TQZMsgdlg dlg;
    dlg.setButtons({"好", "", ""});
    // Execute writes the tidied captions back into the component, which is why buttons() is read
    // after the call.
    dlg.Execute();
    QCOMPARE(dlg.buttons(), QStringList{"好"});
    dlg.setButtons({});
    dlg.Execute();
    QCOMPARE(dlg.buttons(), QStringList{"确定"});
    QCOMPARE(msgs.last().choices, QStringList{"确定"});

    ShowMsgDlg(icInformation, "提示", "不能离开此列");
    QCOMPARE(msgs.last().choices, QStringList{"确定"});
    QCOMPARE(msgs.last().caption, QString("提示"));
    QCOMPARE(msgs.last().text, QString("不能离开此列"));
    QCOMPARE(msgs.last().kind, MsgKind::Information);
}

void TestMsgDlg::boxes_data()
{
    // Kind 1 makes the first button the default and kind 2 the second; kind 3 shows nothing and
    // returns 0. OK, Cancel, Yes and No come back as 1, 2, 6 and 7, the values of the Windows
    // message box.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("reply");      // what the user pressed; -1: not asked
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");

    QTest::newRow("ok/cancel kind 1, OK") << "okcancel" << 1 << int(MsgOk) << (MsgOk | MsgCancel) << int(MsgOk) << 1;
    QTest::newRow("ok/cancel kind 2, Cancel default")
        << "okcancel" << 2 << int(MsgCancel) << (MsgOk | MsgCancel) << int(MsgCancel) << 2;
    // Closing the window counts as the refusing button, even when OK is the default.
    QTest::newRow("ok/cancel closed is cancel") << "okcancel" << 1 << int(MsgNone) << (MsgOk | MsgCancel) << int(MsgOk) << 2;
    QTest::newRow("ok/cancel kind 3 shows nothing") << "okcancel" << 3 << -1 << 0 << 0 << 0;
    QTest::newRow("yes/no kind 1, Yes") << "yesno" << 1 << int(MsgYes) << (MsgYes | MsgNo) << int(MsgYes) << 6;
    QTest::newRow("yes/no kind 2, No default") << "yesno" << 2 << int(MsgNo) << (MsgYes | MsgNo) << int(MsgNo) << 7;
    QTest::newRow("yes/no closed is No") << "yesno" << 1 << int(MsgNone) << (MsgYes | MsgNo) << int(MsgYes) << 7;
    QTest::newRow("yes/no kind 3 shows nothing") << "yesno" << 3 << -1 << 0 << 0 << 0;
    QTest::newRow("error") << "error" << 0 << int(MsgOk) << int(MsgOk) << int(MsgOk) << 1;
    QTest::newRow("confirm, OK") << "confirm" << 2 << int(MsgOk) << (MsgOk | MsgCancel) << int(MsgCancel) << 1;
    // ConfirmDlg returns a bool, so Cancel gives 0 here, where AskOkCancel gives 2.
    QTest::newRow("confirm, Cancel") << "confirm" << 2 << int(MsgCancel) << (MsgOk | MsgCancel) << int(MsgCancel) << 0;
}

void TestMsgDlg::boxes()
{
    QFETCH(QString, box);
    QFETCH(int, kind);
    QFETCH(int, reply);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, result);
    ScriptedMessages msgs;
    if (reply >= 0)
        msgs.answer(reply);
    // A start value that no row expects, so a box that failed to answer can't pass by chance.
    int got = -100;
    if (box == "okcancel")
        got = TQZMsgdlg::AskOkCancel("删除吗?", "询问", kind);
    else if (box == "yesno")
        got = TQZMsgdlg::AskYesNo("保存吗?", "询问", kind);
    else if (box == "error")
        got = TQZMsgdlg::ShowError("出错了", "错误");
    else
        got = ConfirmDlg("询问", "您是否确定删除?", kind) ? 1 : 0;
    QCOMPARE(got, result);
    // No request was recorded for these kinds, so there is no last one to look at.
    if (reply < 0) {
        QVERIFY(msgs.requests().isEmpty());
        return;
    }
    QCOMPARE(msgs.requests().size(), 1);
    QCOMPARE(msgs.last().buttons, buttons);
    QCOMPARE(msgs.last().defaultButton, defaultButton);
    QCOMPARE(msgs.last().kind, box == "error" ? MsgKind::Error : MsgKind::Confirmation);
    // ConfirmDlg takes the title before the text, the reverse of the other boxes. These two checks
    // would catch the arguments being swapped.
    if (box == "confirm") {
        QCOMPARE(msgs.last().caption, QString("询问"));
        QCOMPARE(msgs.last().text, QString("您是否确定删除?"));
    }
}

void TestMsgDlg::boxWithEmptyTitleTakesApplicationTitle()
{
    ScriptedMessages msgs;
    // The name is set for the whole process and stays in place for the cases that follow.
    QGuiApplication::setApplicationDisplayName("晨帆汽车美容快修管理系统");
    TQZMsgdlg::AskYesNo("继续?", QString(), 1);
    QCOMPARE(msgs.last().caption, QString("晨帆汽车美容快修管理系统"));
    TQZMsgdlg::ShowError("坏了", "自己的标题");
    QCOMPARE(msgs.last().caption, QString("自己的标题"));
}

void TestMsgDlg::formFollowsLayout()
{
    TQZMsgdlg dlg;
    dlg.setMessage({"第一行", "一条比较长的第二行消息"});
    dlg.setButtons({"是", "否", "取消"});
    dlg.setIcon(icWarning);
    dlg.setTitle("提示");
    QzMsgDlgForm form(dlg);
    // The text is measured with the real font, so the form is compared with a layout for the same
    // screen width instead of fixed numbers.
    const MsgDlgLayout l = dlg.layout(QGuiApplication::primaryScreen()->geometry().width());
    QCOMPARE(form.size(), l.form);
    QCOMPARE(form.windowTitle(), QString("提示"));
    QCOMPARE(form.messageLabel()->geometry(), l.label);
    QCOMPARE(form.messageLabel()->text(), QString("第一行\n一条比较长的第二行消息"));
    QVERIFY(form.iconLabel());
    QCOMPARE(form.iconLabel()->geometry(), QRect(10, 10, 32, 32));
    // The picture ends at 10 + 32 = 42, and the text starts 10 further right.
    QCOMPARE(l.label.left(), 52);
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = form.button(i);
        QVERIFY(b);
        // The next test finds a button in the open window by this object name.
        QCOMPARE(b->objectName(), QString("btn%1").arg(i));
        QCOMPARE(b->geometry(), l.buttonRects.at(i));
    }
    QCOMPARE(form.button(2)->text(), QString("取消"));

    TQZMsgdlg plain;
    plain.setMessage({"x"});
    QzMsgDlgForm plainForm(plain);
    QVERIFY(!plainForm.iconLabel());
}

void TestMsgDlg::formAnswersThePressedButton()
{
    TQZMsgdlg dlg;
    dlg.setMessage({"保存修改吗?"});
    dlg.setButtons({"保存", "不保存", "取消"});
    dlg.setDefaultButton(1);
    {
        // Declared before the service because the step writes to it by reference while the dialog
        // is open.
        QString focused;
        ShowingMessages service([&](QWidget *w) {
            QVERIFY(w);
            focused = w->focusWidget() ? w->focusWidget()->objectName() : QString();
            QTest::mouseClick(w->findChild<QPushButton *>("btn2"), Qt::LeftButton);
        });
        QCOMPARE(dlg.Execute(), 2);
        // The default button holds the focus when the window opens, although the click then goes
        // to another button.
        QCOMPARE(focused, QString("btn1"));
    }
    {
        // Enter presses the focused (default) button.
        ShowingMessages service([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
        QCOMPARE(dlg.Execute(), 1);
    }
    {
        // Esc does nothing; the title bar's close answers no choice, not
        // the previous answer.
        ShowingMessages service([](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());
            w->close();
        });
        // The same component answered 1 just before, so an answer left over from that run would
        // show up here.
        QCOMPARE(dlg.Execute(), TQZMsgdlg::NoChoice);
    }
}

QTEST_MAIN(TestMsgDlg)
#include "tst_msgdlg.moc"
