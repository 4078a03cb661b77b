#include "app/shell/ServerConfig.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/StorageFailure.h"
#include "db/AccountSetUpgrade.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/QzIniFile.h"
#include "platform/MessageService.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ReportReaderRole.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace qz {

namespace {

const QString kSection = QStringLiteral("Server");

// Splits "host:port"; a Name with more colons (an IPv6 address) is a host.
std::pair<QString, int> splitHost(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^([^:]*):(\\d{1,5})$"));
    const auto m = re.match(name);
    if (m.hasMatch())
        return {m.captured(1), m.captured(2).toInt()};
    return {name, 0};
}

} // namespace

ServerConfig ServerConfig::load(const QString &fileName)
{
    ServerConfig c;
    c.name = ReadIniValue(fileName, kSection, QStringLiteral("Name"), QString()).toString();
    c.userId = ReadIniValue(fileName, kSection, QStringLiteral("UserId"), QString()).toString();
    // A password may hold "#" or "*": it is taken whole, not cut as a remark.
    c.password = QzIniFile(fileName).value(kSection, QStringLiteral("Password"));
    c.linkMode = ReadIniValue(fileName, kSection, QStringLiteral("Linkmode"), QString()).toString();
    return c;
}

bool ServerConfig::isEmbedded() const
{
    const QString n = name.trimmed();
    return n.isEmpty() || n.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0;
}

bool ServerConfig::hasValidLinkMode() const
{
    return linkMode == QLatin1String("1") || linkMode == QLatin1String("2");
}

QString ServerConfig::host() const
{
    return splitHost(name.trimmed()).first;
}

int ServerConfig::port() const
{
    return splitHost(name.trimmed()).second;
}

bool ServerConfig::isOnThisComputer(const QString &computerName) const
{
    if (isEmbedded())
        return true;
    const QString h = host();
    if (h.startsWith(QLatin1Char('/')))
        return true; // a socket folder is on this computer
    for (const QString &local : {computerName, QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("::1")})
        if (h.compare(local, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ServerConfig::embeddedFile(const QString &dbName)
{
    return AppFilePath(QStringLiteral("Data/") + dbName + QStringLiteral(".db"));
}

QString ServerConfig::masterDatabase() const
{
    if (isEmbedded())
        return AppFilePath(QStringLiteral("Data/qz_master.db"));
    return databasePrefix + QStringLiteral("qz_master");
}

QString ServerConfig::accountDatabase(const QString &dbName) const
{
    if (isEmbedded())
        return embeddedFile(dbName);
    // Unquoted names fold to lower case on PostgreSQL; the account set's
    // database is made and found under the folded name.
    return databasePrefix + dbName.toLower();
}

ConnectionParams ServerConfig::base(bool withLogin) const
{
    ConnectionParams p;
    p.engine = engine();
    if (p.engine == Engine::PostgreSQL) {
        p.host = host();
        p.port = port();
        // The operating-system login goes through the local socket when the
        // server is on this computer (an empty host: libpq's own socket).
        if (!withLogin && !p.host.startsWith(QLatin1Char('/')) && isOnThisComputer(GetComputerNameText()))
            p.host.clear();
        if (withLogin) {
            p.user = userId;
            p.password = password;
        }
    }
    return p;
}

std::optional<ConnectionParams> ServerConfig::masterParams() const
{
    if (!hasValidLinkMode())
        return std::nullopt;
    ConnectionParams p = base(linkMode == QLatin1String("1"));
    p.database = masterDatabase();
    return p;
}

std::optional<ConnectionParams> ServerConfig::accountParams(const QString &dbName) const
{
    if (!hasValidLinkMode())
        return std::nullopt;
    ConnectionParams p = base(linkMode == QLatin1String("1"));
    p.database = accountDatabase(dbName);
    return p;
}

namespace {

[[noreturn]] void throwBadLinkMode(const QString &linkMode)
{
    throw DbError(DbError::Kind::Connection, QStringLiteral("连接方式 '%1' 既不是 1 也不是 2").arg(linkMode));
}

} // namespace

ConnectionParams ServerConfig::requireMasterParams() const
{
    const auto p = masterParams();
    if (!p)
        throwBadLinkMode(linkMode);
    return *p;
}

ConnectionParams ServerConfig::requireAccountParams(const QString &dbName) const
{
    const auto p = accountParams(dbName);
    if (!p)
        throwBadLinkMode(linkMode);
    return *p;
}

QString sharedRoleName(const QString &catalogueDatabase)
{
    // The catalogue is "<prefix>qz_master"; the group takes the same prefix,
    // so installations sharing one server keep their sets apart.
    static const QString master = QStringLiteral("qz_master");
    QString prefix = catalogueDatabase;
    if (prefix.endsWith(master))
        prefix.chop(master.size());
    return prefix + QStringLiteral("qz_counters");
}

namespace {

// The read-only role report rules run as is made with the group, by the
// login allowed to create roles, so that the counters' logins need not be:
// every member of the group may then take it.
void provideReportReaderForGroup(Database &admin, const QString &quotedGroup)
{
    const QString reader = reportReaderRoleName();
    try {
        bool exists = false;
        admin.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {reader}, &exists);
        if (!exists)
            admin.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(admin.dialect().quoteIdentifier(reader)));
        admin.exec(QStringLiteral("GRANT %1 TO %2").arg(admin.dialect().quoteIdentifier(reader), quotedGroup));
    } catch (const DbError &e) {
        qWarning("cannot make the report readers' role %s: %s", qPrintable(reader), qPrintable(e.message()));
    }
}

// Makes the shared group role when the server has none yet (the login needs
// the right to create roles) and says whether this login is a member now.
// The group may create databases, and may end other counters' sessions
// where the login making it can grant that (removing a set ends them).
bool provideSharedRole(Database &admin, const QString &role)
{
    const QString quoted = admin.dialect().quoteIdentifier(role);
    bool exists = false;
    admin.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}, &exists);
    if (!exists) {
        try {
            admin.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN CREATEDB").arg(quoted));
            admin.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(quoted));
        } catch (const DbError &e) {
            // Without the group the catalogue belongs to this login alone.
            qWarning("cannot make the group role %s: %s", qPrintable(role), qPrintable(e.message()));
        }
        try {
            admin.exec(QStringLiteral("GRANT pg_signal_backend TO %1").arg(quoted));
        } catch (const DbError &e) {
            qWarning("the group role %s cannot end other sessions: %s", qPrintable(role), qPrintable(e.message()));
        }
        provideReportReaderForGroup(admin, quoted);
    }
    return admin
        .scalar(QStringLiteral("SELECT pg_has_role(oid, 'MEMBER') FROM pg_roles WHERE rolname = ?"), {role})
        .toBool();
}

} // namespace

void actAsOwnerGroup(Database &db)
{
    if (db.engine() != Engine::PostgreSQL)
        return;
    bool found = false;
    const QString role =
        db.scalar(QStringLiteral("SELECT r.rolname FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba "
                                 "WHERE d.datname = current_database() AND NOT r.rolcanlogin "
                                 "AND r.rolname <> current_user AND pg_has_role(r.oid, 'MEMBER')"),
                  {}, &found)
            .toString();
    if (found)
        db.exec(QStringLiteral("SET ROLE %1").arg(db.dialect().quoteIdentifier(role)));
}

void openMasterDatabase(Database &db, const ConnectionParams &params)
{
    if (params.engine == Engine::SQLite) {
        QDir().mkpath(QFileInfo(params.database).absolutePath());
        // Made for the program's own account only (an empty file is an
        // empty database).
        if (!QFileInfo::exists(params.database))
            createOwnerOnlyFile(params.database);
        db.open(params);
        return;
    }
    // A session opened again after the server was lost acts as the group too.
    try {
        db.open(params, actAsOwnerGroup);
    } catch (const DbError &first) {
        // A server without our catalogue yet: make it through the
        // maintenance database, then connect again.
        try {
            ConnectionParams admin = params;
            admin.database = QStringLiteral("postgres");
            Database adm;
            adm.open(admin);
            bool found = false;
            adm.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {params.database}, &found);
            if (found)
                throw first;
            const QString role = sharedRoleName(params.database);
            if (provideSharedRole(adm, role))
                adm.exec(QStringLiteral("SET ROLE %1").arg(adm.dialect().quoteIdentifier(role)));
            try {
                adm.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                             .arg(adm.dialect().quoteIdentifier(params.database)));
            } catch (const DbError &e) {
                // Made meanwhile from another counter: the reconnect tells.
                qWarning("cannot make the catalogue database: %s", qPrintable(e.message()));
            }
        } catch (const DbError &) {
            throw first;
        }
        db.open(params, actAsOwnerGroup);
    }
}

void openAccountDatabaseAsStored(Database &db, const ConnectionParams &params)
{
    if (params.engine == Engine::SQLite && !QFileInfo::exists(params.database))
        throw DbError(DbError::Kind::Connection, QStringLiteral("帐套数据库 %1 不存在").arg(params.database));
    // The set's journals keep the set's own mode: those an earlier opening
    // left before, those the engine makes now after.
    if (params.engine == Engine::SQLite)
        keepJournalsOwnerOnly(params.database);
    db.open(params, actAsOwnerGroup);
    if (params.engine == Engine::SQLite)
        keepJournalsOwnerOnly(params.database);
}

void openAccountDatabase(Database &db, const ConnectionParams &params)
{
    openAccountDatabaseAsStored(db, params);
    // A set of an older program is brought up to date, and passwords still
    // kept as text are hashed, before anybody works in it; a set of a newer
    // program is not opened.
    try {
        schema::bringUpToDate(db);
    } catch (...) {
        db.close();
        throw;
    }
}

bool testServerConnection(const ServerConfig &config, QString *why)
{
    const auto params = config.masterParams();
    if (!params) {
        if (why)
            *why = QStringLiteral("Linkmode '%1' is neither 1 nor 2").arg(config.linkMode);
        return false;
    }
    try {
        Database db;
        openMasterDatabase(db, *params);
        return true;
    } catch (const DbError &e) {
        if (why)
            *why = e.message();
        return false;
    }
}

bool ReadServerConfig()
{
    const QString file = AppFilePath(QStringLiteral("ConSQL.ini"));
    if (!QFileInfo::exists(file)) {
        showMessage(applicationTitle(), QStringLiteral("系统无法找到配置文件！"), MsgKind::Information, MsgOk);
        return false;
    }
    ServerConfig config = ServerConfig::load(file);
    config.databasePrefix = appSession().server.databasePrefix;
    appSession().server = config;
    QString why;
    if (testServerConnection(config, &why))
        return true;
    // The user sees only the connection message; the driver's text helps support.
    qWarning("server connection failed: %s", qPrintable(why));
    showMessage(QStringLiteral("提示"), QStringLiteral("不能连接Sql Server服务器数据库,请先运行下“连接服务器”项!"),
                MsgKind::Information, MsgOk);
    return false;
}

} // namespace qz
