/*
 * Checks data-bound edits against a live in-memory table: what text they show, when typing puts
 * the table into edit state, and when that text becomes the field's value. Except for the label
 * test, each test builds a fresh Form and binds its edit to a field or a lookup pair. Most then
 * move the focus between that edit and a plain one, because leaving the edit is what writes and
 * reformats the text. Table state, stored value and shown text are compared separately, since a
 * rounded display can differ from what is stored.
 */
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzDatePad.h"
#include "framework/data/QzMemTable.h"
#include "platform/MessageService.h"
#include "platform/Money.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QTest>
#include <QVBoxLayout>

using namespace qz;

Q_DECLARE_METATYPE(qz::TFieldType)

namespace {

// A one-record table of every kind of field the windows edit, shown on a
// dialog with an edit bound to one field and a plain edit to leave it for.
struct Form {
    // Members are destroyed in reverse order, so the window goes first and deletes its child edits
    // while the source and table they are bound to still exist. Keep the table and the source
    // declared above the window.
    TQzMemTable table;
    TDataSource source;
    QDialog window;
    TQZDBEDIT *edit;
    TQZEdit *other;

    // An edit passed in must be on the heap and have no other owner, because it becomes a child of
    // the window, which deletes it. Passing one in lets a test set it up before it is bound.
    explicit Form(TQZDBEDIT *e = nullptr)
        : edit(e ? e : new TQZDBEDIT)
    {
        table.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
        table.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
        table.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftCurrency);
        table.FieldDefs().Add(QStringLiteral("Rate"), TFieldType::ftFloat);
        table.FieldDefs().Add(QStringLiteral("Day"), TFieldType::ftDate);
        table.FieldDefs().Add(QStringLiteral("Stamp"), TFieldType::ftDateTime);
        table.CreateTable();
        table.Open();
        // Amount and Rate hold more decimals than are shown, 12.3456 as 12.35 and 0.12345 as 0.12,
        // so writing the shown text back would change the stored value and be noticed.
        table.AppendRecord({QStringLiteral("A01"), QStringLiteral("机油"), 3,
                            QVariant::fromValue(Money::parse(QStringLiteral("12.3456")).value()), 0.12345,
                            QDate(2008, 1, 3), QDateTime(QDate(2008, 1, 3), QTime(14, 5))});
        // Only these two fields get a format of their own; Amount and Day appear in their default
        // forms, 12.35 and 2008-01-03. In the Stamp format mm is the month and nn the minutes,
        // giving 2008-01-03 14:05.
        table.FieldByName(QStringLiteral("Rate"))->setDisplayFormat(QStringLiteral("0.00"));
        table.FieldByName(QStringLiteral("Stamp"))->setDisplayFormat(QStringLiteral("yyyy-mm-dd hh:nn"));
        table.First();
        source.setDataSet(&table);

        auto *layout = new QVBoxLayout(&window);
        edit->setParent(&window);
        other = new TQZEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->SetDataSource(&source);
        window.resize(240, 100);
        window.show();
        window.activateWindow();
    }
    // A widget has no focus while its window is inactive, hence the wait before setFocus. Pending
    // events are run before the answer is read, so the result tells whether w still has the focus
    // after the edits have reacted, not just that it was asked for.
    bool focus(QWidget *w)
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        w->setFocus();
        QApplication::processEvents();
        return w->hasFocus();
    }
    TField *field(const char *name) { return table.FieldByName(QString::fromLatin1(name)); }
};

// Types text as the keyboard does, or (for Chinese) as an input method
// commits it.
void typeText(QWidget *w, const QString &text)
{
    // An empty text counts as ASCII and sends nothing. One character of 128 or above sends the
    // whole text as a single commit, so a mixed string does not go through key events.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(w, text);
        return;
    }
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestDBEdits : public QObject {
    Q_OBJECT

private slots:
    void displayFormatsSurviveAFocusPass_data();
    void displayFormatsSurviveAFocusPass();
    void typedValuesRoundTripThroughTheirFormats_data();
    void typedValuesRoundTripThroughTheirFormats();
    void typedTextIsWrittenOnExitAndOnPost();
    void lookupFieldShowsNameUnlessFocused();
    void invalidCharactersAndTextKeepTheFocus();
    void padKeyStartsEditingBeforeTheCalendar();
    void readOnlyDataSetIsNotEdited();
    void maxLengthFollowsStringFields();
    void labelSitsLeftOfTheEdit();
};

void TestDBEdits::displayFormatsSurviveAFocusPass_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("editing");

    const QList<std::pair<const char *, const char *>> fields = {
        {"Amount", "12.35"},           // money "0.00" over four decimals
        {"Rate", "0.12"},              // a float with the format "0.00"
        {"Day", "2008-01-03"},         // date "YYYY-MM-DD"
        {"Stamp", "2008-01-03 14:05"}, // date and time
        {"Qty", "3"},
        {"Name", "机油"},
    };
    // Each field gives two rows, one starting with the table browsing and one with it already in
    // edit state. The shown text is decoded as UTF-8 because of the Chinese name.
    for (const auto &[name, shown] : fields) {
        QTest::newRow(qPrintable(QStringLiteral("%1, browsing").arg(QLatin1String(name))))
            << QString::fromLatin1(name) << QString::fromUtf8(shown) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, editing").arg(QLatin1String(name))))
            << QString::fromLatin1(name) << QString::fromUtf8(shown) << true;
    }
}

void TestDBEdits::displayFormatsSurviveAFocusPass()
{
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(bool, editing);
    Form f;
    f.edit->SetDataField(field);
    // Read before any focus change, so the comparison at the end is against the exact value,
    // 12.3456 for Amount and not 12.35.
    const QVariant stored = f.table.FieldByName(field)->AsVariant();
    QCOMPARE(f.edit->text(), shown);
    if (editing)
        f.table.Edit();

    QVERIFY(f.focus(f.edit));
    QCOMPARE(f.edit->text(), shown); // the display text also while focused
    QVERIFY(f.focus(f.other));
    // The same text typed over the selection is no change either.
    QVERIFY(f.focus(f.edit));
    f.edit->selectAll();
    // Key by key the edit passes through partial texts such as "12." before it matches the shown
    // text again; the Chinese name arrives in one commit. Only the final text may decide whether
    // the field has changed.
    typeText(f.edit, shown);
    QCOMPARE(f.edit->text(), shown);
    QVERIFY(f.focus(f.other));
    // Retyping can start an edit in the browsing rows too, so the table is asked for its state
    // rather than relying on the editing flag.
    if (f.table.State() == TDataSetState::dsEdit)
        f.table.Post();

    QCOMPARE(f.table.FieldByName(field)->AsVariant(), stored);
    QCOMPARE(f.edit->text(), shown);
}

void TestDBEdits::typedValuesRoundTripThroughTheirFormats_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");

    // Expected amounts are parsed from text, so all four decimals of 1234.5678 are compared
    // without passing through a double.
    const auto money = [](const char *text) { return QVariant::fromValue(Money::parse(QLatin1String(text)).value()); };
    QTest::newRow("money") << "Amount" << "7.5" << money("7.5") << "7.50";
    QTest::newRow("money, four decimals") << "Amount" << "1234.5678" << money("1234.5678") << "1234.57";
    QTest::newRow("money, negative") << "Amount" << "-0.3" << money("-0.3") << "-0.30";
    // 0.875 has an exact binary form, so comparing the stored double for equality is sound, while
    // two decimals show it as 0.88.
    QTest::newRow("float with a format") << "Rate" << "0.875" << QVariant(0.875) << "0.88";
    QTest::newRow("date") << "Day" << "2008-02-29" << QVariant(QDate(2008, 2, 29)) << "2008-02-29";
    QTest::newRow("date and time") << "Stamp" << "2009-12-31 23:59"
                                   << QVariant(QDateTime(QDate(2009, 12, 31), QTime(23, 59))) << "2009-12-31 23:59";
    QTest::newRow("integer") << "Qty" << "12" << QVariant(12) << "12";
    QTest::newRow("Chinese text") << "Name" << "机油滤清器" << QVariant(QStringLiteral("机油滤清器")) << "机油滤清器";
}

// What the edit shows is what it stores: a typed value in each display form
// the windows use is stored exactly, shown in that form, and a later focus
// pass over the shown text leaves the stored value as typed.
void TestDBEdits::typedValuesRoundTripThroughTheirFormats()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    Form f;
    f.edit->SetDataField(field);
    TField *target = f.table.FieldByName(field);
    // Date fields are read through AsDateTime so that the variant holds a QDate or a QDateTime,
    // the same type as in the expected column.
    const auto storedNow = [&] {
        switch (target->DataType()) {
        case TFieldType::ftDate: return QVariant(target->AsDateTime().date());
        case TFieldType::ftDateTime: return QVariant(target->AsDateTime());
        default: return target->AsVariant();
        }
    };

    QVERIFY(f.focus(f.edit));
    f.edit->selectAll();
    typeText(f.edit, typed);
    // The format is not applied during typing: 1234.5678 stays as typed until the edit is left,
    // and only then reads 1234.57.
    QCOMPARE(f.edit->text(), typed);
    QVERIFY(f.focus(f.other));
    QCOMPARE(storedNow(), stored);
    QCOMPARE(f.edit->text(), shown);
    f.table.Post();

    // This pass starts from the rounded text. If leaving wrote it back, 1234.5678 would turn into
    // 1234.57 and the table would be left in edit state; the last two checks cover both.
    QVERIFY(f.focus(f.edit));
    QCOMPARE(f.edit->text(), shown);
    QVERIFY(f.focus(f.other));
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(storedNow(), stored);
}

void TestDBEdits::typedTextIsWrittenOnExitAndOnPost()
{
    Form f;
    f.edit->SetDataField(QStringLiteral("Amount"));
    QVERIFY(f.focus(f.edit));
    QVERIFY(f.edit->isReadOnly() == false); // writable for an input method while focused
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
    // Focus alone leaves the table browsing, and the first key starts the edit. Taking the focus
    // has selected the old text, so 7.5 replaces 12.35 instead of being added to it.
    QTest::keyClicks(f.edit, QStringLiteral("7.5")); // over the selected text
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QCOMPARE(f.edit->text(), QStringLiteral("7.5"));
    QVERIFY(f.focus(f.other));
    QCOMPARE(f.field("Amount")->AsCurrency(), Money::parse(QStringLiteral("7.5")).value());
    QCOMPARE(f.edit->text(), QStringLiteral("7.50"));

    // Posting while the edit still has the focus takes its text too.
    QVERIFY(f.focus(f.edit));
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("9"));
    // The edit has not been left since "9" was typed, so the post itself has to fetch the pending
    // text; otherwise 7.5 would stay stored.
    f.table.Post();
    QCOMPARE(f.field("Amount")->AsCurrency(), Money::parse(QStringLiteral("9")).value());
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
}

void TestDBEdits::lookupFieldShowsNameUnlessFocused()
{
    Form f;
    // The lookup pair takes the place of SetDataField: the edit is bound to Code while focused and
    // to Name otherwise. Both names are set before the lookup is enabled.
    f.edit->LookupField()->setCodeField(QStringLiteral("Code"));
    f.edit->LookupField()->setNameField(QStringLiteral("Name"));
    f.edit->LookupField()->setEnabled(true);
    QCOMPARE(f.edit->text(), QStringLiteral("机油"));
    QVERIFY(f.focus(f.edit));
    QCOMPARE(f.edit->DataField(), QStringLiteral("Code"));
    QCOMPARE(f.edit->text(), QStringLiteral("A01"));
    QCOMPARE(f.edit->selectedText(), QStringLiteral("A01"));
    QTest::keyClicks(f.edit, QStringLiteral("B02"));
    QVERIFY(f.focus(f.other));
    QCOMPARE(f.edit->DataField(), QStringLiteral("Name"));
    QCOMPARE(f.edit->text(), QStringLiteral("机油"));
    // Changing the code from A01 to B02 does not touch the name, which still reads as before in
    // both the edit and the record.
    QCOMPARE(f.field("Code")->AsString(), QStringLiteral("B02")); // the code is what was typed
    QCOMPARE(f.field("Name")->AsString(), QStringLiteral("机油"));
}

void TestDBEdits::invalidCharactersAndTextKeepTheFocus()
{
    ScriptedMessages messages;
    Form f;
    f.edit->SetDataField(QStringLiteral("Qty"));
    QVERIFY(f.focus(f.edit));
    // End drops the selection made on focus, so what follows goes after the 3. With the selection
    // kept, the paste below would replace it and give "abc" instead of "3abc".
    QTest::keyClick(f.edit, Qt::Key_End);
    QTest::keyClicks(f.edit, QStringLiteral("x"));
    QCOMPARE(f.edit->text(), QStringLiteral("3")); // dropped with a beep
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);

    QApplication::clipboard()->setText(QStringLiteral("abc"));
    // A paste is not filtered by character as key strokes are, so invalid text can enter the edit
    // and start editing. It is refused only on leaving.
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QStringLiteral("3abc"));
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    // Form::focus is not used because the focus is expected to come back to the edit. The return
    // may take more than one pass of events, hence the retrying check.
    f.other->setFocus();
    QTRY_VERIFY(f.edit->hasFocus());
    QCOMPARE(f.edit->selectedText(), QStringLiteral("3abc"));
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(f.field("Qty")->AsInteger(), 3);

    // Put right, the edit lets the focus go.
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("4"));
    QVERIFY(f.focus(f.other));
    QCOMPARE(f.field("Qty")->AsInteger(), 4);
}

void TestDBEdits::padKeyStartsEditingBeforeTheCalendar()
{
    auto *edit = new TQZDBEDIT;
    edit->setDataType(edtDate);
    Form f(edit);
    edit->SetDataField(QStringLiteral("Day"));
    QVERIFY(f.focus(edit));
    // The keypad plus acts as a command and not as text. The edit state is checked right after the
    // key, before waiting for the pad to open.
    QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QTRY_VERIFY(TQZDatePad::Shared()->IsOpen());
    // Cancelling closes the pad but neither changes the text nor ends the edit, so the table still
    // has to be posted.
    TQZDatePad::Shared()->Cancel();
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QCOMPARE(edit->text(), QStringLiteral("2008-01-03"));
    QVERIFY(f.focus(f.other));
    f.table.Post();
    QCOMPARE(f.field("Day")->AsDateTime().date(), QDate(2008, 1, 3));
}

void TestDBEdits::readOnlyDataSetIsNotEdited()
{
    Form f;
    f.table.setReadOnly(true);
    f.edit->setDataType(edtNumber);
    f.edit->SetDataField(QStringLiteral("Qty"));
    QVERIFY(f.focus(f.edit));
    QVERIFY(f.edit->isReadOnly());
    QTest::keyClicks(f.edit, QStringLiteral("5"));
    QTest::keyClick(f.edit, Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(f.edit->text(), QStringLiteral("3"));
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
    QVERIFY(!f.edit->CanModify());

    // The link's own read-only flag holds the same way on a writable table.
    f.table.setReadOnly(false);
    // The table is made writable first, so only the edit's own flag can refuse the key. The edit
    // still has the focus from the first half.
    f.edit->SetReadOnly(true);
    QTest::keyClicks(f.edit, QStringLiteral("5"));
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(f.edit->text(), QStringLiteral("3"));
}

void TestDBEdits::maxLengthFollowsStringFields()
{
    Form f;
    f.edit->SetDataField(QStringLiteral("Code"));
    // Limits come from the field sizes given in Form: 10 for Code, 20 for Name and 0 for the
    // integer Qty. Once 4 is set by hand, binding to Name no longer raises it to 20.
    QCOMPARE(f.edit->MaxLength(), 10);
    QCOMPARE(f.edit->maxLength(), 10);
    f.edit->SetDataField(QStringLiteral("Name"));
    QCOMPARE(f.edit->MaxLength(), 20); // the first field's limit was dropped
    f.edit->SetDataField(QStringLiteral("Qty"));
    QCOMPARE(f.edit->MaxLength(), 0);
    f.edit->SetMaxLength(4);
    f.edit->SetDataField(QStringLiteral("Name"));
    QCOMPARE(f.edit->MaxLength(), 4); // a limit of the program's stays
}

void TestDBEdits::labelSitsLeftOfTheEdit()
{
    QWidget parent;
    auto *edit = new tQZDBLabelEdit(&parent);
    edit->SetLabelCaption(QStringLiteral("名称"));
    // A fixed width makes the expected place independent of the font: the label ends where the
    // edit starts, so x is 100 - 40 = 60, and y is 30 + 2 = 32. It is set before the edit is
    // placed.
    edit->EditLabel()->resize(40, edit->EditLabel()->height());
    edit->setGeometry(100, 30, 120, 22);
    parent.resize(300, 100);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(edit->EditLabel()->geometry(), QRect(60, 32, 40, 22));
    QCOMPARE(edit->EditLabel()->text(), QStringLiteral("名称"));
    QCOMPARE(edit->LabelColor(), tQZDBLabelEdit::DefaultLabelColor());
    QCOMPARE(edit->EditLabel()->buddy(), edit);
    edit->setEnabled(false);
    QVERIFY(!edit->EditLabel()->isEnabled());
    edit->hide();
    QVERIFY(edit->EditLabel()->isHidden());
    edit->SetLabelColor(Qt::blue);
    QCOMPARE(edit->LabelColor(), QColor(Qt::blue));
}

QTEST_MAIN(TestDBEdits)
#include "tst_dbedits.moc"
