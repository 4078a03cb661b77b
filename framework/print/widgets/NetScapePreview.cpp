/*
 * Shows report pages in a window with zoom, paging, printing, opening and saving. The pages come
 * from a running engine through generate(), from a finished document through setDocument() or from
 * a page file through openPageFile(); all three fill m_doc, which the page view reads through a
 * pointer. While an engine runs, its callbacks append pages and let the event loop run, so button
 * and key handlers execute inside generate(). setState() keeps the buttons in step with that, and
 * closeOrStop() cancels a running engine instead of closing the window.
 */
#include "framework/print/widgets/NetScapePreview.h"

#include "framework/print/widgets/ReportPrinting.h"

#include "framework/print/ReportEngine.h"
#include "framework/print/ReportExports.h"
#include "framework/print/ReportPageFile.h"
#include "framework/print/widgets/ReportPageView.h"
#include "framework/print/widgets/RptPrintForm.h"
#include "platform/MessageService.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {
// Both filter texts are also keys: savePages() compares the chosen filter with them to pick the
// format.
const QString kPageFileFilter = QStringLiteral("报表文件 (*.QRP)");
const QString kPdfFilter = QStringLiteral("PDF 文件 (*.pdf)");
} // namespace

TfrmNetScapePreview::TfrmNetScapePreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNetScapePreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowTitle(QStringLiteral("无标题"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    m_tbLine = addButton("tbLine", QStringLiteral("缩放"), QStringLiteral("按比例缩放"));
    m_zoomMenu = new QMenu(this);
    m_zoomGroup = new QActionGroup(this);
    // The order of the entries matters: these seven percentages take the places 0 to 6 in
    // m_zoomGroup, and fitWidth() and fitPage() reach their own entries by place. An entry added
    // here moves those two.
    for (int z : {200, 150, 100, 75, 50, 25, 10}) {
        // For 200 the text is "200%"; zoomTo() finds the entry again by this text.
        QAction *a = m_zoomMenu->addAction(QStringLiteral("%1%").arg(z));
        a->setCheckable(true);
        m_zoomGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, z] { zoomTo(z); });
    }
    // Place 7 in the group is the page width, place 8 the whole page.
    QAction *width = m_zoomMenu->addAction(QStringLiteral("页宽"));
    QAction *whole = m_zoomMenu->addAction(QStringLiteral("整页"));
    for (QAction *a : {width, whole}) {
        a->setCheckable(true);
        // The group is exclusive, as QActionGroup is by default, so checking one entry clears the
        // one checked before.
        m_zoomGroup->addAction(a);
    }
    connect(width, &QAction::triggered, this, &TfrmNetScapePreview::fitWidth);
    connect(whole, &QAction::triggered, this, &TfrmNetScapePreview::fitPage);
    m_tbLine->setMenu(m_zoomMenu);
    m_tbLine->setPopupMode(QToolButton::InstantPopup);
    m_btn100 = addButton("btn100", QStringLiteral("100%"), QStringLiteral("缩放到100%"));
    m_btnOnePage = addButton("btnOnePage", QStringLiteral("整页"), QStringLiteral("缩放到整页"));
    m_btnPageWidth = addButton("btnPageWidth", QStringLiteral("页宽"), QStringLiteral("缩放到页宽"));
    m_btnPrint = addButton("btnPrint", QStringLiteral("打印"), QStringLiteral("输出到打印机"));
    m_btnTop = addButton("btnTop", QStringLiteral("首页"), QStringLiteral("第一页"));
    m_btnPrevPage = addButton("btnPrevPage", QStringLiteral("前页"), QStringLiteral("上一页"));
    m_btnNextPage = addButton("btnNextPage", QStringLiteral("后页"), QStringLiteral("下一页"));
    m_btnLast = addButton("btnLast", QStringLiteral("末页"), QStringLiteral("最后一页"));
    m_btnOpen = addButton("ToolButton1", QStringLiteral("打开"), QStringLiteral("打开已存的报表文件 "));
    m_btnSave = addButton("btnSave", QStringLiteral("保存"),
                          QStringLiteral("报表另存为：\n    *.QRP   ---- 报表文件"));
    m_btnClose = addButton("btnClose", QStringLiteral("退出"), QStringLiteral("关闭预览窗口"));
    for (QToolButton *b : {m_tbLine, m_btn100, m_btnOnePage, m_btnPageWidth, m_btnPrint, m_btnTop, m_btnPrevPage,
                           m_btnNextPage, m_btnLast, m_btnOpen, m_btnSave, m_btnClose})
        bar->addWidget(b);
    for (QToolButton *b : {m_btn100, m_btnOnePage, m_btnPageWidth})
        b->setCheckable(true);

    m_view = new ReportPageView(this);
    // The view is given the address of m_doc once. Later code changes m_doc in place and calls
    // refresh() instead of handing over a new document.
    m_view->setDocument(&m_doc);
    layout->addWidget(m_view, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status = new QLabel(status);
    m_status->setObjectName(QStringLiteral("StatusPanel0"));
    m_status->setFixedWidth(100);
    m_pages = new QLabel(status);
    m_pages->setObjectName(QStringLiteral("StatusPanel1"));
    m_pages->setFixedWidth(150);
    m_progress = new QProgressBar(status);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setFixedWidth(50);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    status->addWidget(m_status);
    status->addWidget(m_pages);
    status->addWidget(m_progress);
    layout->addWidget(status);

    connect(m_btn100, &QToolButton::clicked, this, [this] { zoomTo(100); });
    connect(m_btnOnePage, &QToolButton::clicked, this, &TfrmNetScapePreview::fitPage);
    connect(m_btnPageWidth, &QToolButton::clicked, this, &TfrmNetScapePreview::fitWidth);
    connect(m_btnTop, &QToolButton::clicked, this, [this] { goToPage(1); });
    connect(m_btnPrevPage, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(m_btnNextPage, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(m_btnLast, &QToolButton::clicked, this, [this] { goToPage(pageCount()); });
    connect(m_btnClose, &QToolButton::clicked, this, &TfrmNetScapePreview::closeOrStop);
    connect(m_btnOpen, &QToolButton::clicked, this, &TfrmNetScapePreview::onOpen);
    connect(m_btnSave, &QToolButton::clicked, this, &TfrmNetScapePreview::onSave);
    connect(m_btnPrint, &QToolButton::clicked, this, &TfrmNetScapePreview::onPrint);
    // Comes last because zoomTo() and updatePaging() use the view, the buttons, the zoom group and
    // the page label, which must exist by then.
    zoomTo(100);
    updatePaging();
    resize(800, 600);
}

TfrmNetScapePreview::~TfrmNetScapePreview() = default;

QToolButton *TfrmNetScapePreview::addButton(const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(caption);
    // A click on a button leaves the keyboard focus where it was, so the paging and scrolling keys
    // go on working.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

int TfrmNetScapePreview::currentPage() const
{
    return m_view->page();
}

QString TfrmNetScapePreview::statusText() const
{
    return m_status->text();
}

QString TfrmNetScapePreview::pageText() const
{
    return m_pages->text();
}

// Puts the status text, the progress bar and the buttons in line with a new state. Only the two
// end states empty the bar; the page buttons are left to updatePaging().
void TfrmNetScapePreview::setState(State state)
{
    m_state = state;
    const bool busy = isGenerating();
    switch (state) {
    case State::Preparing:
        m_status->setText(QStringLiteral(" 正在准备..."));
        break;
    case State::Generating:
        m_status->setText(QStringLiteral(" 正在生成..."));
        break;
    case State::Finished:
        m_status->setText(QStringLiteral(" 预览处理完成"));
        m_progress->setValue(0);
        break;
    case State::Stopped:
        m_status->setText(QStringLiteral(" 用户终止"));
        m_progress->setValue(0);
        break;
    case State::Idle:
        m_status->clear();
        break;
    }
    m_btnPrint->setEnabled(!busy);
    // Pages being made are not replaced or saved half-way.
    m_btnOpen->setEnabled(!busy);
    m_btnSave->setEnabled(!busy);
    // One button does both jobs. Its caption follows isGenerating(), the same test closeOrStop()
    // makes on a click, so caption and action agree.
    m_btnClose->setText(busy ? QStringLiteral("停止") : QStringLiteral("退出"));
    m_btnClose->setToolTip(busy ? QStringLiteral("终止预览处理") : QStringLiteral("关闭预览窗口"));
}

void TfrmNetScapePreview::updateCaption()
{
    const QString title = m_title.isEmpty() ? QStringLiteral("无标题") : m_title;
    setWindowTitle(title + QStringLiteral(" - 共 ") + QString::number(pageCount()) + QStringLiteral(" 页"));
}

// Must run after each change of the page or the page count, as nothing here follows the view by
// itself. On page 1 of 3 the first two buttons are off and the last two on; without pages the
// label shows page 0 of 0.
void TfrmNetScapePreview::updatePaging()
{
    const int page = currentPage(), count = pageCount();
    m_btnTop->setEnabled(page > 1);
    m_btnPrevPage->setEnabled(page > 1);
    m_btnNextPage->setEnabled(page < count);
    m_btnLast->setEnabled(page < count);
    m_pages->setText(QStringLiteral("    第 %1 页 / 共 %2 页").arg(count == 0 ? 0 : page).arg(count));
}

void TfrmNetScapePreview::goToPage(int page)
{
    // With no pages the upper bound of the clamp would be 0, below its lower bound 1, which
    // std::clamp does not allow.
    if (pageCount() == 0)
        return;
    // Callers may step past either end: "previous" on page 1 asks for page 0 and stays on 1.
    m_view->setPage(std::clamp(page, 1, pageCount()));
    updatePaging();
}

void TfrmNetScapePreview::zoomTo(int percent)
{
    m_view->setZoom(percent);
    m_btn100->setChecked(percent == 100);
    m_btnOnePage->setChecked(false);
    m_btnPageWidth->setChecked(false);
    // setChecked() does not emit triggered, so marking the entry does not start the zoom again.
    // The percentages passed in this code all have an entry in the menu.
    for (QAction *a : m_zoomGroup->actions())
        if (a->text() == QStringLiteral("%1%").arg(percent))
            a->setChecked(true);
}

void TfrmNetScapePreview::fitWidth()
{
    m_view->setFit(ReportPageView::Fit::Width);
    m_btn100->setChecked(false);
    m_btnOnePage->setChecked(false);
    m_btnPageWidth->setChecked(true);
    // The page width entry, added right after the seven percentages.
    m_zoomGroup->actions().at(7)->setChecked(true);
}

void TfrmNetScapePreview::fitPage()
{
    m_view->setFit(ReportPageView::Fit::WholePage);
    m_btn100->setChecked(false);
    m_btnOnePage->setChecked(true);
    m_btnPageWidth->setChecked(false);
    // The whole page entry, the last one added.
    m_zoomGroup->actions().at(8)->setChecked(true);
}

// Runs the engine to its end and shows the pages as they come; it returns only when prepare()
// does. The engine belongs to the caller and must live that long. User actions arrive in between,
// through processEvents() in the two callbacks, so the state, the page and the zoom can change
// during the call.
void TfrmNetScapePreview::generate(ReportEngine &engine, const QString &title)
{
    m_engine = &engine;
    m_title = title;
    m_doc = ReportDocument();
    m_doc.title = title;
    m_view->setPage(1);
    setState(State::Preparing);
    updateCaption();
    updatePaging();
    engine.pageReady = [this](const ReportDocument &made, int page) {
        // The fonts and images are copied again with each page, so the view has them as they stand
        // when that page is drawn.
        m_doc.fonts = made.fonts;
        m_doc.images = made.images;
        m_doc.pages.append(made.pages.at(page));
        // Only Preparing moves on to Generating. If the user has stopped and one more page still
        // arrives, Stopped stays.
        if (m_state == State::Preparing)
            setState(State::Generating);
        // Fitted once, when there is a first page; later pages leave alone the zoom and page the
        // user has chosen meanwhile.
        if (pageCount() == 1) {
            fitWidth();
            m_view->setPage(1);
        }
        m_view->refresh();
        updateCaption();
        updatePaging();
        emit pageAdded(pageCount());
        // The window stays alive while later pages are made: 停止, paging
        // and zoom work in between.
        QCoreApplication::processEvents();
    };
    engine.progress = [this](int percent) {
        // A full bar is shown as an empty one: 99 fills it to 99, 100 sets it back to 0.
        m_progress->setValue(percent >= 100 ? 0 : percent);
        QCoreApplication::processEvents();
    };
    ReportDocument made = engine.prepare();
    // Both callbacks hold this window, and the engine may outlive it; left in place, a later
    // prepare() would call into a window that is gone.
    engine.pageReady = nullptr;
    engine.progress = nullptr;
    // Read before setState() below replaces the state; a stop counts whether the engine or the
    // window recorded it.
    const bool stopped = engine.isCancelled() || m_state == State::Stopped;
    m_engine = nullptr;
    made.title = title;
    // The engine's finished document replaces the pages gathered one by one, so a change made to a
    // page after it was handed over shows too.
    m_doc = std::move(made);
    m_view->refresh();
    setState(stopped ? State::Stopped : State::Finished);
    updateCaption();
    // Keeps the user's page if it still exists: on page 3 of a result with 2 pages, the view goes
    // to 2.
    goToPage(std::max(1, currentPage()));
    // Needed for a report without pages, where goToPage() returns before it updates the buttons
    // and the label.
    updatePaging();
}

void TfrmNetScapePreview::setDocument(const ReportDocument &doc)
{
    m_doc = doc;
    m_title = doc.title;
    m_view->refresh();
    setState(State::Finished);
    updateCaption();
    goToPage(1);
    fitWidth();
}

// The first click during a run only stops it, because generate() is still on the call stack; a
// click when nothing is being made closes the window.
void TfrmNetScapePreview::closeOrStop()
{
    if (isGenerating()) {
        // cancel() is a request, and the engine returns to generate() in its own time; the state
        // is set at once so that the user sees the stop.
        if (m_engine)
            m_engine->cancel();
        setState(State::Stopped);
        return;
    }
    close();
}

void TfrmNetScapePreview::closeEvent(QCloseEvent *e)
{
    // Pages are still being made: stop first.
    if (isGenerating()) {
        // Ignoring the event keeps the window open for the generate() call that is still running
        // beneath this handler.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmNetScapePreview::keyPressEvent(QKeyEvent *e)
{
    QScrollBar *h = m_view->horizontalScrollBar(), *v = m_view->verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Escape:
        // QDialog would reject the dialog on Escape; this way the key stops a run first, like the
        // button.
        closeOrStop();
        return;
    case Qt::Key_PageUp:
        goToPage(currentPage() - 1);
        return;
    case Qt::Key_PageDown:
        goToPage(currentPage() + 1);
        return;
    case Qt::Key_Home:
        goToPage(1);
        return;
    case Qt::Key_End:
        goToPage(pageCount());
        return;
    case Qt::Key_Up:
        // The scroll bar limits the value to its range, so no check is needed at the ends.
        v->setValue(v->value() - v->singleStep());
        return;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        return;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TfrmNetScapePreview::openPageFile(const QString &fileName)
{
    // Loaded into a local document, so a file that cannot be read leaves the report on screen as
    // it is.
    ReportDocument loaded;
    QString error;
    if (!reportpagefile::loadFile(fileName, loaded, &error)) {
        warn(QStringLiteral("提示"), error);
        return false;
    }
    m_doc = std::move(loaded);
    m_title = m_doc.title;
    m_view->refresh();
    setState(State::Finished);
    goToPage(1);
    // Names the file instead of the report, so updateCaption() is not called here; m_title still
    // keeps the report's title for printing.
    setWindowTitle(QStringLiteral("查看已保存文件 - ") + QFileInfo(fileName).fileName() + QStringLiteral(" - 共 ") +
                   QString::number(pageCount()) + QStringLiteral(" 页"));
    return true;
}

QStringList TfrmNetScapePreview::saveFilters() const
{
    QStringList filters{kPageFileFilter, kPdfFilter};
    // Description "A" with extension "csv" gives "A (*.csv)". savePages() builds the same text to
    // find the export again, so both patterns must change together.
    for (const ReportExportFilter &f : reportExports())
        filters << QStringLiteral("%1 (*.%2)").arg(f.description, f.extension);
    return filters;
}

// The filter decides the format, not the ending of the file name; an empty filter means a page
// file. A filter that matches nothing leaves ok false and error empty, which ends in the general
// message.
bool TfrmNetScapePreview::savePages(const QString &fileName, const QString &filter)
{
    QString error;
    bool ok = false;
    if (filter == kPdfFilter) {
        ok = m_doc.writePdf(fileName, {}, &error);
    } else if (filter == kPageFileFilter || filter.isEmpty()) {
        ok = reportpagefile::saveFile(m_doc, fileName, &error);
    } else {
        for (const ReportExportFilter &f : reportExports())
            if (filter == QStringLiteral("%1 (*.%2)").arg(f.description, f.extension))
                ok = f.write(m_doc, fileName, &error);
    }
    if (!ok)
        warn(QStringLiteral("提示"), error.isEmpty() ? QStringLiteral("保存报表出错！") : error);
    return ok;
}

bool TfrmNetScapePreview::printPages(QPagedPaintDevice &device, const PrintRequest &request, QString *error)
{
    // The print order counts pages from 1, the document from 0: pages 2 and 3 become 1 and 2.
    QList<int> order;
    for (int page : printPageOrder(request, pageCount(), currentPage()))
        order << page - 1;
    // Nothing to print counts as a failure but sets no error text, so onPrint() falls back to its
    // general message.
    if (order.isEmpty())
        return false;
    return printReportPages(m_doc, device, order, {}, error);
}

void TfrmNetScapePreview::onOpen()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("打开报表"), QString(), kPageFileFilter);
    // The name is empty when the user cancels the dialog.
    if (!file.isEmpty())
        openPageFile(file);
}

void TfrmNetScapePreview::onSave()
{
    QFileDialog dlg(this, QStringLiteral("保存报表"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(saveFilters());
    dlg.setDefaultSuffix(QStringLiteral("QRP"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    savePages(dlg.selectedFiles().first(), dlg.selectedNameFilter());
}

void TfrmNetScapePreview::onPrint()
{
    TRptPrintForm dlg(pageCount(), currentPage(), this);
    dlg.setDocumentName(m_title);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QPrinter printer(dlg.selectedPrinter(), QPrinter::HighResolution);
    dlg.setUpPrinter(printer);
    // Full page puts the origin at the corner of the paper instead of the printable area. Set
    // after setUpPrinter(), so this choice and the document name have the last word.
    printer.setFullPage(true);
    printer.setDocName(m_title);
    QString error;
    if (!printPages(printer, dlg.request(), &error))
        warn(QStringLiteral("提示"), error.isEmpty() ? QStringLiteral("打印出错！") : error);
}

void previewReport(ReportEngine &engine, const QString &title, QWidget *parent)
{
    TfrmNetScapePreview preview(parent);
    // Set before the window is shown, as Qt does not apply a changed modality to a visible window.
    preview.setWindowModality(Qt::ApplicationModal);
    preview.setWindowTitle(title.isEmpty() ? QStringLiteral("无标题") : title);
    // Shown before the pages are made, so that they appear one by one and the run can be stopped.
    preview.showMaximized();
    preview.generate(engine, title);
    QEventLoop loop;
    QObject::connect(&preview, &QDialog::finished, &loop, &QEventLoop::quit);
    // The window may already have been closed during generate(). Its finished signal is then past,
    // and a loop started now would never end.
    if (preview.isVisible())
        loop.exec();
}

} // namespace qz
