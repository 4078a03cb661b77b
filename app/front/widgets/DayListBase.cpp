/*
 * Shows the bills of one day, or the result of a find, in a grid with totals below it. A new list
 * statement enters through run(), which remembers it, and is opened by rerun(), which also fills
 * the totals and goes back to the row that was current. The arrows, the date edit and the first
 * show end in DateFilter(), which takes the day's list or an empty one according to the user's
 * right. Derived windows add their tool buttons and use the shared checks on the current row
 * before they act on a bill.
 */
#include "app/front/widgets/DayListBase.h"

#include "app/front/widgets/DispatchWindows.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

// m_dayTotals is built from m_queries, since the parameter has been moved from by then. Members
// are built in the order of their declaration, so m_queries must stay declared before m_dayTotals.
TFrmDayListBase::TFrmDayListBase(const QString &caption, DayListQueries queries, const QList<Column> &columns,
                                 const QList<QPair<QString, QString>> &totals, QWidget *parent)
    : TFrmABusinessBase(parent), m_queries(std::move(queries)), m_dayTotals(m_queries.totalsKind())
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(body());
    auto *bar = new QHBoxLayout;
    auto *prev = new QPushButton(QStringLiteral("^"), body());
    m_date = new QDateEdit(Clock::today(), body());
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *next = new QPushButton(QStringLiteral("V"), body());
    prev->setAccessibleName(QStringLiteral("前一天"));
    next->setAccessibleName(QStringLiteral("后一天"));
    // In a dialog, Enter could otherwise press one of these buttons and change the day.
    for (QPushButton *b : {prev, next})
        b->setAutoDefault(false);
    // The arrows only change the date; the list follows from dateChanged, so one step runs one
    // query.
    connect(prev, &QPushButton::clicked, this, [this] { m_date->setDate(m_date->date().addDays(-1)); });
    connect(next, &QPushButton::clicked, this, [this] { m_date->setDate(m_date->date().addDays(1)); });
    // A date set before the first show runs no query; FormShow() runs the first list with whatever
    // date stands there by then.
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (m_shownOnce)
            DateFilter();
    });
    bar->addWidget(prev);
    bar->addWidget(m_date);
    bar->addWidget(next);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_query = makeAccountQuery(this);
    m_totals = new TQzMemTable(this);
    m_totals->setObjectName(QStringLiteral("QryTotal"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_totalSource = new TDataSource(this);
    m_totalSource->setDataSet(m_totals);
    QList<GridColumnDef> defs;
    for (const Column &c : columns)
        defs << GridColumnDef{QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.visible};
    // The object name goes into the layout file's name, so renaming the grid would lose the
    // layouts users have stored.
    m_grid = makeDataGrid(body(), QStringLiteral("dbgMain"), m_source, defs);
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    // 金额 red while something is owed, else blue.
    m_grid->OnGetCellTextStyle = [this](QObject *, const QString &field, QString &, QColor &color) {
        if (field.compare(QLatin1String("TotalAmount"), Qt::CaseInsensitive) != 0)
            return;
        // A list without NoReceiv passes a null value, and owes() decides the colour for that too.
        const TField *owed = m_query->FindField(QStringLiteral("NoReceiv"));
        color = DayListQueries::owes(owed ? owed->Value() : QVariant()) ? QColor(Qt::red) : QColor(Qt::blue);
    };
    layout->addWidget(m_grid, 1);
    auto *totalBar = new QHBoxLayout;
    // Inside this loop caption is the label of one total and hides the window's caption. The field
    // must be a column that the totals table gets, as the edit finds its value by that name.
    for (const auto &[caption, field] : totals) {
        auto *label = new QLabel(caption, body());
        auto *edit = new TQZDBEDIT(body());
        edit->setObjectName(QStringLiteral("edtTotal") + field);
        edit->SetDataSource(m_totalSource);
        edit->SetDataField(field);
        edit->SetReadOnly(true);
        label->setBuddy(edit);
        totalBar->addWidget(label);
        totalBar->addWidget(edit);
    }
    layout->addLayout(totalBar);
}

TFrmDayListBase::~TFrmDayListBase() = default;

// Looks the button up by its visible text, so changing a caption also changes what callers must
// ask for. The result is nullptr when no button matches.
QToolButton *TFrmDayListBase::button(const QString &caption) const
{
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TFrmDayListBase::FormShow()
{
    TFrmABusinessBase::FormShow();
    if (m_shownOnce)
        return;
    // Set before the list runs, so that from here on a change of date queries at once.
    m_shownOnce = true;
    try {
        // The layout comes before the first list because rerun() adds columns for the fields that
        // have none; it has to see the columns as the file left them. A file that cannot be read
        // is reported and the list still opens.
        const QString file = layoutFileName(m_grid->objectName());
        if (QFile::exists(file))
            m_grid->Columns()->LoadFromFile(file);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    DateFilter();
}

bool TFrmDayListBase::right(const QString &operation, bool show)
{
    // The window title doubles as the module name of the rights, so a changed caption asks for
    // different rights.
    return CheckShellRight(windowTitle(), operation, show);
}

QString TFrmDayListBase::current(const QString &field) const
{
    // A closed list, an empty list and an unknown field give the same empty string; callers that
    // must tell a closed list apart use hasCurrentBill().
    if (!m_query->Active() || m_query->IsEmpty())
        return QString();
    TField *f = m_query->FindField(field);
    return f ? f->AsString().trimmed() : QString();
}

bool TFrmDayListBase::hasCurrentBill()
{
    if (!m_query->Active()) {
        showMessage(QString(), QStringLiteral("列表没有打开,请重新查询!"));
        return false;
    }
    // An open list without rows returns false with no message, unlike the closed list above.
    return !current(QStringLiteral("BillNo")).isEmpty();
}

void TFrmDayListBase::run(const BoundStatement &list)
{
    // Remembered before it is opened, so a list that failed can be tried again by rerun().
    m_lastList = list;
    rerun();
}

void TFrmDayListBase::rerun()
{
    if (m_lastList.sql.isEmpty())
        return;
    // Has to be read before the statement is opened, which replaces the rows and the position in
    // them.
    const QString at = current(QStringLiteral("BillNo"));
    try {
        openStatement(*m_query, m_lastList);
        m_dayTotals.fill(*m_query, m_totals);
        // Done after the open, when the fields of this result exist; 12.5 is then shown as 12.50.
        for (TField *f : m_query->Fields())
            if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftCurrency ||
                f->DataType() == TFieldType::ftFMTBcd || f->DataType() == TFieldType::ftFloat)
                f->setDisplayFormat(QStringLiteral("0.00"));
        // The bill may be missing from the new rows, for example after a change of day, so a
        // failed search is not treated as an error.
        if (!at.isEmpty() && !m_query->IsEmpty())
            m_query->Locate(QStringLiteral("BillNo"), at);
        // The flag is set before the dictionary is read, so the read happens once per window and
        // not on every refresh.
        if (!m_dictionaryAdded) {
            // Every field no column shows, as a hidden column captioned from
            // the data dictionary (one read for the table).
            m_dictionaryAdded = true;
            const QHash<QString, QString> captions =
                DayListQueries::dictionaryCaptions(AccountDatabase(), m_queries.table());
            for (TField *f : m_query->Fields()) {
                if (FindColumnByFieldName(m_grid, f->FieldName()))
                    continue;
                TQZColumn *c = m_grid->Columns()->Add();
                c->SetFieldName(f->FieldName());
                // Captions are keyed by lower-case field name; a field the dictionary does not
                // know is titled with its own name.
                c->Title()->SetCaption(captions.value(f->FieldName().toLower(), f->FieldName()));
                c->SetVisible(false);
            }
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmDayListBase::DateFilter()
{
    // The right is read before the list runs: a server out of reach is told
    // once, by that read, and no list statement follows it (the rows shown
    // stay).
    bool mayQuery = false;
    try {
        // Without a data unit the right counts as missing, which leads to the empty list.
        mayQuery = dmdataUnit() && dmdataUnit()->CheckRight(windowTitle(), QStringLiteral("查询"), false);
    } catch (const EDatabaseError &e) {
        ShowDatabaseFailure(e);
        return;
    }
    const Dialect &d = AccountDatabase().dialect();
    // The empty list goes through run() as well, so it replaces the remembered statement; a later
    // rerun() cannot bring back rows the user may not see.
    if (!mayQuery)
        run(m_queries.emptyList(d));
    else
        run(m_queries.dayList(m_date->date(), d));
}

// Here a missing right is told, as the user asked for the find. A cancelled find leaves the list
// and the remembered statement alone; a completed one is what rerun() repeats until the date
// changes or another find is made.
void TFrmDayListBase::BtnQueryClick()
{
    if (!right(QStringLiteral("查询")))
        return;
    const QueryCondition c = TFrmFind::Ask(QStringLiteral("Reception"), this);
    if (c.isCancelled())
        return;
    const Dialect &d = AccountDatabase().dialect();
    run(m_queries.foundList(c, d));
}

void TFrmDayListBase::BtnPrintClick()
{
    PrintReport(windowTitle(), m_totals, m_query);
}

// True means the caller must stop, and the message has then been shown. With current shop 01, a
// row of shop 02 is refused; a row with no shop number passes.
bool TFrmDayListBase::otherShop(const QString &message)
{
    const QString shop = current(QStringLiteral("ShopNo"));
    if (!shop.isEmpty() && shop != appSession().currentShopNo) {
        showMessage(QString(), message);
        return true;
    }
    return false;
}

void TFrmDayListBase::runHistoryReport(const QString &reportName, const QString &field)
{
    const QString value = current(field);
    // With no current row, or no value in the field, there is nothing to report on.
    if (value.isEmpty())
        return;
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    CallQueryWithCondition(cs, cs, appSession().currentUserCode, QStringLiteral("报表中心"), reportName, {value});
}

QMenu *TFrmDayListBase::historyMenu(QWidget *parent, const QList<std::tuple<QString, QString, QString>> &reports)
{
    auto *menu = new QMenu(parent);
    // Report and field are copied into the handler, because the loop's names are gone when the
    // entry is clicked. The row's value is read at the click, so one menu serves whichever row is
    // current.
    for (const auto &[caption, report, field] : reports)
        menu->addAction(caption, this, [this, report = report, field = field] { runHistoryReport(report, field); });
    return menu;
}

void TFrmDayListBase::hideEvent(QHideEvent *event)
{
    try {
        m_grid->Columns()->SaveToFile(layoutFileName(m_grid->objectName()));
    } catch (const std::exception &) {
        // A layout that cannot be written keeps the old file.
    }
    TFrmABusinessBase::hideEvent(event);
}

QToolButton *TFrmDayListBase::addTool(const QString &caption, std::function<void()> handler)
{
    QToolButton *b = addToolButton(caption);
    connect(b, &QToolButton::clicked, this, [handler = std::move(handler)] { handler(); });
    return b;
}

void TFrmDayListBase::dispatchCurrent()
{
    // The right is asked first, then the bill, then the shop, so only the first obstacle is told.
    if (!right(QStringLiteral("派工")) || !hasCurrentBill())
        return;
    if (otherShop(QStringLiteral("非本店数据,不能派工!")))
        return;
    TFrmEditRptControl editor(this);
    // Both properties must be set before exec(), because the editor loads its bill when it is
    // first shown.
    editor.setProperty("WorkDate", QDateTime(dateEdit()->date(), QTime(0, 0)));
    editor.setProperty("OldBillNo", current(QStringLiteral("BillNo")));
    editor.exec();
    // Runs after a cancelled dialog too, and picks up what others have changed meanwhile.
    rerun();
}

} // namespace qz
