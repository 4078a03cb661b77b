/*
 * Prints a grid or a bare data set, shows it in a preview, or writes it to a PDF, text or RTF
 * file. The input is gathered by source(), which reads the visible columns, collects named data
 * sets and wraps the head and foot panels in callbacks; BuildReport makes a GridReport from it,
 * whose engine Print and ExportToText then run. ExportToRtf takes another way and hands the
 * columns and data set to writeGridRtf. Settings and source must be in place before these calls.
 * Print is guarded by one busy flag shared by all instances.
 */
#include "framework/print/widgets/QZPrintGrid.h"

#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/print/GridRtfExport.h"
#include "framework/print/GridTextExport.h"
#include "framework/print/widgets/NetScapePreview.h"
#include "framework/print/widgets/PrintProgressForm.h"
#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFrame>
#include <QRegularExpression>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QRadioButton>
#include <QScreen>

namespace qz {

namespace {

// Print runs event loops of its own while it works, so a second Print can be asked for before the
// first returns; this flag turns it away.
bool g_busy = false;

// Restores the one-print-at-a-time flag and the cursor however Print ends.
struct BusyScope {
    // Set only after the override cursor was pushed, so that the restore matches exactly one push
    // on Qt's cursor stack.
    bool cursor = false;
    BusyScope() { g_busy = true; }
    ~BusyScope()
    {
        g_busy = false;
        if (cursor)
            QApplication::restoreOverrideCursor();
    }
};

ReportAlign alignOf(TAlignment a)
{
    switch (a) {
    case TAlignment::taRightJustify: return ReportAlign::Right;
    case TAlignment::taCenter: return ReportAlign::Center;
    default: return ReportAlign::Left;
    }
}

ReportFontDef fontDefOf(const QFont &f)
{
    ReportFontDef d;
    d.family = f.family();
    // A font sized in pixels reports a point size of -1, so its size is worked out from the
    // pixels; at 96 to the inch, 16 pixels would be 12 points.
    d.pointSize = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / gridpx::PerInch;
    d.bold = f.bold();
    d.italic = f.italic();
    d.underline = f.underline();
    return d;
}

// The text a control prints and how far down its text sits.
struct ControlText {
    QString text;
    double drop = 0;
    bool found = false;
};

// Finds the text by the kind of control. The drop differs by use: for text output it is a small
// fixed step, for printing it follows where the control draws its text. A control of no known kind
// comes back with found false, and callers skip it.
ControlText textOf(QWidget *w, bool forText)
{
    ControlText t;
    const int textH = QFontMetrics(w->font()).height();
    // Half the spare height when printing: a control 25 high with text 15 high drops its text by
    // 5.
    auto centred = [&] { return forText ? 2.0 : double((w->height() - textH) / 2); };
    if (auto *cb = qobject_cast<QCheckBox *>(w)) {
        t.text = (cb->isChecked() ? QStringLiteral("√ ") : QStringLiteral("□ ")) + cb->text();
    } else if (auto *rb = qobject_cast<QRadioButton *>(w)) {
        // QTimeEdit and QDateEdit derive from QDateTimeEdit, so they must be tested before it or
        // their fixed formats would not be used.
        t.text = (rb->isChecked() ? QStringLiteral("⊙ ") : QStringLiteral("○ ")) + rb->text();
    } else if (auto *te = qobject_cast<QTimeEdit *>(w)) {
        t.text = te->time().toString(QStringLiteral("hh:mm:ss"));
        t.drop = forText ? 2 : 0;
    } else if (auto *dd = qobject_cast<QDateEdit *>(w)) {
        t.text = dd->date().toString(QStringLiteral("yyyy-MM-dd"));
        t.drop = forText ? 2 : 0;
    } else if (auto *de = qobject_cast<QDateTimeEdit *>(w)) {
        t.text = de->text();
        t.drop = forText ? 2 : 0;
    } else if (auto *le = qobject_cast<QLineEdit *>(w)) {
        t.text = le->text();
        t.drop = centred();
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        t.text = combo->currentText();
        t.drop = centred();
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        t.text = label->text();
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        // A group of radio buttons: its caption and the chosen item. Other
        // group boxes only frame controls of their own.
        const QList<QRadioButton *> radios = group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
        if (radios.isEmpty())
            return t;
        QString chosen;
        for (QRadioButton *rb : radios)
            if (rb->isChecked())
                chosen = rb->text();
        // With the title "性别" and "男" chosen this gives "性别 男"; with nothing chosen the title and
        // a space remain.
        t.text = group->title() + QLatin1Char(' ') + chosen;
        t.drop = forText ? 2 : 3;
    } else {
        return t;
    }
    t.found = true;
    return t;
}

// A window of 0 to 0 means the whole panel. Otherwise the control's top edge decides, both ends
// included: in a window of 100 to 160 a control at 160 is taken whole and one at 161 is not.
bool inWindow(const QWidget *w, int startY, int endY)
{
    return (startY == 0 && endY == 0) || (w->y() >= startY && w->y() <= endY);
}

} // namespace

TQZPrintGrid::TQZPrintGrid(QObject *owner) : QObject(owner) {}

TQZPrintGrid::~TQZPrintGrid() = default;

// Grid and data set exclude each other: setting one clears the other, while setting null leaves
// the other as it was.
void TQZPrintGrid::SetDBGrid(TQZCustomDBGrid *grid)
{
    m_grid = grid;
    if (grid)
        m_dataSet = nullptr;
}

void TQZPrintGrid::SetDataSet(TDataSet *dataSet)
{
    m_dataSet = dataSet;
    if (dataSet)
        m_grid = nullptr;
}

// Stays true while a preview is open, because Print returns only after that window is closed.
bool TQZPrintGrid::Busy()
{
    return g_busy;
}

QList<GridPrintColumn> GridColumnsOf(TQZCustomDBGrid *grid)
{
    QList<GridPrintColumn> out;
    if (!grid)
        return out;
    for (TQZColumn *c : grid->VisibleColumns()) {
        // A width of zero is kept; only negative widths are left out.
        if (!c || c->Width() < 0)
            continue;
        GridPrintColumn p;
        p.field = c->FieldName();
        p.caption = c->Title()->Caption();
        p.width = c->Width();
        p.alignment = alignOf(c->Alignment());
        p.titleAlignment = alignOf(c->Title()->Alignment());
        out << p;
    }
    return out;
}

GridPrintSource TQZPrintGrid::source() const
{
    GridPrintSource s;
    if (m_grid) {
        s.data = m_grid->DataSet();
        s.fromGrid = true;
        s.gridColumns = GridColumnsOf(m_grid);
    } else {
        s.data = m_dataSet;
    }
    s.master = m_master;
    // The owner window's data sets, by their object names, for expressions.
    QObject *owner = parent();
    // The grid's window takes precedence over the parent. PrintDBGrid makes its printer with the
    // application as parent, so there it is the grid that leads to the form's data sets.
    if (m_grid && m_grid->window())
        owner = m_grid->window();
    if (owner)
        for (TDataSet *ds : owner->findChildren<TDataSet *>())
            if (!ds->objectName().isEmpty())
                s.namedDataSets.insert(ds->objectName(), ds);
    if (QWidget *panel = m_headPanel) {
        // The window is copied into the callback, so later changes to the settings do not move it.
        // The panel is held by plain pointer and must still exist when the report lays out its
        // bands.
        const int startY = GridHeadPanelStartY, endY = GridHeadPanelEndY;
        s.headPanel = [panel, startY, endY](ReportBand &band, double top) {
            return PanelToPrintables(panel, startY, band, endY, top);
        };
    }
    if (QWidget *panel = m_footPanel) {
        const int startY = GridFootPanelStartY, endY = GridFootPanelEndY;
        s.footPanel = [panel, startY, endY](ReportBand &band, double top) {
            return PanelToPrintables(panel, startY, band, endY, top);
        };
    }
    return s;
}

// Returns null when the report's build() refuses, so callers must test the result before using the
// engine.
std::unique_ptr<GridReport> TQZPrintGrid::BuildReport(bool exporting)
{
    auto report = std::make_unique<GridReport>(*this, source(), exporting);
    if (!report->build())
        return nullptr;
    return report;
}

ReportDocument TQZPrintGrid::Prepare(GridReport &report)
{
    TwoPassReport = report.needsPageCount();
    return report.engine().prepare();
}

bool TQZPrintGrid::ExportToText(const QString &fileName, QString *error)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return false;
    std::unique_ptr<GridReport> report = BuildReport(true);
    if (!report)
        return false;
    TDataSet *ds = report->dataSet();
    // Bound controls are held still while the report walks the records. The data set is put back
    // on its first record before they are switched on again, so the user's earlier position is not
    // kept.
    ds->DisableControls();
    const ReportDocument doc = report->engine().prepare();
    const bool ok = writeReportText(doc, name, error, DataFont, report->used().Page.LeftMargin);
    ds->First();
    ds->EnableControls();
    return ok;
}

// Works from a grid with an active data set only; a data set given through SetDataSet is not
// enough here.
bool TQZPrintGrid::ExportToRtf(const QString &fileName, QString *error)
{
    if (!m_grid || !m_grid->DataSet() || !m_grid->DataSet()->Active())
        return false;
    GridRtfInput in;
    // A copy, so that the panel texts can replace the head and foot expressions for this export
    // without changing the object's own settings.
    in.settings = *this;
    if (m_headPanel)
        in.settings.GridHeadExpr = PanelToText(m_headPanel, GridHeadPanelStartY, GridHeadPanelEndY);
    if (m_footPanel)
        in.settings.GridFootExpr = PanelToText(m_footPanel, GridFootPanelStartY, GridFootPanelEndY);
    in.columns = GridColumnsOf(m_grid);
    in.data = m_grid->DataSet();
    return writeGridRtf(in, fileName, error);
}

// Builds the report under the busy flag, counts the pages first if the report needs it, then takes
// one of three ways out: the PDF named in printToPdf, the preview, or the printer. The scope
// objects undo the flag, the cursor and the disabled controls on every return.
void TQZPrintGrid::Print(bool preview)
{
    if (g_busy)
        return;
    BusyScope busy;
    TDataSet *ds = m_grid ? m_grid->DataSet() : m_dataSet.data();
    std::unique_ptr<GridReport> report;
    if (qApp) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busy.cursor = true;
    }
    try {
        report = BuildReport(false);
    } catch (...) {
        error(QStringLiteral("错误"), QStringLiteral("建立报表时，发生错误！"));
        return;
    }
    if (!report)
        return;
    TwoPassReport = report->needsPageCount();
    ds->DisableControls();
    // Declared after the report and the busy scope, so it runs before them: the controls are back
    // before the report is destroyed and the flag is cleared. An exception leaving this destructor
    // could end the program, hence the catch around First.
    struct Enable {
        TDataSet *ds;
        ~Enable()
        {
            try {
                ds->First();
            } catch (...) {
                // The data set reported its own fault already; the
                // controls come back on regardless.
            }
            ds->EnableControls();
        }
    } enable{ds};

    ReportEngine &engine = report->engine();
    if (TwoPassReport) {
        // The page count first, with the small "信息" window shown.
        QDialog info;
        info.setWindowTitle(QStringLiteral("信息"));
        info.setFixedSize(180, 70);
        QFont f(QStringLiteral("宋体"));
        f.setPointSize(9);
        info.setFont(f);
        auto *label = new QLabel(QStringLiteral("正在预处理报表..."), &info);
        label->move(35, 13);
        // Half of the window's 180 by 70, which puts its middle on the middle of the screen.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            info.move(screen->geometry().center() - QPoint(90, 35));
        info.show();
        // The counting below does not return to the event loop, so the window gets its chance to
        // paint here.
        QCoreApplication::processEvents();
        try {
            engine.countPages();
            // Reached only when the count went through; a failed count leaves Print in the handler
            // below.
            engine.keepCountedPages = true;
        } catch (...) {
            info.close();
            error(QStringLiteral("错误"), QStringLiteral("预处理报表时，发生错误！"));
            return;
        }
    }
    const QString title = report->report().title;
    // A set file name wins over both preview and printer, whatever the caller passed.
    if (!printToPdf.isEmpty()) {
        const ReportDocument doc = engine.prepare();
        doc.writePdf(printToPdf);
        return;
    }
    QWidget *owner = qobject_cast<QWidget *>(parent());
    // Only a visible top-level parent is disabled. With the application as parent the cast gives
    // null and this step is left out.
    const bool disableOwner = owner && owner->isWindow() && owner->isVisible();
    if (preview) {
        if (disableOwner)
            owner->setEnabled(false);
        // Blocks until the preview is closed, so the owner is enabled again only after that.
        previewReport(engine, title);
        if (disableOwner) {
            owner->setEnabled(true);
            owner->activateWindow();
        }
    } else {
        QPrinter printer;
        PrintWithProgress(engine, printer, owner);
    }
}

// Adds the panel's controls to the band and returns the height they take up, in pixels. That
// height comes from the window, not from the controls found: 100 to 160 gives 60 even if nothing
// lies in it, and 0 to 0 gives the panel's full height.
double TQZPrintGrid::PanelToPrintables(QWidget *panel, int startY, ReportBand &band, int endY, double topPx)
{
    if (!panel || endY < startY)
        return 0;
    const double grows = (startY == 0 && endY == 0) ? panel->height() : endY - startY;
    QList<QWidget *> behind, front;
    for (QObject *o : panel->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isHidden() || !inWindow(w, startY, endY))
            continue;
        // Shifts the window's start to topPx: with startY 100 and topPx 30, a control at y 120
        // lands at 50. Positions stay in pixels until mm converts them.
        const double top = topPx + w->y() - startY;
        auto mm = [&](double left, double t, double width, double height) {
            return QRectF(gridpx::toMm(left), gridpx::toMm(t), gridpx::toMm(width), gridpx::toMm(height));
        };
        // Pictures come first, because such a label would otherwise go on to textOf and be dropped
        // for its empty text. QLabel is itself a QFrame, so the box test below has to exclude it.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->pixmap().isNull()) {
            auto *pic = band.add<ReportPicture>(QStringLiteral("Picture"), mm(w->x(), top, w->width(), w->height()));
            pic->image = label->pixmap().toImage();
            pic->stretch = label->hasScaledContents();
            pic->center = label->alignment() & Qt::AlignHCenter;
            pic->transparent = true;
            continue;
        }
        if (auto *frame = qobject_cast<QFrame *>(w);
            frame && !qobject_cast<QLabel *>(w) && frame->frameShape() == QFrame::Box && frame->children().isEmpty()) {
            // A plain box frame prints as a rectangle behind the texts.
            auto *shape = band.add<ReportShape>(QStringLiteral("Shape"), mm(w->x(), top, w->width(), w->height()));
            shape->transparent = true;
            continue;
        }
        const ControlText t = textOf(w, false);
        if (!t.found || t.text.isEmpty())
            continue;
        const ReportFontDef font = fontDefOf(w->font());
        // The width is measured from the text plus 2 pixels, not taken from the control, so a text
        // longer than its control is not cut to it.
        auto *l = band.add<ReportLabel>(QStringLiteral("Panel"),
                                        mm(w->x(), top + t.drop, gridpx::textWidth(font, t.text) + 2,
                                           gridpx::textHeight(font)));
        l->caption = t.text;
        l->font = font;
        l->transparent = true;
        l->autoSize = true;
        l->wordWrap = false;
    }
    return grows;
}

// The text counterpart of PanelToPrintables: it picks controls by the same window test, but
// collects positions and texts for panelEntriesToText to set into lines.
QStringList TQZPrintGrid::PanelToText(QWidget *panel, int startY, int endY)
{
    if (!panel || endY < startY)
        return {};
    QList<PanelTextEntry> entries;
    for (QObject *o : panel->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isHidden() || !inWindow(w, startY, endY))
            continue;
        const ControlText t = textOf(w, true);
        if (!t.found || t.text.isEmpty())
            continue;
        // The drop brings labels and edits on one line to the same height: a label at y 12 and an
        // edit at y 10 both enter as 12.
        entries << PanelTextEntry{int(w->y() + t.drop), w->x(), w->height(), t.text};
    }
    return panelEntriesToText(entries, QFontMetrics(panel->font()).horizontalAdvance(QLatin1Char('H')));
}

GridPrintSettings GridPrintJobSettings(const GridPrintSettings &settings, const QString &title1,
                                       const QString &title2, const QString &footExpr)
{
    GridPrintSettings job = settings;
    job.PageTitle1 = title1;
    job.PageTitle2 = title2;
    // An empty text gives no lines at all, where split would give one empty line. The pair \r\n
    // stands first in the pattern so that it counts as one break, not two.
    job.PageFootExpr = footExpr.isEmpty() ? QStringList()
                                          : footExpr.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    return job;
}

void PrintDBGrid(TQZCustomDBGrid *grid, const GridPrintSettings &settings, const QString &title1,
                 const QString &title2, const QString &footExpr, bool preview)
{
    // Lives for this call only, which is enough because Print returns after the preview or the
    // printing has ended.
    TQZPrintGrid printer(qApp);
    // Assigns only the settings part of the printer, replacing all of it, so anything meant for
    // this job must come in through the settings.
    static_cast<GridPrintSettings &>(printer) = GridPrintJobSettings(settings, title1, title2, footExpr);
    printer.SetDBGrid(grid);
    printer.Print(preview);
}

// Starts from default settings, so only the titles and foot lines given here differ from them.
void PrintDBGrid(TQZCustomDBGrid *grid, const QString &title1, const QString &title2, const QString &footExpr,
                 bool preview)
{
    PrintDBGrid(grid, GridPrintSettings{}, title1, title2, footExpr, preview);
}

// Prints the first grid alone, by the same path as PrintDBGrid.
void PrintGrid(TQZCustomDBGrid *grid, TQZCustomDBGrid *, const GridPrintSettings &settings, const QString &title1,
               const QString &title2, const QString &footExpr, bool preview)
{
    PrintDBGrid(grid, settings, title1, title2, footExpr, preview);
}

void PrintGrid(TQZCustomDBGrid *grid, TQZCustomDBGrid *, const QString &title1, const QString &title2,
               const QString &footExpr, bool preview)
{
    PrintDBGrid(grid, GridPrintSettings{}, title1, title2, footExpr, preview);
}

} // namespace qz
