/*
 * Tests how a data grid's columns get their values and how a column layout is saved and read back,
 * both as raw bytes and as layout files. Small helpers spell out the binary stream piece by piece,
 * so the tests can search saved bytes for a property or build damaged input by hand. A Fixture
 * joins a one-row data set, a data source and a grid. Round-trip tests save from one Fixture and
 * load into a second one, so a value that arrives can only have come through the stream. The
 * layout file tests set up a temporary program folder first, because file names are resolved
 * against it.
 */
#include "GridTestData.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzGridImages.h"
#include "framework/data/widgets/QzGridLayout.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QTest>

using namespace qz;
using qz::test::GridRows;

namespace {

// Pieces of the component format, to spell expected bytes out.
QByteArray shortString(const QByteArray &s)
{
    // The length is a single byte, so the text may have at most 255 bytes. "Code" becomes 04
    // followed by its four letters.
    return char(s.size()) + s;
}
QByteArray prop(const QByteArray &name, const QByteArray &value)
{
    // The value must already carry its type tag, as the results of text(), int8(), False and the
    // like do; only the name gets its length here.
    return shortString(name) + value;
}
QByteArray text(const QByteArray &s)
{
    // Tag 6 marks a string with a one-byte length, so the 255-byte limit of shortString() holds
    // here too.
    return '\x06' + shortString(s);
}
QByteArray int8(int v)
{
    // Holds -128 to 127 in one signed byte: 80 is written as 02 50.
    return QByteArray("\x02") + char(v);
}
QByteArray int16(int v)
{
    // Low byte first. 200 does not fit a signed byte, so it is written as 03 C8 00.
    return QByteArray("\x03") + char(v & 0xFF) + char((v >> 8) & 0xFF);
}
// A boolean is its tag alone, with no data byte after it.
const QByteArray False("\x08");
const QByteArray True("\x09");

// A column as written when only its caption and width were changed.
QByteArray plainColumn(const QByteArray &field, const QByteArray &caption, const QByteArray &width)
{
    // A column opens with the integer tag 1 and ends with a zero byte in place of the next
    // property name. The zero is added as a char because a string literal would stop at it and add
    // nothing.
    return '\x01' + prop("Expanded", False) + prop("FieldName", text(field)) + prop("Title.Caption", text(caption))
        + prop("Width", width) + prop("Visible", True) + prop("FixedColumns", False) + prop("TabStop", True)
        + prop("IMEControl", False) + '\x00';
}

// Puts column bytes into a complete stream: signature, class name, empty component name, then the
// Columns property with collection tag 0x0e. The three closing zeros end, in order, the
// collection, the wrapper's property list and its list of child components. Leaving one out makes
// the stream too short.
QByteArray wrapperOf(const QByteArray &columns)
{
    return "TPF0" + shortString("TQZColumnsWrapper") + shortString("") + shortString("Columns") + '\x0e' + columns
        + '\x00' + '\x00' + '\x00';
}

// A grid over a data set with Code, Name, Stamp and Memo fields.
struct Fixture {
    // Members are destroyed in reverse order, so the grid goes before the source it shows, and the
    // source before its data set. Keep this order of declaration.
    GridRows data;
    TDataSource source;
    TQZDBGrid grid;

    Fixture()
    {
        // The sizes matter to the tests: the 6 given to Code is the factor in the expected default
        // width.
        data.FieldDefs().Add("Code", TFieldType::ftString, 6);
        data.FieldDefs().Add("Name", TFieldType::ftString, 10);
        data.FieldDefs().Add("Stamp", TFieldType::ftDateTime);
        data.FieldDefs().Add("Memo", TFieldType::ftMemo);
        // Values follow the order of the field definitions; Stamp and Memo stay null. The row is
        // in place before the data set is opened.
        data.rows << QVariantList{QStringLiteral("A1"), QStringLiteral("first"), QVariant(), QVariant()};
        data.Open();
        source.setDataSet(&data);
        // The object name becomes part of the layout file name, so the file tests look for names
        // ending in dbgSelect.dbg.
        grid.setObjectName(QStringLiteral("dbgSelect"));
        grid.resize(400, 200);
        grid.SetDataSource(&source);
    }

    // Two persistent columns: Code and Name with their captions and widths.
    void designTwoColumns()
    {
        TQZDBGridColumns *columns = grid.Columns();
        // Drops the default columns made from the fields, so that just the two added below remain.
        columns->Clear();
        TQZColumn *code = columns->Add();
        code->SetFieldName(QStringLiteral("Code"));
        code->Title()->SetCaption(QStringLiteral("Code No"));
        // 80 fits a one-byte integer while the 200 below needs two bytes, so the saved layout
        // covers both integer forms.
        code->SetWidth(80);
        TQZColumn *name = columns->Add();
        name->SetFieldName(QStringLiteral("Name"));
        name->Title()->SetCaption(QStringLiteral("Item name"));
        name->SetWidth(200);
    }

    // Returns the layout as it would stand in a file. Comparing two results is how the tests show
    // that no stored value has changed.
    QByteArray save() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        grid.Columns()->SaveToStream(&buffer);
        return buffer.data();
    }

    void load(const QByteArray &bytes)
    {
        QBuffer buffer;
        // The data has to be set before opening, since QBuffer ignores setData() on an open
        // buffer. A StreamError from the load passes through to the test.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        grid.Columns()->LoadFromStream(&buffer);
    }

    // Lists columns by index, hidden ones included, so it shows the stored order and not just what
    // is on screen.
    QStringList fieldNames() const
    {
        QStringList names;
        for (int i = 0; i < grid.Columns()->Count(); ++i)
            names << grid.Columns()->GetColumn(i)->FieldName();
        return names;
    }
};

} // namespace

// Qt Test runs the private slots as test cases, and a slot with the _data suffix supplies the rows
// for the slot of the same name. Tests that need a grid build their own Fixture, so column changes
// do not carry over from one case to the next.
class TestDBGridColumns : public QObject {
    Q_OBJECT
private slots:
    void defaultsComeFromFieldAndGrid();
    void defaultWidthOfBoundAndUnboundColumns();
    void goldenLayoutOfTwoColumns();
    void onlyAssignedValuesAreWritten_data();
    void onlyAssignedValuesAreWritten();
    void roundTripKeepsAssignedValues();
    void hiddenColumnComesBackHiddenWithItsWidth();
    void fileOrderWinsOverDesignOrder();
    void longAndChineseCaptions();
    void ellipsisGlyphFollowsFieldType_data();
    void ellipsisGlyphFollowsFieldType();
    void damagedStreamLeavesColumns_data();
    void damagedStreamLeavesColumns();
    void layoutFileName_data();
    void layoutFileName();
    void layoutFileRoundTrip();
    void damagedLayoutFileKeepsDesignedLayout();
    void unwritableFolderIsReported();
};

void TestDBGridColumns::defaultsComeFromFieldAndGrid()
{
    Fixture f;
    QCOMPARE(f.grid.Columns()->State(), TQZDBGridColumns::csDefault);
    // One default column for each of the four field definitions, none of them persistent.
    QCOMPARE(f.grid.Columns()->Count(), 4);
    TQZColumn *code = f.grid.Columns()->GetColumn(0);
    QVERIFY(!code->IsPersistent());
    QCOMPARE(code->GetField(), f.data.FieldByName("Code"));
    QCOMPARE(code->Title()->GetCaption(), "Code");
    QCOMPARE(code->Title()->GetAlignment(), TAlignment::taLeftJustify);
    QCOMPARE(code->DropDownRows(), 7);
    QCOMPARE(code->ButtonStyle(), TQZColumn::cbsAuto);
    QVERIFY(!code->ReadOnly());
    // The column has no read-only value of its own, so a later change to the field shows through
    // at once.
    f.data.FieldByName("Code")->setReadOnly(true);
    QVERIFY(code->ReadOnly());
    f.grid.SetReadOnly(true);
    // Column 1 is used because its field is still writable; only the grid's setting can make it
    // read-only.
    QVERIFY(f.grid.Columns()->GetColumn(1)->ReadOnly());
    // The field's label is the default caption; on a default column setting
    // the caption sets the label.
    code->Title()->SetCaption(QStringLiteral("编号"));
    QCOMPARE(f.data.FieldByName("Code")->DisplayLabel(), "编号");
    QVERIFY(!code->Title()->IsCaptionAssigned());
    // The grid's colours and fonts are the defaults.
    QCOMPARE(code->DisplayColor(), f.grid.Color());
    QCOMPARE(code->QtFont(), f.grid.font());
    QCOMPARE(code->Title()->QtFont(), f.grid.TitleFont());
    // The title holds a TColor and the grid a QColor, so the grid's value is converted before
    // comparing.
    QCOMPARE(code->Title()->Color(), QColorToColor(f.grid.FixedColor()));
}

void TestDBGridColumns::defaultWidthOfBoundAndUnboundColumns()
{
    Fixture f;
    f.designTwoColumns();
    TQZColumn *code = f.grid.Columns()->GetColumn(0);
    // Drops the width of 80 and the caption Code No. The width is computed again and the caption
    // falls back to the field's label, Code.
    code->RestoreDefaults();
    const QFontMetrics fm(f.grid.font());
    const QFontMetrics title(f.grid.TitleFont());
    // Field size times the width of a zero, plus 4 pixels. With a zero 7 pixels wide this gives 6
    // * 7 + 4 = 46; the title's width plus 4 wins if it is larger.
    const int byField = 6 * fm.horizontalAdvance(QLatin1Char('0')) + 4;
    QCOMPARE(code->GetWidth(), std::max(byField, title.horizontalAdvance("Code") + 4));
    TQZColumn *unbound = f.grid.Columns()->Add();
    unbound->SetFieldName(QStringLiteral("NoSuchField"));
    QCOMPARE(unbound->GetField(), nullptr);
    // Without a field there is no data width to compare, and the caption falls back to the field
    // name, so the title alone decides.
    QCOMPARE(unbound->GetWidth(), title.horizontalAdvance("NoSuchField") + 4);
    f.grid.SetOptions(f.grid.Options() & ~TQZDBGridOptions(dgTitles));
    // With titles switched off and no field there is nothing left to measure, so the grid's
    // default column width applies.
    QCOMPARE(unbound->GetWidth(), f.grid.DefaultColWidth());
    unbound->SetVisible(false);
    // A hidden column reports -1 whatever width it would otherwise have.
    QCOMPARE(unbound->GetWidth(), -1);
    // A column of no grid at all.
    TQZDBGridColumns loose(nullptr);
    // With no grid there are no fonts or default width to ask for, so a fixed 64 is returned.
    QCOMPARE(loose.Add()->GetWidth(), 64);
}

void TestDBGridColumns::goldenLayoutOfTwoColumns()
{
    // The fixture was written by hand from the file format, byte by byte.
    QFile golden(qz::test::fixture(QStringLiteral("grid/TwoColumns.dbg")));
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QByteArray expected = golden.readAll();
    qz::test::TempAppDir dir;
    Fixture f;
    f.designTwoColumns();
    QCOMPARE(f.save(), expected);
    // The same bytes through the file.
    const QString file = dir.file("golden.dbg");
    f.grid.Columns()->SaveToFile(file);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), expected);
    // Read into a grid with default columns, it gives the two designed columns.
    Fixture g;
    g.grid.Columns()->LoadFromFile(golden.fileName());
    // The grid started with four default columns; loading replaces them and moves the state from
    // csDefault to csCustomized.
    QCOMPARE(g.grid.Columns()->State(), TQZDBGridColumns::csCustomized);
    QCOMPARE(g.fieldNames(), (QStringList{"Code", "Name"}));
    QCOMPARE(g.grid.Columns()->GetColumn(0)->Title()->GetCaption(), "Code No");
    QCOMPARE(g.grid.Columns()->GetColumn(1)->GetWidth(), 200);
    // The width must also reach the grid's own layout. Raw grid columns are counted differently
    // from data columns, hence the index conversion.
    QCOMPARE(g.grid.ColWidths(g.grid.DataToRawColumn(1)), 200);
    // Saving again gives the same bytes, so loading did not mark further values as assigned.
    QCOMPARE(g.save(), expected);
}

void TestDBGridColumns::onlyAssignedValuesAreWritten_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("notWritten");
    // These six are expected even for a column on which nothing but the field name was set.
    const QStringList always{"Expanded", "FieldName", "Visible", "FixedColumns", "TabStop", "IMEControl"};
    QTest::newRow("nothing set") << 0 << always
                                 << QStringList{"Width", "Title.Caption", "Color", "Font.Name", "ImeMode", "ReadOnly"};
    // Assignment counts, not difference: a width equal to the default is still written. A caption
    // equal to the field's label, in the next row, is not.
    QTest::newRow("width set to its default value") << 1 << QStringList{"Width"} << QStringList{};
    QTest::newRow("caption set to the field's label") << 2 << QStringList{} << QStringList{"Title.Caption"};
    QTest::newRow("grid's input method and colour") << 3 << QStringList{}
                                                    << QStringList{"ImeMode", "ImeName", "Color", "Title.Color"};
    QTest::newRow("column's own input method") << 4 << QStringList{"ImeMode", "ImeName"} << QStringList{};
    QTest::newRow("read-only set to what it reads") << 5 << QStringList{"ReadOnly"} << QStringList{};
    // The row changes only the title font's height, yet the name is expected too: an assigned font
    // is written whole. The column's own font stays out of the stream.
    QTest::newRow("title font") << 6 << QStringList{"Title.Font.Name", "Title.Font.Height"}
                                << QStringList{"Font.Name"};
}

void TestDBGridColumns::onlyAssignedValuesAreWritten()
{
    QFETCH(int, change);
    Fixture f;
    TQZDBGridColumns *columns = f.grid.Columns();
    columns->Clear();
    TQZColumn *column = columns->Add();
    column->SetFieldName(QStringLiteral("Code"));
    switch (change) {
    case 1: column->SetWidth(column->DefaultWidth()); break;
    case 2: column->Title()->SetCaption(QStringLiteral("Code")); break;
    case 3:
        f.grid.SetImeMode(TQZColumn::imChinese);
        f.grid.SetImeName(QStringLiteral("拼音"));
        f.grid.SetColor(Qt::yellow);
        // Unassigned values follow the grid.
        QCOMPARE(column->ImeMode(), TQZColumn::imChinese);
        QCOMPARE(column->ImeName(), "拼音");
        QCOMPARE(column->DisplayColor(), QColor(Qt::yellow));
        break;
    case 4:
        column->SetImeMode(TQZColumn::imOpen);
        column->SetImeName(QStringLiteral("五笔"));
        // The grid is changed after the column to show that a value set on the column is not
        // overridden by the grid.
        f.grid.SetImeMode(TQZColumn::imChinese);
        QCOMPARE(column->ImeMode(), TQZColumn::imOpen);
        break;
    case 5: column->SetReadOnly(column->ReadOnly()); break;
    case 6: column->Title()->Font()->SetHeight(-16); break;
    default: break;
    }
    const QByteArray bytes = f.save();
    QFETCH(QStringList, written);
    QFETCH(QStringList, notWritten);
    // Names are searched for with their length byte. Without it, Font.Name would also be found
    // inside Title.Font.Name, and Color inside Title.Color.
    for (const QString &name : written)
        QVERIFY2(bytes.contains(shortString(name.toLatin1())), qPrintable(name));
    for (const QString &name : notWritten)
        QVERIFY2(!bytes.contains(shortString(name.toLatin1())), qPrintable(name));
}

void TestDBGridColumns::roundTripKeepsAssignedValues()
{
    Fixture f;
    f.designTwoColumns();
    // The menu is a child of the grid but lives on the stack. Declared after the Fixture, it is
    // destroyed first and leaves its parent, which would otherwise try to delete it.
    QMenu menu(&f.grid);
    menu.setObjectName(QStringLiteral("pmCode"));
    TQZColumn *code = f.grid.Columns()->GetColumn(0);
    code->SetAlignment(TAlignment::taCenter);
    code->SetColor(clYellow);
    code->Font()->SetName(QStringLiteral("宋体"));
    code->Font()->SetHeight(-14);
    code->Font()->SetStyle(TFont::fsBold);
    code->Font()->SetCharset(TFontCharset{134});
    code->SetImeMode(TQZColumn::imChinese);
    code->SetReadOnly(true);
    code->GetPickList() << QStringLiteral("甲") << QStringLiteral("乙");
    code->SetButtonStyle(TQZColumn::cbsNone);
    code->SetDropDownRows(12);
    code->SetTabStop(false);
    code->SetIMEControl(true);
    code->SetFixedColumns(true);
    code->SetPopupMenu(&menu);
    code->Title()->SetAlignment(TAlignment::taRightJustify);
    code->Title()->SetColor(TColor(0x123456));
    const QByteArray bytes = f.save();
    // Enumerations, colours and character sets are stored by name, not by number; 134 becomes
    // GB2312_CHARSET.
    QVERIFY(bytes.contains("taCenter"));
    QVERIFY(bytes.contains("clYellow"));
    QVERIFY(bytes.contains("GB2312_CHARSET"));
    QVERIFY(bytes.contains("cbsNone"));
    QVERIFY(bytes.contains("PickList.Strings"));

    Fixture g;
    QMenu other(&g.grid);
    // The stream can only refer to a menu by name. This one has the same name under the second
    // grid, and the pointer comparison below shows that the loaded column found it there.
    other.setObjectName(QStringLiteral("pmCode"));
    g.load(bytes);
    QCOMPARE(g.grid.Columns()->State(), TQZDBGridColumns::csCustomized);
    TQZColumn *c = g.grid.Columns()->GetColumn(0);
    QCOMPARE(c->GetAlignment(), TAlignment::taCenter);
    QCOMPARE(c->Color(), clYellow);
    QCOMPARE(c->Font()->Height(), -14);
    QCOMPARE(c->Font()->Style(), TFont::TFontStyles(TFont::fsBold));
    QCOMPARE(c->Font()->Charset().value, 134);
    QCOMPARE(c->ImeMode(), TQZColumn::imChinese);
    QVERIFY(c->ReadOnly());
    QCOMPARE(c->PickList(), (QStringList{"甲", "乙"}));
    QCOMPARE(c->ButtonStyle(), TQZColumn::cbsNone);
    QCOMPARE(c->DropDownRows(), 12);
    QVERIFY(!c->TabStop());
    QVERIFY(c->IMEControl());
    QVERIFY(c->FixedColumns());
    QCOMPARE(c->PopupMenu(), &other);
    QCOMPARE(c->Title()->GetAlignment(), TAlignment::taRightJustify);
    QCOMPARE(c->Title()->Color(), TColor(0x123456));
    QCOMPARE(c->Title()->GetCaption(), "Code No");
    QCOMPARE(c->GetWidth(), 80);
    // The column is bound by field name to the second grid's data set, not to the one it was saved
    // from.
    QCOMPARE(c->GetField(), g.data.FieldByName("Code"));
}

void TestDBGridColumns::hiddenColumnComesBackHiddenWithItsWidth()
{
    Fixture f;
    f.designTwoColumns();
    // The file must now carry both the hidden state and the real width of 200, although GetWidth()
    // answers -1 from here on.
    f.grid.Columns()->GetColumn(1)->SetVisible(false);
    QCOMPARE(f.grid.Columns()->GetColumn(1)->GetWidth(), -1);
    const QByteArray bytes = f.save();
    QVERIFY(bytes.contains(prop("Visible", False)));
    Fixture g;
    g.load(bytes);
    TQZColumn *name = g.grid.Columns()->GetColumn(1);
    QVERIFY(!name->Visible());
    QCOMPARE(name->GetWidth(), -1);
    // Shown again, it has the width it was given, not the -1 of a hidden column.
    name->SetVisible(true);
    QCOMPARE(name->GetWidth(), 200);
}

void TestDBGridColumns::fileOrderWinsOverDesignOrder()
{
    Fixture f;
    f.designTwoColumns();
    // Brings Name in front of Code, so the saved order differs from the order the second grid is
    // designed with.
    f.grid.Columns()->Move(1, 0);
    const QByteArray bytes = f.save();
    Fixture g;
    g.designTwoColumns();
    g.load(bytes);
    QCOMPARE(g.fieldNames(), (QStringList{"Name", "Code"}));
    // Two columns and not four: loading replaces the designed columns and does not add to them.
    QCOMPARE(g.grid.VisibleColumns().size(), 2);
}

void TestDBGridColumns::longAndChineseCaptions()
{
    Fixture f;
    f.designTwoColumns();
    // 300 one-byte characters are too many for a one-byte length. 300 is 0x012C, stored low byte
    // first as 2C 01 00 00, which is the length searched for below.
    const QString longCaption(300, QLatin1Char('x'));
    f.grid.Columns()->GetColumn(0)->Title()->SetCaption(longCaption);
    f.grid.Columns()->GetColumn(1)->Title()->SetCaption(QStringLiteral("账套_名称"));
    const QByteArray bytes = f.save();
    // Over 255 bytes: a long string (tag 12, four-byte length).
    QVERIFY(bytes.contains(shortString("Title.Caption") + "\x0c" + QByteArray("\x2c\x01\x00\x00", 4)));
    Fixture g;
    g.load(bytes);
    QCOMPARE(g.grid.Columns()->GetColumn(0)->Title()->GetCaption(), longCaption);
    QCOMPARE(g.grid.Columns()->GetColumn(1)->Title()->GetCaption(), "账套_名称");
}

void TestDBGridColumns::ellipsisGlyphFollowsFieldType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("glyph");
    QTest::newRow("date and time") << "Stamp" << "QZDATEBMP";
    QTest::newRow("memo") << "Memo" << "QZMEMOBMP";
    QTest::newRow("text") << "Code" << "QZBUTTONBMP";
    QTest::newRow("unbound") << "" << "";
}

void TestDBGridColumns::ellipsisGlyphFollowsFieldType()
{
    QFETCH(QString, field);
    QFETCH(QString, glyph);
    Fixture f;
    // Added behind the four default columns, so it is the last one, which is why it is looked up
    // by Count() - 1 after loading.
    TQZColumn *column = f.grid.Columns()->Add();
    column->SetFieldName(field);
    column->SetButtonStyle(TQZColumn::cbsEllipsis);
    if (glyph.isEmpty()) {
        // Without a field there is no type to choose a picture by, so the glyph stays empty and
        // the rest of the test does not apply.
        QVERIFY(column->Glyph()->Empty());
        return;
    }
    // Two missing pictures would compare equal, so the expected one must first be shown to exist.
    QVERIFY(!LoadGridBitmap(glyph).isNull());
    QCOMPARE(column->Glyph()->Image(), LoadGridBitmap(glyph));
    // The grid's own picture is not written; it comes back from the style.
    QVERIFY(!f.save().contains("Glyph.Data"));
    // A picture of the user's is.
    QImage own(8, 8, QImage::Format_RGB32);
    own.fill(Qt::red);
    column->Glyph()->SetImage(own);
    const QByteArray bytes = f.save();
    QVERIFY(bytes.contains("Glyph.Data"));
    Fixture g;
    g.load(bytes);
    const QImage back = g.grid.Columns()->GetColumn(g.grid.Columns()->Count() - 1)->Glyph()->Image();
    // Size and one pixel are enough to show that the user's picture, and not the grid's own, came
    // back.
    QCOMPARE(back.size(), QSize(8, 8));
    QCOMPARE(back.pixelColor(3, 3), QColor(Qt::red));
}

void TestDBGridColumns::damagedStreamLeavesColumns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A valid stream of the two designed columns, from which the shortened rows are cut.
    const QByteArray good =
        wrapperOf(plainColumn("Code", "Code No", int8(80)) + plainColumn("Name", "Item name", int16(200)));
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut in the middle") << good.left(good.size() / 2);
    // The missing byte is the one that ends the list of child components; all column data is still
    // there, but the stream must be refused.
    QTest::newRow("last byte missing") << good.chopped(1);
    QTest::newRow("not a component stream") << QByteArray("[Server]\nName=x\n");
    // Well formed to its last byte, so only the check of the class name can refuse it.
    QTest::newRow("another class") << ("TPF0" + shortString("TQZRctStr") + shortString("") + '\x00' + '\x00');
    // A valid FieldName comes before the unknown name, so a loader that applied properties as it
    // read them would already have changed the columns.
    QTest::newRow("unknown property")
        << wrapperOf('\x01' + prop("FieldName", text("Code")) + prop("Colour", int8(1)) + '\x00');
    // The length bytes FF FF FF 7F mean 2147483647, far more than the stream holds. It has to fail
    // as a StreamError like the other rows.
    QTest::newRow("length past the end")
        << wrapperOf('\x01' + prop("FieldName", QByteArray("\x0c\xff\xff\xff\x7f", 5)) + '\x00');
}

void TestDBGridColumns::damagedStreamLeavesColumns()
{
    QFETCH(QByteArray, bytes);
    Fixture f;
    f.designTwoColumns();
    // Hiding a column gives the layout a state that differs from the plain design, so a loader
    // that rebuilt the columns carelessly would show up.
    f.grid.Columns()->GetColumn(1)->SetVisible(false);
    const QByteArray before = f.save();
    QVERIFY_THROWS_EXCEPTION(StreamError, f.load(bytes));
    // Loading is all or nothing: after the exception the columns save to the very bytes they gave
    // before.
    QCOMPARE(f.save(), before);
    QCOMPARE(f.fieldNames(), (QStringList{"Code", "Name"}));
}

void TestDBGridColumns::layoutFileName_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "选择车型" << "dbgSelect" << "选择车型dbgSelect.dbg";
    // A slash would be taken as a folder separator, so each one becomes an underscore.
    QTest::newRow("slash in the caption") << "进/销/存" << "dbgList" << "进_销_存dbgList.dbg";
    QTest::newRow("empty caption") << "" << "dbgList" << "dbgList.dbg";
}

void TestDBGridColumns::layoutFileName()
{
    QFETCH(QString, caption);
    QFETCH(QString, grid);
    qz::test::TempAppDir dir;
    const QString path = GridLayoutFileName(caption, grid);
    // The file lies directly in the program folder, with no subfolder made from the caption.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QTEST(QFileInfo(path).fileName(), "name");
    // A caption too long for a file name is shortened, the grid name kept.
    const QString longName = QFileInfo(GridLayoutFileName(QString(200, QChar(0x8F66)), grid)).fileName();
    QVERIFY(longName.toUtf8().size() <= 255);
    QVERIFY(longName.endsWith(grid + ".dbg"));
}

void TestDBGridColumns::layoutFileRoundTrip()
{
    qz::test::TempAppDir dir;
    ScriptedMessages messages;
    Fixture f;
    f.designTwoColumns();
    // Differs from the 80 that the second grid is designed with, so finding 99 there proves that
    // the file was read.
    f.grid.Columns()->GetColumn(0)->SetWidth(99);
    QVERIFY(SaveGridLayout(&f.grid, QStringLiteral("进/销")));
    QVERIFY(QFileInfo::exists(dir.file("进_销dbgSelect.dbg")));
    Fixture g;
    g.designTwoColumns();
    QVERIFY(LoadGridLayout(&g.grid, QStringLiteral("进/销")));
    QCOMPARE(g.grid.Columns()->GetColumn(0)->GetWidth(), 99);
    // No file: nothing read, nothing said.
    QVERIFY(!LoadGridLayout(&g.grid, QStringLiteral("其他")));
    QVERIFY(messages.requests().isEmpty());
}

void TestDBGridColumns::damagedLayoutFileKeepsDesignedLayout()
{
    qz::test::TempAppDir dir;
    ScriptedMessages messages;
    Fixture f;
    f.designTwoColumns();
    const QByteArray designed = f.save();
    QByteArray damaged = designed;
    // Index 30 is the last letter of the property name Columns: 4 signature bytes, 18 for the
    // class name, 1 for the empty name, then 8 for this name, ending at 30. The wrapper thus has
    // an unknown property, and five bytes are also cut from the end.
    damaged[30] = '\x7f';
    dir.write(QStringLiteral("选择车型dbgSelect.dbg"), damaged.left(damaged.size() - 5));
    // Unlike LoadFromStream(), which throws, this reports failure by returning false and showing
    // one message that names the file.
    QVERIFY(!LoadGridLayout(&f.grid, QStringLiteral("选择车型")));
    QCOMPARE(f.save(), designed);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.last().caption, "提示");
    QVERIFY(messages.last().text.contains("未能读入"));
    QVERIFY(messages.last().text.contains("选择车型dbgSelect.dbg"));
    // Closing the window writes a sound file over the damaged one.
    QVERIFY(SaveGridLayout(&f.grid, QStringLiteral("选择车型")));
    QVERIFY(LoadGridLayout(&f.grid, QStringLiteral("选择车型")));
}

void TestDBGridColumns::unwritableFolderIsReported()
{
    qz::test::TempAppDir dir;
    ScriptedMessages messages;
    // The program folder is a file: nothing can be created in it.
    dir.write(QStringLiteral("notafolder"), "x");
    // Points the program folder at that plain file, so the path of the layout file runs through
    // something that is not a folder.
    qputenv("QZ_APP_DIR", dir.file(QStringLiteral("notafolder")).toLocal8Bit());
    Fixture f;
    f.designTwoColumns();
    // A failed save is likewise reported by false and a single message; no exception reaches the
    // caller.
    QVERIFY(!SaveGridLayout(&f.grid, QStringLiteral("列表")));
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(messages.last().text.contains("未能保存"));
    // The variable belongs to the whole process, so it is pointed back at the temporary folder
    // before the test ends.
    qputenv("QZ_APP_DIR", dir.path().toLocal8Bit());
}

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDBGridColumns)
#include "tst_dbgridcolumns.moc"
