#pragma once

#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/DateListWindow.h"

#include <memory>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace qz {

class TCardBillDialog;
class Transaction;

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

} // namespace qz
