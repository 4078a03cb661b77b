// The grid printer's exports: the text file with box-drawing borders
// (junctions, corners, Chinese cells, a cut that never splits a character,
// an old longer file replaced whole, a failed write leaving it) and the
// rich-text file (pages per span page, title rows, GBK text).
#include "ReportTestData.h"
#include "framework/print/GridPrint.h"
#include "framework/print/GridRtfExport.h"
#include "framework/print/GridTextExport.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

std::unique_ptr<TQzMemTable> twoByTwo()
{
    return table({{"Code", TFieldType::ftString, 6}, {"Name", TFieldType::ftString, 20}},
                 {{"A1", QStringLiteral("洗车")}, {"B22", QStringLiteral("打蜡抛光")}});
}

// Describes the first widths.size() of the three columns, so at most three widths may be passed.
// The data set stays owned by the caller and has to outlive the source and the reports made from
// it.
GridPrintSource source(TDataSet *ds, const QList<int> &widths)
{
    GridPrintSource s;
    s.data = ds;
    s.fromGrid = true;
    const QStringList fields = {"Code", "Name", "Amount"};
    const QStringList titles = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("金额")};
    for (int i = 0; i < widths.size(); ++i) {
        GridPrintColumn c;
        c.field = fields[i];
        c.caption = titles[i];
        c.width = widths[i];
        s.gridColumns << c;
    }
    return s;
}

// Runs the whole path from grid to file: build the report in its text export form, prepare the
// pages, write them, and read the file back as UTF-8. A failed build returns an empty text and a
// failed write returns its error message, so the caller's comparison fails and shows the reason.
QString exportText(const GridPrintSettings &s, const GridPrintSource &src, const QString &file)
{
    GridReport g(s, src, true);
    if (!g.build())
        return {};
    const ReportDocument doc = g.engine().prepare();
    QString error;
    if (!writeReportText(doc, file, &error, s.DataFont, s.Page.LeftMargin))
        return error;
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestGridExports : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test, so the substitutes are in place before any
    // report is laid out.
    void initTestCase() { ensureReportFontSubstitutes(); }
    void textTableOfTwoByTwo();
    void textReplacesALongerFile();
    void textFileErrors();
    void blockCutNeverSplitsACharacter_data();
    void blockCutNeverSplitsACharacter();
    void rtfPagesPerSpanPage();
    void rtfTextInGbk();
    void rtfPaper_data();
    void rtfPaper();
};

void TestGridExports::textTableOfTwoByTwo()
{
    auto t = twoByTwo();
    GridPrintSettings s;
    // The expected text ends with the table and two blank lines, so the grid's foot lines are
    // emptied.
    s.GridFootExpr.clear();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.txt"));
    const QString text = exportText(s, source(t.get(), {60, 120}), file);
    // Columns as GBK counts them: box characters and Chinese take two.
    const QString expected = QStringLiteral("┌───┬────────┐\r\n"
                                            "│编号  │名称            │\r\n"
                                            "├───┼────────┤\r\n"
                                            "│A1    │洗车            │\r\n"
                                            "├───┼────────┤\r\n"
                                            "│B22   │打蜡抛光        │\r\n"
                                            "└───┴────────┘\r\n"
                                            " \r\n \r\n");
    // The end of the text is compared because other lines may be printed above the table.
    QVERIFY2(text.endsWith(expected), qPrintable(QStringLiteral("\n") + text));
    // Blocks are first drawn with plain '-' and '|', as blockLines returns them. None may be left
    // in the file once the borders are joined into box characters.
    QVERIFY(!text.contains(QLatin1Char('-')));
    QVERIFY(!text.contains(QLatin1Char('|')));
}

void TestGridExports::textReplacesALongerFile()
{
    auto t = twoByTwo();
    GridPrintSettings s;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.txt"));
    {
        // The inner block closes the old file before the export opens it, so its 100000 bytes are
        // on disk by then.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'z'));
    }
    const QString text = exportText(s, source(t.get(), {60, 120}), file);
    QVERIFY(text.contains(QStringLiteral("打蜡抛光")));
    QVERIFY(!text.contains(QLatin1Char('z')));
    // Export text alone could also be found in a file that was overwritten only in part; the small
    // size shows that the old tail is gone.
    QVERIFY(text.size() < 2000);
}

void TestGridExports::textFileErrors()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/a.txt"));
    TsQRAsciiExportFilter f(missing, ReportFontDef());
    QString error;
    // A path whose folder does not exist fails when the file is created, and the message says so;
    // the folder case below fails at opening and has another message.
    QVERIFY(!f.start(&error));
    QCOMPARE(error, QStringLiteral("生成文件:") + missing + QStringLiteral("出错！"));

    // A name that is taken by a folder cannot be opened.
    const QString folder = dir.filePath(QStringLiteral("taken"));
    QVERIFY(QDir().mkdir(folder));
    TsQRAsciiExportFilter g(folder, ReportFontDef());
    QVERIFY(!g.start(&error));
    QCOMPARE(error, QStringLiteral("打开文件:") + folder + QStringLiteral("出错！"));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestGridExports::blockCutNeverSplitsACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("line");
    // Width 8: borders take 2 + 2, inner 6 columns.
    QTest::newRow("fits") << "ab" << 8 << "|\uFFFFab    |\uFFFF";
    QTest::newRow("chinese cut whole") << "洗车打蜡" << 8 << "|\uFFFF洗\uFFFF车\uFFFF打\uFFFF|\uFFFF";
    // a, 洗 and 车 use five of the six columns. 打 needs two, so the last column is filled with a
    // blank instead of half a character.
    QTest::newRow("odd room") << "a洗车打蜡" << 8 << "|\uFFFFa洗\uFFFF车\uFFFF |\uFFFF";
    QTest::newRow("money sign gets room") << "￥5" << 10 << "|\uFFFF￥\uFFFF5     |\uFFFF";
}

void TestGridExports::blockCutNeverSplitsACharacter()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    ReportTextBlock b;
    b.lines = {text};
    // There is no top border, so the result is two lines: the text and the bottom rule.
    b.frame.left = b.frame.right = b.frame.bottom = true;
    const QStringList lines = TsQRAsciiExportFilter::blockLines(b, width);
    QCOMPARE(lines.size(), 2);
    QTEST(lines[0], "line");
    // The lines are two columns longer than the width passed in, for width 8 that is 2 + 6 + 2 =
    // 10, and the rule has to cover them fully.
    QCOMPARE(lines[1], QString(width + 2, QLatin1Char('-')));
}

void TestGridExports::rtfPagesPerSpanPage()
{
    QList<QVariantList> data;
    for (int i = 1; i <= 25; ++i)
        data << QVariantList{QStringLiteral("R%1").arg(i), QStringLiteral("行%1").arg(i),
                             QVariant::fromValue(*Money::parse("10.30"))};
    auto t = table({{"Code", TFieldType::ftString, 6}, {"Name", TFieldType::ftString, 20},
                    {"Amount", TFieldType::ftCurrency}},
                   data);
    GridRtfInput in;
    // 25 records at ten to a page make three pages, and the columns need two span pages, which
    // gives the six pages counted below.
    in.settings.RowsPerPage = 10;
    in.settings.FixedCols = 1;
    in.settings.PageTitle1 = QStringLiteral("清单");
    in.data = t.get();
    in.columns = source(t.get(), {60, 500, 400}).gridColumns; // two span pages on A4
    in.fontFamilies = {QStringLiteral("宋体")};
    const QByteArray rtf = gridRtf(in);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052\\deftab720"));
    QVERIFY(rtf.contains("\\paperh16838\\paperw11906\\psz9"));
    QVERIFY(rtf.trimmed().endsWith("}"));
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QByteArray title = gbk->fromUnicode(QStringLiteral("编号"));
    // Two span pages of three pages each; every page opens with the title row.
    QCOMPARE(rtf.count("{\\page}"), 6);
    QCOMPARE(rtf.count(title), 6);
    qsizetype from = 0;
    for (int p = 0; p < 6; ++p) {
        const qsizetype end = rtf.indexOf("{\\page}", from);
        const QByteArray page = rtf.mid(from, end - from);
        // The first column is fixed, so the R codes appear on both span pages, and the title has
        // to come before the first of them.
        QVERIFY(page.indexOf(title) < page.indexOf("\\intbl R") || !page.contains("\\intbl R"));
        // One title row plus the records: ten on a full page and five on the third page of each
        // span (p = 2 and 5). The last page is not filled up with blank rows here.
        QCOMPARE(page.count("\\row"), 1 + (p % 3 == 2 ? 5 : 10));
        // 7 is the length of "{\page}", so the next search starts behind the mark just found.
        from = end + 7;
    }
    // The export reads all records once per span page and still leaves the data set on its first
    // record.
    QCOMPARE(t->RecNo(), 1);

    // Only a grid's open data set is exported.
    QTemporaryDir dir;
    GridRtfInput none;
    // Without a data set the call fails before a file is created, and the caller may pass no error
    // text.
    QVERIFY(!writeGridRtf(none, dir.filePath(QStringLiteral("a.rtf")), nullptr));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.rtf"))));
}

void TestGridExports::rtfTextInGbk()
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // Braces and the backslash are RTF syntax and get a backslash in front; the Chinese character
    // is written as its plain GBK bytes.
    QCOMPARE(rtfText(QStringLiteral("a{b}\\洗")), QByteArray("a\\{b\\}\\\\") + gbk->fromUnicode(QStringLiteral("洗")));
    // A character GBK lacks is written as a Unicode escape.
    QCOMPARE(rtfText(QString(QChar(0x0E01))), QByteArray("\\u3585?"));
}

void TestGridExports::rtfPaper_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QByteArray>("expected");
    // The measures are in twips, 1440 to the inch: 297 mm / 25.4 × 1440 = 16838 and 210 mm gives
    // 11906.
    QTest::newRow("A4") << int(TPGPage::A4) << false << QByteArray("\\paperh16838\\paperw11906\\psz9");
    QTest::newRow("default prints as A4") << int(TPGPage::Default) << false
                                          << QByteArray("\\paperh16838\\paperw11906\\psz9");
    // Height and width stay those of the upright sheet (210 mm and 148 mm), and the turn is told
    // by the separate \landscape word checked at the end of the test.
    QTest::newRow("A5 landscape") << int(TPGPage::A5) << true << QByteArray("\\paperh11906\\paperw8391\\psz11");
}

void TestGridExports::rtfPaper()
{
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    auto t = twoByTwo();
    GridRtfInput in;
    in.settings.Page.SetPaperSize(TPGPage::TPaperSize(paper));
    if (landscape)
        in.settings.Page.SetOrientation(QPageLayout::Landscape);
    in.data = t.get();
    in.columns = source(t.get(), {60, 120}).gridColumns;
    in.fontFamilies = {QStringLiteral("宋体")};
    const QByteArray rtf = gridRtf(in);
    QFETCH(QByteArray, expected);
    // The line end belongs to the search, so that \psz9 cannot match the beginning of a longer
    // number.
    QVERIFY2(rtf.contains(expected + "\r\n"), rtf.left(300).constData());
    QCOMPARE(rtf.contains("\\landscape"), landscape);
}

QTEST_MAIN(TestGridExports)
#include "tst_gridexports.moc"
