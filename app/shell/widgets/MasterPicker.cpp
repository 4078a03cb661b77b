#include "app/shell/widgets/MasterPicker.h"

#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

TMasterPicker::TMasterPicker(const QString &codeCaption, const QString &nameCaption, const QString &thirdCaption,
                             QWidget *parent)
    : TFrmABase(parent)
{
    pnlleft()->hide();
    m_layout = new QVBoxLayout(client());
    auto *filters = new QGridLayout;
    int column = 0;
    for (const QString &caption : {codeCaption, nameCaption, thirdCaption}) {
        auto *edit = new TQZEdit(client());
        auto *label = new QLabel(caption, client());
        label->setBuddy(edit);
        filters->addWidget(label, 0, column * 2);
        filters->addWidget(edit, 0, column * 2 + 1);
        m_filters[column++] = edit;
    }
    m_filters[0]->installEventFilter(this);
    m_layout->addLayout(filters);
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    m_add = new QPushButton(QStringLiteral("新增F2)"), client());
    for (QPushButton *b : {search, close, m_add}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    m_layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { Search(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(m_add, &QPushButton::clicked, this, [this] { AddClick(); });

    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
}

TQZDBGrid *TMasterPicker::makePickGrid(const QList<GridColumnDef> &columns)
{
    TQZDBGrid *grid = makeDataGrid(client(), QStringLiteral("dbgSelect"), m_source, columns);
    m_layout->addWidget(grid, 1);
    return grid;
}

void TMasterPicker::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    Search();
    loadGridLayouts(this, windowTitle());
}

void TMasterPicker::CloseClick()
{
    saveGridLayouts(this, windowTitle());
    accept();
}

bool TMasterPicker::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F12:
        Search();
        return true;
    case Qt::Key_F2:
        AddClick();
        return true;
    case Qt::Key_Escape:
        CloseClick();
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

bool TMasterPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filters[0] && event->type() == QEvent::MouseButtonPress)
        Search();
    return TFrmABase::eventFilter(watched, event);
}

} // namespace qz
