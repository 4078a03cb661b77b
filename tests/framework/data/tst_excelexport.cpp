/*
 * Writes a small in-memory table to an .xlsx file in a temporary directory and checks what a
 * spreadsheet program would find there. The written file is read back along two paths:
 * importsource::readXlsxSheet gives the cell texts, and readWorkbook parses the package's XML for
 * number formats, fonts, fills, borders and widths. sample() supplies the records and
 * SampleColumns the exported columns, so the expected row and cell numbers in the tests depend on
 * both. The helper functions for column names and palette colours are checked directly, without a
 * file.
 */
#include "framework/data/QzExcelWriter.h"
#include "framework/data/QzImportSources.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/Money.h"
#include "tests/framework/data/DocxTestReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

namespace {

// What a spreadsheet shows of one cell's style.
struct CellStyle {
    QString numFmt;
    bool bold = false;
    double size = 0;
    QString fill;      // RRGGBB of a solid fill, "" for none
    QString fontColour; // RRGGBB, "" for the default
    bool bordered = false;
    QString type;       // the cell's t attribute ("inlineStr" text, "" number)
    bool formula = false;
};

// The styles of the first sheet's cells by reference, and the column widths.
struct Workbook {
    QMap<QString, CellStyle> cells;
    QMap<int, double> widths; // 1-based column
};

// Keeps the last six digits, so an ARGB value such as FFC0C0C0 becomes C0C0C0. A missing attribute
// gives "", which CellStyle reads as no fill or default colour.
QString rgb(QXmlStreamReader &r)
{
    return r.attributes().value(QLatin1String("rgb")).toString().right(6);
}

// Parses the styles before the sheet, because a cell carries just an index into cellXfs, whose
// entries in turn index the fonts, fills and borders. The lists are filled in document order, so a
// position in a list is the index the file uses.
Workbook readWorkbook(const QString &fileName)
{
    QFile f(fileName);
    f.open(QIODevice::ReadOnly);
    const QMap<QString, QByteArray> zip = test::unzip(f.readAll());
    // Built-in formats have no numFmt element in the file, so they are entered here; the parsed
    // elements add the custom ones.
    QMap<int, QString> numFmts{{0, "General"}, {49, "@"}, {14, "m/d/yyyy"}};
    struct Font {
        bool bold = false;
        double size = 0;
        QString colour;
    };
    QList<Font> fonts;
    QStringList fills;
    QList<bool> borders;
    // One cellXfs entry: a number format id, which is a key of numFmts, and three positions in the
    // lists above.
    struct Xf {
        int numFmt, font, fill, border;
    };
    QList<Xf> xfs;
    QXmlStreamReader r(zip.value("xl/styles.xml"));
    // The last style section entered. It keeps the xf elements of cellStyleXfs out of xfs, where
    // they would shift all the indexes, and border colours out of the fonts.
    QString section;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringView n = r.name();
        auto attr = [&](const char *a) { return r.attributes().value(QLatin1String(a)).toString(); };
        if (n == u"numFmt")
            numFmts[attr("numFmtId").toInt()] = attr("formatCode");
        else if (n == u"fonts" || n == u"fills" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs")
            section = n.toString();
        else if (section == "fonts" && n == u"font")
            fonts.append(Font{});
        else if (section == "fonts" && n == u"b")
            fonts.last().bold = true;
        else if (section == "fonts" && n == u"sz")
            fonts.last().size = attr("val").toDouble();
        else if (section == "fonts" && n == u"color")
            fonts.last().colour = rgb(r);
        else if (section == "fills" && n == u"fill")
            fills.append(QString());
        else if (section == "fills" && n == u"fgColor")
            fills.last() = rgb(r);
        else if (section == "borders" && n == u"border")
            borders.append(false);
        else if (section == "borders" && n == u"left")
            borders.last() = attr("style") == "thin";
        else if (section == "cellXfs" && n == u"xf")
            xfs.append(Xf{attr("numFmtId").toInt(), attr("fontId").toInt(), attr("fillId").toInt(),
                        attr("borderId").toInt()});
    }
    Workbook wb;
    QXmlStreamReader s(zip.value("xl/worksheets/sheet1.xml"));
    QString ref;
    while (!s.atEnd()) {
        s.readNext();
        if (!s.isStartElement())
            continue;
        auto attr = [&](const char *a) { return s.attributes().value(QLatin1String(a)).toString(); };
        if (s.name() == u"col") {
            // One col element can cover a run of columns: min 2 and max 3 set the width of both.
            for (int c = attr("min").toInt(); c <= attr("max").toInt(); ++c)
                wb.widths[c] = attr("width").toDouble();
        } else if (s.name() == u"c") {
            ref = attr("r");
            // A cell without an s attribute reads as 0 and so takes the first cellXfs entry, which
            // is the format's default.
            const Xf x = xfs.value(attr("s").toInt());
            const Font font = fonts.value(x.font);
            // Explicit black is reported like no colour at all, so a test need not care which of
            // the two was written.
            wb.cells[ref] = CellStyle{numFmts.value(x.numFmt), font.bold, font.size, fills.value(x.fill),
                                      font.colour == "000000" ? QString() : font.colour,
                                      borders.value(x.border), attr("t"), false};
        } else if (s.name() == u"f") {
            // The f element lies inside its c element, so ref still names the cell it belongs to.
            wb.cells[ref].formula = true;
        }
    }
    return wb;
}

// Three records that differ in what matters for the export: a plain one, one with a formula-like
// text and an empty date, and one with a leap day. VostrelID (0, 3, 4) is not in SampleColumns; it
// shows up only through the row's style.
std::unique_ptr<TQzMemTable> sample()
{
    auto t = std::make_unique<TQzMemTable>();
    t->FieldDefs().Add("Code", TFieldType::ftString, 10);
    t->FieldDefs().Add("Amount", TFieldType::ftCurrency);
    t->FieldDefs().Add("Day", TFieldType::ftDate);
    t->FieldDefs().Add("VostrelID", TFieldType::ftInteger);
    t->CreateTable();
    t->Open();
    t->AppendRecord({"A", QVariant::fromValue(*Money::parse("10.30")), QDate(2024, 1, 5), 0});
    t->AppendRecord({"=1+1", QVariant::fromValue(*Money::parse("5.10")), QVariant(), 3});
    t->AppendRecord({"C", QVariant::fromValue(*Money::parse("1234.5")), QDate(2024, 2, 29), 4});
    t->First();
    return t;
}

const QList<TQZExcelColumn> SampleColumns = {{"Code", "编码", 60}, {"Amount", "金额", 100}, {"Day", "日期", 13}};

} // namespace

class TestExcelExport : public QObject {
    Q_OBJECT

private slots:
    void columnNames_data();
    void columnNames();
    void palette();
    void valuesAndStyles();
    void titleAndFootnote();
    void noColumnIsRefused();
};

// The names count in base 26 without a zero digit: 156 = 5 * 26 + 26 gives EZ, 157 = 6 * 26 + 1
// gives FA, and 703 = 676 + 26 + 1 gives AAA. Outside 1 to 16384 the name is empty.
void TestExcelExport::columnNames_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("26") << 26 << "Z";
    QTest::newRow("27") << 27 << "AA";
    QTest::newRow("52") << 52 << "AZ";
    QTest::newRow("53") << 53 << "BA";
    QTest::newRow("156") << 156 << "EZ";
    QTest::newRow("157 past the old limit") << 157 << "FA";
    QTest::newRow("702") << 702 << "ZZ";
    QTest::newRow("703") << 703 << "AAA";
    QTest::newRow("16384") << 16384 << "XFD";
    QTest::newRow("16385") << 16385 << "";
    QTest::newRow("0") << 0 << "";
}

void TestExcelExport::columnNames()
{
    QFETCH(int, n);
    QFETCH(QString, name);
    QCOMPARE(ExcelColumnName(n), name);
}

void TestExcelExport::palette()
{
    // These three return as RRGGBB texts in valuesAndStyles: the heading fill, the tan fill and
    // the blue letters. Index 57 has no colour and gives 0.
    QCOMPARE(ExcelPaletteColour(15), 0xC0C0C0u);
    QCOMPARE(ExcelPaletteColour(40), 0xFFCC99u);
    QCOMPARE(ExcelPaletteColour(5), 0x0000FFu);
    QCOMPARE(ExcelPaletteColour(57), 0u);
}

void TestExcelExport::valuesAndStyles()
{
    QTemporaryDir dir;
    auto t = sample();
    // Leaves the first record, so the check after the export notices a writer that merely ends on
    // the first or last one.
    t->Next();
    const QString file = dir.filePath("out.xlsx");
    WriteDataSetToXlsx(t.get(), SampleColumns, file);
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("=1+1")); // back on its record

    const importsource::SheetCells cells = importsource::readXlsxSheet(file, 10, 10);
    QCOMPARE(cells.text(1, 1), QStringLiteral("编码"));
    QCOMPARE(cells.text(1, 3), QStringLiteral("日期"));
    QCOMPARE(cells.text(2, 1), QStringLiteral("A"));
    // The stored number has no trailing zero; the two decimals come from the cell's number format,
    // checked below.
    QCOMPARE(cells.text(2, 2), QStringLiteral("10.3"));
    QCOMPARE(cells.text(2, 3), QStringLiteral("2024-01-05"));
    QCOMPARE(cells.text(3, 1), QStringLiteral("=1+1"));
    QCOMPARE(cells.text(3, 3), QString());
    QCOMPARE(cells.text(4, 2), QStringLiteral("1234.5"));
    QCOMPARE(cells.text(5, 1), QString());

    const Workbook wb = readWorkbook(file);
    // The sheet's first cell has 12 points, while the heading beside it has 11.
    const CellStyle a1 = wb.cells.value("A1");
    QVERIFY(a1.bold);
    QCOMPARE(a1.size, 12.0);
    QCOMPARE(a1.fill, QStringLiteral("C0C0C0"));
    QVERIFY(a1.bordered);
    QCOMPARE(wb.cells.value("B1").size, 11.0);
    QCOMPARE(wb.cells.value("B1").fill, QStringLiteral("C0C0C0"));

    QCOMPARE(wb.cells.value("A2").numFmt, QStringLiteral("@"));
    QCOMPARE(wb.cells.value("B2").numFmt, QStringLiteral("#,##0.00_ "));
    QCOMPARE(wb.cells.value("B2").type, QString()); // a number
    QCOMPARE(wb.cells.value("C2").numFmt, QStringLiteral("yyyy-mm-dd"));
    QCOMPARE(wb.cells.value("C2").type, QString()); // a date number
    QVERIFY(!wb.cells.value("A2").bold);
    QCOMPARE(wb.cells.value("A2").fill, QString());
    QVERIFY(wb.cells.value("C4").bordered);

    // "=1+1" is a text, never a formula.
    QCOMPARE(wb.cells.value("A3").type, QStringLiteral("inlineStr"));
    QVERIFY(!wb.cells.value("A3").formula);
    // VostrelID 3: bold, tan fill, blue letters; 4: bold only.
    QVERIFY(wb.cells.value("B3").bold);
    QCOMPARE(wb.cells.value("B3").fill, QStringLiteral("FFCC99"));
    QCOMPARE(wb.cells.value("B3").fontColour, QStringLiteral("0000FF"));
    QVERIFY(wb.cells.contains("C3")); // the empty date keeps its border
    QVERIFY(wb.cells.value("C3").bordered);
    QVERIFY(wb.cells.value("A4").bold);
    QCOMPARE(wb.cells.value("A4").fill, QString());
    QCOMPARE(wb.cells.value("A4").fontColour, QString());

    // Widths: pixels / 6.
    QCOMPARE(int(wb.widths.value(1)), 10);
    // 100 / 6 is 16.67 and 13 / 6 is 2.17; the int cast drops the fraction.
    QCOMPARE(int(wb.widths.value(2)), 16);
    QCOMPARE(int(wb.widths.value(3)), 2);
}

void TestExcelExport::titleAndFootnote()
{
    QTemporaryDir dir;
    auto t = sample();
    const QString file = dir.filePath("out.xlsx");
    // A title takes row 1 and pushes the headings to row 2 and the data to rows 3 to 5, so the
    // footnote lands in row 6.
    WriteDataSetToXlsx(t.get(), SampleColumns, file, QStringLiteral("月报"), QStringLiteral("制表人:张三"));
    const importsource::SheetCells cells = importsource::readXlsxSheet(file, 10, 10);
    QCOMPARE(cells.text(1, 1), QStringLiteral("月报"));
    QCOMPARE(cells.text(2, 1), QStringLiteral("编码"));
    QCOMPARE(cells.text(5, 1), QStringLiteral("C"));
    QCOMPARE(cells.text(6, 1), QStringLiteral("制表人:张三"));
    const Workbook wb = readWorkbook(file);
    QCOMPARE(wb.cells.value("A1").size, 12.0);
    QCOMPARE(wb.cells.value("A2").fill, QStringLiteral("C0C0C0"));
    QVERIFY(!wb.cells.value("A6").bordered);
}

void TestExcelExport::noColumnIsRefused()
{
    QTemporaryDir dir;
    auto t = sample();
    try {
        WriteDataSetToXlsx(t.get(), {}, dir.filePath("out.xlsx"));
        QFAIL("no error");
    } catch (const EExcelExportError &e) {
        QCOMPARE(e.message(), QString::fromUtf16(NoVisibleColumnText));
    }
    // The refusal has to come before anything is written; listing hidden files too would reveal a
    // temporary one left behind.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
