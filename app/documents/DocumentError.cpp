#include "app/documents/DocumentError.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"

namespace qz {

bool failedForUnreachableServer(const std::exception &e)
{
    if (const auto *document = dynamic_cast<const DocumentError *>(&e))
        return document->serverUnreachable();
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db && db->kind() == DbError::Kind::Connection;
}

QString saveFailureText(const std::exception &e, const QString &otherwise)
{
    QString text = otherwise;
    if (const auto *document = dynamic_cast<const DocumentError *>(&e); document && !document->message().isEmpty())
        text = document->message();
    else if (const auto *refused = dynamic_cast<const ValueRefused *>(&e))
        text = refused->message();
    // The embedded engine has no server: its own texts say what is wrong.
    if (failedForUnreachableServer(e) && !appSession().server.isEmbedded())
        text += QLatin1Char('\n') + ServerConnectionMessage();
    return text;
}

} // namespace qz
