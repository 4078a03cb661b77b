/*
 * Charts a grid's columns in a modal window and prints the chart or writes it as a PDF. The grid's
 * columns go into a GridChartData, whose captions fill the lists of the setting page. ok1 and ok2
 * pass the chosen captions back to it and hand its answer to showResult, which refills the one
 * QChart and turns to the result page. Printing and the PDF both render m_view, so they show
 * whatever the last showResult left there. InstallGridPrinting puts the window behind the grids'
 * chart hook.
 */
#include "framework/print/widgets/QZdbgridChart.h"

#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/print/GridTextExport.h"
#include "framework/print/PdfTextMap.h"
#include "framework/print/ReportExports.h"
#include "framework/print/widgets/RptPrintForm.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

// A column without a field counts as not numeric, so callers may pass a null field. Types outside
// the list, text included, fall to the default and are not numeric either.
bool isNumeric(const TField *f)
{
    if (!f)
        return false;
    switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
        return true;
    default:
        return false;
    }
}

// Takes the visible columns in the grid's own order, so a hidden column is not offered for
// charting. A null grid gives an empty list, which lets the constructor call this in its
// initializer list without a test first.
QList<GridChartColumn> chartColumnsOf(TQZCustomDBGrid *grid)
{
    QList<GridChartColumn> out;
    if (!grid)
        return out;
    for (TQZColumn *c : grid->VisibleColumns())
        out << GridChartColumn{c->Title()->Caption(), c->FieldName(), isNumeric(c->Field())};
    return out;
}

// The list has no parent yet; the layout it is added to gives it one. An item shows its box only
// when it has a check state, so the state is set as well as the checkable flag.
QListWidget *checkList(const QStringList &captions, const QString &name)
{
    auto *l = new QListWidget;
    l->setObjectName(name);
    for (const QString &c : captions) {
        auto *item = new QListWidgetItem(c, l);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return l;
}

// Answers the captions in list order, not in the order they were ticked. Captions are what
// GridChartData is asked with, so the items must keep the text that yCaptions gave.
QStringList checkedOf(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            out << l->item(i)->text();
    return out;
}

// ok1 and ok2 pass the chosen word on as the chart type, so a changed word here must also be known
// to GridChartData. `current` has to be one of the three: a box that is not editable keeps its
// first entry when the text matches none.
QComboBox *typeBox(const QString &name, const QString &current)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->addItems({QStringLiteral("柱形"), QStringLiteral("线形"), QStringLiteral("饼形")});
    c->setCurrentText(current);
    return c;
}

} // namespace

// m_data is built before the body runs because its captions fill the three lists below. A null
// grid gives a null data set and no columns, so the window still opens.
TFrmdbGridChart::TFrmdbGridChart(TQZCustomDBGrid *grid, QWidget *parent)
    : QDialog(parent), m_data(std::make_unique<GridChartData>(grid ? grid->DataSet() : nullptr, chartColumnsOf(grid)))
{
    setWindowTitle(QStringLiteral("图形分析表"));
    m_pages = new QStackedWidget(this);
    auto *root = new QVBoxLayout(this);
    root->addWidget(m_pages);

    // Setting page.
    auto *setting = new QWidget;
    setting->setObjectName(QStringLiteral("Setting"));
    auto *sl = new QHBoxLayout(setting);
    auto *way1 = new QGroupBox(QStringLiteral("方式一"));
    auto *w1 = new QFormLayout(way1);
    lbx1X = new QListWidget;
    lbx1X->setObjectName(QStringLiteral("lbx1X"));
    lbx1X->addItems(m_data->xCaptions());
    lbx1Y = checkList(m_data->yCaptions(), QStringLiteral("lbx1Y"));
    cbxGType1 = typeBox(QStringLiteral("cbxGType1"), QStringLiteral("柱形"));
    BtnOK1 = new QPushButton(QStringLiteral("确定"));
    BtnOK1->setObjectName(QStringLiteral("BtnOK1"));
    w1->addRow(QStringLiteral("X坐标"), lbx1X);
    w1->addRow(QStringLiteral("Y坐标"), lbx1Y);
    w1->addRow(QStringLiteral("图表类型："), cbxGType1);
    w1->addRow(BtnOK1);
    auto *way2 = new QGroupBox(QStringLiteral("方式二"));
    auto *w2 = new QFormLayout(way2);
    lbxCurr = checkList(m_data->yCaptions(), QStringLiteral("lbxCurr"));
    cbxGType = typeBox(QStringLiteral("cbxGType"), QStringLiteral("饼形"));
    cbxData = new QComboBox;
    cbxData->setObjectName(QStringLiteral("cbxData"));
    cbxData->addItems({QStringLiteral("最后一行"), QStringLiteral("当前行"), QStringLiteral("合计")});
    BtnOK2 = new QPushButton(QStringLiteral("确定"));
    BtnOK2->setObjectName(QStringLiteral("BtnOK2"));
    w2->addRow(QStringLiteral("当前比较字段"), lbxCurr);
    w2->addRow(QStringLiteral("图表类型："), cbxGType);
    w2->addRow(QStringLiteral("数据："), cbxData);
    w2->addRow(BtnOK2);
    sl->addWidget(way1);
    sl->addWidget(way2);
    // The setting page must be added first: back and showingResult count on it being page 0 and
    // the result page 1.
    m_pages->addWidget(setting);

    // Result page.
    auto *result = new QWidget;
    result->setObjectName(QStringLiteral("Result"));
    auto *rl = new QVBoxLayout(result);
    m_chart = new QChart;
    m_chart->setTitle(QStringLiteral("图形分析"));
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_view = new QChartView(m_chart);
    m_view->setRenderHint(QPainter::Antialiasing);
    rl->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    BtnBack = new QPushButton(QStringLiteral("上一页"));
    BtnPrint = new QPushButton(QStringLiteral("打印"));
    BtnClose = new QPushButton(QStringLiteral("取消退出"));
    buttons->addStretch();
    buttons->addWidget(BtnBack);
    buttons->addWidget(BtnPrint);
    buttons->addWidget(BtnClose);
    rl->addLayout(buttons);
    m_pages->addWidget(result);

    connect(BtnOK1, &QPushButton::clicked, this, &TFrmdbGridChart::ok1);
    connect(BtnOK2, &QPushButton::clicked, this, &TFrmdbGridChart::ok2);
    connect(BtnBack, &QPushButton::clicked, this, &TFrmdbGridChart::back);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmdbGridChart::printChart);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 480);
}

TFrmdbGridChart::~TFrmdbGridChart() = default;

bool TFrmdbGridChart::showingResult() const
{
    return m_pages->currentIndex() == 1;
}

void TFrmdbGridChart::back()
{
    m_pages->setCurrentIndex(0);
}

// With no X column selected, x stays empty and byRecords decides what that means; its answer comes
// back in the result and showResult acts on it.
void TFrmdbGridChart::ok1()
{
    QString x;
    const QList<QListWidgetItem *> selected = lbx1X->selectedItems();
    if (!selected.isEmpty())
        x = selected.last()->text();
    showResult(m_data->byRecords(x, checkedOf(lbx1Y), cbxGType1->currentText()));
}

void TFrmdbGridChart::ok2()
{
    showResult(m_data->compare(checkedOf(lbxCurr), cbxGType->currentText(), cbxData->currentText()));
}

// Leaves the window as it is when the result did not act, and stays on the setting page when there
// is only a message. Otherwise it replaces the whole chart, so nothing of an earlier chart is
// mixed in.
void TFrmdbGridChart::showResult(const GridChartResult &result)
{
    if (!result.acted)
        return;
    if (!result.message.isEmpty() && result.series.isEmpty()) {
        inform(windowTitle(), result.message);
        return;
    }
    m_pages->setCurrentIndex(1);
    // The series go before their axes, so no axis is taken away while a series is still attached
    // to it. axes() answers a copy of the list, which makes removing inside the loop possible.
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis);
    QBarSeries *bars = nullptr;
    QStringList categories;
    for (const GridChartSeries &s : result.series) {
        switch (s.type) {
        case GridChartType::Pie: {
            auto *pie = new QPieSeries;
            pie->setName(s.title);
            Money total;
            for (const GridChartPoint &p : s.points)
                total += p.value;
            for (const GridChartPoint &p : s.points) {
                // The share is a whole percentage in the label only; the slice keeps the real
                // value. Points of 30 and 10 total 40 and read 75% and 25%. A total of zero gives
                // 0% instead of a division by zero. Rounded shares need not add up to 100: three
                // equal points read 33% each.
                const double share = total.toDouble() != 0 ? p.value.toDouble() * 100 / total.toDouble() : 0;
                pie->append(QStringLiteral("%1 %2%").arg(p.label, QString::number(share, 'f', 0)),
                            p.value.toDouble());
            }
            m_chart->addSeries(pie);
            break;
        }
        case GridChartType::Line: {
            auto *line = new QLineSeries;
            line->setName(s.title);
            // Points are placed at 0, 1, 2... on the X axis, so a line shows the order of the
            // records and not their labels.
            for (qsizetype i = 0; i < s.points.size(); ++i)
                line->append(double(i), s.points[i].value.toDouble());
            m_chart->addSeries(line);
            break;
        }
        case GridChartType::Bar: {
            // All bar series share one QBarSeries, which is what sets their bars side by side in
            // each category.
            if (!bars)
                bars = new QBarSeries;
            auto *set = new QBarSet(s.title);
            // The labels are gathered anew for each set, so the axis carries those of the last
            // one. The sets line up by position, not by label.
            categories.clear();
            for (const GridChartPoint &p : s.points) {
                *set << p.value.toDouble();
                categories << p.label;
            }
            bars->append(set);
            break;
        }
        }
    }
    if (bars) {
        // The series joins the chart before attachAxis, because an axis can be attached only to a
        // series of the same chart. The value axis is not made here.
        m_chart->addSeries(bars);
        auto *axis = new QBarCategoryAxis;
        axis->append(categories);
        m_chart->addAxis(axis, Qt::AlignBottom);
        bars->attachAxis(axis);
    } else if (!result.series.isEmpty() && result.series.first().type == GridChartType::Line) {
        m_chart->createDefaultAxes();
    }
}

// Pies name their slices, so a pie gives one text per slice; other series give their own name. A
// QBarSeries counts as one series here, not one per set.
QStringList TFrmdbGridChart::legendTexts() const
{
    QStringList out;
    for (QAbstractSeries *s : m_chart->series()) {
        if (auto *pie = qobject_cast<QPieSeries *>(s))
            for (QPieSlice *slice : pie->slices())
                out << slice->label();
        else
            out << s->name();
    }
    return out;
}

// The dialog decides the target: a PDF file goes through writeChartPdf and shows its error, a
// printer gets the view rendered straight onto its page. render scales the view to the page and
// keeps its proportions.
void TFrmdbGridChart::printChart()
{
    TRptPrintForm dlg(1, 1, this);
    dlg.setDocumentName(windowTitle());
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (dlg.printsToPdf()) {
        QString error;
        if (!writeChartPdf(dlg.pdfFileName(), &error))
            warn(windowTitle(), error);
        return;
    }
    QPrinter printer(dlg.selectedPrinter(), QPrinter::HighResolution);
    dlg.setUpPrinter(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    m_view->render(&painter);
    painter.end();
}

// Draws into memory first, so the text layer can be worked on before anything reaches the disk.
// `error` must not be null, as each failure writes its text there.
bool TFrmdbGridChart::writeChartPdf(const QString &fileName, QString *error) const
{
    QByteArray bytes;
    {
        // The inner block ends the painter, the writer and the buffer before `bytes` is read
        // again, so the PDF is complete by then.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(windowTitle());
        QPainter painter;
        if (!painter.begin(&pdf)) {
            *error = QStringLiteral("PDF 生成失败");
            return false;
        }
        m_view->render(&painter);
        painter.end();
    }
    // The text layer names the characters drawn, as the reports' PDFs do.
    QList<QPair<QFont, QString>> drawn{{m_chart->titleFont(), m_chart->title()},
                                       {m_chart->legend()->font(), legendTexts().join(QString())}};
    // Category labels are added to the axis text because they are drawn in the labels' font; the
    // title is listed again under its own font.
    for (QAbstractAxis *axis : m_chart->axes()) {
        QString text = axis->titleText();
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            text += categories->categories().join(QString());
        drawn.append({axis->labelsFont(), text});
        drawn.append({axis->titleFont(), axis->titleText()});
    }
    bytes = pdftextmap::nameDrawnCharacters(bytes, drawn);
    const FileSaveFailure failure = WholeFile::save(fileName, bytes);
    if (failure.failed())
        *error = failure.message();
    return !failure.failed();
}

// The dialog lives on the stack and exec returns when it closes, so its chart data does not
// outlast the call.
void ShowGridChart(TQZCustomDBGrid *grid)
{
    if (!grid)
        return;
    TFrmdbGridChart window(grid, grid->window());
    window.exec();
}

void InstallGridPrinting()
{
    // Starts from the hooks in force and changes one of them, since SetDBGridHooks takes the whole
    // set.
    DBGridHooks hooks = CurrentDBGridHooks();
    hooks.showGridChart = [](TQZCustomDBGrid *grid) { ShowGridChart(grid); };
    SetDBGridHooks(hooks);
    registerReportExport({TsQRAsciiExportFilter::fileType(), TsQRAsciiExportFilter::extension(),
                          [](const ReportDocument &doc, const QString &fileName, QString *error) {
                              return writeReportText(doc, fileName, error, ReportFontDef(), 15);
                          }});
}

} // namespace qz
