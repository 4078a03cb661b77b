#pragma once

#include "app/shell/BoundStatement.h"
#include "app/shell/FindCondition.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

namespace qz {

class Database;
class SqlQuery;
class TQzMemTable;
class TADOQuery;
class Dialect;

// The statements of the day lists over the settlement bills (工单录入,
// 美容派工 and the quick and special lists): the bills of one in-date, or of
// a find condition, with NoReceiv (what is still owed). The prefix ("WX"; empty: every prefix) is a BillNo range and the
// day an INtime range, both bound, so the indexes serve. Money is summed
// and subtracted through the dialect's money expression, so a paid bill
// shows exactly 0 owed.
class DayListQueries {
public:
    // table: the head table ("t_ReceptionMst"); totals: which totals the
    // list shows (the work-order list all six, the dispatch list 台数 and 工时费).
    enum class Totals { Full, CountAndLabour };
    DayListQueries(QString table, QString prefix, Totals totals = Totals::Full);

    BoundStatement dayList(const QDate &day, const Dialect &d) const;
    // A list that shows nothing (no right to 查询).
    BoundStatement emptyList(const Dialect &d) const;
    // The find dialog's condition ("1": none) with the prefix added.
    BoundStatement foundList(const QueryCondition &condition, const Dialect &d) const;

    // The head table the list reads (its data dictionary names the columns).
    const QString &table() const { return m_table; }
    Totals totalsKind() const { return m_totals; }

    // The 金额 colour: owed (NoReceiv > 0) is red.
    static bool owes(const QVariant &noReceiv);

    // The data dictionary's captions of a table's fields, read in one
    // query: field name (lower case) -> CFieldName.
    static QHash<QString, QString> dictionaryCaptions(Database &db, const QString &table);

private:
    QString select(const Dialect &d) const;
    BoundStatement where(const QString &head, const QString &condition, QVariantList values) const;
    QString m_table;
    QString m_prefix;
    Totals m_totals;
};

// The totals row of a day list (台数, then the sums of 工时费, 材料费, 金额,
// 已收 and 挂账, or 台数 and 工时费 alone), summed from the rows the list
// read, so the bills are not asked for twice. The row goes into a one-row
// memory table, amounts exact.
class DayTotals {
public:
    explicit DayTotals(DayListQueries::Totals totals) : m_totals(totals) {}
    void fill(const TADOQuery &list, TQzMemTable *target) const;

private:
    DayListQueries::Totals m_totals;
};

} // namespace qz
