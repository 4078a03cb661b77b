/*
 * Adds display settings to the platform query and offers plain functions for text, look-ups, table
 * copies and transactions. Look-ups and copies come in two layers: one works on a connection
 * passed in, the other takes the connection from the installed module and calls the first. The
 * module must therefore be installed before the short forms are used; without it GetSQLValue
 * answers -1 and CopyDataSetToSQLTable raises an error. Look-ups turn database errors into a
 * message box and a return code, whereas copying, starting and committing raise them.
 */
#include "framework/data/QzADODB.h"

#include "framework/data/QzDataModule.h"
#include "platform/Identifier.h"
#include "platform/MessageService.h"

#include <QSqlQuery>

namespace qz {

// ------------------------------------------------------------------ query

TQZADOQuery::TQZADOQuery(QObject *owner) : TADOQuery(owner) {}

void TQZADOQuery::DoAfterOpen()
{
    TADOQuery::DoAfterOpen();
    // The base step fires AfterOpen, and a handler there may have closed the query again.
    if (!Active())
        return;
    for (TField *f : Fields())
        if (f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftBCD)
            f->setDisplayFormat(QStringLiteral("0.00"));
}

void TQZADOQuery::setRefreshField(bool)
{
    if (!m_dictTableName.isEmpty())
        refreshLabels();
}

void TQZADOQuery::refreshLabels()
{
    // The dictionary lives in the account set the query reads.
    if (!Active() || !Connection())
        return;
    Database &db = Connection()->database();
    // The dialect writes the comparison that ignores case, while the table name itself stays a
    // bound value.
    SqlQuery q(db, QStringLiteral("SELECT FieldName, CFieldName, CanNull FROM tDictDlt WHERE ")
                       + db.dialect().equalsNoCase(QStringLiteral("TableName"), QStringLiteral("?")));
    q.exec({m_dictTableName});
    while (q.next()) {
        // The dictionary may describe fields this statement did not select; those rows are
        // skipped.
        TField *f = FindField(q.value(0).toString().trimmed());
        if (!f)
            continue;
        f->setDisplayLabel(q.value(1).toString());
        // The flag is inverted: a CanNull of 0 makes the field required.
        f->setRequired(!q.value(2).toBool());
    }
}

// ------------------------------------------------------------ text helpers

bool IsInCommaList(const QString &list, const QString &item)
{
    // Empty entries count, so an empty item is found in an empty list. The list "a, b" holds the
    // entry " b" with its blank, which "b" does not match.
    for (const QString &entry : list.split(QLatin1Char(',')))
        if (entry.compare(item, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement)
{
    // An empty search text would match at every position, so the text goes back unchanged.
    if (search.isEmpty())
        return text;
    QString out = text;
    if (replacement.contains(search, Qt::CaseInsensitive)) {
        out.replace(search, replacement, Qt::CaseInsensitive);
        return out;
    }
    // Starting over also finds matches that a replacement has just formed: with "aa" replaced by
    // "a", "aaab" becomes "aab" and then "ab", where a single pass would stop at "aab".
    for (qsizetype at = out.indexOf(search, 0, Qt::CaseInsensitive); at >= 0;
         at = out.indexOf(search, 0, Qt::CaseInsensitive))
        out.replace(at, search.size(), replacement);
    return out;
}

// ---------------------------------------------------- data-module operations

int GetSQLValue(TADOConnection *connection, const QString &sql, QVariant &result, const QVariantList &values)
{
    try {
        if (!connection)
            throw DbError(DbError::Kind::Connection, QStringLiteral("没有数据库连接"));
        TQZADOQuery q;
        q.setConnection(connection);
        q.SQL().setText(sql);
        // Binds by position up to the shorter of the two counts; surplus values are ignored.
        for (int i = 0; i < q.Parameters().Count() && i < values.size(); ++i)
            q.Parameters().Items(i).setValue(values.at(i));
        q.Open();
        const int columns = q.FieldCount();
        if (q.IsEmpty())
            return 0;
        if (columns == 1) {
            result = q.Fields().first()->AsVariant();
        } else {
            QVariantList row;
            for (TField *f : q.Fields())
                row << f->AsVariant();
            result = row;
        }
        return columns;
    } catch (const EDatabaseError &e) {
        showMessage(QStringLiteral("提示"), e.message() + QLatin1Char(' ') + sql, MsgKind::Error, MsgOk);
        return -1;
    }
}

int GetSQLValue(const QString &sql, QVariant &result, bool useSystemConnection, const QVariantList &values)
{
    TdmDatabase *dm = TdmDatabase::instance();
    // This -1 comes without a message box, unlike the one for a failed statement.
    if (!dm)
        return -1;
    return GetSQLValue(useSystemConnection ? dm->SysConnection : dm->BusConnection, sql, result, values);
}

namespace {

// The column type of a field for the copy; empty for kinds left out.
QString copyColumnType(const TField *f, const Dialect &dialect)
{
    const TFieldType t = f->DataType();
    // A field that reports size 0 still gets a column of one character, as VARCHAR(0) is no usable
    // type.
    if (isStringType(t))
        return QStringLiteral("VARCHAR(%1)").arg(qMax(1, f->Size()));
    switch (t) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc: case TFieldType::ftLargeint: case TFieldType::ftFloat:
    case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
        // All numeric kinds share one type with 15 digits before the point and 4 after it.
        return QStringLiteral("NUMERIC(19,4)");
    case TFieldType::ftBoolean:
        return QStringLiteral("SMALLINT");
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime:
        return QStringLiteral("TIMESTAMP");
    case TFieldType::ftMemo: case TFieldType::ftFmtMemo:
        return QStringLiteral("TEXT");
    case TFieldType::ftGraphic:
        return dialect.blobType();
    default:
        return QString();
    }
}


// A plain name as it is (the program's SQL names tables and columns
// unquoted, which PostgreSQL folds to lower case); any other quoted.
QString columnName(const QString &name, const Dialect &dialect)
{
    return isSqlIdentifier(name) ? name : dialect.quoteIdentifier(name);
}

} // namespace

void CopyDataSetToSQLTable(TADOConnection *connection, TDataSet *source, const QString &tableName)
{
    // The name goes unquoted into the DROP, CREATE and INSERT texts, so anything but a plain
    // identifier is refused before a statement is built.
    if (!isSqlIdentifier(tableName))
        throw DbError(DbError::Kind::Usage, QStringLiteral("表名 '%1' 不能使用").arg(tableName));
    if (!connection)
        throw DbError(DbError::Kind::Connection, QStringLiteral("没有数据库连接"));
    Database &db = connection->database();
    const Dialect &d = db.dialect();
    QList<TField *> fields;
    QStringList columns, marks;
    for (TField *f : source->Fields()) {
        const QString type = copyColumnType(f, d);
        // Only fields stored in the data set are copied, not calculated or look-up ones. The three
        // lists grow together, so one position means the same column in each.
        if (type.isEmpty() || f->FieldKind() != TFieldKind::fkData)
            continue;
        fields << f;
        columns << QStringLiteral("\n") + columnName(f->FieldName(), d) + QLatin1Char(' ') + type;
        marks << QStringLiteral("?");
    }
    if (fields.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("没有可以复制的字段"));
    const QString &table = tableName;
    QStringList names;
    for (TField *f : std::as_const(fields))
        names << columnName(f->FieldName(), d);

    const TBookmark here = source->GetBookmark();
    source->DisableControls();
    try {
        runUnit(db, [&](Transaction &) {
            db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
            // One arg call puts in both texts at once. Chained calls would also search the
            // inserted column text for % markers.
            db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QLatin1Char(','))));
            // Built after the CREATE because it names the new table; the one statement then serves
            // every record with fresh values.
            SqlQuery insert(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (source->First(); !source->Eof(); source->Next()) {
                QVariantList values;
                // The column for a yes/no field is SMALLINT, so it is sent as 1 or 0. A null skips
                // that conversion and is passed on through AsVariant.
                for (TField *f : std::as_const(fields))
                    values << (f->DataType() == TFieldType::ftBoolean && !f->IsNull()
                                   ? QVariant(f->AsBoolean() ? 1 : 0)
                                   : f->AsVariant());
                insert.exec(values);
            }
        });
    } catch (...) {
        // DisableControls and EnableControls must balance on this path too, or bound controls
        // would stop following the data set.
        source->EnableControls();
        throw;
    }
    // The walk ended behind the last record; this returns to the one that was current, if its
    // bookmark still holds.
    if (!here.isEmpty() && source->BookmarkValid(here))
        source->GotoBookmark(here);
    source->EnableControls();
}

void CopyDataSetToSQLTable(TDataSet *source, const QString &tableName)
{
    TdmDatabase *dm = TdmDatabase::instance();
    // Without a module a null connection is passed on, and the call raises its error for a missing
    // connection.
    CopyDataSetToSQLTable(dm ? dm->BusConnection : nullptr, source, tableName);
}

void StartTrans(TdmDatabase *module)
{
    if (!module || !module->BusConnection)
        throw DbError(DbError::Kind::Connection, QStringLiteral("没有数据库连接"));
    module->BusConnection->BeginTrans();
}

void CommitTrans(TdmDatabase *module)
{
    if (!module || !module->BusConnection)
        throw DbError(DbError::Kind::Connection, QStringLiteral("没有数据库连接"));
    module->BusConnection->CommitTrans();
}

void RollbackTrans(TdmDatabase *module)
{
    // Does nothing without a connection, where StartTrans and CommitTrans raise, so a rollback in
    // an error path adds no second error for that.
    if (module && module->BusConnection)
        module->BusConnection->RollbackTrans();
}

// -------------------------------------------------------------- the module

namespace {
// Not owned: whoever installs a module keeps it alive and removes it before destroying it.
TdmDatabase *g_module = nullptr;
}

TdmDatabase *TdmDatabase::instance()
{
    return g_module;
}

void TdmDatabase::install(TdmDatabase *module)
{
    g_module = module;
}

} // namespace qz
