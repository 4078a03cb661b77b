// The grid printer over a data grid: the grid's columns, the data set and
// grid clearing each other, a print while one runs, settings unchanged after
// a run, panels turned into printables and text, a print to PDF, and the
// chart entry of the grid menu beside the export entry.
#include "tests/framework/data/MemGridFixture.h"
#include "tests/framework/print/ReportTestData.h"

#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/print/widgets/QZPrintGrid.h"
#include "framework/print/widgets/PdfFileChooser.h"
#include "framework/print/widgets/QZdbgridChart.h"
#include "framework/print/widgets/RptPrintForm.h"

#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QChart>
#include <QComboBox>
#include <QListWidget>
#include <QPieSeries>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qz;
using qz::test::MemGrid;

// Runs the grid printer and the chart window on small in-memory grids and reads back what they
// leave behind: report columns, page text, files, messages and the record the data set stands on.
// Qt Test calls the slots in declared order and runs a slot whose name ends in _data just before
// its partner, once per partner, to supply the rows. The class has no fields, but some state
// outlives a slot: the printer's busy flag, the menu hooks and the PDF file chooser belong to the
// process, so the slots that touch them check or reset them.
class TestQZPrintGrid : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, so the font substitutes are in place before a
    // report is laid out.
    void initTestCase() { ensureReportFontSubstitutes(); }
    void gridAndDataSetClearEachOther();
    void buildsFromTheGridsVisibleColumns();
    void printToPdfAndBusy();
    void printJobKeepsTheCallersSettings_data();
    void printJobKeepsTheCallersSettings();
    void settingsRestoredAfterARun();
    void buildAndPrePassErrors_data();
    void buildAndPrePassErrors();
    void exportsOfTheGrid();
    void panelToPrintables();
    void panelToText();
    void chartWindow();
    void chartPrintsSearchablePdf();
    void menuShowsChartBesideExport_data();
    void menuShowsChartBesideExport();
};

void TestQZPrintGrid::gridAndDataSetClearEachOther()
{
    MemGrid f(3);
    TQZPrintGrid p;
    p.SetDBGrid(&f.grid);
    p.SetDataSet(&f.table);
    QVERIFY(!p.DBGrid());
    QCOMPARE(p.DataSet(), &f.table);
    p.SetDBGrid(&f.grid);
    QVERIFY(!p.DataSet());
    {
        // The table dies at the closing brace while the printer still has it as master data set.
        // The getter must then give null, not a dangling pointer.
        auto other = std::make_unique<TQzMemTable>();
        p.SetMasterDataSet(other.get());
    }
    QVERIFY(!p.MasterDataSet()); // gone with its object
    auto grid = std::make_unique<MemGrid>(1);
    p.SetDBGrid(&grid->grid);
    // The same for the grid, destroyed while it is set. The printer doesn't fall back to the
    // earlier grid f, although that one is still alive, so BuildReport has no source and returns
    // null.
    grid.reset();
    QVERIFY(!p.DBGrid());
    QVERIFY(!p.BuildReport()); // nothing to print
}

void TestQZPrintGrid::buildsFromTheGridsVisibleColumns()
{
    MemGrid f(3);
    f.column(1)->SetVisible(false);
    f.column(0)->Title()->SetCaption(QStringLiteral("编号"));
    f.column(0)->SetWidth(77);
    TQZPrintGrid p;
    p.SetDBGrid(&f.grid);
    auto r = p.BuildReport();
    QVERIFY(r);
    QCOMPARE(r->columns().size(), f.grid.VisibleColumns().size());
    QCOMPARE(r->columns()[0].caption, QStringLiteral("编号"));
    // The grid's column width arrives as the same number, without scaling.
    QCOMPARE(r->columns()[0].width, 77);
    // Searches by field name, because a caption may differ from its field, as column 0 has just
    // shown.
    for (const GridPrintColumn &c : r->columns())
        QVERIFY(c.field != QStringLiteral("Name"));
    // The head panel prints above the titles in place of GridHeadExpr.
    QWidget head;
    head.resize(300, 40);
    auto *plate = new QLabel(QStringLiteral("门店：一店"), &head);
    plate->setGeometry(5, 5, 100, 20);
    p.SetGridHeadPanel(&head);
    // The text is an expression, a quoted literal, so if it did print, it would appear without its
    // quotes. That is why the check below looks for the bare words.
    p.GridHeadExpr = {QStringLiteral("'不印'")};
    // Built again, because r was made before the panel was set.
    r = p.BuildReport();
    const ReportDocument doc = p.Prepare(*r);
    QVERIFY(reporttest::pageLines(doc, 0).contains(QStringLiteral("门店：一店")));
    QVERIFY(!reporttest::pageLines(doc, 0).contains(QStringLiteral("不印")));
    QVERIFY(reporttest::pageLines(doc, 0).contains(QStringLiteral("编号")));
    QVERIFY(reporttest::pageLines(doc, 0).contains(QStringLiteral("C2")));
}

// PrintDBGrid and PrintGrid with settings: the caller's paper, margins and
// fonts reach the build; the titles and footer of the call replace theirs.
void TestQZPrintGrid::printJobKeepsTheCallersSettings_data()
{
    QTest::addColumn<QString>("foot");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two lines") << QStringLiteral("'条件'\n'打印人'") << QStringList{QStringLiteral("'条件'"), QStringLiteral("'打印人'")};
    // Each kind of line break ends one expression, and \r\n counts as a single break: this text
    // gives three lines, with no empty one between 'a' and 'b'.
    QTest::newRow("carriage returns") << QStringLiteral("'a'\r\n'b'\r'c'")
                                      << QStringList{QStringLiteral("'a'"), QStringLiteral("'b'"), QStringLiteral("'c'")};
    // No footer text gives an empty list, not a list with one empty expression, and it still
    // replaces the caller's old footer.
    QTest::newRow("none") << QString() << QStringList();
}

void TestQZPrintGrid::printJobKeepsTheCallersSettings()
{
    QFETCH(QString, foot);
    QFETCH(QStringList, lines);
    GridPrintSettings mine;
    mine.Page.TopMargin = 31;
    mine.Page.BottomMargin = 32;
    mine.Page.LeftMargin = 11;
    mine.Page.RightMargin = 12;
    mine.PageTitle2Font.bold = true;
    // An old title and footer are set so that the checks can tell a replaced value from one that
    // was kept.
    mine.PageTitle1 = QStringLiteral("旧标题");
    mine.PageFootExpr = {QStringLiteral("'旧脚注'")};
    const GridPrintSettings job = GridPrintJobSettings(mine, QStringLiteral("晨帆"), QStringLiteral("日报"), foot);
    QCOMPARE(job.PageTitle1, QStringLiteral("晨帆"));
    QCOMPARE(job.PageTitle2, QStringLiteral("日报"));
    QCOMPARE(job.PageFootExpr, lines);
    QVERIFY(job.PageTitle2Font.bold);
    QCOMPARE(job.GridFootExpr, mine.GridFootExpr);

    MemGrid f(3);
    TQZPrintGrid p;
    // The printer derives from the settings, so assigning through the base copies just that part
    // and leaves the rest of the printer as it was.
    static_cast<GridPrintSettings &>(p) = job;
    p.SetDBGrid(&f.grid);
    auto r = p.BuildReport();
    QVERIFY(r);
    // QMarginsF takes left, top, right, bottom, hence 11, 31, 12, 32.
    QCOMPARE(r->report().marginsMm, QMarginsF(11, 31, 12, 32));
    // Without settings the printer's defaults print.
    QCOMPARE(GridPrintJobSettings(GridPrintSettings{}, QString(), QString(), foot).Page.TopMargin, 20.0);
}

void TestQZPrintGrid::printToPdfAndBusy()
{
    MemGrid f(3);
    // Moves off the first record, so that RecNo 1 after the run shows the printer moved the data
    // set back there.
    f.table.Last();
    QTemporaryDir dir;
    TQZPrintGrid p;
    p.SetDBGrid(&f.grid);
    p.PageTitle1 = QStringLiteral("清单");
    p.PageFootExpr = {QStringLiteral("PAGENUM+'/'+PAGECOUNT")};
    p.TwoPassReport = false;
    p.printToPdf = dir.filePath(QStringLiteral("a.pdf"));
    p.Print(false);
    QVERIFY(QFile::exists(p.printToPdf));
    // Set to false above and true after the run: Print changes this setting on the caller's object
    // and leaves it changed.
    QVERIFY(p.TwoPassReport);
    QVERIFY(!TQZPrintGrid::Busy());
    QCOMPARE(f.table.RecNo(), 1); // back on the first record
    // The page text is checked only where pdftotext is installed; elsewhere the test goes on
    // without it. Blanks are removed first, so spacing in the extracted text can't break the match
    // on 1/1.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QStringList pages = reporttest::pdfPages(p.printToPdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(reporttest::withoutBlanks(pages[0]).contains(QStringLiteral("1/1")));
    }

    // A second print while one runs does nothing: the inner print is asked
    // from the middle of the first one's page making.
    TQZPrintGrid inner;
    inner.SetDBGrid(&f.grid);
    inner.printToPdf = dir.filePath(QStringLiteral("b.pdf"));
    p.printToPdf = dir.filePath(QStringLiteral("c.pdf"));
    p.PageFootExpr.clear();
    // Printing walks the records, so this hook fires in the middle of the run. The Busy test keeps
    // scrolls outside a run from starting the inner print, and the file test stops further tries
    // once its file exists.
    f.table.AfterScroll = [&](TDataSet *) {
        if (TQZPrintGrid::Busy() && !QFile::exists(inner.printToPdf))
            inner.Print(false);
    };
    p.Print(false);
    // The hook holds references to locals that are destroyed before the table, so it is removed as
    // soon as the print is over.
    f.table.AfterScroll = nullptr;
    QVERIFY(QFile::exists(p.printToPdf));
    QVERIFY(!QFile::exists(inner.printToPdf));

    // An empty data set prints nothing.
    MemGrid empty(0);
    TQZPrintGrid e;
    e.SetDBGrid(&empty.grid);
    e.printToPdf = dir.filePath(QStringLiteral("d.pdf"));
    e.Print(false);
    QVERIFY(!QFile::exists(e.printToPdf));
}

void TestQZPrintGrid::buildAndPrePassErrors_data()
{
    QTest::addColumn<int>("failingScroll");
    QTest::addColumn<QString>("message");
    // The number says which BeforeScroll call of the run fails, counted from 1. The first falls
    // into building the report, the third into counting the pages. If the printer comes to move
    // the data set more or less often, these numbers have to change with it.
    QTest::newRow("build") << 1 << QStringLiteral("建立报表时，发生错误！");
    QTest::newRow("page count") << 3 << QStringLiteral("预处理报表时，发生错误！");
}

void TestQZPrintGrid::buildAndPrePassErrors()
{
    QFETCH(int, failingScroll);
    MemGrid f(3);
    QTemporaryDir dir;
    TQZPrintGrid p;
    p.SetDBGrid(&f.grid);
    p.PageFootExpr = {QStringLiteral("PAGECOUNT")};
    p.printToPdf = dir.filePath(QStringLiteral("e.pdf"));
    int scrolls = 0;
    f.table.BeforeScroll = [&](TDataSet *) {
        // Equality makes this throw once. With 3, calls one and two pass, the third throws, and
        // later scrolls work again, so the printer can still move the data set while it cleans up.
        if (++scrolls == failingScroll)
            throw EDatabaseError("disk gone");
    };
    // Has to exist before Print, so that the error message is recorded here instead of opening a
    // box that waits for a user.
    ScriptedMessages messages;
    p.Print(false);
    f.table.BeforeScroll = nullptr;
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.last().caption, QStringLiteral("错误"));
    QTEST(messages.last().text, "message");
    QVERIFY(!QFile::exists(p.printToPdf));
    // A failed run must give back the busy flag and the wait cursor. A flag left on would make
    // later prints in the process do nothing.
    QVERIFY(!TQZPrintGrid::Busy());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestQZPrintGrid::settingsRestoredAfterARun()
{
    MemGrid f(25);
    // Columns this wide make the report turn to landscape, although the page setting stays
    // portrait.
    for (int i = 0; i < f.grid.Columns()->Count(); ++i)
        f.column(i)->SetWidth(400);
    TQZPrintGrid p;
    p.SetDBGrid(&f.grid);
    p.FixedCols = 9; // more than there are columns
    p.SumOnEachPage = true;
    auto r = p.BuildReport();
    QVERIFY(r);
    QVERIFY(r->landscape());
    // The adjusted values live in the report's used(): 9 fixed columns become 0 there, and the
    // rows per page are worked out. The printer keeps the caller's 9, 0 and portrait, so the next
    // build starts from the same settings.
    QCOMPARE(r->used().FixedCols, 0);
    QVERIFY(r->used().RowsPerPage > 0);
    QCOMPARE(p.FixedCols, 9);
    QCOMPARE(p.RowsPerPage, 0);
    QCOMPARE(p.Page.Orientation(), QPageLayout::Portrait);
}

void TestQZPrintGrid::exportsOfTheGrid()
{
    MemGrid f(3);
    f.table.Last();
    QTemporaryDir dir;
    TQZPrintGrid p;
    p.SetDBGrid(&f.grid);
    const QString txt = dir.filePath(QStringLiteral("a.txt"));
    QVERIFY(p.ExportToText(txt));
    QFile t(txt);
    QVERIFY(t.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll());
    QVERIFY(text.contains(QStringLiteral("┌")));
    QVERIFY(text.contains(QStringLiteral("name 2")));
    QCOMPARE(f.table.RecNo(), 1);
    // A file name of blanks alone is refused.
    QVERIFY(!p.ExportToText(QStringLiteral("  ")));

    const QString rtf = dir.filePath(QStringLiteral("a.rtf"));
    QVERIFY(p.ExportToRtf(rtf));
    QVERIFY(QFile::exists(rtf));
    // With only a data set no rich-text file is made.
    TQZPrintGrid bare;
    bare.SetDataSet(&f.table);
    const QString none = dir.filePath(QStringLiteral("b.rtf"));
    QVERIFY(!bare.ExportToRtf(none));
    QVERIFY(!QFile::exists(none));
}

void TestQZPrintGrid::panelToPrintables()
{
    QWidget panel;
    panel.resize(400, 120);
    auto *check = new QCheckBox(QStringLiteral("已结算"), &panel);
    check->setChecked(true);
    check->setGeometry(10, 10, 100, 20);
    auto *radio = new QRadioButton(QStringLiteral("现金"), &panel);
    radio->setGeometry(120, 30, 100, 20);
    auto *edit = new QLineEdit(QStringLiteral("粤A12345"), &panel);
    // Its top is exactly 50, the lower limit of the strip printed below, and it still prints. The
    // label at 60 does not.
    edit->setGeometry(230, 50, 120, 30);
    auto *outside = new QLabel(QStringLiteral("不打印"), &panel);
    outside->setGeometry(10, 60, 100, 20);
    auto *blank = new QLineEdit(&panel);
    // Lies inside the strip but has no text, so no printable comes from it.
    blank->setGeometry(10, 20, 50, 20);
    auto *pay = new QGroupBox(QStringLiteral("付款"), &panel);
    pay->setGeometry(250, 10, 100, 30);
    // A child of the group box. It gets no printable of its own: the box prints as one text, its
    // title followed by the checked choice.
    auto *card = new QRadioButton(QStringLiteral("会员卡"), pay);
    card->setChecked(true);
    auto *day = new QDateEdit(QDate(2026, 3, 5), &panel);
    day->setGeometry(120, 45, 100, 20);
    panel.show();

    ReportBand band(BandKind::PageHeader, QStringLiteral("b"));
    band.heightMm = 0;
    // Takes the controls whose top lies from 10 to 50 and places them 5 pixels down the band. The
    // return value is the height of the strip, 50 - 10 = 40.
    const double grown = TQZPrintGrid::PanelToPrintables(&panel, 10, band, 50, 5);
    QCOMPARE(grown, 40.0);
    QMap<QString, QRectF> placed;
    for (const auto &item : band.items)
        if (auto *l = dynamic_cast<ReportLabel *>(item.get()))
            placed.insert(l->caption, l->rectMm);
    // QMap sorts its keys, so the expected captions stand in character code order, not in the
    // order of the panel. The marks √ and ○ carry the checked and unchecked state into the text.
    QCOMPARE(placed.keys(), QStringList({QStringLiteral("2026-03-05"), QStringLiteral("√ 已结算"),
                                         QStringLiteral("○ 现金"), QStringLiteral("付款 会员卡"),
                                         QStringLiteral("粤A12345")}));
    // Top is the offset plus the distance from the start of the strip: 5 + 10 - 10 = 5 pixels,
    // then turned into millimetres. Left, checked next, is the panel's own x without an offset.
    QCOMPARE(placed[QStringLiteral("√ 已结算")].top(), gridpx::toMm(5 + 10 - 10));
    QCOMPARE(placed[QStringLiteral("○ 现金")].left(), gridpx::toMm(120));
    // The edit's text sits in the middle of the edit.
    const double drop = (30 - QFontMetrics(edit->font()).height()) / 2;
    // The drop is halved in whole pixels: with a font height of 17, (30 - 17) / 2 gives 6, and the
    // top is 5 + 50 - 10 + 6 = 51 pixels.
    QCOMPARE(placed[QStringLiteral("粤A12345")].top(), gridpx::toMm(5 + 50 - 10 + drop));

    ReportBand none(BandKind::PageHeader, QStringLiteral("n"));
    // With the end of the strip (10) above its start (50) nothing is placed and the height is 0.
    QCOMPARE(TQZPrintGrid::PanelToPrintables(&panel, 50, none, 10), 0.0);
    QVERIFY(none.items.empty());
}

void TestQZPrintGrid::panelToText()
{
    QWidget panel;
    panel.resize(400, 120);
    auto *a = new QLabel(QStringLiteral("车牌"), &panel);
    a->setGeometry(0, 10, 40, 20);
    auto *b = new QCheckBox(QStringLiteral("会员"), &panel);
    b->setGeometry(200, 12, 60, 20);
    auto *c = new QLabel(QStringLiteral("备注"), &panel);
    c->setGeometry(0, 60, 40, 20);
    // Tops 10 and 12 are close enough to share a text line, ordered from left to right, while 60
    // starts a second one. With both numbers 0 the controls further down still come out.
    const QStringList lines = TQZPrintGrid::PanelToText(&panel, 0, 0);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral(" 车牌 ")));
    QVERIFY(lines[0].endsWith(QStringLiteral("□ 会员")));
    QCOMPARE(lines[1], QStringLiteral(" 备注"));
}

void TestQZPrintGrid::chartWindow()
{
    MemGrid f(4); // Qty 0, 1, 2, 3
    f.table.First();
    // Stands on record 2, so that the check further down can tell that charting left the grid's
    // position alone.
    f.table.Next();
    TFrmdbGridChart w(&f.grid);
    QCOMPARE(w.windowTitle(), QStringLiteral("图形分析表"));
    QCOMPARE(w.cbxGType1->currentText(), QStringLiteral("柱形"));
    QCOMPARE(w.cbxGType->currentText(), QStringLiteral("饼形"));
    QCOMPARE(w.cbxData->currentText(), QStringLiteral("最后一行"));
    QCOMPARE(w.lbx1X->count(), f.grid.VisibleColumns().size());
    QCOMPARE(w.lbx1Y->count(), 1); // Qty is the one number
    QCOMPARE(w.lbx1Y->item(0)->text(), QStringLiteral("Qty"));

    ScriptedMessages messages;
    w.ok1();
    QCOMPARE(messages.last().text, QStringLiteral("请设置X坐标字段"));
    QVERIFY(!w.showingResult());
    // With X chosen, the same button now complains about Y: the fields are checked in that order,
    // one message at a time.
    w.lbx1X->item(0)->setSelected(true);
    w.ok1();
    QCOMPARE(messages.last().text, QStringLiteral("请设置Y坐标字段"));

    // A ticked entry is charted though no entry is highlighted.
    messages.clear();
    w.lbxCurr->item(0)->setCheckState(Qt::Checked);
    w.cbxData->setCurrentText(QStringLiteral("合计"));
    w.ok2();
    QVERIFY(messages.requests().isEmpty());
    QVERIFY(w.showingResult());
    QCOMPARE(w.chart()->series().size(), 1);
    // One field totalled is one slice: 0 + 1 + 2 + 3 = 6 is the whole, hence 100%.
    QCOMPARE(w.legendTexts(), QStringList({QStringLiteral("Qty 100%")}));
    QCOMPARE(f.table.RecNo(), 2); // the grid's record stays
    w.back();
    QVERIFY(!w.showingResult());

    w.lbx1Y->item(0)->setCheckState(Qt::Checked);
    w.cbxGType1->setCurrentText(QStringLiteral("饼形"));
    // X is still the entry selected earlier. The new chart replaces the last one, so there is
    // again one series, now with a legend entry for each of the four records, the one with Qty 0
    // included.
    w.ok1();
    QCOMPARE(w.chart()->series().size(), 1);
    QVERIFY(qobject_cast<QPieSeries *>(w.chart()->series().first()));
    QCOMPARE(w.legendTexts().size(), 4);
}

// 打印 of the chart to a PDF file: its text layer names the characters
// drawn (金额, not the radical ⾦ sharing its glyph), as the reports' do.
void TestQZPrintGrid::chartPrintsSearchablePdf()
{
    MemGrid f(3);
    f.customize({QStringLiteral("Code"), QStringLiteral("Qty")}, {QStringLiteral("编号"), QStringLiteral("金额")});
    TFrmdbGridChart w(&f.grid);
    ScriptedMessages messages;
    w.lbxCurr->item(0)->setCheckState(Qt::Checked);
    w.cbxData->setCurrentText(QStringLiteral("合计"));
    w.ok2();
    QCOMPARE(w.legendTexts(), QStringList({QStringLiteral("金额 100%")}));
    // The legend is laid out once the window shows.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    // Stands in for the file dialog, which would otherwise wait for a user.
    SetPdfFileChooser([&](QWidget *, const QString &) { return pdf; });
    // The chooser outlives this slot and refers to the local pdf, so it is cleared on every way
    // out, a failed check included.
    auto reset = qScopeGuard([] { SetPdfFileChooser({}); });
    QTimer chooser;
    chooser.setInterval(10);
    // printChart opens a modal form and returns only when that is closed, so the timer must be
    // running first. It ticks inside the form's event loop, looks for the form, and stops itself
    // before the click so that it answers once.
    connect(&chooser, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TRptPrintForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        chooser.stop();
        auto *printers = form->findChild<QListWidget *>(QStringLiteral("lstPrinters"));
        // The last entry of the list is the one that prints to a file.
        printers->setCurrentRow(printers->count() - 1);
        form->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    chooser.start();
    w.printChart();
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    const QString text = reporttest::withoutBlanks(reporttest::pdfPages(pdf).join(QString()));
    for (const QString &expected : {QStringLiteral("图形分析"), QStringLiteral("金额100%")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
    // 0x2E80 to 0x2FDF holds the CJK radical blocks: ⾦ is U+2FA6 and would fail here, while 金 is
    // U+91D1 and passes.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
}

void TestQZPrintGrid::menuShowsChartBesideExport_data()
{
    QTest::addColumn<bool>("chartFirst");
    // Both orders run because each installer must keep what the other has set. One that wrote a
    // fresh set of hooks would lose the other's entry in one of the two rows.
    QTest::newRow("chart first") << true;
    QTest::newRow("export first") << false;
}

void TestQZPrintGrid::menuShowsChartBesideExport()
{
    QFETCH(bool, chartFirst);
    // Cleared at the start as well as at the end, because a failed check leaves the slot before
    // its last line and the hooks would carry over into the next row.
    SetDBGridHooks({});
    // The export module installs its entry the same way: read, change, write.
    auto installExport = [] {
        DBGridHooks h = CurrentDBGridHooks();
        // Does nothing when called: that the hook is set is enough for its entry to appear in the
        // menu.
        h.showTranOut = [](TQZCustomDBGrid *) {};
        SetDBGridHooks(h);
    };
    if (chartFirst) {
        InstallGridPrinting();
        installExport();
    } else {
        installExport();
        InstallGridPrinting();
    }
    MemGrid f(2);
    f.grid.Services()->BuildMenu();
    QStringList texts;
    for (const QAction *a : f.grid.Services()->Menu()->actions())
        texts << a->text();
    QVERIFY2(texts.contains(QStringLiteral("数据输出")), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("数据图表")));
    SetDBGridHooks({});
}

QTEST_MAIN(TestQZPrintGrid)
#include "tst_qzprintgrid.moc"
