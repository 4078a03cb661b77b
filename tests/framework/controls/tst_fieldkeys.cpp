/*
 * Checks the keyboard rules of the field controls as plain logic, without widgets or events. One
 * table feeds FieldKeyAction with a kind of field, a key, its modifiers and the repeat flag, and
 * compares the action it returns. The other replays short scripts of key events into CtrlAlone,
 * which carries state from press to release and decides whether Ctrl was used by itself.
 */
#include "framework/controls/QzFieldKeys.h"

#include <QTest>

using namespace qz;

// Registers the enums with Qt's type system; without this, addColumn and QFETCH could not carry
// them in a table.
Q_DECLARE_METATYPE(qz::FieldKind)
Q_DECLARE_METATYPE(qz::FieldKey)

class TestFieldKeys : public QObject {
    Q_OBJECT
private slots:
    void action_data();
    void action();
    void ctrlAlone_data();
    void ctrlAlone();
};

void TestFieldKeys::action_data()
{
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<FieldKey>("action");

    // Stored as int because the columns are int; action() turns them back into modifier flags.
    const int none = Qt::NoModifier;
    const int pad = Qt::KeypadModifier;
    const int shift = Qt::ShiftModifier;
    using K = FieldKind;
    using A = FieldKey;
    QTest::newRow("edit Enter") << K::Edit << int(Qt::Key_Return) << none << false << A::NextControl;
    QTest::newRow("edit keypad Enter") << K::Edit << int(Qt::Key_Enter) << pad << false << A::NextControl;
    QTest::newRow("edit Shift+Enter still forward") << K::Edit << int(Qt::Key_Return) << shift << false << A::NextControl;
    QTest::newRow("edit Down") << K::Edit << int(Qt::Key_Down) << none << false << A::NextControl;
    QTest::newRow("edit Up") << K::Edit << int(Qt::Key_Up) << none << false << A::PrevControl;
    QTest::newRow("edit keypad plus") << K::Edit << int(Qt::Key_Plus) << pad << false << A::Button;
    // Same key as the row above. Only the keypad modifier makes it run the button, so a plus typed
    // on the main keys stays available as text.
    QTest::newRow("edit typed plus") << K::Edit << int(Qt::Key_Plus) << shift << false << A::Pass;
    QTest::newRow("edit Right") << K::Edit << int(Qt::Key_Right) << none << false << A::Pass;
    QTest::newRow("edit Ctrl") << K::Edit << int(Qt::Key_Control) << int(Qt::ControlModifier) << false << A::Pass;
    QTest::newRow("check Down") << K::CheckBox << int(Qt::Key_Down) << none << false << A::NextControl;
    QTest::newRow("check Up") << K::CheckBox << int(Qt::Key_Up) << none << false << A::PrevControl;
    QTest::newRow("check keypad plus") << K::CheckBox << int(Qt::Key_Plus) << pad << false << A::Toggle;
    // A press of Ctrl can still become Ctrl+S, so it decides nothing here. CtrlAlone settles it at
    // the release.
    QTest::newRow("check Ctrl waits for its release") << K::CheckBox << int(Qt::Key_Control) << int(Qt::ControlModifier) << false << A::Pass;
    QTest::newRow("check held Ctrl repeats nothing") << K::CheckBox << int(Qt::Key_Control) << int(Qt::ControlModifier) << true << A::Pass;
    QTest::newRow("check Space is the platform's") << K::CheckBox << int(Qt::Key_Space) << none << false << A::Pass;
    QTest::newRow("group Enter") << K::GroupBox << int(Qt::Key_Return) << none << false << A::NextControl;
    QTest::newRow("group Right") << K::GroupBox << int(Qt::Key_Right) << none << false << A::NextControl;
    QTest::newRow("group Left") << K::GroupBox << int(Qt::Key_Left) << none << false << A::PrevControl;
    // A group moves between controls with Left and Right and passes Down, while an edit does the
    // reverse with Right and Down.
    QTest::newRow("group Down") << K::GroupBox << int(Qt::Key_Down) << none << false << A::Pass;
    QTest::newRow("list Enter") << K::ListBox << int(Qt::Key_Return) << none << false << A::NextControl;
    QTest::newRow("list Down moves in the list") << K::ListBox << int(Qt::Key_Down) << none << false << A::Pass;
    QTest::newRow("list Space") << K::ListBox << int(Qt::Key_Space) << none << false << A::Toggle;
    QTest::newRow("list keypad plus") << K::ListBox << int(Qt::Key_Plus) << pad << false << A::Toggle;
    QTest::newRow("list Ctrl waits for its release") << K::ListBox << int(Qt::Key_Control) << int(Qt::ControlModifier) << false << A::Pass;
}

void TestFieldKeys::action()
{
    QFETCH(FieldKind, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, repeat);
    QFETCH(FieldKey, action);
    QCOMPARE(FieldKeyAction(kind, key, Qt::KeyboardModifiers(modifiers), repeat), action);
}

void TestFieldKeys::ctrlAlone_data()
{
    // Key events in order: +key a press, -key a release, r a repeat, m a
    // mouse press; `toggles` counts the releases that toggle.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("toggles");
    QTest::newRow("Ctrl alone") << QStringList{"+C", "-C"} << 1;
    QTest::newRow("Ctrl+S") << QStringList{"+C", "+S", "-S", "-C"} << 0;
    QTest::newRow("Ctrl+Tab") << QStringList{"+C", "+T", "-T", "-C"} << 0;
    // A held key sends repeated presses and releases flagged as repeats. They must neither toggle
    // nor cancel, so only the final "-C" counts.
    QTest::newRow("held Ctrl repeats") << QStringList{"+C", "r+C", "r-C", "r+C", "-C"} << 1;
    QTest::newRow("Ctrl with a mouse press") << QStringList{"+C", "m", "-C"} << 0;
    QTest::newRow("twice alone") << QStringList{"+C", "-C", "+C", "-C"} << 2;
    QTest::newRow("release without its press") << QStringList{"-C"} << 0;
    // Only keys pressed while Ctrl is down spoil it. S was already down, so "-C" toggles, and the
    // late "-S" adds nothing.
    QTest::newRow("a key pressed before Ctrl") << QStringList{"+S", "+C", "-C", "-S"} << 1;
}

// Plays one script into a fresh CtrlAlone, so no state passes from row to row, and counts the
// releases for which keyUp returns true.
void TestFieldKeys::ctrlAlone()
{
    QFETCH(QStringList, events);
    QFETCH(int, toggles);
    CtrlAlone ctrl;
    int seen = 0;
    // Taken by value, since the repeat mark is cut off below.
    for (QString e : events) {
        // Handled first because "m" has a single character and the code below reads a second one.
        if (e == QLatin1String("m")) {
            ctrl.reset();
            continue;
        }
        // "r+C" sets repeat and becomes "+C", after which the sign is at position 0 and the key
        // letter at position 1.
        const bool repeat = e.startsWith(QLatin1Char('r'));
        if (repeat)
            e.remove(0, 1);
        const int key = e.at(1) == QLatin1Char('C') ? Qt::Key_Control : e.at(1) == QLatin1Char('S') ? Qt::Key_S : Qt::Key_Tab;
        if (e.at(0) == QLatin1Char('+'))
            ctrl.keyDown(key, repeat);
        else if (ctrl.keyUp(key, repeat))
            ++seen;
    }
    QCOMPARE(seen, toggles);
}

// Needs no application object, as nothing here touches widgets or an event loop.
QTEST_APPLESS_MAIN(TestFieldKeys)
#include "tst_fieldkeys.moc"
