/*
 * Drives combo boxes with simulated keys and mouse clicks, mostly a data-aware one bound to a
 * one-record memory table. A choice or typed text puts the table in edit state first, and the
 * field is written when the combo loses the focus. The tests therefore compare the combo's text,
 * the table's state and the stored value at separate moments. The last two tests use a plain combo
 * without data, for its keys, colours and item images.
 */
#include "framework/controls/widgets/QzComboBox.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzMemTable.h"
#include "platform/MessageService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace qz;

namespace {

// A one-record table (a customer type and a count) with a data-aware combo
// on a window, and an edit after it.
struct Form {
    // Members are destroyed in reverse order, so the window and the combo inside it go first, then
    // the source, then the table. The combo thus never outlives the data it is bound to.
    TQzMemTable table;
    TDataSource source;
    QWidget window;
    // Both widgets start without a parent; adding them to the window's layout hands them to the
    // window, which deletes them.
    TQZDBComboBox *combo = new TQZDBComboBox;
    TQZEdit *other = new TQZEdit;

    Form()
    {
        table.FieldDefs().Add(QStringLiteral("CType"), TFieldType::ftString, 10);
        table.FieldDefs().Add(QStringLiteral("Visits"), TFieldType::ftInteger);
        table.CreateTable();
        table.Open();
        table.AppendRecord({QStringLiteral("会员"), 2});
        table.First();
        source.setDataSet(&table);

        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
        // The stored value is the middle item, so Up, Down and End each have another item to move
        // to.
        combo->SetItems({QStringLiteral("散客"), QStringLiteral("会员"), QStringLiteral("单位")});
        combo->SetDataSource(&source);
        combo->SetDataField(QStringLiteral("CType"));
        window.resize(200, 80);
        window.show();
        window.activateWindow();
    }
    // A widget can't hold the keyboard focus in an inactive window, so this waits for activation
    // first and reports failure instead of letting later key checks mislead.
    bool focus(QWidget *w)
    {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        w->setFocus();
        QApplication::processEvents();
        return w->hasFocus();
    }
    QString stored() { return table.FieldByName(QStringLiteral("CType"))->AsString(); }
};

} // namespace

class TestComboBoxes : public QObject {
    Q_OBJECT

private slots:
    void choosingAnItemEditsTheRecord();
    void readOnlyDataSetKeepsTheChoice_data();
    void readOnlyDataSetKeepsTheChoice();
    void editPartTextAndEscape();
    void refusedTextIsReportedAndKeepsTheFocus();
    void keysOfTheFlatCombo();
    void itemImagesPadTheirIndexes();
};

void TestComboBoxes::choosingAnItemEditsTheRecord()
{
    Form f;
    QCOMPARE(f.combo->ComboText(), QStringLiteral("会员"));
    QVERIFY(f.focus(f.combo));
    QTest::keyClick(f.combo, Qt::Key_Down);
    QCOMPARE(f.combo->ComboText(), QStringLiteral("单位"));
    // The choice opens the edit at once, while the field keeps its old value until the focus moves
    // on.
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QCOMPARE(f.stored(), QStringLiteral("会员")); // written when the combo is left
    QTest::keyClick(f.combo, Qt::Key_Return);      // Enter moves on
    QVERIFY(f.other->hasFocus());
    QCOMPARE(f.stored(), QStringLiteral("单位"));

    // A value that is no item shows nothing in a list style.
    f.table.FieldByName(QStringLiteral("CType"))->setAsString(QStringLiteral("其它"));
    QCOMPARE(f.combo->currentIndex(), -1);
    QCOMPARE(f.combo->ComboText(), QString());
    // Cancel brings back the first value, not the one Enter wrote: leaving the combo fills the
    // field but does not post the record.
    f.table.Cancel();
    QCOMPARE(f.combo->ComboText(), QStringLiteral("会员"));
}

void TestComboBoxes::readOnlyDataSetKeepsTheChoice_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("down") << int(Qt::Key_Down);
    QTest::newRow("up") << int(Qt::Key_Up);
    QTest::newRow("end") << int(Qt::Key_End);
    // Key 0 marks the row that clicks in the opened list instead of pressing a key.
    QTest::newRow("list choice") << 0;
}

void TestComboBoxes::readOnlyDataSetKeepsTheChoice()
{
    QFETCH(int, key);
    Form f;
    f.table.setReadOnly(true);
    QVERIFY(f.focus(f.combo));
    if (key) {
        QTest::keyClick(f.combo, Qt::Key(key));
    } else {
        f.combo->showPopup();
        QAbstractItemView *list = f.combo->view();
        QTRY_VERIFY(list->isVisible());
        // The first item differs from the stored one, so the click is a real change that has to be
        // turned down.
        const QModelIndex item = list->model()->index(0, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        QTRY_VERIFY(!list->isVisible());
    }
    QCOMPARE(f.combo->ComboText(), QStringLiteral("会员"));
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
    // Leaving the combo is the moment a value would be written, so the stored value is checked
    // after that.
    QVERIFY(f.focus(f.other));
    QCOMPARE(f.stored(), QStringLiteral("会员"));
}

void TestComboBoxes::editPartTextAndEscape()
{
    Form f;
    f.combo->setComboStyle(TQZCustomComboBox::csDropDown);
    QCOMPARE(f.combo->ComboText(), QStringLiteral("会员"));
    QVERIFY(f.focus(f.combo));
    QVERIFY(f.combo->lineEdit()->selectedText().isEmpty()); // no text selected on entry
    // Nothing is selected on entry, so typing would add to the existing text; selecting it first
    // makes the typed text replace it.
    f.combo->lineEdit()->selectAll();
    QTest::keyClicks(f.combo, QStringLiteral("VIP"));
    QCOMPARE(f.combo->ComboText(), QStringLiteral("VIP"));
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QTest::keyClick(f.combo, Qt::Key_Escape); // back to the record's value
    QCOMPARE(f.combo->ComboText(), QStringLiteral("会员"));

    f.combo->lineEdit()->selectAll();
    QTest::keyClicks(f.combo, QStringLiteral("dw+"));
    QCOMPARE(f.combo->ComboText(), QStringLiteral("dw")); // "+" never reaches the text
    QVERIFY(f.focus(f.other));
    QCOMPARE(f.stored(), QStringLiteral("dw"));
}

void TestComboBoxes::refusedTextIsReportedAndKeepsTheFocus()
{
    ScriptedMessages messages;
    Form f;
    f.combo->setComboStyle(TQZCustomComboBox::csDropDown);
    // Now bound to the integer field, the combo accepts digits and has to cope with text that is
    // no number.
    f.combo->SetDataField(QStringLiteral("Visits"));
    QCOMPARE(f.combo->ComboText(), QStringLiteral("2"));
    QVERIFY(f.focus(f.combo));
    QTest::keyClicks(f.combo, QStringLiteral("x")); // not a digit: dropped
    QCOMPARE(f.combo->ComboText(), QStringLiteral("2"));
    // Setting the text directly goes round the key filter that dropped the "x", so the bad text
    // gets as far as the write on leaving.
    f.combo->setEditText(QStringLiteral("两次")); // pasted
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    f.other->setFocus();
    // The focus may come back later through the event loop, hence the waiting check. The single
    // request after it shows that the bounce doesn't report the error twice.
    QTRY_VERIFY(f.combo->hasFocus());
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(messages.last().text.contains(QStringLiteral("两次")));
    QCOMPARE(f.table.FieldByName(QStringLiteral("Visits"))->AsInteger(), 2);
}

void TestComboBoxes::keysOfTheFlatCombo()
{
    QDialog window;
    auto *combo = new TQZComboBox(&window);
    auto *next = new TQZEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(combo);
    layout->addWidget(next);
    combo->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    combo->setColor(Qt::white);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    combo->setFocus();
    // The focused combo shows the info background; its own white returns once the focus has left.
    QCOMPARE(combo->color(), InfoBkColor());
    QTest::keyClick(combo, Qt::Key_Plus, Qt::KeypadModifier);
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
    QTRY_VERIFY(!combo->view()->isVisible());
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(next->hasFocus());
    QCOMPARE(combo->color(), QColor(Qt::white));
}

void TestComboBoxes::itemImagesPadTheirIndexes()
{
    TQZComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo.setImageIndexes({QStringLiteral("2")});
    QCOMPARE(combo.ImageIndex(0), 2);
    QCOMPARE(combo.ImageIndex(2), 0);
    // One index was given for three items; the missing ones read as 0.
    QCOMPARE(combo.imageIndexes(), (QStringList{"2", "0", "0"}));
    QzImageList images;
    images.add(QImage(16, 16, QImage::Format_RGB32));
    combo.setImageList(&images);
    // The item height is the larger of font height and image height, with 2 added: 16 + 2 = 18 for
    // this image.
    QCOMPARE(combo.ItemHeight(), qMax(combo.fontMetrics().height() + 2, 18));
    {
        // This list dies at the end of the block while the combo still refers to it.
        QzImageList gone;
        combo.setImageList(&gone);
    }
    QCOMPARE(combo.imageList(), nullptr); // a destroyed list is let go
}

QTEST_MAIN(TestComboBoxes)
#include "tst_comboboxes.moc"
