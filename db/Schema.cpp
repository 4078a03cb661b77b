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
    addStandardTemplates(db);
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

QStringList appendedRights()
{
    QStringList out;
    for (const QString &line : scriptText(QStringLiteral(":/db/rights/appended.txt")).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

QStringList rightsCatalogue()
{
    return fixedRightsCatalogue() + appendedRights();
}

QString administratorCode()
{
    return QStringLiteral("主管账户");
}

void addAdministrator(Database &db)
{
    QStringList rights;
    for (const QString &r : rightsCatalogue())
        if (!r.trimmed().isEmpty())
            rights << r;
    // The report centre's own menu item is granted as the rights editor
    // lists it; stored reports add theirs when they are made.
    rights << QStringLiteral("   报表中心-报表设置");
    SqlQuery q(db, QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo, Remark) "
                                  "VALUES (?, ?, ?, ?, ?)"));
    for (const QString &r : std::as_const(rights))
        q.exec({administratorCode(), QString(), r, QStringLiteral("01"), QString()});
}

void addStandardTemplates(Database &db)
{
    const QString index = scriptText(QStringLiteral(":/db/templates/index.txt"));
    SqlQuery q(db, QStringLiteral("INSERT INTO tRctReport (ReportClass, OrderID, ReportName, ReportType, ReportData, "
                                  "Revision) VALUES (?, 1, ?, ?, ?, 0)"));
    for (const QString &line : index.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 3)
            throw DbError(DbError::Kind::Usage, QStringLiteral("报表模板目录有误: %1").arg(line));
        QFile f(QStringLiteral(":/db/templates/") + parts.at(2));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(DbError::Kind::Usage, QStringLiteral("缺少报表模板 %1").arg(parts.at(2)));
        q.exec({parts.at(0), parts.at(1), QStringLiteral("标准式"), f.readAll()});
    }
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
