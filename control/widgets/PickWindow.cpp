/*
 * A window that lists rows and remembers the key value of the row double-clicked, and the two
 * entry points that open it. Both make sure their rows are open and go through pick, which shows
 * the window modally and then copies its picked text to the caller. The window only refers to the
 * rows, so they must outlive it; both entry points keep them until exec has returned.
 */
#include "control/widgets/PickWindow.h"

#include "control/engine/QueryControl.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzGridWordExport.h"
#include "framework/print/widgets/QZPrintGrid.h"
#include "platform/AdoQuery.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

TFrmShowResult::TFrmShowResult(TDataSet &rows, const QString &keyField, bool editable, QWidget *parent)
    : TResultWindowBase(parent), m_rows(rows), m_keyField(keyField), m_source(std::make_unique<TDataSource>()),
      m_grid(new TQZDBGrid(this)),
      m_printer([](TQZCustomDBGrid *grid, const QString &title1, const QString &title2, const QString &footExpr,
                   bool preview) { PrintGrid(grid, nullptr, title1, title2, footExpr, preview); })
{
    const OutputBar bar = makeOutputBar();
    // 设置 has no menu here: it stays hidden rather than doing nothing.
    addBarButton(bar, QStringLiteral("设置"))->hide();
    finishOutputBar(bar);

    m_title = makeTitle(QStringLiteral("报表名称"));
    // Nothing fills the condition line here: it stays hidden.
    m_condition = new QLabel(this);
    m_condition->hide();

    m_source->setDataSet(&rows);
    m_grid->setObjectName(QStringLiteral("dbgrid"));
    m_grid->SetReadOnly(!editable);
    m_grid->SetDataSource(m_source.get());
    // A double click only stores the value; the window stays open until the user closes it.
    m_grid->OnDblClick = [this](QObject *) { PickCurrent(); };
    m_total = new QLineEdit(this);
    m_total->setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar.layout);
    layout->addWidget(m_title);
    layout->addWidget(m_condition);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_total);
    layout->addLayout(makeKeyLine());

    connectOutputs(bar, m_grid);
    connect(bar.excel, &QPushButton::clicked, this, [this] { m_grid->ExportToExcel(m_title->text(), m_total->text()); });
    connect(bar.word, &QPushButton::clicked, this, [this] {
        ExportGridToWord(m_grid, m_title->text(), m_total->text(), m_grid, QStringLiteral("Word没有正确安装"));
    });
    resize(800, 500);
}

TFrmShowResult::~TFrmShowResult()
{
    // The grid is a child widget, deleted by the base class after the member m_source is gone, so
    // it is unhooked first.
    m_grid->SetDataSource(nullptr);
}

void TFrmShowResult::PrintResult(bool preview)
{
    // setPrinter may have stored an empty function, and calling one throws.
    if (m_printer)
        m_printer(m_grid, QString(), m_title->text(), m_total->text(), preview);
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
    // A key field missing from the rows clears an earlier pick, while an empty data set leaves it.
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
    // Lives until pick returns, and so longer than the window bound to it.
    TADOQuery query;
    query.setConnection(&connection);
    query.SQL().setText(sql);
    query.Open();
    return pick(query, keyField, false, value, parent);
}

bool PickFromDataSet(TDataSet &dataSet, const QString &keyField, QString &value, QWidget *parent)
{
    // A data set opened here is left open, on the row the user last stood on.
    if (!dataSet.Active())
        dataSet.Open();
    return pick(dataSet, keyField, true, value, parent);
}

} // namespace qz
