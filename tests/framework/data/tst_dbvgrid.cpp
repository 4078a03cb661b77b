#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGridInplaceEdit.h"
#include "framework/data/widgets/QzDBVGrid.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"

#include <QtTest>

using namespace qz;

class TestDBVGrid : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void titlesWidthUntilNextLayout();
    void oneEmptyRowWithoutVisibleFields();
    void indicatorRowHasNoHeight();
    void booleanRowSwallowsKeys();
    void cellsPainted();
    void marksDeletedByIdentity();
    void pickListDropsDown();
    void typedTextReachesField();
};

namespace {

// Three records of Code, Name, Done.
struct Fixture {
    Fixture()
    {
        table.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
        table.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Done"), TFieldType::ftBoolean);
        table.CreateTable();
        table.Open();
        for (const char *c : {"a", "b", "c"})
            table.AppendRecord({QString::fromLatin1(c), QStringLiteral("名") + QString::fromLatin1(c), false});
        table.FieldByName(QStringLiteral("Code"))->setDisplayLabel(QStringLiteral("编号"));
        table.First();
        source.setDataSet(&table);
        grid.resize(300, 200);
        grid.SetDataSource(&source);
    }
    QString code() const { return table.FieldByName(QStringLiteral("Code"))->AsString(); }
    TQzMemTable table;
    TDataSource source;
    TQZDBVGrid grid;
};

} // namespace

void TestDBVGrid::keys_data()
{
    QTest::addColumn<bool>("emptyMode");
    QTest::addColumn<int>("startRecord");
    QTest::addColumn<int>("startField");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("inserting");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("empty: Right stays") << true << 1 << 0 << int(Qt::Key_Right) << none << 1 << 0 << 3 << false;
    QTest::newRow("empty: Left stays") << true << 2 << 0 << int(Qt::Key_Left) << none << 2 << 0 << 3 << false;
    QTest::newRow("empty: Tab past the last field stays") << true << 1 << 2 << int(Qt::Key_Tab) << none << 1 << 2 << 3 << false;
    QTest::newRow("empty: Insert inserts nothing") << true << 1 << 0 << int(Qt::Key_Insert) << none << 1 << 0 << 3 << false;
    QTest::newRow("empty: Ctrl+Delete deletes nothing") << true << 1 << 0 << int(Qt::Key_Delete) << ctrl << 1 << 0 << 3 << false;
    QTest::newRow("empty: PgDn moves") << true << 1 << 0 << int(Qt::Key_PageDown) << none << 2 << 0 << 3 << false;
    QTest::newRow("empty: PgUp moves") << true << 2 << 0 << int(Qt::Key_PageUp) << none << 1 << 0 << 3 << false;
    QTest::newRow("empty: Ctrl+End") << true << 1 << 0 << int(Qt::Key_End) << ctrl << 3 << 0 << 3 << false;
    QTest::newRow("empty: Ctrl+Home") << true << 3 << 0 << int(Qt::Key_Home) << ctrl << 1 << 0 << 3 << false;
    QTest::newRow("empty: Down is the next field") << true << 1 << 0 << int(Qt::Key_Down) << none << 1 << 1 << 3 << false;
    QTest::newRow("empty: Ctrl+Down the last field") << true << 1 << 0 << int(Qt::Key_Down) << ctrl << 1 << 2 << 3 << false;
    QTest::newRow("empty: End the last field") << true << 1 << 0 << int(Qt::Key_End) << none << 1 << 2 << 3 << false;
    QTest::newRow("default: Right moves") << false << 1 << 0 << int(Qt::Key_Right) << none << 2 << 0 << 3 << false;
    QTest::newRow("default: Left moves") << false << 2 << 0 << int(Qt::Key_Left) << none << 1 << 0 << 3 << false;
    QTest::newRow("default: Tab past the last field") << false << 1 << 2 << int(Qt::Key_Tab) << none << 2 << 0 << 3 << false;
    QTest::newRow("default: Insert") << false << 1 << 0 << int(Qt::Key_Insert) << none << 1 << 0 << 3 << true;
    QTest::newRow("default: Ctrl+Delete") << false << 1 << 0 << int(Qt::Key_Delete) << ctrl << 1 << 0 << 2 << false;
    QTest::newRow("default: Right at the end appends") << false << 3 << 0 << int(Qt::Key_Right) << none << 3 << 0 << 3 << true;
}

void TestDBVGrid::keys()
{
    QFETCH(bool, emptyMode);
    QFETCH(int, startRecord);
    QFETCH(int, startField);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, record);
    QFETCH(int, field);
    QFETCH(int, count);
    QFETCH(bool, inserting);
    ScriptedMessages messages;
    messages.answer(MsgOk);
    Fixture f;
    if (emptyMode)
        f.grid.SetDBGridMode({});
    f.table.setRecNo(startRecord);
    f.grid.SetSelectedIndex(startField);
    QTest::keyClick(&f.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.table.State() == TDataSetState::dsInsert, inserting);
    if (!inserting)
        QCOMPARE(f.table.RecNo(), record);
    QCOMPARE(f.grid.SelectedIndex(), field);
    QCOMPARE(f.table.RecordCount(), count);
}

void TestDBVGrid::titlesWidthUntilNextLayout()
{
    Fixture f;
    f.grid.SetTitlesWidth(150);
    QCOMPARE(f.grid.ColWidths(0), 150);
    f.grid.LayoutChanged();
    QCOMPARE(f.grid.ColWidths(0), 100);
    // Without the indicator the width stays.
    f.grid.SetOptions(f.grid.Options() & ~TQZDBGridOptions(dgIndicator));
    f.grid.SetTitlesWidth(60);
    f.grid.LayoutChanged();
    QCOMPARE(f.grid.ColWidths(0), 60);
    QCOMPARE(f.grid.ColWidths(1), 120);
}

void TestDBVGrid::oneEmptyRowWithoutVisibleFields()
{
    Fixture f;
    for (TField *fld : f.table.Fields())
        fld->setVisible(false);
    f.grid.LayoutChanged();
    QCOMPARE(f.grid.FieldRowCount(), 1);
    QCOMPARE(f.grid.RowCount(), 2);
    QVERIFY(!f.grid.SelectedField());
    QVERIFY(f.grid.RowTitle(0).isEmpty());
    // Without a data set as well.
    TQZDBVGrid bare;
    QCOMPARE(bare.FieldRowCount(), 1);
}

void TestDBVGrid::indicatorRowHasNoHeight()
{
    Fixture f;
    QCOMPARE(f.grid.RowHeights(0), 0);
    QCOMPARE(f.grid.FixedRows(), 1);
    QCOMPARE(f.grid.RowCount(), 4);
    QCOMPARE(f.grid.ColCount(), 2);
    QCOMPARE(f.grid.RowTitle(0), QStringLiteral("编号"));
    QVERIFY(f.grid.RowHeights(1) >= 20);
    // The first field is the top visible row (below the hidden row's line).
    QCOMPARE(f.grid.CellRect(1, 1).top(), f.grid.GridLineWidth());
}

void TestDBVGrid::booleanRowSwallowsKeys()
{
    Fixture f;
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    // Leaving the record from a shown editor needs dmNext.
    f.grid.SetDBGridMode(DefaultDBGridMode | dmNext);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setFocus();
    f.grid.SetSelectedIndex(2);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QWidget *editor = f.grid.InplaceEditor();
    QVERIFY(editor && editor->isVisible());
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Right, Qt::Key_Escape, Qt::Key_A})
        QTest::keyClick(editor, k);
    QCOMPARE(f.grid.SelectedIndex(), 2);
    QCOMPARE(f.table.RecNo(), 1);
    QCOMPARE(f.table.FieldByName(QStringLiteral("Done"))->AsBoolean(), false);
    QTest::keyClick(editor, Qt::Key_Space);
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QCOMPARE(f.table.FieldByName(QStringLiteral("Done"))->AsBoolean(), true);
    // Enter reaches the grid: past the last field to the next record, the
    // change posted.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.table.RecNo(), 2);
    f.table.First();
    QCOMPARE(f.table.FieldByName(QStringLiteral("Done"))->AsBoolean(), true);
}

void TestDBVGrid::cellsPainted()
{
    Fixture f;
    f.grid.SetFixedColor(QColor(0xC0, 0xC0, 0xC0));
    f.grid.SetColor(Qt::white);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    const QImage img = f.grid.viewport()->grab().toImage();
    const QRect title = f.grid.CellRect(0, 2);
    const QRect value = f.grid.CellRect(1, 2);
    QVERIFY(title.isValid() && value.isValid());
    auto darkPixels = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) < 100;
        return n;
    };
    // Title: the fixed colour with its caption in the upper left; value: the
    // window colour with the field's text.
    QCOMPARE(img.pixelColor(title.right() - 4, title.center().y()), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(img.pixelColor(value.right() - 4, value.center().y()), QColor(Qt::white));
    QVERIFY(darkPixels(QRect(title.left(), title.top(), 40, title.height())) > 5);
    QVERIFY(darkPixels(QRect(value.left(), value.top(), 40, value.height())) > 5);
    QCOMPARE(darkPixels(QRect(value.left() + 60, value.top() + 2, 50, value.height() - 4)), 0);
}

void TestDBVGrid::marksDeletedByIdentity()
{
    ScriptedMessages messages;
    messages.answer(MsgOk);
    Fixture f;
    f.grid.SetOptions(f.grid.Options() | dgMultiSelect);
    f.table.Last();
    f.grid.ToggleMark();
    f.table.First();
    f.grid.ToggleMark();
    QCOMPARE(f.grid.SelectedCount(), 2);
    QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(messages.last().text, QStringLiteral("Delete all selected records?"));
    QCOMPARE(f.table.RecordCount(), 1);
    f.table.First();
    QCOMPARE(f.code(), QStringLiteral("b"));
}

void TestDBVGrid::pickListDropsDown()
{
    Fixture f;
    TVColumn *code = f.grid.Columns()->AddColumn();
    code->FieldName = QStringLiteral("Code");
    code->PickList = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    f.grid.Columns()->AddColumn()->FieldName = QStringLiteral("Name");
    QCOMPARE(f.grid.FieldRowCount(), 2);
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setFocus();
    f.grid.SetSelectedIndex(0);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    auto *editor = qobject_cast<TDBVGridInplaceEdit *>(f.grid.InplaceEditor());
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->HotKeyHint(), QStringLiteral(" [↓键]:弹出下拉框 "));
    // Down drops the list instead of leaving the row; keys then move in it.
    QTest::keyClick(editor, Qt::Key_Down);
    QVERIFY(editor->ListVisible());
    QCOMPARE(editor->PickList()->count(), 3);
    QCOMPARE(f.grid.SelectedIndex(), 0);
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(editor->PickList()->currentRow(), 1);
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->ListVisible());
    QCOMPARE(f.code(), QStringLiteral("乙"));
    QCOMPARE(f.table.RecNo(), 1);
}

void TestDBVGrid::typedTextReachesField()
{
    Fixture f;
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setFocus();
    f.grid.SetSelectedIndex(1);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QWidget *editor = f.grid.InplaceEditor();
    QVERIFY(editor && editor->isVisible());
    static_cast<QLineEdit *>(editor)->end(false);
    QTest::keyClicks(editor, QStringLiteral("xy"));
    // Enter writes the text (the edit it starts reloads the editor first).
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("名axy"));
    QCOMPARE(f.grid.SelectedIndex(), 2);
}

QTEST_MAIN(TestDBVGrid)
#include "tst_dbvgrid.moc"
