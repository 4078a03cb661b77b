#pragma once

// The exports of the query and report library, declared once for the program
// that calls them and the library that defines them. Every text is passed as
// a QString (both sides are built with the same compiler and Qt); the value
// list stays the caller's. The result is a flag without meaning.

#include <QString>
#include <QStringList>

namespace qz {
class TADOConnection;
class TDataSet;
class TQZCustomMemTable;
class TQZQueryControl;
} // namespace qz

namespace qz::control {

// File name of the library in the program folder.
inline QString libraryFileName() { return QStringLiteral("libControl.so"); }

inline const char *queryWithConditionExport() { return "ExectueQueryWithCondition"; }
inline const char *findStringExport() { return "ExectueFindString"; }
inline const char *queryStringExport() { return "ExectueQueryString"; }

extern "C" {
using ExectueQueryWithConditionProc = bool (*)(const QString &ruleConnectionString,
                                               const QString &dataConnectionString, const QString &op,
                                               const QString &formName, const QString &reportName,
                                               const QString &appPath, const QStringList *values);
using ExectueFindStringProc = bool (*)(const QString &ruleConnectionString, const QString &dataConnectionString,
                                       const QString &op, const QString &formName, const QString &appPath);
using ExectueQueryStringProc = bool (*)(const QString &ruleConnectionString, const QString &dataConnectionString,
                                        const QString &op, const QString &formName, const QString &reportName,
                                        const QString &appPath);

// The exports that serve other hosts. Connections, rule objects and data
// sets passed in stay the caller's.
using ShowReportDataProc = bool (*)(const QString &op, qz::TQZQueryControl *rule);
using ShowQueryResultProc = bool (*)(const QString &op, qz::TQZQueryControl *rule);
// Runs a stored rule without windows; a null *dataSet gets a new memory
// table that the caller then owns.
using ReportDataProc = bool (*)(qz::TADOConnection *connection, const QString &formName, const QString &reportName,
                                qz::TQZCustomMemTable **dataSet);
using SetQueryControlProc = bool (*)(qz::TQZQueryControl *rule);
using ExectueQueryProc = bool (*)(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection,
                                  const QString &op, const QString &formName, const QString &reportName);
using ShowGroupdlgProc = bool (*)(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection,
                                  const QString &op, const QString &groupCode);
using ExectueFindProc = bool (*)(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection,
                                 const QString &op, const QString &formName);
// The pick window: *value receives the key column of the row double
// clicked last (empty when closed without one; unchanged without rows).
using ShowResultSQLProc = bool (*)(qz::TADOConnection *connection, const QString &sql, const QString &unused1,
                                   const QString &unused2, const QString &keyField, const QString &unused3,
                                   QString *value);
using ShowResultDatasetProc = bool (*)(qz::TDataSet *dataSet, const QString &unused1, const QString &unused2,
                                       const QString &keyField, const QString &unused3, QString *value);
}

// The declarations the library defines, checked there against the types above.
extern "C" {
bool ExectueQueryWithCondition(const QString &ruleConnectionString, const QString &dataConnectionString,
                               const QString &op, const QString &formName, const QString &reportName,
                               const QString &appPath, const QStringList *values);
bool ExectueFindString(const QString &ruleConnectionString, const QString &dataConnectionString, const QString &op,
                       const QString &formName, const QString &appPath);
bool ExectueQueryString(const QString &ruleConnectionString, const QString &dataConnectionString, const QString &op,
                        const QString &formName, const QString &reportName, const QString &appPath);
bool ShowReportData(const QString &op, qz::TQZQueryControl *rule);
bool ShowQueryResult(const QString &op, qz::TQZQueryControl *rule);
bool ReportData(qz::TADOConnection *connection, const QString &formName, const QString &reportName,
                qz::TQZCustomMemTable **dataSet);
bool SetQueryControl(qz::TQZQueryControl *rule);
bool ExectueQuery(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection, const QString &op,
                  const QString &formName, const QString &reportName);
bool ShowGroupdlg(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection, const QString &op,
                  const QString &groupCode);
bool ExectueFind(qz::TADOConnection *ruleConnection, qz::TADOConnection *dataConnection, const QString &op,
                 const QString &formName);
bool ShowResultSQL(qz::TADOConnection *connection, const QString &sql, const QString &unused1,
                   const QString &unused2, const QString &keyField, const QString &unused3, QString *value);
bool ShowResultDataset(qz::TDataSet *dataSet, const QString &unused1, const QString &unused2,
                       const QString &keyField, const QString &unused3, QString *value);
}

} // namespace qz::control
