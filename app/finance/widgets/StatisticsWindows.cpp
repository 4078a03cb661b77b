/*
 * Builds four statistics windows in which dates, a shop or other conditions become rows in a grid
 * that can be printed. Each constructor wires its tool buttons to handlers, which check the input,
 * get a statement from a statistics class and let the data source show the result in the grid. The
 * financial summary copies computed rows into a memory table, while the other three open SQL
 * directly on the window's query. Database errors raised while a result is computed or opened are
 * caught in the handler and shown, so they don't escape into the Qt event loop. Start dates are
 * set once, on first show or in the constructor, so showing a window again keeps what the user
 * entered.
 */
#include "app/finance/widgets/StatisticsWindows.h"

#include "app/finance/CategoryStatistics.h"
#include "app/finance/DispatchStatistics.h"
#include "app/finance/FinanceSummary.h"
#include "app/finance/RevenueStatistics.h"
#include "app/finance/widgets/FinanceWindowSupport.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/print/widgets/QZPrintGrid.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

// Has external linkage, unlike the helpers below, so other files can use it too. The date is left
// at Qt's default, so each window has to set its own start value.
QDateEdit *makeStatDate(QWidget *parent, const QString &name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    return d;
}

namespace {

// Keeps year and month and sets the day to 1, so 2024-03-17 gives 2024-03-01.
QDate firstOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

// The two date edits go back through the pointer references, so callers pass their member pointers
// and may use them once this returns. The row is returned without a parent layout or a trailing
// stretch: the caller can append the shop field first, then add the stretch and put the row into
// its own layout.
QHBoxLayout *dateRow(QWidget *parent, QDateEdit *&begin, QDateEdit *&end, const QString &beginLabel,
                     const QString &beginName, const QString &endName)
{
    auto *row = new QHBoxLayout;
    begin = makeStatDate(parent, beginName);
    end = makeStatDate(parent, endName);
    auto *l1 = new QLabel(beginLabel, parent);
    l1->setBuddy(begin);
    auto *l2 = new QLabel(QStringLiteral("至："), parent);
    l2->setBuddy(end);
    row->addWidget(l1);
    row->addWidget(begin);
    row->addWidget(l2);
    row->addWidget(end);
    return row;
}

} // namespace

// ---------------------------------------------------------------- 财务统计

TFrmtj::TFrmtj(QWidget *parent) : TFrmABusinessBase(parent), m_table(new TQzMemTable(this)), m_source(new TDataSource(this))
{
    setObjectName(QStringLiteral("Frmtj"));
    setWindowTitle(QStringLiteral("财务统计"));
    m_table->setObjectName(QStringLiteral("MMtnj"));
    // The grid below shows only Remark and Value. VostrelID stays off screen and marks the
    // separator rows that BtnnjClick writes.
    m_table->FieldDefs().Add(QStringLiteral("VostrelID"), TFieldType::ftInteger);
    m_table->FieldDefs().Add(QStringLiteral("Remark"), TFieldType::ftString, 60);
    m_table->FieldDefs().Add(QStringLiteral("Value"), TFieldType::ftCurrency);
    m_table->FieldDefs().Add(QStringLiteral("AorD"), TFieldType::ftString, 20);
    // The field definitions must be complete before the table is created from them. It is opened
    // here and stays open, because BtnnjClick empties and appends without opening it.
    m_table->CreateTable();
    m_table->Open();
    m_source->setDataSet(m_table);

    auto *layout = new QVBoxLayout(body());
    QHBoxLayout *row = dateRow(body(), m_begin, m_end, QStringLiteral("日期："), QStringLiteral("dtpBegin"),
                               QStringLiteral("dtpEnd"));
    m_shop = addLabelledEdit(row, body(), QStringLiteral("店号:"), QStringLiteral("EdtNo"));
    row->addStretch(1);
    layout->addLayout(row);
    m_grid = makeDataGrid(body(), QStringLiteral("dbgrid"), m_source,
                          {{QStringLiteral("Remark"), QStringLiteral("说明")}, {QStringLiteral("Value"), QStringLiteral("金额")}});
    // The grid's 保存设置 keeps its columns as the window's 保存设置 does.
    m_grid->OnSaveTitleClick = [this](QObject *) { SpeedButton2Click(); };
    layout->addWidget(m_grid, 1);
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnprintClick(); });
    connect(addToolButton(QStringLiteral("统计")), &QToolButton::clicked, this, [this] { BtnnjClick(); });
}

void TFrmtj::FormShow()
{
    // Only the first show sets today's date. A later show keeps the period the user last chose.
    if (!m_shown) {
        m_shown = true;
        m_begin->setDate(Clock::today());
        m_end->setDate(Clock::today());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmtj::BtnnjClick()
{
    // A refused period ends the run before the table is touched, so the earlier statement stays on
    // screen.
    if (refusesPeriod(m_begin->date(), m_end->date()))
        return;
    // The rows are computed completely before the table is emptied. If the database fails here,
    // the previous statement is still there to read and print.
    QList<StatementRow> rows;
    try {
        rows = FinanceSummary(AccountDatabase()).compute({m_begin->date(), m_end->date(), m_shop->text()});
    } catch (const std::exception &e) {
        showDataError(e);
        return;
    }
    try {
        m_table->EmptyTable();
        if (TField *v = m_table->FindField(QStringLiteral("Value")))
            v->setDisplayFormat(QStringLiteral("#0.00"));
        for (const StatementRow &r : rows) {
            m_table->Append();
            // A separator row gets 1 in VostrelID and no remark; an ordinary row gets its remark
            // and leaves VostrelID unset. The amount is handled apart from this choice, so either
            // kind of row can carry one.
            if (r.separator)
                m_table->FindField(QStringLiteral("VostrelID"))->setValue(1);
            else
                m_table->FindField(QStringLiteral("Remark"))->setAsString(r.remark);
            // A row without an amount leaves the field unset, which keeps it distinct from a row
            // whose amount is zero.
            if (r.value)
                m_table->FindField(QStringLiteral("Value"))->setValue(r.value->toVariant());
            m_table->Post();
        }
        // Appending leaves the cursor on the last row, so it is moved back to show the statement
        // from its top.
        m_table->First();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmtj::BtnprintClick()
{
    // Prints from the memory table, so the report holds the last computed statement even if the
    // dates or shop were changed since.
    PrintReport(windowTitle(), m_table);
}

// ---------------------------------------------------------------- 统计分析

TFrmTotal::TFrmTotal(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmTotal"));
    setWindowTitle(QStringLiteral("统计分析"));
    // One query and one grid serve all three views of this window. The grid is therefore created
    // without fixed columns, and switchView sets them up for each view.
    m_query = makeAccountQuery(this);
    m_query->setObjectName(QStringLiteral("QryTotal"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    auto *shopRow = new QHBoxLayout;
    m_shop = addLabelledEdit(shopRow, body(), QStringLiteral("店号:"), QStringLiteral("EdtNo"));
    shopRow->addStretch(1);
    layout->addLayout(shopRow);
    // The tick box, date and refresh button share one container, so showDayControls can hide or
    // show them together. Zero margins keep the band in line with the shop row above.
    m_dayBand = new QWidget(body());
    auto *day = new QHBoxLayout(m_dayBand);
    day->setContentsMargins(0, 0, 0, 0);
    m_chkDate = new QCheckBox(QStringLiteral("日期"), m_dayBand);
    m_chkDate->setObjectName(QStringLiteral("ChkDate"));
    m_date = makeStatDate(m_dayBand, QStringLiteral("DTPDate"));
    auto *refresh = new QPushButton(QStringLiteral("刷新"), m_dayBand);
    refresh->setObjectName(QStringLiteral("BtOk"));
    day->addWidget(m_chkDate);
    day->addWidget(m_date);
    day->addWidget(refresh);
    day->addStretch(1);
    layout->addWidget(m_dayBand);
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, {});
    layout->addWidget(m_grid, 1);
    showDayControls(false);

    connect(addToolButton(QStringLiteral("日记账")), &QToolButton::clicked, this, [this] { BtnTotalClick(); });
    connect(addToolButton(QStringLiteral("月营业统计")), &QToolButton::clicked, this, [this] { BtnMonthTotalClick(); });
    connect(addToolButton(QStringLiteral("年营业统计")), &QToolButton::clicked, this, [this] { BtnYearTotalClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(refresh, &QPushButton::clicked, this, [this] { BtOkClick(); });
}

void TFrmTotal::FormShow()
{
    if (!m_shown) {
        m_shown = true;
        m_date->setDate(Clock::today());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmTotal::showDayControls(bool on)
{
    // Hiding the band does not clear the tick or the date, so both still apply when the journal is
    // opened again.
    m_dayBand->setVisible(on);
}

// Each view keeps its own columns: those of the view left go to its file,
// the new view's come from its file, or the query's own columns show.
void TFrmTotal::switchView(const QString &title)
{
    // The label holds the name of the view being left, so it must be read, and the layout saved
    // under it, before the new title is written. Choosing the same view again saves its columns
    // first and then reloads them, so the user's changes survive. An empty label means there is no
    // view to save.
    const QString left = lblBillType()->text();
    if (!left.isEmpty())
        saveGridLayouts(this, left);
    lblBillType()->setText(title);
    m_grid->Columns()->Clear();
    loadGridLayouts(this, title);
}

void TFrmTotal::run(const BoundStatement &st)
{
    // Shared by all three views. The money format is applied after the statement is opened,
    // because each statement brings its own fields.
    try {
        openStatement(*m_query, st);
        showMoneyAsFixed(m_query);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmTotal::BtnTotalClick()
{
    // The columns are switched before the data is fetched, so the journal opens into its own
    // layout and not into that of the view just left.
    showDayControls(true);
    switchView(QStringLiteral("日记账"));
    BtOkClick();
}

void TFrmTotal::BtOkClick()
{
    // Also runs from the refresh button, where the view and its columns stay as they are. With the
    // box unticked the day stays unset and the journal is asked for without a date; the shop text
    // is passed on either way.
    const RevenueStatistics stats(AccountDatabase().dialect());
    std::optional<QDate> day;
    if (m_chkDate->isChecked())
        day = m_date->date();
    run(stats.dailyJournal(day, m_shop->text()));
}

void TFrmTotal::BtnMonthTotalClick(const QString *given)
{
    // The right is checked before anything changes, so a refusal leaves the current view and its
    // controls as they were.
    if (!CheckShellRight(windowTitle(), QStringLiteral("月营业统计")))
        return;
    showDayControls(false);
    const QString proposal = QString::number(RevenueStatistics::monthOf(Clock::today()));
    QString answer;
    // A caller that passes a month skips the dialog; the tool button passes nothing, so the user
    // is asked. Both answers go through the same checks below.
    if (given) {
        answer = *given;
    } else {
        bool ok = false;
        answer = QInputDialog::getText(this, QStringLiteral("输入月份"), QStringLiteral("输入月份 "), QLineEdit::Normal,
                                       proposal, &ok);
        // On cancel, getText returns an empty string, which the blank check below would treat as
        // nothing to do. Putting the proposal back makes a cancel run the current month; only a
        // confirmed blank answer, or a blank one passed in, ends here.
        if (!ok)
            answer = proposal;
    }
    if (answer.trimmed().isEmpty())
        return;
    // Parsed before switchView, so a month that can't be read leaves the grid's columns and rows
    // alone.
    const std::optional<int> month = RevenueStatistics::parseMonth(answer);
    if (!month) {
        showMessage(QString(), RevenueStatistics::badMonthMessage(), MsgKind::Warning, MsgOk);
        return;
    }
    switchView(QStringLiteral("月营业统计"));
    run(RevenueStatistics(AccountDatabase().dialect()).month(*month, m_shop->text()));
}

void TFrmTotal::BtnYearTotalClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("年营业统计")))
        return;
    // This view takes no period, so the day controls go away and only the shop narrows the result.
    showDayControls(false);
    switchView(QStringLiteral("年营业统计"));
    run(RevenueStatistics(AccountDatabase().dialect()).years(m_shop->text()));
}

void TFrmTotal::SpeedButton1Click()
{
    // Prints the grid itself, so the output follows whichever of the three views is showing.
    PrintGrid(m_grid, nullptr, QString(), QString(), QString(), true);
}

// ---------------------------------------------------------------- 分类统计

TFrmTotal2::TFrmTotal2(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmTotal2"));
    setWindowTitle(QStringLiteral("分类统计"));
    m_query = makeAccountQuery(this);
    m_query->setObjectName(QStringLiteral("QryTotal2"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    m_pages = new QTabWidget(body());
    layout->addWidget(m_pages, 1);
    auto *s1 = new QWidget(m_pages);
    s1->setObjectName(QStringLiteral("S1"));
    auto *s2 = new QWidget(m_pages);
    s2->setObjectName(QStringLiteral("S2"));
    m_pages->addTab(s1, QStringLiteral("S1"));
    m_pages->addTab(s2, QStringLiteral("S2"));

    auto *grid = new QGridLayout(s1);
    // Describes one condition row. The label holds Chinese text and is read as UTF-8, while the
    // object names and the column are plain ASCII and read as Latin-1. A lookup row gets a "..."
    // button, and trailingEmpty adds a blank entry to the end of its comparison list.
    struct Filter {
        const char *label, *edit, *combo, *column;
        bool lookup, trailingEmpty;
    };
    const Filter filters[] = {{"车号：", "EdtVIN", "cbx2", "VIN", true, false},
                              {"客户编号：", "EdtCCode", "cbx3", "CCode", false, true},
                              {"送修人：", "Edtsx", "cbx5", "linkMen", false, true},
                              {"车型:", "EdtModel", "cbxModel", "Model", true, false}};
    int r = 0;
    for (const Filter &f : filters) {
        auto *edit = new QLineEdit(s1);
        edit->setObjectName(QString::fromLatin1(f.edit));
        // Ties the edit to its database column. edit(), comparison() and QZBitBtn1Click all read
        // this property, so a row without it could not be found or would filter on an empty column
        // name.
        edit->setProperty("column", QString::fromLatin1(f.column));
        auto *combo = new QComboBox(s1);
        combo->setObjectName(QString::fromLatin1(f.combo));
        QStringList items = categoryComparisons();
        if (f.trailingEmpty)
            items << QString();
        combo->addItems(items);
        // Nothing is selected at first, so currentText() is empty and an untouched row passes on
        // an empty comparison.
        combo->setCurrentIndex(-1);
        auto *label = new QLabel(QString::fromUtf8(f.label), s1);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(combo, r, 1);
        grid->addWidget(edit, r, 2);
        if (f.lookup) {
            auto *b = new QToolButton(s1);
            b->setText(QStringLiteral("..."));
            // Copied into a string and captured by value, as is the edit pointer. The filter table
            // is local to this constructor and is gone by the time the button is clicked.
            const QString field = QString::fromLatin1(f.column);
            connect(b, &QToolButton::clicked, this, [field, edit] { ShowEditLookup(field, edit); });
            grid->addWidget(b, r, 3);
        }
        m_filters << qMakePair(edit, combo);
        ++r;
    }
    m_chkDates = new QCheckBox(QStringLiteral("进厂日期："), s1);
    m_chkDates->setObjectName(QStringLiteral("cbxrq"));
    m_from = makeStatDate(s1, QStringLiteral("DateTimePicker1"));
    m_to = makeStatDate(s1, QStringLiteral("DateTimePicker2"));
    // Both dates start at today but count only while the box beside them is ticked.
    m_from->setDate(Clock::today());
    m_to->setDate(Clock::today());
    grid->addWidget(m_chkDates, r, 0);
    grid->addWidget(m_from, r, 1);
    grid->addWidget(m_to, r, 2);
    ++r;
    auto *heading = new QLabel(QStringLiteral("分类设定"), s1);
    m_fields = new QListWidget(s1);
    m_fields->setObjectName(QStringLiteral("lbxField"));
    heading->setBuddy(m_fields);
    for (const auto &[caption, column] : CategoryStatistics::groupingFields()) {
        // Passing the list as parent appends the item and gives the list ownership. Only the
        // caption is kept, because the query handler hands captions, not column names, to
        // CategoryStatistics.
        auto *item = new QListWidgetItem(caption, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once an item has a check state, so the flag alone would not
        // show one.
        item->setCheckState(Qt::Unchecked);
    }
    grid->addWidget(heading, r, 0);
    grid->addWidget(m_fields, r, 1, 1, 2);
    ++r;
    auto *run = new QPushButton(QStringLiteral("查询"), s1);
    run->setObjectName(QStringLiteral("QZBitBtn1"));
    grid->addWidget(run, r, 2);
    // The empty row below the button takes the spare height and keeps the form at the top. With
    // the filters in rows 0 to 3, the dates in 4, the field list in 5 and the button in 6, that is
    // row 7.
    grid->setRowStretch(r + 1, 1);
    connect(run, &QPushButton::clicked, this, [this] { QZBitBtn1Click(); });

    auto *s2Layout = new QVBoxLayout(s2);
    m_grid = makeDataGrid(s2, QStringLiteral("QZDBGrid1"), m_source, {});
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    s2Layout->addWidget(m_grid);

    connect(addToolButton(QStringLiteral("条件输入")), &QToolButton::clicked, this, [this] { m_pages->setCurrentIndex(0); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
}

// Finds a condition's edit by column name, ignoring case, so "vin" finds VIN. An unknown column
// gives nullptr, which the caller must check for.
QLineEdit *TFrmTotal2::edit(const QString &column) const
{
    for (const auto &f : m_filters)
        if (f.first->property("column").toString().compare(column, Qt::CaseInsensitive) == 0)
            return f.first;
    return nullptr;
}

// Same lookup as edit(), but returns the comparison box paired with that edit, or nullptr for an
// unknown column.
QComboBox *TFrmTotal2::comparison(const QString &column) const
{
    for (const auto &f : m_filters)
        if (f.first->property("column").toString().compare(column, Qt::CaseInsensitive) == 0)
            return f.second;
    return nullptr;
}

void TFrmTotal2::QZBitBtn1Click()
{
    // The captions are gathered in list order, not in the order they were ticked: ticking the
    // third entry and then the first still gives first, third. At least one is required before
    // anything is queried.
    QStringList groups;
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            groups << m_fields->item(i)->text();
    if (groups.isEmpty()) {
        showMessage(QString(), CategoryStatistics::noGroupingMessage(), MsgKind::Information, MsgOk);
        return;
    }
    // Every condition row is passed on, blank ones included; none is dropped here.
    QList<CategoryFilter> filters;
    for (const auto &f : m_filters)
        filters << CategoryFilter{f.first->property("column").toString(), f.first->text(), f.second->currentText()};
    // The period is checked only when its box is ticked, so dates that would be refused don't
    // block a query that doesn't use them.
    std::optional<QPair<QDate, QDate>> dates;
    if (m_chkDates->isChecked()) {
        if (refusesPeriod(m_from->date(), m_to->date()))
            return;
        dates = qMakePair(m_from->date(), m_to->date());
    }
    try {
        openStatement(*m_query, CategoryStatistics(AccountDatabase().dialect()).statement(groups, filters, dates));
        showMoneyAsFixed(m_query);
        // Comes last in the block, so the window turns to the result page only after the statement
        // has opened. On an error the user stays on the conditions.
        m_pages->setCurrentIndex(1);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmTotal2::SpeedButton3Click()
{
    PrintGrid(m_grid, nullptr, lblBillType()->text(), QString(), QString(), true);
}

// ---------------------------------------------------------------- 美容派工统计

TFrmpgtj::TFrmpgtj(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("Frmpgtj"));
    setWindowTitle(QStringLiteral("美容派工统计"));
    m_query = makeAccountQuery(this);
    m_query->setObjectName(QStringLiteral("QryMain"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    QHBoxLayout *row = dateRow(body(), m_begin, m_end, QStringLiteral("进厂日期："), QStringLiteral("dtpBegin"),
                               QStringLiteral("dtpEnd"));
    m_shop = addLabelledEdit(row, body(), QStringLiteral("店号:"), QStringLiteral("EdtNo"));
    row->addStretch(1);
    layout->addLayout(row);
    m_grid = makeDataGrid(body(), QStringLiteral("dbgrid"), m_source,
                          {{QStringLiteral("MainWorker"), QStringLiteral("员工姓名")},
                           {QStringLiteral("TimeQty"), QStringLiteral("分配工时")},
                           {QStringLiteral("TimeAmount"), QStringLiteral("分配提成")}});
    layout->addWidget(m_grid, 1);
    auto *totals = new QHBoxLayout;
    m_hours = addLabelledEdit(totals, body(), QStringLiteral("分配工时"), QStringLiteral("Edtgs"));
    m_amount = addLabelledEdit(totals, body(), QStringLiteral("分配提成"), QStringLiteral("Edttc"));
    // Both boxes show results that BtnnjClick fills in, so the user can select the text but not
    // change it.
    m_hours->setReadOnly(true);
    m_amount->setReadOnly(true);
    totals->addStretch(1);
    layout->addLayout(totals);

    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnprintClick(); });
    connect(addToolButton(QStringLiteral("统计")), &QToolButton::clicked, this, [this] { BtnnjClick(); });
    connect(addToolButton(QStringLiteral("查明细")), &QToolButton::clicked, this, [this] { BtpgmxClick(); });
}

void TFrmpgtj::FormShow()
{
    if (!m_shown) {
        m_shown = true;
        // The first show covers the month so far and runs at once: opened on 17 May, it lists 1 to
        // 17 May. Later shows keep the chosen period and the result already loaded.
        m_begin->setDate(firstOfMonth(Clock::today()));
        m_end->setDate(Clock::today());
        BtnnjClick();
    }
    TFrmABusinessBase::FormShow();
}

void TFrmpgtj::BtnnjClick()
{
    if (refusesPeriod(m_begin->date(), m_end->date()))
        return;
    try {
        Database &db = AccountDatabase();
        const DispatchStatistics stats(db.dialect());
        // One period feeds both statements, so the rows per worker in the grid and the totals
        // below describe the same dates and shop.
        const Period p{m_begin->date(), m_end->date(), m_shop->text()};
        openStatement(*m_query, stats.perWorker(p));
        const BoundStatement t = stats.totals(p);
        SqlQuery q(db, t.sql);
        q.exec(t.values);
        // Cleared before reading, so a total missing from this run doesn't leave the previous
        // figure standing.
        m_hours->clear();
        m_amount->clear();
        if (q.next()) {
            // A sum in SQL over no rows is null, not zero. Such a total leaves its box blank.
            if (!q.value(0).isNull())
                m_hours->setText(Money::fromVariant(q.value(0)).format(QStringLiteral("0.####")));
            if (!q.value(1).isNull())
                m_amount->setText(Money::fromVariant(q.value(1)).format(QStringLiteral("0.####")));
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmpgtj::BtpgmxClick()
{
    // The order matters: the row test is made only on an open query, and the period is checked
    // last, so no refusal appears when there is no row to look up.
    if (!m_query->Active() || m_query->IsEmpty() || refusesPeriod(m_begin->date(), m_end->date()))
        return;
    // Takes the worker from the grid's current row; the dates and shop are read from the controls
    // at the time of the click. If the result has no such field, an empty name is passed.
    const TField *f = m_query->FindField(QStringLiteral("MainWorker"));
    const QStringList values =
        DispatchStatistics::detailValues({m_begin->date(), m_end->date(), m_shop->text()}, f ? f->AsString() : QString());
    // An empty list means there is nothing to ask for, so the detail query is not opened.
    if (values.isEmpty())
        return;
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    CallQueryWithCondition(cs, cs, QString(), DispatchStatistics::detailFormName(), DispatchStatistics::detailReportName(),
                           values);
}

void TFrmpgtj::BtnprintClick()
{
    // Only the grid is handed over for printing; the two totals boxes are separate controls and
    // not part of it.
    PrintGrid(m_grid, nullptr, QString(), QString(), QString(), true);
}

} // namespace qz
