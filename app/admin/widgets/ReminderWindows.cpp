/*
 * Builds the daily reminder window and the about box. In the reminder window each tab page has a
 * grid of its own, but the grids share one data source over one query, so a tab change has to
 * reopen the query with the statement for the new tab. The constructor lays out the filters and
 * grids, sets the dates and runs the first query; later runs come from the button, F12 or a tab
 * change. The about box needs no call after construction: it paints its picture and reads the
 * company name while it is being built.
 */
#include "app/admin/widgets/ReminderWindows.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Database.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

// Both lists hold the same fourteen fields and differ only in order: the birthday tab moves
// BornDate up behind the telephone numbers, the other vehicle tabs put the three check and
// insurance dates there. A field added to one list belongs in the other too.
QList<GridColumnDef> vehicleColumns(bool birthdayFirst)
{
    if (birthdayFirst)
        return {{"VIN", "车牌号码"},      {"CName", "客户名称"},       {"LinkMen", "送修人"},
                {"HTel", "手机"},         {"Tel", "普通电话"},         {"BornDate", "车主生日"},
                {"Model", "车型"},        {"MarkNo", "车架"},          {"YearQty", "年份"},
                {"EngineNo", "发动机号"}, {"InSureDate", "下次保险日期"}, {"SCheckDate", "下次季审日期"},
                {"YCheckDate", "下次年审日期"}, {"Remark", "备注"}};
    return {{"VIN", "车牌号码"},          {"CName", "客户名称"},         {"LinkMen", "送修人"},
            {"HTel", "手机"},             {"Tel", "普通电话"},           {"YCheckDate", "下次年审日期"},
            {"SCheckDate", "下次季审日期"}, {"InSureDate", "下次保险日期"}, {"Model", "车型"},
            {"MarkNo", "车架"},           {"YearQty", "年份"},           {"EngineNo", "发动机号"},
            {"BornDate", "车主生日"},     {"Remark", "备注"}};
}

// The two storage columns go at the end and only on request; the constructor asks for them just
// for the last tab.
QList<GridColumnDef> stockColumns(bool withStorage)
{
    QList<GridColumnDef> c = {{"ItemCode", "配件编号"}, {"ItemName", "配件名称"}, {"Model", "车型"},
                              {"Qty", "库存数"},        {"UnitCode", "单位"},     {"CostPrice", "成本价"}};
    if (withStorage)
        c << GridColumnDef{"StorageNo", "仓库码"} << GridColumnDef{"StorageName", "仓库名"};
    return c;
}

} // namespace

TFrmAlerk::TFrmAlerk(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmAlerk"));
    setWindowTitle(QStringLiteral("每日提醒"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *col = new QVBoxLayout(client());
    auto *filters = new QHBoxLayout;
    m_dateLabel = new QLabel(QStringLiteral("日期从:"), client());
    m_from = new QDateEdit(client());
    m_from->setObjectName(QStringLiteral("FromDate"));
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dateLabel->setBuddy(m_from);
    m_toLabel = new QLabel(QStringLiteral("到"), client());
    m_to = new QDateEdit(client());
    m_to->setObjectName(QStringLiteral("ToDate"));
    m_to->setCalendarPopup(true);
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_toLabel->setBuddy(m_to);
    m_codeLabel = new QLabel(QStringLiteral("客户编号："), client());
    m_code = new QLineEdit(client());
    m_code->setObjectName(QStringLiteral("EdtCode"));
    m_codeLabel->setBuddy(m_code);
    m_nameLabel = new QLabel(QStringLiteral("客户名称："), client());
    m_name = new QLineEdit(client());
    m_name->setObjectName(QStringLiteral("EdtName"));
    m_nameLabel->setBuddy(m_name);
    auto *run = new QPushButton(QStringLiteral("查询(F12)"), client());
    run->setObjectName(QStringLiteral("查询"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dateLabel, m_from, m_toLabel, m_to, m_codeLabel, m_code,
                                                       m_nameLabel, m_name, run})
        filters->addWidget(w);
    col->addLayout(filters);
    connect(run, &QPushButton::clicked, this, &TFrmAlerk::queryClick);
    // Only one of the two filters counts: entering one empties the other.
    m_code->installEventFilter(this);
    m_name->installEventFilter(this);

    m_tabs = new QTabWidget(client());
    const QStringList captions = {QStringLiteral("养护车"), QStringLiteral("年审车"),    QStringLiteral("季审车"),
                                  QStringLiteral("保险车"), QStringLiteral("客户生日"),  QStringLiteral("重要事项"),
                                  QStringLiteral("库存超上限"), QStringLiteral("库存超下限")};
    // The tab position chooses the columns: 0 to 3 vehicles, 4 birthdays, 5 events, 6 and 7 stock.
    // currentTab() casts the same position to ReminderTab, so the captions must stay in the order
    // of that enum. For i = 7 the grid is named DBGrid8 and has the storage columns.
    for (int i = 0; i < captions.size(); ++i) {
        QList<GridColumnDef> columns;
        if (i < 4)
            columns = vehicleColumns(false);
        else if (i == 4)
            columns = vehicleColumns(true);
        else if (i == 5)
            columns = {{"State", "状态"},       {"VIN", "车牌号码"},   {"CName", "客户名称"},
                       {"ClientEvent", "重要事项"}, {"LinkMen", "送修人"}, {"HTel", "手机"},
                       {"Tel", "普通电话"},     {"BillNo", "手工单号"}, {"RebillNo", "电脑单号"},
                       {"Brief", "说明"}};
        else
            columns = stockColumns(i == 7);
        auto *page = new QWidget(m_tabs);
        auto *pageCol = new QVBoxLayout(page);
        pageCol->setContentsMargins(0, 0, 0, 0);
        TQZDBGrid *grid = makeDataGrid(page, QStringLiteral("DBGrid%1").arg(i + 1), m_source, columns);
        pageCol->addWidget(grid);
        m_grids << grid;
        m_tabs->addTab(page, captions[i]);
    }
    col->addWidget(m_tabs);
    resize(900, 560);

    // The dates must be set before the first query reads them. Opened on 30 March, the range runs
    // to 1 April.
    const QDate today = Clock::today();
    m_from->setDate(today);
    m_to->setDate(today.addDays(2));
    m_tabs->setCurrentIndex(0);
    queryClick();
    // Connected last on purpose: adding the first page to an empty QTabWidget already emits
    // currentChanged, which would run the query before the other pages and the dates exist. That
    // is also why the first query is called directly above.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { queryClick(); });
}

ReminderTab TFrmAlerk::currentTab() const
{
    return ReminderTab(m_tabs->currentIndex());
}

// Adapts the filter row to the tab, then reopens the shared query. On stock tabs the code and name
// edits stand for a warehouse instead of a customer, and the date range is hidden; its values
// still go into the filter, as the statement builder gets the tab as well.
void TFrmAlerk::queryClick()
{
    const ReminderTab tab = currentTab();
    const bool stock = isStockReminder(tab);
    m_codeLabel->setText(stock ? QStringLiteral("仓库编码") : QStringLiteral("客户编码"));
    m_nameLabel->setText(stock ? QStringLiteral("仓库名称") : QStringLiteral("客户名称"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dateLabel, m_from, m_toLabel, m_to})
        w->setVisible(!stock);
    ReminderFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.code = m_code->text();
    f.name = m_name->text();
    f.shopNo = appSession().currentShopNo;
    // A failure is shown here and does not leave the method, so the window still opens when the
    // constructor's first query fails.
    try {
        openStatement(*m_query, reminderStatement(AccountDatabase().dialect(), tab, f));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The base class sees the key first, and Esc and F12 are looked at only if it did not handle it.
// True means the key is used up.
bool TFrmAlerk::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABase::FormKeyDown(event))
        return true;
    if (event->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (event->key() == Qt::Key_F12) {
        queryClick();
        return true;
    }
    return false;
}

// The clearing happens when an edit gains focus, not when something is typed: with A1 in the code
// edit, merely tabbing into the name edit empties the code. The grid keeps its rows until the next
// query. The event is still passed on, so the edit takes the focus as usual.
bool TFrmAlerk::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_code)
            m_name->clear();
        else if (watched == m_name)
            m_code->clear();
    }
    return TFrmABase::eventFilter(watched, event);
}

// ------------------------------------------------------------------ about

namespace {

// Our own picture: the program's mark drawn in the about colour.
QPixmap aboutPicture()
{
    QPixmap pm(120, 120);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(105, 186, 187));
    p.setPen(Qt::NoPen);
    // The 100 pixel circle leaves a margin of 10 on each side of the 120 pixel picture, and the
    // text is centred in the same rectangle. Resize one and the other has to follow.
    p.drawEllipse(10, 10, 100, 100);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(10, 10, 100, 100), Qt::AlignCenter, QStringLiteral("晨帆"));
    return pm;
}

} // namespace

Taboutform::Taboutform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutform"));
    setWindowTitle(QStringLiteral("关于本软件"));
    // The dialog deletes itself once closed, so it has to be created with new, and a caller must
    // not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *col = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(aboutPicture());
    picture->setAlignment(Qt::AlignCenter);
    col->addWidget(picture);
    const QString colour = QStringLiteral("color: rgb(105, 186, 187);");
    m_date = new QLabel(QStringLiteral("版本:201103-110301"), this);
    m_date->setObjectName(QStringLiteral("LbDate"));
    m_date->setStyleSheet(colour);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("LbName"));
    m_name->setStyleSheet(colour);
    col->addWidget(m_date, 0, Qt::AlignCenter);
    col->addWidget(m_name, 0, Qt::AlignCenter);
    // ORDER BY Id with a limit of one makes the choice of row definite when the table has several.
    // A null value becomes an empty label through QVariant::toString().
    try {
        bool found = false;
        const QVariant corp =
            AccountDatabase().scalar(QStringLiteral("SELECT CorpName FROM tReportTitle ORDER BY Id")
                                         + AccountDatabase().dialect().limit(1),
                                     {}, &found);
        m_name->setText(corp.toString());
    } catch (const EDatabaseError &) {
        // Without an account set the box shows the version only.
    }
}

void Taboutform::mousePressEvent(QMouseEvent *)
{
    close();
}

} // namespace qz
