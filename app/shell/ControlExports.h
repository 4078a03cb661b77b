#pragma once

// The exports of the query and report library, declared once for the program
// that calls them and the library that defines them. Every text is passed as
// a QString (both sides are built with the same compiler and Qt); the value
// list stays the caller's. The result is a flag without meaning.

#include <QString>
#include <QStringList>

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
}

} // namespace qz::control
