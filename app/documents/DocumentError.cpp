#include "app/documents/DocumentError.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/StorageFailure.h"
#include "platform/AdoConnection.h"

namespace qz {

bool failedForUnreachableServer(const std::exception &e)
{
    if (const auto *document = dynamic_cast<const DocumentError *>(&e))
        return document->serverUnreachable();
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db && db->kind() == DbError::Kind::Connection;
}

namespace {

// Where a save writes, named for the staff: the account set's file on the
// embedded engine, the database server otherwise.
QString savePlace()
{
    if (!dmdataUnit())
        return QString();
    const ConnectionParams &p = dmdataUnit()->ADOConnection->database().params();
    return p.engine == Engine::SQLite ? p.database : serverPlace(p.host);
}

// The cause of a failure the staff can put right (a full disk, a set that
// cannot be written), in their words; empty for any other failure.
QString storageCause(const std::exception &e)
{
    if (const auto *document = dynamic_cast<const DocumentError *>(&e); document && document->isRefusal())
        return QString();
    const StorageFault fault = storageFaultOfEngineText(QString::fromUtf8(e.what()));
    // A server out of reach has its own message (saveFailureText).
    if (fault == StorageFault::ServerRefused)
        return QString();
    return namesCause(fault) ? storageFaultText(fault, savePlace()) : QString();
}

} // namespace

QString saveFailureText(const std::exception &e, const QString &otherwise)
{
    QString text = otherwise;
    if (const auto *document = dynamic_cast<const DocumentError *>(&e); document && !document->message().isEmpty())
        text = document->message();
    else if (const auto *refused = dynamic_cast<const ValueRefused *>(&e))
        text = refused->message();
    if (const QString cause = storageCause(e); !cause.isEmpty())
        text += QLatin1Char('\n') + cause;
    // The embedded engine has no server: its own texts say what is wrong.
    if (failedForUnreachableServer(e) && !appSession().server.isEmbedded())
        text += QLatin1Char('\n') + ServerConnectionMessage();
    return text;
}

} // namespace qz
