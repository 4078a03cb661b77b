#pragma once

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
class TFrmADayAccount : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmADayAccount(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    TQZADOQuery *QryTotal() const { return m_total; }
    QDateEdit *dtpDate() const { return m_date; }

    void dtpDateChange();
    void BtnAddClick();
    void BtnEditClick();
    void btnDeleteClick();
    void BtnQueryClick();
    void SpeedButton4Click();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void open(const QString &where, const QVariantList &values);
    void returnTo(const QVariant &id);
    TQZADOQuery *m_query;
    TQZADOQuery *m_total;
    TDataSource *m_source;
    TDataSource *m_totalSource;
    TQZDBGrid *m_grid;
    QDateEdit *m_date;
    bool m_loaded = false;
};

} // namespace qz
