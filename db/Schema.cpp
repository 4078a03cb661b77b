/*
 * Builds and fills an account-set database from SQL scripts, index files and templates read as Qt
 * resources under :/db. A script group is a resource folder whose files run in name order, while
 * templates and report rules are listed in tab-separated index files that give the row fields and
 * the file to load. createAccountSet makes the tables first, then writes the version, the
 * administrator and the print templates. Shipped reports must come after that, because their
 * rights are copied from the administrator's first row. Functions that take a Database open no
 * work scope of their own, so the caller decides what is committed together.
 */
#include "db/Schema.h"

#include "db/AccountSetUpgrade.h"
#include "platform/CodeRule.h"
#include "platform/ColumnCaptions.h"
#include "platform/Database.h"
#include "platform/IdentifierSpelling.h"
#include "platform/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace qz::schema {

QStringList scripts(const QString &group)
{
    // entryList returns bare file names, so filePath puts the resource folder back in front. A
    // group without a folder gives an empty list, and running it does nothing and raises no error.
    QDir dir(QStringLiteral(":/db/%1").arg(group));
    QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QStringList out;
    for (const QString &n : names)
        out << dir.filePath(n);
    return out;
}

// Throws a Usage error when the resource cannot be opened. The bytes are decoded as UTF-8, so
// scripts and index files must be saved that way.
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

void createAccountTables(Transaction &tx)
{
    registerColumnNames();
    Database &db = tx.database();
    WorkScope work(tx, db);
    runGroup(db, QStringLiteral("schema"));
}

void createAccountSet(Transaction &tx)
{
    createAccountTables(tx);
    Database &db = tx.database();
    WorkScope work(tx, db);
    // Needs the tables made above. This row is what marks the set as current; a set without a kept
    // version counts as version 0.
    db.exec(QStringLiteral("INSERT INTO tSchemaVersion (Version) VALUES (?)"), {currentVersion()});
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
    // Removes just the final line end, because split keeps empty parts. A text "A\n\n\n\n" becomes
    // "A" and three empty entries; without the chop there would be a fourth.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QStringList appendedRights()
{
    // One file per module beside the fixed catalogue, read in file-name order.
    QDir dir(QStringLiteral(":/db/rights"));
    QStringList out;
    for (const QString &n : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        // The fixed list is in the same folder, and rightsCatalogue already puts it first, so
        // reading it here would list its rights twice.
        if (n == QStringLiteral("catalogue.txt"))
            continue;
        for (const QString &line : scriptText(dir.filePath(n)).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                out << line;
    }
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
    // Rights are stored one per row, so the catalogue's blank entries are dropped here to avoid
    // rows that grant nothing. The untrimmed text is what gets stored.
    QStringList rights;
    for (const QString &r : rightsCatalogue())
        if (!r.trimmed().isEmpty())
            rights << r;
    // The report centre's own menu item is granted as the rights editor
    // lists it; stored reports add theirs when they are made.
    rights << centreReportRight(QStringLiteral("报表设置"));
    SqlQuery q(db, QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo, Remark) "
                                  "VALUES (?, ?, ?, ?, ?)"));
    // The administrator starts with the empty password, kept hashed as
    // every password is.
    const QString password = PasswordHash::make(QString());
    // The hash is made once before the loop, so all of these rows carry the same value.
    for (const QString &r : std::as_const(rights))
        q.exec({administratorCode(), password, r, QStringLiteral("01"), QString()});
}

namespace {

// The administrator's rows for the reports it lacks, with the password,
// shop and remark of its first row; none without an administrator.
int addAdministratorReports(Database &db, const QStringList &reportNames)
{
    const QStringList lacking = reportsTheAdministratorLacks(db, reportNames);
    if (lacking.isEmpty())
        return 0;
    // New rows copy these values so that they agree with the rows already there. The SELECT is
    // confined to its own block and is gone before the inserts start.
    QVariant password, shop, remark;
    {
        SqlQuery first(db, QStringLiteral("SELECT PassWord, ShopNo, Remark FROM t_UserDB WHERE %1 ORDER BY Id")
                               .arg(db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"))));
        first.exec({administratorCode()});
        if (!first.next())
            return 0;
        password = first.value(0), shop = first.value(1), remark = first.value(2);
    }
    SqlQuery right(db, QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo, Remark) "
                                      "VALUES (?, ?, ?, ?, ?)"));
    for (const QString &name : lacking)
        right.exec({administratorCode(), password, centreReportRight(name), shop, remark});
    return int(lacking.size());
}

} // namespace

void addStandardTemplates(Database &db, bool onlyMissing)
{
    const QString index = scriptText(QStringLiteral(":/db/templates/index.txt"));
    SqlQuery q(db, QStringLiteral("INSERT INTO tRctReport (ReportClass, OrderID, ReportName, ReportType, ReportData, "
                                  "Revision) VALUES (?, 1, ?, ?, ?, 0)"));
    // A template the set holds already (perhaps edited by the shop) stays.
    SqlQuery held(db, QStringLiteral("SELECT 1 FROM tRctReport WHERE ReportClass = ? AND ReportName = ?"));
    // Each line holds report class, report name and file name, parted by tabs. Empty lines are
    // skipped, so a line end at the close of the index is not taken for a malformed entry.
    for (const QString &line : index.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 3)
            throw DbError(DbError::Kind::Usage, QStringLiteral("报表模板目录有误: %1").arg(line));
        if (onlyMissing) {
            held.exec({parts.at(0), parts.at(1)});
            // The answer has to be taken before finish(), which discards the result and leaves the
            // prepared query ready for the next line.
            const bool there = held.next();
            held.raw().finish();
            if (there)
                continue;
        }
        // Read directly instead of through scriptText, so the template is stored as raw bytes and
        // not decoded as text.
        QFile f(QStringLiteral(":/db/templates/") + parts.at(2));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(DbError::Kind::Usage, QStringLiteral("缺少报表模板 %1").arg(parts.at(2)));
        q.exec({parts.at(0), parts.at(1), QStringLiteral("标准式"), f.readAll()});
    }
}

void addShippedContent(Database &db)
{
    runGroup(db, QStringLiteral("shipped"));
    addShippedReports(db);
}

// Expects the administrator's rows to exist; without them the rules are still added but no right
// is granted. Existing rules are not looked up, so a second call inserts every entry again.
void addShippedReports(Database &db)
{
    const QString index = scriptText(QStringLiteral(":/db/rules/index.txt"));
    SqlQuery rule(db, QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, Descrition, ReportDB, GroupCode, "
                                     "OrderIndex, VersionIndex) VALUES (?, ?, ?, ?, ?, ?, 0)"));
    QStringList names;
    // Counts up before use, so the first index line gets OrderIndex 1. centreReportNames sorts by
    // this value, which makes the index file's line order the list order.
    int order = 0;
    for (const QString &line : index.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 3)
            throw DbError(DbError::Kind::Usage, QStringLiteral("报表规则目录有误: %1").arg(line));
        QFile f(QStringLiteral(":/db/rules/") + parts.at(2));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(DbError::Kind::Usage, QStringLiteral("缺少报表规则 %1").arg(parts.at(2)));
        // The report centre lists them under its own form name and one group.
        rule.exec({reportCentreForm(), parts.at(0), parts.at(1), f.readAll(), QStringLiteral("美容历史"), ++order});
        names << parts.at(0);
    }
    addAdministratorReports(db, names);
}

QString reportCentreForm()
{
    return QStringLiteral("报表中心");
}

// Both the rows written and the check for lacking rights build their text here. With a changed
// prefix, rights already stored would no longer match and would be granted again.
QString centreReportRight(const QString &reportName)
{
    return QStringLiteral("   报表中心-") + reportName;
}

QStringList centreReportNames(Database &db)
{
    SqlQuery q(db, QStringLiteral("SELECT ReportName FROM tQueryReport WHERE FormName = ? ORDER BY OrderIndex, Id"));
    q.exec({reportCentreForm()});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Without an administrator nothing is held, so every distinct non-blank name comes back;
// addAdministratorReports deals with that case when it finds no first row.
QStringList reportsTheAdministratorLacks(Database &db, const QStringList &reportNames)
{
    QSet<QString> held;
    SqlQuery q(db, QStringLiteral("SELECT Rights FROM t_UserDB WHERE %1")
                       .arg(db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"))));
    q.exec({administratorCode()});
    while (q.next())
        held.insert(codeKey(q.value(0).toString()));
    QStringList lacking;
    for (const QString &name : reportNames) {
        if (name.trimmed().isEmpty())
            continue;
        const QString key = codeKey(centreReportRight(name));
        if (!held.contains(key)) {
            // Marking the key as held also removes repeats within the request: for "Sales" and
            // then "sales ", both give the same key and only "Sales" is returned.
            held.insert(key);
            lacking << name;
        }
    }
    return lacking;
}

int grantReportsToAdministrator(Transaction &tx, const QStringList &reportNames)
{
    WorkScope work(tx, tx.database());
    // Taken before the held rights are read. If it came later, two callers could both find the
    // same right lacking and both insert it.
    tx.holdLock(QStringLiteral("administrator's report rights"));
    return addAdministratorReports(tx.database(), reportNames);
}

void registerColumnNames()
{
    // The static's initialiser runs once, even with several threads calling. If a resource is
    // missing and scriptText throws, the static stays uninitialised and the next call tries again.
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
                    // "UserCode" differs from both its lower-case and upper-case form and is kept;
                    // "SELECT" and "remark" each equal one of them and are passed over. The
                    // comparison with earlier words is case-sensitive, so two mixed-case spellings
                    // of one name would both be registered.
                    if (w != w.toLower() && w != w.toUpper() && !seen.contains(w)) {
                        seen.insert(w);
                        names << w;
                    }
                }
            }
        }
        registerIdentifierSpellings(names);
        registerColumnCaptions(scriptText(QStringLiteral(":/db/captions/columns.txt")));
        return true;
    }();
    (void)done;
}

} // namespace qz::schema
