#pragma once

#include "app/front/SettlementBillService.h"
#include "app/front/widgets/DayListBase.h"

#include <memory>

namespace qz {

// The work-order list "工单录入": the WX bills of one in-date, and from it
// the bill editor, receipts, delete, un-approve, dispatch and the history
// reports.
class TFrmDayIn : public TFrmDayListBase {
    Q_OBJECT
public:
    explicit TFrmDayIn(QWidget *parent = nullptr);
    ~TFrmDayIn() override;
    const BillKind &billKind() const { return m_kind; }

    void BtnAddClick();
    void BtnEditClick();
    void ViewClick();
    void BtnReceiveClick();
    void BtnDeleteClick();
    void BtnUnApproveClick();
    void BtnDispatchClick();
    void RenameCustomerClick();

protected:
    // The lists of the other bill kinds (快速工单录入, 特殊工单): their own
    // caption, kind, day statements and columns; the same buttons, keys and
    // actions on their kind.
    TFrmDayIn(const QString &caption, const BillKind &kind, DayListQueries queries, const QList<Column> &columns,
              const QList<QPair<QString, QString>> &totals, QWidget *parent);
    bool FormKeyDown(QKeyEvent *event) override;
    // Opens the kind's editor on a bill (empty: a new one) and re-runs the list.
    virtual void openEditor(const QString &billNo, bool viewOnly);
    // The refusal of 修改 for another shop's bill.
    QString m_editOtherShop = QStringLiteral("非本店数据,不能修改");

private:
    BillKind m_kind;
    std::unique_ptr<SettlementBillService> m_bills;
};

} // namespace qz
