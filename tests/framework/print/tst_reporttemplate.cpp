// Report templates: a template read back prints the same display list;
// cut, foreign, newer, damaged and bit-flipped templates load nothing.
#include "ReportTestData.h"
#include "framework/print/ReportEngine.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/TemplateReport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

// A template with a band of every kind and an item of every kind.
void fillReport(Report &r)
{
    r.title = QStringLiteral("维修结算单");
    r.pageSize = QPageSize(QPageSize::A5);
    r.orientation = QPageLayout::Landscape;
    r.marginsMm = QMarginsF(10, 12.5, 10, 15);
    r.masterLink = QStringLiteral("Mstdataset");
    // Bands are listed in the order they are added, and the damaged rows below address them by
    // index in the saved array: 0 is this page header and 3 is the detail band d. Inserting a band
    // earlier shifts those indexes.
    auto *ph = r.addBand(BandKind::PageHeader, "ph");
    auto *title = ph->add<ReportLabel>("title", QRectF(0, 0, 100, 8));
    title->caption = QStringLiteral("维修结算单");
    title->font.pointSize = 16;
    title->font.bold = true;
    title->alignToBand = true;
    title->alignment = ReportAlign::Center;
    auto *t = r.addBand(BandKind::Title, "t");
    auto *rule = t->add<ReportLine>("rule", QRectF(0, 2, 150, 0));
    rule->penWidth = 0.5;
    rule->penColor = QColor(0x80, 0x80, 0x80);
    auto *gh = r.addBand(BandKind::GroupHeader, "gh");
    gh->groupExpression = QStringLiteral("Kind");
    // Bands refer to each other by name, so a footer or child may be named here before the band
    // itself is added further down. gf and c both follow later, and a name that no band carries is
    // what the row "band named nowhere" tests.
    gh->footer = QStringLiteral("gf");
    gh->forceNewPage = true;
    gh->add<ReportExprItem>("g", QRectF(0, 0, 50, 5))->expression = QStringLiteral("'类别 '+Kind");
    auto *d = r.addBand(BandKind::Detail, "d");
    d->heightMm = 7;
    d->child = QStringLiteral("c");
    auto *name = d->add<ReportDataText>("name", QRectF(0, 0, 40, 6));
    name->field = QStringLiteral("Name");
    name->autoSize = false;
    // One of the four side flags is off and the width and colour are set too, so a frame that
    // comes back with all sides drawn changes both the saved bytes and the display list.
    name->frame = ReportFrame{true, false, true, true, 0.75, Qt::blue};
    auto *amount = d->add<ReportExprItem>("amount", QRectF(40, 0, 30, 6));
    amount->expression = QStringLiteral("Amount");
    amount->mask = QStringLiteral("#,##0.00");
    amount->alignment = ReportAlign::Right;
    amount->transparent = true;
    auto *box = d->add<ReportShape>("box", QRectF(72, 1, 4, 4));
    box->shape = ReportShape::Shape::Ellipse;
    box->filled = true;
    box->brushColor = QColor(200, 0, 0);
    auto *c = r.addBand(BandKind::Child, "c");
    c->heightMm = 3;
    // The report font is changed from its starting values because the label below takes its font
    // from its parent. A template that lost either the report font or the parentFont flag would
    // then print differently.
    r.font.pointSize = 10.5;
    r.font.family = QStringLiteral("黑体");
    auto *inherit = c->add<ReportLabel>("inherit", QRectF(0, 0, 30, 3));
    inherit->caption = QStringLiteral("注");
    inherit->parentFont = true;
    auto *sub = r.addBand(BandKind::SubDetail, "lines");
    // The sub-detail hangs on band d through master and reads its rows from the data set named in
    // link. That name must match the one Data::bind registers.
    sub->master = QStringLiteral("d");
    sub->link = QStringLiteral("DltDataset1");
    sub->header = QStringLiteral("sh");
    sub->add<ReportDataText>("no", QRectF(5, 0, 20, 5))->field = QStringLiteral("No");
    r.addBand(BandKind::GroupHeader, "sh")->add<ReportLabel>("sh", QRectF(5, 0, 20, 5))->caption = "序号";
    auto *gf = r.addBand(BandKind::GroupFooter, "gf");
    auto *sum = gf->add<ReportExprItem>("sum", QRectF(40, 0, 30, 6));
    sum->expression = QStringLiteral("SUM(Amount)");
    sum->resetAfterPrint = true;
    auto *s = r.addBand(BandKind::Summary, "s");
    // The logo is drawn in memory, so the test needs no image file. In the saved JSON a picture is
    // base64 text under "image", which one damaged row replaces.
    QImage logo(16, 8, QImage::Format_ARGB32);
    logo.fill(QColor(0, 128, 255));
    auto *pic = s->add<ReportPicture>("logo", QRectF(0, 0, 20, 10));
    pic->image = logo;
    pic->stretch = true;
    pic->keepAspect = false;
    auto *pf = r.addBand(BandKind::PageFooter, "pf");
    auto *foot = pf->add<ReportExprItem>("foot", QRectF(0, 0, 60, 5));
    foot->expression = QStringLiteral("'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'");
    foot->font.italic = true;
    r.printLastPageFooter = false;
}

// Owns the two tables and hands reports plain pointers to them. Declare it before the reports that
// bind it, so that it is destroyed after them.
struct Data {
    // The two rows differ in Kind, so the group header gh comes up twice. With its forceNewPage
    // set, B starts on a new page, which gives the round trip the second page it asks for.
    std::unique_ptr<TQzMemTable> master = table(
        {{"Kind", TFieldType::ftString, 4}, {"Name", TFieldType::ftString, 10}, {"Amount", TFieldType::ftCurrency}},
        {{"A", "机油", QVariant::fromValue(*Money::parse("5.10"))},
         {"B", "滤芯", QVariant::fromValue(*Money::parse("5.20"))}});
    std::unique_ptr<TQzMemTable> lines = table({{"No", TFieldType::ftInteger}}, {{1}, {2}});
    void bind(Report &r)
    {
        r.setDataSet(QStringLiteral("Mstdataset"), master.get());
        r.setDataSet(QStringLiteral("DltDataset1"), lines.get());
    }
};

// Computes the checksum the way the loader checks it: the SHA-256, in hex, of the "report" object
// written as compact JSON. The fields beside "report", such as the version, are not part of the
// hash, and neither is the indentation of the finished file.
QByteArray sign(QJsonObject top)
{
    const QJsonObject body = top.value("report").toObject();
    top.insert("checksum", QString::fromLatin1(
                               QCryptographicHash::hash(QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                        QCryptographicHash::Sha256)
                                   .toHex()));
    return QJsonDocument(top).toJson();
}

// Expects bytes that parse. For anything else QJsonDocument yields an empty object here and
// reports no error.
QJsonObject topOf(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Changes the report part and signs it again, so only the content check can refuse it.
QByteArray withBody(const QByteArray &bytes, const std::function<void(QJsonObject &)> &change)
{
    // Qt's JSON objects are values, so body is a copy. It has to be put back into top before
    // signing, or both the change and the new checksum would miss it.
    QJsonObject top = topOf(bytes);
    QJsonObject body = top.value("report").toObject();
    change(body);
    top.insert("report", body);
    return sign(top);
}

// Returns a copy of the item and leaves a copy of the band array in bands. Changing either does
// not touch body; the item has to go back through setFirstItem.
QJsonObject firstItemOfBand(QJsonObject &body, int band, QJsonArray *bands)
{
    *bands = body.value("bands").toArray();
    return bands->at(band).toObject().value("items").toArray().at(0).toObject();
}

void setFirstItem(QJsonObject &body, int band, const QJsonObject &item)
{
    // Rebuilds the path from the inside out, item into items, items into the band, the band into
    // bands and bands into body, because each step works on a copy. The band must already have an
    // item, since index 0 is assigned and not appended.
    QJsonArray bands = body.value("bands").toArray();
    QJsonObject b = bands.at(band).toObject();
    QJsonArray items = b.value("items").toArray();
    items[0] = item;
    b.insert("items", items);
    bands[band] = b;
    body.insert("bands", bands);
}

} // namespace

// Qt Test runs the private slots in the order declared, and damaged() once for each row that
// damaged_data() adds.
class TestReportTemplate : public QObject {
    Q_OBJECT
private slots:
    void roundTripPrintsTheSame();
    void damaged_data();
    void damaged();
    void flippedBits();
    void files();
    void receiptFromTemplateFile();
    void textBlocksForTheTextExport();
};

void TestReportTemplate::roundTripPrintsTheSame()
{
    Data data;
    Report original;
    fillReport(original);
    data.bind(original);
    const QByteArray bytes = reporttemplate::save(original);
    QVERIFY(QJsonDocument::fromJson(bytes).isObject());

    Report loaded;
    // The data sets are bound before loading, and the prepare below needs them, so loading a
    // template has to keep the bindings a report already has.
    data.bind(loaded);
    QString error;
    QVERIFY2(reporttemplate::load(bytes, loaded, &error), qPrintable(error));
    // Comparing the second save with the first catches a field that is written but not read back.
    // A field that saving leaves out would be missing from both, and the comparison of the printed
    // pages below is there for that.
    QCOMPARE(reporttemplate::save(loaded), bytes);

    ReportEngine a(original), b(loaded);
    // Both engines run over the same tables, one after the other, so the second prepare has to
    // start again from the first row to give equal pages.
    const ReportDocument da = a.prepare(), db = b.prepare();
    // Also guards the rendering of page 1 below, which needs a document of more than one page.
    QVERIFY(da.pageCount() >= 2);
    QVERIFY(da == db);
    QCOMPARE(db.renderPage(1, 100), da.renderPage(1, 100));
}

void TestReportTemplate::damaged_data()
{
    Report r;
    fillReport(r);
    // The rows below are derived from this one good template, and each is paired with a piece of
    // text the error must contain. That ties a row to its own reason for refusal, not just to some
    // failure.
    const QByteArray good = reporttemplate::save(r);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << "已损坏";
    QTest::newRow("cut in half") << good.left(good.size() / 2) << "已损坏";
    // Two bytes and not one: indented JSON ends with a newline after the closing brace, and a file
    // that lost the newline alone would still parse.
    QTest::newRow("cut at the end") << good.chopped(2) << "已损坏";
    QTest::newRow("not json") << QByteArray("QZR\x01\x02") << "已损坏";
    // This object has no checksum either, so the expected message shows that the format name is
    // judged before the checksum.
    QTest::newRow("foreign json") << QByteArray("{\"format\":\"other\",\"version\":1}") << "不是报表模板";
    QJsonObject top = topOf(good);
    top.insert("version", 2);
    QTest::newRow("newer version") << sign(top) << "版本 2";
    // Overwrites the 2 set above. The text "1" must be refused although it reads like the
    // supported number.
    top.insert("version", "1");
    QTest::newRow("version as text") << sign(top) << "版本";
    // Starts again from the good bytes, because top now carries a wrong version. The old checksum
    // stays in place on purpose: with sign() the new title would be a valid template.
    QJsonObject changed = topOf(good);
    QJsonObject body = changed.value("report").toObject();
    body.insert("title", QStringLiteral("改过的"));
    changed.insert("report", body);
    QTest::newRow("changed without checksum") << QJsonDocument(changed).toJson() << "校验不符";
    QTest::newRow("unknown band kind") << withBody(good, [](QJsonObject &b) {
        QJsonArray bands = b.value("bands").toArray();
        QJsonObject band = bands.at(0).toObject();
        band.insert("kind", "overlay");
        bands[0] = band;
        b.insert("bands", bands);
    }) << "overlay";
    QTest::newRow("unknown item kind") << withBody(good, [](QJsonObject &b) {
        QJsonArray bands;
        QJsonObject item = firstItemOfBand(b, 0, &bands);
        item.insert("kind", "barcode");
        setFirstItem(b, 0, item);
    }) << "barcode";
    QTest::newRow("missing field") << withBody(good, [](QJsonObject &b) {
        QJsonArray bands;
        QJsonObject item = firstItemOfBand(b, 0, &bands);
        item.remove("font");
        setFirstItem(b, 0, item);
    }) << "font";
    QTest::newRow("negative width") << withBody(good, [](QJsonObject &b) {
        QJsonArray bands;
        QJsonObject item = firstItemOfBand(b, 0, &bands);
        // The third number is the width. The rest of the rectangle is ordinary, so the sign of the
        // width is the one thing to refuse.
        item.insert("rect", QJsonArray{0, 0, -5, 5});
        setFirstItem(b, 0, item);
    }) << "位置";
    QTest::newRow("band named nowhere") << withBody(good, [](QJsonObject &b) {
        QJsonArray bands = b.value("bands").toArray();
        QJsonObject band = bands.at(3).toObject();
        band.insert("child", "nowhere");
        bands[3] = band;
        b.insert("bands", bands);
    }) << "nowhere";
    QTest::newRow("picture not an image") << withBody(good, [](QJsonObject &b) {
        QJsonArray bands = b.value("bands").toArray();
        // Looks the band up by its kind, so this row does not depend on how many bands come before
        // the summary. Its first item is the logo.
        for (int i = 0; i < bands.size(); ++i) {
            QJsonObject band = bands.at(i).toObject();
            if (band.value("kind").toString() != "summary")
                continue;
            QJsonArray items = band.value("items").toArray();
            QJsonObject pic = items.at(0).toObject();
            // The text is valid base64 for bytes that are no image, so the refusal has to come
            // from decoding the picture and not from the base64 step.
            pic.insert("image", QString::fromLatin1(QByteArray("not a png").toBase64()));
            items[0] = pic;
            band.insert("items", items);
            bands[i] = band;
        }
        b.insert("bands", bands);
    }) << "图片";
}

void TestReportTemplate::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Report target;
    // The target already holds a band and a title before the load. A loader that filled the report
    // while still checking the template would replace or add to them, and the checks at the end
    // would show it.
    target.addBand(BandKind::Detail, "kept")->add<ReportLabel>("x", QRectF(0, 0, 5, 5))->caption = "kept";
    target.title = QStringLiteral("旧的");
    QString error;
    QVERIFY(!reporttemplate::load(bytes, target, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Nothing of the damaged template reached the report.
    QCOMPARE(target.title, QStringLiteral("旧的"));
    QCOMPARE(int(target.bands.size()), 1);
    QCOMPARE(target.bands.front()->name, QStringLiteral("kept"));
}

void TestReportTemplate::flippedBits()
{
    Report r;
    fillReport(r);
    const QByteArray good = reporttemplate::save(r);
    // The fixed seed repeats the same flips on each run, so a failing trial can be reproduced.
    QRandomGenerator rng(20261212);
    int refused = 0;
    for (int trial = 0; trial < 300; ++trial) {
        QByteArray bad = good;
        // One to three flips, as bounded(3) yields 0 to 2. Two flips may hit the same bit and
        // cancel out; the bytes are then the good ones, and the loading branch below accepts that.
        const int flips = 1 + int(rng.bounded(3));
        for (int i = 0; i < flips; ++i) {
            const qsizetype at = qsizetype(rng.bounded(quint32(bad.size())));
            bad[at] = char(bad.at(at) ^ char(1 << rng.bounded(8)));
        }
        Report loaded;
        QString error;
        if (reporttemplate::load(bad, loaded, &error)) {
            // Only a flip the JSON reading forgives (inside blanks) may load,
            // and then it is the same template.
            QCOMPARE(reporttemplate::save(loaded), good);
        } else {
            QVERIFY(!error.isEmpty());
            QVERIFY(loaded.bands.empty());
            ++refused;
        }
    }
    // Of 300 trials at least 251 must be refused. Without this count a loader that accepted nearly
    // everything as the same template would pass the loop.
    QVERIFY(refused > 250);
}

void TestReportTemplate::files()
{
    QTemporaryDir dir;
    Report r;
    fillReport(r);
    const QString file = dir.filePath(QStringLiteral("CardAddRpt.qzr"));
    QString error;
    QVERIFY2(reporttemplate::saveFile(r, file, &error), qPrintable(error));
    Report loaded;
    QVERIFY2(reporttemplate::loadFile(file, loaded, &error), qPrintable(error));
    // Reports are compared through their saved bytes, so file and memory have to give the same
    // template.
    QCOMPARE(reporttemplate::save(loaded), reporttemplate::save(r));

    QVERIFY(!reporttemplate::loadFile(dir.filePath(QStringLiteral("none.qzr")), loaded, &error));
    QCOMPARE(error, QStringLiteral("文件不存在！"));
    // A write that cannot finish leaves no file behind.
    QVERIFY(!reporttemplate::saveFile(r, dir.filePath(QStringLiteral("no/such/folder/x.qzr")), &error));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no/such/folder/x.qzr"))));
}

void TestReportTemplate::receiptFromTemplateFile()
{
    // A receipt as the recharge and gift windows print it: the template
    // file, the caller's data sets under the link names, prepare, print.
    Report design;
    design.masterLink = QStringLiteral("Mstdataset");
    auto *d = design.addBand(BandKind::Detail, "d");
    d->add<ReportExprItem>("who", QRectF(0, 0, 60, 5))->expression = QStringLiteral("'卡号 '+CardNo");
    // Fields are qualified by data set name here, while CardNo above is found without one. For the
    // rows below the sum is 100.10 + 0.20, which RMB prints as ￥100.30.
    d->add<ReportExprItem>("sum", QRectF(0, 6, 60, 5))->expression =
        QStringLiteral("'金额 '+RMB(Mstdataset.Amount+DltDataset1.Extra)");
    QTemporaryDir dir;
    // The suffix differs from the .qzr used in files(), yet the same save and load calls handle
    // it, so the name plays no part in recognising a template.
    const QString file = dir.filePath(QStringLiteral("CardAddRpt.rmf"));
    QVERIFY(reporttemplate::saveFile(design, file));

    auto card = table({{"CardNo", TFieldType::ftString, 10}, {"Amount", TFieldType::ftCurrency}},
                      {{"V0001", QVariant::fromValue(*Money::parse("100.10"))}});
    auto extra = table({{"Extra", TFieldType::ftCurrency}}, {{QVariant::fromValue(*Money::parse("0.20"))}});
    TemplateReport receipt;
    // With no template loaded there is nothing to prepare, and the call must report that by
    // returning false.
    QVERIFY(!receipt.prepare());
    QString error;
    QVERIFY2(receipt.loadFromFile(file, &error), qPrintable(error));
    // The first table answers to Mstdataset and the second to DltDataset1. Swapped, Amount and
    // Extra would be looked up in the wrong tables.
    receipt.bindDataSets(card.get(), extra.get());
    QVERIFY(receipt.prepare());
    QCOMPARE(allLines(receipt.pages()), QStringList({QStringLiteral("卡号 V0001"), QStringLiteral("金额 ￥100.30")}));

    TemplateReport missing;
    QVERIFY(!missing.loadFromFile(dir.filePath(QStringLiteral("CardZsItem.rmf")), &error));
    QCOMPARE(error, QStringLiteral("文件不存在！"));
    QVERIFY(!missing.prepare());
}

void TestReportTemplate::textBlocksForTheTextExport()
{
    // Every printable hands its text as a framed block, page by page.
    struct Sink : ReportTextSink {
        // Records the calls as plain strings, so a single comparison checks content and order
        // together. Page numbers arrive counted from 0, hence the + 1.
        QStringList seen;
        void beginPage(int page, const QSizeF &) override { seen << QStringLiteral("page %1").arg(page + 1); }
        void textBlock(const ReportTextBlock &b) override
        {
            seen << b.lines.join(QLatin1Char('/')) + (b.frame.any() ? QStringLiteral(" [framed]") : QString());
        }
        void endPage() override { seen << QStringLiteral("end"); }
    } sink;
    Report r;
    auto *d = r.addBand(BandKind::Detail, "d");
    auto *l = d->add<ReportLabel>("a", QRectF(0, 0, 50, 10));
    // The line break must arrive as two entries in lines, which the sink joins with a slash to
    // 甲/乙.
    l->caption = QStringLiteral("甲\r\n乙");
    l->frame.bottom = true;
    d->add<ReportLabel>("b", QRectF(0, 12, 50, 5))->caption = QStringLiteral("丙");
    ReportEngine engine(r);
    exportReportText(engine.prepare(), sink);
    QCOMPARE(sink.seen, QStringList({"page 1", "甲/乙 [framed]", "丙", "end"}));
}

QTEST_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
