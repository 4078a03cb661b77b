#include "control/widgets/PickWindow.h"

#include "control/engine/QueryControl.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridWordExport.h"
#include "framework/print/widgets/QZPrintGrid.h"
#include "platform/AdoQuery.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qz {

TFrmShowResult::TFrmShowResult(TDataSet &rows, const QString &keyField, bool editable, QWidget *parent)
    : TFrmBase(parent), m_rows(rows), m_keyField(keyField), m_source(std::make_unique<TDataSource>()),
      m_grid(new TQZDBGrid(this)),
      m_printer([](TQZCustomDBGrid *grid, const QString &title1, const QString &title2, const QString &footExpr,
                   bool preview) { PrintGrid(grid, nullptr, title1, title2, footExpr, preview); })
{
    setWindowTitle(QStringLiteral("报表数据结果"));
    auto *bar = new QHBoxLayout;
    auto addButton = [&](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        bar->addWidget(b);
        return b;
    };
    QPushButton *chart = addButton(QStringLiteral("图表"));
    QPushButton *excel = addButton(QStringLiteral("Excel"));
    QPushButton *word = addButton(QStringLiteral("Word"));
    QPushButton *preview = addButton(QStringLiteral("预览"));
    QPushButton *print = addButton(QStringLiteral("打印"));
    // 设置 has no menu here: it stays hidden rather than doing nothing.
    addButton(QStringLiteral("设置"))->hide();
    auto *sizeLabel = new QLabel(QStringLiteral("字体大小："), this);
    bar->addWidget(sizeLabel);
    m_fontSize = new QSpinBox(this);
    m_fontSize->setRange(6, 48);
    sizeLabel->setBuddy(m_fontSize);
    bar->addWidget(m_fontSize);
    bar->addStretch();
    QPushButton *quit = addButton(QStringLiteral("退出"));
    chart->setVisible(bool(CurrentDBGridHooks().showGridChart));

    m_title = new QLabel(QStringLiteral("报表名称"), this);
    QFont tf(QStringLiteral("宋体"));
    tf.setPixelSize(21);
    tf.setBold(true);
    m_title->setFont(tf);
    m_title->setAlignment(Qt::AlignCenter);
    // Nothing fills the condition line here: it stays hidden.
    m_condition = new QLabel(this);
    m_condition->hide();

    m_source->setDataSet(&rows);
    m_grid->setObjectName(QStringLiteral("dbgrid"));
    m_grid->SetReadOnly(!editable);
    m_grid->SetDataSource(m_source.get());
    m_grid->OnDblClick = [this](QObject *) { PickCurrent(); };
    m_total = new QLineEdit(this);
    m_total->setReadOnly(true);

    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("[F9]打印预览 [F10]直接打印 [Esc]退出"), this));
    status->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_title);
    layout->addWidget(m_condition);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_total);
    layout->addLayout(status);

    m_fontSize->setValue(font().pointSize() > 0 ? font().pointSize() : 9);
    connect(m_fontSize, &QSpinBox::valueChanged, this, &TFrmShowResult::setFontPointSize);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(preview, &QPushButton::clicked, this, [this] { PrintResult(true); });
    connect(print, &QPushButton::clicked, this, [this] { PrintResult(false); });
    connect(excel, &QPushButton::clicked, this, [this] { m_grid->ExportToExcel(m_title->text(), m_total->text()); });
    connect(word, &QPushButton::clicked, this, [this] {
        ExportGridToWord(m_grid, m_title->text(), m_total->text(), m_grid, QStringLiteral("Word没有正确安装"));
    });
    connect(chart, &QPushButton::clicked, this, [this] {
        if (CurrentDBGridHooks().showGridChart)
            CurrentDBGridHooks().showGridChart(m_grid);
    });
    resize(800, 500);
}

TFrmShowResult::~TFrmShowResult()
{
    m_grid->SetDataSource(nullptr);
}

QPushButton *TFrmShowResult::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TFrmShowResult::PrintResult(bool preview)
{
    if (m_printer)
        m_printer(m_grid, QString(), m_title->text(), m_total->text(), preview);
}

void TFrmShowResult::setFontPointSize(int size)
{
    QFont f = m_grid->font();
    f.setPointSize(size);
    m_grid->setFont(f);
    m_grid->update();
}

bool TFrmShowResult::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F9 || event->key() == Qt::Key_F10) {
        PrintResult(event->key() == Qt::Key_F9);
        return true;
    }
    return TFrmBase::FormKeyDown(event);
}

void TFrmShowResult::showEvent(QShowEvent *event)
{
    TFrmBase::showEvent(event);
    m_grid->update();
}

void TFrmShowResult::PickCurrent()
{
    if (m_rows.IsEmpty())
        return;
    for (TField *f : m_rows.Fields())
        if (sameRuleName(f->FieldName(), m_keyField)) {
            m_picked = f->AsString();
            return;
        }
    m_picked.clear();
}

namespace {

bool pick(TDataSet &rows, const QString &keyField, bool editable, QString &value, QWidget *parent)
{
    if (rows.IsEmpty())
        return true;
    TFrmShowResult window(rows, keyField, editable, parent);
    window.exec();
    value = window.picked();
    return true;
}

} // namespace

bool PickFromStatement(TADOConnection &connection, const QString &sql, const QString &keyField, QString &value,
                       QWidget *parent)
{
    TADOQuery query;
    query.setConnection(&connection);
    query.SQL().setText(sql);
    query.Open();
    return pick(query, keyField, false, value, parent);
}

bool PickFromDataSet(TDataSet &dataSet, const QString &keyField, QString &value, QWidget *parent)
{
    if (!dataSet.Active())
        dataSet.Open();
    return pick(dataSet, keyField, true, value, parent);
}

} // namespace qz
