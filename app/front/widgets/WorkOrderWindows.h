#pragma once

#include "app/front/DayListQueries.h"
#include "app/front/DispatchService.h"
#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "platform/Money.h"

#include <QDateTime>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QMenu;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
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
    // The current row's kind, amount and card are read-only on a 卡付 row.
    void lockCardRow();
    // A row posted in the grid: written with the bill's Received in one
    // unit; refused, the stored rows are shown again.
    void rowCorrected();
    void postPendingRow();
    // 应收 shows what the bill owes now; the amount typed stays.
    void showDue(Money due);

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
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    std::unique_ptr<ReceiptService> m_service;
};

// The base of the day lists over the settlement bills (工单录入, 美容派工,
// the quick and special lists): the date picker with "^"/"V", the list and
// totals of the day (or of a find), re-run after every dialog on the same
// row, title-click sort, the 金额 colour and the grid layout. The date
// filter asks the list's 查询 right silently; without it the list is empty.
class TFrmDayListBase : public TFrmABusinessBase {
    Q_OBJECT
public:
    struct Column {
        const char *field;
        const char *title;
        bool visible = true;
    };
    TFrmDayListBase(const QString &caption, DayListQueries queries, const QList<Column> &columns,
                    const QList<QPair<QString, QString>> &totals, QWidget *parent = nullptr);
    ~TFrmDayListBase() override;

    QDateEdit *dateEdit() const { return m_date; }
    TQZADOQuery *QryMain() const { return m_query; }
    TQzMemTable *QryTotal() const { return m_totals; }
    TQZDBGrid *grid() const { return m_grid; }
    QToolButton *button(const QString &caption) const;

    void DateFilter();
    void BtnQueryClick();
    void BtnPrintClick();
    // The last list again, back on the row that was current.
    void rerun();
    // The current row's value of a field (trimmed; empty without rows).
    QString current(const QString &field) const;

protected:
    void FormShow() override;
    void hideEvent(QHideEvent *event) override;
    bool right(const QString &operation, bool show = true);
    bool otherShop(const QString &message);
    // A tool button of the list that runs `handler`.
    QToolButton *addTool(const QString &caption, std::function<void()> handler);
    // 派工: the dispatch editor on the current bill (with the right, of
    // this shop), then the list again.
    void dispatchCurrent();
    void runHistoryReport(const QString &reportName, const QString &field);
    QMenu *historyMenu(QWidget *parent, const QList<std::tuple<QString, QString, QString>> &reports);

private:
    void run(const BoundStatement &list);
    DayListQueries m_queries;
    DayTotals m_dayTotals;
    QDateEdit *m_date;
    TQZADOQuery *m_query;
    TQzMemTable *m_totals;
    TDataSource *m_source, *m_totalSource;
    TQZDBGrid *m_grid;
    BoundStatement m_lastList;
    bool m_shownOnce = false;
    bool m_dictionaryAdded = false;
};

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

// The dispatch editor "美容派工单": the workers, hours and commission of
// each service line of one bill.
class TFrmEditRptControl : public TFrmABase {
    Q_OBJECT
    Q_PROPERTY(QDateTime WorkDate MEMBER m_workDate)
    Q_PROPERTY(QString OldBillNo MEMBER m_billNo)
public:
    explicit TFrmEditRptControl(QWidget *parent = nullptr);
    ~TFrmEditRptControl() override;

    TQZADOQuery *lines() const { return m_lines; }
    TQzMemTable *workers() const { return m_workers; }
    TQZDBGrid *workerGrid() const { return m_workerGrid; }
    // 保存退出: true when written.
    bool SaveDispatch();
    void PrintClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;
    void done(int result) override;

private:
    void mergeBack();
    void fillWorkers();
    QDateTime m_workDate;
    QString m_billNo;
    QString m_lineCode;
    DispatchSheet m_sheet;
    std::unique_ptr<DispatchService> m_service;
    TQZADOQuery *m_head, *m_lines;
    TQzMemTable *m_workers;
    TDataSource *m_headSource, *m_lineSource, *m_workerSource;
    TQZDBGrid *m_lineGrid, *m_workerGrid;
    QCheckBox *m_printAfterSave;
    bool m_shown = false;
};

// The dispatch list "美容派工": the bills of every prefix of one in-date.
class TFrmRptControl : public TFrmDayListBase {
    Q_OBJECT
public:
    explicit TFrmRptControl(QWidget *parent = nullptr);
    void BtnDispatchClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
};

} // namespace qz
