#include "platform/AdoQuery.h"

#include "platform/ColumnCaptions.h"
#include "platform/ColumnLimits.h"
#include "platform/Money.h"

#include <QSqlIndex>
#include <QSqlQuery>

#include <optional>

// Writing an edited, appended or deleted row of a one-table result back to
// its table. Values are always bound; names come from the engine's own
// description of the result and are quoted.

namespace qz {

namespace {

// Two values of one of the usual kinds (text, whole number, money) compared
// as what they hold, without the variant's general comparison; nothing for
// values of different or other kinds.
std::optional<bool> sameOfOwnKind(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return std::nullopt;
    switch (a.metaType().id()) {
    case QMetaType::QString:
        return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
    case QMetaType::Int:
        return *static_cast<const int *>(a.constData()) == *static_cast<const int *>(b.constData());
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(a.constData()) == *static_cast<const qlonglong *>(b.constData());
    default:
        if (a.metaType() == QMetaType::fromType<Money>())
            return *static_cast<const Money *>(a.constData()) == *static_cast<const Money *>(b.constData());
        return std::nullopt;
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (const std::optional<bool> same = sameOfOwnKind(a, b))
        return *same;
    const QMetaType money = QMetaType::fromType<Money>();
    if (a.metaType() == money || b.metaType() == money)
        return Money::fromVariant(a) == Money::fromVariant(b);
    return a == b;
}

// Whether `stored` and `value` are both in their field's own form (text,
// whole number, money: `formId`, see storedFormId).
bool bothStoredForm(const QVariant &stored, const QVariant &value, int formId)
{
    return isInStoredForm(stored, formId) && value.metaType().id() == formId && !value.isNull();
}

// Columns that a row cannot be found by (the server compares no blobs).
bool comparable(TFieldType t)
{
    return !isBlobType(t);
}

// Lets go of a write's result. A write that reads no rows holds nothing
// once it has run (SQLite resets its statement at the end) and is left as
// it is: the next post of its shape runs it again.
void letGoOfResult(SqlQuery &q)
{
    if (q.raw().isSelect())
        q.raw().finish();
}

QString notFoundText(bool deleting)
{
    return deleting ? QStringLiteral("要删除的记录已被修改或删除,请重新查询")
                    : QStringLiteral("要保存的记录已被修改或删除,请重新查询");
}

QString ambiguousText(bool deleting)
{
    return deleting ? QStringLiteral("有多条记录与要删除的记录相同,不能确定删除哪一条")
                    : QStringLiteral("有多条记录与要保存的记录相同,不能确定保存哪一条");
}

} // namespace

QVariant TADOQuery::writableValue(int slot, const QVariant &value) const
{
    // Checked against the base column's declared size and range, so both
    // engines refuse the same values, with the field's name.
    const ResultColumn &c = m_columns.at(slot);
    const TField *f = dataField(slot);
    // A memo's buffer holds its UTF-8 bytes; bound as bytes, PostgreSQL
    // would keep them in the text column as "\x..." hex text.
    const bool memoBytes = (c.type == TFieldType::ftMemo || c.type == TFieldType::ftFmtMemo)
                           && value.metaType().id() == QMetaType::QByteArray && !value.isNull();
    const ColumnLimit *limit = m_target.limits
        ? m_target.limit.value(slot)
        : ColumnLimits::of(m_connection->database(), c.baseTable).column(c.baseColumn);
    // A field without a label of its own is named by its column's caption.
    const QString name = f ? f->FieldName() : c.name;
    const bool labelled = f && f->DisplayLabel() != name;
    return ColumnLimits::check(limit, memoBytes ? QVariant(QString::fromUtf8(value.toByteArray())) : value,
                               labelled ? f->DisplayName() : columnCaption(c.baseTable, name));
}

bool TADOQuery::sameAsStored(int rowIndex, int slot, const QVariant &value) const
{
    // A stored value of the value's own kind (a row read or posted before)
    // is compared as it is; one as the driver gave it is converted first.
    // Dates and times are always converted: the driver's may carry a zone.
    ensureSlotTypes();
    const QVariant &stored = m_rows.at(rowIndex, slot);
    const QMetaType kind = stored.metaType();
    const int id = kind.id();
    if (bothStoredForm(stored, value, m_slotForms.value(slot))
        || (!stored.isNull() && id == value.metaType().id() && id != QMetaType::QDateTime && id != QMetaType::QDate
            && id != QMetaType::QTime && !isBlobType(m_slotTypes.value(slot))))
        return sameValue(value, stored);
    return sameValue(value, convertedValue(rowIndex, slot));
}

const TField *TADOQuery::dataField(int slot) const
{
    for (const TField *f : Fields())
        if (f->FieldNo() == slot && f->FieldKind() == TFieldKind::fkData)
            return f;
    return FindField(m_columns.at(slot).name);
}

const TADOQuery::UpdateTarget &TADOQuery::updateTarget()
{
    if (m_target.resolved)
        return m_target;
    UpdateTarget t;
    t.resolved = true;
    QString table;
    bool several = false;
    for (const ResultColumn &c : std::as_const(m_columns)) {
        if (c.baseTable.isEmpty())
            continue;
        if (table.isEmpty())
            table = c.baseTable;
        else if (c.baseTable.compare(table, Qt::CaseInsensitive) != 0)
            several = true;
    }
    if (table.isEmpty()) {
        t.refusal = QStringLiteral("查询结果不是从一个表读出的,不能修改");
    } else if (several) {
        t.refusal = QStringLiteral("查询结果来自多个表,不能修改");
    } else {
        Database &db = m_connection->database();
        t.table = db.dialect().quoteIdentifier(table);
        t.limits = &ColumnLimits::of(db, table);
        t.column.resize(m_columns.size());
        t.limit.resize(m_columns.size());
        QStringList taken;
        for (int i = 0; i < m_columns.size(); ++i) {
            const QString &col = m_columns[i].baseColumn;
            // A column the result reads twice is written from its first place.
            if (col.isEmpty() || taken.contains(col, Qt::CaseInsensitive))
                continue;
            taken << col;
            t.column[i] = db.dialect().quoteIdentifier(col);
            t.limit[i] = t.limits->column(col);
        }
        const QSqlIndex key = db.handle().primaryIndex(table);
        for (int k = 0; k < key.count(); ++k) {
            int slot = -1;
            for (int i = 0; i < m_columns.size(); ++i)
                if (!t.column[i].isEmpty() && m_columns[i].baseColumn.compare(key.fieldName(k), Qt::CaseInsensitive) == 0)
                    slot = i;
            if (slot < 0) {
                // Part of the key is not in the result: rows are found by their values.
                t.keySlots.clear();
                break;
            }
            t.keySlots << slot;
        }
    }
    m_target = t;
    return m_target;
}

QString TADOQuery::UpdateTable()
{
    if (!Active())
        return QString();
    const UpdateTarget &t = updateTarget();
    return t.refusal.isEmpty() ? t.table : QString();
}

QString TADOQuery::UpdateRefusal()
{
    return Active() ? updateTarget().refusal : QString();
}

template <typename MakeText>
SqlQuery &TADOQuery::statement(const WriteShape &shape, const MakeText &text)
{
    // The text of a write depends only on its shape (which columns are set,
    // which originals are null), so a run of posts reuses one statement.
    // A run of posts of one shape asks for the same statement again.
    const QByteArrayView key(shape.constData(), shape.size());
    if (m_lastStatement && key == m_lastShape)
        return *m_lastStatement;
    auto it = m_statements.find(QByteArray::fromRawData(shape.constData(), shape.size()));
    if (it == m_statements.end()) {
        Database &db = m_connection->database();
        auto q = std::make_shared<SqlQuery>(db);
        if (db.engine() == Engine::PostgreSQL)
            q->raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q->prepare(text());
        it = m_statements.insert(key.toByteArray(), q);
    }
    m_lastShape = it.key();
    m_lastStatement = it->get();
    return **it;
}

QVector<int> TADOQuery::conditionSlots() const
{
    if (byKey())
        return m_target.keySlots;
    QVector<int> out;
    for (int slot = 0; slot < m_target.column.size(); ++slot)
        if (!m_target.column[slot].isEmpty() && comparable(m_slotTypes.value(slot)))
            out << slot;
    return out;
}

void TADOQuery::rowCondition(int rowIndex, QVariantList &values, WriteShape &shape) const
{
    ensureSlotTypes();
    const QVector<int> where = conditionSlots();
    for (int slot : where) {
        const QVariant &v = m_rows.at(rowIndex, slot);
        if (v.isNull()) {
            shape.append('n');
        } else {
            shape.append('v');
            values << v;
        }
    }
}

QString TADOQuery::conditionText(const WriteShape &shape) const
{
    // `shape` ends with one letter per condition slot.
    const QVector<int> where = conditionSlots();
    const qsizetype from = shape.size() - where.size();
    QStringList parts;
    for (int k = 0; k < where.size(); ++k)
        parts << m_target.column[where[k]]
                + (shape.at(from + k) == 'n' ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
    return parts.join(QStringLiteral(" AND "));
}

void TADOQuery::execOneRow(SqlQuery &q, const QVariantList &values, bool deleting)
{
    Database &db = m_connection->database();
    if (byKey()) {
        q.exec(values);
        const int n = q.numRowsAffected();
        letGoOfResult(q);
        if (n == 0)
            DatabaseError(notFoundText(deleting));
        return;
    }
    // Found by its values the statement could match several rows: it runs
    // in a unit of work of its own (or a savepoint of the caller's) and is
    // undone unless it changed exactly one.
    auto changeOne = [&] {
        q.exec(values);
        const int n = q.numRowsAffected();
        letGoOfResult(q);
        return n;
    };
    // A refusal or a failed statement in the caller's unit of work is undone
    // by the savepoint and leaves the rest of that unit as it was.
    if (Transaction *caller = db.openTransaction()) {
        Savepoint row(*caller);
        const int n = changeOne();
        if (n != 1) {
            row.rollback();
            DatabaseError(n == 0 ? notFoundText(deleting) : ambiguousText(deleting));
        }
        row.release();
        return;
    }
    runUnit(db, [&](Transaction &) {
        const int n = changeOne();
        if (n != 1)
            DatabaseError(n == 0 ? notFoundText(deleting) : ambiguousText(deleting));
    });
}

void TADOQuery::writeUpdate(int rowIndex, std::vector<char> &kept)
{
    const UpdateTarget &t = updateTarget();
    if (!t.refusal.isEmpty())
        DatabaseError(t.refusal);
    const int slotCount = int(t.column.size());
    const int conditions = byKey() ? int(t.keySlots.size()) : slotCount;
    WriteShape shape;
    shape.append('U');
    QVariantList values;
    values.reserve(slotCount + conditions);
    ensureSlotTypes();
    const TRecordBuffer &buf = ActiveBuffer();
    kept.assign(size_t(slotCount), 0);
    bool any = false;
    const QVariant none;
    for (int slot = 0; slot < slotCount; ++slot) {
        const QVariant &value = slot < buf.values.size() ? buf.values.at(slot) : none;
        if (t.column[slot].isEmpty()) {
            shape.append('0');
            continue;
        }
        // An unchanged value stored in its field's own form stays as it is.
        // Both in that form, they are of one of the kinds sameOfOwnKind
        // compares, and neither is null.
        const QVariant &stored = m_rows.at(rowIndex, slot);
        const bool asIs = bothStoredForm(stored, value, m_slotForms.value(slot));
        const bool set = asIs ? !*sameOfOwnKind(stored, value) : !sameAsStored(rowIndex, slot, value);
        shape.append(set ? '1' : '0');
        if (set) {
            values << writableValue(slot, value);
            any = true;
        } else {
            kept[size_t(slot)] = asIs;
        }
    }
    if (!any)
        return;
    rowCondition(rowIndex, values, shape);
    SqlQuery &q = statement(shape, [&] {
        QStringList sets;
        for (int slot = 0; slot < t.column.size(); ++slot)
            if (shape.at(1 + slot) == '1')
                sets << t.column[slot] + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(t.table, sets.join(QStringLiteral(", ")), conditionText(shape));
    });
    execOneRow(q, values, false);
}

void TADOQuery::writeDelete(int rowIndex)
{
    const UpdateTarget &t = updateTarget();
    if (!t.refusal.isEmpty())
        DatabaseError(t.refusal);
    WriteShape shape;
    shape.append('D');
    QVariantList values;
    rowCondition(rowIndex, values, shape);
    SqlQuery &q = statement(shape, [&] {
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, conditionText(shape));
    });
    execOneRow(q, values, true);
}

void TADOQuery::writeInsert(QVector<QVariant> &row)
{
    const UpdateTarget &t = updateTarget();
    if (!t.refusal.isEmpty())
        DatabaseError(t.refusal);
    WriteShape shape;
    shape.append('I');
    QVariantList values;
    for (int slot = 0; slot < t.column.size(); ++slot) {
        // Columns left empty take the table's defaults (the key of a new row).
        const bool given = !t.column[slot].isEmpty() && !row.value(slot).isNull();
        shape.append(given ? '1' : '0');
        if (given)
            values << writableValue(slot, row[slot]);
    }
    SqlQuery &q = statement(shape, [&] {
        QStringList columns, marks, returned;
        for (int slot = 0; slot < t.column.size(); ++slot) {
            if (t.column[slot].isEmpty())
                continue;
            returned << t.column[slot];
            if (shape.at(1 + slot) == '1') {
                columns << t.column[slot];
                marks << QStringLiteral("?");
            }
        }
        return columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(t.table, returned.join(QStringLiteral(", ")))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(t.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                       returned.join(QStringLiteral(", ")));
    });
    q.exec(values);
    // The row as stored: the key the table gave it and its defaults.
    if (q.next()) {
        int j = 0;
        for (int slot = 0; slot < t.column.size(); ++slot)
            if (!t.column[slot].isEmpty())
                row[slot] = q.value(j++);
    }
    q.raw().finish();
}

} // namespace qz
