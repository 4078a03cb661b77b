#pragma once

// The grid's "数据输出": the export dialog, the grid-facing entries of the
// text, HTML and spreadsheet exporters, and the one call that hands the
// dialog to every grid's title menu.

#include "framework/data/QzDbTrans.h"
#include "framework/data/QzExcelWriter.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace qz {

class TQZCustomDBGrid;
class TQZEdit;

// The grid's columns in collection order with their visibility and titles.
QList<TQZExportColumn> GridExportColumns(const TQZCustomDBGrid *grid);
// Text and HTML export of the grid's visible columns; "网格参数不存在"
// (TQZDBToTextError) without a grid.
QString SaveGridToFile(const TQZDatasetToText &exporter, TQZCustomDBGrid *grid, const QString &fileName);
void SaveGridToFile(const TQZDataSetToHTML &exporter, TQZCustomDBGrid *grid, const QString &fileName);

// Opens a written workbook in the desktop's spreadsheet program; false when
// none could. Tests install their own.
using TExcelWorkbookOpener = std::function<bool(const QString &fileName)>;
void SetExcelWorkbookOpener(TExcelWorkbookOpener opener);

inline constexpr char16_t NoExcelText[] = u"没有发现Excel!";

// Writes the grid's visible columns (title row above and footnote row
// below when given) to fileName and opens it. A workbook that cannot be
// written, or a grid without a visible column, is reported with its
// reason; without a program to open it "没有发现Excel!" (the file stays).
// True when it opened.
bool ExportGridToExcelFile(TQZCustomDBGrid *grid, const QString &fileName, const QString &title = QString(),
                           const QString &footnote = QString());
// The same into a new workbook in the export folder (WordExportFolder).
bool ExportGridToExcel(TQZCustomDBGrid *grid);
bool ExportGridToExcel(TQZCustomDBGrid *grid, const QString &title, const QString &footnote);

// The export dialog "数据导出窗口".
class TFrmTranOut : public QDialog {
    Q_OBJECT
public:
    enum Format { fmtNone = -1, fmtWord, fmtExcel, fmtText, fmtHtml, fmtDbf };

    explicit TFrmTranOut(TQZCustomDBGrid *grid, QWidget *parent = nullptr);

    QGroupBox *RGPSelect() const { return m_select; }
    QRadioButton *Item(int index) const;
    TQZEdit *EdtFileName() const { return m_fileName; }
    QPushButton *BtnOK() const { return m_ok; }
    QPushButton *BtnCancel() const { return m_cancel; }
    int ItemIndex() const;
    void SetItemIndex(int index);

    // The save dialog: the chosen name or "" when cancelled. Tests set their own.
    std::function<QString(const QString &defaultSuffix, const QString &current)> AskFileName;

    void BtnOKClick();

private:
    void applyFormatRule();

    TQZCustomDBGrid *m_grid;
    QGroupBox *m_select;
    QButtonGroup *m_items;
    TQZEdit *m_fileName;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QString m_defaultSuffix;
};

// Shows the export dialog for the grid modally.
void ShowTranOut(TQZCustomDBGrid *grid);

// Lends every grid's title menu "数据输出" (DBGridHooks::showTranOut),
// keeping the other hooks as they are. Safe to repeat.
void InstallGridExport();

} // namespace qz
