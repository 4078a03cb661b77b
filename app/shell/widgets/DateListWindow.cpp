/*
 * Shows the rows of one table in a grid, with a line of sums below it. The date picker and the
 * find dialog both end in open(), which remembers the condition, runs the row query and then calls
 * openTotals() with the same WHERE text and bound values, so the rows and the sums answer to one
 * condition. requery() replays the remembered condition. An exception from either query is caught
 * in open(), which then empties the totals line so that no old sums stand beside a failed list.
 */
#include "app/shell/widgets/DateListWindow.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qz {

TDateListWindow::TDateListWindow(const QString &caption, const QString &table, const QString &findPage,
                                 const QList<GridColumnDef> &columns, const QList<Total> &totals, QWidget *parent)
    : TListWindow(parent), m_table(table), m_findPage(findPage), m_totalDefs(totals)
{
    setWindowTitle(caption);
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    auto *layout = new QVBoxLayout(body());
    auto *dateRow = new QHBoxLayout;
    m_date = new QDateEdit(body());
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *label = new QLabel(QStringLiteral("日期:"), body());
    label->setBuddy(m_date);
    dateRow->addWidget(label);
    dateRow->addWidget(m_date);
    dateRow->addStretch(1);
    layout->addLayout(dateRow);
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, columns);
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    layout->addWidget(m_grid, 1);
    m_totals = new QLabel(body());
    m_totals->setObjectName(QStringLiteral("lblTotals"));
    layout->addWidget(m_totals);
    connect(m_date, &QDateEdit::dateChanged, this, [this] { dtpDateChange(); });
}

void TDateListWindow::readOnFirstShow()
{
    // The blocker holds back dateChanged, so the explicit call below lists exactly once. Without
    // that call a picker already on today would list nothing, as setDate() emits no signal for an
    // unchanged date.
    const QSignalBlocker quiet(m_date);
    m_date->setDate(Clock::today());
    dtpDateChange();
}

void TDateListWindow::dtpDateChange()
{
    const QDate day = m_date->date();
    // The range is half open: for 2024-03-05 it binds 2024-03-05 00:00 and 2024-03-06 00:00, so a
    // bill at 23:59:59 is in and one at the next midnight is out. Without the right, "1 = 0" still
    // runs both queries but selects no rows.
    if (mayListByDate())
        open(QStringLiteral(" WHERE BillDate >= ? AND BillDate < ?"),
             {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))});
    else
        open(QStringLiteral(" WHERE 1 = 0"), {});
}

void TDateListWindow::QueryClick()
{
    const QueryCondition found = TFrmFind::Ask(m_findPage, this);
    if (found.isCancelled())
        return;
    // An empty clause has no placeholders, so it must go without values.
    open(found.whereClause(), found.whereClause().isEmpty() ? QVariantList() : found.values);
}

void TDateListWindow::BtnQueryClick()
{
    if (CheckShellRight(windowTitle(), QStringLiteral("查询")))
        QueryClick();
}

void TDateListWindow::requery()
{
    open(m_where, m_values);
}

void TDateListWindow::open(const QString &where, const QVariantList &values)
{
    // Stored before the queries run, so requery() also repeats a condition that failed. requery()
    // passes these members themselves, which makes the assignments harmless self-assignments.
    m_where = where;
    m_values = values;
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM %1").arg(m_table) + where, values});
        for (TField *f : m_query->Fields())
            if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftFMTBcd
                || f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftFloat)
                f->setDisplayFormat(QStringLiteral("0.00"));
        openTotals(where, values);
    } catch (const std::exception &e) {
        m_totals->clear();
        showDataError(e);
    }
}

void TDateListWindow::openTotals(const QString &where, const QVariantList &values)
{
    QStringList parts;
    if (!m_totalDefs.isEmpty()) {
        QStringList sums;
        for (int i = 0; i < m_totalDefs.size(); ++i)
            sums << Dialect::money(QStringLiteral("SUM(%1)").arg(m_totalDefs[i].column)) + QStringLiteral(" AS t%1").arg(i);
        // The condition is appended after arg(), so a "%1" inside it is not taken for a
        // placeholder. The sums are read back by position; t0, t1 and so on only name them.
        SqlQuery q(AccountDatabase(), QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), m_table) + where);
        // Makes the driver hand over numerics as strings instead of doubles, so the sums keep
        // their digits. It has to be set before exec().
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec(values);
        const bool row = q.next();
        // Rounding comes before the cut, so that the two characters dropped at the end carry no
        // value: "10.3000" becomes "10.30".
        for (int i = 0; i < m_totalDefs.size(); ++i)
            parts << m_totalDefs[i].caption + QStringLiteral(": ")
                         + Money::fromVariant(row ? q.value(i) : QVariant()).rounded(2).toString().chopped(2);
    }
    m_totals->setText(parts.join(QStringLiteral("    ")));
}

QString TDateListWindow::totalsText() const
{
    return m_totals->text();
}

// Answers null for a closed or empty query, so callers must check the result as current() does.
TField *TDateListWindow::currentField(const QString &field) const
{
    if (!m_query->Active() || m_query->IsEmpty())
        return nullptr;
    return m_query->FindField(field);
}

QString TDateListWindow::current(const QString &field) const
{
    TField *f = currentField(field);
    return f ? f->AsString().trimmed() : QString();
}

} // namespace qz
