#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qz {

class Database;

// The operator table t_UserDB of an account set: one row per operator and
// right, every row of an operator with the same PassWord and ShopNo.
// PassWord holds the salted hash of the password (PasswordHash), never the
// password: the checks below hash what was typed and compare the hashes.

// The built-in administrator, who cannot be deleted and holds every right.
QString administratorCode();

// Text equality that ignores the case of Latin letters only, as operator
// passwords are compared ("Abc" and "abc" are one password): for the two
// entries of a new password.
bool sameTextIgnoringLatinCase(const QString &a, const QString &b);

// The distinct operator codes, in code order.
QStringList operatorCodes(Database &db);

// The stored password (its hash) of the operator's first row; nothing when
// the code has no row.
std::optional<QString> operatorPassword(Database &db, const QString &userCode);

// The shop number of the operator's first row; nothing when the code has no row.
std::optional<QString> operatorShop(Database &db, const QString &userCode);

// The login check: the code must have a row, and the typed password must be
// the first row's, the case of Latin letters aside.
enum class LoginCheck { Accepted, UnknownUser, WrongPassword };
LoginCheck checkLogin(Database &db, const QString &userCode, const QString &password);

// Gives every row of the operator the new password's hash in one statement
// (an operator never ends with rows of different passwords). Returns the rows;
// throws DbError when the operator has no row left.
int changeOperatorPassword(Database &db, const QString &userCode, const QString &password);

// True only for the administrator with its password (the check before an
// account set is removed).
bool verifyAdministrator(Database &db, const QString &userCode, const QString &password);

} // namespace qz
