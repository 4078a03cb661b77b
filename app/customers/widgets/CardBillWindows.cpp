/*
 * A list of bills booked on cards and the dialog that enters a new one or reopens a stored one,
 * with the parts that differ between kinds of bill left to derived classes. The list shows the
 * dialog modally and reads its rows again once it closes. The dialog's two save buttons both run
 * the virtual save, and a derived save can call printStored for the row it has just written. A
 * derived dialog must call addTicketAndButtons and set m_cardNo while it is being built, because
 * the shared code here uses the ticket box and that field afterwards.
 */
#include "app/customers/widgets/CardBillWindows.h"

#include "app/customers/widgets/CardTicket.h"
#include "app/customers/widgets/CardWindowSupport.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

using namespace cardwindows;

namespace {

// 打印小票 and 报表设计 wait for the ticket's template.
QCheckBox *ticketBox(QWidget *parent, const CardTicket &ticket)
{
    auto *box = new QCheckBox(QStringLiteral("打印小票"), parent);
    box->setObjectName(QStringLiteral("ChkPrint"));
    box->setEnabled(ticket.available());
    return box;
}

// Prints the saved row of `table` on its ticket.
void printSavedRow(QObject *owner, const QString &table, qlonglong id, const QString &ticketFile)
{
    // The table name is put into the SQL text because a table cannot be a bound value; the ID is
    // bound. An exception here ends in a message and leaves the stored row as it is, since nothing
    // is written.
    TQZADOQuery *row = makeAccountQuery(owner);
    try {
        openStatement(*row, {QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(table), {id}});
        CardTicket(ticketFile).print(row);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Reached after success and after a caught exception alike, so printing many tickets from one
    // open dialog does not pile up queries.
    delete row;
}

} // namespace

TCardBillList::TCardBillList(const QString &caption, const QString &table, const QString &findPage,
                             const QList<GridColumnDef> &columns, const QList<Total> &totals, QWidget *parent)
    : TDateListWindow(caption, table, findPage, columns, totals, parent)
{
    // 修改 has no button in this constructor; F3 is what reaches BtnEditClick here.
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
    return CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
}

void TCardBillList::showBill(qlonglong id)
{
    const std::unique_ptr<TCardBillDialog> dialog = billDialog();
    // 0 means a new bill: openStored is skipped and the dialog stays as its constructor left it.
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
    // A row without a shop number passes, so it can be deleted from any shop. The current shop
    // number is trimmed for the comparison; the row's is taken as current() gives it.
    if (!rowShop.isEmpty() && rowShop != shop().trimmed()) {
        info(QStringLiteral("非本店数据,不能删除"));
        return;
    }
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    const qlonglong row = id->Value().toLongLong();
    // Refused or not, the list shows the bills as stored now (one deleted
    // at another counter meanwhile is gone from it).
    inUnit([&](Transaction &tx) { removeBill(tx, row); });
    requery();
}

void TCardBillList::BtnPrintClick()
{
    PrintReport(windowTitle(), QryMain());
}

TCardBillDialog::TCardBillDialog(const QString &caption, const QString &table, const QString &ticketFile, QWidget *parent)
    : TFrmABase(parent), m_table(table), m_ticketFile(ticketFile)
{
    setWindowTitle(caption);
    pnlleft()->hide();
}

void TCardBillDialog::addTicketAndButtons(QFormLayout *form, QVBoxLayout *layout)
{
    // The template file is looked for once, while the dialog is built. A template that appears
    // later enables this box and 报表设计 the next time the dialog is opened.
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
    // A box disabled for want of a template prints nothing, even if it was ticked by code.
    if (m_print->isChecked() && m_print->isEnabled())
        printSavedRow(this, m_table, id, m_ticketFile);
}

bool TCardBillDialog::SaveAddClick()
{
    if (!save(true))
        return false;
    // A stored bill has no next one to enter, so 保存增加 closes the dialog for it just as 保存退出 does.
    // A new bill keeps m_storedId at -1 and goes on to startNew.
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

} // namespace qz
