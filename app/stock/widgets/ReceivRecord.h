#pragma once

#include "app/documents/ShownRow.h"
#include "app/shell/widgets/ABase.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace qz {

struct DocumentKind;
class TDataSource;
class TQZDBGrid;
class TQZEdit;
class TQzMemTable;

// What differs between the payment and receipt dialogs of the stock documents.
struct ReceivRecordKind {
    QString className;   // "TFrmReceivRecord2" ...
    QString caption;     // "录入付款" ...
    const DocumentKind *doc = nullptr;
    QString dueText;     // "应付：" ...
    QString amountLabel; // 本次付款 ...
    QString wayLabel;    // 付款方式 ...
    QString dateLabel;   // 付款日期 ...
    QString secondButton;// 未付款 ...

    // The configurations by class name; nullptr for an unknown one.
    static const ReceivRecordKind *byClass(const QString &className);
};

// The payment (refund, receipt) entry of one stock document: one payment at
// a time through DocumentPayments, which keeps the head's Payed equal to
// the sum of the document's rows; below, the rows already recorded, where
// an edit or a delete is written with the new Payed at once. With nothing
// due the dialog is only the list of rows.
class TFrmStockBillPayment : public TFrmABase {
    Q_OBJECT
public:
    TFrmStockBillPayment(const ReceivRecordKind &kind, QWidget *parent = nullptr);

    // Set by the caller before PrepareForBill.
    QString DocBillNo;
    qint64 DocHeadId = 0;
    Money AmountDue;
    // AmountDue, the amount edit and the due label together.
    void setAmountDue(Money due);
    void setPaymentDate(const QDate &date);

    void PrepareForBill();
    // 确定: true when the payment was recorded (the dialog closes).
    bool Button1Click();
    void Button2Click();
    bool listMode() const { return m_listMode; }

    const ReceivRecordKind &kind() const { return m_kind; }
    QLabel *lblBillNo() const { return m_billLabel; }
    QLabel *lblDue() const { return m_dueLabel; }
    TQZEdit *edtAmount() const { return m_amount; }
    TQZEdit *edtBno() const { return m_bno; }
    TQZEdit *edtRemark() const { return m_remark; }
    QComboBox *cmbWay() const { return m_way; }
    QDateEdit *dtpDate() const { return m_date; }
    QPushButton *btnOk() const { return m_ok; }
    QPushButton *btnSecond() const { return m_second; }
    TQZDBGrid *grid() const { return m_grid; }
    TQzMemTable *rows() const { return m_rows; }

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void loadRows();
    // A row posted in the list: a new one recorded, a stored one corrected
    // as the list showed it (only what the operator changed is written);
    // refused, the list shows the rows as stored.
    void rowPosted();
    void rowDeleted(qint64 id);
    // The rows as stored, the row `id` current when it is still there.
    void showStored(qint64 id);
    // The list's pending edit posted; false when it was refused or failed.
    bool postPendingRow();

    const ReceivRecordKind &m_kind;
    QLabel *m_billLabel;
    QLabel *m_dueLabel;
    TQZEdit *m_amount;
    TQZEdit *m_bno;
    TQZEdit *m_remark;
    QComboBox *m_way;
    QDateEdit *m_date;
    QPushButton *m_ok;
    QPushButton *m_second;
    QWidget *m_entry;
    TQzMemTable *m_rows;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    qint64 m_deleting = 0;
    ShownRow m_shown;         // the row being posted or deleted, as the list showed it
    bool m_rowWritten = true; // the last posted edit was written
    bool m_loading = false;
    bool m_listMode = false;
};

// The dialog of a configuration by class name ("TFrmReceivRecord2",
// "TFrmReceivRecordT2", "TFrmReceivRecord1", "TFrmReceivRecordT1"); nullptr
// for an unknown name. It frees itself when closed.
TFrmStockBillPayment *makeReceivRecord(const QString &className, QWidget *owner);

} // namespace qz
