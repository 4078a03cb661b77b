#pragma once

#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QTestData;

namespace qz::test {

// Engines the SQL tests run on: "sqlite" always, "postgres" when the test
// command started a throwaway cluster (QZ_TEST_PGHOST). With
// QZ_TEST_REQUIRE_PG=1 a missing server is an error, not a skip.
QStringList engines();
Engine engineOf(const QString &name);

// Why a test that needs `engine` does not run in this run.
QString missingEngineReason(const QString &engine);

// Skips the test when this run lacks `engine` ("postgres" without a test
// server), saying why. In a _data function whose rows all need that engine
// it comes first: a table left without a row makes QTest run the test once
// without data, and its first QFETCH aborts the whole program.
#define QZ_SKIP_WITHOUT_ENGINE(engine)                                                                    \
    do {                                                                                                   \
        if (!::qz::test::engines().contains(QStringLiteral(engine)))                                      \
            QSKIP(qPrintable(::qz::test::missingEngineReason(QStringLiteral(engine))));                  \
    } while (false)

// Adds the "engine" column to a _data table; rows then start with the engine.
void addEngineColumn();
// The "engine" column and one row per engine, for tests that take nothing else.
void addEngineRows();
// A row "<engine> <name>" of such a table, its engine already given.
QTestData &engineRow(const QString &engine, const QString &name);

// Connection to the test server's maintenance database (or another one).
ConnectionParams postgresParams(const QString &database = QStringLiteral("postgres"));

// A throwaway database on one engine, dropped when it goes out of scope.
// With withSchema the account-set schema is created in it.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString &engine, bool withSchema = false);
    ~ScratchDatabase();
    Database &db() { return *m_db; }
    const ConnectionParams &params() const { return m_params; }
    // A second connection to the same database (another counter).
    std::unique_ptr<Database> connectAgain() const;
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ConnectionParams m_params;
    std::unique_ptr<Database> m_db;
};

// A temporary program folder: AppFilePath points at it while it lives.
class TempAppDir {
public:
    TempAppDir();
    ~TempAppDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// The process's temporary folder (TMPDIR) is an empty folder of its own
// while this lives, to see what work leaves there.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    // What lies in it now.
    QStringList left() const;
    bool empty() const { return left().isEmpty(); }
    // The bytes of the files in it and its subfolders.
    qint64 size() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Every write of the kind `event` ("UPDATE", "INSERT", "DELETE") to
// `table` fails from now on, on either engine: for tests of a failure in
// the middle of a unit of work.
void failWritesTo(Database &db, const QString &table, const QString &event = QStringLiteral("UPDATE"));

// Gives the account set `count` more operators, Op1 to Op<count>, each with
// two rows (rights A and B), and every operator (the administrator's rows
// included) the password "Pw" as text, as an older program kept them.
void addTextPasswordOperators(Database &db, int count);

// Path of a file under tests/fixtures in the source tree.
QString fixture(const QString &relative);

} // namespace qz::test
