#pragma once

#include "app/front/SettlementBillModel.h"
#include "app/front/SettlementBillService.h"
#include "app/shell/widgets/ABase.h"

#include <QDateTime>
#include <QHash>
#include <functional>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QPushButton;

namespace qz {

class TDataSource;
class TQZDBEDIT;

// What the bill editors (美容结算单, 特殊美容单, 快速美容结算单) share: the
// entry model and its head edits, the tool buttons 取消退出, 保存增加,
// 保存退出, 保存审核, 打印 and the hidden 收款 with their keys (Esc, F2, F3,
// F4, F9, each only while its button is enabled), the save with its checks
// and messages, the steps after it with the receipt hand-off, and the
// window side of the entry rules. The caller sets WorkDate and OldBillNo
// (empty: a new bill) and shows it modally.
class TBillEntryWindow : public TFrmABase, protected BillEntryUi {
    Q_OBJECT
    Q_PROPERTY(QDateTime WorkDate READ workDate WRITE setWorkDate)
    Q_PROPERTY(QString OldBillNo READ oldBillNo WRITE setOldBillNo)
public:
    ~TBillEntryWindow() override;

    QDateTime workDate() const { return m_model->WorkDate; }
    void setWorkDate(const QDateTime &d) { m_model->WorkDate = d; }
    QString oldBillNo() const { return m_model->OldBillNo; }
    void setOldBillNo(const QString &no) { m_model->OldBillNo = no; }
    SettlementBillModel *model() const { return m_model; }
    // The head edit of a field (nullptr when the window has none).
    TQZDBEDIT *headEdit(const QString &field) const { return m_edits.value(field.toLower()); }
    // "cancel", "add", "exit", "approve", "print", "receive" and the
    // editor's own buttons.
    QPushButton *button(const QString &key) const { return m_buttons.value(key); }
    QCheckBox *printAfterSave() const { return m_printAfterSave; }
    // Opened to view only: the buttons that save, approve, print or change
    // the bill are disabled, so their keys do nothing either.
    Q_INVOKABLE void setViewOnly(bool on);

    // The save with its checks and messages; true when written and committed.
    bool SaveBill();
    void SaveAddClick();
    void SaveExitClick();
    void SaveApproveClick();
    virtual void PrintClick() = 0;
    void ReceiveClick();
    // The stored bill's receipts in the receipt dialog's view mode, where
    // they are corrected or deleted.
    void ShowReceipts(const QString &billNo);
    void CancelExitClick();

protected:
    TBillEntryWindow(const QString &caption, const BillKind &kind, QWidget *parent);
    // The derived editor's model, made with this window as its BillEntryUi.
    void setModel(SettlementBillModel *model);
    // A tool button of the bar under `key`.
    QPushButton *addButton(QHBoxLayout *bar, const QString &text, const QString &key, std::function<void()> handler);
    // 取消退出, 保存增加, 保存退出, 保存审核, 打印 and the hidden 收款.
    void addBillButtons(QHBoxLayout *bar);
    // The head edit of a field, bound to the head (placed by the caller).
    TQZDBEDIT *makeHeadEdit(const QString &field);
    // The edit's button runs `handler`.
    void onHeadButton(const QString &field, std::function<void()> handler);
    // 车牌号, 客户号 and 车型: their pickers, then the rules of what they chose.
    void wireVehicleAndCustomerPickers();
    bool FormKeyDown(QKeyEvent *event) override;

    // Before the model's bill is taken: pending line edits posted, the
    // window's own values handed to the model.
    virtual void beforeSave() {}
    // The bill as the model gives it, completed before the checks.
    virtual void prepareBill(SettlementBill &bill) { Q_UNUSED(bill); }
    // The bill written in the unit (the kind's save).
    virtual DocumentSaveResult writeBill(Transaction &tx, SettlementBill &bill);
    // After the commit, with the bill as saved.
    virtual void afterSave(const SettlementBill &bill) { Q_UNUSED(bill); }
    // Whether a receipt may follow the save (an amount being owed).
    virtual bool receiptFollowsSave() const { return true; }

    // BillEntryUi
    bool askCardPassword(const QString &cardNo) override;
    void pickServiceItems(TDataSet *, const QString &) override {}
    void pickStockItems(TDataSet *, const QString &, const QString &) override {}
    void selectVehicle(TDataSet *head, const QString &text, int mode) override;
    void addVehicle(const QString &plate) override;
    bool checkRight(const QString &module, const QString &operation, bool showRefusal) override;
    void focusField(const QString &field) override;

    const QString m_caption;
    const BillKind m_kind;
    SettlementBillModel *m_model = nullptr;
    std::unique_ptr<SettlementBillService> m_service;
    TDataSource *m_headSource = nullptr;
    QHash<QString, TQZDBEDIT *> m_edits;
    QHash<QString, QPushButton *> m_buttons;
    QCheckBox *m_printAfterSave = nullptr;
};

} // namespace qz
