/*
 * Drives TQZEdit and its shared pop-up pads with Qt key, mouse, focus and paint events, then
 * compares text, focus, signals, geometry and grabbed pixels. Most tests build a Form, call its
 * focus() before sending keys, and read the outcome from the middle edit or from the neighbour
 * that focus reached. The number and date pads, the candidate pad factory and the find hooks are
 * shared by the whole program, so what one test leaves in them is there for the next. Tests that
 * install a factory or hooks therefore take them out again at their end.
 */
#include "framework/controls/widgets/QzDatePad.h"
#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzNumPad.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace qz;

namespace {

// Three edits in a row on an active window.
struct Form {
    // Must stay the first member: the edits below take its address as parent while the struct is
    // being initialised. The window owns them and deletes them with itself, so the pointers are
    // never deleted here.
    QDialog window;
    // Creation order sets Qt's default tab order, which makes first and last the neighbours that
    // the focus tests compare against.
    TQZEdit *first = new TQZEdit(&window);
    TQZEdit *edit = new TQZEdit(&window);
    TQZEdit *last = new TQZEdit(&window);

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        for (TQZEdit *e : {first, edit, last})
            layout->addWidget(e);
        window.resize(200, 120);
        window.show();
        window.activateWindow();
    }
    // Returns true only when w really has the focus. A widget in an inactive window reports no
    // focus, so this waits for activation first and gives up with false on a timeout. Callers wrap
    // it in QVERIFY so that a desktop that refuses activation fails there and not in a later,
    // misleading check.
    bool focus(QWidget *w)
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        w->setFocus();
        return w->hasFocus();
    }
};

// Sends a left click at pos in w's own coordinates, or a double click when twice is set. The event
// goes straight to w, so no other widget can take it.
void clickAt(QWidget *w, const QPoint &pos, bool twice = false)
{
    if (twice)
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    else
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
}

// A pad that only records what the edit tells it: which edit it serves and where it should appear.
// It shows itself without moving, so shownAt holds the raw arguments of ShowAt.
class FakeCandidatePad : public QzCandidatePad {
public:
    using QzCandidatePad::QzCandidatePad;
    void SetEditControl(QWidget *edit) override { editControl = edit; }
    void ShowAt(int x, int y) override
    {
        shownAt = QPoint(x, y);
        show();
    }
    QWidget *editControl = nullptr;
    // (-1, -1) stands for "not shown since the last reset". It can't be mistaken for a real call
    // in candidatePadHook, which expects x to be 0.
    QPoint shownAt{-1, -1};
    QStringList candidates;
};

// Records the framework notices a sibling receives.
class NoticeRecorder : public QWidget {
public:
    using QWidget::QWidget;
    // Both lists grow together in event(), so entry i of notices and entry i of senders belong to
    // the same notice.
    QList<int> notices;
    QList<QWidget *> senders;

protected:
    bool event(QEvent *e) override
    {
        // The type is compared at run time, and only then is the static_cast to QzNotifyEvent
        // valid. Returning true marks the notice as handled; everything else takes the normal
        // QWidget route.
        if (e->type() == QzNotifyEvent::eventType()) {
            notices << static_cast<QzNotifyEvent *>(e)->message();
            senders << static_cast<QzNotifyEvent *>(e)->sender();
            return true;
        }
        return QWidget::event(e);
    }
};

// Renders the widget anew on each call, so the colour reflects its state at that moment. x and y
// index image pixels, which match widget coordinates while the device pixel ratio is 1.
QColor pixel(QWidget *w, int x, int y)
{
    return w->grab().toImage().pixelColor(x, y);
}

} // namespace

// Qt Test runs the private slots one after another. A slot named with _data fills a table first,
// and its partner then runs once for each row, reading the columns by name with QFETCH.
class TestEdits : public QObject {
    Q_OBJECT
private slots:
    void focusMovesByKey_data();
    void focusMovesByKey();
    void escapeIsTheWindows();
    void validChars_data();
    void validChars();
    void pasteKeepsOnlyValidChars_data();
    void pasteKeepsOnlyValidChars();
    void buttonHotKey_data();
    void buttonHotKey();
    void readOnlyIgnoresTheButton();
    void focusColour();
    void hotKeyHint();
    void reEnablingRestoresTheKindsButton();
    void kindSetsUpTheButton();
    void imeCodeOnEnter();
    void candidatePadHook();
    void findKind_data();
    void findKind();
    void numberPadFollowsTheEdit();
    void datePadFollowsTheEdit();
    void sharedPadOutlivesTheFirstEdit();
    void mouseOverTheEditAndItsButton();
    void paintsFlatFrameLines();
    void paintsFocusColourAndButton();
    void textSitsBelowTheTopWhenFillingParent();
};

void TestEdits::focusMovesByKey_data()
{
    // Column names and types must match the QFETCH lines of the partner slot exactly, since Qt
    // looks them up by string and checks the type at run time.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("moveTo"); // -1 previous, 0 stays, 1 next
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    // Shift does not reverse the direction here: this row expects the next edit, the same as plain
    // Enter.
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << 1;
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << -1;
    QTest::newRow("Right stays") << int(Qt::Key_Right) << int(Qt::NoModifier) << 0;
}

// Sends one key to the middle edit and checks where the focus lands. The text must survive the
// move, so a key that navigates must not also edit.
void TestEdits::focusMovesByKey()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, moveTo);
    Form f;
    f.edit->setText("abc");
    QVERIFY(f.focus(f.edit));
    QSignalSpy accepted(&f.window, &QDialog::accepted);
    QTest::keyClick(f.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Maps the sign of moveTo to a widget: -1 gives first, 1 gives last, and 0 keeps the edit
    // itself.
    QWidget *expect = moveTo < 0 ? f.first : moveTo > 0 ? f.last : f.edit;
    QCOMPARE(QApplication::focusWidget(), expect);
    QCOMPARE(f.edit->text(), QString("abc"));
    QCOMPARE(accepted.count(), 0); // Enter never presses the dialog's default
}

// The edit has to let Escape travel on to its parent. If it consumed the key, the dialog would
// never reject; if it treated the key as an undo, the text would change.
void TestEdits::escapeIsTheWindows()
{
    Form f;
    f.edit->setText("12.5");
    QVERIFY(f.focus(f.edit));
    QSignalSpy rejected(&f.window, &QDialog::rejected);
    QTest::keyClick(f.edit, Qt::Key_Escape);
    QCOMPARE(f.edit->text(), QString("12.5"));
    QCOMPARE(rejected.count(), 1); // the dialog closes on it as it always does
}

void TestEdits::validChars_data()
{
    QTest::addColumn<QString>("validChars");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("backspace");
    QTest::addColumn<QString>("result");
    // From "a1b.2" the letters a and b and the point are dropped one by one as they are typed,
    // which leaves "12".
    QTest::newRow("digits drop letters and the point")
        << "1234567890" << "" << "a1b.2" << false << "12";
    // Backspace goes through the same filter as a typed character. It is not in the list, so "12"
    // keeps its last digit.
    QTest::newRow("digits drop Backspace too") << "1234567890" << "" << "12" << true << "12";
    // With no list there is no filter: "a.1" is typed whole and Backspace then removes the 1,
    // giving "a.".
    QTest::newRow("empty allows everything") << "" << "" << "a.1" << true << "a.";
    QTest::newRow("listed punctuation") << "0123456789.-" << "" << "-1.5x" << false << "-1.5";
}

// Types into a filtered edit key by key, then presses Enter to show that the filter applies to
// text only and does not block navigation.
void TestEdits::validChars()
{
    QFETCH(QString, validChars);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(bool, backspace);
    QFETCH(QString, result);
    Form f;
    f.edit->setValidChars(validChars);
    f.edit->setText(start);
    QVERIFY(f.focus(f.edit));
    // Gaining focus can select the whole text, and typing would then replace it. Dropping the
    // selection and moving to the end makes the typed characters append to the start value.
    f.edit->deselect();
    f.edit->end(false);
    QTest::keyClicks(f.edit, typed);
    if (backspace)
        QTest::keyClick(f.edit, Qt::Key_Backspace);
    QCOMPARE(f.edit->text(), result);
    // Enter is never a character of the text: it still moves on.
    QTest::keyClick(f.edit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.last);
    QCOMPARE(f.edit->text(), result);
}

// Each row starts from the text "7" with the cursor behind it, so a result such as "712" shows
// both that the old text was kept and that only 1 and 2 of "a1b2" came through.
void TestEdits::pasteKeepsOnlyValidChars_data()
{
    QTest::addColumn<QString>("validChars");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("fromMenu"); // the context menu's paste, else Ctrl+V
    QTest::addColumn<QString>("result");
    QTest::newRow("Ctrl+V drops letters") << "1234567890" << "a1b2" << false << "712";
    QTest::newRow("menu paste drops letters") << "1234567890" << "a1b2" << true << "712";
    QTest::newRow("nothing valid pastes nothing") << "1234567890" << "abc" << false << "7";
    // The line break of a copied line is filtered like any other character outside the list, so
    // "12.5" arrives alone and "7" becomes "712.5".
    QTest::newRow("a copied line's break goes") << "0123456789." << "12.5\r\n" << false << "712.5";
    QTest::newRow("no filter pastes all") << "" << "a1" << false << "7a1";
}

// Runs the same filter through both ways of pasting, the shortcut and the context menu, which must
// agree.
void TestEdits::pasteKeepsOnlyValidChars()
{
    QFETCH(QString, validChars);
    QFETCH(QString, clipboard);
    QFETCH(bool, fromMenu);
    QFETCH(QString, result);
    Form f;
    f.edit->setValidChars(validChars);
    f.edit->setText(QStringLiteral("7"));
    QVERIFY(f.focus(f.edit));
    f.edit->deselect();
    f.edit->end(false);
    // Replaces whatever the clipboard held; nothing puts the old content back.
    QGuiApplication::clipboard()->setText(clipboard);
    if (fromMenu) {
        // The event takes a position in the edit and the same point on the screen. The menu must
        // open without blocking, because the next lines work on it while it is still up.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), f.edit->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(f.edit, &menuEvent);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        QAction *paste = nullptr;
        // Finds the entry by the shortcut after the tab in its text, for example "\tCtrl+V", so
        // the search does not depend on the language of the label.
        for (QAction *a : menu->actions())
            if (a->text().endsWith(QLatin1Char('\t') + pasteKey))
                paste = a;
        QVERIFY(paste);
        paste->trigger();
        // Closes the popup by hand, since triggering an action from code does not close its menu
        // and an open popup would grab later input.
        menu->close();
    } else {
        QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(f.edit->text(), result);
}

// The two rows are the extremes: a visible button with a handler, and no button at all. In the
// second, the handler is connected but must never run, and both pluses are plain text, giving
// "++".
void TestEdits::buttonHotKey_data()
{
    QTest::addColumn<bool>("button");      // a visible button with a picture
    QTest::addColumn<bool>("connected");   // buttonClicked connected
    QTest::addColumn<int>("runsOnPadPlus");
    QTest::addColumn<QString>("afterTypedPlus");
    QTest::newRow("text kind with a custom button") << true << true << 1 << "";
    QTest::newRow("plain text kind types plus") << false << true << 0 << "++";
}

// Separates the keypad plus, which runs a visible button, from the plus of the main keys, which
// does not run it but is still kept out of the text.
void TestEdits::buttonHotKey()
{
    QFETCH(bool, button);
    QFETCH(bool, connected);
    QFETCH(int, runsOnPadPlus);
    QFETCH(QString, afterTypedPlus);
    Form f;
    int clicks = 0;
    if (connected)
        connect(f.edit, &TQZEdit::buttonClicked, [&] { ++clicks; });
    // The button gets both a picture and visibility here, as the default kind has neither set up
    // by this test.
    if (button) {
        QImage glyph(13, 13, QImage::Format_RGB32);
        glyph.fill(Qt::blue);
        f.edit->button()->setGlyph(glyph);
        f.edit->button()->setVisible(true);
    }
    QVERIFY(f.focus(f.edit));
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(clicks, runsOnPadPlus);
    QTest::keyClicks(f.edit, "+");
    QCOMPARE(f.edit->text(), afterTypedPlus);
    if (!button)
        return;
    // A click on the picture and a double click anywhere run it too.
    clickAt(f.edit, f.edit->ButtonRect().center());
    // One run came from the keypad plus and one from this click. The typed plus in between added
    // nothing, otherwise this would be 3.
    QCOMPARE(clicks, 2);
    clickAt(f.edit, QPoint(5, 5), true);
    // The point (5, 5) lies on the text, so the single presses that make up a double click don't
    // count. Only the double click itself adds one.
    QCOMPARE(clicks, 3);
    // A click on the text does not.
    clickAt(f.edit, QPoint(5, 5));
    QCOMPARE(clicks, 3);
}

// Tries all three ways to run the button on a read-only date edit, then lifts the flag and repeats
// the key. The second half proves that the zero came from the flag and not from a missing button.
void TestEdits::readOnlyIgnoresTheButton()
{
    Form f;
    int clicks = 0;
    connect(f.edit, &TQZEdit::buttonClicked, [&] { ++clicks; });
    f.edit->setDataType(edtDate);
    f.edit->setReadOnly(true);
    QVERIFY(f.focus(f.edit));
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    clickAt(f.edit, f.edit->ButtonRect().center());
    clickAt(f.edit, QPoint(5, 5), true);
    QCOMPARE(clicks, 0);
    f.edit->setReadOnly(false);
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(clicks, 1);
}

// Follows two colours: the one set on the edit and the highlight it shows while focused. color()
// returns what is showing at the moment, so the set colour must be kept apart and come back when
// the focus leaves.
void TestEdits::focusColour()
{
    Form f;
    f.edit->setColor(Qt::white);
    QVERIFY(f.focus(f.edit));
    QCOMPARE(f.edit->color(), InfoBkColor());
    QVERIFY(f.edit->hasSelectedText() || f.edit->text().isEmpty());
    f.last->setFocus();
    QCOMPARE(f.edit->color(), QColor(Qt::white));

    // A colour set while focused shows at once and is the one restored.
    f.edit->setFocus();
    f.edit->setColor(Qt::red);
    QCOMPARE(f.edit->color(), QColor(Qt::red));
    f.last->setFocus();
    QCOMPARE(f.edit->color(), QColor(Qt::red));
    f.edit->setFocus();
    // The new colour is kept as the edit's own, yet a fresh focus shows the highlight again.
    // Leaving once more must give red, not the white from the start.
    QCOMPARE(f.edit->color(), InfoBkColor());
    f.first->setFocus();
    QCOMPARE(f.edit->color(), QColor(Qt::red));
}

// The hint is sent as a signal on focus changes. A listener that simply displays the last string
// is kept correct by the empty string sent on leaving.
void TestEdits::hotKeyHint()
{
    Form f;
    f.edit->setDataType(edtDate);
    QSignalSpy dateHints(f.edit, &TQZCustomLinkEdit::hotKeyHint);
    // Both spies exist before the first focus change, so the counts below cover every hint from
    // the start.
    QSignalSpy textHints(f.last, &TQZCustomLinkEdit::hotKeyHint);
    QVERIFY(f.focus(f.edit));
    QCOMPARE(dateHints.count(), 1);
    QCOMPARE(dateHints.at(0).at(0).toString(), QString(" [+键]: 弹出对话框选择 "));
    f.last->setFocus();
    // Looks at the last entry because leaving the date edit adds a second hint, an empty one,
    // behind the first.
    QCOMPARE(dateHints.last().at(0).toString(), QString());
    // A plain text edit also sends its hint on focus, but an empty one, as its kind has no key to
    // announce.
    QCOMPARE(textHints.count(), 1);
    QCOMPARE(textHints.at(0).at(0).toString(), QString());
}

// Disabling hides the button, and enabling must bring back what the kind calls for: none for text,
// one for a date. Showing it unconditionally would break the first half, because a visible button
// swallows the plus.
void TestEdits::reEnablingRestoresTheKindsButton()
{
    Form f;
    f.edit->setDataType(edtText);
    f.edit->setEnabled(false);
    f.edit->setEnabled(true);
    QVERIFY(!f.edit->button()->isVisible());
    QVERIFY(f.focus(f.edit));
    QTest::keyClicks(f.edit, "+");
    QCOMPARE(f.edit->text(), QString("+")); // no hidden button swallows it

    f.last->setDataType(edtDate);
    f.last->setEnabled(false);
    QVERIFY(!f.last->button()->isVisible());
    // Without a button the text area runs to the inner right edge, so hiding has to recompute the
    // layout as well as the painting.
    QCOMPARE(f.last->GetEditRect().right(), f.last->clientRect().right());
    f.last->setEnabled(true);
    QVERIFY(f.last->button()->isVisible());
    QVERIFY(!f.last->ButtonRect().isEmpty());
}

// Walks one edit through several kinds. The edit is never shown, so isVisible() on the button
// tells its own setting and not whether it is on screen.
void TestEdits::kindSetsUpTheButton()
{
    TQZEdit e;
    e.resize(120, 21);
    for (TEditDataType t : {edtNumber, edtDate, edtFind}) {
        e.setDataType(t);
        QVERIFY(e.button()->isVisible());
        QVERIFY(!e.button()->glyph().isNull());
        // Allows the text area to end in the first column of the button at most: with the button's
        // left at 100, a right edge of 100 passes and 101 fails.
        QVERIFY(e.GetEditRect().right() < e.ButtonRect().left() + 1);
    }
    // Kept from the last kind of the loop, edtFind, to compare after the switch to edtPickList.
    const QImage findGlyph = e.button()->glyph();
    e.setDataType(edtPickList); // leaves the button as it is
    QVERIFY(e.button()->isVisible());
    QCOMPARE(e.button()->glyph(), findGlyph);
    e.setDataType(edtText);
    QVERIFY(!e.button()->isVisible());
    QVERIFY(e.ButtonRect().isEmpty());
}

// On Enter the handler receives the text as a code and returns what should replace it. The focus
// moves on afterwards, and an empty answer leaves the text as it was.
void TestEdits::imeCodeOnEnter()
{
    Form f;
    f.edit->setImePadVisible(true);
    QString asked;
    QString answer = "A001";
    // Captures answer by reference, so the clear() further down changes what the same handler
    // returns the second time.
    f.edit->setOnImeCode([&](TQZCustomEdit &, const QString &code) {
        asked = code;
        return answer;
    });
    f.edit->setText("zs");
    QVERIFY(f.focus(f.edit));
    QTest::keyClick(f.edit, Qt::Key_Return);
    QCOMPARE(asked, QString("zs"));
    QCOMPARE(f.edit->text(), QString("A001"));
    QCOMPARE(QApplication::focusWidget(), f.last);

    answer.clear();
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Return);
    QCOMPARE(f.edit->text(), QString("A001"));
    // Down moves on without asking.
    asked.clear();
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Down);
    QVERIFY(asked.isEmpty());
}

// The factory hands out one pad that this test owns. The Form lives in an inner block so that its
// edits are gone before the pad is deleted.
void TestEdits::candidatePadHook()
{
    auto *pad = new FakeCandidatePad;
    SetCandidatePadFactory([pad] { return pad; });
    {
        Form f;
        f.edit->setImePadVisible(true);
        QStringList seen;
        // Called after each typed character with the whole text so far, hence "z" and then "zs".
        // The cast is valid because p has just been compared with the fake pad.
        f.edit->setOnImeTextChange([&](TQZCustomEdit &, const QString &text, QzCandidatePad *&p) {
            seen << text;
            QVERIFY(p == pad);
            static_cast<FakeCandidatePad *>(p)->candidates = {"张三", "张四"};
        });
        QVERIFY(f.focus(f.edit));
        QTest::keyClicks(f.edit, "zs");
        QCOMPARE(seen, (QStringList{"z", "zs"}));
        QCOMPARE(pad->editControl, f.edit);
        // The position is relative to the edit and not to the screen: its left edge, directly
        // below its bottom.
        QCOMPARE(pad->shownAt, QPoint(0, f.edit->height()));
        QVERIFY(pad->isVisible());
        // Leaving the field puts the pad away.
        f.last->setFocus();
        QVERIFY(!pad->isVisible());
        // A field without the pad leaves it alone.
        pad->shownAt = {-1, -1};
        f.last->setText("x");
        QTest::keyClicks(f.last, "y");
        QCOMPARE(pad->shownAt, QPoint(-1, -1));
    }
    // The factory goes first, so nothing can fetch the pad through it once it is deleted. The last
    // check then shows that the stored pointer does not outlive the pad.
    SetCandidatePadFactory({});
    delete pad;
    QCOMPARE(ExistingCandidatePad(), nullptr);
}

void TestEdits::findKind_data()
{
    QTest::addColumn<QString>("inputType");
    QTest::addColumn<QString>("inputField");
    QTest::addColumn<int>("reply"); // 0 a value, 1 cancel/empty, 2 a failure
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("text");
    // The expected string is built by the hook as "select", field, code, so this row proves that
    // the input field comes first and the input type second.
    QTest::newRow("structure selection") << "BStock" << "StockName" << 0 << "select StockName BStock" << "总库";
    QTest::newRow("structure selection cancelled") << "BStock" << "StockName" << 1 << "select StockName BStock" << "old";
    QTest::newRow("name look-up") << "bpywb" << "CName" << 0 << "ime ICName CName old" << "张三";
    QTest::newRow("name look-up without a result") << "BPYWB" << "CName" << 1 << "ime ICName CName old" << "old";
    QTest::newRow("failing look-up keeps the text") << "BStock" << "StockName" << 2 << "select StockName BStock" << "old";
    QTest::newRow("no field: nothing") << "BStock" << "" << 0 << "" << "old";
    QTest::newRow("no type: nothing") << "" << "CName" << 0 << "" << "old";
}

// Replaces both look-ups by lambdas that note their arguments in got. An empty got means that no
// hook was called, which is what the rows without a field or type expect.
void TestEdits::findKind()
{
    QFETCH(QString, inputType);
    QFETCH(QString, inputField);
    QFETCH(int, reply);
    QFETCH(QString, asked);
    QFETCH(QString, text);
    QString got;
    EditFindHooks hooks;
    hooks.selectFieldValue = [&](const QString &field, const QString &code) -> std::optional<QString> {
        got = "select " + field + " " + code;
        // The exception has to be caught inside the edit, since Qt does not support exceptions
        // leaving an event handler. The old text must be kept.
        if (reply == 2)
            throw std::runtime_error("连接已断开");
        return reply == 0 ? std::optional<QString>("总库") : std::nullopt;
    };
    hooks.imeLookup = [&](const QString &kind, const QString &field, const QString &current) {
        got = "ime " + kind + " " + field + " " + current;
        return reply == 0 ? QString("张三") : QString();
    };
    SetEditFindHooks(hooks);
    TQZEdit e;
    e.setDataType(edtFind);
    e.setInputType(inputType);
    e.setInputField(inputField);
    e.setText("old");
    QTest::keyClick(&e, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(got, asked);
    QCOMPARE(e.text(), text);
    // The lambdas refer to local variables of this function, so they must be removed before it
    // returns.
    SetEditFindHooks({});
}

// Opens the pad four times on one edit and ends it by Escape, Enter, a second button click and
// Enter again. The edit shows each value while the pad is open and goes back to the saved text on
// a cancel.
void TestEdits::numberPadFollowsTheEdit()
{
    Form f;
    f.edit->setDataType(edtNumber);
    f.edit->setText("12.5");
    QVERIFY(f.focus(f.edit));
    QSignalSpy changed(f.edit, &TQZCustomEdit::changed);
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    TQZNumPad *pad = TQZNumPad::Shared();
    QVERIFY(pad->IsOpen());
    QVERIFY(f.edit->isPadOpen());
    QCOMPARE(pad->ParentEdit(), f.edit);
    QCOMPARE(f.edit->savedText(), QString("12.5"));
    // Right edge under the edit's right edge, just below it.
    QCOMPARE(pad->geometry().topLeft(), f.edit->mapToGlobal(QPoint(f.edit->width() - 2 - pad->width(), f.edit->height() + 1)));

    // The edit follows the pad; Esc brings the old text back.
    QTest::keyClicks(pad, "3+");
    // The operator is taken by the pad and never reaches the edit, which shows just the operand.
    QCOMPARE(f.edit->text(), QString("3"));
    QTest::keyClick(pad, Qt::Key_Escape);
    QVERIFY(!pad->IsOpen());
    QVERIFY(!f.edit->isPadOpen());
    QCOMPARE(f.edit->text(), QString("12.5"));
    QCOMPARE(QApplication::focusWidget(), f.edit);
    QCOMPARE(f.edit->color(), InfoBkColor());

    // 12 + 7 Enter writes 19 and signals the change.
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClicks(pad, "12+7");
    // Clears the signals caused by typing, so the count below belongs to Enter alone.
    changed.clear();
    QTest::keyClick(pad, Qt::Key_Return);
    QVERIFY(!pad->IsOpen());
    QCOMPARE(f.edit->text(), QString("19"));
    QVERIFY(changed.count() >= 1);
    QCOMPARE(QApplication::focusWidget(), f.edit);

    // A second click on the button closes the pad as a cancel.
    clickAt(f.edit, f.edit->ButtonRect().center());
    QVERIFY(pad->IsOpen());
    QTest::keyClicks(pad, "4");
    clickAt(f.edit, f.edit->ButtonRect().center());
    QVERIFY(!pad->IsOpen());
    QCOMPARE(f.edit->text(), QString("19"));

    // Accepting a value equal to the text still signals a change.
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    changed.clear();
    QTest::keyClick(pad, Qt::Key_Return);
    QCOMPARE(f.edit->text(), QString("19"));
    QCOMPARE(changed.count(), 1);
}

// Checks the date pad from opening to closing. The edit gets a short form such as 2008-1-3 while
// the pad moves and the padded form 2008-01-03 once Enter accepts it.
void TestEdits::datePadFollowsTheEdit()
{
    Form f;
    f.edit->setDataType(edtDate);
    f.edit->setText("2007-05-05");
    QVERIFY(f.focus(f.edit));
    TQZDatePad *pad = TQZDatePad::Shared();
    // The arguments are year, month and day, as the result 2008-1-3 after one step to the right
    // shows. The date differs from the edit's on purpose: the pad starts from its own date, not
    // from the text.
    pad->Date().SetDMY(2008, 1, 2);
    // A double click opens it; the edit keeps its text until the pad moves.
    QTest::mouseDClick(f.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(pad->IsOpen());
    QCOMPARE(pad->Caller(), f.edit);
    QCOMPARE(f.edit->text(), QString("2007-05-05"));
    QCOMPARE(pad->geometry().topLeft(), f.edit->mapToGlobal(QPoint(-2, f.edit->height() + 1)));
    QTest::keyClick(pad, Qt::Key_Right);
    QCOMPARE(f.edit->text(), QString("2008-1-3"));
    QTest::keyClick(pad, Qt::Key_Return);
    QVERIFY(!pad->IsOpen());
    QCOMPARE(f.edit->text(), QString("2008-01-03"));

    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(pad, Qt::Key_Right);
    QCOMPARE(f.edit->text(), QString("2008-1-4"));
    QTest::keyClick(pad, Qt::Key_Escape);
    // Escape undoes only the current opening, so the text returns to the value accepted before and
    // not to 2007-05-05.
    QCOMPARE(f.edit->text(), QString("2008-01-03"));

    // A read-only date edit opens nothing.
    f.edit->setReadOnly(true);
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(!pad->IsOpen());
}

// The pad belongs to no single edit. It must survive the window that first opened it, close
// itself, forget that edit, and then serve another one.
void TestEdits::sharedPadOutlivesTheFirstEdit()
{
    // A QPointer turns null when its object is destroyed, which makes the check after the block
    // meaningful; a raw pointer would still look set.
    QPointer<TQZNumPad> pad;
    {
        Form first;
        first.edit->setDataType(edtNumber);
        first.edit->setText("8");
        QVERIFY(first.focus(first.edit));
        first.edit->ButtonClick();
        pad = TQZNumPad::Shared();
        QVERIFY(pad->IsOpen());
        // The window closes with the pad open.
    }
    QVERIFY(pad);
    QVERIFY(!pad->IsOpen());
    QCOMPARE(pad->ParentEdit(), nullptr);

    Form second;
    second.edit->setDataType(edtNumber);
    second.edit->setText("1");
    QVERIFY(second.focus(second.edit));
    second.edit->ButtonClick();
    QCOMPARE(TQZNumPad::Shared(), pad.data());
    QTest::keyClicks(pad, "5");
    QTest::keyClick(pad, Qt::Key_Return);
    QCOMPARE(second.edit->text(), QString("5"));
}

// Sends hand-made enter, leave and move events to an edit whose window is never shown, so the real
// mouse has no part in the result.
void TestEdits::mouseOverTheEditAndItsButton()
{
    QWidget parent;
    auto *edit = new TQZEdit(&parent);
    // Shares the parent with the edit, because the notices go to siblings.
    auto *sibling = new NoticeRecorder(&parent);
    edit->setDataType(edtDate);
    edit->setGeometry(0, 0, 120, 21);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(edit, &enter);
    QVERIFY(edit->isMouseInside());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(edit, &leave);
    QCOMPARE(sibling->notices, (QList<int>{QzNoticeMouseEnter, QzNoticeMouseLeave}));
    QCOMPARE(sibling->senders.value(0), edit);

    // The button's cursor over the button, the text cursor elsewhere.
    const QPointF onButton(edit->ButtonRect().center());
    // A move without buttons pressed. It is sent directly to the edit and so does not depend on
    // mouse tracking.
    QMouseEvent over(QEvent::MouseMove, onButton, edit->mapToGlobal(onButton), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(edit, &over);
    QVERIFY(edit->isMouseOverButton());
    QCOMPARE(edit->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent off(QEvent::MouseMove, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(edit, &off);
    QVERIFY(!edit->isMouseOverButton());
    QCOMPARE(edit->cursor().shape(), Qt::IBeamCursor);

    // A disabled edit tells nobody.
    sibling->notices.clear();
    edit->setEnabled(false);
    QApplication::sendEvent(edit, &enter);
    QVERIFY(sibling->notices.isEmpty());
}

// In a 60 by 20 edit the last row is 19 and the last column 59. The bottom line covers columns 0
// to 58 and leaves the corner in the background colour.
void TestEdits::paintsFlatFrameLines()
{
    TQZEdit e;
    e.setBorderStyle(TQZCustomEdit::bsNone);
    e.setFrameStyle(fsBottom);
    e.setLineColor(Qt::blue);
    e.setColor(Qt::white);
    e.resize(60, 20);
    const QImage img = e.grab().toImage();
    QCOMPARE(img.pixelColor(0, 19), QColor(Qt::blue));
    QCOMPARE(img.pixelColor(58, 19), QColor(Qt::blue));
    QCOMPARE(img.pixelColor(59, 19), QColor(Qt::white)); // corner stays free
    QCOMPARE(img.pixelColor(30, 0), QColor(Qt::white));  // no top line
    QCOMPARE(img.pixelColor(0, 10), QColor(Qt::white));  // no left line

    e.setFrameStyle(AllFrameSides);
    const QImage all = e.grab().toImage();
    QCOMPARE(all.pixelColor(30, 0), QColor(Qt::blue));
    QCOMPARE(all.pixelColor(0, 10), QColor(Qt::blue));
    QCOMPARE(all.pixelColor(59, 10), QColor(Qt::blue));

    // A single border draws the platform's frame, never the lines.
    e.setBorderStyle(TQZCustomEdit::bsSingle);
    QVERIFY(e.grab().toImage().pixelColor(30, 19) != QColor(Qt::blue));
}

void TestEdits::paintsFocusColourAndButton()
{
    Form f;
    f.edit->setBorderStyle(TQZCustomEdit::bsNone);
    f.edit->setColor(Qt::white);
    f.edit->setDataType(edtNumber);
    // Taken before the edit gets the focus, so the pixel shows its own colour; the same point is
    // read again with the focus.
    QCOMPARE(pixel(f.edit, 10, 10), QColor(Qt::white));
    QVERIFY(f.focus(f.edit));
    QCOMPARE(pixel(f.edit, 10, 10), InfoBkColor());
    // The button face: its top-left edge in the light colour, the face
    // colour inside, at the right end.
    const QRect r = f.edit->ButtonRect();
    QCOMPARE(r.right(), f.edit->width() - 1);
    // Sampled two rows down on the left edge, which avoids the corner, while the next check reads
    // one pixel inside for the face.
    QCOMPARE(pixel(f.edit, r.left(), r.top() + 2), f.edit->palette().color(QPalette::Light));
    QCOMPARE(pixel(f.edit, r.left() + 1, r.top() + 1), f.edit->palette().color(QPalette::Button));
}

// The text rectangle and the caret must agree at 5 pixels from the top when the edit fills its
// parent. Without that setting the same 24 pixel high edit places the caret at 3.
void TestEdits::textSitsBelowTheTopWhenFillingParent()
{
    TQZEdit e;
    e.setBorderStyle(TQZCustomEdit::bsNone);
    e.setFillParent(true);
    e.setText("x");
    e.resize(100, 24);
    e.grab(); // lays the text out
    QCOMPARE(e.GetEditRect().top(), 5);
    // Qt reports the caret rectangle through this query, so it tells where the line was really
    // laid out, not just which area was reserved.
    QCOMPARE(e.inputMethodQuery(Qt::ImCursorRectangle).toRect().top(), 5);
    e.setFillParent(false);
    e.grab();
    QCOMPARE(e.inputMethodQuery(Qt::ImCursorRectangle).toRect().top(), 3);
}

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
