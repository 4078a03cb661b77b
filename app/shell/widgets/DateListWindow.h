#pragma once

#include "app/shell/widgets/ListWindow.h"
#include "app/shell/widgets/MasterWindowSupport.h"

#include <QVariantList>

class QDateEdit;
class QLabel;

namespace qz {

class TDataSource;
class TField;
class TQZADOQuery;
class TQZDBGrid;

// A list of a table's rows by their BillDate: the date picker starts at
// today and lists that day's rows with a totals line from the same bound
// condition; 查询 lists by the find dialog's condition instead (the same
// condition on both queries). A title click sorts; money shows "0.00"; the
// grid's layout is kept under the title + grid name + ".dbg".
class TDateListWindow : public TListWindow {
    Q_OBJECT
public:
    struct Total {
        QString caption; // shown in the totals line
        QString column;  // summed
    };
    TDateListWindow(const QString &caption, const QString &table, const QString &findPage,
                    const QList<GridColumnDef> &columns, const QList<Total> &totals, QWidget *parent);

    TQZADOQuery *QryMain() const { return m_query; }
    QDateEdit *dtpDate() const { return m_date; }
    QLabel *totalsLine() const { return m_totals; }
    TQZDBGrid *mainGrid() const { return m_grid; }

    void dtpDateChange();
    // 查询: the find dialog's condition (no right asked here).
    void QueryClick();
    // 查询 with the window's right.
    virtual void BtnQueryClick();
    // The list again with its last condition.
    void requery();
    // The totals as shown, e.g. "卡金额: 10.30".
    QString totalsText() const;

protected:
    // Whether the date picker may list (a window without the right lists
    // nothing, silently).
    virtual bool mayListByDate() { return true; }
    // The current row's field as text; "" on an empty list.
    QString current(const QString &field) const;
    TField *currentField(const QString &field) const;
    // Lists the rows of the condition (" WHERE ..." or empty) and sums them.
    void open(const QString &where, const QVariantList &values);
    // Sums the rows of the condition for the totals (into the totals line
    // unless a list shows them its own way).
    virtual void openTotals(const QString &where, const QVariantList &values);
    const QString &table() const { return m_table; }
    const QList<Total> &totals() const { return m_totalDefs; }
    // Today's list.
    void readOnFirstShow() override;

private:
    QString m_table;
    QString m_findPage;
    QList<Total> m_totalDefs;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QDateEdit *m_date;
    QLabel *m_totals;
    QString m_where;
    QVariantList m_values;
};

} // namespace qz
