#include "app/finance/widgets/FinanceDayList.h"

#include "app/finance/widgets/FinanceWindowSupport.h"
#include "app/finance/widgets/StatisticsWindows.h"
#include "app/shell/DmData.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DataSource.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qz {

TFinanceDayList::TFinanceDayList(const QString &table, const QList<GridColumnDef> &columns,
                                 const QList<Total> &totals, QWidget *parent)
    : TFrmABusinessBase(parent), m_table(table), m_totalDefs(totals)
{
    m_query = makeAccountQuery(this);
    m_query->setObjectName(QStringLiteral("QryMain"));
    m_total = makeAccountQuery(this);
    m_total->setObjectName(QStringLiteral("QryTotal"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_totalSource = new TDataSource(this);
    m_totalSource->setDataSet(m_total);

    auto *layout = new QVBoxLayout(body());
    auto *dateRow = new QHBoxLayout;
    m_date = makeStatDate(body(), QStringLiteral("dtpDate"));
    auto *label = new QLabel(QStringLiteral("日期:"), body());
    label->setBuddy(m_date);
    dateRow->addWidget(label);
    dateRow->addWidget(m_date);
    dateRow->addStretch(1);
    layout->addLayout(dateRow);
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, columns);
    layout->addWidget(m_grid, 1);
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    auto *form = new QFormLayout;
    for (const Total &t : totals) {
        TQZDBEDIT *e = addFieldRow(form, t.caption, m_totalSource, t.caption);
        e->setReadOnly(true);
    }
    auto *footer = new QHBoxLayout;
    footer->addLayout(form);
    footer->addStretch(1);
    layout->addLayout(footer);
    connect(m_date, &QDateEdit::dateChanged, this, [this] { dtpDateChange(); });
}

void TFinanceDayList::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        const QSignalBlocker quiet(m_date);
        m_date->setDate(Clock::today());
        dtpDateChange();
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TFinanceDayList::hideEvent(QHideEvent *event)
{
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

void TFinanceDayList::open(const QString &where, const QVariantList &values)
{
    m_where = where;
    m_values = values;
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM %1").arg(m_table) + where, values});
        const Dialect &d = AccountDatabase().dialect();
        QStringList sums;
        for (const Total &t : m_totalDefs)
            sums << QStringLiteral("%1 AS %2").arg(Dialect::money(QStringLiteral("SUM(%1)").arg(t.column)),
                                                   d.quoteIdentifier(t.caption));
        openStatement(*m_total,
                      {QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), m_table) + where, values});
        showMoneyAsFixed(m_query);
        showMoneyAsFixed(m_total);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFinanceDayList::dtpDateChange()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询"), false)) {
        open(QStringLiteral(" WHERE 1 = 0"), {});
        return;
    }
    const QDate day = m_date->date();
    open(QStringLiteral(" WHERE BillDate >= ? AND BillDate < ?"),
         {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))});
}

void TFinanceDayList::SpeedButton4Click()
{
    PrintReport(windowTitle(), QryTotal(), QryMain());
}

bool TFinanceDayList::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        BtnAddClick();
        return true;
    case Qt::Key_F3:
        BtnEditClick();
        return true;
    case Qt::Key_F5:
        BtnQueryClick();
        return true;
    default:
        return TFrmABusinessBase::FormKeyDown(event);
    }
}

} // namespace qz
