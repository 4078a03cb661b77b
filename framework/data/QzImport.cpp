/*
 * Copies the rows of a source data set into a database table, or into another data set, following
 * a mapping from target fields to source fields. RunImport chooses the target table and its key
 * with ImportTargetFor, then has ImportKeyedRows do the work inside one unit. There the mapping is
 * checked first, the stored keys are read once, and the source rows are then inserted, updated or
 * skipped. MappedValue turns a mapping entry and the current source row into text, and typedValue
 * turns that text into what the column takes. ImportIntoDataSet shares only the mapping and simply
 * appends, with no key matching.
 */
#include "framework/data/QzImport.h"

#include "framework/data/QzMemTable.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/DbError.h"
#include "platform/Field.h"
#include "platform/Identifier.h"
#include "platform/Money.h"

#include <QHash>
#include <QSet>

namespace qz {

namespace {

const QString ShopNoColumn = QStringLiteral("ShopNo");
const QString StockTable = QStringLiteral("t_Stock");
const QString StorageNoColumn = QStringLiteral("StorageNo");

struct KnownTable {
    const char *table;
    const char *key;
};
// The tables the list windows import into, each with its own key.
constexpr KnownTable KnownTables[] = {
    {"tVehicle", "VIN"},         {"t_Client", "CCode"},   {"t_Supplier", "SCode"}, {"tServiceItem", "SItemCode"},
    {"t_ToolStk", "TCode"},      {"tMaterial", "ItemCode"}, {"t_Stock", "ItemCode"},
};

// The first entry naming the field wins. The pointer leads into the caller's list, which must stay
// alive and unchanged while it is used.
const TImportFieldMap *findMap(const QList<TImportFieldMap> &map, const QString &fieldName)
{
    for (const TImportFieldMap &m : map)
        if (sameCode(m.fieldName, fieldName))
            return &m;
    return nullptr;
}

TImportTarget targetOf(const QString &table, const QString &key)
{
    TImportTarget t{table, {key}, false};
    // One item can lie in several storages and shops, so a stock row is identified by item code,
    // storage and shop together. perShop makes ImportKeyedRows add the shop to the match.
    if (sameCode(table, StockTable)) {
        t.table = StockTable;
        t.keyFields = {key, StorageNoColumn};
        t.perShop = true;
    }
    return t;
}

enum class ColumnType { Text, Integer, Number, Date };

ColumnType typeOfDeclared(const QString &declared)
{
    // Works on parts of the declared type, in this order: "bigint" contains INT and is Integer,
    // "double precision" is Number, "timestamp without time zone" is Date through TIME. A type
    // with none of these words counts as Text.
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return ColumnType::Integer;
    if (d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")) ||
        d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("DOUBLE")) ||
        d.contains(QLatin1String("FLOAT")) || d.contains(QLatin1String("MONEY")))
        return ColumnType::Number;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return ColumnType::Date;
    return ColumnType::Text;
}

// A column under the name the database itself gives, which is the spelling put into the SQL
// statements.
struct Column {
    QString name;
    ColumnType type;
};

// The table's columns by their code key, with the kind of value each takes.
QHash<QString, Column> columnsOf(Database &db, const QString &table)
{
    QHash<QString, Column> out;
    auto add = [&](const QString &name, const QString &declared) {
        out.insert(codeKey(name), Column{name, typeOfDeclared(declared)});
    };
    if (db.dialect().isSQLite()) {
        SqlQuery q(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
        q.exec({table});
        while (q.next())
            add(q.value(0).toString(), q.value(1).toString());
        return out;
    }
    SqlQuery q(db, QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = ?"));
    // A server that folds unquoted names to lower case holds t_Stock as t_stock, so that spelling
    // is tried first and the given one only if nothing was found. When the name is already in
    // lower case, the second test saves running the same query twice.
    for (const QString &name : {table.toLower(), table}) {
        q.exec({name});
        while (q.next())
            add(q.value(0).toString(), q.value(1).toString());
        if (!out.isEmpty() || name == table)
            break;
    }
    return out;
}

// Fields an import never writes: the shop (set by the import itself), the
// row identity, and the stock figures that only stock documents move.
bool isLeftOut(const TImportTarget &target, const QString &fieldName)
{
    if (sameCode(fieldName, ShopNoColumn) || sameCode(fieldName, QStringLiteral("ID")))
        return true;
    // These two are held back only for the stock table; a column of the same name in another table
    // is written normally.
    return sameCode(target.table, StockTable) &&
           (sameCode(fieldName, QStringLiteral("Qty")) || sameCode(fieldName, QStringLiteral("CostPrice")));
}

// Day 0 of spreadsheet date numbers: 1 is 1899-12-31 and 45292 is 2024-01-01.
const QDate DayZero(1899, 12, 30);

QString rowText(int row)
{
    return QStringLiteral("第%1条记录").arg(row);
}

// A mapped text as the column takes it; raises EImportError naming the row.
QVariant typedValue(const Column &column, const QString &text, int row, const QString &caption)
{
    // Only the parsing uses the trimmed text. The error message and a Text column get the value as
    // it came.
    const QString t = text.trimmed();
    auto refuse = [&](const QString &what) {
        return EImportError(QStringLiteral("%1,“%2”的值“%3”%4,导入已取消,没有写入任何数据。")
                                .arg(rowText(row), caption, text, what));
    };
    switch (column.type) {
    case ColumnType::Integer: {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (ok)
            return v;
        // A whole number written with decimals is accepted through Money: 12.00 equals its
        // rounding to 0 places and gives 12, while 12.5 does not and is refused.
        const std::optional<Money> m = Money::parse(t);
        if (m && m->rounded(0) == *m)
            return qlonglong(m->toDouble());
        throw refuse(QStringLiteral("不是整数"));
    }
    case ColumnType::Number: {
        QString why;
        const std::optional<Money> m = Money::parse(t, &why);
        if (!m)
            throw refuse(QStringLiteral("不是数值") + (why.isEmpty() ? QString() : QStringLiteral("(%1)").arg(why)));
        // Stays a Money value instead of becoming a double, so no binary rounding is added on the
        // way to the column.
        return QVariant::fromValue(*m);
    }
    case ColumnType::Date: {
        // The first format that fits the complete text wins. The formats without a time give
        // midnight.
        for (const char *format : {"yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/M/d"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
            if (dt.isValid())
                return dt;
        }
        throw refuse(QStringLiteral("不是日期(YYYY-MM-DD)"));
    }
    case ColumnType::Text:
        break;
    }
    // Text columns take the value untrimmed.
    return text;
}

} // namespace

// Rebuilds the mapping table with five text columns. ReadFieldMap looks them up by exactly these
// names, so a column renamed here must be renamed there too, or it reads as empty.
void CreateFieldMapTable(TQZCustomMemTable *table)
{
    table->Close();
    table->FieldDefs().Clear();
    table->FieldDefs().Add(QStringLiteral("FieldName"), TFieldType::ftString, 30);
    table->FieldDefs().Add(QStringLiteral("CFieldName"), TFieldType::ftString, 30);
    table->FieldDefs().Add(QStringLiteral("PreValue"), TFieldType::ftString, 20);
    table->FieldDefs().Add(QStringLiteral("SFieldName"), TFieldType::ftString, 30);
    table->FieldDefs().Add(QStringLiteral("DefaultValue"), TFieldType::ftString, 30);
    table->CreateTable();
    table->Open();
}

// Collects the mapping rows in table order, which matters later: where two rows name the same
// column, the first is used. A null or closed table gives an empty list.
QList<TImportFieldMap> ReadFieldMap(TDataSet *mapTable)
{
    QList<TImportFieldMap> out;
    if (!mapTable || !mapTable->Active())
        return out;
    mapTable->CheckBrowseMode();
    const TBookmark saved = mapTable->GetBookmark();
    auto text = [&](const char *name) {
        const TField *f = mapTable->FindField(QString::fromLatin1(name));
        // A mapping table without one of the columns is accepted; the missing part reads as empty.
        return f ? f->AsString() : QString();
    };
    // The texts must stand in the order of TImportFieldMap's members, since they fill it by
    // position.
    for (mapTable->First(); !mapTable->Eof(); mapTable->Next())
        out.append({text("FieldName"), text("CFieldName"), text("PreValue"), text("SFieldName"), text("DefaultValue")});
    // Puts the table back on the row it was on, provided that row still exists.
    if (!saved.isEmpty() && mapTable->BookmarkValid(saved))
        mapTable->GotoBookmark(saved);
    return out;
}

// Joins the prefix and the source field: "A" and "12" give "A12". The default steps in only when
// the joined text is blank, so with a prefix "A" and an empty source field the result is "A", not
// the default.
QString MappedValue(const TImportFieldMap &map, TDataSet *source)
{
    QString value = map.preValue;
    if (!map.sFieldName.isEmpty())
        if (const TField *f = source->FindField(map.sFieldName))
            value += f->AsString();
    if (value.trimmed().isEmpty())
        value = map.defaultValue;
    // Blank text comes back as an empty string, which callers take as "nothing to write". Other
    // text keeps its outer blanks.
    return value.trimmed().isEmpty() ? QString() : value;
}

// Finds the table to write and its key, by table name first and by the mapped key fields second.
// The result is an empty target when neither fits, which ImportKeyedRows reports as nothing to do.
TImportTarget ImportTargetFor(const QString &kind, const QString &tableName, const QList<TImportFieldMap> &map)
{
    for (const KnownTable &k : KnownTables)
        if (sameCode(tableName, QString::fromLatin1(k.table)))
            return targetOf(QString::fromLatin1(k.table), QString::fromLatin1(k.key));
    // The employee table is accepted only for this kind of import. Otherwise it goes on to the
    // search by mapped keys below.
    if (sameCode(tableName, QStringLiteral("tEmployee")) && sameCode(kind, QStringLiteral("Share")))
        return TImportTarget{QStringLiteral("tEmployee"), {QStringLiteral("Code")}, false};
    // A table the system does not know: the first key the mapping holds.
    constexpr KnownTable byKey[] = {{"t_Stock", "ItemCode"},      {"tVehicle", "VIN"},   {"t_Client", "CCode"},
                                    {"t_Supplier", "SCode"},      {"tServiceItem", "SItemCode"},
                                    {"t_ToolStk", "TCode"}};
    // The order decides when several keys are mapped. ItemCode leads to t_Stock here; tMaterial
    // has the same key but is reached only by its name.
    for (const KnownTable &k : byKey)
        if (findMap(map, QString::fromLatin1(k.key)))
            return targetOf(QString::fromLatin1(k.table), QString::fromLatin1(k.key));
    return {};
}

// Names the protected fields that the mapping tries to fill, by caption where there is one, so the
// user can be told. A field with neither a source field nor a default is not reported.
QStringList TQZImportRunner::LeftOutFields(const TImportTarget &target, const QList<TImportFieldMap> &map) const
{
    QStringList out;
    for (const TImportFieldMap &m : map)
        if (isLeftOut(target, m.fieldName) && (!m.sFieldName.isEmpty() || !m.defaultValue.trimmed().isEmpty()))
            out << (m.cFieldName.isEmpty() ? m.fieldName : m.cFieldName);
    return out;
}

// Returns the reason for refusing the import, or an empty string. It looks at the mapping alone: a
// storage that turns out blank in a particular row is caught in ImportKeyedRows.
QString TQZImportRunner::CheckBeforeWrite(const TImportTarget &target, const QList<TImportFieldMap> &map) const
{
    if (!target.perShop)
        return {};
    const TImportFieldMap *storage = findMap(map, StorageNoColumn);
    if (!storage || (storage->sFieldName.isEmpty() && storage->preValue.trimmed().isEmpty() &&
                     storage->defaultValue.trimmed().isEmpty()))
        return QStringLiteral("导入库存需要仓库:请为“仓库编号”(StorageNo)指定导入字段或默认值。");
    return {};
}

// Writes the source rows into the target table within the caller's transaction. Missing
// prerequisites either return nothingToDo or raise EImportError before the first row is written.
TImportResult TQZImportRunner::ImportKeyedRows(Transaction &tx, const TImportTarget &target, TDataSet *source,
                                               const QList<TImportFieldMap> &map, bool overwrite,
                                               const Progress &progress)
{
    WorkScope work(tx, m_db);
    TImportResult result;
    if (target.table.isEmpty() || target.keyFields.isEmpty()) {
        result.nothingToDo = true;
        return result;
    }
    // Parallel to target.keyFields, with a null entry for a key field the mapping does not
    // mention.
    QList<const TImportFieldMap *> keyMaps;
    for (const QString &k : target.keyFields)
        keyMaps << findMap(map, k);
    // Without the key mapped to a source column nothing can be matched.
    if (!keyMaps.first() || keyMaps.first()->sFieldName.isEmpty()) {
        result.nothingToDo = true;
        return result;
    }
    const QString refused = CheckBeforeWrite(target, map);
    if (!refused.isEmpty())
        throw EImportError(refused);
    if (!source || !source->Active())
        throw EImportError(QStringLiteral("没有导入的数据:请先选择并读入源文件。"));
    // The table name becomes part of the SQL text, where it cannot be bound as a parameter, so it
    // must be a plain identifier before it is used.
    if (!isSqlIdentifier(target.table) || !m_db.tableExists(target.table))
        throw EImportError(QStringLiteral("数据表“%1”不存在,不能导入。").arg(target.table));

    const QHash<QString, Column> columns = columnsOf(m_db, target.table);
    const Dialect &d = m_db.dialect();
    // The pointers lead into columns, which is const and therefore never rehashed; the Written
    // entries below rely on that.
    auto columnOf = [&](const QString &field) -> const Column * {
        auto it = columns.constFind(codeKey(field));
        return it == columns.constEnd() ? nullptr : &it.value();
    };
    // From here on columnOf is dereferenced for key fields without a test, which this loop makes
    // valid.
    for (const QString &k : target.keyFields)
        if (!columnOf(k))
            throw EImportError(QStringLiteral("数据表“%1”没有关键字段“%2”,不能导入。").arg(target.table, k));
    // Null when the table has no shop column; rows are then written without a shop, and no row
    // counts as another shop's.
    const Column *shopColumn = columnOf(ShopNoColumn);
    result.leftOut = LeftOutFields(target, map);

    // The fields written besides the key, each once, in mapping order.
    struct Written {
        const TImportFieldMap *map;
        const Column *column;
        bool dayNumber;
    };
    QList<Written> written;
    // Starts with the key columns, so a key never turns up again among the written fields, where
    // the INSERT would name it twice. Of two entries for one column the first is kept, and entries
    // for columns the table lacks are dropped.
    QSet<QString> seen;
    for (const QString &k : target.keyFields)
        seen.insert(codeKey(k));
    for (const TImportFieldMap &m : map) {
        const Column *c = columnOf(m.fieldName);
        if (!c || isLeftOut(target, m.fieldName) || seen.contains(codeKey(c->name)))
            continue;
        seen.insert(codeKey(c->name));
        // InDate is recognised by the mapping's field name and holds a day number instead of a
        // written date.
        written.append({&m, c, sameCode(m.fieldName, QStringLiteral("InDate"))});
    }
    const ColumnLimits &limits = ColumnLimits::of(m_db, target.table);

    // The placeholders come as the key fields in order, then the shop. findValues in the row loop
    // has to be filled in the same order.
    QStringList where;
    for (const QString &k : target.keyFields)
        where << d.equalsNoCase(columnOf(k)->name, QStringLiteral("?"));
    if (target.perShop)
        where << d.equalsNoCase(shopColumn ? shopColumn->name : ShopNoColumn, QStringLiteral("?"));
    const QString whereSql = where.join(QStringLiteral(" AND "));
    // Fetches the shop of a matching row for the ownership test below. Without a shop column the
    // first key stands in, and only the existence of the row counts.
    SqlQuery find(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                             .arg(shopColumn ? shopColumn->name : columnOf(target.keyFields.first())->name,
                                  target.table, whereSql));
    // Rows can fill different sets of columns and so need different statements. Each SQL text is
    // prepared once and reused; owned keeps the queries alive, and their addresses stay the same
    // while the vector grows.
    QHash<QString, SqlQuery *> statements;
    std::vector<std::unique_ptr<SqlQuery>> owned;
    auto statement = [&](const QString &sql) -> SqlQuery & {
        SqlQuery *&q = statements[sql];
        if (!q) {
            owned.push_back(std::make_unique<SqlQuery>(m_db, sql));
            q = owned.back().get();
        }
        return *q;
    };

    // The keys already stored, read once: a row whose key is not among them
    // is inserted without a look-up of its own.
    auto compositeKey = [&](const QVariantList &values) {
        QStringList parts;
        for (const QVariant &v : values)
            parts << codeKey(v.toString());
        return parts.join(QChar(0x1F));
    };
    QSet<QString> stored;
    {
        QStringList keyColumns;
        for (const QString &k : target.keyFields)
            keyColumns << columnOf(k)->name;
        // Same columns in the same order as findValues, otherwise the composite keys of stored
        // rows and source rows would never match.
        if (target.perShop)
            keyColumns << (shopColumn ? shopColumn->name : ShopNoColumn);
        SqlQuery all(m_db, QStringLiteral("SELECT %1 FROM %2").arg(keyColumns.join(QStringLiteral(", ")), target.table));
        all.exec();
        while (all.next()) {
            QVariantList values;
            for (int i = 0; i < keyColumns.size(); ++i)
                values << all.value(i);
            stored.insert(compositeKey(values));
        }
    }

    // Used only for the progress display; the loop itself runs until Eof.
    const int count = source->RecordCount();
    int row = 0;
    source->DisableControls();
    // Switches the controls back on however the function is left, by return or by exception.
    struct Enable {
        TDataSet *ds;
        ~Enable() { ds->EnableControls(); }
    } enable{source};
    for (source->First(); !source->Eof(); source->Next()) {
        // Counts skipped rows as well, so the number in a message is the record's position in the
        // source.
        ++row;
        if (progress)
            progress(row, count);
        QVariantList keys;
        bool blankKey = false;
        for (int i = 0; i < target.keyFields.size(); ++i) {
            const QString v = keyMaps[i] ? storedCode(MappedValue(*keyMaps[i], source)) : QString();
            if (v.isEmpty()) {
                // A row without its main key is passed over and counted as skipped; a row that has
                // one but lacks a further key part, such as the storage of a stock row, cancels
                // the import.
                if (i == 0)
                    blankKey = true;
                else
                    throw EImportError(QStringLiteral("%1没有“%2”,导入已取消,没有写入任何数据。")
                                           .arg(rowText(row), keyMaps[i] && !keyMaps[i]->cFieldName.isEmpty()
                                                                  ? keyMaps[i]->cFieldName
                                                                  : target.keyFields[i]));
            }
            keys << v;
        }
        if (blankKey) {
            ++result.skipped;
            continue;
        }
        try {
            QVariantList findValues = keys;
            if (target.perShop)
                findValues << m_shopNo;
            const QString composite = compositeKey(findValues);
            bool found = false;
            bool otherShop = false;
            // The set only rules rows out. On a hit the database decides with its own comparison,
            // and if it finds nothing the row is inserted.
            if (stored.contains(composite)) {
                find.exec(findValues);
                while (find.next()) {
                    found = true;
                    // Where the shop is not part of the key, the stored row may belong to another
                    // shop. Such a row is skipped even with overwrite on.
                    if (shopColumn && !target.perShop && !sameCode(find.value(0).toString().trimmed(), m_shopNo))
                        otherShop = true;
                }
            }
            if (found && (!overwrite || otherShop)) {
                ++result.skipped;
                continue;
            }
            QStringList names;
            QVariantList values;
            for (const Written &w : written) {
                QVariant value;
                // Reads the source field directly, so the prefix and default of the mapping have
                // no effect on a day number.
                if (w.dayNumber) {
                    const TField *f = source->FindField(w.map->sFieldName);
                    const QString text = f ? f->AsString().trimmed() : QString();
                    if (text.isEmpty())
                        continue;
                    bool ok = false;
                    const qlonglong days = text.toLongLong(&ok);
                    if (!ok)
                        throw EImportError(QStringLiteral("%1,“%2”的值“%3”不是日期序号,导入已取消,没有写入任何数据。")
                                               .arg(rowText(row), w.map->cFieldName, text));
                    // A date column gets the calendar day, 45292 becoming 2024-01-01; a column of
                    // another type keeps the number itself.
                    value = w.column->type == ColumnType::Date ? QVariant(QDateTime(DayZero.addDays(days), QTime()))
                                                               : QVariant(days);
                } else {
                    const QString text = MappedValue(*w.map, source);
                    // An empty value leaves the column out of the statement: an update keeps what
                    // is stored, and an insert leaves the column to the database's default.
                    if (text.isEmpty())
                        continue;
                    value = typedValue(*w.column, text, row,
                                       w.map->cFieldName.isEmpty() ? w.map->fieldName : w.map->cFieldName);
                }
                names << w.column->name;
                values << limits.check(w.column->name, value, w.map->cFieldName);
            }
            if (found) {
                // With no value to set there is no statement to run, yet the row still counts as
                // updated.
                if (!names.isEmpty()) {
                    QStringList sets;
                    for (const QString &n : names)
                        sets << n + QStringLiteral(" = ?");
                    // The SET placeholders come before those of the WHERE, so values precede
                    // findValues. Key columns and the shop are not changed by an update.
                    statement(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(target.table, sets.join(QStringLiteral(", ")), whereSql))
                        .exec(values + findValues);
                }
                ++result.updated;
            } else {
                QStringList insertNames;
                QVariantList insertValues;
                for (int i = 0; i < target.keyFields.size(); ++i) {
                    insertNames << columnOf(target.keyFields[i])->name;
                    insertValues << limits.check(columnOf(target.keyFields[i])->name, keys[i]);
                }
                // The shop comes from the import's own shop number; a shop mapped from the source
                // was left out earlier.
                if (shopColumn) {
                    insertNames << shopColumn->name;
                    insertValues << m_shopNo;
                }
                insertNames << names;
                insertValues << values;
                statement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(target.table, insertNames.join(QStringLiteral(", ")),
                                   QStringList(insertNames.size(), QStringLiteral("?")).join(QStringLiteral(", "))))
                    .exec(insertValues);
                // Lets a later source row with the same key find this one. If "A1" occurs twice in
                // the source, the first is inserted, and the second updates it with overwrite on
                // or is skipped with it off.
                stored.insert(composite);
                ++result.inserted;
            }
        } catch (const EImportError &) {
            throw;
        } catch (const EDatabaseError &e) {
            throw EImportError(QStringLiteral("%1写入失败,导入已取消,没有写入任何数据。\n%2").arg(rowText(row), e.message()));
        }
    }
    return result;
}

TImportResult RunImport(Database &db, const QString &shopNo, const QString &kind, const QString &tableName,
                        TDataSet *source, const QList<TImportFieldMap> &map, bool overwrite,
                        const TQZImportRunner::Progress &progress)
{
    TQZImportRunner runner(db, shopNo);
    // The target depends only on the arguments, so it is settled once, outside the part that may
    // run again.
    const TImportTarget target = ImportTargetFor(kind, tableName, map);
    // Run again after a conflict, it reads the source again from its first row.
    return runUnit(db, [&](Transaction &tx) {
        return runner.ImportKeyedRows(tx, target, source, map, overwrite, progress);
    });
}

// Appends one record to target per source row and returns how many. Nothing is matched, so
// duplicates are added again, and a row whose mapped values are all blank still adds a record. The
// source is left at its end.
int ImportIntoDataSet(TDataSet *target, TDataSet *source, const QList<TImportFieldMap> &map)
{
    int added = 0;
    if (!target || !source || !source->Active())
        return 0;
    for (source->First(); !source->Eof(); source->Next()) {
        target->Append();
        for (const TImportFieldMap &m : map) {
            TField *f = target->FindField(m.fieldName);
            // Mapped fields the target does not have are passed over without an error.
            if (!f)
                continue;
            const QString text = MappedValue(m, source);
            // Blank values are not set, which leaves the field as Append prepared it.
            if (!text.isEmpty())
                f->setText(text);
        }
        target->Post();
        ++added;
    }
    return added;
}

} // namespace qz
