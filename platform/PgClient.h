#pragma once

// The functions of PostgreSQL's client library this program calls itself
// (beside Qt's driver, which loads the library with its plugin), resolved
// when a PostgreSQL connection first needs one: a program that only ever
// works in embedded account sets never loads the client library and the
// dozen libraries it stands on.

#include <QByteArrayView>
#include <libpq-fe.h>
#include <memory>

#define QZ_PG_CLIENT_FUNCTIONS(X)                                                                                      \
    X(PQcancel)                                                                                                        \
    X(PQclear)                                                                                                         \
    X(PQconsumeInput)                                                                                                  \
    X(PQdescribePrepared)                                                                                              \
    X(PQerrorMessage)                                                                                                  \
    X(PQexec)                                                                                                          \
    X(PQexecParams)                                                                                                    \
    X(PQexecPrepared)                                                                                                  \
    X(PQfmod)                                                                                                          \
    X(PQfname)                                                                                                         \
    X(PQfreeCancel)                                                                                                    \
    X(PQfreemem)                                                                                                       \
    X(PQftable)                                                                                                        \
    X(PQftablecol)                                                                                                     \
    X(PQftype)                                                                                                         \
    X(PQgetCancel)                                                                                                     \
    X(PQgetResult)                                                                                                     \
    X(PQgetisnull)                                                                                                     \
    X(PQgetlength)                                                                                                     \
    X(PQgetvalue)                                                                                                      \
    X(PQisBusy)                                                                                                        \
    X(PQnfields)                                                                                                       \
    X(PQnparams)                                                                                                       \
    X(PQntuples)                                                                                                       \
    X(PQparamtype)                                                                                                     \
    X(PQprepare)                                                                                                       \
    X(PQputCopyData)                                                                                                   \
    X(PQputCopyEnd)                                                                                                    \
    X(PQresultErrorField)                                                                                              \
    X(PQresultErrorMessage)                                                                                            \
    X(PQresultStatus)                                                                                                  \
    X(PQsendQueryParams)                                                                                               \
    X(PQsendQueryPrepared)                                                                                             \
    X(PQsetSingleRowMode)                                                                                              \
    X(PQsocket)                                                                                                        \
    X(PQstatus)                                                                                                        \
    X(PQtransactionStatus)                                                                                             \
    X(PQunescapeBytea)                                                                                                 \
    X(PQuser)

// Functions of newer client libraries (14 and later), null with an older
// one: their callers then do without.
#define QZ_PG_CLIENT_NEWER_FUNCTIONS(X)                                                                                \
    X(PQenterPipelineMode)                                                                                             \
    X(PQexitPipelineMode)                                                                                              \
    X(PQpipelineSync)                                                                                                  \
    X(PQsendFlushRequest)                                                                                              \
    X(PQsendPrepare)

namespace qz {

struct PgClient {
#define QZ_PG_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
    QZ_PG_CLIENT_FUNCTIONS(QZ_PG_CLIENT_MEMBER)
    QZ_PG_CLIENT_NEWER_FUNCTIONS(QZ_PG_CLIENT_MEMBER)
#undef QZ_PG_CLIENT_MEMBER
    // Whether several statements can go to the server in one exchange.
    bool hasPipelines() const { return PQenterPipelineMode && PQexitPipelineMode && PQpipelineSync && PQsendPrepare; }
};

// Whether an error's state says another session's work got in the way,
// so the unit of work may run again: deadlock_detected (40P01) or
// serialization_failure (40001).
inline bool isConflictState(QByteArrayView state)
{
    return state == "40P01" || state == "40001";
}

// The client library's functions; throws DbError (a connection error)
// when the library cannot be loaded.
const PgClient &pq();

// A result of the client library, cleared when it goes.
struct PgResultFree {
    void operator()(PGresult *r) const { pq().PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

} // namespace qz
