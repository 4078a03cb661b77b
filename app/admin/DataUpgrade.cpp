/*
 * Fills the target account set from an UpgradeSource, one table at a time. DataUpgrade::run
 * resolves each source name against the schema, empties the target table and copies the rows over
 * the columns both sides have, with some tables skipped or treated on their own. DatabaseSource
 * offers a connected account set through the same interface. The origin decides whether lines are
 * renumbered, whether the options row is replaced and whether a default warehouse is ensured;
 * m_from2010 decides whether materials are built from stock rows, with m_materialCodes remembering
 * the codes already present during a run.
 */
#include "app/admin/DataUpgrade.h"

#include "app/admin/AccountTables.h"
#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"
#include "platform/SqlMarks.h"
#include "platform/Money.h"

#include <QSqlRecord>
#include <algorithm>

namespace qz {

QStringList DatabaseSource::tables()
{
    QStringList out;
    for (const QString &t : schemaTables())
        if (databaseHasTable(m_db, t))
            out << t;
    return out;
}

SourceTable DatabaseSource::read(const QString &table)
{
    // Only names of the schema reach the statement.
    const QString name = schemaTable(table);
    if (name.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("未知的表 %1").arg(table));
    SourceTable out;
    // The columns are whatever this set really has, which may differ from the schema; copy matches
    // them by name afterwards.
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM %1").arg(name));
    q.exec();
    bool first = true;
    while (q.next()) {
        const QSqlRecord rec = q.raw().record();
        if (first) {
            for (int i = 0; i < rec.count(); ++i)
                out.columns << rec.fieldName(i);
            first = false;
        }
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << rec.value(i);
        out.rows << row;
    }
    // An empty table yields no record to take names from, so the database is asked for them.
    if (first)
        out.columns = m_db.columnNames(name);
    return out;
}

QList<std::pair<QString, QString>> DataUpgrade::numberedTables()
{
    // Each entry names a line table and the column whose equal values form one group. A table not
    // listed here keeps the ItemIndex it was read with.
    const QString bill = QStringLiteral("BillNo");
    return {{QStringLiteral("t_CheckDlt"), bill},
            {QStringLiteral("t_indlt"), bill},
            {QStringLiteral("t_Outdlt"), bill},
            {QStringLiteral("t_paydlt"), bill},
            {QStringLiteral("t_OutStkDlt"), bill},
            {QStringLiteral("t_RctOtherDlt"), bill},
            {QStringLiteral("t_RctOtherDlt2"), bill},
            {QStringLiteral("t_RctPriceDlt"), bill},
            {QStringLiteral("t_RctPriceDlt2"), bill},
            {QStringLiteral("t_Receptiondlt"), bill},
            {QStringLiteral("t_Receptiondlt2"), bill},
            {QStringLiteral("t_Receptiondltpg"), bill},
            {QStringLiteral("t_MoveDlt"), bill},
            {QStringLiteral("t_MultiItemdlt"), QStringLiteral("MultiCode")},
            {QStringLiteral("t_MultiItemdlt2"), QStringLiteral("MultiCode")},
            {QStringLiteral("t_SItemqsDlt"), QStringLiteral("SItemqsCode")},
            {QStringLiteral("t_CardTime"), QStringLiteral("CardNo")},
            {QStringLiteral("t_CardVin"), QStringLiteral("CardNo")},
            {QStringLiteral("t_CardtypeDlt"), QStringLiteral("Cardtype")}};
}

namespace {

bool named(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

int columnIndex(const QStringList &columns, const QString &name)
{
    // Returns -1 for a column that is missing, so callers must test the result before using it as
    // an index into a row.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Values as the target stores them: a number read as a float (the embedded
// engine's NUMERIC) is money of four places.
QVariant targetValue(const QVariant &v)
{
    // Other types pass unchanged, among them the texts and NULLs that come from an Access export.
    if (v.metaType().id() == QMetaType::Double)
        return Money::fromDouble(v.toDouble()).toString();
    return v;
}

// The pairs (source column, target column) copied: those both have, never
// Id or photo (and, for the options row, never the set's own names).
QList<std::pair<int, QString>> sharedColumns(const QStringList &source, const QStringList &target,
                                             const QStringList &skipped)
{
    QList<std::pair<int, QString>> out;
    // Walking the target's columns gives the INSERT their order and spelling, while the index
    // points into the source row. With source Id, Name, Old and target Id, NAME, New, skipping Id
    // leaves the single pair (1, NAME).
    for (const QString &t : target) {
        if (skipped.contains(t, Qt::CaseInsensitive))
            continue;
        const int s = columnIndex(source, t);
        if (s >= 0)
            out.append({s, t});
    }
    return out;
}

} // namespace

void DataUpgrade::emptyTarget(const QString &table)
{
    // The administrator stays in the target, and copy skips the same code in the source. The two
    // rules belong together: changing only one would lose that operator or insert it a second
    // time.
    if (named(table, "t_UserDB"))
        m_db.exec(QStringLiteral("DELETE FROM t_UserDB WHERE NOT (%1)")
                      .arg(m_db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"))),
                  {schema::administratorCode()});
    else
        m_db.exec(QStringLiteral("DELETE FROM %1").arg(table));
}

void DataUpgrade::copy(const QString &table, const SourceTable &source)
{
    const auto columns = sharedColumns(source.columns, m_db.columnNames(table),
                                       {QStringLiteral("Id"), QStringLiteral("photo")});
    // Without a shared column there is no INSERT to build, so the table stays as emptyTarget left
    // it.
    if (columns.isEmpty())
        return;
    // Sorting and renumbering change the rows, so they work on a copy and leave the source as it
    // was read.
    QList<QVariantList> rows = source.rows;
    int itemIndex = -1;
    if (m_from == From::Access) {
        for (const auto &[numbered, group] : numberedTables()) {
            if (table.compare(numbered, Qt::CaseInsensitive) != 0)
                continue;
            const int g = columnIndex(source.columns, group);
            itemIndex = columnIndex(source.columns, QStringLiteral("ItemIndex"));
            if (g >= 0) {
                // The numbering below only compares neighbours, so the lines of a group must stand
                // together. The sort is stable, which keeps the lines of one group in the order
                // the source gave them.
                std::stable_sort(rows.begin(), rows.end(), [g](const QVariantList &a, const QVariantList &b) {
                    return foldCodeCase(a[g].toString()) < foldCodeCase(b[g].toString());
                });
                if (itemIndex >= 0) {
                    QString current;
                    int n = 0;
                    // The counter restarts whenever the key changes: sorted keys A, A, B receive
                    // 1, 2, 1, whatever ItemIndex held before.
                    for (QVariantList &r : rows) {
                        const QString key = foldCodeCase(r[g].toString());
                        n = (n > 0 && key == current) ? n + 1 : 1;
                        current = key;
                        r[itemIndex] = n;
                    }
                }
            }
        }
    }
    const bool operators = named(table, "t_UserDB");
    const int userCode = columnIndex(source.columns, QStringLiteral("UserCode"));
    const bool stock = m_from2010 && named(table, "t_Stock");

    QStringList names;
    for (const auto &c : columns)
        names << c.second;
    // Prepared once and executed for each row. The names and the values are both taken from
    // columns in the same order, which is what ties a value to its column.
    SqlQuery insert(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, names.join(QStringLiteral(", ")), valueMarks(int(names.size()))));
    for (const QVariantList &row : std::as_const(rows)) {
        if (operators && userCode >= 0 && sameCode(row[userCode].toString(), schema::administratorCode()))
            continue;
        QVariantList values;
        // QList::value returns an empty QVariant for an index past the end, so a short row does
        // not fail here.
        for (const auto &c : columns)
            values << targetValue(row.value(c.first));
        insert.exec(values);
        // The whole source row is passed on, not just the values inserted, because tMaterial may
        // take columns that t_Stock does not have in the target.
        if (stock)
            addMaterials(source.columns, row);
    }
}

// The first row of a code wins: stock rows P1 in warehouse 001, P1 in 002 and P2 in 001 make two
// materials, P1 with the values of its 001 row. Codes that run found in tMaterial count as present
// and are not added again.
void DataUpgrade::addMaterials(const QStringList &columns, const QVariantList &row)
{
    // The older editions kept the parts catalogue in the stock table, one
    // row per warehouse: each code becomes one material.
    const int code = columnIndex(columns, QStringLiteral("ItemCode"));
    if (code < 0)
        return;
    const QString key = codeKey(row[code].toString());
    if (key.isEmpty() || m_materialCodes.contains(key))
        return;
    // ItemCode is in the source, as tested above, and run selects it from tMaterial, so there is a
    // column to insert.
    const auto shared = sharedColumns(columns, m_db.columnNames(QStringLiteral("tMaterial")),
                                      {QStringLiteral("Id"), QStringLiteral("photo")});
    QStringList names;
    QVariantList values;
    for (const auto &c : shared) {
        names << c.second;
        values << targetValue(row.value(c.first));
    }
    m_db.exec(QStringLiteral("INSERT INTO tMaterial (%1) VALUES (%2)")
                  .arg(names.join(QStringLiteral(", ")), valueMarks(int(names.size()))),
              values);
    m_materialCodes << key;
}

void DataUpgrade::replaceOptionsRow(const SourceTable &source)
{
    // One options row: the old texts and switches replace the current ones;
    // the set keeps its own database and account names.
    if (source.rows.isEmpty())
        return;
    const auto columns =
        sharedColumns(source.columns, m_db.columnNames(QStringLiteral("tReportTitle")),
                      {QStringLiteral("Id"), QStringLiteral("photo"), QStringLiteral("DbName"), QStringLiteral("AcctName")});
    if (columns.isEmpty())
        return;
    // Only the first source row is used.
    const QVariantList &row = source.rows.first();
    bool found = false;
    // The row with the lowest Id is the one updated; found chooses between UPDATE and INSERT.
    const QVariant id = m_db.scalar(QStringLiteral("SELECT Id FROM tReportTitle ORDER BY Id") + m_db.dialect().limit(1),
                                    {}, &found);
    QStringList sets;
    QStringList names;
    QVariantList values;
    for (const auto &c : columns) {
        sets << c.second + QStringLiteral(" = ?");
        names << c.second;
        values << targetValue(row.value(c.first));
    }
    // The id is appended last because its mark in the WHERE clause follows those of the SET list.
    if (found)
        m_db.exec(QStringLiteral("UPDATE tReportTitle SET %1 WHERE Id = ?").arg(sets.join(QStringLiteral(", "))),
                  values + QVariantList{id});
    else
        m_db.exec(QStringLiteral("INSERT INTO tReportTitle (%1) VALUES (%2)")
                      .arg(names.join(QStringLiteral(", ")), valueMarks(int(names.size()))),
                  values);
}

QStringList DataUpgrade::run(Transaction &tx, UpgradeSource &source)
{
    WorkScope work(tx, m_db);
    const bool access = m_from == From::Access;
    const QString material = schemaTable(QStringLiteral("tMaterial"));
    // The materials come from the stock rows: on the Access path the old
    // catalogue goes first, so the rows added from stock stay.
    if (m_from2010 && access && databaseHasTable(m_db, material))
        emptyTarget(material);
    // Read after the step above, so on the Access path the list starts empty, while on the backup
    // path it holds the current catalogue and those materials are kept. Clearing it first stops
    // codes of an earlier run from suppressing new ones.
    m_materialCodes.clear();
    if (m_from2010) {
        SqlQuery q(m_db, QStringLiteral("SELECT ItemCode FROM tMaterial"));
        q.exec();
        while (q.next())
            m_materialCodes << codeKey(q.value(0).toString());
    }

    const QStringList tables = source.tables();
    QStringList copied;
    for (int i = 0; i < tables.size(); ++i) {
        // Reported before the table is handled and for skipped tables too, so positions run from 0
        // to one below the count; the call after the loop reports completion.
        if (m_progress)
            m_progress(i, int(tables.size()));
        const QString &name = tables[i];
        if (name.startsWith(QLatin1String("V_"), Qt::CaseInsensitive))
            continue;
        // Two spellings are in play: name is the source's own and goes back to source.read, while
        // table is the schema's and is used for the target.
        const QString table = schemaTable(name);
        if (table.isEmpty() || !databaseHasTable(m_db, table))
            continue;
        if (named(table, "tQueryReport") || named(table, "tDictDlt") || named(table, "tDictMst"))
            continue;
        // The set keeps its own schema version and identity: the copy fills
        // its tables.
        if (named(table, "tSchemaVersion") || named(table, "tSetOrigin"))
            continue;
        // These rows come from addMaterials instead. Handling the table here would empty it and
        // drop the materials already made if the source lists its stock first.
        if (m_from2010 && named(table, "tMaterial"))
            continue;
        // On the backup path the options row stays untouched and is not reported as copied.
        if (named(table, "tReportTitle")) {
            if (access) {
                replaceOptionsRow(source.read(name));
                copied << table;
            }
            continue;
        }
        // The target is emptied before the source is read, so a source must never be the target
        // set itself. If the read throws, the deleted rows come back only when the caller's unit
        // of work is rolled back.
        emptyTarget(table);
        copy(table, source.read(name));
        copied << table;
    }
    // Done after the loop, because the loop may have replaced tStorage with rows that lack
    // warehouse 001.
    if (!access) {
        bool found = false;
        m_db.scalar(QStringLiteral("SELECT 1 FROM tStorage WHERE %1")
                        .arg(m_db.dialect().equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?"))),
                    {QStringLiteral("001")}, &found);
        if (!found)
            m_db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES (?, ?)"),
                      {QStringLiteral("001"), QStringLiteral("仓库1")});
    }
    // Older editions kept the operators' passwords as text: they are
    // hashed before the unit ends, so the set never holds them.
    if (copied.contains(schemaTable(QStringLiteral("t_UserDB"))))
        schema::hashTextPasswords(m_db);
    if (m_progress)
        m_progress(int(tables.size()), int(tables.size()));
    return copied;
}

} // namespace qz
