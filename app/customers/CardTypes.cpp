/*
 * Stores card types as a head row in t_cardtype plus gifted lines in t_cardtypedlt, tied together
 * by the type name. A caller loads a type, keeps the name it opened, and hands it back to save,
 * which tells a rename from an edit by comparing the two names. Save deletes and reinserts the
 * rows rather than updating them, so whole records travel both ways. The writes run inside the
 * caller's transaction.
 */
#include "app/customers/CardTypes.h"

#include "app/customers/CustomerError.h"
#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlRecord>

namespace qz {

// Field names come from the result set, so a SELECT * brings along columns this code does not
// name. The query must already stand on a row.
DocumentRecord recordOfRow(SqlQuery &q)
{
    DocumentRecord r;
    const QSqlRecord rec = q.raw().record();
    for (int i = 0; i < rec.count(); ++i)
        r.set(rec.fieldName(i), rec.value(i));
    return r;
}

// Returns code and name as stored, not as typed; a blank code is answered without a query.
std::optional<QPair<QString, QString>> serviceItemOf(Database &db, const QString &code)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    SqlQuery q(db, QStringLiteral("SELECT SItemCode, SItemName FROM tServiceItem WHERE ")
                       + db.dialect().equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?")));
    q.exec({code.trimmed()});
    if (!q.next())
        return std::nullopt;
    return QPair<QString, QString>(q.value(0).toString(), q.value(1).toString());
}

QString CardTypeStore::nameIs(const QString &column) const
{
    return m_db.dialect().equalsNoCase(column, QStringLiteral("?"));
}

bool CardTypeStore::exists(const QString &type)
{
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_cardtype WHERE ") + nameIs(), {type.trimmed()}, &found);
    return found;
}

// Retyping the opening name is no clash. The blank and same-name tests come first, so the database
// is asked only about a different name.
bool CardTypeStore::isOtherStored(const QString &typed, const QString &opening)
{
    const QString t = typed.trimmed();
    return !t.isEmpty() && !sameCode(t, opening.trimmed()) && exists(t);
}

CardTypeRecord CardTypeStore::load(const QString &type)
{
    CardTypeRecord out;
    {
        SqlQuery q(m_db, QStringLiteral("SELECT * FROM t_cardtype WHERE ") + nameIs());
        // Must precede exec: decimals then arrive as text instead of passing through a double,
        // which could change their last digits.
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({type.trimmed()});
        if (q.next())
            out.head = recordOfRow(q);
    }
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM t_cardtypedlt WHERE ") + nameIs() + QStringLiteral(" ORDER BY ItemIndex, ID"));
    q.exec({type.trimmed()});
    while (q.next())
        out.lines << recordOfRow(q);
    return out;
}

std::optional<CardTypePreset> CardTypeStore::preset(const QString &type)
{
    if (type.trimmed().isEmpty())
        return std::nullopt;
    SqlQuery q(m_db, QStringLiteral("SELECT Amount, XZhe, CZhe, Rebate, IsTimeCard, IsDateCard, MonQty FROM t_cardtype WHERE ")
                         + nameIs());
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({type.trimmed()});
    if (!q.next())
        return std::nullopt;
    CardTypePreset p;
    p.amount = Money::fromVariant(q.value(0));
    p.xzhe = Money::fromVariant(q.value(1));
    p.czhe = Money::fromVariant(q.value(2));
    p.rebate = Money::fromVariant(q.value(3));
    // A NULL flag converts to 0 and so reads as false.
    p.isTimeCard = q.value(4).toInt() != 0;
    p.isDateCard = q.value(5).toInt() != 0;
    p.monQty = q.value(6).toInt();
    return p;
}

QStringList CardTypeStore::names()
{
    QStringList out;
    SqlQuery q(m_db, QStringLiteral("SELECT CardType FROM t_cardtype ORDER BY CardType"));
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

CardTypeStore::Outcome CardTypeStore::save(Transaction &tx, QString &opening, const DocumentRecord &headIn,
                                           const QList<DocumentRecord> &linesIn)
{
    WorkScope work(tx, m_db);
    const QString name = headIn.text(QStringLiteral("CardType"));
    if (name.isEmpty())
        throw CustomerError(QStringLiteral("卡类型不能为空!!"));
    // Looked up and carried to the cards below: checked as its write checks it first.
    ColumnLimits::of(m_db, QStringLiteral("t_cardtype")).check(QStringLiteral("CardType"), name, QStringLiteral("卡类型"));
    const QString old = opening.trimmed();
    // A name other than the opened one must be free. Opened as "A" and saved as "B" while "B" is
    // stored, nothing is written and opening becomes "B".
    if (!sameCode(name, old) && exists(name)) {
        opening = name;
        return Outcome::OtherExists;
    }
    QList<DocumentRecord> lines = linesIn;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].text(QStringLiteral("SItemCode")).isEmpty())
            throw CustomerError(QStringLiteral("赠送编码不能为空!"));
        // Renumbered by position: lines loaded as 1, 3 and 4 are stored as 1, 2 and 3.
        lines[i].set(QStringLiteral("ItemIndex"), i + 1);
        lines[i].set(QStringLiteral("CardType"), name);
        // The rows are inserted afresh, so the ID that load read must not go back in with them.
        lines[i].remove(QStringLiteral("ID"));
    }
    DocumentRecord head = headIn;
    head.remove(QStringLiteral("ID"));
    head.set(QStringLiteral("CardType"), name);

    // The cards of a renamed type keep finding their type.
    if (!old.isEmpty() && name != old && exists(old))
        m_db.exec(QStringLiteral("UPDATE t_Card SET CardType = ? WHERE ") + nameIs(), {name, old});
    // The rows to replace still stand under the opened name. For a new type the key is the new
    // name, which also clears lines left there without a head.
    const QString key = old.isEmpty() ? name : old;
    m_db.exec(QStringLiteral("DELETE FROM t_cardtype WHERE ") + nameIs(), {key});
    RowWriter(m_db, QStringLiteral("t_cardtype")).insert(head);
    m_db.exec(QStringLiteral("DELETE FROM t_cardtypedlt WHERE ") + nameIs(), {key});
    RowWriter(m_db, QStringLiteral("t_cardtypedlt")).insertAll(lines);
    // The caller's next save must compare with the name now stored, or it would look for the old
    // one again.
    opening = name;
    return Outcome::Saved;
}

void CardTypeStore::remove(Transaction &tx, const QString &type)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("DELETE FROM t_cardtype WHERE ") + nameIs(), {type.trimmed()});
    m_db.exec(QStringLiteral("DELETE FROM t_cardtypedlt WHERE ") + nameIs(), {type.trimmed()});
}

} // namespace qz
