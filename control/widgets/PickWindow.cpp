#include "control/widgets/PickWindow.h"

#include "control/engine/QueryControl.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/AdoQuery.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QVBoxLayout>

namespace qz {

TFrmShowResult::TFrmShowResult(TDataSet &rows, const QString &keyField, bool editable, QWidget *parent)
    : TFrmBase(parent), m_rows(rows), m_keyField(keyField), m_source(std::make_unique<TDataSource>()),
      m_grid(new TQZDBGrid(this))
{
    setWindowTitle(QStringLiteral("报表数据结果"));
    m_source->setDataSet(&rows);
    m_grid->setObjectName(QStringLiteral("dbgrid"));
    m_grid->SetReadOnly(!editable);
    m_grid->SetDataSource(m_source.get());
    m_grid->OnDblClick = [this](QObject *) { PickCurrent(); };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    resize(800, 500);
}

TFrmShowResult::~TFrmShowResult()
{
    m_grid->SetDataSource(nullptr);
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
