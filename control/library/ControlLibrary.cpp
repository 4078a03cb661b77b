// The shared library Control: the twelve exports of the report library.
// Connections made from connection strings live for one call and are
// closed and removed on every way out; errors pass to the caller after the
// windows and connections of the call were released.

#include "app/shell/ControlExports.h"
#include "control/engine/QueryControl.h"
#include "control/engine/RuleLibrary.h"
#include "control/widgets/PickWindow.h"
#include "control/widgets/ReportWindows.h"
#include "control/widgets/RunDialogs.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzTranOut.h"
#include "framework/forms/QzFrameworkLookups.h"
#include "framework/print/widgets/QZdbgridChart.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"

#include <QApplication>

namespace qz::control {

namespace {

// The exports' types are the ones the program calls through.
static_assert(std::is_same_v<decltype(&::qz::control::ExectueQueryWithCondition), ExectueQueryWithConditionProc>);
// A signature that no longer fits stops the build here; called through a pointer of another type
// it would be undefined behaviour at run time.
static_assert(std::is_same_v<decltype(&::qz::control::ExectueFindString), ExectueFindStringProc>);
static_assert(std::is_same_v<decltype(&::qz::control::ExectueQueryString), ExectueQueryStringProc>);
static_assert(std::is_same_v<decltype(&::qz::control::ReportData), ReportDataProc>);
static_assert(std::is_same_v<decltype(&::qz::control::ShowResultSQL), ShowResultSQLProc>);
static_assert(std::is_same_v<decltype(&::qz::control::ShowResultDataset), ShowResultDatasetProc>);

// The library's own start when the program loads it: it carries its own
// copy of the framework, so its grids get the chart entry, 数据输出, the text export,
// the selection look-ups and the form dressing as the program's do.
struct LibraryStart {
    LibraryStart()
    {
        InstallGridPrinting();
        InstallGridExport();
        InstallFrameworkLookups();
    }
};
// Nothing refers to this object, yet it must stay: its constructor runs while the library is being
// loaded, so the grids have their entries before the first export can be called.
const LibraryStart libraryStart;

// The host folder of the caller's files (ConnectSQL.ini, Error.txt).
QString hostFolderOf(const QString &appPath)
{
    // Taken as the caller gives it; nothing adds a closing slash, which defaultHostFolder does for
    // its own path.
    return appPath;
}

// The folder of the rule table when a caller passes connections only.
QString defaultHostFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// The data connection a rule object runs on: the one of its rule row.
Database *dataOf(TQZQueryControl *rule)
{
    // qobject_cast gives null for a null pointer and for a source that is no TADOQuery, so a rule
    // without a live connection yields null rather than failing. The Database stays the property
    // of its connection.
    auto *q = qobject_cast<TADOQuery *>(rule ? rule->ReportData() : nullptr);
    return q && q->Connection() && q->Connection()->Connected() ? &q->Connection()->database() : nullptr;
}

ResultSource sourceOf(TQZQueryControl *rule)
{
    ResultSource s;
    auto *q = qobject_cast<TADOQuery *>(rule ? rule->ReportData() : nullptr);
    // Without a current rule row the source stays as constructed. The names are read from the row
    // now, so they are those of the row the query stands on.
    if (q && q->Active() && !q->IsEmpty()) {
        s.rules = q->Connection();
        s.data = dataOf(rule);
        s.hostFolder = defaultHostFolder();
        s.formName = q->FieldByName(QStringLiteral("FormName"))->AsString();
        s.reportName = q->FieldByName(QStringLiteral("ReportName"))->AsString();
    }
    return s;
}

bool runHiddenManager(TADOConnection &rules, TADOConnection &data, const QString &hostFolder, const QString &op,
                      const QString &formName, const QString &reportName, const QStringList *values)
{
    // The manager is never shown: SelectRule loads the row, and RunCurrent, finding its window not
    // visible, hangs the result on the active window passed here. The form name must be set before
    // SelectRule, which looks the rule up by form and report name. An unknown report leaves no
    // row, and RunCurrent returns false.
    TFrmOpenQuery manager(rules, data, hostFolder, QApplication::activeWindow());
    manager.setOperator(op);
    manager.setFormName(formName);
    // A null list leaves the conditions to the run; RunCurrent treats an empty list the same way.
    if (values)
        manager.setValues(*values);
    manager.SelectRule(reportName);
    return manager.RunCurrent();
}

} // namespace

extern "C" {

Q_DECL_EXPORT bool ExectueQueryWithCondition(const QString &ruleConnectionString, const QString &dataConnectionString,
                                             const QString &op, const QString &formName, const QString &reportName,
                                             const QString &appPath, const QStringList *values)
{
    OwnedConnection rules(ruleConnectionString);
    OwnedConnection data(dataConnectionString);
    return runHiddenManager(rules.connection(), data.connection(), hostFolderOf(appPath), op, formName, reportName,
                            values);
}

Q_DECL_EXPORT bool ExectueFindString(const QString &ruleConnectionString, const QString &dataConnectionString,
                                     const QString &op, const QString &formName, const QString &appPath)
{
    // Declared before the manager and so destroyed after it: its query and grid have let go of the
    // connections by the time these close.
    OwnedConnection rules(ruleConnectionString);
    OwnedConnection data(dataConnectionString);
    TFrmOpenQuery manager(rules.connection(), data.connection(), hostFolderOf(appPath), QApplication::activeWindow());
    manager.setOperator(op);
    manager.setFormName(formName);
    // Reads the form name to choose the list, so it comes after the setters. The export returns
    // true however the window is closed.
    manager.Prepare();
    manager.exec();
    return true;
}

Q_DECL_EXPORT bool ExectueQueryString(const QString &ruleConnectionString, const QString &dataConnectionString,
                                      const QString &op, const QString &formName, const QString &reportName,
                                      const QString &appPath)
{
    OwnedConnection rules(ruleConnectionString);
    OwnedConnection data(dataConnectionString);
    return runHiddenManager(rules.connection(), data.connection(), hostFolderOf(appPath), op, formName, reportName,
                            nullptr);
}

Q_DECL_EXPORT bool ShowReportData(const QString &op, qz::TQZQueryControl *rule)
{
    if (!rule)
        return false;
    // Shows what the rule already holds; ShowQueryResult runs the rule first.
    TFrmReportData::Show(op, *rule, sourceOf(rule), QApplication::activeWindow());
    return true;
}

Q_DECL_EXPORT bool ShowQueryResult(const QString &op, qz::TQZQueryControl *rule)
{
    // dataOf accepts a null rule, so the test may follow it.
    Database *data = dataOf(rule);
    if (!rule || !data)
        return false;
    WidgetRunUi ui(QApplication::activeWindow());
    if (!RunRuleWithTotals(*rule, *data, defaultHostFolder(), &ui))
        return false;
    TFrmReportData::Show(op, *rule, sourceOf(rule), QApplication::activeWindow());
    return true;
}

Q_DECL_EXPORT bool ReportData(qz::TADOConnection *connection, const QString &formName, const QString &reportName,
                              qz::TQZCustomMemTable **dataSet)
{
    if (!connection || !dataSet)
        return false;
    // A table made here goes to the caller only when the run succeeded.
    std::unique_ptr<TQzMemTable> made;
    // A table the caller passes is filled in place; a null one asks for a new table.
    TQZCustomMemTable *table = *dataSet;
    if (!table) {
        made = std::make_unique<TQzMemTable>();
        table = made.get();
    }
    WidgetRunUi ui(QApplication::activeWindow());
    // On false, or when the run raises, made deletes the new table and the caller's pointer stays
    // null.
    if (!RunStoredReport(*connection, defaultHostFolder(), formName, reportName, *table, &ui))
        return false;
    // From here the caller owns the table and has to delete it.
    if (made)
        *dataSet = made.release();
    return true;
}

Q_DECL_EXPORT bool SetQueryControl(qz::TQZQueryControl *rule)
{
    if (!rule)
        return false;
    auto *q = qobject_cast<TADOQuery *>(rule->ReportData());
    // The rule's row is read from this query, so a closed one is opened first.
    if (q && !q->Active())
        q->Open();
    Database *dictionary = q && q->Connection() && q->Connection()->Connected() ? &q->Connection()->database() : nullptr;
    // The wizard is started even with a null dictionary. This export does not itself call
    // SaveRule, as DesignCurrent does after its wizard; the result only tells whether the wizard
    // was confirmed.
    return TFrmOpenQuery::RunWizard(*rule, dictionary, QApplication::activeWindow());
}

Q_DECL_EXPORT bool ExectueQuery(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection,
                                const QString &op, const QString &formName, const QString &reportName)
{
    // These connections are borrowed: unlike the exports taking connection strings, this one does
    // not close them.
    if (!ruleConnection || !dataConnection)
        return false;
    return runHiddenManager(*ruleConnection, *dataConnection, defaultHostFolder(), op, formName, reportName, nullptr);
}

Q_DECL_EXPORT bool ShowGroupdlg(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection,
                                const QString &op, const QString &groupCode)
{
    if (!ruleConnection || !dataConnection)
        return false;
    TFrmOpenQuery manager(*ruleConnection, *dataConnection, defaultHostFolder(), QApplication::activeWindow());
    manager.setOperator(op);
    // Must come before Prepare, which then lists this group only and disables adding, designing,
    // deleting, export and import.
    manager.setFixedGroup(groupCode);
    manager.Prepare();
    manager.exec();
    return true;
}

Q_DECL_EXPORT bool ExectueFind(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection,
                               const QString &op, const QString &formName)
{
    if (!ruleConnection || !dataConnection)
        return false;
    TFrmOpenQuery manager(*ruleConnection, *dataConnection, defaultHostFolder(), QApplication::activeWindow());
    manager.setOperator(op);
    manager.setFormName(formName);
    manager.Prepare();
    manager.exec();
    return true;
}

// The unnamed parameters are not used but belong to the type asserted above.
Q_DECL_EXPORT bool ShowResultSQL(qz::TADOConnection *connection, const QString &sql, const QString &,
                                 const QString &, const QString &keyField, const QString &, QString *value)
{
    if (!connection || !value)
        return false;
    // True does not mean a pick was made: without rows the value is untouched, and a window closed
    // without a pick leaves it empty.
    return PickFromStatement(*connection, sql, keyField, *value, QApplication::activeWindow());
}

Q_DECL_EXPORT bool ShowResultDataset(qz::TDataSet *dataSet, const QString &, const QString &, const QString &keyField,
                                     const QString &, QString *value)
{
    if (!dataSet || !value)
        return false;
    return PickFromDataSet(*dataSet, keyField, *value, QApplication::activeWindow());
}

} // extern "C"

} // namespace qz::control
