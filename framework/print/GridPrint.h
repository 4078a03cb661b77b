#pragma once

// The grid printer's settings and the report it builds from a list of
// columns over a data set: span pages, totals, page totals, filler rows and
// the span rules of the page functions. No widgets: the window side
// (TQZPrintGrid) hands the columns of a grid and the printables of its
// panels in.

#include "framework/print/ReportEngine.h"
#include "framework/print/ReportModel.h"

#include <QColor>
#include <QHash>
#include <QPageLayout>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace qz {

class TDataSet;

// Page setup in millimetres.
class TPGPage {
public:
    enum TPaperSize { Default, Letter, Legal, Executive, A3, A4, A5, B4, B5, Custom };

    double BottomMargin = 20;
    double LeftMargin = 15;
    double RightMargin = 15;
    double TopMargin = 20;

    TPaperSize PaperSize() const { return m_paperSize; }
    // Other than Default and Custom: width and length from the paper table,
    // swapped when landscape. Default and Custom keep them.
    void SetPaperSize(TPaperSize size);
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    // Applies the paper size again.
    void SetOrientation(QPageLayout::Orientation orientation);
    double Width() const { return m_width; }
    double Length() const { return m_length; }
    // Only while the paper size is Custom; otherwise ignored.
    void SetWidth(double mm);
    void SetLength(double mm);

    // The paper in the report's terms; Default prints on A4.
    QPageSize pageSize() const;
    QPageLayout::Orientation reportOrientation() const;
    // Width and length as printed (Default: A4 in the orientation).
    QSizeF printedSizeMm() const;
    // The number a word processor knows the paper by (0: none).
    int paperNumber() const;

private:
    TPaperSize m_paperSize = A4;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    double m_width = 210;
    double m_length = 297;
};

// An expression line cut at "<<", "||" and ">>" into left, centre and right.
struct ExpressionLineParts {
    QString left, centre, right;
    bool operator==(const ExpressionLineParts &o) const = default;
};
ExpressionLineParts SplitExpressionLine(const QString &line);

// A control's text as the text exports place it: top, left, height in
// pixels and the text.
struct PanelTextEntry {
    int top = 0, left = 0, height = 0;
    QString text;
};
// Lines of the controls' texts: entries that overlap the first one's rows
// join its line at column left div `charWidth`.
QStringList panelEntriesToText(QList<PanelTextEntry> entries, int charWidth);

// A column as the grid shows it: field, title, width in pixels (96 dpi).
struct GridPrintColumn {
    QString field;
    QString caption;
    int width = 0;
    ReportAlign alignment = ReportAlign::Left;
    ReportAlign titleAlignment = ReportAlign::Left;
};

// The published settings of the grid printer, with their defaults.
struct GridPrintSettings {
    int FixedCols = 0;
    QColor FixedColor = Qt::white;
    bool PrintGridLine = true;
    int GridHeadPanelStartY = 0, GridHeadPanelEndY = 0;
    int GridFootPanelStartY = 0, GridFootPanelEndY = 0;
    double RowSpace = 0.5;
    QStringList PageHeadExpr;
    ReportFontDef PageHeadFont;
    QStringList PageFootExpr;
    ReportFontDef PageFootFont;
    QString PageTitle1;
    ReportFontDef PageTitle1Font = titleFont();
    QString PageTitle2;
    ReportFontDef PageTitle2Font = titleFont();
    QStringList GridHeadExpr;
    ReportFontDef GridHeadExprFont;
    QStringList GridFootExpr = {QStringLiteral("'第 '+PAGENUM+' 页'+IF(SPANPAGENUM>1,' (续页)',' ')")};
    ReportFontDef GridFootExprFont;
    ReportFontDef GridHeadFont;
    QColor GridHeadBColor = Qt::white;
    ReportFontDef DataFont;
    bool ZoomToPageWidth = false;
    bool AllowSpanPage = true;
    bool AutoPageVertToHorz = true;
    // Overwritten by every print with whether the page-count pass ran.
    bool TwoPassReport = false;
    bool PrintLastPageFooter = true;
    TPGPage Page;
    bool SumOnEachPage = false;
    ReportFontDef GroupFont;
    QString GroupExpr;
    QString GroupTitleExpr;
    QStringList GroupSumExpr;
    QStringList TitleGroup;
    QStringList SumTotalColumn;
    QStringList SumPageColumn;
    ReportFontDef SumFont;
    QColor SumBColor = Qt::white;
    int RowsPerPage = 0;
    int ExportTxtColsPerRow = 0;
    QStringList ColumnsLayout;
    bool MasterForceNewPage = true;

    // Read-only help on ColumnsLayout.
    static QString ColumnsLayoutHint();
    static ReportFontDef titleFont()
    {
        ReportFontDef f;
        f.pointSize = 12;
        return f;
    }
};

// What the build prints: the data set (or the grid's), an optional master,
// the grid's visible columns, the owner window's data sets by name and the
// head and foot panels (they place their printables on the band, from the
// given top in pixels, and answer the height they take).
struct GridPrintSource {
    TDataSet *data = nullptr;
    TDataSet *master = nullptr;
    bool fromGrid = false;
    QList<GridPrintColumn> gridColumns;
    QHash<QString, TDataSet *> namedDataSets;
    std::function<double(ReportBand &band, double topPx)> headPanel;
    std::function<double(ReportBand &band, double topPx)> footPanel;
};

// Pixels (96 dpi) and millimetres.
namespace gridpx {
constexpr double PerInch = 96.0;
inline double toMm(double px) { return px * 25.4 / PerInch; }
inline double fromMm(double mm) { return mm / 25.4 * PerInch; }
double textWidth(const ReportFontDef &font, const QString &text);
double textHeight(const ReportFontDef &font);
} // namespace gridpx

// One build of the grid printer: the report, its engine and the span and
// page counters the page functions read. Lives for one print or export.
class GridReport : public ReportPageContext {
public:
    GridReport(const GridPrintSettings &settings, const GridPrintSource &source, bool exporting = false);
    ~GridReport() override;

    // False when there is nothing to print (no or closed data set, empty
    // without master, closed master, no columns).
    bool build();

    Report &report() { return *m_report; }
    ReportEngine &engine() { return *m_engine; }
    // The settings as this build used them (landscape switch, FixedCols,
    // computed RowsPerPage); the caller's stay as they were.
    const GridPrintSettings &used() const { return m_s; }
    // Whether an expression of the report asks for PAGECOUNT.
    bool needsPageCount() { return m_engine->usesPageCount(); }
    // Columns per span page (indexes into columns()), fixed ones first.
    const QList<QList<int>> &spans() const { return m_spans; }
    const QList<GridPrintColumn> &columns() const { return m_columns; }
    // Zoomed widths per span page, as placed.
    const QList<QList<int>> &spanWidths() const { return m_spanWidths; }
    bool landscape() const { return m_s.Page.Orientation() == QPageLayout::Landscape; }
    TDataSet *dataSet() const { return m_data; }

    // The columns of a build: the grid's, the data set's fields or the
    // ColumnsLayout lines over either (public for the tests of the layout).
    static QList<GridPrintColumn> chooseColumns(const GridPrintSettings &s, const GridPrintSource &src,
                                               double charWidth);

    // Page functions.
    int pageNumber() const override;
    int pageCount() const override;
    int spanPageNumber() const override { return m_currentSpan + 1; }
    int spanPageCount() const override { return m_extraSpans + 1; }

private:
    GridPrintSettings m_s;
    GridPrintSource m_src;
    bool m_exporting;
    std::unique_ptr<Report> m_report;
    std::unique_ptr<ReportEngine> m_engine;
    TDataSet *m_data = nullptr;
    QList<GridPrintColumn> m_columns;
    QList<QList<int>> m_spans;
    QList<QList<int>> m_spanWidths;

    // Counters of the run (each pass starts them at 0).
    int m_extraSpans = 0;
    int m_currentSpan = 0;
    int m_spanIndex = 0;
    int m_spanPageCounter = 0;
    int m_recordCount = -1;
    qint64 m_printedRecords = 0;
    int m_rowsOnPage = 0;
    int m_fillerRows = 0;
    bool m_pageFull = false;
    bool m_fillerPrinted = false;
    bool m_atEnd = false;
    int m_masterRecords = 0;
    bool m_breakAfterTotals = false;

    double m_available = 0; // px
    double m_cellH = 0, m_titleH = 0;
    int m_rowsPerPageAsked = 0;

    void resetCounters();
    void buildPageHeader();
    void addPageFootLines(ReportBand *band);
    double addExpressionLines(ReportBand *band, const QStringList &lines, const ReportFontDef &font, double top,
                              bool quarterGap);
    void buildGridHeader(ReportBand *band, bool titles);
    void buildGridFooter(ReportBand *band, double top);
    ReportBand *openSpan(int span);
    void placeColumn(int span, int col, double left, int width, bool fixed, struct SpanPlacing &placing);
    void closeSpan(int span, double spanWidth);
};

// Display columns of a text as GBK counts them: a Chinese or box-drawing
// character takes 2.
int gbkColumns(const QString &text);

} // namespace qz
