/*
 * Finds the schema's table names by parsing its creation scripts, and asks the connected engine's
 * catalogue whether one exists there. The two answers are separate: a name can be known to the
 * schema and still be absent from the set.
 */
#include "app/admin/AccountTables.h"

#include "db/Schema.h"
#include "platform/Database.h"

#include <QRegularExpression>

namespace qz {

QStringList schemaTables()
{
    // Built on the first call and kept for the life of the program, so the scripts are parsed
    // once.
    static const QStringList tables = [] {
        QStringList out;
        static const QRegularExpression create(QStringLiteral("\\bCREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([A-Za-z_][A-Za-z0-9_]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
        for (const QString &res : schema::scripts(QStringLiteral("schema"))) {
            auto it = create.globalMatch(schema::scriptText(res));
            while (it.hasNext()) {
                const QString name = it.next().captured(1);
                // A table created in several scripts is listed once, at its first place and in its
                // first spelling.
                if (!out.contains(name, Qt::CaseInsensitive))
                    out << name;
            }
        }
        return out;
    }();
    return tables;
}

QString schemaTable(const QString &name)
{
    // Table names are identifiers of the schema: ASCII, so folding ASCII
    // case is the whole comparison.
    for (const QString &t : schemaTables())
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

bool databaseHasTable(Database &db, const QString &table)
{
    // Only the presence of a row matters, so the selected 1 is ignored.
    bool found = false;
    if (db.engine() == Engine::SQLite)
        db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"), {table},
                  &found);
    else
        db.scalar(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                                 "AND table_type = 'BASE TABLE' AND lower(table_name) = lower(?)"),
                  {table}, &found);
    return found;
}

} // namespace qz
