#pragma once

#include "app/finance/widgets/FinanceDayList.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/RowEntryDialog.h"

#include <QDate>

class QDateEdit;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;

// "录入收支数据": edits the rows of the list's query; 保存 and 增加 store the
// row through the income/expense rule in one unit of work.
class TFrmADayAccountEdit : public RowEntryDialog {
    Q_OBJECT
public:
    explicit TFrmADayAccountEdit(QWidget *parent = nullptr);

    // Binds to `dataSet` (a new row on `listDate` when `add`).
    void bind(TDataSet *dataSet, bool add, const QDate &listDate);

    void BtnPrintClick();

protected:
    void startNewRow(TDataSet &dataSet) override;
    void storeRow(const TDataSet &dataSet, const QVariant &id) override;
    void removeRow(const QVariant &id) override;
    // The dialog's list shows the stored row at once.
    void afterStored(TDataSet &dataSet) override;
    // A save refused over another counter's change: the row as stored.
    void afterRefused(TDataSet &dataSet) override;

private:
    QDate m_listDate;
    bool m_changedElsewhere = false;
};

// Creates the dialog over `query`, a new row first when `add`, shown modally.
void ShowDayAccountEdit(TDataSet *query, bool add, const QDate &listDate, QWidget *owner = nullptr);

// "其他收支": one day's rows of other income and expenses with the day's totals.
class TFrmADayAccount : public TFinanceDayList {
    Q_OBJECT
public:
    explicit TFrmADayAccount(QWidget *parent = nullptr);

    void BtnAddClick() override;
    void BtnEditClick() override;
    void btnDeleteClick() override;
};

} // namespace qz
