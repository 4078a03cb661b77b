#include "tests/support/TestSupport.h"

#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace qz::test {

QStringList engines()
{
    QStringList out{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("QZ_TEST_PGHOST"))
        out << QStringLiteral("postgres");
    else if (qEnvironmentVariable("QZ_TEST_REQUIRE_PG") == QLatin1String("1"))
        qFatal("QZ_TEST_REQUIRE_PG=1 but no test PostgreSQL (QZ_TEST_PGHOST) is set");
    return out;
}

Engine engineOf(const QString &name)
{
    return name == QLatin1String("postgres") ? Engine::PostgreSQL : Engine::SQLite;
}

void addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

ConnectionParams postgresParams(const QString &database)
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.host = qEnvironmentVariable("QZ_TEST_PGHOST");
    p.port = qEnvironmentVariableIntValue("QZ_TEST_PGPORT");
    p.user = qEnvironmentVariable("QZ_TEST_PGUSER", QStringLiteral("postgres"));
    p.database = database;
    return p;
}

ScratchDatabase::ScratchDatabase(const QString &engine, bool withSchema)
{
    if (engineOf(engine) == Engine::SQLite) {
        m_params.engine = Engine::SQLite;
        m_params.database = m_dir.filePath(QStringLiteral("scratch.db"));
    } else {
        const QString name = QStringLiteral("qz_t_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff);
        Database admin;
        admin.open(postgresParams());
        admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        m_params = postgresParams(name);
    }
    m_db = std::make_unique<Database>();
    m_db->open(m_params);
    if (withSchema)
        schema::createAccountSet(*m_db);
}

ScratchDatabase::~ScratchDatabase()
{
    m_db.reset();
    if (m_params.engine == Engine::PostgreSQL) {
        try {
            Database admin;
            admin.open(postgresParams());
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_params.database));
        } catch (...) {
        }
    }
}

std::unique_ptr<Database> ScratchDatabase::connectAgain() const
{
    auto db = std::make_unique<Database>();
    db->open(m_params);
    return db;
}

TempAppDir::TempAppDir()
{
    m_hadPrevious = qEnvironmentVariableIsSet("QZ_APP_DIR");
    m_previous = qgetenv("QZ_APP_DIR");
    qputenv("QZ_APP_DIR", m_dir.path().toUtf8());
    QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Backup"));
}

TempAppDir::~TempAppDir()
{
    if (m_hadPrevious)
        qputenv("QZ_APP_DIR", m_previous);
    else
        qunsetenv("QZ_APP_DIR");
}

void TempAppDir::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(file(name));
    QDir().mkpath(QFileInfo(f).absolutePath());
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(f.fileName()));
    f.write(bytes);
}

QString fixture(const QString &relative)
{
    return qEnvironmentVariable("QZ_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + relative;
}

} // namespace qz::test
