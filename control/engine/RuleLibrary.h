#pragma once

// The rule table of the report library as its exports and the report
// manager use it: rows found by form and report name or by group (every
// name bound, the table name checked as an identifier), the condition
// values a caller hands over, a stored rule run without windows into a
// memory table, and rule files taken in and written out.

#include "control/engine/QueryRunner.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

namespace qz {

class Database;
class TADOConnection;
class Transaction;
struct ConnectionParams;
class TADOQuery;
class TQZCustomMemTable;
class TQZQueryControl;

// The report name of a rule file: the part after the last "/" up to the
// first "." of that part ("d/月报.2005.QZE" -> "月报").
QString FileReportName(const QString &fileName);

// The message for a stored rule that is not there.
QString MissingReportMessage(const QString &formName, const QString &reportName);

// The name the data database goes by in tAccount: PostgreSQL's database
// name, the base name of an SQLite file (without folder and extension).
QString DataDatabaseName(const ConnectionParams &data);

// The page title of a printed result: ReportTitle1 of the first tAccount row
// of the data database (of any row when the name is empty); empty when the
// rule database has no such table or row. The name is bound.
QString ResultPageTitle(Database &rules, const QString &dataDatabaseName);

// The foot lines of a printed result as report expressions: the condition
// summary (a line for each of its lines) and "打印时间:<date>  打印人：<op>".
// Quotes in the texts are doubled, so a value typed into a condition prints
// as typed instead of breaking the expression.
QStringList ResultPrintFoot(const QString &summary, const QDate &today, const QString &op);

// Value i goes into condition i (wizard rule) or parameter i (SQL rule)
// while that exists; values beyond them are ignored.
void ApplyConditionValues(TQZQueryControl &rule, const QStringList &values);

// A connection opened from a connection string for one call of the library;
// closed and removed on every way out, also when an error passes.
class OwnedConnection {
public:
    explicit OwnedConnection(const QString &connectionString);
    ~OwnedConnection();
    OwnedConnection(const OwnedConnection &) = delete;
    OwnedConnection &operator=(const OwnedConnection &) = delete;
    TADOConnection &connection() { return *m_connection; }

private:
    std::unique_ptr<TADOConnection> m_connection;
};

class RuleTable {
public:
    // The table named in ConnectSQL.ini of the host folder (tQueryReport by
    // default); raises QueryError for a name that is not an identifier.
    RuleTable(TADOConnection &connection, const QString &hostFolder);
    const QString &name() const { return m_name; }
    TADOConnection &connection() const { return m_connection; }

    // Opens `query` on the rows of one rule, of a form, of a group, or all
    // (by OrderIndex).
    void selectRule(TADOQuery &query, const QString &formName, const QString &reportName) const;
    void selectForm(TADOQuery &query, const QString &formName) const;
    void selectGroup(TADOQuery &query, const QString &groupCode) const;
    void selectAll(TADOQuery &query) const;
    // The groups, trimmed, without repeats, in their stored order.
    QStringList groups() const;
    bool exists(const QString &formName, const QString &reportName) const;

    // Takes a rule file in as a new row named by the file (OrderIndex 99999),
    // with the administrator's right to run it (grantToAdministrator), in
    // one unit of work. The file is read first: a damaged file raises
    // StreamError and leaves no row. A rule of the same form and report
    // name is refused (false).
    bool importRule(const QString &fileName, const QString &formName, const QString &groupCode) const;

    // The administrator holds every right: a report the report centre
    // gains (added, renamed, taken in) gives it its right to run it, where
    // the rule table is kept in an account set (one with operators). Rules
    // of other forms ask no right.
    void grantToAdministrator(Transaction &tx, const QString &formName, const QString &reportName) const;

private:
    TADOConnection &m_connection;
    QString m_name;
};

// Runs a stored rule without windows and hands its rows to `table` (the
// field definitions of the result, all rows, kinds included). The condition
// dialog and progress go to `ui` (may be null: a rule that needs values
// then does not run). A missing rule tells MissingReportMessage through the
// message service. False when it did not run.
bool RunStoredReport(TADOConnection &connection, const QString &hostFolder, const QString &formName,
                     const QString &reportName, TQZCustomMemTable &table, QueryRunUi *ui);

// Runs the rule (and for a wizard rule its calculated columns and totals)
// on `data`; the rows stay in the rule's result.
bool RunRuleWithTotals(TQZQueryControl &rule, Database &data, const QString &hostFolder, QueryRunUi *ui);

} // namespace qz
