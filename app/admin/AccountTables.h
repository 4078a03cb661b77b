#pragma once

#include <QString>
#include <QStringList>

namespace qz {

class Database;

// The tables of the account set as the schema defines them, in the order
// the schema makes them (views never), and whether the connected database
// holds one: a set made before a table was added lacks it.
QStringList schemaTables();
// The schema's spelling of a table name (letter case aside); empty when the
// schema has no such table.
QString schemaTable(const QString &name);
bool databaseHasTable(Database &db, const QString &table);

} // namespace qz
