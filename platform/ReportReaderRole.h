#pragma once

// The PostgreSQL role that report rules run as. It may log in nowhere; a
// connection made for a rule takes it with SET ROLE before the rule's
// statement. It may select the program's own tables and views of the
// set's schema (by name, so a table or view someone else made there is
// not readable), the operators' table without its password column: the
// server refuses that column whatever the text.
//
// The server decides who may SET ROLE by the login, not by the role taken:
// a statement that reached set_config or SET would leave the role. One
// SELECT cannot hold SET or RESET; set_config is refused by the statement
// check, and a function that could run a text calling it by the check of
// what the statement calls (StatementCalls.h).
//
// The program makes the role and its grants itself, where the login may:
// the role needs a login allowed to create roles (once per server), the
// grants a login of the group owning the set. A login that cannot take
// the role gets a message that says what the administrator must do.

#include "platform/ReadOnlyStatement.h"

#include <QString>
#include <QStringList>

namespace qz {

class Database;

inline QString reportReaderRoleName() { return QStringLiteral("qz_rule_reader"); }

// This login cannot take the role: the message names the role and the
// statements the administrator runs on the server.
class ReaderRoleMissing : public StatementRefused {
public:
    explicit ReaderRoleMissing(const QString &message);
};

// On `db` (a PostgreSQL connection as the login, acting as no other
// role): makes the role when there is none, makes the set's owner group
// (and the login, where it is of no group) a member, and grants it
// `readable` (the program's tables and views, as the schema spells them)
// where something is missing, revoking what else of the schema it holds.
// Throws ReaderRoleMissing when the login cannot take the role. For the
// opening or making of a set by a login allowed to, so the counters'
// logins need not be.
void provideReportReader(Database &db, const QStringList &readable);

// provideReportReader, then takes the role for the rest of the session.
void actAsReportReader(Database &db, const QStringList &readable);

} // namespace qz
