/*
 * Two windows over t_Card: one that manages cards and one that shows them in viewing mode and
 * starts reports on them. A click or key asks for the matching right under the window's caption,
 * takes the card number from the current row and passes it to the card dialogs, to CardListService
 * inside inUnit, or to the report centre. After a change the managing window reads its list again,
 * and moving through the rows switches its 停用 and 启用 buttons to suit the current card. The caption
 * is part of the rights lookup, so changing it also changes which rights are asked.
 */
#include "app/customers/widgets/CardListWindow.h"

#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/widgets/CardWindows.h"
#include "app/customers/widgets/CardWindowSupport.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace qz {

using namespace cardwindows;

namespace {

// Field names of t_Card paired with their captions, in the order the columns are given to the
// grid. The caption 卡余额 belongs to Amount, while FirstSum is shown as 预放金额.
const QList<GridColumnDef> kCardColumns = {
    {"State", "状态"},       {"BillDate", "发卡日期"},  {"CardNo", "卡号"},      {"CCode", "客户编号"},
    {"CName", "客户名称"},   {"Amount", "卡余额"},      {"BeginDate", "开始日期"}, {"EndDate", "结束日期"},
    {"Tel", "电话"},         {"IDCard", "身份证号"},    {"Addr", "地址"},        {"XZhe", "项目折扣"},
    {"CZhe", "产品折扣"},    {"CardType", "类型"},      {"FirstSum", "预放金额"}, {"IsTimeCard", "次数卡"},
    {"IsDateCard", "期限卡"}, {"AddVal", "积分"},       {"ShopNo", "店号"},      {"Remark", "说明"}};

// The card report `reportName` of the report centre on card `cardNo`; nothing without a card.
void runCardReport(const QString &cardNo, const QString &reportName)
{
    if (cardNo.isEmpty())
        return;
    // Without the data unit the connection text is empty. The same text fills both connection
    // arguments, and the card number is the one condition value handed to the report.
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    CallQueryWithCondition(cs, cs, appSession().currentUserCode, QStringLiteral("报表中心"), reportName, {cardNo});
}

} // namespace

TFrmACard::TFrmACard(QWidget *parent)
    : TDateListWindow(QStringLiteral("会员卡管理"), QStringLiteral("t_Card"), QStringLiteral("Card"), kCardColumns,
                      {{QStringLiteral("卡金额"), QStringLiteral("Amount")}, {QStringLiteral("卡积分"), QStringLiteral("AddVal")}},
                      parent)
{
    setObjectName(QStringLiteral("FrmACard"));
    mainGrid()->OnDblClick = [this](QObject *) { BtnEditClick(); };
    connect(addToolButton(QStringLiteral("发卡")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    m_stop = addToolButton(QStringLiteral("停用"));
    m_start = addToolButton(QStringLiteral("启用"));
    connect(m_stop, &QToolButton::clicked, this, [this] { BtnStopClick(); });
    connect(m_start, &QToolButton::clicked, this, [this] { BtnStartClick(); });
    connect(addToolButton(QStringLiteral("修改赠次")), &QToolButton::clicked, this, [this] { BtnTimesClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnPrintClick(); });
    QToolButton *aux = addToolButton(QStringLiteral("辅助"));
    auto *menu = new QMenu(aux);
    connect(menu->addAction(QStringLiteral("会员卡消费历史")), &QAction::triggered, this, [this] { HistoryClick(); });
    aux->setMenu(menu);
    aux->setPopupMode(QToolButton::InstantPopup);
    // Both hooks are needed: scrolling covers a move between rows, and opening covers a fresh
    // result whose first row must set 停用 and 启用 too.
    QryMain()->AfterScroll = [this](TDataSet *) { rowChanged(); };
    QryMain()->AfterOpen = [this](TDataSet *) { rowChanged(); };
    onKey(Qt::Key_F2, [this] { BtnAddClick(); });
    onKey(Qt::Key_F3, [this] { BtnEditClick(); });
    onKey(Qt::Key_F5, [this] { BtnQueryClick(); });
}

bool TFrmACard::allowed(const QString &operation)
{
    return CheckShellRight(windowTitle(), operation);
}

void TFrmACard::rowChanged()
{
    // Any state other than 使用, an empty one included, offers 启用. On a list without rows 启用 is
    // therefore enabled, and setState then stops at the empty card number.
    const bool inUse = current(QStringLiteral("State")) == QStringLiteral("使用");
    m_stop->setEnabled(inUse);
    m_start->setEnabled(!inUse);
}

bool TFrmACard::refuseOtherShop(const QString &message)
{
    // Returns true when the action must stop, after showing the message. A card without a shop
    // number is not refused, so every shop can change it: an empty ShopNo passes, while 02 is
    // refused at shop 01.
    const QString rowShop = current(QStringLiteral("ShopNo"));
    if (!rowShop.isEmpty() && rowShop != shop().trimmed()) {
        info(message);
        return true;
    }
    return false;
}

void TFrmACard::BtnAddClick()
{
    if (!allowed(QStringLiteral("发卡")))
        return;
    // The empty number asks for a new card, and false opens the dialog for editing; the query
    // window below passes true for viewing. The list is read again even if the dialog was
    // cancelled.
    EditCard(QString(), false, this);
    requery();
}

QString TFrmACard::cardToChange(const QString &operation, const QString &otherShopMessage)
{
    // The right is tested first, so a user without it is not also told about the other shop.
    if (!allowed(operation) || refuseOtherShop(otherShopMessage))
        return QString();
    return current(QStringLiteral("CardNo"));
}

void TFrmACard::BtnEditClick()
{
    const QString no = cardToChange(QStringLiteral("修改"), QStringLiteral("非本店卡,不能修改"));
    if (no.isEmpty())
        return;
    EditCard(no, false, this);
    requery();
}

void TFrmACard::BtnDeleteClick()
{
    const QString no = cardToChange(QStringLiteral("删除"), QStringLiteral("非本店卡,不能删除"));
    if (no.isEmpty())
        return;
    // The card may hold value: asked first.
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    // The list is read again only when the unit was committed. After a refusal inUnit has already
    // shown the reason, and the rows stay as they were.
    if (inUnit([&](Transaction &tx) { CardListService(AccountDatabase()).removeCard(tx, no); }))
        requery();
}

void TFrmACard::setState(const QString &state, const QString &done)
{
    // The card number is copied before the write because the message and the service both need it,
    // and requery may move to another row. For card 1001 being stopped the message reads
    // 卡号:1001的卡已经停用!
    const QString no = current(QStringLiteral("CardNo"));
    if (no.isEmpty())
        return;
    if (!inUnit([&](Transaction &tx) { CardListService(AccountDatabase()).setState(tx, no, state); }))
        return;
    info(QStringLiteral("卡号:") + no + done);
    requery();
}

void TFrmACard::BtnStopClick()
{
    if (allowed(QStringLiteral("停用")))
        setState(QStringLiteral("停用"), QStringLiteral("的卡已经停用!"));
}

void TFrmACard::BtnStartClick()
{
    // The right is called 启用 but the stored state is 使用, the value rowChanged compares with.
    // Storing 启用 instead would leave the card looking stopped to the buttons.
    if (allowed(QStringLiteral("启用")))
        setState(QStringLiteral("使用"), QStringLiteral("的卡已经启用!"));
}

void TFrmACard::BtnTimesClick()
{
    const QString no = cardToChange(QStringLiteral("修改赠次"), QStringLiteral("非本店卡,不能修改"));
    if (no.isEmpty())
        return;
    EditCardTimes(no, false, this);
    requery();
}

void TFrmACard::BtnPrintClick()
{
    if (allowed(QStringLiteral("打印")))
        PrintReport(windowTitle(), QryMain());
}

void TFrmACard::HistoryClick()
{
    // Needs no right here; without a current card runCardReport returns at once.
    runCardReport(current(QStringLiteral("CardNo")), QStringLiteral("卡消费统计"));
}

TFrmACardCheck::TFrmACardCheck(QWidget *parent)
    : TDateListWindow(QStringLiteral("会员卡查询"), QStringLiteral("t_Card"), QStringLiteral("Card"),
                      {{"State", "状态"}, {"BillDate", "发卡日期"}, {"CardNo", "卡号"}, {"CName", "持卡人"},
                       {"BeginDate", "开始日期"}, {"EndDate", "结束日期"}, {"Amount", "金额"}, {"CardType", "类型"},
                       {"Tel", "电话"}, {"IDCard", "身份证"}, {"Addr", "地址"}, {"Remark", "说明"},
                       {"XZhe", "项目折扣"}, {"CZhe", "产品折扣"}},
                      {{QStringLiteral("卡金额"), QStringLiteral("Amount")}}, parent)
{
    setObjectName(QStringLiteral("FrmACardCheck"));
    mainGrid()->OnDblClick = [this](QObject *) { BtnVehiclesClick(); };
    connect(addToolButton(QStringLiteral("赠送明细")), &QToolButton::clicked, this, [this] { BtnTimesClick(); });
    connect(addToolButton(QStringLiteral("车辆明细")), &QToolButton::clicked, this, [this] { BtnVehiclesClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnPrintClick(); });
    QToolButton *history = addToolButton(QStringLiteral("历史查询"));
    auto *menu = new QMenu(history);
    // The lambda takes its own copy of the report name, because the loop's reference is gone by
    // the time the menu entry is chosen. The text of the entry is also the name of the report that
    // is run.
    for (const QString &report : {QStringLiteral("卡收入统计"), QStringLiteral("卡消费统计"), QStringLiteral("美容赠送统计")})
        connect(menu->addAction(report), &QAction::triggered, this, [this, report] { RunReport(report); });
    history->setMenu(menu);
    history->setPopupMode(QToolButton::InstantPopup);
    onKey(Qt::Key_F2, [this] { BtnTimesClick(); });
    onKey(Qt::Key_F3, [this] { BtnVehiclesClick(); });
    onKey(Qt::Key_F5, [this] { BtnQueryClick(); });
}

void TFrmACardCheck::BtnTimesClick()
{
    // The true opens the dialog for viewing, so the list is not read again afterwards.
    if (CheckShellRight(windowTitle(), QStringLiteral("赠送明细")))
        EditCardTimes(current(QStringLiteral("CardNo")), true, this);
}

void TFrmACardCheck::BtnVehiclesClick()
{
    if (CheckShellRight(windowTitle(), QStringLiteral("车辆明细")))
        EditCard(current(QStringLiteral("CardNo")), true, this);
}

void TFrmACardCheck::BtnPrintClick()
{
    if (CheckShellRight(windowTitle(), QStringLiteral("打印")))
        PrintReport(windowTitle(), QryMain());
}

void TFrmACardCheck::RunReport(const QString &reportName)
{
    runCardReport(current(QStringLiteral("CardNo")), reportName);
}

} // namespace qz
