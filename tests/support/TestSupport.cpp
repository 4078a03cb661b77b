/*
 * Gives the tests their databases, folders and table rows on SQLite and PostgreSQL. engines()
 * decides from the environment which engine names become rows; a test passes such a name to
 * ScratchDatabase, which makes a database of its own and opens it. A schema is built once per
 * process, on first demand, and copied from then on. PostgreSQL databases are created and dropped
 * over short-lived connections to the maintenance database. The folder classes change environment
 * variables, which hold for the whole process and the programs it starts, so their objects must
 * end in reverse order of creation.
 */
#include "tests/support/TestSupport.h"

#include "db/Schema.h"
#include "platform/PasswordHash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace qz::test {

namespace {

// An operator's password costs a fifth of a second to hash, by design; the
// tests make and check many, at a small work factor.
const bool g_quickPasswordHashes = [] {
    // Runs as a static initializer, before main, so that the first hash a test makes is already a
    // quick one; the variable exists only to carry the call.
    PasswordHash::setIterationsForTesting(1000);
    return true;
}();

} // namespace

QStringList engines()
{
    QStringList out{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("QZ_TEST_PGHOST")) {
        out << QStringLiteral("postgres");
    } else if (qEnvironmentVariable("QZ_TEST_REQUIRE_PG") == QLatin1String("1")) {
        // Ends the program at once, so a run that demands the server cannot pass on SQLite alone.
        qFatal("QZ_TEST_REQUIRE_PG=1 but no test PostgreSQL (QZ_TEST_PGHOST) is set");
    } else {
        // Said once per test program, so a run without a server never
        // passes for one that tested both engines.
        static bool said = false;
        if (!said) {
            said = true;
            qInfo("PostgreSQL rows skipped: QZ_TEST_PGHOST is not set (scripts/pg-cluster.sh starts a test server)");
        }
    }
    return out;
}

QString missingEngineReason(const QString &engine)
{
    if (engine == QLatin1String("postgres"))
        return QStringLiteral("needs the test PostgreSQL: QZ_TEST_PGHOST is not set (scripts/pg-cluster.sh starts a test server)");
    return QStringLiteral("the engine %1 is not tested in this run").arg(engine);
}

Engine engineOf(const QString &name)
{
    // Any name but "postgres" counts as SQLite.
    return name == QLatin1String("postgres") ? Engine::PostgreSQL : Engine::SQLite;
}

void addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

void addEngineRows()
{
    addEngineColumn();
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

ConnectionParams postgresParams(const QString &database)
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.host = qEnvironmentVariable("QZ_TEST_PGHOST");
    // Gives 0 when the variable is unset or not a number.
    p.port = qEnvironmentVariableIntValue("QZ_TEST_PGPORT");
    p.user = qEnvironmentVariable("QZ_TEST_PGUSER", QStringLiteral("postgres"));
    p.database = database;
    return p;
}

namespace {

QString uniqueDatabaseName(const char *kind)
{
    // Gives names such as qz_t_4711_90210: the process id separates programs running at once, the
    // random number the databases of one program. The names go into SQL unquoted, so `kind` must
    // be lower case, or PostgreSQL would fold the name and a later connection would not find it.
    return QStringLiteral("qz_%1_%2_%3")
        .arg(QLatin1String(kind))
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate() & 0xffffff);
}

// The account-set schema is made once per test process and copied for every
// scratch database that asks for it: a copy costs far less than the scripts.
class SchemaTemplates {
public:
    static SchemaTemplates &instance()
    {
        static SchemaTemplates *templates = [] {
            auto *t = new SchemaTemplates;
            // The object is never deleted, so no destructor drops the server's template; this
            // routine does, when the QCoreApplication is destroyed.
            qAddPostRoutine([] { SchemaTemplates::instance().dropServerTemplate(); });
            return t;
        }();
        return *templates;
    }

    // An SQLite file holding the schema, to be copied.
    QString sqliteFile()
    {
        if (m_sqliteFile.isEmpty()) {
            const QString file = m_dir.filePath(QStringLiteral("template.db"));
            {
                Database db;
                ConnectionParams p;
                p.database = file;
                db.open(p);
                Transaction t(db);
                schema::createAccountSet(t);
                t.commit();
            }
            // Set only after the schema is committed and the block above has ended its connection:
            // an exception leaves the name empty, and no copy is taken from a file still in use.
            m_sqliteFile = file;
        }
        return m_sqliteFile;
    }

    // A PostgreSQL database holding the schema, for CREATE DATABASE ... TEMPLATE.
    QString serverTemplate()
    {
        if (m_serverTemplate.isEmpty()) {
            const QString name = uniqueDatabaseName("tpl");
            {
                Database admin;
                admin.open(postgresParams());
                // PostgreSQL refuses CREATE DATABASE inside a transaction, so it runs without one.
                admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            }
            m_serverTemplate = name;
            // This connection has to end with the block, since PostgreSQL refuses to copy a
            // template that another session is connected to.
            Database db;
            db.open(postgresParams(name));
            Transaction t(db);
            schema::createAccountSet(t);
            t.commit();
        }
        return m_serverTemplate;
    }

    void dropServerTemplate()
    {
        if (m_serverTemplate.isEmpty())
            return;
        // Runs while the program is ending, where an exception could reach nobody and would end
        // the process, so a failed drop is passed over.
        try {
            Database admin;
            admin.open(postgresParams());
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverTemplate));
        } catch (...) {
        }
        m_serverTemplate.clear();
    }

private:
    QTemporaryDir m_dir;
    QString m_sqliteFile;
    QString m_serverTemplate;
};

} // namespace

ScratchDatabase::ScratchDatabase(const QString &engine, bool withSchema)
{
    if (engineOf(engine) == Engine::SQLite) {
        m_params.engine = Engine::SQLite;
        m_params.database = m_dir.filePath(QStringLiteral("scratch.db"));
        // Without the schema no file is made here; SQLite creates it on opening.
        if (withSchema && !QFile::copy(SchemaTemplates::instance().sqliteFile(), m_params.database))
            qFatal("cannot copy the schema template to %s", qPrintable(m_params.database));
    } else {
        const QString name = uniqueDatabaseName("t");
        // A file copy is about twice as fast as the WAL-logged copy for a
        // small database on a throwaway cluster.
        QString from = QStringLiteral(" STRATEGY FILE_COPY");
        // Each clause brings its own leading blank, giving "CREATE DATABASE qz_t_… STRATEGY
        // FILE_COPY TEMPLATE qz_tpl_…".
        if (withSchema)
            from += QStringLiteral(" TEMPLATE %1").arg(SchemaTemplates::instance().serverTemplate());
        Database admin;
        admin.open(postgresParams());
        admin.exec(QStringLiteral("CREATE DATABASE %1%2").arg(name, from));
        m_params = postgresParams(name);
    }
    m_db = std::make_unique<Database>();
    m_db->open(m_params);
}

ScratchDatabase::~ScratchDatabase()
{
    // The own connection closes first; FORCE then ends those from connectAgain() that are still
    // open, which would otherwise block the drop.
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
    // The flag is needed because qgetenv gives an empty value both for an unset variable and for
    // one set to nothing.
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
    // The name may contain subfolders, which are made first. An existing file is replaced, and the
    // bytes are flushed when `f` goes out of scope.
    QFile f(file(name));
    QDir().mkpath(QFileInfo(f).absolutePath());
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(f.fileName()));
    f.write(bytes);
}

PrivateTempFolder::PrivateTempFolder()
{
    // As a member, m_dir is made before this body runs, so it lies in the previous temporary
    // folder.
    m_hadPrevious = qEnvironmentVariableIsSet("TMPDIR");
    m_previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (m_hadPrevious)
        qputenv("TMPDIR", m_previous);
    else
        qunsetenv("TMPDIR");
}

QStringList PrivateTempFolder::left() const
{
    // Lists the top level only, a subfolder counting as one name whatever it holds. Hidden entries
    // are asked for because temporary files may begin with a dot.
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

qint64 PrivateTempFolder::size() const
{
    qint64 bytes = 0;
    // Goes through subfolders too: a file of 100 bytes here and one of 20 in a subfolder give 120.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += it.nextFileInfo().size();
    return bytes;
}

QString fixture(const QString &relative)
{
    return qEnvironmentVariable("QZ_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + relative;
}

QTestData &engineRow(const QString &engine, const QString &name)
{
    // The returned row already holds its first value, so the caller goes on with << for the second
    // column.
    return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + name)) << engine;
}

void failWritesTo(Database &db, const QString &table, const QString &event)
{
    // ABORT undoes the failing statement but leaves the SQLite transaction open, whereas
    // PostgreSQL refuses further statements until a rollback. The trigger fires per row on both,
    // so a statement that touches no row still succeeds. Its fixed name allows one call per SQLite
    // database.
    if (db.dialect().isSQLite()) {
        db.exec(QStringLiteral("CREATE TRIGGER t_boom BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'boom'); END")
                    .arg(event, table));
    } else {
        // The function needs no RETURN, as it always raises. Its fixed name allows one call per
        // PostgreSQL database as well.
        db.exec(QStringLiteral("CREATE FUNCTION boom() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'boom'; END $$ "
                               "LANGUAGE plpgsql"));
        db.exec(QStringLiteral("CREATE TRIGGER t_boom BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION boom()")
                    .arg(event, table));
    }
}

void addTextPasswordOperators(Database &db, int count)
{
    Transaction tx(db);
    db.exec(QStringLiteral("UPDATE t_UserDB SET PassWord = 'Pw'"));
    // The recursion counts from 1 to `count`, and the join doubles each number: 3 gives Op1 to Op3
    // with rights A and B, six rows. `count` must be at least 1, since the first number is there
    // whatever the bound.
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "SELECT 'Op' || CAST(i AS VARCHAR(10)), 'Pw', r.Rights, '01' FROM n CROSS JOIN "
                           "(SELECT 'A' AS Rights UNION ALL SELECT 'B') r"),
            {count});
    tx.commit();
}

} // namespace qz::test
