#pragma once

#include <QString>
#include <QStringList>

namespace qz {

// The binding of the query and report library: it is loaded by name the
// first time a report is asked for (the program folder first, then the
// system's library search) and stays loaded. Each call is synchronous: the
// library makes its own connections and windows and frees them before it
// returns. A library or export that cannot be found is reported in a plain
// message box at every call; an error raised inside the library shows
// "调用查询出错!" and the caller carries on.

// The entry address of ProcName in the library, or nullptr after the message.
void *GetLibraryProc(const QString &libraryName, const char *procName);

// A record report with one condition value (the current plate, customer code,
// card or tool code). An empty list calls nothing.
bool CallQueryWithCondition(const QString &ruleConnectionString, const QString &dataConnectionString,
                            const QString &op, const QString &formName, const QString &reportName,
                            const QStringList &values);
// The report manager of FormName.
bool CallFindString(const QString &ruleConnectionString, const QString &dataConnectionString, const QString &op,
                    const QString &formName);
// One named report.
bool CallQueryString(const QString &ruleConnectionString, const QString &dataConnectionString, const QString &op,
                     const QString &formName, const QString &reportName);

// Where the library is looked for: the program folder unless a test points
// elsewhere (an empty text restores the program folder).
void SetQueryLibraryPath(const QString &fileName);
QString QueryLibraryPath();

} // namespace qz
