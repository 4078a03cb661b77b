/*
 * Lists card recharge bills and edits a single one in a dialog. For a new bill, leaving the card
 * number box looks the card up and fills in the other boxes; save then checks the input, hands a
 * RechargeEntry to RechargeService inside a transaction and prints the result. openStored loads a
 * saved bill and sets m_storedId, and from then on the card lookup does nothing and save writes
 * the remark alone.
 */
#include "app/customers/widgets/RechargeWindows.h"

#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/widgets/CardWindowSupport.h"
#include "app/documents/DocumentRecord.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Money.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

using namespace cardwindows;

namespace {

const QString kRechargeTicket = QStringLiteral("CardAddRpt.qzr");

} // namespace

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
    // The caller owns the dialog through the unique_ptr although the list is its Qt parent:
    // deleting a child takes it off its parent's list, so it is not deleted twice.
    return std::make_unique<TFrmACardAddEdit>(this);
}

void TFrmACardAdd::removeBill(Transaction &tx, qlonglong id)
{
    // The removal works inside the caller's transaction and so stands or falls with it.
    RechargeService(AccountDatabase()).remove(tx, id, shop());
}

TFrmACardAddEdit::TFrmACardAddEdit(QWidget *parent)
    : TCardBillDialog(QStringLiteral("会员卡充值"), QStringLiteral("t_CardAdd"), kRechargeTicket, parent)
{
    setObjectName(QStringLiteral("FrmACardAddEdit"));
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_cardNo = formEdit(form, QStringLiteral("会员卡号"), QStringLiteral("EdtCardNo"));
    // 持卡人, 原卡余 and 卡类型 are filled from the card or the stored bill for display; save does not read
    // them back.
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
    connect(m_cardNo, &QLineEdit::editingFinished, this, [this] { CardNoExit(); });
    // Must stay last: startNew writes to the widgets, whose pointers are not set until the lines
    // above have run. Called from a constructor, the virtual call reaches this class's own
    // version.
    startNew();
}

void TFrmACardAddEdit::startNew()
{
    for (QLineEdit *e : {m_cardNo, m_name, m_balance, m_type, m_amount, m_remark})
        e->clear();
    // 开始日期 and 结束日期 are left alone here; CardNoExit sets them from the next card.
    m_billDate->setDate(Clock::today());
    m_isAdd->setChecked(false);
    m_time->setChecked(false);
    m_dateCard->setChecked(false);
}

void TFrmACardAddEdit::openStored(qlonglong id)
{
    // Set before the boxes are filled, because save and CardNoExit take a value of 0 or more to
    // mean a stored bill.
    m_storedId = id;
    SqlQuery q(AccountDatabase(), QStringLiteral("SELECT CardNo, CName, Balance, CardType, Amount, Remark, BillDate, IsAdd, "
                                                 "IsTimeCard, IsDateCard FROM t_CardAdd WHERE ID = ?"));
    // Asked for before exec, so that decimal columns are fetched at full precision and the amounts
    // are not rounded through a double on their way to Money.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({id});
    if (!q.next())
        return;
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
    // Looking the card up here would replace the stored bill's figures with the card's present
    // ones.
    if (m_storedId >= 0)
        return;
    RechargeCard card;
    try {
        // A false result empties the number box and leaves the other boxes as they were; after an
        // exception the typed number stays for another try.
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
    m_begin->setDate(card.beginDate.isValid() ? card.beginDate : Clock::today());
    m_end->setDate(card.endDate.isValid() ? card.endDate : Clock::today());
    // A date card whose type was found gets a fresh term counted from today, replacing the end
    // date just set. With typeMonths 1 on 31 January, addMonths stops at the last day of February.
    if (card.dateCard && card.typeFound)
        m_end->setDate(Clock::today().addMonths(card.typeMonths));
    // The type's amount is a proposal: save parses whatever the box holds at that moment.
    m_amount->setText(moneyText(card.typeAmount));
    m_isAdd->setChecked(true);
    m_amount->setFocus();
}

bool TFrmACardAddEdit::save(bool andNext)
{
    if (m_storedId >= 0)
        return inUnit([&](Transaction &tx) { RechargeService(AccountDatabase()).changeRemark(tx, m_storedId, m_remark->text()); });
    // The input checks come before inUnit, so refused input does not start a transaction and the
    // dialog keeps what was typed.
    if (m_cardNo->text().trimmed().isEmpty() || m_amount->text().trimmed().isEmpty()) {
        info(QStringLiteral("卡号和充值金额不能为空!"));
        return false;
    }
    QString why;
    // When the text gives no amount, parse leaves the reason in why, which becomes the message.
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
    e.writesDates = andNext;
    e.shopNo = shop();
    // Assigned inside the unit and read after inUnit reports success, so a failed save prints
    // nothing and returns false.
    qlonglong saved = -1;
    if (!inUnit([&](Transaction &tx) { saved = RechargeService(AccountDatabase()).save(tx, e); }))
        return false;
    printStored(saved);
    return true;
}

} // namespace qz
