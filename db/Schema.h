#pragma once

#include <QString>
#include <QStringList>

namespace qz {

class Database;

// The account-set schema lives in one place, db/schema/*.sql (applied in
// file-name order), with sample rows in db/sample/*.sql and the catalogue of
// account sets in db/catalogue/*.sql. Each file is portable SQL; the tokens
// {IDENTITY}, {BLOB} and {NOW} are filled in by the engine's dialect.
namespace schema {

// Names of the script resources of a group ("schema", "sample", "catalogue").
QStringList scripts(const QString &group);
QString scriptText(const QString &resource);

// Creates every table and view of an empty account set.
void createAccountSet(Database &db);
// Adds the sample account set's rows (on a set made by createAccountSet).
void loadSample(Database &db);
// Creates the catalogue tables where missing.
void createCatalogue(Database &db);

} // namespace schema
} // namespace qz
