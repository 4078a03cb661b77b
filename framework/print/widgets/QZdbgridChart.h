#pragma once

// "图形分析表": charts a grid's columns (bar, line or pie) and prints the
// chart. The series come from GridChartData; this window only shows them.

#include "framework/print/GridChartData.h"

#include <QDialog>
#include <memory>

class QChart;
class QChartView;
class QComboBox;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace qz {

class TQZCustomDBGrid;

class TFrmdbGridChart : public QDialog {
    Q_OBJECT
public:
    explicit TFrmdbGridChart(TQZCustomDBGrid *grid, QWidget *parent = nullptr);
    ~TFrmdbGridChart() override;

    QListWidget *lbx1X, *lbx1Y, *lbxCurr;
    QComboBox *cbxGType1, *cbxGType, *cbxData;
    QPushButton *BtnOK1, *BtnOK2, *BtnBack, *BtnPrint, *BtnClose;

    QChart *chart() const { return m_chart; }
    bool showingResult() const;

    void ok1();
    void ok2();
    void back();
    void printChart();
    // The chart as a PDF file whose text layer names the characters drawn.
    bool writeChartPdf(const QString &fileName, QString *error) const;
    // Legend texts of the series shown ("title: value (percent%)" for pies).
    QStringList legendTexts() const;

private:
    std::unique_ptr<GridChartData> m_data;
    QStackedWidget *m_pages;
    QChart *m_chart;
    QChartView *m_view;
    void showResult(const GridChartResult &result);
};

// The chart window for the grid, modal.
void ShowGridChart(TQZCustomDBGrid *grid);

// Lends every data grid its "数据图表" entry and adds the text export to the
// preview's 保存 list; keeps the other hooks as they are. Called once at
// the program's start (and by the library at its own).
void InstallGridPrinting();

} // namespace qz
