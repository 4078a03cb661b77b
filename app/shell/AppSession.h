#pragma once

#include "app/shell/ServerConfig.h"

#include <QString>

namespace qz {

// Process-wide values that live until the program ends: the server settings
// read at start (ServerName, ServerUserId, ServerPassword, LinkMode), the
// chosen account set (AccountDBName, AccountName) and the operator logged in
// (CurrentUserCode, CurrentShopNo).
struct AppSession {
    ServerConfig server;
    QString accountDBName;
    QString accountName;
    QString currentUserCode;
    QString currentShopNo;
};

AppSession &appSession();

// The application title, shown by the main form and in plain message boxes.
QString applicationTitle();

} // namespace qz
