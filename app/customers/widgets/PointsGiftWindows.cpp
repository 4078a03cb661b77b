/*
 * Handles the exchange of card points for a gift or a service, with a list of the bills in
 * t_CardZs and a dialog that writes one. The list supplies the dialog and the removal to its base
 * class. In the dialog the card number brings in the holder and the points, the pick list brings
 * in the item and its cost, and save() passes the lot to PointsGiftService in one unit and prints
 * the ticket. m_storedId splits the dialog in two: from 0 upwards it shows a stored bill whose
 * remark alone can change, below that it takes a new one.
 */
#include "app/customers/widgets/PointsGiftWindows.h"

#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/widgets/CardWindowSupport.h"
#include "app/documents/DocumentRecord.h"
#include "app/customers/widgets/GiftPicker.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/Money.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qz {

using namespace cardwindows;

namespace {

const QString kGiftTicket = QStringLiteral("CardZsItem.qzr");

} // namespace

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
    // The caller owns the dialog through the pointer, although this window is its Qt parent. The
    // pointer has to release it before the window goes, or the parent would delete it as well.
    return std::make_unique<TFrmACardZsEdit>(this);
}

void TFrmACardZs::removeBill(Transaction &tx, qlonglong id)
{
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
    // Without this Qt could make the button the dialog's default, and Enter in an edit would open
    // the lookup.
    cardPick->setAutoDefault(false);
    form->addRow(QString(), cardPick);
    connect(cardPick, &QPushButton::clicked, this, [this] { PickCardNo(); });
    m_name = formEdit(form, QStringLiteral("持卡人"), QStringLiteral("EdtCName"), true);
    m_points = formEdit(form, QStringLiteral("卡积分"), QStringLiteral("EdtAddval"), true);
    m_type = formEdit(form, QStringLiteral("卡类型"), QStringLiteral("EdtCardType"), true);
    m_tel = formEdit(form, QStringLiteral("电话"), QStringLiteral("EdtTel"), true);
    m_addr = formEdit(form, QStringLiteral("地址"), QStringLiteral("EdtAddr"), true);
    m_billDate = formDate(form, QStringLiteral("日期"), QStringLiteral("DtpBillDate"));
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
    m_decVal = formEdit(form, QStringLiteral("扣减积分"), QStringLiteral("EdtDecVal"), true);
    m_remark = formEdit(form, QStringLiteral("备注"), QStringLiteral("EdtRemark"));
    addTicketAndButtons(form, layout);
    connect(pickButton, &QPushButton::clicked, this, [this] { PickClick(); });
    // Covers typed numbers; PickCardNo() calls the same method itself for picked ones.
    connect(m_cardNo, &QLineEdit::editingFinished, this, [this] { CardNoExit(); });
    // Comes last because it clears and presets widgets that are created above.
    startNew();
}

void TFrmACardZsEdit::startNew()
{
    for (QLineEdit *e : {m_cardNo, m_name, m_points, m_type, m_tel, m_addr, m_code, m_itemName, m_decVal, m_remark})
        e->clear();
    m_billDate->setDate(Clock::today());
    // The two radio buttons share a parent and exclude each other, so this also switches the gift
    // choice off.
    m_service->setChecked(true);
}

void TFrmACardZsEdit::openStored(qlonglong id)
{
    // Set before the edits are filled, so that the card and pick handlers already treat the bill
    // as stored.
    m_storedId = id;
    SqlQuery q(AccountDatabase(), QStringLiteral("SELECT CardNo, CName, Addval, CardType, Tel, Addr, SItemCode, SItemName, DecVal, "
                                                 "Remark, BillDate, ZsType FROM t_CardZs WHERE ID = ?"));
    // Has to be set before exec(). It asks the driver for decimals as text, so amounts do not pass
    // through a double and lose digits.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({id});
    if (!q.next())
        return;
    // Same order as the first ten columns of the SELECT. Positions 2 and 8, Addval and DecVal, are
    // amounts and go through Money; 10 and 11, the date and the kind, are read separately below.
    const QList<QLineEdit *> edits{m_cardNo, m_name, m_points, m_type, m_tel, m_addr, m_code, m_itemName, m_decVal, m_remark};
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(i == 2 || i == 8 ? moneyText(Money::fromVariant(q.value(i))) : q.value(i).toString());
    m_billDate->setDate(dateTimeOf(q.value(10)).date());
    (q.value(11).toString() == QStringLiteral("赠送礼品") ? m_gift : m_service)->setChecked(true);
    // Only 备注 may change: nothing is applied twice.
    for (QWidget *w : std::initializer_list<QWidget *>{m_cardNo, m_code, m_billDate, m_service, m_gift})
        w->setEnabled(false);
}

// Looks the card up without regard to case and fills in the holder's data. A stored bill keeps
// what was written at the time, even if the card has changed since.
void TFrmACardZsEdit::CardNoExit()
{
    if (m_storedId >= 0)
        return;
    try {
        SqlQuery q(AccountDatabase(), QStringLiteral("SELECT CName, CardType, Tel, Addr, AddVal FROM t_Card WHERE ")
                                          + AccountDatabase().dialect().equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")));
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({m_cardNo->text().trimmed()});
        if (!q.next()) {
            // An unknown number is wiped, and save() refuses a bill whose card number is empty.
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
    // The pick button is not among the widgets openStored() disables, so a stored bill is turned
    // away here.
    if (m_storedId >= 0)
        return;
    TQzMemTable pick;
    pick.FieldDefs().Add(QStringLiteral("CardNo"), TFieldType::ftString, 30);
    pick.CreateTable();
    pick.Open();
    // ShowFieldLookup() works on a field, so a memory table with one open row stands in for a
    // bill. The field carries the name CardNo, and the row vanishes with the method.
    pick.Append();
    ShowFieldLookup(pick.FindField(QStringLiteral("CardNo")));
    const QString no = pick.FindField(QStringLiteral("CardNo"))->AsString().trimmed();
    if (no.isEmpty())
        return;
    m_cardNo->setText(no);
    // setText() does not emit editingFinished, so the holder's data has to be loaded by a direct
    // call.
    CardNoExit();
}

// Lets the user choose the item through a memory table whose three fields have the names the pick
// list copies. It starts empty, so it is still empty after a cancel and the edits keep their
// values.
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
    // The checked kind chooses the list: 1 for services, 2 for gifts.
    SelectGiftItem(&pick, m_service->isChecked() ? 1 : 2, this);
    // The pick list appends a row but leaves it open; posting makes it part of the table before
    // the test for emptiness and First().
    if (isEditState(pick.State()))
        pick.Post();
    if (pick.IsEmpty())
        return;
    pick.First();
    m_code->setText(pick.FindField(QStringLiteral("SItemCode"))->AsString());
    m_itemName->setText(pick.FindField(QStringLiteral("SItemName"))->AsString());
    m_decVal->setText(moneyText(Money::fromVariant(pick.FindField(QStringLiteral("DecVal"))->Value())));
}

// Stores the bill and returns true when that succeeded. For a stored one the remark alone is
// written, so its points are not deducted a second time, and no ticket is printed on that path.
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
    // A blank cost counts as zero points; text that does not parse stops the save with the
    // parser's reason.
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
    // Filled from inside the unit by reference, since inUnit() itself reports just success or
    // failure.
    qlonglong saved = -1;
    if (!inUnit([&](Transaction &tx) { saved = PointsGiftService(AccountDatabase()).save(tx, b); }))
        return false;
    // Printed after the unit has succeeded, so a failed save leaves no ticket behind.
    printStored(saved);
    return true;
}

} // namespace qz
