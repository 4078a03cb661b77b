/*
 * Keeps report rules in a database table and runs them. RuleTable finds, lists and imports rules
 * over a connection it borrows, and its select methods leave the caller's query open on the rows
 * found. RunStoredReport is the full path: it selects a rule's row, loads the rule from it, runs
 * it through RunRuleWithTotals and copies the result into a memory table. The free functions at
 * the top prepare names, titles, print lines and condition values.
 */
#include "control/engine/RuleLibrary.h"

#include "control/engine/QueryControl.h"
#include "control/engine/ResultSummary.h"
#include "db/Schema.h"
#include "framework/data/QzMemTable.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/ConnectionString.h"
#include "platform/Database.h"
#include "platform/MessageService.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qz {

// Accepts both kinds of slash and cuts at the first dot, so "C:\x\sales.v2.dat" gives "sales".
QString FileReportName(const QString &fileName)
{
    QString name = fileName;
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString MissingReportMessage(const QString &formName, const QString &reportName)
{
    return QStringLiteral("对不起") + formName + QStringLiteral("--") + reportName + QStringLiteral("报表不存在");
}

QString DataDatabaseName(const ConnectionParams &data)
{
    // For SQLite the database is a file path, and only its last suffix is dropped: "/d/shop.2.db"
    // gives "shop.2".
    if (data.engine == Engine::SQLite)
        return QFileInfo(data.database).completeBaseName();
    return data.database;
}

// Without the tAccount table the title is empty. Without a database name the filter is left out
// and the accounts are simply taken in Id order.
QString ResultPageTitle(Database &rules, const QString &dataDatabaseName)
{
    if (!rules.tableExists(QStringLiteral("tAccount")))
        return QString();
    const QString sql = dataDatabaseName.isEmpty()
                            ? QStringLiteral("SELECT ReportTitle1 FROM tAccount ORDER BY Id")
                            : QStringLiteral("SELECT ReportTitle1 FROM tAccount WHERE BusinssDB = ? ORDER BY Id");
    const QVariantList values = dataDatabaseName.isEmpty() ? QVariantList{} : QVariantList{dataDatabaseName};
    return rules.scalar(sql, values).toString();
}

QStringList ResultPrintFoot(const QString &summary, const QDate &today, const QString &op)
{
    // Takes a copy because replace edits the text in place. Inner quotes are doubled, so O'Neil
    // becomes 'O''Neil'.
    auto quoted = [](QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    QStringList lines;
    // The pair \r\n comes first in the pattern so that it counts as one break; otherwise each such
    // line end would add an empty line. An empty summary still gives one quoted empty line.
    const QStringList summaryLines = summary.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &line : summaryLines)
        lines << quoted(line);
    lines << quoted(QStringLiteral("打印时间:") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  打印人：") + op);
    return lines;
}

// Values are matched to conditions by position. Surplus values are ignored, and conditions beyond
// the list keep the value they had.
void ApplyConditionValues(TQZQueryControl &rule, const QStringList &values)
{
    if (rule.QueryIndex == 1) {
        for (int i = 0; i < values.size() && i < rule.SQLConditions()->Count(); ++i)
            rule.SQLConditions()->Items(i)->FieldValue = values[i];
    } else {
        for (int i = 0; i < values.size() && i < rule.Conditions()->Count(); ++i)
            rule.Conditions()->Items(i)->FieldValue = values[i];
    }
}

// The connection is open for the whole life of the object. If Open throws, the destructor does not
// run, but the unique_ptr still frees the connection object.
OwnedConnection::OwnedConnection(const QString &connectionString) : m_connection(std::make_unique<TADOConnection>())
{
    m_connection->setConnectionString(connectionString);
    m_connection->setLoginPrompt(false);
    m_connection->Open();
}

OwnedConnection::~OwnedConnection()
{
    m_connection->Close();
}

// Keeps a reference to the connection, which must outlive this object. An empty table name throws
// here, so the methods below can put m_name into their SQL without checking it.
RuleTable::RuleTable(TADOConnection &connection, const QString &hostFolder) : m_connection(connection)
{
    QString why;
    m_name = ReportTableName(hostFolder, &why);
    if (m_name.isEmpty())
        throw QueryError(why);
}

namespace {

void openWith(TADOQuery &query, TADOConnection &connection, const QString &sql,
              const QList<QPair<QString, QString>> &values)
{
    // Closed first so that a query still open from an earlier selection can be used again. The
    // text must be set before the parameters are looked up by name, and the values before Open.
    query.Close();
    query.setConnection(&connection);
    query.SQL().setText(sql);
    for (const auto &[name, value] : values)
        query.Parameters().ParamByName(name).setValue(value);
    query.Open();
}

} // namespace

// If several rows match, the one with the lowest OrderIndex comes first, and that is the row
// RunStoredReport loads. Names are trimmed here, as importRule does when it stores them.
void RuleTable::selectRule(TADOQuery &query, const QString &formName, const QString &reportName) const
{
    const Dialect &d = m_connection.dialect();
    openWith(query, m_connection,
             QStringLiteral("SELECT * FROM %1 WHERE %2 AND %3 ORDER BY OrderIndex")
                 .arg(m_name, d.equalsNoCase(QStringLiteral("FormName"), QStringLiteral(":Form")),
                      d.equalsNoCase(QStringLiteral("ReportName"), QStringLiteral(":Report"))),
             {{QStringLiteral("Form"), formName.trimmed()}, {QStringLiteral("Report"), reportName.trimmed()}});
}

void RuleTable::selectForm(TADOQuery &query, const QString &formName) const
{
    openWith(query, m_connection,
             QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY OrderIndex")
                 .arg(m_name, m_connection.dialect().equalsNoCase(QStringLiteral("FormName"), QStringLiteral(":Form"))),
             {{QStringLiteral("Form"), formName.trimmed()}});
}

void RuleTable::selectGroup(TADOQuery &query, const QString &groupCode) const
{
    openWith(query, m_connection,
             QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY OrderIndex")
                 .arg(m_name, m_connection.dialect().equalsNoCase(QStringLiteral("GroupCode"), QStringLiteral(":Grp"))),
             {{QStringLiteral("Grp"), groupCode.trimmed()}});
}

void RuleTable::selectAll(TADOQuery &query) const
{
    openWith(query, m_connection, QStringLiteral("SELECT * FROM %1 ORDER BY OrderIndex").arg(m_name), {});
}

// DISTINCT sees "A" and "A " as different codes, so duplicates are removed again after trimming.
// Blank codes are dropped; codes that differ only in case both stay.
QStringList RuleTable::groups() const
{
    SqlQuery q(m_connection.database(), QStringLiteral("SELECT DISTINCT GroupCode FROM %1 ORDER BY GroupCode").arg(m_name));
    q.exec();
    QStringList out;
    while (q.next()) {
        const QString g = q.value(0).toString().trimmed();
        if (!g.isEmpty() && !out.contains(g))
            out << g;
    }
    return out;
}

// Relies on the found flag instead of the selected value. The two values are bound by position,
// form name first.
bool RuleTable::exists(const QString &formName, const QString &reportName) const
{
    const Dialect &d = m_connection.dialect();
    bool found = false;
    m_connection.database().scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND %3")
                                       .arg(m_name, d.equalsNoCase(QStringLiteral("FormName"), QStringLiteral("?")),
                                            d.equalsNoCase(QStringLiteral("ReportName"), QStringLiteral("?"))),
                                   {formName.trimmed(), reportName.trimmed()}, &found);
    return found;
}

bool RuleTable::importRule(const QString &fileName, const QString &formName, const QString &groupCode) const
{
    // The file is read before anything is written: a damaged file raises
    // here and leaves the table as it was.
    TQZQueryControl rule;
    rule.LoadRuleFromFile(fileName);
    // The rule is stored under the file's name, so renaming the file before an import changes the
    // report name.
    const QString reportName = FileReportName(fileName).trimmed();
    Database &db = m_connection.database();
    return runUnit(db, [&](Transaction &tx) {
        // Checked inside the same unit of work as the insert. An existing rule is left as it is,
        // and false tells the caller that nothing was imported.
        if (exists(formName, reportName))
            return false;
        // Imported rules share one high OrderIndex, so they are listed after rules with a smaller
        // one, and OrderIndex alone does not order them among themselves.
        db.exec(QStringLiteral("INSERT INTO %1 (FormName, ReportName, GroupCode, OrderIndex, ReportDB) "
                               "VALUES (?, ?, ?, ?, ?)")
                    .arg(m_name),
                {formName.trimmed(), reportName, groupCode.trimmed(), 99999, rule.toBytes()});
        grantToAdministrator(tx, formName, reportName);
        return true;
    });
}

// Does nothing for other forms or when the user table is absent. It works on the caller's
// transaction, so the grant belongs to the same unit as the new rule.
void RuleTable::grantToAdministrator(Transaction &tx, const QString &formName, const QString &reportName) const
{
    if (!sameCode(formName, schema::reportCentreForm()) || !m_connection.database().tableExists(QStringLiteral("t_UserDB")))
        return;
    schema::grantReportsToAdministrator(tx, {reportName.trimmed()});
}

// The ui may be null; progress and messages are then left out and the rule runs just the same.
bool RunRuleWithTotals(TQZQueryControl &rule, Database &data, const QString &hostFolder, QueryRunUi *ui)
{
    QueryRunContext context;
    context.data = &data;
    context.today = Clock::today();
    context.errorFolder = hostFolder;
    context.ui = ui;
    if (!RunQueryControl(rule, context))
        return false;
    // An SQL rule made its calculated columns and totals during its run;
    // doing it again would compute over its total row.
    if (rule.QueryIndex != 1) {
        if (ui)
            ui->showProgress(QStringLiteral("正合计结果数据..."), 0, 0, 4);
        // The destructor closes the progress display on each way out of this block, also when
        // ComputeCalcAndTotals throws QueryError for a column that is not in the result.
        struct Close {
            QueryRunUi *ui;
            ~Close()
            {
                if (ui)
                    ui->closeProgress();
            }
        } close{ui};
        if (!ComputeCalcAndTotals(rule, [ui](const QString &text) {
                if (ui)
                    ui->showMessage(text);
            }))
            return false;
    }
    return true;
}

// The memory table is filled only after loading, running and totalling have all succeeded; on a
// false return it has not been touched.
bool RunStoredReport(TADOConnection &connection, const QString &hostFolder, const QString &formName,
                     const QString &reportName, TQZCustomMemTable &table, QueryRunUi *ui)
{
    RuleTable rules(connection, hostFolder);
    // Declared before the rule, which is given its address, so it is destroyed after the rule.
    TADOQuery row;
    rules.selectRule(row, formName, reportName);
    if (row.IsEmpty()) {
        inform(QString(), MissingReportMessage(formName, reportName));
        return false;
    }
    TQZQueryControl rule;
    rule.setReportData(&row);
    if (!rule.LoadRule())
        return false;
    // The report's data is read from the same database that holds the rule table.
    if (!RunRuleWithTotals(rule, connection.database(), hostFolder, ui))
        return false;
    loadResultIntoTable(rule.Result(), table);
    return true;
}

} // namespace qz
