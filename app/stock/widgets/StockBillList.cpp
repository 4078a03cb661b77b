/*
 * Runs a list window over two queries, one for the rows and one for their sums, both opened from
 * the statements that m_query builds for a day or a condition. The loads meet in open(), which
 * remembers the statements for reopen(), fills the footer labels and then calls afterOpen(). The
 * first load starts in FormShow through dtpDateChange; a find goes from QueryClick through
 * narrowFind to openCondition, which returns to the row that was current. Descendants set their
 * switches (no day, no right, key field) before the first showing, since the load reads them.
 */
#include "app/stock/widgets/StockBillList.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/Money.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// Floats count as money here, so a plain float column is also shown with two decimals.
bool isMoneyField(const TField *f)
{
    switch (f->DataType()) {
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return true;
    default:
        return false;
    }
}

// Works on the fields of an opened result, so open() calls it after openStatement.
void showMoneyPlain(TDataSet *ds)
{
    for (TField *f : ds->Fields())
        if (isMoneyField(f))
            f->setDisplayFormat(QStringLiteral("0.00"));
}

} // namespace

StockBillList::StockBillList(const QString &caption, BillListQuery query, QString findPage,
                             const QList<GridColumnDef> &columns, QWidget *parent)
    : TFrmABusinessBase(parent), m_query(std::move(query)), m_findPage(std::move(findPage))
{
    // The caption is more than a title: it is also the module that rights are asked on, part of
    // the layout file names and the name of the printed report. Changing it changes all three.
    setWindowTitle(caption);
    m_main = makeAccountQuery(this);
    m_totals = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_main);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *dateRow = new QHBoxLayout;
    auto *dateLabel = new QLabel(QStringLiteral("日期"), body());
    dateLabel->setObjectName(QStringLiteral("lblDate"));
    m_date = new QDateEdit(body());
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    dateLabel->setBuddy(m_date);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(m_date);
    dateRow->addStretch(1);
    layout->addLayout(dateRow);

    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, columns);
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { ViewClick(); };
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };

    auto *footer = new QHBoxLayout(Panel3());
    footer->setContentsMargins(8, 0, 8, 0);
    // A sum kept out of the footer gets no label, so showTotals() passes it by.
    for (const BillListTotal &t : m_query.totals()) {
        if (!t.inFooter)
            continue;
        auto *name = new QLabel(t.label.isEmpty() ? t.caption : t.label, Panel3());
        auto *value = new QLabel(QStringLiteral("0.00"), Panel3());
        value->setObjectName(QStringLiteral("lbl") + t.caption);
        name->setBuddy(value);
        footer->addWidget(name);
        footer->addWidget(value);
        footer->addSpacing(24);
        // The key is the caption, not the shown label, because showTotals() looks the key up as a
        // column of m_totals. A label that differs is translated back through m_captionOfLabel.
        m_totalLabels.insert(t.caption, value);
        if (!t.label.isEmpty())
            m_captionOfLabel.insert(t.label, t.caption);
    }
    footer->addStretch(1);
    // Changing the date loads at once; FormShow relies on this for the first load.
    connect(m_date, &QDateEdit::dateChanged, this, [this] { dtpDateChange(); });
}

// The button keeps its own copy of the handler for as long as it lives. The caption is the key for
// command(), so adding the same caption twice leaves only the later button to be found.
QToolButton *StockBillList::addCommand(const QString &caption, std::function<void()> handler)
{
    QToolButton *b = addToolButton(caption);
    b->setObjectName(QStringLiteral("cmd") + caption);
    connect(b, &QToolButton::clicked, this, [handler = std::move(handler)] { handler(); });
    m_commands.insert(caption, b);
    return b;
}

QToolButton *StockBillList::addAuxiliaryButton()
{
    QToolButton *b = addToolButton(QStringLiteral("辅助"));
    // The button owns the menu, and InstantPopup opens it on a click, so no handler is connected.
    b->setMenu(new QMenu(b));
    b->setPopupMode(QToolButton::InstantPopup);
    m_commands.insert(QStringLiteral("辅助"), b);
    return b;
}

// The caption is tried first, then the shown label; a text that matches neither gives null.
QLabel *StockBillList::totalLabel(const QString &caption) const
{
    if (QLabel *l = m_totalLabels.value(caption))
        return l;
    return m_totalLabels.value(m_captionOfLabel.value(caption));
}

QString StockBillList::layoutSuffix(bool) const
{
    return QStringLiteral(".dbg");
}

bool StockBillList::allowed(const QString &operation, bool showRefusal) const
{
    return CheckShellRight(windowTitle(), operation, showRefusal);
}

void StockBillList::FormShow()
{
    // Only the first showing reads the layouts and loads; a later one keeps the rows and the
    // condition the operator left.
    if (!m_loaded) {
        m_loaded = true;
        loadGridLayouts(this, windowTitle(), layoutSuffix(false));
        // QDateEdit signals only a real change. With the picker already on today setDate() would
        // load nothing, so that case loads directly; otherwise the signal does it, and calling
        // both would load twice.
        if (m_date->date() == Clock::today())
            dtpDateChange();
        else
            m_date->setDate(Clock::today()); // loads the day

    }
    TFrmABusinessBase::FormShow();
}

void StockBillList::hideEvent(QHideEvent *event)
{
    // Without the guard, a list hidden before its first load would write the built-in columns over
    // the operator's saved layout.
    if (m_loaded)
        saveGridLayouts(this, windowTitle(), layoutSuffix(true));
    TFrmABusinessBase::hideEvent(event);
}

// The statements are stored before they run, so reopen() repeats the last ones asked for even when
// they failed. After a failure the labels and afterOpen() still run.
void StockBillList::open(const BillListStatements &statements)
{
    m_current = statements;
    try {
        openStatement(*m_main, statements.main);
        showMoneyPlain(m_main);
        // With no sums asked for, the old totals are closed so that the footer falls back to 0.00.
        if (statements.totals.sql.isEmpty()) {
            m_totals->Close();
        } else {
            openStatement(*m_totals, statements.totals);
            showMoneyPlain(m_totals);
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
    showTotals();
    afterOpen();
}

// A key that is no longer among the rows, such as a deleted bill, is no error: the result of
// Locate is ignored.
void StockBillList::locateKey(const QString &key)
{
    if (!key.isEmpty() && m_main->Active() && !m_main->IsEmpty())
        m_main->Locate(m_keyField, key);
}

// Starts each label from zero, so a closed or empty totals query, or one without that column,
// shows 0.00 and not the sum of the previous load. A sum of 1234.5 shows as 1234.50.
void StockBillList::showTotals()
{
    for (auto it = m_totalLabels.begin(); it != m_totalLabels.end(); ++it) {
        Money sum;
        if (m_totals->Active() && !m_totals->IsEmpty())
            if (TField *f = m_totals->FindField(it.key()))
                sum = Money::fromVariant(f->Value());
        it.value()->setText(sum.toFixed(2));
    }
}

// Loads nothing itself, so it belongs in a constructor. The hidden picker is still set to today by
// FormShow, and that is what starts the load.
void StockBillList::showWithoutDay()
{
    m_byDay = false;
    m_date->hide();
    if (QWidget *label = body()->findChild<QLabel *>(QStringLiteral("lblDate")))
        label->hide();
}

// Without the right the none() statements are opened, so the rows of an earlier load do not stay
// visible. A list without a day goes through the virtual statementsFor(), so a descendant's own
// filter applies here too.
void StockBillList::dtpDateChange()
{
    if (!m_queryFree && !allowed(QStringLiteral("查询"), false))
        open(m_query.none());
    else
        open(m_byDay ? m_query.forDay(m_date->date()) : statementsFor(QueryCondition{QStringLiteral("1"), {}}));
}

void StockBillList::QueryClick()
{
    if (!m_findFree && !allowed(QStringLiteral("查询")))
        return;
    if (const std::optional<QueryCondition> c = narrowFind(TFrmFind::Ask(m_findPage, this)))
        openCondition(*c);
}

std::optional<QueryCondition> StockBillList::narrowFind(const QueryCondition &found)
{
    if (found.isCancelled())
        return std::nullopt;
    return found;
}

// An empty condition drops its values, as there would be no placeholder to bind them to.
BillListStatements StockBillList::statementsFor(const QueryCondition &condition) const
{
    return m_query.forCondition(condition.whereClause(), condition.isEmpty() ? QVariantList() : condition.values);
}

// The key is read first because opening replaces the rows it is read from.
void StockBillList::openCondition(const QueryCondition &condition)
{
    const QString before = currentText(m_keyField);
    open(statementsFor(condition));
    locateKey(before);
}

void StockBillList::PrintClick()
{
    PrintReport(windowTitle(), m_totals, m_main);
}

void StockBillList::reopen()
{
    // Nothing opened yet (the list has not shown): its own rows.
    if (m_current.main.sql.isEmpty()) {
        dtpDateChange();
        return;
    }
    const QString before = currentText(m_keyField);
    open(m_current);
    locateKey(before);
}

bool StockBillList::hasCurrent() const
{
    return m_main->Active() && !m_main->IsEmpty();
}

// An empty list, an unknown field and a blank value all give an empty string; callers that must
// tell them apart ask hasCurrent() first.
QString StockBillList::currentText(const QString &field) const
{
    if (!hasCurrent())
        return QString();
    TField *f = m_main->FindField(field);
    return f ? f->AsString().trimmed() : QString();
}

qint64 StockBillList::currentHeadId() const
{
    if (!hasCurrent())
        return 0;
    TField *f = m_main->FindField(QStringLiteral("ID"));
    return f ? f->Value().toLongLong() : 0;
}

// The flag is read when a cell is painted, so it follows a reload. A due amount of 0.01 paints
// red, 0 or -5 blue, and a missing flag field counts as 0. Calling this again replaces the earlier
// handler, so one column at a time is coloured.
void StockBillList::colourByFlag(const QString &field, const QString &flagField)
{
    m_grid->OnGetCellTextStyle = [this, field, flagField](QObject *, const QString &name, QString &, QColor &color) {
        if (name.compare(field, Qt::CaseInsensitive) != 0)
            return;
        TField *flag = m_main->FindField(flagField);
        const Money due = flag ? Money::fromVariant(flag->Value()) : Money();
        color = due > Money() ? QColor(Qt::red) : QColor(Qt::blue);
    };
}

// The base sees the key first, and what it takes does not arrive here. F2 and F3 count as handled
// even in a list that leaves AddClick or EditClick empty.
bool StockBillList::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABusinessBase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_F2:
        AddClick();
        return true;
    case Qt::Key_F3:
        EditClick();
        return true;
    case Qt::Key_F5:
        QueryClick();
        return true;
    default:
        return false;
    }
}

} // namespace qz
