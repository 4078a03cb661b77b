#pragma once

#include "app/front/QuickBillService.h"
#include "app/front/SettlementBillModel.h"
#include "app/front/widgets/BillEntryWindow.h"
#include "app/front/widgets/ReceptionWindows.h"
#include "app/front/widgets/WorkOrderList.h"
#include "app/shell/widgets/ABase.h"

#include <QDateTime>
#include <QHash>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;

// The quick item set picker "选择快速美容项目": PickedCode is the chosen
// set (empty: none).
class TFrmASelectSItemks : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmASelectSItemks(QWidget *parent = nullptr);
    QString PickedCode;
    QLineEdit *filterEdit() const { return m_filter; }
    TQZDBGrid *grid() const { return m_grid; }
    TQZADOQuery *query() const { return m_query; }
    void Requery();
    void Pick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;
    void done(int result) override;

private:
    QLineEdit *m_filter;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
};

// The quick bill editor "快速美容结算单": one quick item set instead of
// lines. The caller sets WorkDate, OldBillNo and ChkDec (the stored bill's
// SType is 赠送) and shows it modally.
class TFrmReceptionRctks : public TBillEntryWindow {
    Q_OBJECT
public:
    explicit TFrmReceptionRctks(QWidget *parent = nullptr);
    ~TFrmReceptionRctks() override;

    QCheckBox *chkDec() const { return m_chkDec; }

    void PrintClick() override;
    void ChooseSetClick();
    void CardTimesClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void prepareBill(SettlementBill &bill) override;
    DocumentSaveResult writeBill(Transaction &tx, SettlementBill &bill) override;
    void afterSave(const SettlementBill &bill) override;

private:
    TQZDBEDIT *addEdit(const QString &caption, const QString &field);

    std::unique_ptr<QuickBillService> m_quick;
    QCheckBox *m_chkDec;
    bool m_shown = false;
};

// The special bill editor "特殊美容单": the settlement bill editor over the
// special bills' tables, without card, warehouse, package or receipt.
class TFrmRctOtherEdit : public TFrmReceptionRct {
    Q_OBJECT
public:
    explicit TFrmRctOtherEdit(QWidget *parent = nullptr);
};

// The quick bill list "快速工单录入": the KX bills of one in-date, with the
// work-order list's buttons, keys and actions on the quick kind.
class TFrmDayInQs : public TFrmDayIn {
    Q_OBJECT
public:
    explicit TFrmDayInQs(QWidget *parent = nullptr);

protected:
    void openEditor(const QString &billNo, bool viewOnly) override;
};

// The special bill list "特殊工单": the special bills of one in-date, any
// number; 收款 is hidden (F4 still takes a receipt), no 派工 or 历史查询.
class TFrmDayRctOther : public TFrmDayIn {
    Q_OBJECT
public:
    explicit TFrmDayRctOther(QWidget *parent = nullptr);

protected:
    void openEditor(const QString &billNo, bool viewOnly) override;
};

} // namespace qz
