// The grid printer's build: expression lines, page setup, panel text,
// column layouts, span pages, landscape switch, filler rows, page totals,
// the page-count pass and the span rules of the page functions, read from
// the display lists, an image and a PDF.
#include "ReportTestData.h"
#include "framework/print/GridPrint.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

// Makes n records with codes C001, C002 and so on. Odd records cost 5.10 and even ones 5.20, so
// any ten neighbours add up to 51.5. The codes have a fixed length, which lets the tests find data
// cells by pattern, and n = 0 gives an open but empty table.
std::unique_ptr<TQzMemTable> rows(int n)
{
    QList<QVariantList> data;
    for (int i = 1; i <= n; ++i)
        data << QVariantList{QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("名称%1").arg(i),
                             QVariant::fromValue(*Money::parse(i % 2 ? "5.10" : "5.20"))};
    return table({{"Code", TFieldType::ftString, 6}, {"Name", TFieldType::ftString, 20},
                  {"Amount", TFieldType::ftCurrency}},
                 data);
}

GridPrintColumn col(const QString &field, const QString &caption, int width)
{
    GridPrintColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

// Columns as a grid shows them: widths in pixels.
GridPrintSource gridSource(TDataSet *ds, const QList<int> &widths)
{
    GridPrintSource s;
    s.data = ds;
    s.fromGrid = true;
    // The three fields repeat when more widths are given, so a grid can be made as wide as a test
    // needs. The captions are numbered through instead, and tell columns of the same field apart
    // on the page.
    const QStringList fields = {"Code", "Name", "Amount"};
    for (int i = 0; i < widths.size(); ++i)
        s.gridColumns << col(fields[i % 3], QStringLiteral("标题%1").arg(i + 1), widths[i]);
    return s;
}

QString pageText(const ReportDocument &doc, int page)
{
    return pageLines(doc, page).join(QLatin1Char('\n'));
}

// Counts the lines in which the pattern is found anywhere; a pattern for whole cells has to carry
// its own ^ and $.
int countOf(const QStringList &lines, const QRegularExpression &re)
{
    int n = 0;
    for (const QString &l : lines)
        if (re.match(l).hasMatch())
            ++n;
    return n;
}

} // namespace

class TestGridPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ensureReportFontSubstitutes(); }
    void splitExpressionLine_data();
    void splitExpressionLine();
    void pageSetup();
    void panelText();
    void columnsLayout_data();
    void columnsLayout();
    void narrowGridOneSpanPage();
    void wideGridLandscapeThenSecondSpan();
    void spanPagesOffDropsColumns();
    void fillerRowsCompleteTheLastPage();
    void pageCountPassForAnyPagecountCall_data();
    void pageCountPassForAnyPagecountCall();
    void nothingToPrint();
    void totalsMergeEqualNeighbours();
    void masterRecordsStartPages();
    void groupsWithTitlesAndTotals();
    void titleGroupCaptions();
    void pdfOfTwoSpanPages();
    void countersBelongToTheirReport();
    void pageTotalsOnEachPage();
};

void TestGridPrint::splitExpressionLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("right");
    // The markers << || >> send the text after them to the left, centre and right part; blanks
    // around a part are dropped.
    QTest::newRow("three parts") << " <<'L' || 'C' >> 'R' " << "'L'" << "'C'" << "'R'";
    // A second part for the same place replaces the first one, they are not joined.
    QTest::newRow("later marker wins") << "<<'a'<<'b'" << "'b'" << "" << "";
    QTest::newRow("no marker goes left") << "'x'+PAGENUM" << "'x'+PAGENUM" << "" << "";
    QTest::newRow("text before a marker") << "'a'>>'r'" << "'a'" << "" << "'r'";
    // A line with nothing in it yields the expression ' ', a quoted blank, and not an empty text,
    // so there is still an expression to evaluate.
    QTest::newRow("empty") << "   " << "' '" << "" << "";
    QTest::newRow("only markers") << "<<||>>" << "' '" << "" << "";
}

void TestGridPrint::splitExpressionLine()
{
    QFETCH(QString, line);
    const ExpressionLineParts p = SplitExpressionLine(line);
    QTEST(p.left, "left");
    QTEST(p.centre, "centre");
    QTEST(p.right, "right");
}

void TestGridPrint::pageSetup()
{
    TPGPage page;
    // A new page is upright A4, measured in millimetres.
    QCOMPARE(page.Width(), 210.0);
    QCOMPARE(page.Length(), 297.0);
    page.SetWidth(100); // not Custom: ignored
    QCOMPARE(page.Width(), 210.0);
    page.SetOrientation(QPageLayout::Landscape);
    QCOMPARE(page.Width(), 297.0);
    QCOMPARE(page.Length(), 210.0);
    page.SetPaperSize(TPGPage::A5);
    // The orientation outlives a change of paper: A5 comes out lying, 210 by 148.
    QCOMPARE(page.Width(), 210.0);
    QCOMPARE(page.Length(), 148.0);
    // Width and length can be set once the paper is Custom. They are set while the page still
    // lies, and turning it upright afterwards must leave 80 by 120 as it is, unlike the A4
    // measures, which swapped.
    page.SetPaperSize(TPGPage::Custom);
    page.SetWidth(80);
    page.SetLength(120);
    page.SetOrientation(QPageLayout::Portrait);
    QCOMPARE(page.Width(), 80.0);
    QCOMPARE(page.Length(), 120.0);
    // Default prints on A4.
    page.SetPaperSize(TPGPage::Default);
    QCOMPARE(page.printedSizeMm(), QSizeF(210, 297));
}

void TestGridPrint::panelText()
{
    // Entries on one row join at column left div the width of "H".
    const QList<PanelTextEntry> entries = {{40, 100, 20, QStringLiteral("右")},
                                           {42, 0, 20, QStringLiteral("左")},
                                           {80, 10, 20, QStringLiteral("下")},
                                           {40, 50, 20, QStringLiteral("中")}};
    // Each text starts at index left div 10 + 1: 0 gives 1, 50 gives 6 and 100 gives 11, with a
    // Chinese character counted as one. 下 at 10 is alone on its line and starts at 2.
    QCOMPARE(panelEntriesToText(entries, 10), QStringList({QStringLiteral(" 左    中    右"),
                                                           QStringLiteral("  下")}));
    QVERIFY(panelEntriesToText({}, 10).isEmpty());
}

void TestGridPrint::columnsLayout_data()
{
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("none: the grid's") << QStringList() << QStringList({"Code", "Name", "Amount"})
                                      << QList<int>({60, 120, 80});
    // The layout sets both the order and the choice of columns: Name is not listed and so is not
    // printed.
    QTest::newRow("order and widths") << QStringList({"Amount,50", "Code,40"}) << QStringList({"Amount", "Code"})
                                      << QList<int>({50, 40});
    // Four entries drop out, one for each reason: a field the grid lacks, a width of zero, a width
    // that is no number, and no width at all. They are skipped without spoiling the valid entry
    // among them.
    QTest::newRow("unknown, zero and text skipped")
        << QStringList({"Nope,50", "Code,0", "Name,abc", "Amount,70", "Code"}) << QStringList({"Amount"})
        << QList<int>({70});
    // Field names are compared with their case here, so "code" does not find Code; the title
    // groups further down are more lenient.
    QTest::newRow("names exact") << QStringList({"code,40", "Name,30"}) << QStringList({"Name"}) << QList<int>({30});
}

void TestGridPrint::columnsLayout()
{
    QFETCH(QStringList, layout);
    auto t = rows(1);
    GridPrintSettings s;
    s.ColumnsLayout = layout;
    const auto cols = GridReport::chooseColumns(s, gridSource(t.get(), {60, 120, 80}), 8);
    QStringList fields;
    QList<int> widths;
    for (const auto &c : cols) {
        fields << c.field;
        widths << c.width;
    }
    QTEST(fields, "fields");
    QTEST(widths, "widths");
}

void TestGridPrint::narrowGridOneSpanPage()
{
    auto t = rows(3);
    GridPrintSettings s;
    s.PageTitle1 = QStringLiteral("销售清单");
    GridReport g(s, gridSource(t.get(), {60, 120, 80}));
    QVERIFY(g.build());
    QCOMPARE(g.spans().size(), 1);
    QVERIFY(!g.landscape());
    const ReportDocument doc = g.engine().prepare();
    QCOMPARE(doc.pageCount(), 1);
    const QStringList lines = pageLines(doc, 0);
    QVERIFY(lines.contains(QStringLiteral("销售清单")));
    QVERIFY(lines.contains(QStringLiteral("标题2")));
    QVERIFY(lines.contains(QStringLiteral("名称3")));
    // The page foot comes from the default settings. Its trailing blank is where the continuation
    // mark stands on a further span page, so the text has to match with the blank.
    QVERIFY(lines.contains(QStringLiteral("第 1 页 ")));
    QVERIFY(!pageText(doc, 0).contains(QStringLiteral("续页")));
}

void TestGridPrint::wideGridLandscapeThenSecondSpan()
{
    auto t = rows(3);
    GridPrintSettings s;
    s.FixedCols = 1;
    // 60 + 8 × 150 = 1260 px: wider than portrait (681 px) and landscape (1009 px).
    GridReport g(s, gridSource(t.get(), {60, 150, 150, 150, 150, 150, 150, 150, 150}));
    QVERIFY(g.build());
    QVERIFY(g.landscape());
    QCOMPARE(g.spans().size(), 2);
    QCOMPARE(g.spans()[1].first(), 0); // the fixed column again
    // Nine columns plus the repeat of the fixed one: no column is lost or printed twice apart from
    // it.
    QCOMPARE(g.spans()[0].size() + g.spans()[1].size(), 9 + 1);
    // Each span page is filled: the zoom stretches its columns.
    int w0 = 0;
    for (int w : g.spanWidths()[0])
        w0 += w;
    QVERIFY2(w0 <= 1010 && w0 > 950, qPrintable(QString::number(w0)));
    QCOMPARE(s.Page.Orientation(), QPageLayout::Portrait); // the caller's settings stay

    const ReportDocument doc = g.engine().prepare();
    QCOMPARE(doc.pageCount(), 2);
    QVERIFY(doc.pages[0].sizeMm.width() > doc.pages[0].sizeMm.height());
    // Both sheets carry page number 1. The number counts pages of records, and a further span page
    // of the same records is marked as continued instead of counted.
    QVERIFY(pageLines(doc, 0).contains(QStringLiteral("第 1 页 ")));
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("第 1 页 (续页)")));
    // The fixed column's title and cells repeat on the second span page.
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("标题1")));
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("C002")));
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("标题9")));
    QVERIFY(!pageLines(doc, 0).contains(QStringLiteral("标题9")));
}

void TestGridPrint::spanPagesOffDropsColumns()
{
    auto t = rows(3);
    GridPrintSettings s;
    // With the turn to landscape and the span pages both off, 900 px have to go on an upright page
    // of 681 px. Two columns take 600 px and fit, and the third is left out.
    s.AllowSpanPage = false;
    s.AutoPageVertToHorz = false;
    GridReport g(s, gridSource(t.get(), {300, 300, 300}));
    QVERIFY(g.build());
    QCOMPARE(g.spans().size(), 1);
    QCOMPARE(g.spans()[0].size(), 2);
    const ReportDocument doc = g.engine().prepare();
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(!pageLines(doc, 0).contains(QStringLiteral("标题3")));
}

void TestGridPrint::fillerRowsCompleteTheLastPage()
{
    auto t = rows(25);
    GridPrintSettings s;
    s.RowsPerPage = 10;
    // The foot text is checked on the last page, where it has to appear in addition to the blank
    // rows.
    s.PageFootExpr = {QStringLiteral("'页脚'")};
    GridReport g(s, gridSource(t.get(), {60, 120, 80}));
    QVERIFY(g.build());
    const ReportDocument doc = g.engine().prepare();
    QCOMPARE(doc.pageCount(), 3);
    // Matches a data cell as a whole, C001 to C025, so titles and blank filler cells are not
    // counted.
    const QRegularExpression data(QStringLiteral("^C0\\d\\d$"));
    QCOMPARE(countOf(pageLines(doc, 0), data), 10);
    QCOMPARE(countOf(pageLines(doc, 1), data), 10);
    QCOMPARE(countOf(pageLines(doc, 2), data), 5);
    // 5 blank rows of 3 cells each.
    int blanks = 0;
    for (const ReportTextBlock &b : doc.pages[2].blocks)
        if (b.lines == QStringList({QStringLiteral(" ")}) && b.frame.bottom)
            ++blanks;
    QCOMPARE(blanks, 15);
    QVERIFY(pageLines(doc, 2).contains(QStringLiteral("页脚")));

    // The blank rows are drawn: the left border runs down through the ten
    // rows of the page, with horizontal row lines in between.
    const QImage img = doc.renderPage(2, 96);
    // These bound the strip to be scanned: from the top of the first data row to the bottom of the
    // last blank row, along the leftmost blank cell. The huge start value lets the first cell
    // found set the left edge.
    double lastTop = 0, lastBottom = 0, left = 1e9;
    for (const ReportTextBlock &b : doc.pages[2].blocks)
        if (b.lines == QStringList({QStringLiteral(" ")})) {
            lastBottom = std::max(lastBottom, b.rect.bottom());
            left = std::min(left, b.rect.left());
        }
    for (const ReportTextBlock &b : doc.pages[2].blocks)
        if (b.lines == QStringList({QStringLiteral("C021")}))
            lastTop = b.rect.top();
    // Block rectangles are in report units, PerInch to the inch, and the image has 96 pixels to
    // the inch.
    const double toPx = 96.0 / reportunits::PerInch;
    const int x = int(left * toPx) + 0;
    int dark = 0, total = 0;
    // Two pixels are left out at either end, where rounding could put the scan outside the border.
    for (int y = int(lastTop * toPx) + 2; y < int(lastBottom * toPx) - 2; ++y) {
        ++total;
        bool ink = false;
        // The line may land one pixel beside the computed place or be softened by smoothing, so
        // the neighbours count too and a mid grey is dark enough.
        for (int dx = -1; dx <= 1; ++dx)
            ink = ink || qGray(img.pixel(x + dx, y)) < 160;
        dark += ink;
    }
    // An empty strip would make the comparison below 0 = 0 and pass without having looked at
    // anything; this keeps the scan honest.
    QVERIFY(total > 100);
    // Every pixel row must show ink, so a single gap between two filler rows fails the test.
    QCOMPARE(dark, total);
}

void TestGridPrint::pageCountPassForAnyPagecountCall_data()
{
    QTest::addColumn<QString>("foot");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<QString>("firstPage");
    // PAGECOUNT is also the tail of the name SPANPAGECOUNT. The rows cover both names together,
    // the short one alone and the long one alone, so that neither hides the other when the
    // expression is searched.
    QTest::newRow("PAGECOUNT after SPANPAGECOUNT")
        << "'共'+SPANPAGECOUNT+'拼页 第'+PAGENUM+'/'+PAGECOUNT+'页'" << true << "共1拼页 第1/3页";
    QTest::newRow("PAGECOUNT alone") << "PAGENUM+'/'+PAGECOUNT" << true << "1/3";
    // The number of span pages follows from the columns and is known before printing, so no
    // counting pass is needed for it.
    QTest::newRow("only SPANPAGECOUNT") << "'共'+SPANPAGECOUNT+'拼页'" << false << "共1拼页";
}

void TestGridPrint::pageCountPassForAnyPagecountCall()
{
    QFETCH(QString, foot);
    auto t = rows(25);
    GridPrintSettings s;
    s.RowsPerPage = 10;
    s.PageFootExpr = {foot};
    GridReport g(s, gridSource(t.get(), {60, 120, 80}));
    QVERIFY(g.build());
    // The answer is read after build, which is where the report takes in its expressions.
    QTEST(g.needsPageCount(), "counted");
    const ReportDocument doc = g.engine().prepare();
    QCOMPARE(doc.pageCount(), 3);
    QFETCH(QString, firstPage);
    // The first page already shows the total of 3, which is known only when the last page has been
    // laid out; hence the extra pass.
    QVERIFY2(pageLines(doc, 0).contains(firstPage), qPrintable(pageText(doc, 0)));
}

void TestGridPrint::nothingToPrint()
{
    // Three cases that must refuse to build: an open data set without records, no data set at all,
    // and one that has records but is closed.
    auto empty = rows(0);
    GridPrintSettings s;
    GridReport g(s, gridSource(empty.get(), {60}));
    QVERIFY(!g.build());
    GridPrintSource none;
    GridReport n(s, none);
    QVERIFY(!n.build());
    auto t = rows(2);
    t->Close();
    GridReport closed(s, gridSource(t.get(), {60}));
    QVERIFY(!closed.build());
}

void TestGridPrint::totalsMergeEqualNeighbours()
{
    auto t = rows(2); // 5.10 + 5.20
    GridPrintSettings s;
    // An entry is a field, a comma and an expression, which may start with an alignment marker.
    // Code and Name have the same expression and stand side by side, so their cells become one.
    s.SumTotalColumn = {QStringLiteral("Code,<<'合计'"), QStringLiteral("Name,<<'合计'"),
                        QStringLiteral("Amount,>>SUM(Amount)")};
    GridReport g(s, gridSource(t.get(), {60, 120, 80}));
    QVERIFY(g.build());
    const ReportDocument doc = g.engine().prepare();
    QCOMPARE(doc.pageCount(), 1);
    const QStringList lines = pageLines(doc, 0);
    QCOMPARE(lines.count(QStringLiteral("合计")), 1);
    // The sum may be shown with or without its last zero; either form is accepted.
    QVERIFY2(lines.contains(QStringLiteral("10.30")) || lines.contains(QStringLiteral("10.3")),
             qPrintable(lines.join('|')));
    // The merged cell spans the first two columns.
    for (const ReportTextBlock &b : doc.pages[0].blocks)
        if (b.lines == QStringList({QStringLiteral("合计")})) {
            QCOMPARE(b.alignment, ReportAlign::Left);
            // 60 + 120 px is turned from 96 px per inch into report units, with a little slack for
            // borders and rounding. A cell over one column would be at most 120 px wide and fail.
            QVERIFY(b.rect.width() > (60 + 120 - 2) * reportunits::PerInch / 96.0 - 1);
        }
}

void TestGridPrint::masterRecordsStartPages()
{
    auto master = table({{"Shop", TFieldType::ftString, 4}}, {{"S1"}, {"S2"}});
    auto t = rows(3);
    GridPrintSettings s;
    GridPrintSource src = gridSource(t.get(), {60, 120, 80});
    src.master = master.get();
    // The expression finds the master through this name, as tblShop.Shop; setting src.master alone
    // makes it the outer loop but gives it no name.
    src.namedDataSets.insert(QStringLiteral("tblShop"), master.get());
    s.GridHeadExpr = {QStringLiteral("'门店 '+tblShop.Shop")};
    GridReport g(s, src);
    QVERIFY(g.build());
    const ReportDocument doc = g.engine().prepare();
    // The two tables are not linked, so the three records are printed in full under each shop.
    // They would fit on one page together; the second page comes from the new master record.
    QCOMPARE(doc.pageCount(), 2);
    QVERIFY(pageLines(doc, 0).contains(QStringLiteral("门店 S1")));
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("门店 S2")));
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("C003")));
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("标题1")));
    // The page number runs on from one master record to the next and does not start again at 1.
    QVERIFY(pageLines(doc, 1).contains(QStringLiteral("第 2 页 ")));

    auto closed = table({{"Shop", TFieldType::ftString, 4}}, {});
    closed->Close();
    src.master = closed.get();
    GridReport c(s, src);
    // A closed master stops the build although the detail data set is open and has records.
    QVERIFY(!c.build());
}

void TestGridPrint::groupsWithTitlesAndTotals()
{
    auto t = table({{"Kind", TFieldType::ftString, 4}, {"Name", TFieldType::ftString, 10}, {"Amount", TFieldType::ftCurrency}},
                   {{"A", "n1", QVariant::fromValue(*Money::parse("5.10"))},
                    {"A", "n2", QVariant::fromValue(*Money::parse("5.20"))},
                    {"B", "n3", QVariant::fromValue(*Money::parse("0.05"))}});
    GridPrintSource src;
    src.data = t.get();
    src.fromGrid = true;
    src.gridColumns = {col("Kind", QStringLiteral("类别"), 60), col("Name", QStringLiteral("名称"), 100),
                       col("Amount", QStringLiteral("金额"), 80)};
    GridPrintSettings s;
    // The list is cut wherever the value of this expression changes, so the records have to arrive
    // sorted by Kind, as they do here.
    s.GroupExpr = QStringLiteral("Kind");
    s.GroupTitleExpr = QStringLiteral("'类别 '+Kind");
    s.SumPageColumn = {QStringLiteral("Kind,'小计'"), QStringLiteral("Amount,SUM(Amount)")};
    s.GroupSumExpr = {QStringLiteral("'总计 '+SUM(Amount)")};
    s.SumTotalColumn = {QStringLiteral("Amount,SUM(Amount)")}; // not with GroupSumExpr
    GridReport g(s, src);
    QVERIFY(g.build());
    const ReportDocument doc = g.engine().prepare();
    const QStringList lines = allLines(doc);
    // The order of printing for one group: its title, the column titles, the records and the
    // subtotal row. Name has no subtotal entry, so its cell is a blank. The sum 5.10 + 5.20 shows
    // as 10.3, while the currency cells keep two places.
    const QStringList expected = {QStringLiteral("类别 A"), QStringLiteral("类别"), QStringLiteral("名称"),
                                  QStringLiteral("金额"), QStringLiteral("A"), QStringLiteral("n1"),
                                  QStringLiteral("5.10"), QStringLiteral("A"), QStringLiteral("n2"),
                                  QStringLiteral("5.20"), QStringLiteral("小计"), QStringLiteral(" "),
                                  QStringLiteral("10.3"), QStringLiteral("类别 B")};
    QVERIFY2(lines.mid(0, expected.size()) == expected, qPrintable(lines.join('|')));
    QVERIFY(lines.contains(QStringLiteral("0.05")));
    // The closing line covers both groups, 10.30 + 0.05 = 10.35, so the subtotals do not reset it.
    QVERIFY(lines.contains(QStringLiteral("总计 10.35")));
    // One subtotal row for each of the two groups.
    QCOMPARE(lines.count(QStringLiteral("小计")), 2);
}

void TestGridPrint::titleGroupCaptions()
{
    auto t = rows(2);
    GridPrintSettings s;
    // The field is found whatever its case and the blanks around the caption are dropped, so both
    // entries carry the same caption, and as neighbours they share one cell.
    s.TitleGroup = {QStringLiteral("code,商品"), QStringLiteral("Name, 商品 ")};
    GridReport g(s, gridSource(t.get(), {60, 120, 80}));
    QVERIFY(g.build());
    const ReportDocument doc = g.engine().prepare();
    const ReportPage &page = doc.pages[0];
    // The rectangles are gathered in lists so that the sizes checked below also prove that each
    // title is printed once.
    QList<QRectF> caption, amount, code;
    for (const ReportTextBlock &b : page.blocks) {
        if (b.lines == QStringList({QStringLiteral("商品")}))
            caption << b.rect;
        if (b.lines == QStringList({QStringLiteral("标题3")}))
            amount << b.rect;
        if (b.lines == QStringList({QStringLiteral("标题1")}))
            code << b.rect;
    }
    QCOMPARE(caption.size(), 1);
    QCOMPARE(amount.size(), 1);
    QCOMPARE(code.size(), 1);
    const double px = reportunits::PerInch / 96.0;
    // One caption cell over the first two titles; the third title is two rows high.
    QVERIFY(std::abs(caption[0].width() - (60 + 120 + 1) * px) < 2 * px);
    // The titles that belong to the group move down to the second row.
    QVERIFY(code[0].top() > caption[0].top() + 5 * px);
    QVERIFY(std::abs(amount[0].top() - caption[0].top()) < px);
    // The ungrouped title starts level with the group caption and covers both rows. The factor is
    // kept below 2 so that borders and rounding do not matter.
    QVERIFY(amount[0].height() > 1.8 * code[0].height());

    // The text export ignores TitleGroup.
    GridReport e(s, gridSource(t.get(), {60, 120, 80}), true);
    QVERIFY(e.build());
    QVERIFY(!allLines(e.engine().prepare()).contains(QStringLiteral("商品")));
}

void TestGridPrint::pdfOfTwoSpanPages()
{
    // The PDF is read with an outside program, so the test is skipped where that is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    auto t = rows(3);
    GridPrintSettings s;
    s.FixedCols = 1;
    s.PageTitle1 = QStringLiteral("库存清单");
    GridReport g(s, gridSource(t.get(), {60, 150, 150, 150, 150, 150, 150, 150, 150}));
    QVERIFY(g.build());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    QVERIFY(g.engine().prepare().writePdf(pdf));
    const QStringList pages = pdfPages(pdf);
    // pdfPages returns an empty list when the program fails, which ends the test here before a
    // page is accessed.
    QCOMPARE(pages.size(), 2);
    // The reader may put blanks of its own between Chinese characters and digits, so the blanks
    // are removed before comparing.
    QVERIFY(withoutBlanks(pages[0]).contains(QStringLiteral("第1页")));
    QVERIFY(!pages[0].contains(QStringLiteral("续页")));
    QVERIFY(withoutBlanks(pages[1]).contains(QStringLiteral("第1页(续页)")));
    QVERIFY(pages[1].contains(QStringLiteral("库存清单")));
    QVERIFY(pages[1].contains(QStringLiteral("标题1"))); // the fixed column again
    QVERIFY(!pages[0].contains(QStringLiteral("标题9")));
}

void TestGridPrint::countersBelongToTheirReport()
{
    // A one-span list printed while a two-span list is being made: each
    // reads its own span counters.
    auto wide = rows(3);
    auto narrow = rows(2);
    GridPrintSettings s;
    GridReport a(s, gridSource(wide.get(), {60, 150, 150, 150, 150, 150, 150, 150, 150}));
    GridReport b(s, gridSource(narrow.get(), {60, 120}));
    QVERIFY(a.build());
    QVERIFY(b.build());
    ReportDocument inner;
    // Called during a's prepare as its pages become ready. On the first page a full run of b is
    // nested inside, before a has finished its second span page; b and inner are captured by
    // reference and must live until the outer call returns.
    a.engine().pageReady = [&](const ReportDocument &, int page) {
        if (page == 0)
            inner = b.engine().prepare();
    };
    const ReportDocument outer = a.engine().prepare();
    QCOMPARE(outer.pageCount(), 2);
    // Were the span counters shared, the nested run would have left b's single span in them, and
    // a's second page would lose its continuation mark.
    QVERIFY(pageLines(outer, 1).contains(QStringLiteral("第 1 页 (续页)")));
    QCOMPARE(inner.pageCount(), 1);
    QVERIFY(pageLines(inner, 0).contains(QStringLiteral("第 1 页 ")));
}

void TestGridPrint::pageTotalsOnEachPage()
{
    auto t = rows(25); // 5.10 and 5.20 by turns
    GridPrintSettings s;
    s.RowsPerPage = 10;
    // The sum row is printed at the foot of every page and its SUM starts afresh there.
    s.SumOnEachPage = true;
    s.SumPageColumn = {QStringLiteral("Code,'本页小计'"), QStringLiteral("Amount,SUM(Amount)")};
    GridReport g(s, gridSource(t.get(), {60, 120, 80}));
    QVERIFY(g.build());
    const ReportDocument doc = g.engine().prepare();
    QCOMPARE(doc.pageCount(), 3);
    // A full page holds five of each price, 25.50 + 26.00 = 51.5. The last has records 21 to 25,
    // three at 5.10 and two at 5.20, which is 15.30 + 10.40 = 25.7; blank rows add nothing.
    for (const auto &[page, total] : {std::pair{0, "51.5"}, std::pair{1, "51.5"}, std::pair{2, "25.7"}}) {
        const QStringList lines = pageLines(doc, page);
        QCOMPARE(lines.count(QStringLiteral("本页小计")), 1);
        QVERIFY2(lines.contains(QString::fromLatin1(total)), qPrintable(lines.join('|')));
    }
}

QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
