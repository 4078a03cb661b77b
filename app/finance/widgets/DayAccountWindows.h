#pragma once

#include "app/finance/widgets/FinanceDayList.h"
#include "app/shell/widgets/ABusinessBase.h"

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
class TFrmADayAccountEdit : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmADayAccountEdit(QWidget *parent = nullptr);

    // Binds to `dataSet` (a new row on `listDate` when `add`).
    void bind(TDataSet *dataSet, bool add, const QDate &listDate);
    TQZDBEDIT *edit(const QString &field) const;

    bool BtnAddClick();
    void btnDeleteClick();
    void BtnCloseClick();
    bool SpeedButton1Click();
    void BtnPrintClick();

private:
    bool saveCurrent();
    TDataSource *m_source;
    QList<TQZDBEDIT *> m_edits;
    QDate m_listDate;
};

// Creates the dialog over `query`, a new row first when `add`, shown modally.
void ShowDayAccountEdit(TDataSet *query, bool add, const QDate &listDate, QWidget *owner = nullptr);

// "其他收支": one day's rows of other income and expenses with the day's totals.
class TFrmADayAccount : public TFinanceDayList {
    Q_OBJECT
public:
    explicit TFrmADayAccount(QWidget *parent = nullptr);

    void BtnAddClick();
    void BtnEditClick();
    void btnDeleteClick();
    void BtnQueryClick();
    void SpeedButton4Click();

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void returnTo(const QVariant &id);
};

} // namespace qz
