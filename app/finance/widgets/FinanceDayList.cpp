/*
 * Gives the finance day lists their common frame: a footer of totals, the tool buttons, the
 * function keys and the step back to a row. Derived windows pass their columns and totals to the
 * constructor and then call addListTools from their own. When the list opens, openTotals sums the
 * same rows with the same condition, and the footer boxes show the result through m_totalSource.
 */
#include "app/finance/widgets/FinanceDayList.h"

#include "app/documents/DocumentHead.h"
#include "app/finance/widgets/FinanceWindowSupport.h"
#include "app/shell/DmData.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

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
        // The caption serves as both label and field name, because openTotals names each sum by
        // its caption. The two must stay the same or the box finds no field.
        TQZDBEDIT *e = addFieldRow(form, t.caption, m_totalSource, t.caption);
        e->setReadOnly(true);
    }
    auto *footer = new QHBoxLayout;
    footer->addLayout(form);
    footer->addStretch(1);
    // body() must have a box layout, as the result of the cast is used directly.
    qobject_cast<QBoxLayout *>(body()->layout())->addLayout(footer);
    // The handlers are pure virtual here; the lambdas reach the derived window's versions because
    // they run on a key press, after construction.
    onKey(Qt::Key_F2, [this] { BtnAddClick(); });
    onKey(Qt::Key_F3, [this] { BtnEditClick(); });
    onKey(Qt::Key_F5, [this] { BtnQueryClick(); });
}

void TFinanceDayList::addListTools(const QList<Tool> &more)
{
    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { btnDeleteClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    for (const Tool &tool : more)
        connect(addToolButton(tool.first), &QToolButton::clicked, this, tool.second);
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
}

bool TFinanceDayList::mayListByDate()
{
    return CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
}

// Builds one SELECT with a column per total. For the total 收入 over JAmount it is SUM(JAmount),
// wrapped by Dialect::money and named 收入 as a quoted identifier.
void TFinanceDayList::openTotals(const QString &where, const QVariantList &values)
{
    const Dialect &d = AccountDatabase().dialect();
    QStringList sums;
    for (const Total &t : totals())
        sums << QStringLiteral("%1 AS %2").arg(Dialect::money(QStringLiteral("SUM(%1)").arg(t.column)),
                                               d.quoteIdentifier(t.caption));
    // `where` follows the table name with nothing in between, so it must bring its own leading
    // space.
    openStatement(*m_total, {QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), table()) + where,
                             values});
    showMoneyAsFixed(m_total);
}

// Needs an open query with a current row; callers test for both first.
bool TFinanceDayList::refuseOtherShop(const QString &message)
{
    if (!isOtherShop(QryMain()->FindField(QStringLiteral("ShopNo"))->AsString(), currentShop()))
        return false;
    showMessage(QString(), message, MsgKind::Information, MsgOk);
    return true;
}

void TFinanceDayList::locate(const QString &field, const QString &key)
{
    if (key.isEmpty() || !QryMain()->Active())
        return;
    // Compares as text, row by row. A match returns at once and so leaves the query on that row;
    // without one the loop ends past the last row, hence the First() below.
    for (QryMain()->First(); !QryMain()->Eof(); QryMain()->Next())
        if (QryMain()->FindField(field)->AsString() == key)
            return;
    QryMain()->First();
}

void TFinanceDayList::SpeedButton4Click()
{
    PrintReport(windowTitle(), QryTotal(), QryMain());
}

} // namespace qz
