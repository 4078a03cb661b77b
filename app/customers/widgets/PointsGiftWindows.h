#pragma once

#include "app/customers/widgets/CardBillWindows.h"

class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace qz {

// The points-for-gift list "积分换礼".
class TFrmACardZs : public TCardBillList {
    Q_OBJECT
public:
    explicit TFrmACardZs(QWidget *parent = nullptr);

protected:
    std::unique_ptr<TCardBillDialog> billDialog() override;
    void removeBill(Transaction &tx, qlonglong id) override;
};

// The points-for-gift dialog "积分送礼".
class TFrmACardZsEdit : public TCardBillDialog {
    Q_OBJECT
public:
    explicit TFrmACardZsEdit(QWidget *parent = nullptr);

    void openStored(qlonglong id) override;
    QLineEdit *EdtCardNo() const { return m_cardNo; }
    QLineEdit *EdtCode() const { return m_code; }
    QLineEdit *EdtPoints() const { return m_points; }
    QLineEdit *EdtDecVal() const { return m_decVal; }
    QRadioButton *RbService() const { return m_service; }
    QRadioButton *RbGift() const { return m_gift; }

    void CardNoExit();
    // The pick action of 会员卡号: the card-number lookup, then the card.
    void PickCardNo();
    // The pick button of 赠送编码.
    void PickClick();

protected:
    bool save(bool andNext) override;
    void startNew() override;

private:
    QLineEdit *m_name, *m_points, *m_type, *m_tel, *m_addr, *m_code, *m_itemName, *m_decVal, *m_remark;
    QDateEdit *m_billDate;
    QRadioButton *m_service, *m_gift;
};

} // namespace qz
