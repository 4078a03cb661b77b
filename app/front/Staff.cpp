/*
 * Looks up, adds, changes and deletes staff rows by name, matched trimmed and without regard to
 * case. Insert and update run in a savepoint of the caller's transaction, so a constraint error
 * undoes that one statement and becomes the duplicate message, while other database errors pass on
 * unchanged. Nothing here commits; that stays with the caller.
 */
#include "app/front/Staff.h"

#include "app/documents/TableShape.h"
#include "app/stock/MasterError.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QStringList>

namespace qz {

namespace {

const QString kTable = QStringLiteral("t_MainWorker");
const QString kName = QStringLiteral("MainWorker");

// Works on a copy, so the caller's record keeps its ID. Without the ID, an insert cannot carry
// over the key of a loaded row.
DocumentRecord trimmedName(const DocumentRecord &worker)
{
    DocumentRecord r = worker;
    r.set(kName, worker.text(kName));
    r.remove(QStringLiteral("ID"));
    return r;
}

} // namespace

bool Staff::exists(const QString &name)
{
    // Nothing stored holds a name that could not be written.
    if (!isWritableText(name))
        return false;
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_MainWorker WHERE %1")
                    .arg(m_db.dialect().equalsNoCase(kName, QStringLiteral("?"))),
                {name.trimmed()}, &found);
    return found;
}

void Staff::checkNewName(const QString &name)
{
    if (exists(name))
        throw MasterError(duplicateMessage());
}

void Staff::add(Transaction &tx, const DocumentRecord &worker)
{
    WorkScope work(tx, m_db);
    const DocumentRecord row = trimmedName(worker);
    checkNewName(row.text(kName));
    Savepoint sp(tx);
    try {
        // The name check above can pass and the insert still fail, when another connection adds
        // the same name in between; the table's key decides then.
        RowWriter(m_db, kTable).insert(row);
        sp.release();
    } catch (const DbError &e) {
        if (!e.isConstraint())
            throw;
        sp.rollback();
        throw MasterError(duplicateMessage());
    }
}

// Makes no name check first, since an unchanged name would find its own row. A clash after a
// rename shows up as a constraint error.
void Staff::update(Transaction &tx, const QString &oldName, const DocumentRecord &worker)
{
    WorkScope work(tx, m_db);
    const DocumentRecord row = trimmedName(worker);
    const TableShape &shape = TableShape::of(m_db, kTable);
    QStringList sets;
    QVariantList values;
    // Goes by the table's columns, so a record field without a column is ignored and a column the
    // record lacks keeps its stored value.
    for (const ColumnShape &c : shape.columns()) {
        if (c.identity || !row.has(c.name))
            continue;
        sets << c.name + QStringLiteral(" = ?");
        const QVariant v = row.valueIfSet(c.name);
        // An empty value is stored as NULL.
        values << (DocumentRecord::isEmptyValue(v) ? QVariant() : columnValue(c, v));
    }
    if (sets.isEmpty())
        return;
    // Bound last because the WHERE placeholder follows those of SET: two changed columns give
    // three values.
    values << oldName.trimmed();
    Savepoint sp(tx);
    try {
        m_db.exec(QStringLiteral("UPDATE t_MainWorker SET %1 WHERE %2")
                      .arg(sets.join(QStringLiteral(", ")), m_db.dialect().equalsNoCase(kName, QStringLiteral("?"))),
                  values);
        sp.release();
    } catch (const DbError &e) {
        if (!e.isConstraint())
            throw;
        sp.rollback();
        throw MasterError(duplicateMessage());
    }
}

void Staff::remove(Transaction &tx, const QString &name)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("DELETE FROM t_MainWorker WHERE %1").arg(m_db.dialect().equalsNoCase(kName, QStringLiteral("?"))),
              {name.trimmed()});
}

} // namespace qz
