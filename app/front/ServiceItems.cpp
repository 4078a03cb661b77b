/*
 * Looks up, renames, deletes and reprices the rows of tServiceItem. Codes are trimmed, bound as
 * parameters and compared through the dialect's equalsNoCase, so the SQL text is built from fixed
 * names only. The writing methods work in the caller's transaction through a WorkScope. Their
 * refusals are thrown as MasterError before the first UPDATE, so a refused call has changed
 * nothing. The batch price change keeps no state: it reads all items first, computes in memory and
 * then writes item by item.
 */
#include "app/front/ServiceItems.h"

#include "app/stock/MasterError.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/Money.h"

#include <QHash>

namespace qz {

const QStringList &ServiceItems::codeTables()
{
    static const QStringList tables{
        QStringLiteral("t_ReceptionDlt"), QStringLiteral("t_CardTime"),    QStringLiteral("t_cardtypedlt"),
        QStringLiteral("t_MultiItemdlt"), QStringLiteral("t_SItemqsDlt"),  QStringLiteral("t_RctOtherDlt"),
        QStringLiteral("t_Receptiondltpg"),
    };
    return tables;
}

bool ServiceItems::exists(const QString &code)
{
    // Nothing stored holds a code that could not be written.
    if (!isWritableText(code))
        return false;
    // The flag tells whether a row came back; the selected constant 1 itself is not looked at.
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM tServiceItem WHERE %1")
                    .arg(m_db.dialect().equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?"))),
                {code.trimmed()}, &found);
    return found;
}

void ServiceItems::checkNewCode(const QString &code)
{
    // Emptiness is tested first and the stored code last, so the message names the simplest reason
    // that applies.
    if (code.trimmed().isEmpty())
        throw MasterError(QStringLiteral("项目编号不能为空！"));
    ColumnLimits::of(m_db, QStringLiteral("tServiceItem"))
        .check(QStringLiteral("SItemCode"), code.trimmed(), QStringLiteral("项目编号"));
    if (exists(code))
        throw MasterError(QStringLiteral("此项目编号已经存在,请重新更改!"));
}

bool ServiceItems::hasBillLines(const QString &code)
{
    // Without this test the SELECT would fail in a database that has no such table; no table means
    // no bill lines.
    if (!m_db.tableExists(QStringLiteral("t_ReceptionDlt")))
        return false;
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_ReceptionDlt WHERE %1")
                    .arg(m_db.dialect().equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?"))),
                {code.trimmed()}, &found);
    return found;
}

void ServiceItems::rename(Transaction &tx, const QString &oldCode, const QString &newCode)
{
    WorkScope work(tx, m_db);
    const QString from = oldCode.trimmed();
    const QString to = newCode.trimmed();
    if (to.isEmpty())
        throw MasterError(QStringLiteral("项目编号不能为空！"));
    // The new code as every table it goes into takes it.
    ColumnLimits::of(m_db, QStringLiteral("tServiceItem")).check(QStringLiteral("SItemCode"), to, QStringLiteral("项目编号"));
    for (const QString &table : codeTables())
        ColumnLimits::of(m_db, table).check(QStringLiteral("SItemCode"), to, QStringLiteral("项目编号"));
    // The comparison ignores case, so a change of case alone, such as ab1 to AB1, finds the item
    // itself and is refused too.
    if (exists(to))
        throw MasterError(QStringLiteral("此项目编号已经存在，请重新修改！"));
    ColumnLimits::of(m_db, QStringLiteral("tServiceItem")).check(QStringLiteral("SItemCode"), to);
    const QString where = m_db.dialect().equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?"));
    // The new code was checked against the limits of all these tables above, before any of them is
    // written. The values are bound as {to, from} because the SET placeholder comes before the one
    // in WHERE.
    for (const QString &table : codeTables()) {
        if (!m_db.tableExists(table))
            continue;
        // The table names are this list's own, never typed text.
        m_db.exec(QStringLiteral("UPDATE %1 SET SItemCode = ? WHERE %2").arg(table, where), {to, from});
    }
    m_db.exec(QStringLiteral("UPDATE tServiceItem SET SItemCode = ? WHERE %1").arg(where), {to, from});
}

void ServiceItems::remove(Transaction &tx, const QString &code)
{
    WorkScope work(tx, m_db);
    // Only the master row goes; rows in the codeTables() tables keep the code. A caller that cares
    // about existing bill lines has to ask hasBillLines() first.
    m_db.exec(QStringLiteral("DELETE FROM tServiceItem WHERE %1")
                  .arg(m_db.dialect().equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?"))),
              {code.trimmed()});
}

bool BatchPriceChange::columnOfCaption(const QString &caption, Column *column)
{
    static const QHash<QString, Column> byCaption{
        {QStringLiteral("标准工时"), StandardHours}, {QStringLiteral("内部工时"), InternalHours},
        {QStringLiteral("标准价"), StandardPrice},   {QStringLiteral("最低价"), LowestPrice},
        {QStringLiteral("最高价"), HighestPrice},
    };
    const auto it = byCaption.constFind(caption.trimmed());
    // An unknown caption leaves *column as the caller set it, so its value counts only after true.
    if (it == byCaption.cend())
        return false;
    *column = it.value();
    return true;
}

QString BatchPriceChange::columnName(Column c)
{
    switch (c) {
    case StandardHours: return QStringLiteral("CTime");
    case InternalHours: return QStringLiteral("ITime");
    case StandardPrice: return QStringLiteral("TimeAmount");
    case HighestPrice: return QStringLiteral("MaxTimeAmount");
    case LowestPrice: return QStringLiteral("MinTimeAmount");
    }
    return {};
}

int BatchPriceChange::apply(Transaction &tx, Database &db, const QList<Assignment> &assignments)
{
    WorkScope work(tx, db);
    QList<Money> factors;
    for (const Assignment &a : assignments) {
        const std::optional<Money> f = Money::parse(a.factorText.trimmed());
        if (!f)
            throw MasterError(QStringLiteral("调价系数必须是数字!"));
        factors << *f;
    }
    // Without assignments the SET list below would be empty and the UPDATE invalid.
    if (assignments.isEmpty())
        return 0;

    // Old values of all five columns per item; the new ones are computed in
    // C++ so both engines give the same exact results.
    constexpr int kColumns = 5;
    struct Item {
        QString code;
        Money old[kColumns];
    };
    QList<Item> items;
    {
        // The columns after SItemCode follow the order of the Column enum, because old[] is
        // indexed by it: StandardPrice is 2 and reads TimeAmount from result column 3. A change to
        // either order must be made in both.
        SqlQuery q(db, QStringLiteral("SELECT SItemCode, CTime, ITime, TimeAmount, MaxTimeAmount, MinTimeAmount "
                                      "FROM tServiceItem"));
        q.exec();
        while (q.next()) {
            Item it;
            it.code = q.value(0).toString();
            for (int c = 0; c < kColumns; ++c)
                it.old[c] = Money::fromVariant(q.value(1 + c));
            items << it;
        }
    }

    QStringList sets;
    for (const Assignment &a : assignments)
        sets << columnName(a.target) + QStringLiteral(" = ?");
    // One statement serves all items. Its placeholders take the new values in assignment order and
    // the item's code last.
    SqlQuery update(db, QStringLiteral("UPDATE tServiceItem SET %1 WHERE SItemCode = ?").arg(sets.join(QStringLiteral(", "))));
    for (const Item &it : items) {
        QVariantList values;
        // Sources come from old[], so assignments do not feed each other. With CTime 2 and
        // TimeAmount 80, setting StandardPrice to StandardHours times 50 gives 100, while
        // LowestPrice as StandardPrice times 0.9 still gives 72, not 90.
        for (int i = 0; i < assignments.size(); ++i)
            values << it.old[assignments[i].source].mul(factors[i]).toVariant();
        values << it.code;
        update.exec(values);
    }
    return int(items.size());
}

} // namespace qz
