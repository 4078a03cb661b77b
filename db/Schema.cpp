#include "db/Schema.h"

#include "platform/Database.h"

#include <QDir>
#include <QFile>

namespace qz::schema {

QStringList scripts(const QString &group)
{
    QDir dir(QStringLiteral(":/db/%1").arg(group));
    QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QStringList out;
    for (const QString &n : names)
        out << dir.filePath(n);
    return out;
}

QString scriptText(const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::Usage, QStringLiteral("缺少数据库脚本 %1").arg(resource));
    return QString::fromUtf8(f.readAll());
}

static void runGroup(Database &db, const QString &group)
{
    for (const QString &s : scripts(group))
        db.execScript(scriptText(s));
}

void createAccountSet(Database &db)
{
    runGroup(db, QStringLiteral("schema"));
}

void loadSample(Database &db)
{
    runGroup(db, QStringLiteral("sample"));
}

void createCatalogue(Database &db)
{
    runGroup(db, QStringLiteral("catalogue"));
}

} // namespace qz::schema
