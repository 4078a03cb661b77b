/*
 * The windows for member cards and what is booked on them: the card list and card query, recharge
 * and points bills, the gift catalogue with its pick list, and the tickets printed for bills.
 * Writes started here run through inUnit, which shows a refusal itself and returns false, so
 * callers simply stop. A bill list opens a dialog, the dialog stores the bill and prints its
 * ticket from the stored row, and the list is then read again. In bill dialogs m_storedId decides
 * the path: below zero is a new bill, otherwise a stored one whose remark alone is written.
 */
#include "app/customers/widgets/CardListWindows.h"

#include "app/documents/DocumentError.h"
#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "app/customers/widgets/CardWindows.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/TemplateReport.h"
#include "framework/print/widgets/ReportDesigner.h"
#include "framework/print/widgets/ReportPrinting.h"
#include "platform/Clock.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QPrinter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// The general text handed to saveFailureText along with the exception, for failures that are not
// one of the refusals inUnit knows.
const QString kSaveFailed = QStringLiteral("存盘失败！");

void info(const QString &text)
{
    showMessage(QString(), text, MsgKind::Information, MsgOk);
}

QString shop()
{
    // Returned as the session holds it. Comparisons with a row's ShopNo trim it first; the
    // services get it untrimmed.
    return appSession().currentShopNo;
}

// Runs one write in its own unit; a refusal or failure is shown.
bool inUnit(const std::function<void(Transaction &)> &write)
{
    // The refusal types are caught before std::exception so that their own message is shown
    // instead of the general failure text. commit is the last step in the block, so a write that
    // throws never reaches it.
    try {
        Database &db = AccountDatabase();
        Transaction tx(db);
        write(tx);
        tx.commit();
    } catch (const CustomerError &e) {
        info(e.message());
        return false;
    } catch (const CardError &e) {
        info(e.message());
        return false;
    } catch (const ValueRefused &e) {
        // A text or amount that cannot be stored: it says which.
        info(e.message());
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        return false;
    }
    // True means committed. On false the user has already seen a message, so a caller must not add
    // a second one.
    return true;
}

QLineEdit *formEdit(QFormLayout *form, const QString &label, const QString &name, bool readOnly = false)
{
    // The form's parent widget is null while the form is not yet part of a widget's layout. Qt
    // then gives the edit its parent when the form is added, which is why the gift dialog can fill
    // its form first and add it afterwards.
    auto *e = new QLineEdit(form->parentWidget());
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    form->addRow(label, e);
    return e;
}

QDateEdit *formDate(QFormLayout *form, const QString &label, const QString &name)
{
    auto *d = new QDateEdit(form->parentWidget());
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(label, d);
    return d;
}

QPushButton *dialogButton(QHBoxLayout *row, QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a dialog Qt lets Enter press an auto-default button. Turning that off keeps Enter in an
    // edit from saving or closing by accident.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

QString moneyText(Money m)
{
    // Rounds to two decimals and then cuts the last two characters, so it relies on the money text
    // ending in four decimals: 12.5 written as 12.5000 becomes 12.50. A change of that format
    // would cut real digits here.
    return m.rounded(2).toString().chopped(2);
}

// 打印小票 and 报表设计 wait for the ticket's template.
QCheckBox *ticketBox(QWidget *parent, const CardTicket &ticket)
{
    auto *box = new QCheckBox(QStringLiteral("打印小票"), parent);
    box->setObjectName(QStringLiteral("ChkPrint"));
    box->setEnabled(ticket.available());
    return box;
}

// One shared output for the whole program, created on first use. While it is empty, tickets go to
// the printer; setOutput fills it. Wrapping it in a function avoids depending on the order in
// which static objects are built.
CardTicket::Output &ticketOutput()
{
    static CardTicket::Output out;
    return out;
}

const QString kRechargeTicket = QStringLiteral("CardAddRpt.qzr");
const QString kGiftTicket = QStringLiteral("CardZsItem.qzr");

// Prints the saved row of `table` on its ticket.
void printSavedRow(QObject *owner, const QString &table, qlonglong id, const QString &ticketFile)
{
    // The table name is put into the SQL text because a table cannot be a bound value, so it must
    // come from the code; the ID is bound. By the time this runs the bill is committed, and an
    // exception here costs the ticket but not the bill.
    TQZADOQuery *row = makeAccountQuery(owner);
    try {
        openStatement(*row, {QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(table), {id}});
        CardTicket(ticketFile).print(row);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Runs after the catch as well, so repeated printing from one dialog does not leave a query
    // behind for each ticket.
    delete row;
}

// Field names of t_Card paired with the captions shown for them, used by the managing list. The
// card query has its own shorter set with some other captions, such as 持卡人 for CName.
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
    // Both connection arguments get the same text, which is empty when there is no data unit. The
    // card number is passed as the single condition value of the report.
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    CallQueryWithCondition(cs, cs, appSession().currentUserCode, QStringLiteral("报表中心"), reportName, {cardNo});
}

} // namespace

// ---------------------------------------------------------------- tickets

QString CardTicket::path() const
{
    // Templates are looked for in the report folder below the application's file path, so the file
    // name given to a ticket carries no folder.
    return AppFilePath(QStringLiteral("report/") + m_fileName);
}

bool CardTicket::available() const
{
    // Tests only that the file exists, not that it loads; print and design check the loading
    // themselves.
    return QFile::exists(path());
}

void CardTicket::setOutput(Output out)
{
    // Affects every ticket printed afterwards, not just this one, because the output is shared.
    // Setting an empty one sends tickets to the printer again.
    ticketOutput() = std::move(out);
}

bool CardTicket::print(TDataSet *master) const
{
    TemplateReport report;
    if (!report.loadFromFile(path()))
        return false;
    // The dataset has to be bound before prepare, which builds the pages from it. The result is
    // false when the template does not load, when preparing fails, or when the output or printer
    // reports failure.
    report.bindDataSets(master);
    if (!report.prepare())
        return false;
    if (ticketOutput())
        return ticketOutput()(report.pages());
    QPrinter printer;
    return printReportPages(report.pages(), printer);
}

void CardTicket::design(QWidget *owner) const
{
    Report report;
    QString why;
    if (!reporttemplate::loadFile(path(), report, &why)) {
        info(why);
        return;
    }
    // The save callback holds its own copy of the path instead of this object, because callers use
    // a temporary CardTicket. An edited template is written back over the file it was loaded from.
    const QString file = path();
    designReport(report, [file](const Report &r) { return reporttemplate::saveFile(r, file); }, owner);
}

// ------------------------------------------------------------- card list

TFrmACard::TFrmACard(QWidget *parent)
    : TDateListWindow(QStringLiteral("会员卡管理"), QStringLiteral("t_Card"), QStringLiteral("Card"), kCardColumns,
                      {{QStringLiteral("卡金额"), QStringLiteral("Amount")}, {QStringLiteral("卡积分"), QStringLiteral("AddVal")}},
                      parent)
{
    // The list's buttons, menu entry, keys and double click all lead to the same handlers, so a
    // right is asked inside the handler and cannot be bypassed by using the key instead of the
    // button.
    setObjectName(QStringLiteral("FrmACard"));
    mainGrid()->OnDblClick = [this](QObject *) { BtnEditClick(); };
    connect(addToolButton(QStringLiteral("发卡")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    // These two are kept as members because rowChanged enables one and disables the other as the
    // current card changes.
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
    // Scrolling covers moves between rows and opening covers a fresh result, whose first row has
    // to set the two state buttons as well.
    QryMain()->AfterScroll = [this](TDataSet *) { rowChanged(); };
    QryMain()->AfterOpen = [this](TDataSet *) { rowChanged(); };
    onKey(Qt::Key_F2, [this] { BtnAddClick(); });
    onKey(Qt::Key_F3, [this] { BtnEditClick(); });
    onKey(Qt::Key_F5, [this] { BtnQueryClick(); });
}

bool TFrmACard::allowed(const QString &operation)
{
    // The window caption is part of the lookup, so changing the caption also changes which right
    // is asked for.
    return CheckShellRight(windowTitle(), operation);
}

void TFrmACard::rowChanged()
{
    // Exactly one of the two buttons is enabled. A state other than 使用, including the empty one of
    // a list without rows, offers 启用; setState then returns at once if there is no card number.
    const bool inUse = current(QStringLiteral("State")) == QStringLiteral("使用");
    m_stop->setEnabled(inUse);
    m_start->setEnabled(!inUse);
}

bool TFrmACard::refuseOtherShop(const QString &message)
{
    // Returns true when the action must stop, after the message. A card without a shop number
    // passes at every shop: with 01 as the current shop, an empty ShopNo and 01 pass and 02 is
    // refused.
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
    // An empty number asks for a new card, and false opens the dialog for editing rather than
    // viewing. The list is read again whether the dialog saved or not.
    EditCard(QString(), false, this);
    requery();
}

QString TFrmACard::cardToChange(const QString &operation, const QString &otherShopMessage)
{
    // The order matters for what the user sees: without the right, the check on the shop and its
    // message are skipped. Callers treat an empty result as a silent stop.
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
    // Rereads the list only after a commit; a refused delete has shown its reason and leaves the
    // rows and the position alone.
    if (inUnit([&](Transaction &tx) { CardListService(AccountDatabase()).removeCard(tx, no); }))
        requery();
}

void TFrmACard::setState(const QString &state, const QString &done)
{
    // The number is copied first, since requery may leave the list on another row. The message is
    // built around it: stopping card 1001 shows 卡号:1001的卡已经停用!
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
    if (allowed(QStringLiteral("启用")))
        setState(QStringLiteral("使用"), QStringLiteral("的卡已经启用!"));
}

void TFrmACard::BtnTimesClick()
{
    const QString no = cardToChange(QStringLiteral("修改赠次"), QStringLiteral("非本店卡,不能修改"));
    if (no.isEmpty())
        return;
    // false opens the dialog for editing the card's free items; the card query opens the same
    // dialog with true for viewing.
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
    // No right is asked here, and without a current card runCardReport does nothing.
    runCardReport(current(QStringLiteral("CardNo")), QStringLiteral("卡消费统计"));
}

// ------------------------------------------------------------ card query

TFrmACardCheck::TFrmACardCheck(QWidget *parent)
    : TDateListWindow(QStringLiteral("会员卡查询"), QStringLiteral("t_Card"), QStringLiteral("Card"),
                      {{"State", "状态"}, {"BillDate", "发卡日期"}, {"CardNo", "卡号"}, {"CName", "持卡人"},
                       {"BeginDate", "开始日期"}, {"EndDate", "结束日期"}, {"Amount", "金额"}, {"CardType", "类型"},
                       {"Tel", "电话"}, {"IDCard", "身份证"}, {"Addr", "地址"}, {"Remark", "说明"},
                       {"XZhe", "项目折扣"}, {"CZhe", "产品折扣"}},
                      {{QStringLiteral("卡金额"), QStringLiteral("Amount")}}, parent)
{
    setObjectName(QStringLiteral("FrmACardCheck"));
    // A double click shows the card in viewing mode here, where the managing list opens it for
    // editing.
    mainGrid()->OnDblClick = [this](QObject *) { BtnVehiclesClick(); };
    connect(addToolButton(QStringLiteral("赠送明细")), &QToolButton::clicked, this, [this] { BtnTimesClick(); });
    connect(addToolButton(QStringLiteral("车辆明细")), &QToolButton::clicked, this, [this] { BtnVehiclesClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnPrintClick(); });
    QToolButton *history = addToolButton(QStringLiteral("历史查询"));
    auto *menu = new QMenu(history);
    // Each entry's text doubles as the name of the report to run. The name is captured by value
    // because the loop variable no longer exists when the entry is chosen.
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
    // The true opens the dialog in viewing mode, so there is no requery after it.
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

// ------------------------------------------------------ card bill lists

TCardBillList::TCardBillList(const QString &caption, const QString &table, const QString &findPage,
                             const QList<GridColumnDef> &columns, const QList<Total> &totals, QWidget *parent)
    : TDateListWindow(caption, table, findPage, columns, totals, parent)
{
    // 修改 has no button in this constructor; F3 is the way to BtnEditClick here. Derived lists
    // supply only their table, columns, totals, dialog and removal.
    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { QueryClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnPrintClick(); });
    onKey(Qt::Key_F2, [this] { BtnAddClick(); });
    onKey(Qt::Key_F3, [this] { BtnEditClick(); });
    onKey(Qt::Key_F5, [this] { QueryClick(); });
}

bool TCardBillList::mayListByDate()
{
    // The false keeps the check silent, so a user without the right gets no message merely because
    // the list wants to fill itself.
    return CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
}

void TCardBillList::showBill(qlonglong id)
{
    // The derived list decides which dialog is made, and the unique_ptr frees it when this call
    // ends. An ID of 0 stands for a new bill and skips openStored.
    const std::unique_ptr<TCardBillDialog> dialog = billDialog();
    if (id)
        dialog->openStored(id);
    dialog->exec();
}

void TCardBillList::BtnAddClick()
{
    showBill(0);
    requery();
}

void TCardBillList::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    // No field means there is no bill to open. The ID identifies the row to the dialog, which
    // reads the bill from the table again instead of using the values in the grid.
    TField *id = currentField(QStringLiteral("ID"));
    if (!id)
        return;
    showBill(id->Value().toLongLong());
    requery();
}

void TCardBillList::BtnDeleteClick()
{
    // Deleting takes the bill's money or points back off the card: it needs
    // the list's 删除 right and is asked first, as a card's delete is.
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    TField *id = currentField(QStringLiteral("ID"));
    if (!id)
        return;
    const QString rowShop = current(QStringLiteral("ShopNo"));
    // A bill without a shop number can be deleted from any shop. The check runs before the
    // question, so the user is not asked to confirm something that would then be refused.
    if (!rowShop.isEmpty() && rowShop != shop().trimmed()) {
        info(QStringLiteral("非本店数据,不能删除"));
        return;
    }
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    // The ID is copied to a plain number before the unit starts, so the write no longer depends on
    // the list's current row.
    const qlonglong row = id->Value().toLongLong();
    if (inUnit([&](Transaction &tx) { removeBill(tx, row); }))
        requery();
}

void TCardBillList::BtnPrintClick()
{
    PrintReport(windowTitle(), QryMain());
}

// -------------------------------------------------------------- recharge

TFrmACardAdd::TFrmACardAdd(QWidget *parent)
    : TCardBillList(QStringLiteral("会员卡充值"), QStringLiteral("t_CardAdd"), QStringLiteral("CardAdd"),
                    {{"BillDate", "日期"}, {"CardNo", "会员卡号"}, {"CName", "持卡人"}, {"Balance", "原卡余"},
                     {"Amount", "本次充值"}, {"CardType", "卡类型"}, {"ShopNo", "充值店号"}, {"Remark", "备注"}},
                    {{QStringLiteral("充值金额"), QStringLiteral("Amount")}}, parent)
{
    setObjectName(QStringLiteral("FrmACardAdd"));
}

std::unique_ptr<TCardBillDialog> TFrmACardAdd::billDialog()
{
    return std::make_unique<TFrmACardAddEdit>(this);
}

void TFrmACardAdd::removeBill(Transaction &tx, qlonglong id)
{
    // The shop goes along to the service as well, next to the check the list makes on the
    // displayed row.
    RechargeService(AccountDatabase()).remove(tx, id, shop());
}

// ------------------------------------------------------ card bill dialogs

TCardBillDialog::TCardBillDialog(const QString &caption, const QString &table, const QString &ticketFile, QWidget *parent)
    : TFrmABase(parent), m_table(table), m_ticketFile(ticketFile)
{
    setWindowTitle(caption);
    pnlleft()->hide();
}

void TCardBillDialog::addTicketAndButtons(QFormLayout *form, QVBoxLayout *layout)
{
    // Must be called from the derived constructor after its own fields, so the ticket box ends up
    // as the form's last row. It also creates m_print, which printStored uses. The template is
    // looked for once, so one added later counts from the next opening of the dialog.
    m_print = ticketBox(client(), CardTicket(m_ticketFile));
    form->addRow(m_print);
    auto *row = new QHBoxLayout;
    connect(dialogButton(row, client(), QStringLiteral("保存增加"), QStringLiteral("BtnSaveAdd")), &QPushButton::clicked, this,
            [this] { SaveAddClick(); });
    connect(dialogButton(row, client(), QStringLiteral(" 取消退出"), QStringLiteral("BtnCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(dialogButton(row, client(), QStringLiteral("保存退出"), QStringLiteral("BtnSaveExit")), &QPushButton::clicked, this,
            [this] { SaveExitClick(); });
    QPushButton *design = dialogButton(row, client(), QStringLiteral("报表设计"), QStringLiteral("BtnDesign"));
    design->setEnabled(CardTicket(m_ticketFile).available());
    connect(design, &QPushButton::clicked, this, [this] { CardTicket(m_ticketFile).design(this); });
    layout->addLayout(row);
}

void TCardBillDialog::printStored(qlonglong id)
{
    // The enabled test matters because a box without a template may still be ticked by code. The
    // row is read back by its ID, so the ticket shows what was stored and not what the edits hold.
    if (m_print->isChecked() && m_print->isEnabled())
        printSavedRow(this, m_table, id, m_ticketFile);
}

bool TCardBillDialog::SaveAddClick()
{
    if (!save(true))
        return false;
    // For a stored bill there is no next one to enter, so the dialog closes as with 保存退出. A new
    // bill keeps m_storedId at -1, and the emptied dialog waits for the next card number.
    if (m_storedId >= 0) {
        accept();
        return true;
    }
    startNew();
    m_cardNo->setFocus();
    return true;
}

bool TCardBillDialog::SaveExitClick()
{
    if (!save(false))
        return false;
    accept();
    return true;
}

// ------------------------------------------------------- recharge dialog

TFrmACardAddEdit::TFrmACardAddEdit(QWidget *parent)
    : TCardBillDialog(QStringLiteral("会员卡充值"), QStringLiteral("t_CardAdd"), kRechargeTicket, parent)
{
    setObjectName(QStringLiteral("FrmACardAddEdit"));
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    // The form joins the layout before any field is added, so the fields get the dialog's client
    // area as parent straight away.
    layout->addLayout(form);
    m_cardNo = formEdit(form, QStringLiteral("会员卡号"), QStringLiteral("EdtCardNo"));
    m_name = formEdit(form, QStringLiteral("持卡人"), QStringLiteral("EdtCName"), true);
    m_balance = formEdit(form, QStringLiteral("原卡余"), QStringLiteral("EdtBalance"), true);
    m_type = formEdit(form, QStringLiteral("卡类型"), QStringLiteral("EdtCardType"), true);
    m_amount = formEdit(form, QStringLiteral("本次充值"), QStringLiteral("EdtAmount"));
    m_remark = formEdit(form, QStringLiteral("备注"), QStringLiteral("EdtRemark"));
    m_billDate = formDate(form, QStringLiteral("充值日期"), QStringLiteral("DtpBillDate"));
    m_isAdd = new QCheckBox(QStringLiteral("充值后增加卡类型的所有赠送项目"), client());
    m_isAdd->setObjectName(QStringLiteral("ChkAdd"));
    form->addRow(m_isAdd);
    // The kind comes from the card; the boxes show it.
    m_time = new QCheckBox(QStringLiteral("次数卡"), client());
    m_dateCard = new QCheckBox(QStringLiteral("期限卡"), client());
    m_time->setEnabled(false);
    m_dateCard->setEnabled(false);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(m_time);
    kinds->addWidget(m_dateCard);
    form->addRow(kinds);
    m_begin = formDate(form, QStringLiteral("开始日期"), QStringLiteral("DtpBegin"));
    m_end = formDate(form, QStringLiteral("结束日期"), QStringLiteral("DtpEnd"));
    addTicketAndButtons(form, layout);
    // Connected after the fields exist, since CardNoExit fills most of them. editingFinished comes
    // from the user leaving the field or pressing Enter, not from setText, so filling the number
    // in code does not start a lookup.
    connect(m_cardNo, &QLineEdit::editingFinished, this, [this] { CardNoExit(); });
    startNew();
}

void TFrmACardAddEdit::startNew()
{
    // Runs at the end of the constructor and again after 保存增加, so it needs all fields to exist
    // already.
    for (QLineEdit *e : {m_cardNo, m_name, m_balance, m_type, m_amount, m_remark})
        e->clear();
    m_billDate->setDate(Clock::today());
    m_isAdd->setChecked(false);
    m_time->setChecked(false);
    m_dateCard->setChecked(false);
}

void TFrmACardAddEdit::openStored(qlonglong id)
{
    // Set before anything is loaded: from here on CardNoExit returns early and save writes only
    // the remark.
    m_storedId = id;
    SqlQuery q(AccountDatabase(), QStringLiteral("SELECT CardNo, CName, Balance, CardType, Amount, Remark, BillDate, IsAdd, "
                                                 "IsTimeCard, IsDateCard FROM t_CardAdd WHERE ID = ?"));
    // Has to be set before exec. It asks the driver for exact decimal text, so an amount does not
    // pass through a floating-point number on its way to Money.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({id});
    if (!q.next())
        return;
    // The numbers follow the column order of the SELECT above, from 0 for CardNo to 9 for
    // IsDateCard. Adding or moving a column there means renumbering here.
    m_cardNo->setText(q.value(0).toString());
    m_name->setText(q.value(1).toString());
    m_balance->setText(moneyText(Money::fromVariant(q.value(2))));
    m_type->setText(q.value(3).toString());
    m_amount->setText(moneyText(Money::fromVariant(q.value(4))));
    m_remark->setText(q.value(5).toString());
    m_billDate->setDate(dateTimeOf(q.value(6)).date());
    m_isAdd->setChecked(q.value(7).toInt() != 0);
    m_time->setChecked(q.value(8).toInt() != 0);
    m_dateCard->setChecked(q.value(9).toInt() != 0);
    // Only 备注 may change: nothing is applied twice.
    for (QWidget *w : std::initializer_list<QWidget *>{m_cardNo, m_amount, m_billDate, m_isAdd, m_begin, m_end})
        w->setEnabled(false);
}

void TFrmACardAddEdit::CardNoExit()
{
    if (m_storedId >= 0)
        return;
    RechargeCard card;
    try {
        // An unknown card empties the number, which save later refuses as missing. A database
        // error keeps the number so the user can try again.
        if (!RechargeService(AccountDatabase()).card(m_cardNo->text(), &card)) {
            m_cardNo->clear();
            return;
        }
    } catch (const std::exception &e) {
        showDataError(e);
        return;
    }
    m_name->setText(card.name);
    m_balance->setText(moneyText(card.balance));
    m_type->setText(card.type);
    m_time->setChecked(card.timeCard);
    m_dateCard->setChecked(card.dateCard);
    // A date edit cannot show an empty date, so a card without a start or end date gets today as a
    // starting value.
    m_begin->setDate(card.beginDate.isValid() ? card.beginDate : Clock::today());
    m_end->setDate(card.endDate.isValid() ? card.endDate : Clock::today());
    // For a date card with a known type the new end date counts from today, not from the card's
    // old end: with 12 months it is the same day next year. addMonths stays inside the month, so
    // 31 January plus one month gives the last day of February.
    if (card.dateCard && card.typeFound)
        m_end->setDate(Clock::today().addMonths(card.typeMonths));
    // The type's amount and the ticked box are proposals; both can still be changed before saving.
    m_amount->setText(moneyText(card.typeAmount));
    m_isAdd->setChecked(true);
    m_amount->setFocus();
}

bool TFrmACardAddEdit::save(bool andNext)
{
    // A stored bill takes this short path before the checks below, since its amount and card are
    // fixed and only the remark is written.
    if (m_storedId >= 0)
        return inUnit([&](Transaction &tx) { RechargeService(AccountDatabase()).changeRemark(tx, m_storedId, m_remark->text()); });
    if (m_cardNo->text().trimmed().isEmpty() || m_amount->text().trimmed().isEmpty()) {
        info(QStringLiteral("卡号和充值金额不能为空!"));
        return false;
    }
    QString why;
    // Parsing gives no value for text that is not an acceptable amount, and the reason it fills in
    // is shown. Nothing has been written at that point.
    const auto amount = Money::parse(m_amount->text().trimmed(), &why);
    if (!amount) {
        info(why);
        return false;
    }
    RechargeEntry e;
    e.cardNo = m_cardNo->text();
    e.amount = *amount;
    e.remark = m_remark->text();
    e.billDate = m_billDate->date();
    e.isAdd = m_isAdd->isChecked();
    e.beginDate = m_begin->date();
    e.endDate = m_end->date();
    // True for 保存增加 and false for 保存退出, so the button pressed decides more than whether the dialog
    // stays open: it also tells the service whether to write the dates.
    e.writesDates = andNext;
    e.shopNo = shop();
    qlonglong saved = -1;
    // The new ID leaves the unit through this variable. The ticket is printed after the commit, so
    // a refused recharge never produces one.
    if (!inUnit([&](Transaction &tx) { saved = RechargeService(AccountDatabase()).save(tx, e); }))
        return false;
    printStored(saved);
    return true;
}

// ------------------------------------------------------------ catalogue

namespace {

// The order is fixed: giftOf and showCurrent address the fields by position, with 0 as the code, 2
// and 3 as the amounts and 4 as the remark. The captions below must stay in step.
const QStringList kGiftFields = {QStringLiteral("SItemCode"), QStringLiteral("SItemName"), QStringLiteral("DecVal"),
                                 QStringLiteral("Price"), QStringLiteral("Remark")};
const QStringList kGiftCaptions = {QStringLiteral("赠送编码"), QStringLiteral("赠送名称"), QStringLiteral("积分值"),
                                   QStringLiteral("价值"), QStringLiteral("备注")};

// The gift in the edits (in kGiftFields order); false after a message.
bool giftOf(const QList<QLineEdit *> &edits, GiftItem *out)
{
    GiftItem g;
    g.code = edits[0]->text();
    g.name = edits[1]->text();
    // Positions 2 and 3 are the points and the price. An empty text counts as zero, while other
    // text has to parse: an empty 积分值 gives 0, and abc stops with a message.
    for (int i : {2, 3}) {
        QString why;
        const QString t = edits[i]->text().trimmed();
        const auto m = t.isEmpty() ? std::optional<Money>(Money()) : Money::parse(t, &why);
        if (!m) {
            info(why);
            return false;
        }
        (i == 2 ? g.points : g.price) = *m;
    }
    // The result is handed out only after both amounts have passed, so on false the caller's gift
    // is unchanged.
    g.remark = edits[4]->text();
    *out = g;
    return true;
}

} // namespace

TFrmACardZsItem::TFrmACardZsItem(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmACardZsItem"));
    setWindowTitle(QStringLiteral("赠送礼品设置"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> cols;
    for (int i = 0; i < kGiftFields.size(); ++i)
        cols << GridColumnDef{kGiftFields[i], kGiftCaptions[i]};
    TQZDBGrid *grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, cols);
    grid->OnDblClick = [this](QObject *) { BtnEditClick(); };
    grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    layout->addWidget(grid, 1);
    auto *tabs = new QTabWidget(body());
    auto *page = new QWidget(tabs);
    auto *form = new QFormLayout(page);
    for (int i = 0; i < kGiftFields.size(); ++i) {
        // The edits are appended in the order of kGiftFields, which giftOf relies on when it reads
        // them back.
        m_page << formEdit(form, kGiftCaptions[i], QStringLiteral("edt") + kGiftFields[i]);
        // textEdited reports typing but not setText, so showing another row through showCurrent
        // does not count as a change to be stored.
        connect(m_page.last(), &QLineEdit::textEdited, this, [this] { m_pageChanged = true; });
    }
    tabs->addTab(page, QStringLiteral("赠送项目编辑"));
    layout->addWidget(tabs);
    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { BtnSaveClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnPrintClick(); });
    // Moving to another row stores the page's change of the row it showed.
    m_query->AfterScroll = [this](TDataSet *) {
        // The query already stands on the new row here, so the row that was edited is known only
        // through m_shownId, while the edits still hold its text. showCurrent must come last,
        // because it replaces both.
        if (m_pageChanged && m_shownId >= 0) {
            const qlonglong changed = m_shownId;
            const QVariant now = m_query->FindField(QStringLiteral("ID"))->Value();
            GiftItem g;
            // Cleared before the write so that a further scroll cannot store the same change
            // twice. A change that is refused is not kept: its message appears and the page then
            // shows the new row.
            m_pageChanged = false;
            if (giftOf(m_page, &g) && inUnit([&](Transaction &tx) { GiftCatalogue(AccountDatabase()).save(tx, g, changed); }))
                QTimer::singleShot(0, this, [this, now] {
                    // Reopening the query inside its own scroll hook would disturb the move in
                    // progress, so it waits for the next pass of the event loop. The new row's ID
                    // was noted beforehand and is used to return there, since the reread order may
                    // differ.
                    m_query->Requery();
                    m_query->Locate(QStringLiteral("ID"), now);
                    showCurrent();
                });
        }
        showCurrent();
    };
}

void TFrmACardZsItem::FormShow()
{
    // The first showing loads the rows and the grid layout; later showings leave the list and its
    // position alone.
    if (!m_loaded) {
        m_loaded = true;
        requery();
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmACardZsItem::requery()
{
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM t_CardZsItem ORDER BY SItemCode"), {}});
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Runs after a failure too: with no open query showCurrent empties the page instead of leaving
    // an old row's values in it.
    showCurrent();
}

void TFrmACardZsItem::showCurrent()
{
    const bool row = m_query->Active() && !m_query->IsEmpty();
    // -1 means that no row is shown, which also keeps the scroll hook from storing anything.
    // Resetting the change mark here makes the page count as unedited from now on.
    m_shownId = row ? m_query->FindField(QStringLiteral("ID"))->Value().toLongLong() : -1;
    m_pageChanged = false;
    for (int i = 0; i < kGiftFields.size(); ++i) {
        TField *f = row ? m_query->FindField(kGiftFields[i]) : nullptr;
        m_page[i]->setText(!f ? QString() : i == 2 || i == 3 ? moneyText(Money::fromVariant(f->Value())) : f->AsString());
    }
}

void TFrmACardZsItem::BtnAddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmACardZsItemEdit dialog(this);
    dialog.exec();
    // The dialog can add several gifts before it closes, so the list is read again however it was
    // closed.
    requery();
}

void TFrmACardZsItem::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    // Editing happens in the page below the grid, so 修改 only moves the focus to the code. The
    // change is stored by 保存 or by moving to another row.
    m_page[0]->setFocus();
}

bool TFrmACardZsItem::BtnSaveClick()
{
    if (!m_query->Active() || m_query->IsEmpty())
        return false;
    const qlonglong id = m_query->FindField(QStringLiteral("ID"))->Value().toLongLong();
    GiftItem g;
    if (!giftOf(m_page, &g))
        return false;
    if (!inUnit([&](Transaction &tx) { GiftCatalogue(AccountDatabase()).save(tx, g, id); }))
        return false;
    m_query->Requery();
    // The rows are sorted by code, so a changed code can move the gift to another place. Locating
    // it by ID keeps the saved gift current, and showCurrent then shows it as stored.
    m_query->Locate(QStringLiteral("ID"), id);
    showCurrent();
    return true;
}

void TFrmACardZsItem::BtnDeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")) || !m_query->Active() || m_query->IsEmpty())
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    const qlonglong id = m_query->FindField(QStringLiteral("ID"))->Value().toLongLong();
    // The ID is read before the unit starts and bound as a value. The list is read again only if
    // the delete was committed.
    if (inUnit([&](Transaction &tx) { tx.database().exec(QStringLiteral("DELETE FROM t_CardZsItem WHERE ID = ?"), {id}); }))
        requery();
}

void TFrmACardZsItem::BtnPrintClick()
{
    PrintReport(windowTitle(), m_query);
}

bool TFrmACardZsItem::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        BtnAddClick();
        // True marks the key as handled; other keys go on to the base window.
        return true;
    case Qt::Key_F3:
        BtnEditClick();
        return true;
    default:
        return TFrmABusinessBase::FormKeyDown(event);
    }
}

TFrmACardZsItemEdit::TFrmACardZsItemEdit(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmACardZsItemEdit"));
    setWindowTitle(QStringLiteral("录入赠送礼品"));
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    for (int i = 0; i < kGiftFields.size(); ++i)
        m_edits << formEdit(form, kGiftCaptions[i], QStringLiteral("edt") + kGiftFields[i]);
    layout->addLayout(form);
    auto *row = new QHBoxLayout;
    connect(dialogButton(row, client(), QStringLiteral("保存增加(&S)"), QStringLiteral("BtnSaveAdd")), &QPushButton::clicked,
            this, [this] { SaveAddClick(); });
    connect(dialogButton(row, client(), QStringLiteral("保存退出(&E)"), QStringLiteral("BtnSaveExit")), &QPushButton::clicked,
            this, [this] { SaveExitClick(); });
    connect(dialogButton(row, client(), QStringLiteral("取消退出(&C)"), QStringLiteral("BtnCancel")), &QPushButton::clicked,
            this, &QDialog::reject);
    layout->addLayout(row);
}

bool TFrmACardZsItemEdit::CheckGiftCode()
{
    try {
        // isTaken is asked before the gift is built, so a duplicate code is reported ahead of a
        // bad amount. If the lookup itself fails, the answer is false as well and nothing is
        // saved.
        if (GiftCatalogue(AccountDatabase()).isTaken(m_edits[0]->text())) {
            info(QStringLiteral("此项目已经存在,请重新更改!"));
            return false;
        }
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    return true;
}

bool TFrmACardZsItemEdit::save()
{
    GiftItem g;
    if (!CheckGiftCode() || !giftOf(m_edits, &g))
        return false;
    // No ID is passed, because this dialog enters new gifts; the catalogue page passes the ID of
    // the row it changes.
    return inUnit([&](Transaction &tx) { GiftCatalogue(AccountDatabase()).save(tx, g); });
}

bool TFrmACardZsItemEdit::SaveAddClick()
{
    if (!save())
        return false;
    // The dialog stays open for the next gift. After a failed save the edits keep their text so
    // that it can be corrected.
    for (QLineEdit *e : m_edits)
        e->clear();
    m_edits[0]->setFocus();
    return true;
}

bool TFrmACardZsItemEdit::SaveExitClick()
{
    if (!save())
        return false;
    accept();
    return true;
}

// ------------------------------------------------------------ pick list

TFrmaSelectZsItem::TFrmaSelectZsItem(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmaSelectZsItem"));
    setWindowTitle(QStringLiteral("选择赠送项目"));
    pnlleft()->hide();
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    m_text = formEdit(form, QStringLiteral("赠送项目"), QStringLiteral("EdtText"));
    layout->addLayout(form);
    TQZDBGrid *grid = makeDataGrid(client(), QStringLiteral("dbgSelect"), m_source,
                                   {{QStringLiteral("SItemCode"), QStringLiteral("赠送编码")},
                                    {QStringLiteral("SItemName"), QStringLiteral("赠送名称")},
                                    {QStringLiteral("DecVal"), QStringLiteral("积分值")},
                                    {QStringLiteral("Remark"), QStringLiteral("说明")}});
    grid->OnDblClick = [this](QObject *) { pick(); };
    grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    layout->addWidget(grid, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    connect(dialogButton(row, client(), QStringLiteral("关闭(Esc)"), QStringLiteral("BtnClose")), &QPushButton::clicked, this,
            &QDialog::reject);
    layout->addLayout(row);
    // Each change of the text runs the query again, so the grid narrows while the user types.
    connect(m_text, &QLineEdit::textChanged, this, [this] { search(); });
}

void TFrmaSelectZsItem::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    loadGridLayouts(this, windowTitle());
    // The first search waits until the dialog is shown because Mode is set by the caller after
    // construction; in the constructor it would run with the wrong one.
    search();
}

void TFrmaSelectZsItem::search()
{
    try {
        // pickQuery returns the SQL together with its values, and the two must be passed on as a
        // pair.
        const GiftCatalogue::Pick p = GiftCatalogue::pickQuery(AccountDatabase(), Mode, m_text->text());
        openStatement(*m_query, {p.sql, p.values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmaSelectZsItem::pick()
{
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    if (TargetDataSet) {
        // Starts a new row unless the target is already being edited, in which case that row is
        // filled. The row is not posted here; that is left to the caller.
        if (!isEditState(TargetDataSet->State()))
            TargetDataSet->Append();
        for (const char *name : {"SItemCode", "SItemName", "DecVal"}) {
            TField *to = TargetDataSet->FindField(QString::fromLatin1(name));
            TField *from = m_query->FindField(QString::fromLatin1(name));
            // A field missing on either side is skipped, so a target needs only the fields it is
            // interested in. Without a target the dialog just closes.
            if (to && from)
                to->setValue(from->Value());
        }
    }
    saveGridLayouts(this, windowTitle());
    accept();
}

bool TFrmaSelectZsItem::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F12) {
        search();
        return true;
    }
    // Enter in the search field does not pick, so a user who finishes typing there does not take
    // the first row by accident. With the focus elsewhere Enter picks the current row.
    if (isEnterKey(event) && !m_text->hasFocus()) {
        pick();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

void SelectGiftItem(TDataSet *target, int mode, QWidget *owner)
{
    // Returns after the dialog is closed. A cancelled choice leaves the target untouched, which is
    // how the caller can tell it from a pick.
    TFrmaSelectZsItem dialog(owner);
    dialog.Mode = mode;
    dialog.TargetDataSet = target;
    dialog.exec();
}

// --------------------------------------------------------- points bills

TFrmACardZs::TFrmACardZs(QWidget *parent)
    : TCardBillList(QStringLiteral("积分换礼"), QStringLiteral("t_CardZs"), QStringLiteral("CardZs"),
                    {{"BillDate", "日期"}, {"CardNo", "会员卡号"}, {"CName", "持卡人"}, {"CardType", "卡类型"},
                     {"Addval", "积分值"}, {"DecVal", "扣减积分"}, {"SItemCode", "赠送项目"}, {"SItemName", "项目名称"},
                     {"ZsType", "赠送类型"}, {"Tel", "电话"}, {"Addr", "地址"}, {"ShopNo", "店号"}, {"Remark", "备注"}},
                    {{QStringLiteral("扣减积分"), QStringLiteral("DecVal")}}, parent)
{
    setObjectName(QStringLiteral("FrmACardZs"));
}

std::unique_ptr<TCardBillDialog> TFrmACardZs::billDialog()
{
    return std::make_unique<TFrmACardZsEdit>(this);
}

void TFrmACardZs::removeBill(Transaction &tx, qlonglong id)
{
    // Goes through the points service and not through a plain delete, since taking a bill back
    // also concerns the points on the card.
    PointsGiftService(AccountDatabase()).remove(tx, id, shop());
}

TFrmACardZsEdit::TFrmACardZsEdit(QWidget *parent)
    : TCardBillDialog(QStringLiteral("积分送礼"), QStringLiteral("t_CardZs"), kGiftTicket, parent)
{
    setObjectName(QStringLiteral("FrmACardZsEdit"));
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_cardNo = formEdit(form, QStringLiteral("会员卡号"), QStringLiteral("EdtCardNo"));
    auto *cardPick = new QPushButton(QStringLiteral("..."), client());
    cardPick->setObjectName(QStringLiteral("BtnCardNo"));
    cardPick->setAutoDefault(false);
    form->addRow(QString(), cardPick);
    connect(cardPick, &QPushButton::clicked, this, [this] { PickCardNo(); });
    m_name = formEdit(form, QStringLiteral("持卡人"), QStringLiteral("EdtCName"), true);
    m_points = formEdit(form, QStringLiteral("卡积分"), QStringLiteral("EdtAddval"), true);
    m_type = formEdit(form, QStringLiteral("卡类型"), QStringLiteral("EdtCardType"), true);
    m_tel = formEdit(form, QStringLiteral("电话"), QStringLiteral("EdtTel"), true);
    m_addr = formEdit(form, QStringLiteral("地址"), QStringLiteral("EdtAddr"), true);
    m_billDate = formDate(form, QStringLiteral("日期"), QStringLiteral("DtpBillDate"));
    // Radio buttons with the same parent exclude each other in Qt, so ticking one clears the other
    // and no button group is needed.
    m_service = new QRadioButton(QStringLiteral("赠送美容项目"), client());
    m_gift = new QRadioButton(QStringLiteral("赠送礼品"), client());
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(m_service);
    kinds->addWidget(m_gift);
    form->addRow(kinds);
    m_code = formEdit(form, QStringLiteral("赠送编码"), QStringLiteral("EdtSItemCode"));
    auto *pickButton = new QPushButton(QStringLiteral("..."), client());
    pickButton->setObjectName(QStringLiteral("BtnPick"));
    pickButton->setAutoDefault(false);
    form->addRow(QString(), pickButton);
    m_itemName = formEdit(form, QStringLiteral("赠送名称"), QStringLiteral("EdtSItemName"), true);
    // Code name and points are read-only results of the pick button, while the code itself can be
    // typed.
    m_decVal = formEdit(form, QStringLiteral("扣减积分"), QStringLiteral("EdtDecVal"), true);
    m_remark = formEdit(form, QStringLiteral("备注"), QStringLiteral("EdtRemark"));
    addTicketAndButtons(form, layout);
    connect(pickButton, &QPushButton::clicked, this, [this] { PickClick(); });
    connect(m_cardNo, &QLineEdit::editingFinished, this, [this] { CardNoExit(); });
    startNew();
}

void TFrmACardZsEdit::startNew()
{
    for (QLineEdit *e : {m_cardNo, m_name, m_points, m_type, m_tel, m_addr, m_code, m_itemName, m_decVal, m_remark})
        e->clear();
    m_billDate->setDate(Clock::today());
    // 赠送美容项目 is the starting choice for each new bill, and it also decides which list the pick
    // button opens.
    m_service->setChecked(true);
}

void TFrmACardZsEdit::openStored(qlonglong id)
{
    m_storedId = id;
    SqlQuery q(AccountDatabase(), QStringLiteral("SELECT CardNo, CName, Addval, CardType, Tel, Addr, SItemCode, SItemName, DecVal, "
                                                 "Remark, BillDate, ZsType FROM t_CardZs WHERE ID = ?"));
    // Set before exec so that points arrive as exact decimal text and not as a floating-point
    // number.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({id});
    if (!q.next())
        return;
    // The order equals the first ten columns of the SELECT. Positions 2 and 8, Addval and DecVal,
    // are amounts and get two decimals; the others are shown as text. Columns 10 and 11 are the
    // date and the kind handled below.
    const QList<QLineEdit *> edits{m_cardNo, m_name, m_points, m_type, m_tel, m_addr, m_code, m_itemName, m_decVal, m_remark};
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(i == 2 || i == 8 ? moneyText(Money::fromVariant(q.value(i))) : q.value(i).toString());
    m_billDate->setDate(dateTimeOf(q.value(10)).date());
    (q.value(11).toString() == QStringLiteral("赠送礼品") ? m_gift : m_service)->setChecked(true);
    // Only 备注 may change: nothing is applied twice.
    for (QWidget *w : std::initializer_list<QWidget *>{m_cardNo, m_code, m_billDate, m_service, m_gift})
        w->setEnabled(false);
}

void TFrmACardZsEdit::CardNoExit()
{
    if (m_storedId >= 0)
        return;
    try {
        // The comparison is built by the database dialect because its form differs between
        // databases; the trimmed number is bound to it.
        SqlQuery q(AccountDatabase(), QStringLiteral("SELECT CName, CardType, Tel, Addr, AddVal FROM t_Card WHERE ")
                                          + AccountDatabase().dialect().equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")));
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({m_cardNo->text().trimmed()});
        if (!q.next()) {
            // An empty number is refused by save, so a bill cannot be stored for a card that was
            // not found here.
            m_cardNo->clear();
            return;
        }
        m_name->setText(q.value(0).toString());
        m_type->setText(q.value(1).toString());
        m_tel->setText(q.value(2).toString());
        m_addr->setText(q.value(3).toString());
        m_points->setText(moneyText(Money::fromVariant(q.value(4))));
        m_code->setFocus();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmACardZsEdit::PickCardNo()
{
    if (m_storedId >= 0)
        return;
    TQzMemTable pick;
    pick.FieldDefs().Add(QStringLiteral("CardNo"), TFieldType::ftString, 30);
    pick.CreateTable();
    pick.Open();
    // A row in memory gives the lookup a field to write its choice into. It is never posted; the
    // value is read straight from the row being edited, and an empty one means nothing was chosen.
    pick.Append();
    ShowFieldLookup(pick.FindField(QStringLiteral("CardNo")));
    const QString no = pick.FindField(QStringLiteral("CardNo"))->AsString().trimmed();
    if (no.isEmpty())
        return;
    m_cardNo->setText(no);
    // Setting the text does not emit editingFinished, so the card's name, points and other data
    // have to be loaded by this call.
    CardNoExit();
}

void TFrmACardZsEdit::PickClick()
{
    if (m_storedId >= 0)
        return;
    TQzMemTable pick;
    pick.FieldDefs().Add(QStringLiteral("SItemCode"), TFieldType::ftString, 30);
    pick.FieldDefs().Add(QStringLiteral("SItemName"), TFieldType::ftString, 100);
    pick.FieldDefs().Add(QStringLiteral("DecVal"), TFieldType::ftString, 30);
    pick.CreateTable();
    pick.Open();
    // Mode 1 goes with 赠送美容项目 and 2 with 赠送礼品, so the kind should be chosen before picking.
    SelectGiftItem(&pick, m_service->isChecked() ? 1 : 2, this);
    // The pick leaves its row unposted. Posting it makes it count, and a table still empty
    // afterwards means the dialog was cancelled, which keeps the code already entered.
    if (isEditState(pick.State()))
        pick.Post();
    if (pick.IsEmpty())
        return;
    pick.First();
    m_code->setText(pick.FindField(QStringLiteral("SItemCode"))->AsString());
    m_itemName->setText(pick.FindField(QStringLiteral("SItemName"))->AsString());
    m_decVal->setText(moneyText(Money::fromVariant(pick.FindField(QStringLiteral("DecVal"))->Value())));
}

// The parameter is unnamed because both save buttons store a points bill in the same way.
bool TFrmACardZsEdit::save(bool)
{
    if (m_storedId >= 0)
        return inUnit([&](Transaction &tx) { PointsGiftService(AccountDatabase()).changeRemark(tx, m_storedId, m_remark->text()); });
    if (m_cardNo->text().trimmed().isEmpty() || m_code->text().trimmed().isEmpty()) {
        info(QStringLiteral("卡号和赠送项目不能为空!"));
        return false;
    }
    QString why;
    const QString dec = m_decVal->text().trimmed();
    // Empty points count as zero instead of being refused; other text has to parse, and the reason
    // is shown if it does not.
    const auto points = dec.isEmpty() ? std::optional<Money>(Money()) : Money::parse(dec, &why);
    if (!points) {
        info(why);
        return false;
    }
    GiftBill b;
    b.cardNo = m_cardNo->text();
    b.itemCode = m_code->text();
    b.itemName = m_itemName->text();
    b.points = *points;
    b.serviceGift = m_service->isChecked();
    b.remark = m_remark->text();
    b.billDate = m_billDate->date();
    b.shopNo = shop();
    qlonglong saved = -1;
    if (!inUnit([&](Transaction &tx) { saved = PointsGiftService(AccountDatabase()).save(tx, b); }))
        return false;
    // Printed after the commit and from the stored row, so a refused bill yields no ticket.
    printStored(saved);
    return true;
}

} // namespace qz
