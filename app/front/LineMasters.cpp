/*
 * Loads, saves, copies and deletes master records that consist of one head row and the rows of one
 * or more line tables, tied together by a code column of the same name in each table. A
 * LineMasterKind supplies the table names, the column names and the messages, so one set of
 * statements serves both kinds. A save checks its input completely, then deletes the stored rows
 * and inserts the new ones inside the caller's transaction. The lists of lines are matched to the
 * line tables by position from load to save. LineSources stands apart and fills a new line from
 * the service item or stock tables.
 */
#include "app/front/LineMasters.h"

#include "app/documents/TableShape.h"
#include "app/stock/MasterError.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlRecord>

namespace qz {

const LineMasterKind &LineMasterKind::packages()
{
    // Static because LineMasterStore keeps a reference to its kind, which must outlive the store.
    // The position of a line table is its index in load, save and appendLine: here 0 is
    // t_MultiItemdlt2 and 1 is t_MultiItemdlt. Swapping the two would put a caller's lines into
    // the wrong table.
    static const LineMasterKind kind{
        QStringLiteral("t_MultiItem"),
        QStringLiteral("MultiCode"),
        QStringLiteral("此套餐已存在!"),
        {{QStringLiteral("t_MultiItemdlt2"), QStringLiteral("ItemCode"), QStringLiteral("材料编码不能为空!")},
         {QStringLiteral("t_MultiItemdlt"), QStringLiteral("SItemCode"), QStringLiteral("项目编码不能为空!")}},
    };
    return kind;
}

const LineMasterKind &LineMasterKind::itemSets()
{
    static const LineMasterKind kind{
        QStringLiteral("t_SItemqs"),
        QStringLiteral("SItemqsCode"),
        QStringLiteral("此项目已存在!"),
        {{QStringLiteral("t_SItemqsDlt"), QStringLiteral("SItemCode"), QStringLiteral("项目编码不能为空!")}},
    };
    return kind;
}

QString LineMasterStore::codeWhere() const
{
    // Leaves one placeholder, so a statement using it binds exactly one code. The code column is
    // named alike in the head and line tables, which lets one condition serve both.
    return m_db.dialect().equalsNoCase(m_kind.codeColumn, QStringLiteral("?"));
}

bool LineMasterStore::exists(const QString &code)
{
    // Nothing stored holds a code that could not be written.
    if (!isWritableText(code))
        return false;
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(m_kind.headTable, codeWhere()), {code.trimmed()}, &found);
    return found;
}

bool LineMasterStore::isOtherStored(const QString &typedCode, const QString &oldCode)
{
    const QString t = typedCode.trimmed();
    // The record's own code, retyped, is no clash, so it is ruled out before the database is
    // asked.
    return !t.isEmpty() && !sameCode(t, oldCode.trimmed()) && exists(t);
}

namespace {

DocumentRecord recordOf(const SqlQuery &q, const QStringList &skip = {})
{
    DocumentRecord r;
    // The query must stand on a row, for only then does the record carry values beside the field
    // names. The cast is needed to reach raw(); the query is not moved.
    const QSqlRecord rec = const_cast<SqlQuery &>(q).raw().record();
    for (int i = 0; i < rec.count(); ++i) {
        bool skipped = false;
        for (const QString &s : skip)
            skipped = skipped || sameCode(rec.fieldName(i), s);
        if (!skipped)
            r.set(rec.fieldName(i), rec.value(i));
    }
    return r;
}

} // namespace

LineMasterRecord LineMasterStore::load(const QString &code)
{
    LineMasterRecord out;
    {
        // The braces end the head query before the line queries start. Without a head row
        // `out.head` stays empty and the line tables are still read.
        SqlQuery q(m_db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(m_kind.headTable, codeWhere()));
        q.exec({code.trimmed()});
        if (q.next())
            out.head = recordOf(q);
    }
    for (const LineTableDef &t : m_kind.lines) {
        QList<DocumentRecord> rows;
        // ID settles the order of lines that share one ItemIndex.
        SqlQuery q(m_db, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY ItemIndex, ID").arg(t.table, codeWhere()));
        q.exec({code.trimmed()});
        while (q.next())
            rows << recordOf(q);
        // Appended also when empty, so that out.lines[n] belongs to m_kind.lines[n].
        out.lines << rows;
    }
    return out;
}

LineMasterStore::Outcome LineMasterStore::save(Transaction &tx, QString &oldCode, const DocumentRecord &headIn,
                                               const QList<QList<DocumentRecord>> &linesIn)
{
    WorkScope work(tx, m_db);
    const QString code = headIn.text(m_kind.codeColumn);
    if (code.isEmpty())
        return Outcome::NoCode;
    // Looked up and deleted by below: checked as its write checks it first.
    ColumnLimits::of(m_db, m_kind.headTable).check(m_kind.codeColumn, code);
    // Example: a record loaded as A1 is saved with B2 in its head. If B2 is stored, `oldCode`
    // becomes B2 and nothing is written. If not, `oldCode` becomes B2 as well, so the deletes
    // below look for B2 and the rows of A1 stay beside the copy.
    if (!sameCode(code, oldCode.trimmed())) {
        if (exists(code)) {
            oldCode = code;
            return Outcome::OtherExists;
        }
        oldCode = code;
    }

    // Check every line before anything is written.
    QList<QList<DocumentRecord>> lines = linesIn;
    // Missing lists count as empty, which keeps the indexing below in range. The stored lines of
    // such a table are therefore deleted and not replaced.
    while (lines.size() < m_kind.lines.size())
        lines << QList<DocumentRecord>{};
    for (int t = 0; t < m_kind.lines.size(); ++t) {
        for (int i = 0; i < lines[t].size(); ++i) {
            if (lines[t][i].text(m_kind.lines[t].itemColumn).isEmpty())
                throw MasterError(m_kind.lines[t].emptyMessage);
            // Numbers and codes the caller put in the line are overwritten: three lines get 1, 2,
            // 3. The ID goes because the line is inserted as a new row.
            lines[t][i].set(QStringLiteral("ItemIndex"), i + 1);
            lines[t][i].set(m_kind.codeColumn, code);
            lines[t][i].remove(QStringLiteral("ID"));
        }
    }

    DocumentRecord head = headIn;
    head.remove(QStringLiteral("ID"));
    head.set(m_kind.codeColumn, code);
    // The delete has to come before the insert, since both rows match the same code and a later
    // delete would take the new one too.
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_kind.headTable, codeWhere()), {oldCode});
    RowWriter(m_db, m_kind.headTable).insert(head);
    for (int t = 0; t < m_kind.lines.size(); ++t) {
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_kind.lines[t].table, codeWhere()), {oldCode});
        RowWriter writer(m_db, m_kind.lines[t].table);
        for (const DocumentRecord &line : lines[t])
            writer.insert(line);
    }
    return Outcome::Saved;
}

void LineMasterStore::remove(Transaction &tx, const QString &code)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_kind.headTable, codeWhere()), {code.trimmed()});
    for (const LineTableDef &t : m_kind.lines)
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, codeWhere()), {code.trimmed()});
}

void LineMasterStore::appendLine(Transaction &tx, int lineTable, const QString &code, const DocumentRecord &lineIn)
{
    WorkScope work(tx, m_db);
    // `lineTable` must be a valid position in the kind's lines; at() does not accept one out of
    // range.
    const LineTableDef &t = m_kind.lines.at(lineTable);
    if (lineIn.text(t.itemColumn).isEmpty())
        throw MasterError(t.emptyMessage);
    DocumentRecord line = lineIn;
    line.remove(QStringLiteral("ID"));
    line.set(m_kind.codeColumn, code.trimmed());
    line.set(QStringLiteral("ItemIndex"), nextItemIndex(lineTable, code));
    RowWriter(m_db, t.table).insert(line);
}

int LineMasterStore::nextItemIndex(int lineTable, const QString &code)
{
    const QVariant largest = m_db.scalar(
        QStringLiteral("SELECT MAX(ItemIndex) FROM %1 WHERE %2").arg(m_kind.lines.at(lineTable).table, codeWhere()),
        {code.trimmed()});
    // MAX over no rows is NULL, so the first line gets 1. With 1, 2 and 5 stored the next is 6:
    // gaps are not filled.
    return (largest.isNull() ? 0 : largest.toInt()) + 1;
}

DocumentRecord LineSources::serviceItem(Database &db, const QString &code)
{
    SqlQuery q(db, QStringLiteral("SELECT SItemCode, SItemName, TimeAmount FROM tServiceItem WHERE %1")
                       .arg(db.dialect().equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?"))));
    q.exec({code.trimmed()});
    if (!q.next())
        return {};
    return DocumentRecord{{QStringLiteral("SItemCode"), q.value(0)},
                          {QStringLiteral("SItemName"), q.value(1)},
                          {QStringLiteral("TimeAmount"), Money::fromVariant(q.value(2)).toVariant()}};
}

DocumentRecord LineSources::firstStockRow(Database &db, const QString &itemCode)
{
    SqlQuery q(db, QStringLiteral("SELECT * FROM t_Stock WHERE %1 ORDER BY ID")
                       .arg(db.dialect().equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?"))));
    q.exec({itemCode.trimmed()});
    if (!q.next())
        return {};
    // The quantity, ID and remark belong to that one stock row and not to the material, so a line
    // does not inherit them.
    return recordOf(q, {QStringLiteral("Qty"), QStringLiteral("ID"), QStringLiteral("Remark")});
}

} // namespace qz
