// The preview, print dialog and print progress windows, offscreen: captions
// and hints, states while pages are made, keys, paging, page files, PDF,
// printing ranges and copies, the range edits, and the PDF file the print
// dialog always offers.
#include "framework/print/ReportEngine.h"
#include "framework/print/ReportPageFile.h"
#include "framework/print/widgets/NetScapePreview.h"
#include "framework/print/widgets/PdfFileChooser.h"
#include "framework/print/widgets/PrintProgressForm.h"
#include "framework/print/widgets/QZdbgridChart.h"
#include "framework/print/widgets/RptPrintForm.h"
#include "platform/MessageService.h"
#include "tests/framework/print/ReportTestData.h"
#include "tests/support/FileSizeLimit.h"

#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

// Rows "行1" … on pages that each say which page they are.
struct Numbers {
    // Declared before report so that it is destroyed after it; the report is given only a plain
    // pointer to the table.
    std::unique_ptr<TQzMemTable> rows;
    Report report;
    explicit Numbers(int count)
    {
        QList<QVariantList> data;
        for (int i = 1; i <= count; ++i)
            data << QVariantList{i};
        rows = table({{"No", TFieldType::ftInteger}}, data);
        report.title = QStringLiteral("编号清单");
        report.masterLink = QStringLiteral("m");
        report.setDataSet(QStringLiteral("m"), rows.get());
        ReportBand *d = report.addBand(BandKind::Detail, "d");
        // The row height sets the page counts the tests rely on. They fit twelve rows to a page:
        // 45 rows make 4 pages (12, 12, 12 and 9), 30 make 3, and 300 would make 25. Changing the
        // height or the margins means checking those numbers again.
        d->heightMm = 20;
        d->add<ReportExprItem>("no", QRectF(0, 0, 30, 5))->expression = QStringLiteral("'行'+No");
        // Prints 页 and the page number at the foot of each page, which is how printedPages later
        // tells which pages reached a PDF.
        report.addBand(BandKind::PageFooter, "pf")->add<ReportExprItem>("pg", QRectF(0, 0, 30, 5))->expression =
            QStringLiteral("'页'+PAGENUM");
    }
};

QToolButton *button(QWidget &w, const char *name)
{
    // Gives null for an unknown name, and the callers use the result at once, so a renamed button
    // crashes the test instead of failing a check.
    return w.findChild<QToolButton *>(QString::fromLatin1(name));
}

// The page numbers of a PDF, read from the footer of each page. A bare PDF
// writer standing in for a printer names 页 by the radical ⻚ that shares its
// glyph; the report's own PDF names 页.
QList<int> printedPages(const QString &pdf)
{
    QList<int> pages;
    // Accepts both code points for 页 and captures the digits after it. Blanks are removed first,
    // since text extracted from a PDF may have them between the characters.
    static const QRegularExpression re(QStringLiteral("[页\u2EDA](\\d+)"));
    for (const QString &p : pdfPages(pdf))
        pages << re.match(withoutBlanks(p)).captured(1).toInt();
    return pages;
}

} // namespace

class TestNetScapePreview : public QObject {
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
    void noCloseWhileGenerating();
    void finishedPagingAndKeys();
    void zoom();
    void openAndSave();
    void printRangesAndCopies_data();
    void printRangesAndCopies();
    void printDialogRange();
    void printWithProgress();
    void printerToPdfFileIsSearchable();
    void fileNotSavedIsTold_data();
    void fileNotSavedIsTold();
    void printDialogOffersPdfFile();
    void modalPreviewReturnsWhenClosed();
};

void TestNetScapePreview::buttons_data()
{
    // The name column holds the object name by which the button is looked up, not anything the
    // user sees.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("zoom") << "tbLine" << "缩放" << "按比例缩放";
    QTest::newRow("100") << "btn100" << "100%" << "缩放到100%";
    QTest::newRow("one page") << "btnOnePage" << "整页" << "缩放到整页";
    QTest::newRow("page width") << "btnPageWidth" << "页宽" << "缩放到页宽";
    QTest::newRow("print") << "btnPrint" << "打印" << "输出到打印机";
    QTest::newRow("top") << "btnTop" << "首页" << "第一页";
    QTest::newRow("previous") << "btnPrevPage" << "前页" << "上一页";
    QTest::newRow("next") << "btnNextPage" << "后页" << "下一页";
    QTest::newRow("last") << "btnLast" << "末页" << "最后一页";
    // The hint ends in a blank, and the comparison is exact, so the blank has to stay here as long
    // as the window has it.
    QTest::newRow("open") << "ToolButton1" << "打开" << "打开已存的报表文件 ";
    QTest::newRow("save") << "btnSave" << "保存" << "报表另存为：\n    *.QRP   ---- 报表文件";
    QTest::newRow("close") << "btnClose" << "退出" << "关闭预览窗口";
}

void TestNetScapePreview::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    // No report is generated here, so these are the texts of an idle window. While pages are being
    // made, btnClose shows different ones, which noCloseWhileGenerating covers.
    TfrmNetScapePreview preview;
    auto *b = preview.findChild<QToolButton *>(name);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), hint);
}

void TestNetScapePreview::noCloseWhileGenerating()
{
    // Enough rows that many pages are still to come when the first one is shown. At twelve rows a
    // page this would be 25 pages.
    Numbers n(300);
    ReportEngine engine(n.report);
    TfrmNetScapePreview preview;
    preview.show();
    bool checked = false;
    // The checks run inside the signal, while generate() is still on the stack. A failing check
    // leaves only this lambda, but Qt Test still records the failure.
    connect(&preview, &TfrmNetScapePreview::pageAdded, &preview, [&](int page) {
        if (page != 1 || checked)
            return;
        // Set before the checks, so the block runs once and the test can tell afterwards that it
        // ran at all.
        checked = true;
        // Page 1 shows while the others are made.
        QCOMPARE(preview.state(), TfrmNetScapePreview::State::Generating);
        QCOMPARE(preview.statusText(), QStringLiteral(" 正在生成..."));
        QCOMPARE(preview.pageText(), QStringLiteral("    第 1 页 / 共 1 页"));
        QCOMPARE(preview.windowTitle(), QStringLiteral("编号清单 - 共 1 页"));
        QVERIFY(!button(preview, "btnPrint")->isEnabled());
        // One button serves both purposes: it stops the run while pages are made and closes the
        // window otherwise, and caption and hint change with it.
        QCOMPARE(button(preview, "btnClose")->text(), QStringLiteral("停止"));
        QCOMPARE(button(preview, "btnClose")->toolTip(), QStringLiteral("终止预览处理"));
        QVERIFY(!button(preview, "ToolButton1")->isEnabled());
        QVERIFY(button(preview, "btnPageWidth")->isChecked());
        // Closing is refused during generation, so the window must still be visible right after
        // the call.
        preview.close();
        QVERIFY(preview.isVisible());
        // 停止 cancels the pages still to come and offers 退出 again.
        button(preview, "btnClose")->click();
        QCOMPARE(preview.statusText(), QStringLiteral(" 用户终止"));
        QCOMPARE(button(preview, "btnClose")->text(), QStringLiteral("退出"));
        QCOMPARE(button(preview, "btnClose")->toolTip(), QStringLiteral("关闭预览窗口"));
        // The pages made before the stop remain usable, so printing is offered at once although
        // the report is incomplete.
        QVERIFY(button(preview, "btnPrint")->isEnabled());
    });
    preview.generate(engine, n.report.title);
    QVERIFY(checked);
    QCOMPARE(preview.state(), TfrmNetScapePreview::State::Stopped);
    // Shows that the stop really cut the run short: a full run would give about 25 pages.
    QVERIFY(preview.pageCount() < 20);
    // The same call that was refused during generation now closes the window.
    preview.close();
    QVERIFY(!preview.isVisible());
}

void TestNetScapePreview::finishedPagingAndKeys()
{
    Numbers n(40);
    ReportEngine engine(n.report);
    TfrmNetScapePreview preview;
    preview.show();
    preview.generate(engine, n.report.title);
    const int count = preview.pageCount();
    // The steps below need a first, a middle and a last page, so that going back from the end does
    // not land on page 1.
    QVERIFY(count >= 3);
    QCOMPARE(preview.statusText(), QStringLiteral(" 预览处理完成"));
    QCOMPARE(preview.windowTitle(), QStringLiteral("编号清单 - 共 %1 页").arg(count));
    QVERIFY(button(preview, "btnPrint")->isEnabled());
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(!button(preview, "btnTop")->isEnabled());
    QVERIFY(!button(preview, "btnPrevPage")->isEnabled());
    QVERIFY(button(preview, "btnNextPage")->isEnabled());
    // Keys are sent to the window itself, so paging has to work without first focusing a control
    // inside it.
    QTest::keyClick(&preview, Qt::Key_PageDown);
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(preview.pageText(), QStringLiteral("    第 2 页 / 共 %1 页").arg(count));
    QTest::keyClick(&preview, Qt::Key_End);
    QCOMPARE(preview.currentPage(), count);
    QVERIFY(!button(preview, "btnNextPage")->isEnabled());
    QVERIFY(!button(preview, "btnLast")->isEnabled());
    // Paging past the end must leave the page as it is, neither wrapping round nor failing. Page
    // Up on the first page is checked the same way below.
    QTest::keyClick(&preview, Qt::Key_PageDown);
    QCOMPARE(preview.currentPage(), count);
    button(preview, "btnPrevPage")->click();
    QCOMPARE(preview.currentPage(), count - 1);
    QTest::keyClick(&preview, Qt::Key_Home);
    QCOMPARE(preview.currentPage(), 1);
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 1);
    button(preview, "btnLast")->click();
    QCOMPARE(preview.currentPage(), count);
    QTest::keyClick(&preview, Qt::Key_Escape);
    QVERIFY(!preview.isVisible());
}

void TestNetScapePreview::zoom()
{
    Numbers n(3);
    TfrmNetScapePreview preview;
    preview.resize(900, 700);
    preview.show();
    ReportEngine engine(n.report);
    // An empty title makes the window caption fall back to 无标题. Three rows fit on one page.
    preview.generate(engine, QString());
    QCOMPARE(preview.windowTitle(), QStringLiteral("无标题 - 共 1 页"));
    // The zoom buttons exclude each other, and the page width chosen at the start gives way to
    // 100%.
    button(preview, "btn100")->click();
    QVERIFY(button(preview, "btn100")->isChecked());
    QVERIFY(!button(preview, "btnPageWidth")->isChecked());
    button(preview, "btnOnePage")->click();
    QVERIFY(button(preview, "btnOnePage")->isChecked());
    QVERIFY(!button(preview, "btn100")->isChecked());
    QMenu *menu = button(preview, "tbLine")->menu();
    QCOMPARE(menu->actions().size(), 9);
    // Taken by position; the check on its text right after makes sure that a reordered menu is
    // noticed here and not as an odd zoom state.
    QAction *fifty = menu->actions().at(4);
    QCOMPARE(fifty->text(), QStringLiteral("50%"));
    fifty->trigger();
    QVERIFY(fifty->isChecked());
    // A scale from the menu matches none of the three buttons, so none of them may stay pressed.
    for (const char *name : {"btn100", "btnOnePage", "btnPageWidth"})
        QVERIFY(!button(preview, name)->isChecked());
}

void TestNetScapePreview::openAndSave()
{
    // Catches the messages the window would show, so the test can read them and no dialog waits
    // for an answer. It has to exist before the first call that may fail.
    ScriptedMessages messages;
    Numbers n(40);
    ReportEngine engine(n.report);
    TfrmNetScapePreview preview;
    preview.generate(engine, n.report.title);
    const int count = preview.pageCount();
    QTemporaryDir dir;

    QVERIFY(!preview.openPageFile(dir.filePath(QStringLiteral("missing.QRP"))));
    QCOMPARE(messages.last().text, QStringLiteral("文件不存在！"));
    // A failed open leaves the generated pages in place.
    QCOMPARE(preview.pageCount(), count);

    const QString qrp = dir.filePath(QStringLiteral("list.QRP"));
    QCOMPARE(preview.saveFilters().first(), QStringLiteral("报表文件 (*.QRP)"));
    // The filter text passed along selects the format, and the page file format is the first one
    // offered.
    QVERIFY(preview.savePages(qrp, preview.saveFilters().first()));
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QVERIFY(preview.savePages(pdf, QStringLiteral("PDF 文件 (*.pdf)")));
    QCOMPARE(pdfPages(pdf).size(), count);

    TfrmNetScapePreview viewer;
    QVERIFY(viewer.openPageFile(qrp));
    QCOMPARE(viewer.pageCount(), count);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("查看已保存文件 - list.QRP - 共 %1 页").arg(count));
    // The page file is compared by rendering a page from each window, which covers the drawing and
    // not just the number of pages.
    QCOMPARE(viewer.document().renderPage(1, 50), preview.document().renderPage(1, 50));

    // A damaged file says so and keeps what is shown.
    QFile f(qrp);
    // ReadWrite and not WriteOnly: opening for writing alone would empty the file, and the resize
    // would then fill half its size with zeros instead of keeping the first half.
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.resize(f.size() / 2);
    f.close();
    QVERIFY(!viewer.openPageFile(qrp));
    QVERIFY(messages.last().text.contains(QStringLiteral("已损坏")));
    QCOMPARE(viewer.pageCount(), count);
}

void TestNetScapePreview::printRangesAndCopies_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("pages");
    // For the current page and for all pages from and to have no meaning and are left at 0. The
    // test goes to page 2 first, so three copies come out as 2, 2, 2.
    QTest::newRow("current page three times") << int(PrintRequest::Range::Current) << 0 << 0 << 3 << false
                                              << QList<int>{2, 2, 2};
    // Collated copies repeat the whole range, 2, 3, 2, 3; uncollated ones would come out as 2, 2,
    // 3, 3.
    QTest::newRow("pages 2-3 collated twice") << int(PrintRequest::Range::Pages) << 2 << 3 << 2 << true
                                              << QList<int>{2, 3, 2, 3};
    QTest::newRow("all") << int(PrintRequest::Range::All) << 0 << 0 << 1 << true << QList<int>{1, 2, 3, 4};
}

void TestNetScapePreview::printRangesAndCopies()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, pages);
    Numbers n(45);
    ReportEngine engine(n.report);
    TfrmNetScapePreview preview;
    preview.generate(engine, n.report.title);
    // Fixes the page count that the expected lists assume, so a layout change fails here with a
    // plain number.
    QCOMPARE(preview.pageCount(), 4);
    preview.goToPage(2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    {
        // The writer lives in its own block because the PDF is complete only after the writer is
        // destroyed, and printedPages reads the file right after.
        QPdfWriter writer(pdf);
        PrintRequest r;
        r.range = PrintRequest::Range(range);
        r.from = from;
        r.to = to;
        r.copies = copies;
        r.collate = collate;
        QVERIFY(preview.printPages(writer, r));
    }
    QCOMPARE(printedPages(pdf), pages);
}

void TestNetScapePreview::printDialogRange()
{
    ScriptedMessages messages;
    // Where no printer is, 确定 names the PDF file the pages go to.
    QTemporaryDir dir;
    SetPdfFileChooser([&dir](QWidget *, const QString &) { return dir.filePath(QStringLiteral("range.pdf")); });
    // The chooser is a global setting. The guard puts the default back even when a failing check
    // leaves the function early, so later tests don't inherit it.
    auto reset = qScopeGuard([] { SetPdfFileChooser({}); });
    // Five pages with page 2 current. The range edits start as 1 to 5, and choosing 当前页 at the end
    // gives a request from page 2.
    TRptPrintForm dlg(5, 2);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("打印..."));
    QCOMPARE(dlg.fromEdit()->text(), QStringLiteral("1"));
    QCOMPARE(dlg.toEdit()->text(), QStringLiteral("5"));
    auto radio = [&](const char *text) {
        // Finds a radio button by its caption. The cast in the last return is needed because both
        // returns of the lambda must have the same type.
        for (QRadioButton *r : dlg.findChildren<QRadioButton *>())
            if (r->text() == QString::fromUtf8(text))
                return r;
        return static_cast<QRadioButton *>(nullptr);
    };
    QVERIFY(radio("所有页")->isChecked());
    auto *copies = dlg.findChild<QSpinBox *>(QStringLiteral("spnCopies"));
    QCOMPARE(copies->minimum(), 1);
    QCOMPARE(copies->maximum(), 50);

    // A letter typed into the first edit clears it and chooses 指定范围.
    dlg.fromEdit()->clear();
    // The digit goes too: after 3 and x the edit is empty, not 3.
    QTest::keyClicks(dlg.fromEdit(), QStringLiteral("3x"));
    QCOMPARE(dlg.fromEdit()->text(), QString());
    QVERIFY(radio("指定范围")->isChecked());
    // Empty or inverted ranges are refused with a message, the dialog stays.
    dlg.accept();
    // A dialog's result is Rejected from the start, so this alone would not prove the refusal; the
    // message that names the valid range does.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(messages.last().text.contains(QStringLiteral("1 - 5")));
    // Makes the range 4 to 2, inverted but with both numbers inside 1 to 5, so the order is what
    // must be refused.
    QTest::keyClicks(dlg.fromEdit(), QStringLiteral("4"));
    dlg.toEdit()->setText(QStringLiteral("2"));
    // Forgets the earlier message, so the count below belongs to this attempt alone.
    messages.clear();
    dlg.accept();
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    dlg.toEdit()->setText(QStringLiteral("5"));
    copies->setValue(2);
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const PrintRequest r = dlg.request();
    QCOMPARE(int(r.range), int(PrintRequest::Range::Pages));
    QCOMPARE(r.from, 4);
    QCOMPARE(r.to, 5);
    QCOMPARE(r.copies, 2);
    QVERIFY(r.collate);
    radio("当前页")->setChecked(true);
    // The request is built from the controls at the time of the call, so switching the radio
    // button after accepting still changes it.
    QCOMPARE(dlg.request().from, 2);
}

void TestNetScapePreview::printWithProgress()
{
    Numbers n(45);
    ReportEngine engine(n.report);
    const ReportDocument doc = engine.prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("progress.pdf"));
    // Declared outside the block so that the result outlives the writer, which must be gone before
    // the file is read.
    bool ok = false;
    {
        QPdfWriter writer(pdf);
        // The list holds page indexes counted from 0 and sets the order: 3, 2, 1, 0 prints the
        // pages whose footers say 4, 3, 2, 1.
        ok = PrintWithProgress(doc, writer, {3, 2, 1, 0});
    }
    QVERIFY(ok);
    QCOMPARE(printedPages(pdf), QList<int>({4, 3, 2, 1}));

    // Straight from the report: all pages in turn.
    const QString all = dir.filePath(QStringLiteral("all.pdf"));
    {
        QPdfWriter writer(all);
        ReportEngine again(n.report);
        // This overload takes the engine instead of finished pages and needs no page list.
        QVERIFY(PrintWithProgress(again, writer));
    }
    QCOMPARE(printedPages(all), QList<int>({1, 2, 3, 4}));
}

// A printer set to print into a PDF file: the file's text layer names the
// characters drawn (行, not the radical ⾏ its glyph shares), so the list
// can be searched; ranges and order are kept.
void TestNetScapePreview::printerToPdfFileIsSearchable()
{
    Numbers n(45);
    ReportEngine engine(n.report);
    TfrmNetScapePreview preview;
    preview.generate(engine, n.report.title);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printer.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintRequest r;
    r.range = PrintRequest::Range::Pages;
    r.from = 2;
    r.to = 3;
    QVERIFY(preview.printPages(printer, r));
    QCOMPARE(printedPages(pdf), QList<int>({2, 3}));
    const QString text = withoutBlanks(pdfPages(pdf).join(QString()));
    // Row 13 is the first row of page 2 when a page holds twelve, so it also shows that the range
    // began where it should.
    QVERIFY2(text.contains(QStringLiteral("行13")), qPrintable(text));

    const QString viaProgress = dir.filePath(QStringLiteral("progress.pdf"));
    // The same printer is pointed at a second file, so the setting has to be read anew for each
    // job.
    printer.setOutputFileName(viaProgress);
    QVERIFY(PrintWithProgress(preview.document(), printer, {0}));
    // value(0) gives an empty text when the PDF has no pages, so the check fails cleanly instead
    // of reading past the list.
    QVERIFY(withoutBlanks(pdfPages(viaProgress).value(0)).contains(QStringLiteral("行1")));
}

void TestNetScapePreview::fileNotSavedIsTold_data()
{
    // The column how selects the branch of the save lambda, and fileName gives the name that the
    // message must later contain.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("保存 as PDF") << "pdf" << "list.pdf";
    QTest::newRow("保存 as 报表文件") << "qrp" << "list.QRP";
    QTest::newRow("保存 as text") << "text" << "list.txt";
    QTest::newRow("print to a PDF file") << "printer" << "printer.pdf";
    QTest::newRow("print to a PDF file with progress") << "progress" << "progress.pdf";
}

// On a disk with no room left the file saved before stays whole and a
// message names the file and says why it was not saved, whichever way the
// user asked for it.
void TestNetScapePreview::fileNotSavedIsTold()
{
    QFETCH(QString, how);
    QFETCH(QString, fileName);
    ScriptedMessages messages;
    Numbers n(45);
    ReportEngine engine(n.report);
    TfrmNetScapePreview preview;
    preview.generate(engine, n.report.title);
    QTemporaryDir dir;
    const QString file = dir.filePath(fileName);
    InstallGridPrinting(); // the text export among 保存's types
    // value() gives an empty string when the text export is not in the list, and the next check
    // reports that.
    const QString textFilter = preview.saveFilters().value(2);
    QVERIFY(textFilter.contains(QStringLiteral("*.TXT")));
    // One lambda performs the save twice in the same way: first with room on the disk to get a
    // whole file, then under the size limit.
    const auto save = [&] {
        if (how == QLatin1String("pdf"))
            return preview.savePages(file, QStringLiteral("PDF 文件 (*.pdf)"));
        if (how == QLatin1String("qrp"))
            return preview.savePages(file, preview.saveFilters().first());
        if (how == QLatin1String("text"))
            return preview.savePages(file, textFilter);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        if (how == QLatin1String("printer")) {
            QString error;
            const bool ok = preview.printPages(printer, PrintRequest(), &error);
            // printPages only hands back the reason, while the other ways show their own message.
            // Warning here makes one message the expected result for each of the rows.
            if (!ok)
                warn(QStringLiteral("提示"), error);
            return ok;
        }
        return PrintWithProgress(preview.document(), printer);
    };
    QVERIFY(save());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray whole = written.readAll();
    written.close();
    // The file must be larger than the limit set below, or the second save would fit and succeed.
    QVERIFY(whole.size() > 256);
    // The messages are counted from here, so exactly one new message is expected from the failed
    // save.
    const int before = int(messages.requests().size());

    bool saved = true;
    {
        // The limit ends with this block, before the file is read back and before the test has to
        // write its own output.
        qz::test::FileSizeLimit limit(256);
        saved = save();
    }
    QVERIFY(!saved);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A plain comparison inside QVERIFY, as the content may be binary and is of no use in a
    // failure text. Equal bytes mean the failed save did not touch the earlier file.
    QVERIFY(written.readAll() == whole);
    QCOMPARE(int(messages.requests().size()), before + 1);
    const QString said = messages.last().text;
    QVERIFY2(said.contains(QStringLiteral("未能保存")), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(file)), qPrintable(said));
    // The process's file-size limit: the file is too large for its place.
    QVERIFY2(said.contains(QStringLiteral("文件太大")), qPrintable(said));
}

void TestNetScapePreview::printDialogOffersPdfFile()
{
    ScriptedMessages messages;
    QTemporaryDir dir;
    QStringList proposed;
    QString answer;
    // Returns whatever answer holds at the time of the call and notes the proposed name, so the
    // test can change the reply between two calls. An empty answer stands for a cancelled choice.
    SetPdfFileChooser([&](QWidget *, const QString &name) {
        proposed << name;
        return answer;
    });
    auto reset = qScopeGuard([] { SetPdfFileChooser({}); });

    // The PDF file is listed after the system's printers, and is the
    // destination chosen at first on a computer without a printer.
    {
        TRptPrintForm dlg(3, 1);
        auto *list = dlg.findChild<QListWidget *>(QStringLiteral("lstPrinters"));
        // Compared with the system's own list, so the test holds on computers with and without
        // printers.
        QCOMPARE(list->count(), QPrinterInfo::availablePrinters().size() + 1);
        QCOMPARE(list->item(list->count() - 1)->text(), QStringLiteral("PDF 文件"));
        if (QPrinterInfo::availablePrinters().isEmpty())
            QVERIFY(dlg.printsToPdf());
    }

    // 打印 in the preview: the PDF file chosen, a name without suffix
    // typed; the pages reach the file, searchable.
    Numbers n(45);
    ReportEngine engine(n.report);
    TfrmNetScapePreview preview;
    preview.generate(engine, n.report.title);
    // Given without a suffix; the file is expected further down with .pdf added.
    answer = dir.filePath(QStringLiteral("清单"));
    bool cancelledStays = false;
    QTimer chooser;
    chooser.setInterval(10);
    // The click on 打印 does not return until the print dialog is closed, so the dialog has to be
    // operated from a timer that fires inside its event loop.
    connect(&chooser, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<TRptPrintForm *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped as soon as the dialog is found; another tick during the steps below would start
        // them a second time.
        chooser.stop();
        auto *list = dlg->findChild<QListWidget *>(QStringLiteral("lstPrinters"));
        list->setCurrentRow(list->count() - 1);
        QVERIFY(dlg->printsToPdf());
        QVERIFY(dlg->selectedPrinter().isNull());
        // No file named: the dialog stays open for another choice.
        const QString named = answer;
        // With an empty answer accept() must leave the dialog open. The name is restored
        // afterwards, and the OK button then asks for the file again.
        answer.clear();
        dlg->accept();
        cancelledStays = dlg->isVisible() && dlg->result() != QDialog::Accepted;
        answer = named;
        dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    chooser.start();
    button(preview, "btnPrint")->click();
    QVERIFY(cancelledStays);
    // Two proposals, one for the cancelled attempt and one for the accepted one. Both are the
    // report title with .pdf added.
    QCOMPARE(proposed, QStringList({QStringLiteral("编号清单.pdf"), QStringLiteral("编号清单.pdf")}));
    const QString pdf = answer + QStringLiteral(".pdf");
    QCOMPARE(printedPages(pdf).size(), preview.pageCount());
    // Row 45 is the last one, so the end of the list reached the file too.
    QVERIFY(withoutBlanks(pdfPages(pdf).join(QString())).contains(QStringLiteral("行45")));
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));

    // A printer set up from the dialog writes that file.
    TRptPrintForm dlg(1, 1);
    auto *list = dlg.findChild<QListWidget *>(QStringLiteral("lstPrinters"));
    list->setCurrentRow(list->count() - 1);
    answer = dir.filePath(QStringLiteral("chart.pdf"));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // A name that already ends in .pdf is taken as it is, without a second suffix.
    QCOMPARE(dlg.pdfFileName(), answer);
    // For the PDF entry selectedPrinter() is null, as checked above, so the output format and file
    // name have to come from setUpPrinter.
    QPrinter printer(dlg.selectedPrinter(), QPrinter::HighResolution);
    dlg.setUpPrinter(printer);
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(printer.outputFileName(), answer);
}

void TestNetScapePreview::modalPreviewReturnsWhenClosed()
{
    Numbers n(30);
    ReportEngine engine(n.report);
    // Closes the window once its pages are made, as a user would.
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
        // Looks through the top-level windows because previewReport creates the preview itself and
        // hands out no pointer. Ticks during generation are passed over, as the window refuses to
        // close then.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmNetScapePreview *>(w); p && p->isVisible() && !p->isGenerating()) {
                QCOMPARE(p->statusText(), QStringLiteral(" 预览处理完成"));
                QCOMPARE(p->windowTitle(), QStringLiteral("编号清单 - 共 3 页"));
                QTest::keyClick(p, Qt::Key_Escape);
            }
    });
    // Has to run before previewReport, which returns only after the window is closed.
    closer.start();
    previewReport(engine, n.report.title);
    closer.stop();
    // After the return no preview may be left, not even a hidden one, so the window has to be
    // destroyed and not just closed.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TfrmNetScapePreview *>(w));
}

QTEST_MAIN(TestNetScapePreview)
#include "tst_netscapepreview.moc"
