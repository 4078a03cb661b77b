#pragma once

#include <QString>
#include <QStringList>

namespace qz {

class Database;
class Transaction;

// The account-set schema lives in one place, db/schema/*.sql (applied in
// file-name order), with sample rows in db/sample/*.sql and the catalogue of
// account sets in db/catalogue/*.sql. Each file is portable SQL; the tokens
// {IDENTITY}, {BLOB} and {NOW} are filled in by the engine's dialect.
namespace schema {

// Names of the script resources of a group ("schema", "sample", "catalogue").
QStringList scripts(const QString &group);
QString scriptText(const QString &resource);

// Creates every table and view of an empty account set, in the caller's
// unit of work.
void createAccountSet(Transaction &tx);
// Only the tables, views and indexes of the schema, without a row (a
// restore fills them from a backup).
void createAccountTables(Transaction &tx);
// Adds the sample account set's rows (on a set made by createAccountSet).
void loadSample(Database &db);
// Creates the catalogue tables where missing.
void createCatalogue(Database &db);

// The operators' rights catalogue: the fixed list of rights in its order,
// leading blanks kept, the three empty entries at its end included.
QStringList fixedRightsCatalogue();
// Rights the windows ask for that the fixed list lacks: the lines of every
// other db/rights/*.txt in file-name order (one file per module, leading
// blanks kept). Listed after the fixed list and held by the administrator
// of a new set; the fixed list itself never changes.
QStringList appendedRights();
// What an operator's rights are chosen from: the fixed list, then the
// appended rights.
QStringList rightsCatalogue();
// The built-in administrator's user code.
QString administratorCode();
// Rows of the administrator for every right of rightsCatalogue (and the
// report centre's 报表设置); added by createAccountSet.
void addAdministrator(Database &db);
// The standard print template of each bill kind and list (db/templates,
// one row per entry of its index); added by createAccountSet, and by the
// upgrade of an older set with onlyMissing (the set's own ones stay).
void addStandardTemplates(Database &db, bool onlyMissing = false);
// What a new account set ships with beyond its schema: the data
// dictionary's rows (db/shipped/*.sql) and the report centre's rules. Added
// to every set made for a shop (the template file, a new server set); the
// tests' scratch sets stay without it.
void addShippedContent(Database &db);
// The report centre's shipped rules (db/rules, one rule file per report in
// its index), with the administrator's right to run each.
void addShippedReports(Database &db);

// The form name the report centre keeps its rules under.
QString reportCentreForm();
// The right that runs a report of the report centre, as the rights editor
// lists it: "   报表中心-" + the report's name.
QString centreReportRight(const QString &reportName);
// The names of the report centre's rules in the set, in their list order.
QStringList centreReportNames(Database &db);
// The named reports whose right the administrator lacks, compared as the
// rights check compares (trimmed, ASCII letters folded); each name once.
QStringList reportsTheAdministratorLacks(Database &db, const QStringList &reportNames);
// The administrator holds every right, a report's made after the set
// included: gives it the right of each named report it lacks, with the
// password, shop and remark of its first row, in the caller's unit of work
// (another counter granting at the same time waits, so no right goes in
// twice). Nothing without an administrator. Returns the rows added.
int grantReportsToAdministrator(Transaction &tx, const QStringList &reportNames);

// Tells the query layer how the schema spells its names (PostgreSQL hands
// them back in lower case) and the captions the windows give the columns
// (db/captions), which messages name fields by. Cheap after the first call.
void registerColumnNames();

} // namespace schema
} // namespace qz
