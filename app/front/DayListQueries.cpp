/*
 * Builds the SELECT statements for lists of bills with the amount still owed, and sums the rows
 * such a list has read. The day list and the found list both go through where(), which adds the
 * bill number range of the prefix and keeps the bound values in the order of their placeholders.
 * DayTotals works on the opened list without another query, and writes one row into a memory table
 * that it sets up on first use.
 */
#include "app/front/DayListQueries.h"

#include "app/documents/DocumentRecord.h"
#include "platform/Database.h"
#include "platform/Dialect.h"
#include "framework/data/QzMemTable.h"
#include "platform/AdoQuery.h"
#include "platform/Field.h"

#include "platform/Money.h"

namespace qz {

namespace {

// The first text after every number of a prefix: "WX" → "WY".
QString prefixEnd(const QString &prefix)
{
    QString end = prefix;
    // The prefix must not be empty, which where() checks before calling. The result is an excluded
    // upper bound: "WX0001" and "WX9999" both sort below "WY".
    end[end.size() - 1] = QChar(end.at(end.size() - 1).unicode() + 1);
    return end;
}

// A total of 100 with 60 received and 10 deducted gives 30. COALESCE is needed because one NULL
// column would make the whole difference NULL.
QString owed()
{
    return Dialect::money(QStringLiteral("COALESCE(m.TotalAmount, 0) - COALESCE(m.Received, 0) - COALESCE(m.DecAmount, 0)"));
}

} // namespace

DayListQueries::DayListQueries(QString table, QString prefix, Totals totals)
    : m_table(std::move(table)), m_prefix(std::move(prefix)), m_totals(totals)
{
}

QString DayListQueries::select(const Dialect &) const
{
    return QStringLiteral("SELECT m.*, %1 AS NoReceiv FROM %2 m").arg(owed(), m_table);
}

BoundStatement DayListQueries::where(const QString &head, const QString &condition, QVariantList values) const
{
    QString sql = head;
    QString c = condition;
    // The brackets keep an OR inside the condition from escaping the prefix range. The two range
    // values are appended last because their placeholders stand after those of the condition.
    if (!m_prefix.isEmpty()) {
        c = c.isEmpty() ? QStringLiteral("m.BillNo >= ? AND m.BillNo < ?")
                        : QStringLiteral("(%1) AND m.BillNo >= ? AND m.BillNo < ?").arg(c);
        values << m_prefix << prefixEnd(m_prefix);
    }
    if (!c.isEmpty())
        sql += QStringLiteral(" WHERE ") + c;
    return {sql, values};
}

BoundStatement DayListQueries::dayList(const QDate &day, const Dialect &d) const
{
    // The day is half open, from midnight up to but not including the next midnight, so a bill at
    // 23:59:59 is in and one at 00:00 the next day is not.
    BoundStatement s = where(select(d), QStringLiteral("m.INtime >= ? AND m.INtime < ?"),
                             {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))});
    s.sql += QStringLiteral(" ORDER BY m.BillNo");
    return s;
}

BoundStatement DayListQueries::emptyList(const Dialect &d) const
{
    // The condition is never true, but the statement still yields all columns, so a grid bound to
    // it keeps its layout.
    return {select(d) + QStringLiteral(" WHERE 1 = 0"), {}};
}

namespace {

// The find dialog's text is " Where ..." over the head's own columns.
QString conditionOf(const QueryCondition &c)
{
    // where() writes its own WHERE, so the leading word is cut off: " Where Model = ?" becomes
    // "Model = ?".
    QString text = c.whereClause().trimmed();
    if (text.startsWith(QLatin1String("where"), Qt::CaseInsensitive))
        text = text.mid(5).trimmed();
    return text;
}

} // namespace

BoundStatement DayListQueries::foundList(const QueryCondition &condition, const Dialect &d) const
{
    // The find dialog's condition names the head's columns unqualified.
    BoundStatement s = where(select(d), conditionOf(condition), condition.isEmpty() ? QVariantList() : condition.values);
    s.sql += QStringLiteral(" ORDER BY m.BillNo");
    return s;
}

QHash<QString, QString> DayListQueries::dictionaryCaptions(Database &db, const QString &table)
{
    QHash<QString, QString> out;
    SqlQuery q(db, QStringLiteral("SELECT FieldName, CFieldName FROM tDictDlt WHERE %1")
                       .arg(db.dialect().equalsNoCase(QStringLiteral("TableName"), QStringLiteral("?"))));
    q.exec({table});
    // Fields with a blank caption are left out of the result, so a lookup can tell that there is
    // none. Keys are lower case, and callers must look them up that way.
    while (q.next())
        if (!q.value(1).toString().trimmed().isEmpty())
            out.insert(q.value(0).toString().trimmed().toLower(), q.value(1).toString().trimmed());
    return out;
}

void DayTotals::fill(const TADOQuery &list, TQzMemTable *target) const
{
    // 台数, then the sums of the bills' columns (挂账: what each still owes).
    static const char *const sums[] = {"TimesAmount", "PartsAmount", "TotalAmount", "Received", "NoReceiv"};
    // Parallel to the column names above: the same index gives the column to sum and its caption.
    // The short form uses only the first entry.
    static const char *const captions[] = {"工时费", "材料费", "金额", "已收", "挂账"};
    const int amounts = m_totals == DayListQueries::Totals::CountAndLabour ? 1 : 5;
    // The fields are defined once and reused by later calls, so a target table should stay with
    // one kind of totals.
    if (!target->Active()) {
        // 台数 a count, every other total an exact amount shown "0.00".
        target->FieldDefs().Clear();
        target->FieldDefs().Add(QStringLiteral("台数"), TFieldType::ftInteger, 0);
        for (int i = 0; i < amounts; ++i)
            target->FieldDefs().Add(QString::fromUtf8(captions[i]), TFieldType::ftBCD, 4);
        target->CreateTable();
        target->Open();
        for (TField *f : target->Fields())
            if (f->DataType() == TFieldType::ftBCD)
                f->setDisplayFormat(QStringLiteral("0.00"));
    }
    const int rows = list.Active() ? list.RecordCount() : 0;
    QList<Money> totals(amounts);
    // A column missing from the list leaves its total at zero, and NULL amounts are skipped. An
    // inactive list counts as no rows.
    for (int i = 0; i < amounts && rows > 0; ++i) {
        const TField *f = list.FindField(QString::fromLatin1(sums[i]));
        if (!f)
            continue;
        for (int r = 0; r < rows; ++r) {
            const QVariant v = list.ValueAt(r, f);
            if (!v.isNull())
                totals[i] += Money::fromVariant(v);
        }
    }
    // Replaces the previous row, so the table holds a single row, with zeros for an empty list.
    target->EmptyTable();
    target->Append();
    const QList<TField *> &fields = target->Fields();
    fields[0]->setValue(rows);
    // Field 0 is the count, so amount i belongs in field i + 1.
    for (int i = 0; i < amounts && i + 1 < fields.size(); ++i)
        fields[i + 1]->setAsCurrency(totals[i]);
    target->Post();
}

bool DayListQueries::owes(const QVariant &noReceiv)
{
    // An empty value, an exact zero and a negative balance all count as not owing.
    return !DocumentRecord::isEmptyValue(noReceiv) && Money::fromVariant(noReceiv) > Money();
}

} // namespace qz
