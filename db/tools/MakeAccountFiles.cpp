// Writes the embedded engine's template account set (the schema with what a
// new set ships with) and the sample account set (the same and sample rows)
// as SQLite files.
//   qz_make_account_files TEMPLATE SAMPLE

#include "db/Schema.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

void makeFile(const QString &path, bool withSample)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString part = path + QStringLiteral(".part");
    for (const QString &f : {part, part + QStringLiteral("-wal"), part + QStringLiteral("-shm")})
        QFile::remove(f);
    {
        qz::Database db;
        qz::ConnectionParams p;
        p.engine = qz::Engine::SQLite;
        p.database = part;
        db.open(p);
        qz::Transaction t(db);
        qz::schema::createAccountSet(t);
        qz::schema::addShippedContent(db);
        if (withSample)
            qz::schema::loadSample(db);
        t.commit();
        // A plain rollback journal: the file is copied on its own.
        db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    QFile::remove(path);
    if (!QFile::rename(part, path))
        throw qz::DbError(qz::DbError::Kind::Usage, QStringLiteral("cannot write %1").arg(path));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qz_make_account_files TEMPLATE SAMPLE\n");
        return 2;
    }
    try {
        makeFile(args.at(1), false);
        makeFile(args.at(2), true);
    } catch (const qz::DbError &e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(e.sql()));
        return 1;
    }
    return 0;
}
