#pragma once

// The runner: turns a rule into a statement, runs it on the data connection
// and loads the rows into the rule's result.
//
// Every value reaches SQL bound: wizard condition values, SQL-rule
// parameters, cross-tab values. Wizard identifiers come from the data
// dictionary and are checked again here (a rule file can carry any text);
// comparison, link and aggregate words map from fixed tables. The statement
// of an SQL rule, which a rule designer wrote, runs only as a read
// (platform/ReadOnlyStatement.h): one statement the engine itself parses
// and describes before it runs, in a read-only transaction; what would
// write, copy or reach the server's files is refused with
// "查询规则设置错误!" and the reason. The statement runs on a connection
// of its own as the role of report readers (no operator passwords), while
// the caller's thread keeps its windows going; the operator may cancel it
// and the time limit (INC.ini [参数] 查询限时, seconds) ends it: the run
// then says so ("查询已取消", or the time limit) and changes nothing of the
// rule's result. A typed value holding a NUL is
// refused with its own message on both engines. A run works on a copy of
// the rule: the stored rule is never changed by it (values typed in the
// condition dialog, the totals a cross tab adds).

#include "control/engine/QueryResult.h"
#include "platform/ReadOnlyStatement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace qz {

class Database;
class Dialect;
class TQZQueryControl;

// One row of the condition dialog "请输入条件值".
struct ConditionRow {
    QString field;     // 数据字段
    QString op;        // 比较符号 (wizard rules only)
    QString value;     // 对应值
    QString link;
};

// The two small windows a run shows, and its messages; tests replace them.
class QueryRunUi {
public:
    virtual ~QueryRunUi() = default;
    // The condition dialog; true when confirmed, the rows' values then typed.
    virtual bool inputConditionValues(QList<ConditionRow> &rows, bool showOperators) = 0;
    // The progress window "正在处理数据，请稍等..." (modes as the animation kinds).
    virtual void showProgress(const QString &text, int maximum, int position, int mode) = 0;
    virtual void closeProgress() = 0;
    virtual void showMessage(const QString &text) = 0;
    // While a statement runs, about every 50 ms: the rows read so far;
    // false when the operator asked to cancel it.
    virtual bool keepRunning(qint64 rowsRead)
    {
        Q_UNUSED(rowsRead);
        return true;
    }
};

// The time limit of a rule's statement in seconds: INC.ini in the program
// folder, [参数] 查询限时; 300 when missing or not a whole number from 1 to
// 86400.
int RuleTimeLimitSeconds();

struct QueryRunContext {
    Database *data = nullptr; // the data connection the statement runs on
    QDate today;              // the clock of the run
    QString errorFolder;      // where "Error.txt" is written; empty: the program folder
    QueryRunUi *ui = nullptr;
    // Whether the data dictionary describes table.field; by default the
    // dictionary tables tDictDlt of the data connection are asked.
    std::function<bool(const QString &table, const QString &field)> isDictionaryField;
    int timeLimitSeconds = 0; // 0: RuleTimeLimitSeconds()
};

enum class ValueKind { Text, Integer, Float, Money, Boolean, DateTime, Picture, None };
// The kind of a dictionary type word (Char, varChar, smallInt, tinyint, Int,
// Float, money, Bit, DateTime, Image), without regard to case.
ValueKind DictTypeToValueKind(const QString &typeWord);

// A statement with its values in the order of its "?" positions.
struct BuiltStatement {
    QString sql;
    QVariantList values;
    QString summary; // the conditions in readable form
};

// The statement of a wizard rule (values as typed in its conditions). Empty
// without chosen tables. Raises QueryError for what cannot run as written:
// a name the dictionary does not know, an unknown word, a value that does
// not fit its field.
BuiltStatement BuildWizardSQL(const TQZQueryControl &rule, const Dialect &dialect, QDate today,
                              const std::function<bool(const QString &, const QString &)> &isDictionaryField);

// The statement of an SQL rule with its placeholders filled, as :Name
// parameters with their typed values (by upper-cased name). Raises
// QueryError for a parameter that names itself or a value that does not fit.
struct SqlRuleStatement {
    QString sql;
    QHash<QString, QVariant> values;
    QString summary;
};
SqlRuleStatement BuildSqlRuleStatement(const TQZQueryControl &rule, QDate today);

// The cross tab of a rule (JCType 1 or 2) over a filled statement: one
// statement over a common table expression, its values bound, and the
// totals it adds (column, kind). The distinct values of mode 1 are read
// with the same parameters (under `watch`). Unchanged for other rules.
struct CrossTab {
    BuiltStatement statement;
    QList<QPair<QString, QString>> totals;
};
CrossTab BuildCrossTabSQL(const TQZQueryControl &rule, Database &db, const SqlRuleStatement &statement,
                          const StatementWatch &watch = {});

// The tables and views a rule may read on PostgreSQL, as the schema
// spells them: the program's own, and those added for the process (a
// test's fixture tables).
QStringList RuleReadableTables();
void AddRuleReadableTables(const QStringList &names);

// Reads the rows of one statement as a read only; a refusal or failure
// raises QueryError "查询规则设置错误!" with the reason, a cancel or the
// time limit QueryStopped, a login that cannot take the readers' role
// QueryNotRun with what the administrator runs. Without a watch, under RuleTimeLimitSeconds().
QueryResult ReadQueryRows(Database &db, const QString &sql, const QVariantList &values);
QueryResult ReadQueryRows(Database &db, const QString &sql, const QVariantList &values, const StatementWatch &watch);

// Runs a rule into its result. A wizard rule: false when cancelled, when it
// has no tables, when its statement fails ("Error.txt" is written and
// "查询规则设置错误!" shown; the previous rows stay), or when it was
// cancelled, ran out of time or could not take the readers' role (said
// so). An SQL rule: see RunAnalyzerSQL.
bool RunQueryControl(TQZQueryControl &rule, const QueryRunContext &context);
// Runs an SQL rule with its group summary, calculated columns and totals:
// false when it has no statement, the condition dialog was cancelled, or
// the statement was cancelled, ran out of time or could not take the
// readers' role (said so, the previous rows stay); errors reach the caller
// as exceptions.
bool RunAnalyzerSQL(TQZQueryControl &rule, const QueryRunContext &context);

} // namespace qz
