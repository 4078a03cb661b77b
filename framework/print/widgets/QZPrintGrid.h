#pragma once

// The grid printer: prints a data grid (or a bare data set) as a paper list
// through the report engine, with its preview or the progress window; the
// grid services PrintDBGrid and PrintGrid; InstallGridPrinting lends the
// grids their chart entry.

#include "framework/data/widgets/QzDBGrid.h"
#include "framework/print/GridPrint.h"
#include "platform/DataSet.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace qz {

class TQZPrintGrid : public QObject, public GridPrintSettings {
    Q_OBJECT
public:
    explicit TQZPrintGrid(QObject *owner = nullptr);
    ~TQZPrintGrid() override;

    // The grid to print; setting it clears DataSet (and the other way round).
    TQZCustomDBGrid *DBGrid() const { return m_grid; }
    void SetDBGrid(TQZCustomDBGrid *grid);
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    TDataSet *MasterDataSet() const { return m_master; }
    void SetMasterDataSet(TDataSet *dataSet) { m_master = dataSet; }
    QWidget *GridHeadPanel() const { return m_headPanel; }
    void SetGridHeadPanel(QWidget *panel) { m_headPanel = panel; }
    QWidget *GridFootPanel() const { return m_footPanel; }
    void SetGridFootPanel(QWidget *panel) { m_footPanel = panel; }

    // Builds, previews (or prints with the progress window), discards. A
    // second call while one runs returns at once.
    void Print(bool preview);
    // One print at a time in the process.
    static bool Busy();

    // The list as a text file with box-drawing borders; false when nothing
    // was built or the file failed (`error` says which file).
    bool ExportToText(const QString &fileName, QString *error = nullptr);
    // The list as a rich-text file; only for a grid whose data set is open,
    // otherwise no file is made.
    bool ExportToRtf(const QString &fileName, QString *error = nullptr);

    // What Print would show, without a window (the tests and the exports).
    std::unique_ptr<GridReport> BuildReport(bool exporting = false);
    // Makes the pages of a build (with the counting pass when PAGECOUNT is
    // used, which sets TwoPassReport).
    ReportDocument Prepare(GridReport &report);

    // The panel's controls whose top lies in [startY, endY] (both 0: all)
    // as printables on the band from `topPx`, moved up by startY; answers
    // the height the band grows by.
    static double PanelToPrintables(QWidget *panel, int startY, ReportBand &band, int endY, double topPx = 0);
    // The same controls as lines of text.
    static QStringList PanelToText(QWidget *panel, int startY, int endY);

    // Where a print sends its pages instead of a printer (the tests: a PDF).
    QString printToPdf;

private:
    QPointer<TQZCustomDBGrid> m_grid;
    QPointer<TDataSet> m_dataSet;
    QPointer<TDataSet> m_master;
    QPointer<QWidget> m_headPanel;
    QPointer<QWidget> m_footPanel;

    GridPrintSource source() const;
};

// Prints or previews the grid with the titles and the footer expression
// (its lines become PageFootExpr), on the printer's default settings.
void PrintDBGrid(TQZCustomDBGrid *grid, const QString &title1, const QString &title2, const QString &footExpr,
                 bool preview);
// The same on the caller's settings (paper, margins, fonts, grid foot...);
// the titles and the footer given here replace the ones they hold.
void PrintDBGrid(TQZCustomDBGrid *grid, const GridPrintSettings &settings, const QString &title1,
                 const QString &title2, const QString &footExpr, bool preview);
// The same; the second grid is not used.
void PrintGrid(TQZCustomDBGrid *grid, TQZCustomDBGrid *unused, const QString &title1, const QString &title2,
               const QString &footExpr, bool preview);
void PrintGrid(TQZCustomDBGrid *grid, TQZCustomDBGrid *unused, const GridPrintSettings &settings,
               const QString &title1, const QString &title2, const QString &footExpr, bool preview);

// The settings a PrintDBGrid call prints with: `settings` with the titles
// and the footer's lines put in.
GridPrintSettings GridPrintJobSettings(const GridPrintSettings &settings, const QString &title1,
                                       const QString &title2, const QString &footExpr);

// The grid columns a build prints: the visible columns with their widths,
// alignments and titles.
QList<GridPrintColumn> GridColumnsOf(TQZCustomDBGrid *grid);

} // namespace qz
