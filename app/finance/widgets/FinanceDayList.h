#pragma once

#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/MasterWindowSupport.h"

#include <QVariantList>

class QDateEdit;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// The finance lists of one day's rows (其他收支, 支付凭证管理): the date
// picker starts at today and lists that day's rows of the table by
// BillDate, without the window's 查询 right nothing; the totals query sums
// the same rows into fields named by their captions, shown read-only under
// the grid and printed with the list. Money shows "0.00"; the grid's layout
// is kept under the title.
class TFinanceDayList : public TFrmABusinessBase {
    Q_OBJECT
public:
    struct Total {
        QString caption; // the totals query's field and its label
        QString column;  // summed
    };
    TFinanceDayList(const QString &table, const QList<GridColumnDef> &columns, const QList<Total> &totals,
                    QWidget *parent);

    TQZADOQuery *QryMain() const { return m_query; }
    TQZADOQuery *QryTotal() const { return m_total; }
    QDateEdit *dtpDate() const { return m_date; }

    void dtpDateChange();

    // 增加 (F2), 修改 (F3) and 查询 (F5) of the list.
    virtual void BtnAddClick() = 0;
    virtual void BtnEditClick() = 0;
    virtual void BtnQueryClick() = 0;
    // 打印: the listed rows with their totals.
    void SpeedButton4Click();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    TQZDBGrid *mainGrid() const { return m_grid; }
    // Lists the rows of the condition (" WHERE ..." or empty) and sums them.
    void open(const QString &where, const QVariantList &values);
    // The list again with its last condition.
    void reopen() { open(m_where, m_values); }
    void FormShow() override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_table;
    QList<Total> m_totalDefs;
    TQZADOQuery *m_query;
    TQZADOQuery *m_total;
    TDataSource *m_source;
    TDataSource *m_totalSource;
    TQZDBGrid *m_grid;
    QDateEdit *m_date;
    QString m_where;
    QVariantList m_values;
    bool m_loaded = false;
};

} // namespace qz
