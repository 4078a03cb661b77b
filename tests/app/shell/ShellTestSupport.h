/*
 * Prepares a temporary program folder and matching server settings, so that shell code can run
 * against a chosen engine. The configuration is built first; the fixture then copies the built
 * databases, writes the ini from that configuration and points the global session at it. Account
 * sets are created afterwards through the same configuration. On PostgreSQL the name prefix alone
 * tells cleanup which databases belong to the fixture. Test roles have to be declared before the
 * fixture: they are then destroyed after it, once the databases they own are gone.
 */
#pragma once

// A program folder for the shell's tests: the template and sample account
// sets of the build, ConSQL.ini, and a server configuration on one engine
// (PostgreSQL databases get a prefix of their own and are dropped after).

#include "app/shell/AccountSets.h"
#include "app/shell/AppSession.h"
#include "app/shell/ServerConfig.h"
#include "framework/controls/QzFormUtils.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace qz::test {

inline QString buildAppFile(const QString &name)
{
    return qEnvironmentVariable("QZ_BUILD_APP_DIR") + QLatin1Char('/') + name;
}

inline ServerConfig serverFor(const QString &engine)
{
    ServerConfig c;
    c.userId = QStringLiteral("sa");
    c.linkMode = QStringLiteral("1");
    if (engineOf(engine) == Engine::PostgreSQL) {
        const ConnectionParams pg = postgresParams();
        c.name = pg.host + QLatin1Char(':') + QString::number(pg.port);
        c.userId = pg.user;
        // The process id and 16 random bits keep parallel runs on one server apart: process 4321
        // drawing 255 gets "t4321x255_". Cleanup drops each database whose name starts with this
        // text.
        c.databasePrefix = QStringLiteral("t%1x%2_")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate() & 0xffff);
    }
    return c;
}

inline void writeConSql(const TempAppDir &app, const ServerConfig &c)
{
    // One arg call fills the four markers in a single pass, so a password that itself contains
    // "%1" is written unchanged.
    app.write(QStringLiteral("ConSQL.ini"),
              QStringLiteral("[Server]\nName=%1\nUserId=%2\nPassword=%3\nLinkmode=%4\n")
                  .arg(c.name, c.userId, c.password, c.linkMode)
                  .toUtf8());
}

// Makes an account set on the fixture's server and adds one operator row to
// its operator table.
inline void makeAccountSetWithOperator(const ServerConfig &config, const QString &dbName, const QString &acctName,
                                       const QVariantList &operatorRow /* UserCode, PassWord, Rights, ShopNo */)
{
    AccountSets sets(config);
    sets.open();
    NewAccountRequest r;
    r.dbName = dbName;
    r.acctName = acctName;
    r.userId = config.userId;
    r.password = config.password;
    sets.create(r);
    auto db = sets.openAccountSet(dbName);
    // The four values bind by position, so operatorRow must keep the order of the column list.
    db->exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?,?,?,?)"), operatorRow);
}

// Roles a test makes on the shared test server; dropped after the fixture
// dropped the databases they own.
struct TestRoles {
    QStringList names;
    static QString quoted(const QString &name) { return Dialect(Engine::PostgreSQL).quoteIdentifier(name); }
    static void superuserExec(const QString &sql)
    {
        Database admin;
        admin.open(postgresParams());
        admin.exec(sql);
    }
    QString add(const QString &name, const QString &options)
    {
        superuserExec(QStringLiteral("CREATE ROLE %1 %2").arg(quoted(name), options));
        // Recorded only once CREATE ROLE has gone through, and put in front so that the destructor
        // drops the newest role first.
        names.prepend(name);
        return name;
    }
    ~TestRoles()
    {
        for (const QString &n : std::as_const(names)) {
            // Caught for each role, so one that cannot be dropped does not keep the others, and no
            // DbError leaves the destructor.
            try {
                superuserExec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoted(n)));
            } catch (const DbError &e) {
                qWarning("cleanup: %s", qPrintable(e.message()));
            }
        }
    }
};

class ShellFixture {
public:
    explicit ShellFixture(const QString &engine) : config(serverFor(engine))
    {
        for (const QString &f : {QStringLiteral("Ruzidevud.db"), QStringLiteral("example/Ruzidevud.db")}) {
            QFile src(buildAppFile(f));
            if (!src.open(QIODevice::ReadOnly))
                qFatal("missing %s: build the program folder first", qPrintable(src.fileName()));
            app.write(f, src.readAll());
        }
        writeConSql(app, config);
        // Starts from a fresh session, so nothing an earlier test left in the global object
        // reaches this one.
        appSession() = AppSession();
        appSession().server = config;
    }
    ~ShellFixture()
    {
        if (config.isEmbedded())
            return;
        try {
            Database admin;
            admin.open(postgresParams());
            SqlQuery q(admin, QStringLiteral("SELECT datname FROM pg_database"));
            q.exec();
            // The names are gathered before the first DROP, so the catalogue is no longer being
            // read while databases disappear. FORCE ends connections still open to a database,
            // which would otherwise make the server refuse the drop.
            QStringList names;
            while (q.next())
                if (q.value(0).toString().startsWith(config.databasePrefix))
                    names << q.value(0).toString();
            for (const QString &n : names)
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                               .arg(admin.dialect().quoteIdentifier(n)));
        } catch (const DbError &e) {
            qWarning("cleanup: %s", qPrintable(e.message()));
        }
    }

    TempAppDir app;
    ServerConfig config;
};

} // namespace qz::test
