/*
 * Builds ready-made grids for tests by chaining a memory table, a data source and a grid, filling
 * the table before the grid is connected. A test constructs a fixture, calls show() and checks its
 * result, then drives the grid with keys and clicks and reads the outcome back from the table.
 * Keys go to the focused widget, so they depend on show() having succeeded. In both fixtures the
 * grid is declared last and so destroyed first, while the source and tables it uses still exist.
 */
#pragma once

// A data grid over a memory table, shown and focused, for the tests of
// keys, the mouse, the cell editor and the grid services.

#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzInplaceEdit.h"
#include "platform/Field.h"

#include <QApplication>
#include <QKeySequence>
#include <QTest>

#include <initializer_list>
#include <utility>

namespace qz::test {

// The using declaration makes MoveCol callable from tests.
class DriveGrid : public TQZDBGrid {
public:
    using TQZDBGrid::TQZDBGrid;
    using TQZCustomDBGrid::MoveCol;
};

// Rows Code "C0".."Cn", Name "name 0".., Qty 0.., Done (even rows), Day.
struct MemGrid {
    TQzMemTable table;
    TDataSource source;
    DriveGrid grid;

    explicit MemGrid(int rows = 8)
    {
        table.FieldDefs().Add("Code", TFieldType::ftString, 6);
        table.FieldDefs().Add("Name", TFieldType::ftString, 12);
        table.FieldDefs().Add("Qty", TFieldType::ftInteger);
        table.FieldDefs().Add("Done", TFieldType::ftBoolean);
        table.FieldDefs().Add("Day", TFieldType::ftDate);
        table.CreateTable();
        table.Open();
        // Row 3, for example, is C3, name 3, 3, False and 4 January 2024. Code holds six
        // characters, enough up to C99999.
        for (int i = 0; i < rows; ++i)
            table.AppendRecord({QStringLiteral("C%1").arg(i), QStringLiteral("name %1").arg(i), i, i % 2 == 0,
                                QDate(2024, 1, 1).addDays(i)});
        // Appending leaves the table on the last record, so it is rewound for tests to start on
        // C0.
        table.First();
        source.setDataSet(&table);
        QFont font = grid.font();
        // A fixed pixel size and no border keep the cell geometry from depending on the default
        // font size or a frame.
        font.setPixelSize(12);
        grid.setFont(font);
        grid.SetBorderStyle(TQZBorderStyle::None);
        grid.resize(500, 300);
        grid.setObjectName(QStringLiteral("DBGrid1"));
        grid.SetDataSource(&source);
    }

    TQZColumn *column(int i) { return grid.Columns()->GetColumn(i); }
    // Persistent columns for the fields (captions: the field names unless given).
    void customize(const QStringList &fields, const QStringList &captions = {})
    {
        // Clearing first lets a second call replace the earlier layout. Captions may be shorter
        // than fields: Code and Qty with the single caption Item give the titles Item and Qty.
        grid.Columns()->Clear();
        for (int i = 0; i < fields.size(); ++i) {
            TQZColumn *c = grid.Columns()->Add();
            c->SetFieldName(fields[i]);
            c->Title()->SetCaption(captions.value(i, fields[i]));
        }
    }
    bool show()
    {
        grid.show();
        QApplication::setActiveWindow(&grid);
        // False means the window did not become active in time. The grid has not been given the
        // focus then, so a test should stop there.
        if (!QTest::qWaitForWindowActive(&grid))
            return false;
        grid.setFocus();
        return true;
    }
    int dataCol() const { return grid.SelectedIndex(); }
    QString code() const { return table.FieldByName("Code")->AsString(); }
    QWidget *focus() const { return QApplication::focusWidget(); }
    // A key as typed: to whatever has the focus (the grid or its editor).
    void press(const QString &keys)
    {
        // Only the first chord of the text is used, so Ctrl+End works but a sequence of two chords
        // sends just the first. There must be a focused widget to receive it.
        const QKeyCombination k = QKeySequence::fromString(keys)[0];
        QTest::keyClick(focus(), k.key(), k.keyboardModifiers());
    }
    QPoint cellCentre(int dataCol, int dataRow) const
    {
        // Data columns and rows count from the first data cell, while CellRect wants raw ones,
        // which also count the indicator column and the title row, each at raw index 0. The points
        // suit click(), which sends them to the viewport.
        return grid.CellRect(grid.DataToRawColumn(dataCol), grid.DataToRawRow(dataRow)).center();
    }
    QPoint indicator(int dataRow) const { return grid.CellRect(0, grid.DataToRawRow(dataRow)).center(); }
    QPoint title(int dataCol) const { return grid.CellRect(grid.DataToRawColumn(dataCol), 0).center(); }
    void click(const QPoint &at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid.viewport(), button, mods, at);
    }
    QStringList codes()
    {
        QStringList list;
        // The walk moves the table's own cursor, so the place is remembered and restored
        // afterwards. With an empty or no longer valid bookmark the table stays at its end.
        const TBookmark here = table.GetBookmark();
        for (table.First(); !table.Eof(); table.Next())
            list << code();
        if (!here.isEmpty() && table.BookmarkValid(here))
            table.GotoBookmark(here);
        return list;
    }
    // The editor may not exist yet, hence the null test. Visibility also requires the grid itself
    // to be shown.
    bool editorShowing() const { return grid.InplaceEditor() && grid.InplaceEditor()->isVisible(); }
};

// Units (UnitCode, UnitName) and a grid over codes whose UnitName is a
// look-up through UnitCode into the units.
struct UnitLookupGrid {
    TQzMemTable units;
    TQzMemTable table;
    TDataSource source;
    DriveGrid grid;

    // With a unit row of kg and Kilogram, a code row of A1 and kg shows Kilogram under UnitName.
    // The units are opened and filled first, so the look-up has rows to find when the codes are
    // added.
    UnitLookupGrid(std::initializer_list<std::pair<const char *, const char *>> unitRows,
                   std::initializer_list<std::pair<const char *, const char *>> codeRows)
    {
        units.FieldDefs().Add("UnitCode", TFieldType::ftString, 4);
        units.FieldDefs().Add("UnitName", TFieldType::ftString, 10);
        units.CreateTable();
        units.Open();
        for (const auto &[code, name] : unitRows)
            units.AppendRecord({code, name});

        table.FieldDefs().Add("Code", TFieldType::ftString, 6);
        table.FieldDefs().Add("UnitCode", TFieldType::ftString, 4);
        table.CreateTable();
        // UnitName is added as a look-up field after CreateTable and is not among the field
        // definitions. The code rows therefore supply only Code and UnitCode.
        TField *unitName = TField::create(TFieldType::ftString, &table);
        unitName->setFieldName("UnitName");
        unitName->setFieldKind(TFieldKind::fkLookup);
        unitName->setKeyFields("UnitCode");
        unitName->setLookupDataSet(&units);
        unitName->setLookupKeyFields("UnitCode");
        unitName->setLookupResultField("UnitName");
        // The field joins the table once its look-up settings are complete, and before the table
        // is opened.
        unitName->setDataSet(&table);
        table.Open();
        for (const auto &[code, unit] : codeRows)
            table.AppendRecord({code, unit});
        table.First();

        source.setDataSet(&table);
        grid.resize(400, 200);
        grid.SetDataSource(&source);
    }

    bool show()
    {
        grid.show();
        QApplication::setActiveWindow(&grid);
        // As in MemGrid, a false result leaves the grid without the focus being set.
        if (!QTest::qWaitForWindowActive(&grid))
            return false;
        grid.setFocus();
        return true;
    }
};

} // namespace qz::test
