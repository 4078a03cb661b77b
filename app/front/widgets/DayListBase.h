#pragma once

#include "app/front/DayListQueries.h"
#include "app/shell/widgets/ABusinessBase.h"

#include <functional>
#include <memory>

class QDateEdit;
class QMenu;
class QToolButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;
class TQzMemTable;

// The base of the day lists over the settlement bills (工单录入, 美容派工,
// the quick and special lists): the date picker with "^"/"V", the list and
// totals of the day (or of a find), re-run after every dialog on the same
// row, title-click sort, the 金额 colour and the grid layout. The date
// filter asks the list's 查询 right silently; without it the list is empty.
class TFrmDayListBase : public TFrmABusinessBase {
    Q_OBJECT
public:
    struct Column {
        const char *field;
        const char *title;
        bool visible = true;
    };
    TFrmDayListBase(const QString &caption, DayListQueries queries, const QList<Column> &columns,
                    const QList<QPair<QString, QString>> &totals, QWidget *parent = nullptr);
    ~TFrmDayListBase() override;

    QDateEdit *dateEdit() const { return m_date; }
    TQZADOQuery *QryMain() const { return m_query; }
    TQzMemTable *QryTotal() const { return m_totals; }
    TQZDBGrid *grid() const { return m_grid; }
    QToolButton *button(const QString &caption) const;

    void DateFilter();
    void BtnQueryClick();
    void BtnPrintClick();
    // The last list again, back on the row that was current.
    void rerun();
    // The current row's value of a field (trimmed; empty without rows).
    QString current(const QString &field) const;
    // Whether the list stands on a bill to act on. A list that is not open
    // (its rows could not be read again) says so rather than do nothing.
    bool hasCurrentBill();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent *event) override;
    bool right(const QString &operation, bool show = true);
    bool otherShop(const QString &message);
    // A tool button of the list that runs `handler`.
    QToolButton *addTool(const QString &caption, std::function<void()> handler);
    // 派工: the dispatch editor on the current bill (with the right, of
    // this shop), then the list again.
    void dispatchCurrent();
    void runHistoryReport(const QString &reportName, const QString &field);
    QMenu *historyMenu(QWidget *parent, const QList<std::tuple<QString, QString, QString>> &reports);

private:
    void run(const BoundStatement &list);
    DayListQueries m_queries;
    DayTotals m_dayTotals;
    QDateEdit *m_date;
    TQZADOQuery *m_query;
    TQzMemTable *m_totals;
    TDataSource *m_source, *m_totalSource;
    TQZDBGrid *m_grid;
    BoundStatement m_lastList;
    bool m_shownOnce = false;
    bool m_dictionaryAdded = false;
};

} // namespace qz
