/*
 * Declares the list of card recharges and the dialog that shows one of them. The list creates the
 * dialog and removes bills, while the dialog fills itself from a card number or a stored bill and
 * saves. Both build on the bill classes of CardBillWindows.h.
 */
#pragma once

#include "app/customers/widgets/CardBillWindows.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace qz {

// The recharge list "会员卡充值".
class TFrmACardAdd : public TCardBillList {
    Q_OBJECT
public:
    explicit TFrmACardAdd(QWidget *parent = nullptr);

protected:
    std::unique_ptr<TCardBillDialog> billDialog() override;
    void removeBill(Transaction &tx, qlonglong id) override;
};

// The recharge dialog "会员卡充值": a new recharge, or a stored one whose
// 备注 alone may change.
class TFrmACardAddEdit : public TCardBillDialog {
    Q_OBJECT
public:
    explicit TFrmACardAddEdit(QWidget *parent = nullptr);

    void openStored(qlonglong id) override;

    // m_cardNo is not among the fields below: it is inherited from TCardBillDialog, as is
    // m_storedId, by which the methods tell a new bill from a stored one.
    QLineEdit *EdtCardNo() const { return m_cardNo; }
    QLineEdit *EdtAmount() const { return m_amount; }
    QLineEdit *EdtRemark() const { return m_remark; }
    QLineEdit *EdtBalance() const { return m_balance; }
    QCheckBox *ChkAdd() const { return m_isAdd; }
    QCheckBox *ChkTime() const { return m_time; }
    QCheckBox *ChkDate() const { return m_dateCard; }
    QDateEdit *DtpBegin() const { return m_begin; }
    QDateEdit *DtpEnd() const { return m_end; }

    // Leaving 会员卡号.
    void CardNoExit();

protected:
    bool save(bool andNext) override;
    void startNew() override;

private:
    QLineEdit *m_name, *m_balance, *m_type, *m_amount, *m_remark;
    QDateEdit *m_billDate, *m_begin, *m_end;
    QCheckBox *m_isAdd, *m_time, *m_dateCard;
};

} // namespace qz
