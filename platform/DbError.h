#pragma once

#include <QString>
#include <stdexcept>

namespace qz {

// Any failure of the database layer: connection, statement, transaction.
// Carries the driver's text and, where one ran, the statement.
class DbError : public std::runtime_error {
public:
    enum class Kind { Connection, Statement, Constraint, Transaction, Usage };
    DbError(Kind kind, const QString &message, const QString &sql = QString())
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sql(sql) {}
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // A unique or check constraint refused the row (e.g. a document number clash).
    bool isConstraint() const { return m_kind == Kind::Constraint; }

private:
    Kind m_kind;
    QString m_message;
    QString m_sql;
};

} // namespace qz
