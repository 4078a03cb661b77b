#pragma once

// The rows of a rule's run: the columns as the statement gave them and the
// values row by row. The group summary, the calculated columns and the totals
// work on it; the library's windows show it. The integer column VostrelID
// tells the rows apart: 0 or empty a data row, 1 a blank row after a
// subtotal, 3 a group header, 4 a subtotal or the total row.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>
#include <vector>

namespace qz {

// A rule that cannot run as written (a column it names is missing, a value
// that does not fit its kind, a statement the server refuses).
class QueryError : public std::runtime_error {
public:
    explicit QueryError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A rule's statement that did not run through no fault of the rule (the
// login cannot take the readers' role); the message says why and what to do.
class QueryNotRun : public QueryError {
public:
    using QueryError::QueryError;
};

// A rule's statement the operator cancelled or the time limit ended; the
// message says which.
class QueryStopped : public QueryNotRun {
public:
    using QueryNotRun::QueryNotRun;
};

enum class ResultType { Text, Integer, Float, Money, Boolean, DateTime, Bytes };

struct QueryColumn {
    QueryColumn() = default;
    QueryColumn(const QString &n, ResultType t, int s = 0, const QString &c = QString())
        : name(n), type(t), size(s), caption(c) {}
    QString name;
    ResultType type = ResultType::Text;
    int size = 0; // texts: the width in characters; 0 when not known
    QString caption; // the display label; empty: the name
};

enum class RowKind { Data = 0, Blank = 1, Header = 3, Total = 4 };

class QueryResult {
public:
    using Row = QVector<QVariant>;

    QList<QueryColumn> columns;
    std::vector<Row> rows;
    // A result exists once a run filled it (the rule object "open").
    bool open = false;

    // The column of that name without regard to ASCII case; -1 when none.
    int columnIndex(const QString &name) const;
    bool isNumeric(int column) const;
    // The name the row kinds are kept under (VostrelID in any case); -1 when none.
    int kindColumn() const;
    RowKind kindOf(const Row &row) const;
    // Adds the integer column "Vostrelid" unless VostrelID (any case) exists;
    // every row gets an empty value in it. Returns its index.
    int ensureKindColumn();
    Row emptyRow() const { return Row(columns.size()); }
    void clear();
};

class TQZCustomMemTable;
// Hands the rows to a memory table (the data set the library's windows
// show): one field per column with its caption as display label, Booleans
// shown as "√" and nothing, a text column as wide as its longest value.
void loadResultIntoTable(const QueryResult &result, TQZCustomMemTable &table);

// A double rounded to money (four decimals, half to even) as Money::fromDouble
// does, without its text round trip where the value is clearly not a half.
class Money;
Money moneyFromDouble(double v);

// The text under which the row kinds are kept.
inline const QString &rowKindColumnName()
{
    static const QString name = QStringLiteral("VostrelID");
    return name;
}

} // namespace qz
