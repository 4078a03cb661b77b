/*
 * Looks up operators in t_UserDB, checks a typed code and password against the stored hash and
 * replaces that hash. Lookups take the operator's first row by Id, while a password change writes
 * every row, so the first row can speak for all of them. Both checks fetch the hash through
 * operatorPassword and leave the comparison to PasswordHash. changeOperatorPassword does not ask
 * for the old password; checking it is up to the caller.
 */
#include "app/shell/Operators.h"

#include "db/Schema.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"
#include "platform/PasswordHash.h"

namespace qz {

QString administratorCode()
{
    return schema::administratorCode();
}

bool sameTextIgnoringLatinCase(const QString &a, const QString &b)
{
    // The code rule's folding, without trimming: blanks count in a password.
    return foldCodeCase(a) == foldCodeCase(b);
}

QStringList operatorCodes(Database &db)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT DISTINCT UserCode FROM t_UserDB ORDER BY UserCode"));
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

std::optional<QString> operatorPassword(Database &db, const QString &userCode)
{
    bool found = false;
    const QVariant v = db.scalar(QStringLiteral("SELECT PassWord FROM t_UserDB WHERE %1 ORDER BY Id")
                                     .arg(db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"))),
                                 {userCode}, &found);
    // found decides, not the value: a missing operator gives nullopt, while a row with a null
    // PassWord gives an empty string.
    if (!found)
        return std::nullopt;
    return v.toString();
}

std::optional<QString> operatorShop(Database &db, const QString &userCode)
{
    bool found = false;
    const QVariant v = db.scalar(QStringLiteral("SELECT ShopNo FROM t_UserDB WHERE %1 ORDER BY Id")
                                     .arg(db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"))),
                                 {userCode}, &found);
    if (!found)
        return std::nullopt;
    return v.toString();
}

LoginCheck checkLogin(Database &db, const QString &userCode, const QString &password)
{
    const auto stored = operatorPassword(db, userCode);
    if (!stored) {
        // Hashed all the same: a quick answer would tell which codes exist.
        PasswordHash::matchesNoOne(password);
        return LoginCheck::UnknownUser;
    }
    return PasswordHash::matches(*stored, password) ? LoginCheck::Accepted : LoginCheck::WrongPassword;
}

int changeOperatorPassword(Database &db, const QString &userCode, const QString &password)
{
    // The hash is made once and bound for the whole statement, so all rows of the operator receive
    // the identical text.
    const int rows = db.execCount(QStringLiteral("UPDATE t_UserDB SET PassWord = ? WHERE %1")
                                      .arg(db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"))),
                                  {PasswordHash::make(password), userCode});
    // The operator was removed since the login check (another counter):
    // nothing changed, which must not read as a new password.
    if (rows == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("操作员 %1 不存在，口令没有修改！").arg(userCode));
    return rows;
}

bool verifyAdministrator(Database &db, const QString &userCode, const QString &password)
{
    // Compared exactly, unlike the lookup in the table: were the administrator's code "Admin",
    // then "admin" would be turned down here.
    if (userCode.isEmpty() || userCode != administratorCode())
        return false;
    const auto stored = operatorPassword(db, userCode);
    // stored is tested first, so an administrator code without a row yields false and the empty
    // optional is not read.
    return stored && PasswordHash::matches(*stored, password);
}

} // namespace qz
