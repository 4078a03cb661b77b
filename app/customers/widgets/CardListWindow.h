#pragma once

#include "app/shell/widgets/DateListWindow.h"

class QToolButton;

namespace qz {

// The card list "会员卡管理": issue, edit, stop, start and delete cards.
class TFrmACard : public TDateListWindow {
    Q_OBJECT
public:
    explicit TFrmACard(QWidget *parent = nullptr);

    QToolButton *BtnStop() const { return m_stop; }
    QToolButton *BtnStart() const { return m_start; }

    void BtnAddClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnStopClick();
    void BtnStartClick();
    void BtnTimesClick();
    void BtnPrintClick();
    void HistoryClick();

private:
    bool allowed(const QString &operation);
    bool refuseOtherShop(const QString &message);
    // The current card's number for `operation`: empty without the right,
    // for another shop's card (after `otherShopMessage`) or without a row.
    QString cardToChange(const QString &operation, const QString &otherShopMessage);
    void rowChanged();
    void setState(const QString &state, const QString &done);

    QToolButton *m_stop;
    QToolButton *m_start;
};

// The card query "会员卡查询": cards in viewing mode and the card reports.
class TFrmACardCheck : public TDateListWindow {
    Q_OBJECT
public:
    explicit TFrmACardCheck(QWidget *parent = nullptr);

    // 赠送明细 (F2).
    void BtnTimesClick();
    // 车辆明细 (F3, a double click).
    void BtnVehiclesClick();
    void BtnPrintClick();
    void RunReport(const QString &reportName);
};

} // namespace qz
