#pragma once

// What the columns of a result are: the field type each becomes and, for a
// column read straight from a table, that table and column (so an edited
// row can be written back). Read from the engine's own description of the
// statement, not guessed from the SQL text.

#include "platform/DataSetTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;
struct pg_result;

namespace qz {

class Database;

struct ResultColumn {
    QString name;         // as the result names it
    TFieldType type = TFieldType::ftString;
    int size = 0;         // text length; 0 when the engine gives none
    bool sizeFromData = false; // a text without a declared length
    QString baseTable;    // empty for an expression
    QString baseColumn;
    // Engine-specific origin, resolved to names after the rows are read
    // (the connection is busy while a result is being read).
    unsigned tableOid = 0;
    int tableColumn = 0;
};

// Describes the columns of an executed statement, before its rows are
// read. Origins that need a look-up are filled by resolveOrigins().
QList<ResultColumn> describeResultColumns(const Database &db, QSqlQuery &query);
// The same for a result PostgreSQL's client library handed back.
QList<ResultColumn> describePostgresResult(const pg_result *result);
// Fills baseTable/baseColumn where only the engine's numbers are known.
void resolveOrigins(Database &db, QList<ResultColumn> &columns);
// A column without a declared type (an expression on SQLite) takes its
// type from its values: text when any is text, money when any has a
// fraction (expressions over money columns), else a whole number.
class ValueTypeVote {
public:
    void add(const QVariant &value);
    TFieldType type() const;

private:
    bool m_text = false, m_bytes = false, m_fraction = false, m_whole = false;
};

// The field type of a declared column type ("VARCHAR(20)", "NUMERIC(19,4)",
// "TIMESTAMP" ...), with the text length where it has one.
TFieldType fieldTypeOfDeclared(const QString &declared, int *size);

// The stored form of a value the driver handed back, for a field of the
// type: dates from their text, money exact, whole numbers as numbers.
QVariant valueFromDriver(const QVariant &v, TFieldType type);
// The kind (a meta type's id) of the values valueFromDriver hands back as
// they are for a field of the type: text, whole number or money; 0 for the
// types whose values it always converts.
int storedFormId(TFieldType type);
// Whether `v` is a value of that kind, not null: one valueFromDriver would
// hand back as it is. Asked for every cell a post or a move copies, so the
// kind is looked up once per column, not per value.
inline bool isInStoredForm(const QVariant &v, int formId)
{
    return formId != QMetaType::UnknownType && v.metaType().id() == formId && !v.isNull();
}
inline bool isStoredForm(const QVariant &v, TFieldType type)
{
    return isInStoredForm(v, storedFormId(type));
}

} // namespace qz
