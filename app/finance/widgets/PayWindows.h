#pragma once

#include "app/finance/PayVoucherService.h"
#include "app/finance/widgets/FinanceDayList.h"

#include "app/shell/widgets/ABusinessBase.h"

#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
class QPushButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQzMemTable;

// "支出证明": the payment voucher editor. Head and lines are held in memory
// tables shaped like t_PayMst and t_Paydlt; the voucher service saves them
// in one unit of work.
class TFrmAPay : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAPay(QWidget *parent = nullptr);
    ~TFrmAPay() override;

    // The voucher to open (empty: a new one); loads it.
    void setOpenBillNo(const QString &billNo);
    QString OpenBillNo() const { return m_openBillNo; }
    // Opened to view only: no save, approval or print.
    void setViewOnly(bool on);
    bool isViewOnly() const { return m_viewOnly; }

    TQzMemTable *tblHead() const { return m_head; }
    TQzMemTable *TblDetail2() const { return m_lines; }
    TQZDBGrid *dbgdetail2() const { return m_grid; }
    TQZDBEDIT *edit(const QString &field) const;

    // The saves answer whether they stored the voucher.
    bool BtnAddClick();
    bool BtnSaveClick();
    bool BtnCheckClick();
    void BtnCloseClick();
    void BtnPrintClick();
    // A line of 购件: the purchase bill it paid.
    void dbgdetail2DblClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildTables();
    void load(const std::optional<LoadedVoucher> &voucher);
    void startNew();
    bool save(bool approve);
    // After a save refused over another counter's change: the voucher as
    // stored now (an approved one only to view), or a new one when it went.
    void showStored();
    void numberChanged();
    void recomputeTotal();

    std::unique_ptr<PayVoucherService> m_service;
    TQzMemTable *m_head;
    TQzMemTable *m_lines;
    TDataSource *m_headSource;
    TDataSource *m_lineSource;
    TQZDBGrid *m_grid;
    QList<TQZDBEDIT *> m_edits;
    QPushButton *m_btnAdd, *m_btnSave, *m_btnCheck, *m_btnPrint;
    QCheckBox *m_chkPrint;
    QString m_openBillNo;
    qint64 m_openHeadId = 0;
    // The stored voucher as loaded: a save writes only what differs from it.
    std::optional<LoadedVoucher> m_loaded;
    bool m_viewOnly = false;
    bool m_loading = false;
    bool m_dirty = false;
};

// Opens the editor modally on a voucher (empty: a new one).
void ShowPayVoucher(const QString &billNo, bool viewOnly, QWidget *owner = nullptr);

// "支付凭证管理": one day's vouchers and their total.
class TFrmAPayBowser : public TFinanceDayList {
    Q_OBJECT
public:
    explicit TFrmAPayBowser(QWidget *parent = nullptr);

    void BtnAddClick() override;
    void BtnEditClick() override;
    void DBGrid1DblClick();
    void btnDeleteClick() override;
    // 查询 with its right; a condition on columns the vouchers lack is refused.
    void BtnQueryClick() override;
    void SpeedButton1Click();

private:
    QString currentNumber() const;
    // The list again, on that voucher when it is still listed.
    void returnTo(const QString &billNo);
};

} // namespace qz
