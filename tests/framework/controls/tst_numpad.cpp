/*
 * Drives the shared number pad widget with simulated keys and mouse presses and checks what
 * reaches the line edit it serves. NumberHost supplies the window and the callbacks, so input
 * travels from the pad through OnValueChange, OnAccept or OnCancel into the edit, where the tests
 * read it back. Because one pad instance lives across the whole run, the order of tests must not
 * matter: cleanup() closes a pad left open, and Open() replaces target, callbacks and text before
 * showing it. The remaining tests cover placement, button geometry and the lifetimes of pad and
 * edit.
 */
#include "framework/controls/widgets/QzNumPad.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace qz;

namespace {

// A window with a number field wired to the shared pad the way the flat
// edit wires it: the text is saved on open, the edit follows the display,
// accept writes the value, cancel brings the saved text back.
class NumberHost : public QWidget {
public:
    // The window is shown and activated before the edit asks for focus, since a widget gets
    // keyboard focus only in an active window. The escape test later waits for that focus to
    // return.
    NumberHost()
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        other = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addWidget(other);
        resize(200, 80);
        show();
        activateWindow();
        edit->setFocus();
    }

    // Points the shared pad at a field, or at the first edit when none is given. The field's text
    // is saved before the callbacks are set, because from then on the edit is overwritten by
    // whatever the pad displays. The lambdas hold raw pointers to the edit, the pad and this host,
    // so they must not outlive them. There is one saved text per host, replaced by the next
    // Open().
    TQZNumPad *Open(QLineEdit *field = nullptr)
    {
        QLineEdit *e = field ? field : edit;
        saved = e->text();
        TQZNumPad *pad = TQZNumPad::Shared();
        pad->SetParentEdit(e);
        pad->OnAccept = [e, pad] { e->setText(pad->ValueText()); };
        pad->OnCancel = [e, this] { e->setText(saved); };
        pad->OnValueChange = [e, pad] { e->setText(pad->DisplayText()); };
        pad->SetText(e->text());
        pad->ShowAt(e->width() - 3, e->height());
        return pad;
    }

    QLineEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    QString saved;
};

// Sends each character straight to the pad, whichever widget has focus. Return, Escape and
// Backspace go as named keys so that they arrive as real key codes; the rest go as Latin-1
// characters.
void typeKeys(QWidget *pad, const QString &keys)
{
    for (const QChar c : keys) {
        if (c == QLatin1Char('\r'))
            QTest::keyClick(pad, Qt::Key_Return);
        else if (c == QLatin1Char('\x1b'))
            QTest::keyClick(pad, Qt::Key_Escape);
        else if (c == QLatin1Char('\b'))
            QTest::keyClick(pad, Qt::Key_Backspace);
        else
            QTest::keyClick(pad, c.toLatin1());
    }
}

} // namespace

class TestNumPad : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void keysIntoEdit_data();
    void keysIntoEdit();
    void clicksIntoEdit();
    void escapeBringsBackTheOpeningText();
    void sharedPadStartsAfreshInEachField();
    void placedUnderTheEdit();
    void fitOnScreen_data();
    void fitOnScreen();
    void hitTest_data();
    void hitTest();
    void keyShowsItsButtonPressed();
    void pressOutsideCancels();
    void outlivesTheFirstEditsWindow();
    void editDestroyedWhileOpen();
    void deletedPadIsMadeAgain();
};

// Qt Test runs this after each test function and data row, also when a failed check has left the
// function early. Cancelling a visible pad keeps its state out of the next test.
void TestNumPad::cleanup()
{
    if (TQZNumPad *pad = TQZNumPad::Shared(); pad->isVisible())
        pad->Cancel();
}

void TestNumPad::keysIntoEdit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open");

    QTest::newRow("12 + 7 Enter") << "0" << "12+7\r" << "19" << false;
    // The edit mirrors the display, not the whole expression: after "+" the 7 starts a new number,
    // so the edit reads 7 until the sum is worked out.
    QTest::newRow("edit follows while typing") << "0" << "12+7" << "7" << true;
    QTest::newRow("percent") << "" << "200+10%\r" << "220" << false;
    QTest::newRow("comma is the separator") << "" << "1,25\r" << "1.25" << false;
    QTest::newRow("division by zero stays open") << "" << "8/0=" << "Error" << true;
    // The 5 is ignored while the pad shows the error; c then clears it to 0 and the pad stays
    // open.
    QTest::newRow("then C") << "" << "8/0=5c" << "0" << true;
}

void TestNumPad::keysIntoEdit()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, open);

    NumberHost host;
    host.edit->setText(start);
    TQZNumPad *pad = host.Open();
    QVERIFY(pad->isVisible());
    typeKeys(pad, keys);
    QCOMPARE(host.edit->text(), text);
    // Visibility and the pad's own open flag are compared separately, so the two cannot drift
    // apart unnoticed.
    QCOMPARE(pad->isVisible(), open);
    QCOMPARE(pad->IsOpen(), open);
}

void TestNumPad::clicksIntoEdit()
{
    NumberHost host;
    host.edit->setText("0");
    TQZNumPad *pad = host.Open();
    for (int button : {0, 15, 8}) // 7 + 1
        QTest::mouseClick(pad, Qt::LeftButton, {}, TQZNumPad::ButtonRect(button).center());
    // Only the second operand shows here; the 7 waits inside the pad, and the sum 8 appears once
    // "=" is clicked below.
    QCOMPARE(host.edit->text(), QStringLiteral("1"));
    // The right half of the wide "=" button is "=" too: Enter, which accepts.
    const QRect equals = TQZNumPad::ButtonRect(18);
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(equals.right() - 2, equals.center().y()));
    QCOMPARE(host.edit->text(), QStringLiteral("8"));
    QVERIFY(!pad->isVisible());

    // Pressing on one button and releasing on another enters nothing.
    pad = host.Open();
    QTest::mousePress(pad, Qt::LeftButton, {}, TQZNumPad::ButtonRect(0).center());
    QVERIFY(pad->PressedDrawnDown());
    // Dragging off the held button must draw it raised again, which tells the user that a release
    // here will do nothing.
    QTest::mouseMove(pad, TQZNumPad::ButtonRect(1).center());
    QVERIFY(!pad->PressedDrawnDown());
    QTest::mouseRelease(pad, Qt::LeftButton, {}, TQZNumPad::ButtonRect(1).center());
    QCOMPARE(host.edit->text(), QStringLiteral("8"));
}

void TestNumPad::escapeBringsBackTheOpeningText()
{
    NumberHost host;
    host.edit->setText("12.5");
    TQZNumPad *pad = host.Open();
    typeKeys(pad, "34");
    QCOMPARE(host.edit->text(), QStringLiteral("34"));
    typeKeys(pad, "\x1b"); // clears the typing
    QCOMPARE(host.edit->text(), QStringLiteral("0"));
    QVERIFY(pad->isVisible());
    typeKeys(pad, "\x1b"); // cancels
    QVERIFY(!pad->isVisible());
    QCOMPARE(host.edit->text(), QStringLiteral("12.5"));
    // Focus may come back through the event loop after the pad has hidden, so this polls instead
    // of checking once.
    QTRY_VERIFY(host.edit->hasFocus());
}

void TestNumPad::sharedPadStartsAfreshInEachField()
{
    NumberHost host;
    host.edit->setText("0");
    host.other->setText("0");
    TQZNumPad *pad = host.Open(host.edit);
    // One Escape is enough here, because after "+" there is no half-typed number left to clear.
    // The pending "5 +" must vanish with the cancel: the next field has to end at 3, not 8.
    typeKeys(pad, "5+\x1b");
    QCOMPARE(host.edit->text(), QStringLiteral("0"));

    QCOMPARE(host.Open(host.other), pad);
    typeKeys(pad, "3\r");
    QCOMPARE(host.other->text(), QStringLiteral("3"));
}

void TestNumPad::placedUnderTheEdit()
{
    NumberHost host;
    TQZNumPad *pad = host.Open();
    const QPoint corner = host.edit->mapToGlobal(QPoint(host.edit->width() - 3, host.edit->height()));
    // QRect::right() is left + width - 1, so the pad's last pixel column sits on the corner's x.
    // Its top row lies one pixel below the corner.
    QCOMPARE(pad->geometry().right(), corner.x());
    QCOMPARE(pad->geometry().top(), corner.y() + 1);
    QCOMPARE(pad->size(), QSize(84, 104));
}

void TestNumPad::fitOnScreen_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("placed");
    // A pad that overhangs is moved, not shrunk. Past the bottom, 600 - 104 gives top 496; past
    // the right, 800 - 84 gives left 716; a negative left becomes 0.
    const QRect screen(0, 0, 800, 600);
    QTest::newRow("inside") << QRect(100, 100, 84, 104) << QRect(100, 100, 84, 104);
    QTest::newRow("past the bottom") << QRect(100, 550, 84, 104) << QRect(100, 496, 84, 104);
    QTest::newRow("past the right") << QRect(760, 100, 84, 104) << QRect(716, 100, 84, 104);
    QTest::newRow("left of the screen") << QRect(-20, 100, 84, 104) << QRect(0, 100, 84, 104);
}

void TestNumPad::fitOnScreen()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, placed);
    QCOMPARE(FitOnScreen(wanted, QRect(0, 0, 800, 600)), placed);
}

void TestNumPad::hitTest_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("button");
    // The points fit 20-pixel cells, four to a row, behind a 2-pixel margin. For (79, 21), column
    // 77 / 20 = 3 and row 19 / 20 = 0 give button 3. The last row's third and fourth cells both
    // answer 18, as "=" is two cells wide.
    QTest::newRow("first cell") << QPoint(2, 2) << 0;
    QTest::newRow("divide") << QPoint(79, 21) << 3;
    QTest::newRow("zero") << QPoint(10, 70) << 12;
    QTest::newRow("C") << QPoint(10, 90) << 16;
    QTest::newRow("first half of =") << QPoint(50, 90) << 18;
    QTest::newRow("second half of =") << QPoint(81, 101) << 18;
    QTest::newRow("margin") << QPoint(1, 1) << int(QzNumPadEngine::NoButton);
    QTest::newRow("right of the grid") << QPoint(82, 50) << int(QzNumPadEngine::NoButton);
    QTest::newRow("below the grid") << QPoint(40, 102) << int(QzNumPadEngine::NoButton);
}

void TestNumPad::hitTest()
{
    QFETCH(QPoint, pos);
    QFETCH(int, button);
    QCOMPARE(TQZNumPad::ButtonAt(pos), button);
    // Checks the two geometry functions against each other; a point on no button has no rectangle
    // to compare with.
    if (button != QzNumPadEngine::NoButton)
        QVERIFY(TQZNumPad::ButtonRect(button).contains(pos));
}

void TestNumPad::keyShowsItsButtonPressed()
{
    NumberHost host;
    TQZNumPad *pad = host.Open();
    // Press and release are sent apart, because the button is shown down only between the two.
    QTest::keyPress(pad, 'c');
    QCOMPARE(pad->PressedButton(), 16);
    QVERIFY(pad->PressedDrawnDown());
    QTest::keyRelease(pad, 'c');
    QCOMPARE(pad->PressedButton(), int(QzNumPadEngine::NoButton));
    QTest::keyPress(pad, Qt::Key_Backspace);
    QCOMPARE(pad->PressedButton(), 17);
    QTest::keyRelease(pad, Qt::Key_Backspace);
}

void TestNumPad::pressOutsideCancels()
{
    NumberHost host;
    host.edit->setText("4");
    TQZNumPad *pad = host.Open();
    typeKeys(pad, "9");
    QCOMPARE(host.edit->text(), QStringLiteral("9"));
    // A press on the edit (outside the pad) closes the pad as a cancel, and
    // is not handed on to the edit, whose button would reopen the pad.
    const QPoint onEdit = pad->mapFromGlobal(host.edit->mapToGlobal(host.edit->rect().center()));
    // The position is in pad coordinates but outside the pad's rectangle, which is how an open
    // popup receives a press made elsewhere.
    QTest::mousePress(pad, Qt::LeftButton, {}, onEdit);
    QVERIFY(!pad->isVisible());
    QCOMPARE(host.edit->text(), QStringLiteral("4"));
    QVERIFY(pad->testAttribute(Qt::WA_NoMouseReplay));
}

// The pad never belongs to the edit that made it: closing that edit's
// window leaves the shared pad working for the next window.
void TestNumPad::outlivesTheFirstEditsWindow()
{
    // Declared outside the block so that the pointer can be compared with Shared() after the first
    // host has been destroyed.
    TQZNumPad *pad = nullptr;
    {
        NumberHost first;
        pad = first.Open();
        typeKeys(pad, "1\r");
        QCOMPARE(first.edit->text(), QStringLiteral("1"));
    }
    QPointer<TQZNumPad> guard(pad);
    QVERIFY(guard);
    QCOMPARE(TQZNumPad::Shared(), pad);

    NumberHost second;
    // Opening on the second host replaces the callbacks set for the first one, so the 2 lands in
    // the new edit.
    QCOMPARE(second.Open(), pad);
    typeKeys(pad, "2\r");
    QCOMPARE(second.edit->text(), QStringLiteral("2"));
}

void TestNumPad::editDestroyedWhileOpen()
{
    // Held by pointer so that the host can be destroyed in the middle of the test.
    auto host = std::make_unique<NumberHost>();
    TQZNumPad *pad = host->Open();
    typeKeys(pad, "5");
    host.reset(); // the window closes under the open pad
    QVERIFY(!pad->isVisible());
    QVERIFY(!pad->ParentEdit());
    // The callbacks captured the dead edit and host, so the pad has to drop them; otherwise the
    // Return below would call into freed objects.
    QVERIFY(!pad->OnAccept && !pad->OnCancel && !pad->OnValueChange);
    typeKeys(pad, "\r"); // nothing left to write into
}

void TestNumPad::deletedPadIsMadeAgain()
{
    QPointer<TQZNumPad> old(TQZNumPad::Shared());
    delete old.data();
    TQZNumPad *fresh = TQZNumPad::Shared();
    // The new pad is not compared with the old address, since an allocator may hand out the same
    // one again. Opening it and entering 6 shows that it works.
    QVERIFY(fresh);
    NumberHost host;
    QCOMPARE(host.Open(), fresh);
    typeKeys(fresh, "6\r");
    QCOMPARE(host.edit->text(), QStringLiteral("6"));
}

// Widgets need a full QApplication, which this macro creates. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestNumPad)
#include "tst_numpad.moc"
