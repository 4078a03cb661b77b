#pragma once

#include <QString>
#include <QStringList>

namespace qz {

// PostgreSQL folds unquoted names to lower case, so its results name the
// column UserCode "usercode". Results are given back the spelling the
// program writes: the one the statement itself uses, else the schema's.

// Adds the spellings of names (table and column names of the schema).
void registerIdentifierSpellings(const QStringList &names);
// The registered or statement spelling of a folded name; the name itself
// when none is known or it is not in lower case.
QString spelledIdentifier(const QString &name, const QString &statement = QString());

} // namespace qz
