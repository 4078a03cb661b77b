#pragma once

// A bill structure: a memory table that also describes a data-entry form —
// one section per field (caption, look-up source, default, visibility, the
// kind of selection its ellipsis button opens) and a list of search
// conditions — stored as a component stream in the table tRctStr under a
// structure code. Its database work runs on the framework data module
// (QzDataModule.h): tRctStr on the system connection, the records on the
// business connection. Values are bound; the tables and columns a
// structure names are checked against the schema before they are used.

#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/Collection.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace qz {

class TQZADOQuery;

// One field of the form.
class TMstSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString CFieldName MEMBER CFieldName)
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(QString LookUp MEMBER LookUp)
    Q_PROPERTY(QString DefaultValue MEMBER DefaultValue)
    Q_PROPERTY(bool IsReadOnly MEMBER IsReadOnly)
    Q_PROPERTY(bool CanNull MEMBER CanNull)
    Q_PROPERTY(QString MaxValue MEMBER MaxValue)
    Q_PROPERTY(QString MinValue MEMBER MinValue)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(QString LookupKey MEMBER LookupKey)
    Q_PROPERTY(QString ActionType MEMBER ActionType)
    Q_PROPERTY(int displaySize MEMBER displaySize)
    Q_PROPERTY(QString RightField MEMBER RightField)
    Q_PROPERTY(QString DBControl MEMBER DBControl)
    Q_CLASSINFO("qz.default.IsReadOnly", "false")
    Q_CLASSINFO("qz.default.CanNull", "true")
    Q_CLASSINFO("qz.default.displaySize", "0")

public:
    using TCollectionItem::TCollectionItem;

    // A field name, or an expression + " as " + the alias (the field's name
    // in the data set).
    QString FieldName;
    QString CFieldName;
    // A look-up table, optionally followed by its key column in brackets.
    QString TableName;
    QString LookUp;
    QString DefaultValue;
    bool IsReadOnly = false;
    bool CanNull = true;
    QString MaxValue;
    QString MinValue;
    bool Visible = true;
    // The field that drives this one, optionally + the source column in brackets.
    QString LookupKey;
    // The selection kind: a structure code, "BPYWB" or "BGetDate".
    QString ActionType;
    int displaySize = 0;
    // An operator right that hides the field when the settings list it.
    QString RightField;
    // The vertical grid that shows the field in a form.
    QString DBControl;

    // The field's name in the data set: the alias after " as ", else FieldName.
    QString alias() const;
    // What the field is read from: the text before " as ", else the key in
    // the brackets of TableName, else FieldName.
    QString expression() const;
    // TableName without its bracketed key.
    QString lookupTable() const;
};

class TMstSections : public TCollection {
    Q_OBJECT
public:
    explicit TMstSections(QObject *owner = nullptr);
    TMstSection *Section(int index) const { return ItemAs<TMstSection>(index); }
    TMstSection *AddSection() { return static_cast<TMstSection *>(Add()); }
    // The section whose alias is `name` (letter case aside); -1 when none.
    int IndexOfField(const QString &name) const;
    TMstSection *FindSection(const QString &name) const;
};

// One search condition of the selection dialog.
class TFindsection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString CFieldName MEMBER CFieldName)
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(QString OperateChar MEMBER OperateChar)
    Q_PROPERTY(QString logicChar MEMBER logicChar)
    Q_PROPERTY(QString FieldValue MEMBER FieldValue)
    Q_PROPERTY(QString FieldType MEMBER FieldType)
    Q_PROPERTY(QString InPutType MEMBER InPutType)

public:
    using TCollectionItem::TCollectionItem;
    QString FieldName, CFieldName, TableName, OperateChar, logicChar, FieldValue, FieldType, InPutType;
};

class TFindsections : public TCollection {
    Q_OBJECT
public:
    explicit TFindsections(QObject *owner = nullptr);
    TFindsection *Section(int index) const { return ItemAs<TFindsection>(index); }
    TFindsection *AddSection() { return static_cast<TFindsection *>(Add()); }
};

using TQZSetTextEvent = std::function<void(TField *field, const QString &text)>;

class TQZRctStr : public TQzMemTable {
    Q_OBJECT
    Q_PROPERTY(qz::TCollection *MstSections READ MstSectionsCollection)
    Q_PROPERTY(qz::TCollection *FindSections READ FindSectionsCollection)
    Q_PROPERTY(QString MstTableName MEMBER MstTableName)
    Q_PROPERTY(QString MstCondition MEMBER MstCondition)
    Q_PROPERTY(QString GenCondition MEMBER GenCondition)
    Q_PROPERTY(QString MstSQL READ MstSQL WRITE setMstSQL)
    Q_PROPERTY(QString SQLMstSQL MEMBER SQLMstSQL)
    Q_PROPERTY(QString GenMstSQL MEMBER GenMstSQL)
    Q_PROPERTY(QString ItemField MEMBER ItemField)
    Q_PROPERTY(QString ConditionRemark MEMBER ConditionRemark)

public:
    explicit TQZRctStr(QObject *owner = nullptr);
    ~TQZRctStr() override;

    TMstSections *MstSections() const { return m_sections; }
    TFindsections *FindSections() const { return m_finds; }

    // The table the records are written to.
    QString MstTableName;
    QString MstCondition;
    QString GenCondition;
    // Reading MstSQL gives SQLMstSQL (the record query); what was written
    // to it is kept apart.
    QString MstSQL() const { return SQLMstSQL; }
    void setMstSQL(const QString &text) { m_writtenMstSQL = text; }
    QString SQLMstSQL;
    QString GenMstSQL;
    // The line-number field ("itemindex"); empty when none.
    QString ItemField;
    QString ConditionRemark;
    // The code the structure was last loaded with.
    QString Code() const { return m_code; }

    // The fields' text handlers (LoadStructure gives them to every field).
    TQZGetTextEvent OnQZGetText;
    TQZSetTextEvent OnQZSetText;

    // Reads the structure stored under `code` (sections, conditions and
    // texts; the rest is cleared first). False without such a row, a
    // module or with a damaged stream (shown); the code is remembered.
    bool LoadFromTable(const QString &code);
    // Stores this structure under `code`; without a row nothing is written
    // (false). A database error is shown and answers false.
    bool SaveToTable(const QString &code);
    // Loads the structure and opens `query` on the record query without
    // rows (for its columns). False when it could not open (the SQL shown).
    bool OpenStructureQuery(const QString &code, TQZADOQuery *query);
    // Opens `query` on the record query with `condition` added (its ?
    // placeholders take `values`) and, when topRows >= 0, at most that many
    // rows. The old clause and the new condition are each in parentheses.
    bool OpenFiltered(const QString &condition, const QVariantList &values, TQZADOQuery *query, int topRows = -1);
    // Gives this table the columns of the structure's record query; with
    // line numbers the index "ItemIdx" on ItemIndex and ItemField
    // "itemindex". An empty code shows "RctStr 不能为空". False when the
    // query did not open.
    bool LoadStructure(const QString &code, bool withLineNumbers);
    // Writes the records to MstTableName in one unit of work: without
    // singleRecord and with a condition, the rows matching it are deleted
    // and every record appended; with singleRecord the row matching the
    // condition is changed (appended when there is none) to the current
    // record. False on any error (nothing written; LastError() says why).
    // A unit of work already open on the connection is refused.
    bool SaveRecords(const QString &condition, const QVariantList &values, bool singleRecord);
    // The same writes inside the unit of work open on the business
    // connection (the caller's, which it commits); raises on any error and
    // when no unit is open.
    void WriteRecords(const QString &condition, const QVariantList &values, bool singleRecord);
    QString LastError() const { return m_lastError; }

    // The text-setting rule of the structure's fields: completes the
    // fields that depend on `field` from its section's look-up table.
    void ApplyFieldText(TField *field, const QString &text);

    // Where typing a code that matches no row opens the material name
    // picker (name, model, field); set by the window layer.
    static std::function<void(const QString &, const QString &, TField *)> &materialPicker();

protected:
    void DoAfterOpen() override;
    void DoAfterDelete() override;
    void DoOnNewRecord() override;

private:
    TCollection *MstSectionsCollection() const { return m_sections; }
    TCollection *FindSectionsCollection() const { return m_finds; }
    void clearStructure();
    void copyStructureFrom(const TQZRctStr &other);
    void fillDefaults();
    void renumberLines();

    TMstSections *m_sections;
    TFindsections *m_finds;
    QString m_writtenMstSQL;
    QString m_code;
    QString m_lastError;
    std::unique_ptr<TQZADOQuery> m_target;
    bool m_renumbering = false;
};

// The Chinese wording of a database error.
QString TranslateDBError(const QString &text);

// A table of the database by a plain name, and a column of it (plain or
// qualified by the table's name; the bare name is returned); anything else
// raises EDatabaseError "... 不存在!!".
void RequireSchemaTable(Database &db, const QString &table);
QString RequireSchemaColumn(Database &db, const QString &table, const QString &column);

// The record query with a condition added: WHERE, GROUP BY, ORDER BY,
// HAVING and LIMIT are found at bracket depth 0 outside quotes; an old
// WHERE clause and the condition are each put in parentheses.
QString AddSqlCondition(const QString &sql, const QString &condition);

} // namespace qz
