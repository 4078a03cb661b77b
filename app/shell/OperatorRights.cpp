/*
 * Turns the rows of t_UserDB, one per operator and right, into a pair of editable lists and back.
 * beginGrant loads one operator and splits the catalogue between m_granted and m_available, the
 * grant and withdraw methods shift entries between the two in memory, and save replaces the
 * operator's rows from m_granted. save works on the operator that beginGrant remembered in m_user,
 * so beginGrant has to come first. Adding, removing and changing the shop write straight to the
 * table and leave those lists alone.
 */
#include "app/shell/OperatorRights.h"

#include "app/shell/Operators.h"
#include "db/Schema.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/PasswordHash.h"

namespace qz {

namespace {

// Rights are told apart as listed, leading blanks included, the case of
// Latin letters aside.
bool sameRight(const QString &a, const QString &b)
{
    return foldCodeCase(a) == foldCodeCase(b);
}

bool holdsRight(const QStringList &list, const QString &right)
{
    for (const QString &r : list)
        if (sameRight(r, right))
            return true;
    return false;
}

QString userCodeIs(const Database &db)
{
    return db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"));
}

} // namespace

QStringList operatorRightsCatalogue(const QStringList &reportCentreNames)
{
    QStringList out = schema::rightsCatalogue();
    out << schema::centreReportRight(QStringLiteral("报表设置"));
    // A name listed twice gives two equal entries; grant then moves just one of them, as the
    // second is held by that time.
    for (const QString &name : reportCentreNames)
        if (!name.isEmpty() && name != QLatin1String("-"))
            out << schema::centreReportRight(name);
    return out;
}

QList<OperatorEntry> OperatorRights::operators() const
{
    QList<OperatorEntry> out;
    // DISTINCT folds the row per right into one entry per pair, so an operator whose rows carried
    // two shop numbers would be listed twice.
    SqlQuery q(m_db, QStringLiteral("SELECT DISTINCT UserCode, ShopNo FROM t_UserDB ORDER BY UserCode, ShopNo"));
    q.exec();
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

bool OperatorRights::addOperator(Transaction &tx, const QString &userCode, const QString &shopNo)
{
    WorkScope work(tx, m_db);
    const QString code = userCode.trimmed();
    if (code.isEmpty())
        return false;
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_UserDB WHERE %1").arg(userCodeIs(m_db)), {code}, &found);
    if (found)
        return false;
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_UserDB"));
    // Rights is left out, so the row names no right; it is there to carry code, shop and password,
    // which save later copies from it.
    m_db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, ShopNo, PassWord) VALUES (?, ?, ?)"),
              {limits.check(QStringLiteral("UserCode"), code), limits.check(QStringLiteral("ShopNo"), shopNo.trimmed()),
               PasswordHash::make(QString())});
    return true;
}

QString OperatorRights::removeOperator(Transaction &tx, const QString &userCode)
{
    WorkScope work(tx, m_db);
    if (sameRight(userCode.trimmed(), administratorCode()))
        return QStringLiteral("主管账户不能删除!");
    // Counts codes, not rows: a lone operator with twelve rights has twelve rows but still counts
    // as 1 and is kept.
    const int count = m_db.scalar(QStringLiteral("SELECT COUNT(DISTINCT UserCode) FROM t_UserDB")).toInt();
    if (count > 1)
        m_db.exec(QStringLiteral("DELETE FROM t_UserDB WHERE %1").arg(userCodeIs(m_db)), {userCode});
    return QString();
}

int OperatorRights::changeShop(Transaction &tx, const QString &userCode, const QString &shopNo)
{
    WorkScope work(tx, m_db);
    const QVariant shop = ColumnLimits::of(m_db, QStringLiteral("t_UserDB")).check(QStringLiteral("ShopNo"), shopNo.trimmed());
    // The placeholders are filled in order of appearance: the shop for SET, then the code for the
    // condition.
    return m_db.execCount(QStringLiteral("UPDATE t_UserDB SET ShopNo = ? WHERE %1").arg(userCodeIs(m_db)), {shop, userCode});
}

QString OperatorRights::beginGrant(const QString &userCode, const QStringList &catalogue)
{
    // Cleared before the administrator test, so that after a refusal m_user is empty and save
    // returns false instead of rewriting the operator chosen before.
    m_user.clear();
    m_granted.clear();
    m_available.clear();
    if (sameRight(userCode.trimmed(), administratorCode()))
        return QStringLiteral("主管账户已经拥有所有权限!");
    m_user = userCode;
    SqlQuery q(m_db, QStringLiteral("SELECT Rights FROM t_UserDB WHERE %1 ORDER BY Id").arg(userCodeIs(m_db)));
    q.exec({userCode});
    while (q.next()) {
        const QString right = q.value(0).toString();
        // The row an operator without rights keeps is no right.
        if (!right.trimmed().isEmpty())
            m_granted << right;
    }
    // A stored right that the catalogue does not list stays in m_granted, and so survives a save.
    for (const QString &entry : catalogue)
        if (!holdsRight(m_granted, entry))
            m_available << entry;
    return QString();
}

void OperatorRights::grant(int availableRow)
{
    if (availableRow < 0 || availableRow >= m_available.size())
        return;
    const QString entry = m_available.at(availableRow);
    if (holdsRight(m_granted, entry))
        return;
    // The entry goes to the end of m_granted and the available rows below it move up by one, so
    // row numbers taken before the call no longer fit.
    m_granted << entry;
    m_available.removeAt(availableRow);
}

void OperatorRights::withdraw(int grantedRow)
{
    if (grantedRow < 0 || grantedRow >= m_granted.size())
        return;
    const QString entry = m_granted.at(grantedRow);
    if (holdsRight(m_available, entry))
        return;
    m_available << entry;
    m_granted.removeAt(grantedRow);
}

void OperatorRights::grantAll()
{
    // Entry by entry as <<增权 would, so an entry the operator holds
    // already stays where it is rather than going in twice.
    for (int n = m_available.size(), row = 0; n > 0; --n) {
        // An unchanged size means grant left the entry in place, so the walk steps past it. With
        // A, B, C available and B already held, A moves from row 0, B stays and row becomes 1,
        // then C moves from row 1.
        const int before = m_available.size();
        grant(row);
        if (m_available.size() == before)
            ++row;
    }
}

void OperatorRights::withdrawAll()
{
    // n is fixed at the starting size, so the loop ends after one try per entry, whether it moved
    // or not.
    for (int n = m_granted.size(), row = 0; n > 0; --n) {
        const int before = m_granted.size();
        withdraw(row);
        if (m_granted.size() == before)
            ++row;
    }
}

bool OperatorRights::save(Transaction &tx)
{
    WorkScope work(tx, m_db);
    if (m_user.isEmpty())
        return false;
    QVariant code, remark, password, shop;
    {
        // Read before the delete, because the rows about to go are where remark, password and shop
        // come from. The code is taken from the row too, which keeps its stored spelling.
        SqlQuery q(m_db, QStringLiteral("SELECT UserCode, Remark, PassWord, ShopNo FROM t_UserDB WHERE %1 ORDER BY Id")
                             .arg(userCodeIs(m_db)));
        q.exec({m_user});
        if (!q.next())
            return false;
        code = q.value(0), remark = q.value(1), password = q.value(2), shop = q.value(3);
    }

    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_UserDB"));
    QVariantList rights;
    for (const QString &entry : m_granted)
        if (!entry.trimmed().isEmpty())
            rights << limits.check(QStringLiteral("Rights"), entry);
    // Without this null entry nothing would be inserted after the delete, and the operator would
    // vanish together with the password.
    if (rights.isEmpty())
        rights << QVariant();

    m_db.exec(QStringLiteral("DELETE FROM t_UserDB WHERE %1").arg(userCodeIs(m_db)), {m_user});
    const QString ins = QStringLiteral("INSERT INTO t_UserDB (UserCode, Remark, PassWord, Rights, ShopNo) VALUES (?, ?, ?, ?, ?)");
    for (const QVariant &right : rights)
        m_db.exec(ins, {code, remark, password, right, shop});
    return true;
}

} // namespace qz
