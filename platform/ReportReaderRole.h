#pragma once

// The PostgreSQL role that report rules run as. It may log in nowhere; a
// connection made for a rule takes it with SET ROLE before the rule's
// statement, and the statement cannot leave it (one SELECT: no SET or
// RESET, and set_config is refused by the statement check). It may select
// every table and view of the set's schema, the operators' table without
// its password column: the server refuses that column whatever the text.
//
// The program makes the role and its grants itself, where the login may:
// the role needs a login allowed to create roles (once per server), the
// grants a login of the group owning the set. A login that cannot take
// the role gets a message that says what the administrator must do.

#include <QString>

namespace qz {

class Database;

inline QString reportReaderRoleName() { return QStringLiteral("qz_rule_reader"); }

// On `db` (a PostgreSQL connection as the login, acting as no other
// role): makes the role when there is none, makes the login (and the
// set's owner group) a member, and grants what it may read where
// something is missing. Throws StatementRefused when the login cannot
// take the role. For the opening or making of a set by a login allowed to,
// so the counters' logins need not be.
void provideReportReader(Database &db);

// provideReportReader, then takes the role for the rest of the session.
void actAsReportReader(Database &db);

} // namespace qz
