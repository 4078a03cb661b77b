#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qz {

class Database;

// The operator table t_UserDB of an account set: one row per operator and
// right, every row of an operator with the same PassWord and ShopNo.

// The built-in administrator, who cannot be deleted and holds every right.
QString administratorCode();

// Text equality that ignores the case of Latin letters only, as operator
// passwords are compared ("Abc" and "abc" are one password).
bool sameTextIgnoringLatinCase(const QString &a, const QString &b);

// The distinct operator codes, in code order.
QStringList operatorCodes(Database &db);

// The password of the operator's first row; nothing when the code has no row.
std::optional<QString> operatorPassword(Database &db, const QString &userCode);

// True only for the administrator with its password (the check before an
// account set is removed).
bool verifyAdministrator(Database &db, const QString &userCode, const QString &password);

} // namespace qz
