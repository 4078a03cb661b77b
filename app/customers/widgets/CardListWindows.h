#pragma once

#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/DateListWindow.h"

class QCheckBox;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

#include <functional>
#include <memory>

namespace qz {

class TCardBillDialog;

class ReportDocument;
class TDataSet;
class Transaction;
class TDataSource;
class TQZADOQuery;

// The tickets of the card dialogs, from the program's report folder.
class CardTicket {
public:
    explicit CardTicket(const QString &fileName) : m_fileName(fileName) {}
    QString path() const;
    // Whether the template is there (打印小票 and 报表设计 wait for it).
    bool available() const;
    // Prints the template over the data set without preview; false when
    // it does not load or prepares no page.
    bool print(TDataSet *master) const;
    // Opens the designer on the template; a save writes the file.
    void design(QWidget *owner) const;

    // Where a prepared ticket goes (tests write a PDF); the default prints
    // on the default printer.
    using Output = std::function<bool(const ReportDocument &)>;
    static void setOutput(Output out);

private:
    QString m_fileName;
};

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

// A date list of bills booked on cards (recharges, points bills): 增加 F2
// and 修改 F3 open the bill's dialog (修改 asks the window's right), 查询 F5,
// 删除 (with the window's right, this shop's bill, asked first) takes the
// bill back in one unit, 打印; the list asks 查询 silently.
class TCardBillList : public TDateListWindow {
    Q_OBJECT
public:
    TCardBillList(const QString &caption, const QString &table, const QString &findPage,
                  const QList<GridColumnDef> &columns, const QList<Total> &totals, QWidget *parent);

    void BtnAddClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnPrintClick();

protected:
    bool mayListByDate() override;
    // The dialog of the list's bills.
    virtual std::unique_ptr<TCardBillDialog> billDialog() = 0;
    // Takes the stored bill back inside the unit.
    virtual void removeBill(Transaction &tx, qlonglong id) = 0;

private:
    // Shows the bill's dialog modally: a stored bill by its ID, 0 for a new one.
    void showBill(qlonglong id);
};

// The recharge list "会员卡充值".
class TFrmACardAdd : public TCardBillList {
    Q_OBJECT
public:
    explicit TFrmACardAdd(QWidget *parent = nullptr);

protected:
    std::unique_ptr<TCardBillDialog> billDialog() override;
    void removeBill(Transaction &tx, qlonglong id) override;
};

// The dialog of a bill booked on a card (a recharge, a points bill): a new
// bill, or a stored one whose 备注 alone may change. 保存增加 stores and
// starts the next bill (a stored one closes), 保存退出 stores and closes;
// 打印小票 prints the stored row's ticket, 报表设计 opens the designer on it.
class TCardBillDialog : public TFrmABase {
    Q_OBJECT
public:
    bool SaveAddClick();
    bool SaveExitClick();
    // Opens a stored row (id) for its 备注; a new bill without.
    virtual void openStored(qlonglong id) = 0;

    QCheckBox *ChkPrint() const { return m_print; }

protected:
    TCardBillDialog(const QString &caption, const QString &table, const QString &ticketFile, QWidget *parent);
    // The ticket box at the end of `form`, the button row under it.
    void addTicketAndButtons(QFormLayout *form, QVBoxLayout *layout);
    // Stores the bill in one unit (a stored one: its 备注); false after a
    // message. andNext: 保存增加 (the next bill follows), else 保存退出.
    virtual bool save(bool andNext) = 0;
    // Empties the dialog for the next bill.
    virtual void startNew() = 0;
    // Prints the ticket of the row just stored when 打印小票 is ticked.
    void printStored(qlonglong id);

    qlonglong m_storedId = -1;
    QLineEdit *m_cardNo = nullptr; // focused for the next bill

private:
    QString m_table;
    QString m_ticketFile;
    QCheckBox *m_print = nullptr;
};

// The recharge dialog "会员卡充值": a new recharge, or a stored one whose
// 备注 alone may change.
class TFrmACardAddEdit : public TCardBillDialog {
    Q_OBJECT
public:
    explicit TFrmACardAddEdit(QWidget *parent = nullptr);

    void openStored(qlonglong id) override;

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

// The gift catalogue "赠送礼品设置" with its edit page.
class TFrmACardZsItem : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmACardZsItem(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    QLineEdit *pageEdit(int i) const { return m_page.value(i); }
    void BtnAddClick();
    void BtnEditClick();
    // 保存: the edit page's values stored on the current row.
    bool BtnSaveClick();
    void BtnDeleteClick();
    void BtnPrintClick();
    void requery();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void showCurrent();
    TQZADOQuery *m_query;
    TDataSource *m_source;
    QList<QLineEdit *> m_page;
    qlonglong m_shownId = -1;   // the row the page shows
    bool m_pageChanged = false; // the page was edited since
    bool m_loaded = false;
};

// The entry dialog "录入赠送礼品".
class TFrmACardZsItemEdit : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmACardZsItemEdit(QWidget *parent = nullptr);
    QLineEdit *edit(int i) const { return m_edits.value(i); }
    // The code rule: false (after its message) for a code a stored gift has.
    bool CheckGiftCode();
    bool SaveAddClick();
    bool SaveExitClick();

private:
    bool save();
    QList<QLineEdit *> m_edits;
};

// The pick list "选择赠送项目".
class TFrmaSelectZsItem : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmaSelectZsItem(QWidget *parent = nullptr);

    int Mode = 2;
    TDataSet *TargetDataSet = nullptr;
    QLineEdit *EdtText() const { return m_text; }
    TQZADOQuery *QrySelect() const { return m_query; }
    void search();
    // Copies the current row into the target and closes.
    void pick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    QLineEdit *m_text;
    TQZADOQuery *m_query;
    TDataSource *m_source;
};

// Shows the pick list on `target`: mode 1 the redeemable service items,
// else the catalogue.
void SelectGiftItem(TDataSet *target, int mode, QWidget *owner = nullptr);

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
