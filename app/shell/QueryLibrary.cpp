/*
 * Calls exports of the query library through function pointers found by name. The three Call
 * functions take the same path: QueryLibraryPath() picks the file, GetLibraryProc() loads it and
 * looks up the export, and guarded() runs the call. A null address ends that path with false, the
 * message having been shown already. The path override and the loaded libraries live in
 * function-local statics that these calls share.
 */
#include "app/shell/QueryLibrary.h"

#include "app/shell/ControlExports.h"
#include "app/shell/DmData.h"
#include "framework/controls/QzFormUtils.h"

#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <map>
#include <memory>

namespace qz {

namespace {

QString &pathOverride()
{
    static QString path;
    return path;
}

// Libraries loaded so far, kept until the process ends.
std::map<QString, std::unique_ptr<QLibrary>> &loaded()
{
    static std::map<QString, std::unique_ptr<QLibrary>> libs;
    return libs;
}

QLibrary *loadLibrary(const QString &libraryName)
{
    auto &libs = loaded();
    auto it = libs.find(libraryName);
    if (it != libs.end())
        return it->second.get();
    auto lib = std::make_unique<QLibrary>(libraryName);
    if (!lib->load()) {
        // Not in the folder given: the system's library search by base name.
        const QString base = QFileInfo(libraryName).completeBaseName().remove(QRegularExpression(QStringLiteral("^lib")));
        // QLibrary adds the platform's own prefix and suffix, so both are taken off first:
        // "/app/libabc.so" becomes "libabc", then "abc".
        lib = std::make_unique<QLibrary>(base);
        if (!lib->load())
            return nullptr;
    }
    // Stored under the name asked for, even when the fallback found it, so the next request hits
    // at once. A failed load is not stored and is tried again.
    return libs.emplace(libraryName, std::move(lib)).first->second.get();
}

// False means either that the call returned false or that it threw; only a throw shows the
// message.
template <typename Call> bool guarded(Call &&call)
{
    try {
        return call();
    } catch (...) {
        ShowPlainMessage(QStringLiteral("调用查询出错!"));
        return false;
    }
}

} // namespace

void SetQueryLibraryPath(const QString &fileName)
{
    pathOverride() = fileName;
}

QString QueryLibraryPath()
{
    return pathOverride().isEmpty() ? AppFilePath(control::libraryFileName()) : pathOverride();
}

void *GetLibraryProc(const QString &libraryName, const char *procName)
{
    QLibrary *lib = loadLibrary(libraryName);
    if (!lib) {
        ShowPlainMessage(QStringLiteral("在调入[") + QFileInfo(libraryName).fileName() + QStringLiteral("]文件时出错！"));
        return nullptr;
    }
    // The address carries no type: the caller must cast it back to the exact signature of the
    // export.
    void *proc = reinterpret_cast<void *>(lib->resolve(procName));
    if (!proc)
        ShowPlainMessage(QStringLiteral("在文件%1中并不存在%2模块")
                             .arg(QFileInfo(libraryName).fileName(), QString::fromLatin1(procName)));
    return proc;
}

bool CallQueryWithCondition(const QString &ruleConnectionString, const QString &dataConnectionString,
                            const QString &op, const QString &formName, const QString &reportName,
                            const QStringList &values)
{
    // Tested before the lookup, so an empty list neither loads the library nor shows a message.
    if (values.isEmpty())
        return false;
    auto proc = reinterpret_cast<control::ExectueQueryWithConditionProc>(
        GetLibraryProc(QueryLibraryPath(), control::queryWithConditionExport()));
    if (!proc)
        return false;
    return guarded([&] {
        // The list is passed by address and stays the caller's; the pointer holds only until this
        // call returns.
        return proc(ruleConnectionString, dataConnectionString, op, formName, reportName, AppFilePath(), &values);
    });
}

bool CallFindString(const QString &ruleConnectionString, const QString &dataConnectionString, const QString &op,
                    const QString &formName)
{
    auto proc = reinterpret_cast<control::ExectueFindStringProc>(
        GetLibraryProc(QueryLibraryPath(), control::findStringExport()));
    if (!proc)
        return false;
    return guarded([&] { return proc(ruleConnectionString, dataConnectionString, op, formName, AppFilePath()); });
}

bool CallQueryString(const QString &ruleConnectionString, const QString &dataConnectionString, const QString &op,
                     const QString &formName, const QString &reportName)
{
    auto proc = reinterpret_cast<control::ExectueQueryStringProc>(
        GetLibraryProc(QueryLibraryPath(), control::queryStringExport()));
    if (!proc)
        return false;
    return guarded(
        [&] { return proc(ruleConnectionString, dataConnectionString, op, formName, reportName, AppFilePath()); });
}

} // namespace qz
