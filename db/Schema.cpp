#include "db/Schema.h"

#include "platform/Database.h"
#include "platform/IdentifierSpelling.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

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

void createAccountSet(Transaction &tx)
{
    registerColumnSpellings();
    Database &db = tx.database();
    WorkScope work(tx, db);
    runGroup(db, QStringLiteral("schema"));
    addAdministrator(db);
}

void loadSample(Database &db)
{
    runGroup(db, QStringLiteral("sample"));
}

void createCatalogue(Database &db)
{
    runGroup(db, QStringLiteral("catalogue"));
}

QStringList fixedRightsCatalogue()
{
    QString text = scriptText(QStringLiteral(":/db/rights/catalogue.txt"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QStringList addedRights()
{
    QDir dir(QStringLiteral(":/db/rights"));
    QStringList out;
    for (const QString &n : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        if (n == QStringLiteral("catalogue.txt"))
            continue;
        for (const QString &line : scriptText(dir.filePath(n)).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                out << line;
    }
    return out;
}

QString administratorCode()
{
    return QStringLiteral("主管账户");
}

void addAdministrator(Database &db)
{
    QStringList rights;
    for (const QString &r : fixedRightsCatalogue())
        if (!r.trimmed().isEmpty())
            rights << r;
    // The report centre's own menu item is granted as the rights editor
    // lists it; stored reports add theirs when they are made.
    rights << QStringLiteral("   报表中心-报表设置");
    rights << addedRights();
    SqlQuery q(db, QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo, Remark) "
                                  "VALUES (?, ?, ?, ?, ?)"));
    for (const QString &r : std::as_const(rights))
        q.exec({administratorCode(), QString(), r, QStringLiteral("01"), QString()});
}

void registerColumnSpellings()
{
    static const bool done = [] {
        // Every name of the scripts written in mixed case ("UserCode",
        // "isStock"); words in one case are keywords or need no help.
        static const QRegularExpression word(QStringLiteral("\\b[A-Za-z_][A-Za-z0-9_]*\\b"));
        QSet<QString> seen;
        QStringList names;
        for (const QString &group : {QStringLiteral("schema"), QStringLiteral("sample")}) {
            for (const QString &s : scripts(group)) {
                const QString text = scriptText(s);
                for (auto it = word.globalMatch(text); it.hasNext();) {
                    const QString w = it.next().captured();
                    if (w != w.toLower() && w != w.toUpper() && !seen.contains(w)) {
                        seen.insert(w);
                        names << w;
                    }
                }
            }
        }
        registerIdentifierSpellings(names);
        return true;
    }();
    (void)done;
}

} // namespace qz::schema
