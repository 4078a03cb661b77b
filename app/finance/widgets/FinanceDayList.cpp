#include "app/finance/widgets/FinanceDayList.h"

#include "app/finance/widgets/FinanceWindowSupport.h"
#include "app/shell/DmData.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "platform/Database.h"
#include "platform/DataSource.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace qz {

TFinanceDayList::TFinanceDayList(const QString &caption, const QString &table, const QString &findPage,
                                 const QList<GridColumnDef> &columns, const QList<Total> &totals, QWidget *parent)
    : TDateListWindow(caption, table, findPage, columns, totals, parent)
{
    QryMain()->setObjectName(QStringLiteral("QryMain"));
    m_total = makeAccountQuery(this);
    m_total->setObjectName(QStringLiteral("QryTotal"));
    m_totalSource = new TDataSource(this);
    m_totalSource->setDataSet(m_total);
    dtpDate()->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    // The totals show in their own boxes instead of the totals line.
    totalsLine()->hide();
    auto *form = new QFormLayout;
    for (const Total &t : totals) {
        TQZDBEDIT *e = addFieldRow(form, t.caption, m_totalSource, t.caption);
        e->setReadOnly(true);
    }
    auto *footer = new QHBoxLayout;
    footer->addLayout(form);
    footer->addStretch(1);
    qobject_cast<QBoxLayout *>(body()->layout())->addLayout(footer);
    onKey(Qt::Key_F2, [this] { BtnAddClick(); });
    onKey(Qt::Key_F3, [this] { BtnEditClick(); });
    onKey(Qt::Key_F5, [this] { BtnQueryClick(); });
}

bool TFinanceDayList::mayListByDate()
{
    return CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
}

void TFinanceDayList::openTotals(const QString &where, const QVariantList &values)
{
    const Dialect &d = AccountDatabase().dialect();
    QStringList sums;
    for (const Total &t : totals())
        sums << QStringLiteral("%1 AS %2").arg(Dialect::money(QStringLiteral("SUM(%1)").arg(t.column)),
                                               d.quoteIdentifier(t.caption));
    openStatement(*m_total, {QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), table()) + where,
                             values});
    showMoneyAsFixed(m_total);
}

void TFinanceDayList::SpeedButton4Click()
{
    PrintReport(windowTitle(), QryTotal(), QryMain());
}

} // namespace qz
