/*
 * Runs the two stock movement statistics, a summary per item and a detail list of movements, on
 * one shared base window. The base builds the edits, an in-memory result table and its grid from a
 * column list, and turns the edits into a StockFilter. Each window's query checks the period,
 * reads the report completely, and only then refills the table through showReport. The summary
 * also adds up its rows into footer edits, and can open the detail window for its current row by
 * copying its own filter into it and running that query.
 */
#include "app/finance/widgets/StockTotalWindows.h"

#include "app/finance/widgets/FinanceWindowSupport.h"
#include "app/finance/widgets/StatisticsWindows.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/stock/widgets/CategoryWindows.h"
#include "app/stock/widgets/SelectStock.h"
#include "app/stock/widgets/StorageWindows.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/print/widgets/QZPrintGrid.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace qz {

namespace {

// These pairs drive both the table's field definitions and the grid's columns, in this order. The
// names must match those the summary's fill function writes.
const QList<QPair<QString, QString>> kSummaryColumns{
    {QStringLiteral("ItemCode"), QStringLiteral("配件编码")}, {QStringLiteral("ItemName"), QStringLiteral("配件名称")},
    {QStringLiteral("Unitcode"), QStringLiteral("单位")},     {QStringLiteral("Model"), QStringLiteral("车型")},
    {QStringLiteral("FirstQty"), QStringLiteral("期初数量")}, {QStringLiteral("FirstSum"), QStringLiteral("期初金额")},
    {QStringLiteral("InQty"), QStringLiteral("入库数量")},    {QStringLiteral("InSum"), QStringLiteral("入库金额")},
    {QStringLiteral("OutQty"), QStringLiteral("出库数量")},   {QStringLiteral("OutSum"), QStringLiteral("出库金额")},
    {QStringLiteral("StkQty"), QStringLiteral("库存数量")},   {QStringLiteral("StkSum"), QStringLiteral("库存金额")}};

// Same role for the detail window. A new text field here must also be named in isText, or the
// constructor makes it a currency field.
const QList<QPair<QString, QString>> kDetailColumns{
    {QStringLiteral("ItemCode"), QStringLiteral("配件编码")}, {QStringLiteral("OpType"), QStringLiteral("业务类型")},
    {QStringLiteral("Dates"), QStringLiteral("日期")},        {QStringLiteral("BillNo"), QStringLiteral("单号")},
    {QStringLiteral("InQty"), QStringLiteral("入库数量")},    {QStringLiteral("InPrice"), QStringLiteral("入库单价")},
    {QStringLiteral("InSum"), QStringLiteral("入库金额")},    {QStringLiteral("OutQty"), QStringLiteral("出库数量")},
    {QStringLiteral("OutPrice"), QStringLiteral("出库单价")}, {QStringLiteral("OutSum"), QStringLiteral("出库金额")},
    {QStringLiteral("StkQty"), QStringLiteral("库存数量")},   {QStringLiteral("StkSum"), QStringLiteral("库存金额")},
    {QStringLiteral("Brief"), QStringLiteral("摘要")}};

// Decides the field type in the StockStatWindow constructor, where "Dates" is tested first.
// Whatever is not listed here becomes currency, quantities included.
bool isText(const QString &field)
{
    static const QStringList texts{QStringLiteral("ItemCode"), QStringLiteral("ItemName"), QStringLiteral("Unitcode"),
                                   QStringLiteral("Model"),    QStringLiteral("OpType"),   QStringLiteral("BillNo"),
                                   QStringLiteral("Brief")};
    return texts.contains(field);
}

// The field is used without a null check, so the name has to be one of the columns the window was
// built with.
void setMoney(TQzMemTable *t, const char *field, Money m)
{
    t->FindField(QString::fromLatin1(field))->setValue(m.toVariant());
}

void setText(TQzMemTable *t, const char *field, const QString &v)
{
    t->FindField(QString::fromLatin1(field))->setAsString(v);
}

// Reads the report's rows and shows them in `t` anew, each filled by
// `fill`; a failure shows its message. The rows, or nothing when the read
// failed (the table then stays as it was).
template <typename Row>
std::optional<QList<Row>> showReport(TQzMemTable *t, const std::function<QList<Row>(StockMovementReport &)> &read,
                                     const std::function<void(TQzMemTable *, const Row &)> &fill)
{
    QList<Row> rows;
    // The read is completed before the table is touched. A failing query therefore leaves the
    // previous result on screen.
    try {
        StockMovementReport report(AccountDatabase());
        rows = read(report);
    } catch (const std::exception &e) {
        showDataError(e);
        return std::nullopt;
    }
    // From here the old rows are gone. A failure while filling is reported, but the rows read are
    // still returned, so a caller's totals cover the whole read and not just the rows that reached
    // the table.
    try {
        t->EmptyTable();
        for (const Row &r : rows) {
            t->Append();
            fill(t, r);
            t->Post();
        }
        showMoneyAsFixed(t);
        // Appending leaves the cursor at the end. Going back to the first row also sets the
        // current row that BtnTotalClick takes its item from.
        t->First();
    } catch (const std::exception &e) {
        showDataError(e);
    }
    return rows;
}

} // namespace

// The column list is walked twice: first for the table's fields, which must be defined before
// CreateTable and Open, and later for the grid's titles. Derived windows only pass their list and
// fill the footer.
StockStatWindow::StockStatWindow(QWidget *parent, const QString &name, const QString &caption,
                                 const QList<QPair<QString, QString>> &columns)
    : TFrmABusinessBase(parent), m_table(new TQzMemTable(this)), m_source(new TDataSource(this))
{
    setObjectName(name);
    setWindowTitle(caption);
    for (const auto &[field, title] : columns) {
        // For example "Dates" becomes a date-time, "Brief" a string of 400, "BillNo" a string of
        // 100 and "InQty" a currency field.
        if (field == QLatin1String("Dates"))
            m_table->FieldDefs().Add(field, TFieldType::ftDateTime);
        else if (isText(field))
            m_table->FieldDefs().Add(field, TFieldType::ftString, field == QLatin1String("Brief") ? 400 : 100);
        else
            m_table->FieldDefs().Add(field, TFieldType::ftCurrency);
    }
    m_table->CreateTable();
    m_table->Open();
    m_source->setDataSet(m_table);

    auto *layout = new QVBoxLayout(body());
    auto *edits = new QGridLayout;
    m_from = makeStatDate(body(), QStringLiteral("DateFrom"));
    m_to = makeStatDate(body(), QStringLiteral("DateTo"));
    const auto labelled = [&](const QString &text, QWidget *w, int row, int col) {
        auto *l = new QLabel(text, body());
        l->setBuddy(w);
        edits->addWidget(l, row, col);
        edits->addWidget(w, row, col + 1);
    };
    // Builds an edit with a "..." action at its right end. The connection has this window as its
    // context, so it ends with the window.
    const auto lookupEdit = [&](const QString &objectName, std::function<void()> click) {
        auto *e = new QLineEdit(body());
        e->setObjectName(objectName);
        auto *b = e->addAction(QIcon(), QLineEdit::TrailingPosition);
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("..."));
        connect(b, &QAction::triggered, this, click);
        return e;
    };
    m_item = lookupEdit(QStringLiteral("EdtItemCode"), [this] { EdtItemCodeButtonClick(); });
    m_sort = lookupEdit(QStringLiteral("EdtItemSort"), [this] { EdtItemSortButtonClick(); });
    // The text is display only: the query uses the key that setCategory stores beside it. Typing
    // here would let the two drift apart.
    m_sort->setReadOnly(true);
    m_shop = new QLineEdit(body());
    m_shop->setObjectName(QStringLiteral("EdtShop"));
    m_storage = lookupEdit(QStringLiteral("Edtck"), [this] { EdtckButtonClick(); });
    // Needed for the double click handled in eventFilter; without it that event would go straight
    // to the edit.
    m_storage->installEventFilter(this);
    labelled(QStringLiteral("日期从:"), m_from, 0, 0);
    labelled(QStringLiteral("到"), m_to, 0, 2);
    labelled(QStringLiteral("配件编号："), m_item, 0, 4);
    labelled(QStringLiteral("配件分类："), m_sort, 1, 0);
    labelled(QStringLiteral("店号："), m_shop, 1, 2);
    labelled(QStringLiteral("仓库编码："), m_storage, 1, 4);
    layout->addLayout(edits);
    QList<GridColumnDef> defs;
    for (const auto &[field, title] : columns)
        defs << GridColumnDef{field, title};
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, defs);
    layout->addWidget(m_grid, 1);
    m_footer = new QWidget(body());
    layout->addWidget(m_footer);
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnCheckClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtPrintClick(); });
}

void StockStatWindow::FormShow()
{
    // Only the first showing sets the period, from the first of the month to today: on the 17th
    // that is the 1st to the 17th. Later showings keep the dates the user chose.
    if (!m_shown) {
        m_shown = true;
        const QDate today = Clock::today();
        m_from->setDate(QDate(today.year(), today.month(), 1));
        m_to->setDate(today);
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void StockStatWindow::hideEvent(QHideEvent *event)
{
    // The title is the key for both loading and saving the grid layout, so it must not change in
    // between. Before the first showing no layout has been loaded, so none is written back.
    if (m_shown)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

bool StockStatWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A double click in 仓库编码 opens the warehouse picker too.
    if (watched == m_storage && event->type() == QEvent::MouseButtonDblClick) {
        EdtckButtonClick();
        // Returning true consumes the event, so the edit does not also select the word under the
        // mouse.
        return true;
    }
    return TFrmABusinessBase::eventFilter(watched, event);
}

StockFilter StockStatWindow::filter() const
{
    StockFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.itemCode = m_item->text().trimmed();
    // The stored key counts only while the edit shows a category. Clearing the edit is thus enough
    // to drop the category, even though m_sortKey keeps its old value.
    f.sortKey = m_sort->text().trimmed().isEmpty() ? QString() : m_sortKey;
    f.shopNo = m_shop->text().trimmed();
    f.storageNo = m_storage->text().trimmed();
    return f;
}

void StockStatWindow::setCategory(const QString &code, const QString &name, const QString &key)
{
    // The item code is cleared in every case, also when the category code is empty. An empty code
    // then leaves the earlier category text and key as they were.
    m_item->clear();
    if (code.isEmpty())
        return;
    // Text and key are set together: the edit shows "code/name", while the filter sends the key.
    m_sort->setText(code + QLatin1Char('/') + name);
    m_sortKey = key;
}

void StockStatWindow::EdtItemCodeButtonClick()
{
    m_item->setText(SelectStockItemCode(this));
}

void StockStatWindow::EdtItemSortButtonClick()
{
    TFrmSortSetpj picker(this);
    // The dialog's result code is not looked at; whether something was picked shows in
    // PickedSortCode, which setCategory tests.
    picker.exec();
    setCategory(picker.PickedSortCode, picker.PickedSortName, picker.PickedSortKey);
}

void StockStatWindow::EdtckButtonClick()
{
    TFrmaSelectStorage picker(this);
    picker.exec();
    // Closing the picker without a choice keeps the warehouse already entered.
    if (!picker.PickedStorageNo.isEmpty())
        m_storage->setText(picker.PickedStorageNo);
}

void StockStatWindow::BtPrintClick()
{
    PrintGrid(m_grid, nullptr, QString(), QString(), QString(), true);
}

// ---------------------------------------------------------------- detail

TFrmTotalStkDlt::TFrmTotalStkDlt(QWidget *parent)
    : StockStatWindow(parent, QStringLiteral("FrmTotalstkdlt"), QStringLiteral("进销存明细统计"), kDetailColumns)
{
    // The detail window has no column sums, so the base's footer would be an empty strip.
    footer()->hide();
}

void TFrmTotalStkDlt::BtnCheckClick()
{
    const StockFilter f = filter();
    // A refused period returns before the read, so the earlier result stays visible.
    if (refusesPeriod(f.from, f.to))
        return;
    // The lambda may hold the filter by reference because showReport calls it before returning.
    // The returned rows are not needed here, as there is no footer to fill.
    showReport<StockDetailRow>(
        result(), [&](StockMovementReport &report) { return report.detail(f); },
        [](TQzMemTable *t, const StockDetailRow &r) {
            setText(t, "ItemCode", r.itemCode);
            setText(t, "OpType", r.opType);
            t->FindField(QStringLiteral("Dates"))->setValue(r.dates);
            setText(t, "BillNo", r.billNo);
            setMoney(t, "InQty", r.inQty);
            setMoney(t, "InPrice", r.inPrice);
            setMoney(t, "InSum", r.inSum);
            setMoney(t, "OutQty", r.outQty);
            setMoney(t, "OutPrice", r.outPrice);
            setMoney(t, "OutSum", r.outSum);
            setMoney(t, "StkQty", r.stkQty);
            setMoney(t, "StkSum", r.stkSum);
            setText(t, "Brief", r.brief);
        });
}

// ---------------------------------------------------------------- summary

TFrmTotalStk::TFrmTotalStk(QWidget *parent)
    : StockStatWindow(parent, QStringLiteral("FrmTotalstk"), QStringLiteral("进销存汇总统计"), kSummaryColumns)
{
    auto *row = new QHBoxLayout(footer());
    row->setContentsMargins(0, 0, 0, 0);
    // The order is a contract with BtnCheckClick, which pairs these edits with its list of values
    // by position. A sum added or moved here must be added or moved there too.
    const QList<QPair<QString, QString>> sums{
        {QStringLiteral("EdtFirstQty"), QStringLiteral("期初数量")}, {QStringLiteral("EdtFirstSum"), QStringLiteral("期初金额")},
        {QStringLiteral("EdtInQty"), QStringLiteral("入库数量")},    {QStringLiteral("EdtInSum"), QStringLiteral("入库金额")},
        {QStringLiteral("EdtOutQty"), QStringLiteral("出库数量")},   {QStringLiteral("EdtOutSum"), QStringLiteral("出库金额")},
        {QStringLiteral("EdtStkQty"), QStringLiteral("期末数量")},   {QStringLiteral("EdtStkSum"), QStringLiteral("期末金额")}};
    for (const auto &[name, label] : sums) {
        QLineEdit *e = addLabelledEdit(row, footer(), label, name);
        e->setReadOnly(true);
        m_sums << e;
    }
    connect(addToolButton(QStringLiteral("明细查询")), &QToolButton::clicked, this, [this] { BtnTotalClick(); });
}

// Finds a footer edit by its object name, such as "EdtInQty". An unknown name gives nullptr.
QLineEdit *TFrmTotalStk::footerField(const QString &name) const
{
    for (QLineEdit *e : m_sums)
        if (e->objectName() == name)
            return e;
    return nullptr;
}

void TFrmTotalStk::BtnCheckClick()
{
    const StockFilter f = filter();
    if (refusesPeriod(f.from, f.to))
        return;
    const std::optional<QList<StockSummaryRow>> rows = showReport<StockSummaryRow>(
        result(), [&](StockMovementReport &report) { return report.summary(f); },
        [](TQzMemTable *t, const StockSummaryRow &r) {
            setText(t, "ItemCode", r.itemCode);
            setText(t, "ItemName", r.itemName);
            setText(t, "Unitcode", r.unitCode);
            setText(t, "Model", r.model);
            setMoney(t, "FirstQty", r.firstQty);
            setMoney(t, "FirstSum", r.firstSum);
            setMoney(t, "InQty", r.inQty);
            setMoney(t, "InSum", r.inSum);
            setMoney(t, "OutQty", r.outQty);
            setMoney(t, "OutSum", r.outSum);
            setMoney(t, "StkQty", r.stkQty);
            setMoney(t, "StkSum", r.stkSum);
        });
    // After a failed read the footer keeps its old sums, which still match the table, since that
    // was left alone too.
    if (!rows)
        return;
    // The footer: the column sums as plain numbers.
    const StockSummaryRow s = StockMovementReport::totals(*rows);
    const QList<Money> values{s.firstQty, s.firstSum, s.inQty, s.inSum, s.outQty, s.outSum, s.stkQty, s.stkSum};
    // Edit i takes value i, so the value list must be at least as long as m_sums; both have eight
    // entries. The pattern drops unneeded decimals: 12.50 is shown as "12.5".
    for (int i = 0; i < m_sums.size(); ++i)
        m_sums[i]->setText(values[i].format(QStringLiteral("0.####")));
}

void TFrmTotalStk::BtnTotalClick()
{
    if (!CheckShellRight(QStringLiteral("主"), QStringLiteral("材料进销存明细")))
        return;
    TQzMemTable *t = result();
    // IsEmpty is asked only of an open table, and the field read below needs a current row.
    if (!t->Active() || t->IsEmpty())
        return;
    const QString item = t->FindField(QStringLiteral("ItemCode"))->AsString();
    if (item.isEmpty())
        return;
    TFrmTotalStkDlt *detail = nullptr;
    // Stays null when there is no main window or the opened form is of another class; the click
    // then does nothing.
    if (TFrmAMain *main = TFrmAMain::instance())
        detail = qobject_cast<TFrmTotalStkDlt *>(main->OpenChildForm(QStringLiteral("TFrmTotalStkDlt"), QStringLiteral("FrmTotalstkdlt")));
    if (!detail)
        return;
    // Override cursors stack, so this call needs exactly one restore. showReport turns standard
    // exceptions from the query into messages, so control comes back to the restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    detail->DateFrom()->setDate(DateFrom()->date());
    detail->DateTo()->setDate(DateTo()->date());
    detail->EdtItemCode()->setText(item);
    // The detail window may still hold a category from earlier use. Left in place it would narrow
    // the query beyond the chosen item; an empty edit makes filter() send no key.
    detail->EdtItemSort()->clear();
    detail->EdtShop()->setText(EdtShop()->text());
    detail->Edtck()->setText(Edtck()->text());
    // Must come after all the edits are set, because the query reads its filter from them.
    detail->BtnCheckClick();
    QApplication::restoreOverrideCursor();
}

} // namespace qz
