// What reaches paper: pixels of an image rendering (borders, the kept
// right edge of a right-aligned auto-size label) and the text of a PDF
// read back with pdftotext.
#include "ReportTestData.h"
#include "framework/print/ReportEngine.h"

#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

constexpr double kDpi = 254; // 10 pixels a millimetre

// Red counts as dark too: its qGray is 87. Where the colour matters, compare the pixel itself.
bool dark(const QImage &img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// A small page without margins holding one band.
Report &smallPage(Report &r, double heightMm = 40)
{
    // Without margins, millimetres times 10 are pixel coordinates at kDpi: 100 x 40 mm becomes
    // 1000 x 400 pixels.
    r.pageSize = QPageSize(QSizeF(100, heightMm), QPageSize::Millimeter);
    r.marginsMm = QMarginsF(0, 0, 0, 0);
    return r;
}

// The columns of a pixel row that hold ink.
std::pair<int, int> inkColumns(const QImage &img, int y0, int y1)
{
    // A strip without ink returns {width, -1}, so first > last means nothing was found. Row y1
    // itself isn't scanned.
    int first = img.width(), last = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (dark(img, x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

QString chineseRemark(int n)
{
    const QString pool = QStringLiteral("车辆保养维修洗车打蜡更换机油滤清器轮胎刹车片检查电瓶空调冷媒雨刮玻璃水补漆抛光镀膜封釉底盘装甲发动机清洗节气门喷油嘴火花塞");
    QString s;
    // Steps through the pool by 7 and shifts by one after each pool length: at i = pool.size() the
    // index is 1 and not 0 again. The text is the same on each run and has no blanks, so it can be
    // compared with text whose blanks were removed.
    for (int i = 0; i < n; ++i)
        s += pool.at((i * 7 + i / pool.size()) % pool.size());
    return s;
}

} // namespace

// The tests share no state: each builds its own Report, prepares it and looks at the result,
// either as sampled pixels or as text from a PDF in a temporary directory.
class TestReportRender : public QObject {
    Q_OBJECT
private slots:
    void bordersArePainted();
    void rightAlignedAutoSizeKeepsRightEdge_data();
    void rightAlignedAutoSizeKeepsRightEdge();
    void imageAndPdfBreakTheSameLines();
    void longChineseRemarkPrintsEveryCharacter();
    void pdfTextIsWhatWasDrawn_data();
    void pdfTextIsWhatWasDrawn();
    void stretchedMemoGoesOnOnPageTwo();
    void pageCountOnEveryPdfPage();
    void linesShapesAndPictures();
};

void TestReportRender::bordersArePainted()
{
    Report r;
    smallPage(r);
    ReportBand *b = r.addBand(BandKind::Detail, "d");
    b->heightMm = 30;
    auto *l = b->add<ReportLabel>(QStringLiteral("box"), QRectF(10, 10, 40, 10));
    // Keeps the box at its given size, so its edges lie at x 100 and 500 and y 100 and 200 in
    // pixels.
    l->autoSize = false;
    l->frame = ReportFrame{true, true, true, true, 1.5, Qt::black};
    ReportEngine engine(r);
    const QImage img = engine.prepare().renderPage(0, kDpi);
    QCOMPARE(img.size(), QSize(1000, 400));
    // 1.5 pt is about 5 pixels at 254 dpi: the edges are inked inside the box.
    QVERIFY(dark(img, 101, 150));
    // Two pixels inside the right edge, so a border drawn outwards from the box would miss it.
    QVERIFY(dark(img, 498, 150));
    QVERIFY(dark(img, 300, 101));
    QVERIFY(dark(img, 300, 198));
    // Three pixels outside the left edge: ink here would mean a border reaching beyond the item's
    // rectangle.
    QVERIFY(!dark(img, 97, 150));
    QVERIFY(!dark(img, 503, 150));
    // The middle stays white, as a frame doesn't fill the box.
    QVERIFY(!dark(img, 300, 150));
}

void TestReportRender::rightAlignedAutoSizeKeepsRightEdge_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("short") << QStringLiteral("W");
    // Wider than the 30 mm box, so the label has to grow to the left.
    QTest::newRow("longer than the box") << QStringLiteral("WWWWWWWWWWWWWWWW");
}

void TestReportRender::rightAlignedAutoSizeKeepsRightEdge()
{
    QFETCH(QString, caption);
    Report r;
    smallPage(r);
    ReportBand *b = r.addBand(BandKind::Detail, "d");
    b->heightMm = 30;
    auto *l = b->add<ReportLabel>(QStringLiteral("amount"), QRectF(40, 10, 30, 10));
    l->caption = caption;
    l->alignment = ReportAlign::Right;
    l->autoSize = true;
    l->frame.right = true;
    l->frame.width = 1;
    ReportEngine engine(r);
    const QImage img = engine.prepare().renderPage(0, kDpi);
    // Rows 100 to 199 are the label's 10 mm of height. The columns cover text and border together:
    // the border sets `last`, the text sets `first`.
    const auto [first, last] = inkColumns(img, 100, 200);
    // The right border stays at 70 mm whatever the text's width.
    QVERIFY2(last >= 695 && last <= 700, qPrintable(QString::number(last)));
    // Report units to inches to pixels. The label belongs to the band, so `l` is still valid after
    // prepare.
    const double textWidthPx = reportTextWidth(l->font.toFont(), caption) / reportunits::PerInch * kDpi;
    // Compares the ink's reach from the right edge with the measured text. The slack takes in side
    // bearings and the border: for a text of 400 pixels it is 112.
    QVERIFY2(std::abs((700 - first) - textWidthPx) < textWidthPx * 0.25 + 12,
             qPrintable(QStringLiteral("%1 %2").arg(first).arg(textWidthPx)));
}

void TestReportRender::imageAndPdfBreakTheSameLines()
{
    // Lines are made once in report units; every device draws those lines.
    Report r;
    ReportBand *b = r.addBand(BandKind::Detail, "d");
    auto *l = b->add<ReportLabel>(QStringLiteral("remark"), QRectF(0, 0, 40, 5));
    l->caption = chineseRemark(60);
    l->autoSize = false;
    l->autoStretch = true;
    ReportEngine engine(r);
    const ReportDocument doc = engine.prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
    QVERIFY(doc.writePdf(pdf));
    // value(0) gives an empty string if the PDF has no pages, so the comparison fails instead of
    // the index.
    const QStringList printed = pdfPages(pdf).value(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList pdfLines;
    for (const QString &line : printed)
        pdfLines << withoutBlanks(line);
    // SkipEmptyParts drops only lines without any character; lines of mere blanks become empty in
    // the loop and go here.
    pdfLines.removeAll(QString());
    QCOMPARE(pdfLines, pageLines(doc, 0));
}

void TestReportRender::longChineseRemarkPrintsEveryCharacter()
{
    const QString remark = chineseRemark(300);
    Report r;
    ReportBand *b = r.addBand(BandKind::Detail, "d");
    auto *l = b->add<ReportLabel>(QStringLiteral("remark"), QRectF(0, 0, 40, 5));
    l->caption = remark;
    l->autoSize = false;
    l->autoStretch = true;
    ReportEngine engine(r);
    const ReportDocument doc = engine.prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("remark.pdf"));
    QString error;
    QVERIFY2(doc.writePdf(pdf, {}, &error), qPrintable(error));
    const QStringList pages = pdfPages(pdf);
    QVERIFY(!pages.isEmpty());
    // Pages are joined first, so a remark running over a page break passes too, as long as no
    // character is lost, doubled or out of order.
    QCOMPARE(withoutBlanks(pages.join(QString())), remark);
}

// The CJK fonts draw a radical and its ideograph with one glyph (⻋ and 车,
// ⽇ and 日): the PDF's text layer still names the character drawn, so a
// search for 车牌号, 日期 or 金额 finds the bill, in a regular and a bold face.
void TestReportRender::pdfTextIsWhatWasDrawn_data()
{
    QTest::addColumn<bool>("bold");
    QTest::newRow("regular") << false;
    QTest::newRow("bold") << true;
}

void TestReportRender::pdfTextIsWhatWasDrawn()
{
    QFETCH(bool, bold);
    // The last two texts are made up of characters that have look-alike radicals in Unicode; one
    // read back as its radical makes the comparison fail.
    const QStringList texts = {QStringLiteral("车牌号：粤A12345"), QStringLiteral("日期：2026-12-12"),
                               QStringLiteral("金额：（含税）10.30"), QStringLiteral("户页工用目方高大口广片雨"),
                               QStringLiteral("长风马见贝门黄龙龟齿")};
    Report r;
    ReportBand *b = r.addBand(BandKind::Detail, "d");
    double y = 0;
    for (const QString &t : texts) {
        auto *l = b->add<ReportLabel>(QStringLiteral("l"), QRectF(0, y, 120, 6));
        l->caption = t;
        l->font.bold = bold;
        // Items 6 mm high every 8 mm don't touch, so each text comes back as a line of its own, in
        // this order.
        y += 8;
    }
    ReportEngine engine(r);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("search.pdf"));
    QString error;
    QVERIFY2(engine.prepare().writePdf(pdf, {}, &error), qPrintable(error));
    const QStringList lines = pdfPages(pdf).value(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList read;
    // Trims the ends only: a blank appearing inside a text would still fail the comparison.
    for (const QString &line : lines)
        read << line.trimmed();
    QCOMPARE(read, texts);
}

void TestReportRender::stretchedMemoGoesOnOnPageTwo()
{
    QStringList memo;
    for (int i = 1; i <= 70; ++i)
        memo << QStringLiteral("备注第%1行").arg(i);
    // The report gets a plain pointer while the table stays owned here, so `data` has to live
    // until prepare has run.
    auto data = table({{"Remark", TFieldType::ftMemo}}, {{memo.join(QStringLiteral("\r\n"))}});
    Report r;
    // A5 is 210 mm high: the 70 lines would fit only at 3 mm each or less, so the memo must break
    // across pages.
    r.pageSize = QPageSize(QPageSize::A5);
    r.masterLink = QStringLiteral("Mstdataset");
    r.setDataSet(QStringLiteral("Mstdataset"), data.get());
    auto *t = r.addBand(BandKind::Detail, "d")->add<ReportDataText>(QStringLiteral("memo"), QRectF(0, 0, 80, 5));
    t->field = QStringLiteral("Remark");
    t->autoSize = false;
    t->autoStretch = true;
    ReportEngine engine(r);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("memo.pdf"));
    QVERIFY(engine.prepare().writePdf(pdf));
    const QStringList pages = pdfPages(pdf);
    QVERIFY(pages.size() >= 2);
    // The closing 行 makes the match exact: 第1行 isn't found in 第10行 or 第11行.
    QVERIFY(pages.at(0).contains(QStringLiteral("备注第1行")));
    QVERIFY(!pages.at(0).contains(QStringLiteral("备注第70行")));
    QVERIFY(pages.at(1).contains(QStringLiteral("备注第70行")));
    // No line may be dropped or printed twice at the page break.
    QCOMPARE(withoutBlanks(pages.join(QString())), memo.join(QString()));
}

void TestReportRender::pageCountOnEveryPdfPage()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 90; ++i)
        rows << QVariantList{i};
    auto data = table({{"No", TFieldType::ftInteger}}, rows);
    Report r;
    r.masterLink = QStringLiteral("m");
    r.setDataSet(QStringLiteral("m"), data.get());
    auto *cell = r.addBand(BandKind::Detail, "d")->add<ReportExprItem>(QStringLiteral("no"), QRectF(0, 0, 20, 5));
    cell->expression = QStringLiteral("'行'+No");
    ReportBand *pf = r.addBand(BandKind::PageFooter, "pf");
    auto *foot = pf->add<ReportExprItem>(QStringLiteral("foot"), QRectF(0, 0, 80, 5));
    // The total is known only after the last page is laid out, yet page one must already show it.
    foot->expression = QStringLiteral("'第 '+PAGENUM+' 页 / 共 '+PAGECOUNT+' 页'");
    ReportEngine engine(r);
    const ReportDocument doc = engine.prepare();
    QVERIFY(doc.pageCount() >= 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("count.pdf"));
    QVERIFY(doc.writePdf(pdf));
    const QStringList pages = pdfPages(pdf);
    // Checked before the loop, which would otherwise pass over pages missing from the PDF.
    QCOMPARE(pages.size(), doc.pageCount());
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY2(withoutBlanks(pages.at(p)).contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(doc.pageCount())),
                 qPrintable(pages.at(p)));
}

void TestReportRender::linesShapesAndPictures()
{
    Report r;
    smallPage(r);
    ReportBand *b = r.addBand(BandKind::Detail, "d");
    b->heightMm = 40;
    // A height of zero makes it a horizontal rule, at y = 50 in pixels.
    auto *line = b->add<ReportLine>(QStringLiteral("rule"), QRectF(0, 5, 100, 0));
    line->penWidth = 2;
    auto *box = b->add<ReportShape>(QStringLiteral("box"), QRectF(10, 10, 20, 20));
    box->filled = true;
    box->brushColor = Qt::black;
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    auto *pic = b->add<ReportPicture>(QStringLiteral("logo"), QRectF(50, 10, 20, 20));
    pic->image = logo;
    pic->stretch = true;
    ReportEngine engine(r);
    const QImage img = engine.prepare().renderPage(0, kDpi);
    QVERIFY(dark(img, 500, 50));
    // The centre of the box, which spans 100 to 300 both ways, so this tests the filling and not
    // the outline.
    QVERIFY(dark(img, 200, 200));
    // The picture's centre, compared by colour because dark() would accept black as well.
    QCOMPARE(QColor(img.pixel(600, 200)), QColor(Qt::red));
    // Between the box, ending at 300, and the picture, starting at 500: neither may spill over.
    QCOMPARE(QColor(img.pixel(400, 200)), QColor(Qt::white));
}

// Fonts and painting need a GUI application object, which this macro creates before the slots run.
QTEST_MAIN(TestReportRender)
#include "tst_reportrender.moc"
