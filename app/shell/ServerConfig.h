#pragma once

#include "platform/Database.h"

#include <QString>
#include <optional>

namespace qz {

// The server settings of ConSQL.ini ([Server] Name, UserId, Password,
// Linkmode) and the connections made from them.
//
// An empty Name or "(local)" is the embedded engine: SQLite files in the
// program's Data folder, the catalogue in Data/qz_master.db. Any other Name
// is a PostgreSQL host ("host", "host:port" or a socket folder), the
// catalogue in its own database qz_master and one database per account set.
// Linkmode "1" logs in with UserId and Password, "2" with the operating-system
// account (no user or password given; over the local socket when the server
// is on this computer); anything else connects to nothing.
struct ServerConfig {
    QString name;     // ServerName
    QString userId;   // ServerUserId
    QString password; // ServerPassword
    QString linkMode; // LinkMode
    // Not from the file: put before every PostgreSQL database name so that
    // several installations (or test runs) can share one server.
    QString databasePrefix;

    // Reads [Server] of the file; every key as text, empty when missing.
    static ServerConfig load(const QString &fileName);

    bool isEmbedded() const;
    Engine engine() const { return isEmbedded() ? Engine::SQLite : Engine::PostgreSQL; }
    bool hasValidLinkMode() const;

    // Host and port of a PostgreSQL Name ("host:port"; a socket folder may
    // carry a port the same way).
    QString host() const;
    int port() const;
    // Whether the server runs on this computer (the embedded engine always
    // does), so that account sets may be created and removed here.
    bool isOnThisComputer(const QString &computerName) const;

    // The catalogue ("master") connection with the link mode; nothing for a
    // link mode that is neither "1" nor "2".
    std::optional<ConnectionParams> masterParams() const;
    // An account set's connection with the link mode. Every connection of
    // the program (start check, account-set windows, data module) is made
    // from these two, so one link mode and one host rule hold everywhere.
    std::optional<ConnectionParams> accountParams(const QString &dbName) const;
    // The same, throwing DbError(Connection) for a link mode that is
    // neither "1" nor "2".
    ConnectionParams requireMasterParams() const;
    ConnectionParams requireAccountParams(const QString &dbName) const;

    // Where an account set lives: its SQLite file or its PostgreSQL name.
    QString accountDatabase(const QString &dbName) const;
    QString masterDatabase() const;
    static QString embeddedFile(const QString &dbName);

private:
    ConnectionParams base(bool withLogin) const;
};

// The group role that the program's logins share on a PostgreSQL server
// (for the catalogue database `catalogueDatabase`, prefix included): it owns
// the catalogue, every account set and everything in them, so any login that
// is a member may list, open, make and remove account sets.
QString sharedRoleName(const QString &catalogueDatabase);

// Opens the catalogue database, making it first when the server has none
// yet (the Data folder of the embedded engine, the database qz_master on
// PostgreSQL, owned by the shared group role, which the first login makes
// when it may). Throws DbError(Connection) when the server cannot be reached.
void openMasterDatabase(Database &db, const ConnectionParams &params);

// Opens an account set's database; a missing SQLite file is an error here,
// never a new empty account set. The first opening of a set of an older
// program brings it up to date (schema::bringUpToDate); a set of a newer
// program is refused with schema::SchemaTooNew.
void openAccountDatabase(Database &db, const ConnectionParams &params);
// The same without bringing the set up to date: for copying the set as it
// is (a backup), which neither upgrades it nor reads its operators.
void openAccountDatabaseAsStored(Database &db, const ConnectionParams &params);

// On PostgreSQL: when the connected database belongs to a group role the
// login is a member of, the session acts as that role, so whatever it makes
// belongs to the group and every member login can use it. Nothing otherwise.
void actAsOwnerGroup(Database &db);

// Tries the catalogue connection with the link mode; true when it opened.
// `why` receives the driver's text of a failure.
bool testServerConnection(const ServerConfig &config, QString *why = nullptr);

// Start-up: reads ConSQL.ini from the program folder into the session and
// tests the connection. Shows "系统无法找到配置文件！" when the file is
// missing and the connection message when the test fails; false then.
bool ReadServerConfig();

} // namespace qz
