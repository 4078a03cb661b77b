#pragma once

#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "app/shell/widgets/ABase.h"
#include "platform/Money.h"

#include <QDateTime>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz {

class TDataSource;
class TQZDBGrid;
class TQzMemTable;

// The receipt dialog "录入收款" of a settlement bill: the caller sets the
// bill number, the card (may be empty), the card balance, the amount due
// and the date, then calls PrepareForBill and shows it. Nothing due: it only
// shows the bill's receipts (view mode).
class TFrmReceivRecord : public TFrmABase {
    Q_OBJECT
    Q_PROPERTY(QDateTime WorkDate READ workDate WRITE setWorkDate)
    Q_PROPERTY(QString BillNo MEMBER m_billNo)
    Q_PROPERTY(QString CardNo MEMBER m_cardNo)
    Q_PROPERTY(QString PayType MEMBER m_payType)
    Q_PROPERTY(QVariant CardSum READ cardSum WRITE setCardSum)
    Q_PROPERTY(QVariant DueAmount READ dueAmount WRITE setDueAmount)
public:
    explicit TFrmReceivRecord(QWidget *parent = nullptr);
    ~TFrmReceivRecord() override;

    QDateTime workDate() const;
    void setWorkDate(const QDateTime &d);
    QVariant cardSum() const { return m_cardSum.toVariant(); }
    void setCardSum(const QVariant &v) { m_cardSum = Money::fromVariant(v); }
    QVariant dueAmount() const { return m_due.toVariant(); }
    void setDueAmount(const QVariant &v);
    // The bill kind whose head the receipts book on (standard: t_ReceptionMst).
    void setBillKind(const BillKind &kind) { m_kind = kind; }

    Q_INVOKABLE void PrepareForBill();
    bool isViewMode() const { return m_viewMode; }
    QLineEdit *amountEdit() const { return m_amount; }
    QComboBox *payKind() const { return m_payKind; }
    QLineEdit *cardEdit() const { return m_card; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QLineEdit *voucherEdit() const { return m_voucher; }
    // The bill's receipts as the grid shows and corrects them.
    TQZDBGrid *grid() const { return m_grid; }
    TQzMemTable *rows() const { return m_rows; }

    // 确定: checks, the write-off question, one unit of work; true when written.
    bool OkClick();
    // Leaving 会员卡号.
    void CardExit();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void done(int result) override;

private:
    void loadRows();
    // The current row's kind and card are read-only on a 卡付 row.
    void lockCardRow();
    // A row posted in the grid: what the operator changed is written with
    // the bill's Received in one unit, decided on the row as the grid showed
    // it; refused, the stored rows are shown again.
    void rowCorrected();
    // A row deleted in the grid: the receipt goes (a card gets its payment
    // back) with the bill's Received in one unit; refused, the stored rows
    // are shown again.
    void rowDeleting();
    // A change of the stored receipts as one unit; then 应收 shows what is
    // owed. False, with the refusal shown, when it was not written.
    bool writeRows(const std::function<void(Transaction &)> &unit);
    // 应收 as the bill owes it now (left as shown when it cannot be read).
    void refreshDue();
    // The receipts and 应收 as stored, after a refused write.
    void showStored();
    // The grid's pending correction posted; false when it was refused or
    // failed.
    bool postPendingRow();
    // 应收 shows what the bill owes now, and 本次收款 proposes it; an amount
    // the operator typed stays.
    void showDue(Money due);
    static QString proposedAmount(Money due);

    QString m_billNo, m_cardNo, m_payType;
    Money m_cardSum, m_due;
    BillKind m_kind;
    bool m_viewMode = false;
    QLabel *m_dueLabel, *m_billLabel;
    QLineEdit *m_amount, *m_remark, *m_voucher, *m_card;
    QComboBox *m_payKind;
    QDateEdit *m_date;
    QPushButton *m_ok, *m_notPaid;
    QWidget *m_entry;
    TQzMemTable *m_rows;
    bool m_loading = false;
    ShownRow m_posting;       // the row being posted, as the grid showed it
    bool m_rowWritten = true; // the last posted correction was written
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    std::unique_ptr<ReceiptService> m_service;
};

} // namespace qz
