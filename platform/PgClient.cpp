/*
 * Opens the client library with dlopen and fills a table of function pointers by name, from the
 * two lists in the header. The first call of pq() does this while initialising a static, which C++
 * runs once even when threads arrive together. A failure is stored there, not thrown, so later
 * calls throw the same error without loading again.
 */
#include "platform/PgClient.h"

#include "platform/DbError.h"

#include <dlfcn.h>

namespace qz {

namespace {

// The client library's file, as the system's loader names it.
constexpr const char *kLibrary = "libpq.so.5";

struct LoadedClient {
    PgClient functions;
    QString failure;
};

LoadedClient load()
{
    LoadedClient out;
    void *library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        out.failure = QString::fromLocal8Bit(::dlerror());
        return out;
    }
// Only the first required name not found is kept, as in "libpq.so.5: PQexec"; decltype takes each
// type without linking to the function.
#define QZ_PG_CLIENT_RESOLVE(name)                                                                                     \
    out.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                                \
    if (!out.functions.name && out.failure.isEmpty())                                                                  \
        out.failure = QStringLiteral("%1: %2").arg(QLatin1String(kLibrary), QLatin1String(#name));
    QZ_PG_CLIENT_FUNCTIONS(QZ_PG_CLIENT_RESOLVE)
#undef QZ_PG_CLIENT_RESOLVE
#define QZ_PG_CLIENT_RESOLVE_NEWER(name) out.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));
    QZ_PG_CLIENT_NEWER_FUNCTIONS(QZ_PG_CLIENT_RESOLVE_NEWER)
#undef QZ_PG_CLIENT_RESOLVE_NEWER
    return out;
}

} // namespace

const PgClient &pq()
{
    // Loaded once for the process; the library stays loaded to its end.
    static const LoadedClient client = load();
    if (!client.failure.isEmpty())
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("PostgreSQL 客户端库无法加载：%1").arg(client.failure));
    return client.functions;
}

} // namespace qz
