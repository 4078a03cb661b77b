#pragma once

// PostgreSQL: the functions a statement someone typed (a report rule)
// would have the server call, asked of the server itself instead of read
// from the text, so that a name built inside a string, a quoted or
// schema-qualified name, an operator, a cast, a view or a domain hides
// nothing.
//
// The server takes the statement as the body of a temporary SQL function:
// it is parsed and what it refers to recorded, but never planned or run
// (planning may already evaluate a function). The functions recorded are
// followed through views, row security policies, domain checks and
// operators. A rule may call only the functions the server was installed
// with, and none of those the text check refuses: a function added later
// (tablefunc's crosstab and connectby, dblink's, a function a member of
// the owner group wrote) may run SQL text it is handed, which no check of
// the rule's own text can see.

#include <QByteArray>
#include <QList>
#include <QString>

namespace qz {

class Database;

// Why `statement` (one statement, its values $1, $2 ... of the given type
// oids) may not run as a rule: the first function it would call that a
// rule may not; empty when there is none. On `db` acting as the rule's
// role, inside a unit of work the caller rolls back.
QString refusedCall(Database &db, const QByteArray &statement, const QList<unsigned> &parameterTypes);

} // namespace qz
