// The standard template of each bill kind and list as shipped in
// db/templates: the files are what the layouts build, and each bill kind's
// prints a bill (head as Mstdataset, lines as DltDataset1, as the editors'
// 打印 hands them over) to PDF with its number, date, lines and total
// readable. The lists print from their windows (tests/app/program).

#include "app/reports/StandardTemplates.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/TemplateReport.h"
#include "platform/Money.h"
#include "tests/framework/print/ReportTestData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

// Reads a template from the Qt resources built into the test program, so a regenerated file counts
// only after a rebuild. A name that can't be opened gives an empty array; the callers then fail on
// the byte comparison or on loading, with no message of their own about the missing file.
QByteArray shipped(const QString &fileName)
{
    QFile f(QStringLiteral(":/db/templates/") + fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A text of exactly `length` characters made of `pattern` repeated.
QString filled(const QString &pattern, int length)
{
    // Whole patterns are appended until the text is long enough and the surplus is cut: a pattern
    // of 16 characters goes in 7 times, 112 characters, and is cut back to 100. The pattern must
    // not be empty, or the loop would never end.
    QString s;
    while (s.size() < length)
        s += pattern;
    return s.left(length);
}

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. The
// class has no fields, so every row builds its own tables and report and no order between the
// tests matters. A failed QVERIFY or QCOMPARE returns from the slot, which lets later lines rely
// on what was checked before.
class TestStandardTemplates : public QObject {
    Q_OBJECT
private slots:
    void shippedFilesAreTheLayouts();
    void printsBillToPdf_data();
    void printsBillToPdf();
    void longestNamesPrintWhole_data();
    void longestNamesPrintWhole();
    void ticketsShippedAndPrint_data();
    void ticketsShippedAndPrint();
};

// Builds each layout anew, saves it and compares the bytes with the shipped file, so any change to
// a layout or to the saved format fails here until the files are regenerated. The index text grows
// along the way and is compared at the end.
void TestStandardTemplates::shippedFilesAreTheLayouts()
{
    // The two counts are fixed on purpose of the loops: a list that came back short or empty would
    // otherwise pass with less checked. Adding or removing a kind means changing the number here.
    QCOMPARE(standardTemplateKinds().size(), 11);
    QCOMPARE(listTemplateKinds().size(), 33);
    QByteArray index;
    for (const StandardTemplateKind &kind : shippedTemplateKinds()) {
        Report built;
        // The second builder runs only when the first does not know the class, so a kind has to be
        // known to at least one of them. The report is new in each round and carries no bands over
        // from the kind before.
        QVERIFY(buildStandardTemplate(kind.reportClass, built) || buildListTemplate(kind.reportClass, built));
        // Regenerate with tools/MakeReportTemplates db/templates.
        QVERIFY2(shipped(kind.fileName) == reporttemplate::save(built), qPrintable(kind.fileName));
        // One index line is class, tab, template name, tab, file name and a line feed. The lines
        // follow the order of shippedTemplateKinds(), so the shipped index must match in order and
        // in its last line feed as well as in content.
        index += (kind.reportClass + QLatin1Char('\t') + kind.templateName() + QLatin1Char('\t') + kind.fileName +
                  QLatin1Char('\n'))
                     .toUtf8();
    }
    // A new account set gets every one of them.
    QCOMPARE(QString::fromUtf8(shipped(QStringLiteral("index.txt"))), QString::fromUtf8(index));
}

void TestStandardTemplates::printsBillToPdf_data()
{
    // The values streamed into each row must follow the order of these columns. The party is the
    // name of a head field whose value is looked up later, while the agent and the unit price are
    // the very texts to be found in the print.
    QTest::addColumn<QString>("reportClass");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("agent");
    // The unit price a line prints: a purchase prints its cost (2.60), a
    // sale its price (8.88); empty: the kind prints no unit price.
    QTest::addColumn<QString>("unitPrice");
    for (const StandardTemplateKind &kind : standardTemplateKinds()) {
        const QString cls = kind.reportClass;
        // The first case that matches decides: 销售退货单 gives CName by its beginning, 采购退货单 falls
        // through to SName. Stock counts, transfers and opening stock get an empty name, which
        // turns the party check off.
        const QString party = cls == QStringLiteral("支出证明")         ? QStringLiteral("Billtype")
                              : cls.startsWith(QStringLiteral("销售")) ? QStringLiteral("CName")
                              : cls.contains(QStringLiteral("盘点")) || cls.contains(QStringLiteral("调拨")) ||
                                      cls.contains(QStringLiteral("期初"))
                                  ? QString()
                                  : QStringLiteral("SName");
        // Classes with 美容 in their name override two columns: the party is the customer instead of
        // the SName found above, and the agent text is the plate number from the head's VIN column
        // instead of the Charger's name.
        const bool bill = cls.contains(QStringLiteral("美容"));
        const QString unitPrice = cls == QStringLiteral("快速美容结算单") ? QString()
                                  : cls.startsWith(QStringLiteral("销售")) ? QStringLiteral("8.88")
                                                                           : QStringLiteral("2.60");
        // The row is named after the template file, so a failure names the file and a single kind
        // can be run by that name.
        QTest::newRow(qPrintable(kind.fileName)) << cls << (bill ? QStringLiteral("CName") : party)
                                                 << (bill ? QStringLiteral("粤A12345") : QStringLiteral("王五"))
                                                 << unitPrice;
    }
}

// Takes one bill the whole way: tables, shipped template, binding, page layout, PDF, and the text
// read back from that PDF. Blanks are taken out of the text before comparing, so expected texts
// have to be written without them, as 第1页共1页 is.
void TestStandardTemplates::printsBillToPdf()
{
    QFETCH(QString, reportClass);
    QFETCH(QString, party);
    QFETCH(QString, agent);
    QFETCH(QString, unitPrice);
    // The head and lines with every column any kind prints (field names
    // are found without regard to case: Costprice is CostPrice); 10.30 =
    // 5.10 + 5.20 shows the total is the exact amount.
    auto head = table({{"BillNo", TFieldType::ftString, 30},
                       {"BillDate", TFieldType::ftDateTime},
                       {"SName", TFieldType::ftString, 100},
                       {"CName", TFieldType::ftString, 100},
                       {"Charger", TFieldType::ftString, 30},
                       {"VIN", TFieldType::ftString, 30},
                       {"TotalAmount", TFieldType::ftCurrency},
                       {"Remark", TFieldType::ftString, 200},
                       {"Billtype", TFieldType::ftString, 20},
                       // the quick bill prints its head only
                       {"SItemQs", TFieldType::ftString, 60},
                       {"CardNo", TFieldType::ftString, 30},
                       {"STimesAmount", TFieldType::ftCurrency},
                       {"XZhe", TFieldType::ftCurrency},
                       {"TimesAmount", TFieldType::ftCurrency},
                       {"Brief", TFieldType::ftString, 200}},
                      {{QStringLiteral("GJ261212007"), QDateTime(QDate(2026, 12, 12), QTime(9, 30)),
                        QStringLiteral("华南汽配"), QStringLiteral("李先生"), QStringLiteral("王五"),
                        QStringLiteral("粤A12345"), QVariant::fromValue(*Money::parse(QStringLiteral("10.30"))),
                        QStringLiteral("月底结"), QStringLiteral("现付"), QStringLiteral("机油滤清器"), QStringLiteral("K1"),
                        QVariant::fromValue(*Money::parse(QStringLiteral("5.10"))),
                        QVariant::fromValue(*Money::parse(QStringLiteral("9"))),
                        QVariant::fromValue(*Money::parse(QStringLiteral("5.20"))), QStringLiteral("月底结")}});
    // The table starts without rows and the two lines are appended below. Their values go in by
    // position, so a column added here needs a value at the same place in both records.
    auto lines = table({{"ItemCode", TFieldType::ftString, 30},
                        {"ItemName", TFieldType::ftString, 100},
                        {"Model", TFieldType::ftString, 60},
                        {"UnitCode", TFieldType::ftString, 20},
                        {"Qty", TFieldType::ftCurrency},
                        {"Qty1", TFieldType::ftCurrency},
                        {"Qty2", TFieldType::ftCurrency},
                        {"Price", TFieldType::ftCurrency},
                        {"CostPrice", TFieldType::ftCurrency},
                        {"StorageName1", TFieldType::ftString, 60},
                        {"StorageName2", TFieldType::ftString, 60},
                        {"Amount", TFieldType::ftCurrency},
                        {"StorageName", TFieldType::ftString, 60},
                        {"Location", TFieldType::ftString, 60},
                        {"Billtype", TFieldType::ftString, 20},
                        {"BusinessNo", TFieldType::ftString, 30},
                        {"Remark", TFieldType::ftString, 200},
                        // the settlement bill's merged lines
                        {"O_ItemName", TFieldType::ftString, 100},
                        {"O_Qty", TFieldType::ftCurrency},
                        {"O_Price", TFieldType::ftCurrency},
                        {"O_Amount", TFieldType::ftCurrency}},
                       {});
    // Amounts are written as text and parsed, which keeps 5.10 exact where a double would not. The
    // result is used without a check, so only texts that parse as money may be passed.
    auto money = [](const char *t) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(t))); };
    // Price and cost are both 5.10 on this line, so it prints the same for purchases and sales;
    // only the second line tells them apart.
    lines->AppendRecord({QStringLiteral("JY001"), QStringLiteral("机油"), QStringLiteral("4L"), QStringLiteral("桶"),
                         money("1"), money("3"), money("4"), money("5.10"), money("5.10"),
                         QStringLiteral("一号库"), QStringLiteral("二号库"), money("5.10"), QStringLiteral("总仓"),
                         QStringLiteral("A-01"), QStringLiteral("购件"), QStringLiteral("GJ1"), QStringLiteral("机油新到"),
                         QStringLiteral("机油"), money("1"), money("5.10"), money("5.10")});
    // The line that separates the kinds: price 8.88, cost 2.60, and an amount of 2 × 2.60 = 5.20,
    // which with the first line's 5.10 makes the head's 10.30. Neither 8.88 nor 2.60 may turn up
    // in any other role in the test data, or the check at the end loses its meaning. Model,
    // location and business number are left empty to print a line with gaps.
    lines->AppendRecord({QStringLiteral("LQ002"), QStringLiteral("滤清器"), QString(), QStringLiteral("个"),
                         money("2"), money("2"), money("4"), money("8.88"), money("2.60"),
                         QStringLiteral("一号库"), QStringLiteral("二号库"), money("5.20"), QStringLiteral("总仓"),
                         QString(), QStringLiteral("其他支出"), QString(), QStringLiteral("滤清器"),
                         QStringLiteral("滤清器"), money("2"), money("2.60"), money("5.20")});
    // Puts the cursor on the first line again, whichever record the appends left current.
    lines->First();

    // The pointer refers into the list of kinds and is used after the loop, so that list has to
    // outlive it.
    const StandardTemplateKind *kind = nullptr;
    for (const StandardTemplateKind &k : standardTemplateKinds())
        if (k.reportClass == reportClass)
            kind = &k;
    // Ends the row here if no kind has the class; the pointer is dereferenced below.
    QVERIFY(kind);
    TemplateReport report;
    QString why;
    QVERIFY2(report.loadFromBytes(shipped(kind->fileName), &why), qPrintable(why));
    // A bill without a head (the opening stock) hands its lines as master.
    const bool linesOnly = reportClass == QStringLiteral("期初入库单");
    // The report gets plain pointers and the tables stay owned by this function. They are declared
    // before the report and so are destroyed after it.
    if (linesOnly)
        report.bindDataSets(lines.get(), nullptr);
    else
        report.bindDataSets(head.get(), lines.get());
    // Layout reads the bound tables, so binding comes first, and the PDF is written from the pages
    // laid out here.
    QVERIFY(report.prepare());
    // The directory and the PDF in it are deleted when this object goes out of scope, so it must
    // live until the text has been read.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    QVERIFY2(report.pages().writePdf(pdf, {}, &why), qPrintable(why));
    const QString text = withoutBlanks(pdfPages(pdf).join(QString()));
    // Without a head there is no number, date, total or agent to find, so the opening stock is
    // checked by its warehouse, location and remark instead. The quick bill meets the common list
    // from its head alone: 机油滤清器 in SItemQs holds both item names, and STimesAmount and
    // TimesAmount give 5.10 and 5.20.
    const QStringList expectations =
        linesOnly ? QStringList{reportClass, QStringLiteral("总仓"), QStringLiteral("机油"), QStringLiteral("滤清器"),
                                QStringLiteral("5.10"), QStringLiteral("5.20"), QStringLiteral("A-01"),
                                QStringLiteral("新到"), QStringLiteral("第1页共1页")}
                  : QStringList{reportClass, QStringLiteral("GJ261212007"), QStringLiteral("2026-12-12"),
                                QStringLiteral("10.30"), QStringLiteral("机油"), QStringLiteral("滤清器"),
                                QStringLiteral("5.10"), QStringLiteral("5.20"), agent,
                                QStringLiteral("第1页共1页")};
    for (const QString &expected : expectations)
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
    // Every caption can be searched as it reads (车牌号, 日期, 金额 …): the
    // text layer names no radical for a character drawn.
    for (const auto &band : report.report().bands)
        for (const auto &item : band->items)
            if (auto *l = dynamic_cast<ReportLabel *>(item.get()))
                QVERIFY2(text.contains(withoutBlanks(l->caption)),
                         qPrintable(l->caption + QStringLiteral(" not in ") + text));
    // The range U+2E80 to U+2FDF holds the CJK radical blocks, whose characters look like ordinary
    // ones but do not match them in a search: 日 is U+65E5 and passes, its radical twin U+2F47
    // fails.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
    // Turns the field name into the text of the bill, for instance CName into 李先生.
    if (!party.isEmpty())
        QVERIFY(text.contains(head->FieldByName(party)->AsString()));
    if (!unitPrice.isEmpty()) {
        QVERIFY2(text.contains(unitPrice), qPrintable(unitPrice + QStringLiteral(" not in ") + text));
        // The other price must be absent as well. Finding 8.88 on a sale shows that the price is
        // printed; not finding 2.60 shows that the cost is not printed beside it.
        const QString other = unitPrice == QStringLiteral("8.88") ? QStringLiteral("2.60") : QStringLiteral("8.88");
        QVERIFY2(!text.contains(other), qPrintable(other + QStringLiteral(" in ") + text));
    }
}

void TestStandardTemplates::longestNamesPrintWhole_data()
{
    QTest::addColumn<QString>("reportClass");
    for (const StandardTemplateKind &kind : standardTemplateKinds())
        QTest::newRow(qPrintable(kind.fileName)) << kind.reportClass;
}

// The longest names the tables hold (service items' and materials' names,
// customers' and suppliers' names: 100 characters; a quick bill's items:
// 60) print whole: the cells wrap inside their borders and the rows grow,
// so every character is drawn and found again in the PDF.
void TestStandardTemplates::longestNamesPrintWhole()
{
    QFETCH(QString, reportClass);
    // The keys are the expressions as the templates write them: a bare field name for the lines,
    // the prefix Mstdataset. for the head. The map both fills the tables and tells which items to
    // look for, so a key spelled differently from its template would drop that item from the
    // check. The head's own Remark stays short, as the bare key stands for the lines' remark.
    const QHash<QString, QString> longTexts = {
        {QStringLiteral("ItemName"), filled(QStringLiteral("美孚一号全合成机油五升装附赠机滤"), 100)},
        {QStringLiteral("SItemName"), filled(QStringLiteral("全车抛光打蜡镀膜套餐（含内饰深度清洁）"), 100)},
        {QStringLiteral("O_ItemName"), filled(QStringLiteral("米其林静音轮胎二二五斜杠五五进口"), 100)},
        {QStringLiteral("Remark"), filled(QStringLiteral("客户要求下次保养时检查刹车片"), 100)},
        {QStringLiteral("Mstdataset.CName"), filled(QStringLiteral("广州市天河区车之美汽车服务有限公司"), 100)},
        {QStringLiteral("Mstdataset.SName"), filled(QStringLiteral("佛山市南海区华南汽配贸易有限公司"), 100)},
        {QStringLiteral("Mstdataset.SItemQs"), filled(QStringLiteral("快速洗车加内饰吸尘"), 60)}};
    auto money = [](const char *t) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(t))); };
    auto head = table({{"BillNo", TFieldType::ftString, 30},
                       {"BillDate", TFieldType::ftDateTime},
                       {"SName", TFieldType::ftString, 100},
                       {"CName", TFieldType::ftString, 100},
                       {"Charger", TFieldType::ftString, 30},
                       {"VIN", TFieldType::ftString, 30},
                       {"TotalAmount", TFieldType::ftCurrency},
                       {"Remark", TFieldType::ftString, 200},
                       {"Billtype", TFieldType::ftString, 20},
                       {"SItemQs", TFieldType::ftString, 60},
                       {"CardNo", TFieldType::ftString, 30},
                       {"STimesAmount", TFieldType::ftCurrency},
                       {"XZhe", TFieldType::ftCurrency},
                       {"TimesAmount", TFieldType::ftCurrency},
                       {"Brief", TFieldType::ftString, 200}},
                      {{QStringLiteral("GJ261212007"), QDateTime(QDate(2026, 12, 12), QTime(9, 30)),
                        longTexts.value(QStringLiteral("Mstdataset.SName")),
                        longTexts.value(QStringLiteral("Mstdataset.CName")), QStringLiteral("王五"),
                        QStringLiteral("粤A12345"), money("10.30"), QStringLiteral("月底结"), QStringLiteral("现付"),
                        longTexts.value(QStringLiteral("Mstdataset.SItemQs")), QStringLiteral("K1"), money("5.10"),
                        money("9"), money("5.20"), QStringLiteral("月底结")}});
    // One line carries all the long line texts at once, whichever of them a kind prints.
    // SItemName, PayType and TimeAmount are extra columns compared with the table in
    // printsBillToPdf.
    auto lines = table({{"ItemCode", TFieldType::ftString, 30},
                        {"ItemName", TFieldType::ftString, 100},
                        {"Model", TFieldType::ftString, 60},
                        {"UnitCode", TFieldType::ftString, 20},
                        {"Qty", TFieldType::ftCurrency},
                        {"Qty1", TFieldType::ftCurrency},
                        {"Qty2", TFieldType::ftCurrency},
                        {"Price", TFieldType::ftCurrency},
                        {"CostPrice", TFieldType::ftCurrency},
                        {"StorageName1", TFieldType::ftString, 60},
                        {"StorageName2", TFieldType::ftString, 60},
                        {"Amount", TFieldType::ftCurrency},
                        {"StorageName", TFieldType::ftString, 60},
                        {"Location", TFieldType::ftString, 60},
                        {"Billtype", TFieldType::ftString, 20},
                        {"BusinessNo", TFieldType::ftString, 30},
                        {"Remark", TFieldType::ftString, 200},
                        {"SItemName", TFieldType::ftString, 100},
                        {"PayType", TFieldType::ftString, 20},
                        {"TimeAmount", TFieldType::ftCurrency},
                        {"O_ItemName", TFieldType::ftString, 100},
                        {"O_Qty", TFieldType::ftCurrency},
                        {"O_Price", TFieldType::ftCurrency},
                        {"O_Amount", TFieldType::ftCurrency}},
                       {{QStringLiteral("JY001"), longTexts.value(QStringLiteral("ItemName")), QStringLiteral("4L"),
                         QStringLiteral("桶"), money("1"), money("3"), money("4"), money("5.10"), money("5.10"),
                         QStringLiteral("一号库"), QStringLiteral("二号库"), money("5.10"), QStringLiteral("总仓"),
                         QStringLiteral("A-01"), QStringLiteral("购件"), QStringLiteral("GJ1"),
                         longTexts.value(QStringLiteral("Remark")), longTexts.value(QStringLiteral("SItemName")),
                         QStringLiteral("现付"), money("30"), longTexts.value(QStringLiteral("O_ItemName")), money("1"),
                         money("5.10"), money("5.10")}});
    const StandardTemplateKind *kind = nullptr;
    for (const StandardTemplateKind &k : standardTemplateKinds())
        if (k.reportClass == reportClass)
            kind = &k;
    QVERIFY(kind);
    TemplateReport report;
    QString why;
    QVERIFY2(report.loadFromBytes(shipped(kind->fileName), &why), qPrintable(why));
    // The binding has to follow the same rule as in printsBillToPdf: the opening stock has no head
    // to bind.
    if (reportClass == QStringLiteral("期初入库单"))
        report.bindDataSets(lines.get(), nullptr);
    else
        report.bindDataSets(head.get(), lines.get());
    // The long values this kind prints, by the expressions of its items.
    QStringList expected;
    // Only an item whose whole expression equals a key is taken; a field used inside a longer
    // expression is not. A text printed by two items is listed twice, which merely repeats its
    // check.
    for (const auto &band : report.report().bands)
        for (const auto &item : band->items)
            if (auto *e = dynamic_cast<ReportExprItem *>(item.get()); e && longTexts.contains(e->expression))
                expected << longTexts.value(e->expression);
    // With nothing collected the loops below would have nothing to look for and the row would pass
    // without testing a long name.
    QVERIFY(!expected.isEmpty());
    QVERIFY(report.prepare());
    // The checks below read page 0 alone, so the grown rows must still fit on one page.
    QCOMPARE(report.pages().pageCount(), 1);

    // Each long value is one printable's lines, whole, drawn inside its
    // cell (a bordered cell clips what it draws to itself).
    QStringList printedLines;
    for (const QString &value : expected) {
        bool found = false;
        for (const ReportTextBlock &b : report.pages().pages.at(0).blocks) {
            // Joining the wrapped lines must give back the value exactly. A name of 100 characters
            // broken into 40, 40 and 20 matches; with its last line lost it would be 80 characters
            // long and be passed over, leaving the value not found.
            if (b.lines.join(QString()) != value)
                continue;
            found = true;
            printedLines << b.lines;
        }
        QVERIFY2(found, qPrintable(value));
    }
    for (const ReportDrawOp &op : report.pages().pages.at(0).ops) {
        // Texts without a cell rectangle have no border to stay within. Those with one are all
        // measured, the short ones included.
        if (op.type != ReportDrawOp::Type::Text || op.rect.isEmpty())
            continue;
        // The font is an index into the pages' own font list; measuring with another font would
        // give widths that do not belong to the drawn text.
        const auto measure = ReportFontMeasure::of(report.pages().fonts.at(op.font).toFont());
        // The text starts at p1.x and ends one measured width further on. The 0.01 on the right
        // allows for rounding in the sum.
        QVERIFY2(op.p1.x() >= op.rect.left() && op.p1.x() + measure->width(op.text) <= op.rect.right() + 0.01,
                 qPrintable(op.text));
        // p1.y is the baseline, so the top of the line is the baseline less the ascent, and the
        // bottom is that top plus the line height. With a baseline at 13, an ascent of 3 and a
        // line height of 4 the text takes 10 to 14 and just fits a cell of the same extent.
        QVERIFY2(op.p1.y() - measure->ascent() >= op.rect.top() - 0.01 &&
                     op.p1.y() - measure->ascent() + measure->lineHeight() <= op.rect.bottom() + 0.01,
                 qPrintable(op.text));
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    QVERIFY2(report.pages().writePdf(pdf, {}, &why), qPrintable(why));
    const QString text = withoutBlanks(pdfPages(pdf).join(QString()));
    // The lines are looked for one by one, since the text of neighbouring cells can stand between
    // two lines of the same cell in the PDF.
    for (const QString &line : printedLines)
        QVERIFY2(text.contains(withoutBlanks(line)), qPrintable(line + QStringLiteral(" not in ") + text));
}

// Both tickets expect the same values because they print the same saved row. A further ticket
// needs a row of its own here, as the test does not walk through ticketTemplateFiles().
void TestStandardTemplates::ticketsShippedAndPrint_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("recharge") << "CardAddRpt.qzr"
                              << QStringList{"会员卡充值", "K1", "张三", "100.10", "200.20", "2025-03-10"};
    QTest::newRow("points") << "CardZsItem.qzr" << QStringList{"积分送礼", "K1", "张三", "100.10", "200.20", "2025-03-10"};
}

// The card tickets shipped for the program's report folder are what their
// layouts build, and each prints the saved row.
void TestStandardTemplates::ticketsShippedAndPrint()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QVERIFY(ticketTemplateFiles().contains(file));
    Report built;
    QVERIFY(buildTicketTemplate(file, built));
    // Read from the source tree, not from the resources as in shipped(), so QZ_SOURCE_DIR must
    // name the root of the sources when the test runs. If it is unset, the path begins at /app and
    // opening the file fails.
    QFile f(qEnvironmentVariable("QZ_SOURCE_DIR") + QStringLiteral("/app/main/report/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Regenerate with tools/MakeReportTemplates <db/templates> app/main/report.
    QVERIFY(bytes == reporttemplate::save(built));
    auto money = [](const char *t) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(t))); };
    // Balance and Addval share 100.10, Amount and DecVal share 200.20, so one list of expected
    // amounts serves both tickets whichever column of a pair they print.
    auto row = table({{"CardNo", TFieldType::ftString, 30},
                      {"CName", TFieldType::ftString, 60},
                      {"Balance", TFieldType::ftCurrency},
                      {"Addval", TFieldType::ftCurrency},
                      {"Amount", TFieldType::ftCurrency},
                      {"DecVal", TFieldType::ftCurrency},
                      {"BillDate", TFieldType::ftDateTime}},
                     {{QStringLiteral("K1"), QStringLiteral("张三"), money("100.10"), money("100.10"), money("200.20"),
                       money("200.20"), QDateTime(QDate(2025, 3, 10), QTime(0, 0))}});
    TemplateReport report;
    QString why;
    QVERIFY2(report.loadFromBytes(bytes, &why), qPrintable(why));
    report.bindDataSets(row.get());
    QVERIFY(report.prepare());
    // The bar between the lines keeps an expected text from being matched across the end of one
    // line and the start of the next. The laid-out pages are read directly here, with no PDF in
    // between.
    const QString text = allLines(report.pages()).join(QLatin1Char('|'));
    for (const QString &e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in ") + text));
}

// Supplies main() with the application object that Qt's fonts need before any text is measured.
QTEST_MAIN(TestStandardTemplates)
#include "tst_standardtemplates.moc"
