// The engine's run through bands: order of page frame, groups, detail,
// sub-details and summary; aggregates with reset; steps that veto a band
// or ask for a new page; page breaks and auto stretch; masks.
#include "ReportTestData.h"
#include "framework/print/ReportEngine.h"

#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

// Runs small reports through ReportEngine and checks the ReportDocument it returns, mostly as
// lines of text in print order. A test fills memory tables, registers them with a Report as raw
// pointers, adds bands with the label and expr helpers, then calls prepare. Links between bands
// are names and hooks are plain callbacks on the bands, so both can be set before the band or
// engine state they concern exists. The tables belong to the test and must outlive the run.
ReportLabel *label(ReportBand *band, const QString &caption, double top = 0)
{
    // The caption doubles as the item's name; tests look at the printed text, not at names.
    auto *l = band->add<ReportLabel>(caption, QRectF(0, top, 30, 5));
    l->caption = caption;
    return l;
}

ReportExprItem *expr(ReportBand *band, const QString &text, double left = 0)
{
    // All these items share the name "e". The engine's tests don't look items up by name, so the
    // duplicates do no harm here.
    auto *e = band->add<ReportExprItem>(QStringLiteral("e"), QRectF(left, 0, 40, 5));
    e->expression = text;
    return e;
}

// Rows of one Kind stand next to each other, as grouping needs. The amounts add up to 10.30 for A
// and 0.05 for B, 10.35 in all. The caller has to hold the returned pointer for as long as the
// report uses the table.
std::unique_ptr<TQzMemTable> sales()
{
    return table({{"Kind", TFieldType::ftString, 4}, {"Name", TFieldType::ftString, 10}, {"Amount", TFieldType::ftCurrency}},
                 {{"A", "n1", QVariant::fromValue(*Money::parse("5.10"))},
                  {"A", "n2", QVariant::fromValue(*Money::parse("5.20"))},
                  {"B", "n3", QVariant::fromValue(*Money::parse("0.05"))}});
}

} // namespace

// Tests with a _data slot run once per row of its table; the others build one report each. Data
// tables are declared before the Report and engine that use them, so they are destroyed after
// them.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void bandOrder();
    void pageBreaksAndPageCount();
    void forcedAndAskedNewPages();
    void autoStretch_data();
    void autoStretch();
    void noRoomForALineStillEnds();
    void stretchedRowKeepsOneHeight();
    void masks_data();
    void masks();
    void floatFieldsInPlainDigits_data();
    void floatFieldsInPlainDigits();
    void textItemProperties();
    void cancelStopsAfterThePage();
    void emptyDataSetPrintsFrameOnly();
};

// Puts nearly every kind of band into one report and compares the complete sequence of lines, so a
// band printed too early, twice or not at all shows up as a difference.
void TestReportEngine::bandOrder()
{
    auto master = sales();
    auto lines = table({{"No", TFieldType::ftInteger}}, {{1}, {2}});
    Report r;
    r.masterLink = QStringLiteral("Mstdataset");
    r.setDataSet(QStringLiteral("Mstdataset"), master.get());
    r.setDataSet(QStringLiteral("DltDataset1"), lines.get());
    label(r.addBand(BandKind::PageHeader, "ph"), "PH");
    label(r.addBand(BandKind::Title, "title"), "T");
    label(r.addBand(BandKind::ColumnHeader, "ch"), "CH");
    ReportBand *gh = r.addBand(BandKind::GroupHeader, "gh");
    gh->groupExpression = QStringLiteral("Kind");
    // The footer band is added only further down. The name is resolved when the report runs, so
    // the order of adding does not matter for such links.
    gh->footer = QStringLiteral("gf");
    expr(gh, QStringLiteral("'G'+Kind"));
    ReportBand *detail = r.addBand(BandKind::Detail, "detail");
    expr(detail, QStringLiteral("Name+':'+Amount"));
    detail->child = QStringLiteral("child");
    ReportBand *child = r.addBand(BandKind::Child, "child");
    label(child, "C");
    // The hook runs before the child band is printed and can veto it. For n2 it does, which is why
    // the expected lines use record1.mid(1), without the "C".
    child->beforePrint = [&](ReportBand &, bool &print) {
        print = master->FieldByName(QStringLiteral("Name"))->AsString() != QLatin1String("n2");
    };
    ReportBand *sub = r.addBand(BandKind::SubDetail, "lines");
    sub->link = QStringLiteral("DltDataset1");
    // Ties this band to the detail band: its rows are run through again for each detail record,
    // between the header "sh" and the footer "sf".
    sub->master = QStringLiteral("detail");
    sub->header = QStringLiteral("sh");
    sub->footer = QStringLiteral("sf");
    expr(sub, QStringLiteral("'L'+No"));
    label(r.addBand(BandKind::GroupHeader, "sh"), "SH");
    // A total over the sub-detail's own records, started again after each print.
    auto *lineSum = expr(r.addBand(BandKind::GroupFooter, "sf"), QStringLiteral("'SF'+SUM(DltDataset1.No)"));
    lineSum->master = QStringLiteral("lines");
    // 1 + 2 gives SF3 after each master record. Without the reset the sum would carry on and the
    // second record would print SF6.
    lineSum->resetAfterPrint = true;
    ReportBand *ask = r.addBand(BandKind::SubDetail, "ask");
    int asked = 0;
    // A sub-detail without a data set: the engine asks before each row whether there is another.
    // Two yeses print "Q" twice; the no also sets the counter back, so the next master record gets
    // its two rows again.
    ask->moreRows = [&] {
        if (asked < 2) {
            ++asked;
            return true;
        }
        asked = 0;
        return false;
    };
    label(ask, "Q");
    ReportBand *gf = r.addBand(BandKind::GroupFooter, "gf");
    // The reset makes this a total per group: 10.3 for A, then 0.05 for B instead of 10.35.
    expr(gf, QStringLiteral("'S'+SUM(Amount)"))->resetAfterPrint = true;
    // Each item keeps its own running total, so the resets in the group footer do not touch this
    // one; it reaches 10.35 over 3 records.
    expr(r.addBand(BandKind::Summary, "sum"), QStringLiteral("'T'+SUM(Amount)+' '+COUNT"));
    expr(r.addBand(BandKind::PageFooter, "pf"), QStringLiteral("'P'+PAGENUM+'/'+PAGECOUNT"));

    // Must come after the last addBand to reach every band. The 32 printed bands at 5 mm take 160
    // mm, which fits on one page and keeps page breaks out of this test.
    for (auto &band : r.bands)
        band->heightMm = 5;
    ReportEngine engine(r);
    const ReportDocument doc = engine.prepare();
    QVERIFY2(engine.warnings().isEmpty(), qPrintable(engine.warnings().join('\n')));
    QCOMPARE(doc.pageCount(), 1);
    const QStringList record1 = {"C", "SH", "L1", "L2", "SF3", "Q", "Q"};
    // Without a mask an amount loses its trailing zeros, so 5.10 prints as 5.1.
    QStringList expected = {"PH", "T", "CH", "GA", "n1:5.1"};
    expected << record1 << "n2:5.2" << record1.mid(1) << "S10.3" << "GB" << "n3:0.05" << record1 << "S0.05"
             << "T10.35 3" << "P1/1";
    QCOMPARE(allLines(doc), expected);
    // The data set is back on its first record for whoever shows it next.
    QCOMPARE(master->RecNo(), 1);
}

void TestReportEngine::pageBreaksAndPageCount()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 120; ++i)
        rows << QVariantList{i};
    auto data = table({{"No", TFieldType::ftInteger}}, rows);
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    label(r.addBand(BandKind::PageHeader, "ph"), "PH");
    ReportBand *detail = r.addBand(BandKind::Detail, "d");
    detail->heightMm = 8;
    expr(detail, QStringLiteral("No"));
    ReportBand *pf = r.addBand(BandKind::PageFooter, "pf");
    expr(pf, QStringLiteral("'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"));

    ReportEngine engine(r);
    QVERIFY(engine.usesPageCount());
    // Counting is a separate run over the same data and must agree with the real one, or "page x
    // of y" would be wrong. It also has to leave the data set fit for the prepare that follows.
    const int counted = engine.countPages();
    const ReportDocument doc = engine.prepare();
    QCOMPARE(doc.pageCount(), counted);
    // 257 mm between the margins, a 10 mm header and footer: 29 rows a page.
    QCOMPARE(doc.pageCount(), 5);
    int next = 1;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList lines = pageLines(doc, p);
        QCOMPARE(lines.first(), QStringLiteral("PH"));
        QCOMPARE(lines.last(), QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(doc.pageCount()));
        // Leaves out the header and footer lines. The counter runs on across pages, so a row lost
        // or repeated at a page break fails here; it ends at 121, one past the last row.
        for (const QString &l : lines.mid(1, lines.size() - 2))
            QCOMPARE(l.toInt(), next++);
        // Nothing printed below the footer's top.
        for (const ReportDrawOp &op : doc.pages.at(p).ops)
            QVERIFY(op.type != ReportDrawOp::Type::Text || op.p1.y() <= reportunits::fromMm(297 - 20));
    }
    QCOMPARE(next, 121);
}

void TestReportEngine::forcedAndAskedNewPages()
{
    auto master = sales();
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), master.get());
    ReportBand *gh = r.addBand(BandKind::GroupHeader, "gh");
    gh->groupExpression = QStringLiteral("Kind");
    // A new page for each group, but not before the first: GA opens page one rather than leaving
    // an empty page in front.
    gh->forceNewPage = true;
    expr(gh, QStringLiteral("'G'+Kind"));
    // The engine is made before the detail band is added. It has to exist for the hook below to
    // capture it, and it reads the bands only when prepare runs.
    ReportEngine engine(r);
    ReportBand *detail = r.addBand(BandKind::Detail, "d");
    expr(detail, QStringLiteral("Name"));
    detail->afterPrint = [&](ReportBand &, bool) {
        // Asking for a page after n1 has printed sends n2 to the next page. The group goes on
        // there without its header being printed again; with the forced page for B that makes
        // three pages.
        if (master->FieldByName(QStringLiteral("Name"))->AsString() == QLatin1String("n1"))
            engine.newPage();
    };
    const ReportDocument doc = engine.prepare();
    QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(pageLines(doc, 0), QStringList({"GA", "n1"}));
    QCOMPARE(pageLines(doc, 1), QStringList({"n2"}));
    QCOMPARE(pageLines(doc, 2), QStringList({"GB", "n3"}));
}

void TestReportEngine::autoStretch_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::newRow("goes on over the page") << true;
    QTest::newRow("without stretch the rest is lost") << false;
}

void TestReportEngine::autoStretch()
{
    QFETCH(bool, stretch);
    QStringList memo;
    for (int i = 1; i <= 80; ++i)
        memo << QStringLiteral("第%1行").arg(i);
    // The memo's line breaks are CR LF pairs, and each pair has to count as one break, or empty
    // lines would turn up in the output.
    auto data = table({{"Remark", TFieldType::ftMemo}}, {{memo.join(QStringLiteral("\r\n"))}});
    Report r;
    r.pageSize = QPageSize(QPageSize::A5);
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    ReportBand *detail = r.addBand(BandKind::Detail, "d");
    auto *text = detail->add<ReportDataText>(QStringLiteral("remark"), QRectF(0, 0, 60, 5));
    text->field = QStringLiteral("Remark");
    // With autoSize off, the 5 mm box is the limit unless autoStretch lets it grow.
    text->autoSize = false;
    text->autoStretch = stretch;
    label(r.addBand(BandKind::Summary, "s"), "END");

    ReportEngine engine(r);
    const ReportDocument doc = engine.prepare();
    if (stretch) {
        QVERIFY(doc.pageCount() >= 2);
        QCOMPARE(allLines(doc).mid(0, 80), memo);
        // No page header here, so the number of lines on page one is the number of memo lines
        // printed so far. With n lines there, page two must hold line n + 1: nothing is dropped or
        // repeated at the break.
        QVERIFY(pageLines(doc, 1).contains(QStringLiteral("第%1行").arg(pageLines(doc, 0).size() + 1)));
        QVERIFY(pageLines(doc, doc.pageCount() - 1).contains(QStringLiteral("第80行")));
        QVERIFY(!pageLines(doc, 0).contains(QStringLiteral("第80行")));
        QCOMPARE(allLines(doc).last(), QStringLiteral("END"));
    } else {
        QCOMPARE(doc.pageCount(), 1);
        // The 5 mm box has room for one line; the other 79 are dropped and the summary follows on
        // the same page.
        QCOMPARE(allLines(doc), QStringList({QStringLiteral("第1行"), QStringLiteral("END")}));
    }
}

void TestReportEngine::noRoomForALineStillEnds()
{
    // A page header that leaves no room: the stretching text cannot go on
    // anywhere, so its rest is dropped instead of making pages for ever.
    Report r;
    // 260 mm is more than the 257 mm between the margins of the default page.
    r.addBand(BandKind::PageHeader, "ph")->heightMm = 260;
    auto *l = r.addBand(BandKind::Detail, "d")->add<ReportLabel>("long", QRectF(0, 0, 20, 5));
    // 500 characters without a space in a box 20 mm wide: far more lines than the box holds, so
    // the text must try to go on.
    l->caption = QString(500, QChar(0x4FDD));
    l->autoSize = false;
    l->autoStretch = true;
    ReportEngine engine(r);
    // The exact number of pages is left open; what counts is that prepare returns and the count
    // stays small.
    QVERIFY(engine.prepare().pageCount() <= 3);
}

// A bordered row of stretching cells: the long text wraps inside its inner
// margin, the band grows to hold it, and every cell of the row grows with
// the band, so the row's borders stay one height.
void TestReportEngine::stretchedRowKeepsOneHeight()
{
    const QString longName = QStringLiteral("全车抛光打蜡镀膜套餐（含内饰深度清洁）");
    auto data = table({{"Name", TFieldType::ftString, 100}, {"Amount", TFieldType::ftCurrency}},
                      {{longName, QVariant::fromValue(*Money::parse("5.10"))},
                       {QStringLiteral("洗车"), QVariant::fromValue(*Money::parse("20"))}});
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    ReportBand *detail = r.addBand(BandKind::Detail, "d");
    detail->heightMm = 7;
    ReportFrame box;
    box.left = box.top = box.right = box.bottom = true;
    box.width = 0.5;
    QList<ReportExprItem *> cells;
    for (const auto &[field, left, width] : {std::tuple{"Name", 0.0, 30.0}, std::tuple{"Amount", 30.0, 20.0}}) {
        ReportExprItem *e = expr(detail, QString::fromLatin1(field), left);
        // Replaces the 40 by 5 mm default of expr with a cell that touches its neighbour: 0 to 30
        // mm and 30 to 50 mm.
        e->rectMm = QRectF(left, 0, width, 7);
        e->autoSize = false;
        e->autoStretch = true;
        e->frame = box;
        e->paddingMm = 0.6;
        cells << e;
    }
    ReportEngine engine(r);
    const ReportDocument doc = engine.prepare();
    QCOMPARE(doc.pageCount(), 1);
    const QList<ReportTextBlock> &blocks = doc.pages.at(0).blocks;
    // Two rows of two cells, in print order: blocks 0 and 1 are the first row, 2 and 3 the second.
    QCOMPARE(blocks.size(), 4);
    // Every character of the long name, over several lines.
    QVERIFY(blocks.at(0).lines.size() >= 2);
    // Joined with nothing in between, the wrapped lines must give back the name exactly, so
    // wrapping may neither drop nor add a character.
    QCOMPARE(blocks.at(0).lines.join(QString()), longName);
    const double design = reportunits::fromMm(7);
    QVERIFY(blocks.at(0).rect.height() > design);
    // The amount needs only one line, yet its cell is as high as the wrapped name beside it.
    QCOMPARE(blocks.at(1).rect.height(), blocks.at(0).rect.height());
    // The next row starts below the grown one and keeps its design height.
    QCOMPARE(blocks.at(2).rect.top(), blocks.at(0).rect.bottom());
    QCOMPARE(blocks.at(2).rect.height(), design);
    // Each line is drawn inside its cell, clear of the borders by the margin.
    const double margin = reportunits::fromMm(0.6) + reportunits::fromPoints(0.5);
    // Taken from the first cell but used for all of them, which holds as long as the cells share
    // one font.
    auto measure = ReportFontMeasure::of(cells.at(0)->font.toFont());
    for (const ReportDrawOp &op : doc.pages.at(0).ops) {
        if (op.type != ReportDrawOp::Type::Text)
            continue;
        const QRectF &cell = op.rect;
        QVERIFY(!cell.isEmpty());
        QVERIFY2(op.p1.x() >= cell.left() + margin - 0.01, qPrintable(op.text));
        QVERIFY2(op.p1.x() + measure->width(op.text) <= cell.right() - margin + 0.01, qPrintable(op.text));
        // p1 is on the baseline, so taking off the ascent gives the top of the line, and adding
        // the line height its bottom. The 0.01 allows for floating point error.
        QVERIFY2(op.p1.y() - measure->ascent() >= cell.top() + margin - 0.01, qPrintable(op.text));
        QVERIFY2(op.p1.y() - measure->ascent() + measure->lineHeight() <= cell.bottom() - margin + 0.01,
                 qPrintable(op.text));
    }
}

void TestReportEngine::masks_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << "12.5" << "0.00" << "12.50";
    QTest::newRow("grouped") << "1234567.891" << "#,##0.00" << "1,234,567.89";
    // Text that reads as a plain number is formatted like one. 'abc' and '1,234' don't count as
    // numbers and pass through the mask unchanged.
    QTest::newRow("number text") << "'12.5'" << "0.00" << "12.50";
    QTest::newRow("text stays") << "'abc'" << "0.00" << "abc";
    QTest::newRow("text with digits and commas stays") << "'1,234'" << "0.00" << "1,234";
    QTest::newRow("no mask") << "12.50" << "" << "12.5";
    // Rounding in two steps would go wrong: 0.014999 to 0.015 first, and then to 0.02.
    QTest::newRow("rounded once from the exact value") << "0.014999" << "0.00" << "0.01";
    // Just above the half, so it goes up to 1.01. Shortened to 1.005 first, it would be a tie and
    // go to the even 1.00.
    QTest::newRow("number text rounded once") << "'1.00500001'" << "0.00" << "1.01";
    QTest::newRow("small value without exponent") << "1/10000" << "" << "0.0001";
    QTest::newRow("boolean") << "1>0" << "" << "True";
    // An error's message is printed in place of the value, and the mask leaves it alone.
    QTest::newRow("error") << "1/0" << "0.00" << "除数为零";
    // The expected text is 200 characters with a space between each two, 399 in all; it must come
    // through whole and on one line.
    QTest::newRow("long text not cut") << QStringLiteral("STRETCHSTR('%1',1)").arg(QString(200, 'x')) << "0.00"
                                       << QStringList(200, QStringLiteral("x")).join(QLatin1Char(' '));
}

void TestReportEngine::masks()
{
    QFETCH(QString, expression);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    Report r;
    // There is no data set, and a detail band without one prints exactly once, so each row of the
    // table gives one line.
    expr(r.addBand(BandKind::Detail, "d"), expression)->mask = mask;
    ReportEngine engine(r);
    QCOMPARE(allLines(engine.prepare()), QStringList({text}));
}

// A float field prints its number in plain digits, by its display format
// when it has one, rounded once from the decimal the double reads as: as a
// data text (the grid printer's cells) and in an expression.
void TestReportEngine::floatFieldsInPlainDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("displayFormat");
    QTest::addColumn<QString>("text");
    QTest::newRow("tiny") << 0.00001 << "" << "0.00001";
    QTest::newRow("small") << 0.0001 << "" << "0.0001";
    QTest::newRow("large") << 1e16 << "" << "10000000000000000";
    // 0.125 has an exact binary form, so this is a true tie and goes to the even digit: 0.12.
    QTest::newRow("formatted half to even") << 0.125 << "0.00" << "0.12";
    // The double nearest to 2.675 lies slightly below it, and rounding that binary value would
    // give 2.67. Taken as the decimal 2.675 it is a tie, and the even digit makes it 2.68.
    QTest::newRow("formatted from the decimal it reads as") << 2.675 << "0.00" << "2.68";
}

void TestReportEngine::floatFieldsInPlainDigits()
{
    QFETCH(double, value);
    QFETCH(QString, displayFormat);
    QFETCH(QString, text);
    auto data = table({{"Rate", TFieldType::ftFloat}}, {{value}});
    // The data text below has no mask of its own and takes this format from the field, while the
    // expression gets the same format as its mask. Both paths must print the same text.
    qobject_cast<TFloatField *>(data->FieldByName(QStringLiteral("Rate")))->setDisplayFormat(displayFormat);
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    ReportBand *detail = r.addBand(BandKind::Detail, "d");
    detail->add<ReportDataText>(QStringLiteral("cell"), QRectF(0, 0, 60, 5))->field = QStringLiteral("Rate");
    ReportExprItem *e = expr(detail, QStringLiteral("Rate"), 70);
    e->mask = displayFormat;
    ReportEngine engine(r);
    QCOMPARE(allLines(engine.prepare()), QStringList({text, text}));
}

void TestReportEngine::textItemProperties()
{
    auto data = table({{"No", TFieldType::ftInteger}}, {{1}, {2}});
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    // Unequal side margins on purpose: the band runs from 10 to 190 mm, so its centre is at 100 mm
    // while the page's is at 105. Centring on the page would fail the check below.
    r.marginsMm = QMarginsF(10, 10, 20, 10);
    r.font.pointSize = 14;
    ReportBand *d = r.addBand(BandKind::Detail, "d");
    d->heightMm = 20;
    auto *right = label(d, QStringLiteral("右"));
    // Moves the item itself to the band's edge, whatever left its rectangle has; the check is on
    // the block's rectangle, not on the text within it.
    right->alignToBand = true;
    right->alignment = ReportAlign::Right;
    auto *centre = label(d, QStringLiteral("中"), 6);
    centre->alignToBand = true;
    centre->alignment = ReportAlign::Center;
    auto *hooked = expr(d, QStringLiteral("'No '+No"));
    hooked->rectMm.moveTop(12);
    // The hook gets the evaluated text by reference and may replace it. "No 1" becomes "first";
    // the second record is evaluated afresh and prints "No 2".
    hooked->onPrint = [](ReportTextItem &, QString &text) {
        if (text.endsWith(QLatin1Char('1')))
            text = QStringLiteral("first");
    };
    hooked->parentFont = true;
    hooked->color = QColor(0xFF, 0xFF, 0xC0);

    ReportEngine engine(r);
    const ReportDocument doc = engine.prepare();
    // The hook changes the text of that print only.
    QCOMPARE(allLines(doc), QStringList({"右", "中", "first", "右", "中", "No 2"}));
    const auto &blocks = doc.pages.at(0).blocks;
    const double bandRight = reportunits::fromMm(210 - 20), bandLeft = reportunits::fromMm(10);
    QCOMPARE(blocks.at(0).rect.right(), bandRight);
    QVERIFY(std::abs(blocks.at(1).rect.center().x() - (bandLeft + bandRight) / 2) < 1e-6);
    // A printable that takes its parent's font prints in the report's font,
    // over its background colour.
    bool filled = false, parentFontText = false;
    for (const ReportDrawOp &op : doc.pages.at(0).ops) {
        // The flags gather over all drawing steps of the page, since fill and text are separate
        // steps and either may come first in the list.
        filled |= op.type == ReportDrawOp::Type::Fill && op.color == QColor(0xFF, 0xFF, 0xC0);
        // A text step carries only an index into the document's font list, so the size has to be
        // looked up there. 14 is the report's size set above.
        parentFontText |= op.type == ReportDrawOp::Type::Text && op.text == QLatin1String("first") &&
                          doc.fonts.at(op.font).pointSize == 14;
    }
    QVERIFY(filled);
    QVERIFY(parentFontText);
}

void TestReportEngine::cancelStopsAfterThePage()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 200; ++i)
        rows << QVariantList{i};
    auto data = table({{"No", TFieldType::ftInteger}}, rows);
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    expr(r.addBand(BandKind::Detail, "d"), QStringLiteral("No"))->autoSize = true;
    ReportEngine engine(r);
    QList<int> ready;
    // Called while prepare is still running, with page numbers from 0. Cancelling from inside it
    // must be allowed, as a preview would do when it is closed.
    engine.pageReady = [&](const ReportDocument &, int page) {
        ready << page;
        engine.cancel();
    };
    const ReportDocument doc = engine.prepare();
    QVERIFY(engine.isCancelled());
    QCOMPARE(ready.first(), 0);
    // A second page may already have been started when the cancel is noticed, so two are accepted.
    QVERIFY(doc.pageCount() <= 2);
}

void TestReportEngine::emptyDataSetPrintsFrameOnly()
{
    auto data = table({{"No", TFieldType::ftInteger}}, {});
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    label(r.addBand(BandKind::Title, "t"), "T");
    expr(r.addBand(BandKind::Detail, "d"), QStringLiteral("No"));
    expr(r.addBand(BandKind::Summary, "s"), QStringLiteral("'n='+COUNT"));
    ReportEngine engine(r);
    // With no records the detail band is skipped, but title and summary still print, and COUNT is
    // 0 rather than an error or an empty text.
    QCOMPARE(allLines(engine.prepare()), QStringList({"T", "n=0"}));
}

// Measuring text needs fonts, and so a GUI application object, which this macro sets up; the
// guiless variant would not do.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
