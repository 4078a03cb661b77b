#pragma once

#include "platform/DataSetTypes.h"

#include <QString>

namespace qz {

// Any failure of the database layer: connection, statement, transaction.
// Carries the driver's text and, where one ran, the statement. It is a data
// error like the data sets' own, so one handler catches both.
class DbError : public EDatabaseError {
public:
    // Permission: the server refused the login access to a table or a
    // database (a login outside the group that owns the account sets).
    enum class Kind { Connection, Statement, Constraint, Permission, Transaction, Usage };
    DbError(Kind kind, const QString &message, const QString &sql = QString())
        : EDatabaseError(message), m_kind(kind), m_sql(sql) {}
    Kind kind() const { return m_kind; }
    QString sql() const { return m_sql; }
    // A unique or check constraint refused the row (e.g. a document number clash).
    bool isConstraint() const { return m_kind == Kind::Constraint; }
    // The login the server refused (a Permission error), for the message.
    QString login() const { return m_login; }
    DbError &withLogin(const QString &login)
    {
        m_login = login;
        return *this;
    }
    // The server ended the statement's unit for a deadlock or a
    // serialization failure (or SQLite found the file busy): nothing of the
    // unit was written and running it again whole may succeed.
    bool isConflict() const { return m_conflict; }
    DbError &asConflict()
    {
        m_conflict = true;
        return *this;
    }

private:
    Kind m_kind;
    QString m_sql;
    QString m_login;
    bool m_conflict = false;
};

} // namespace qz
