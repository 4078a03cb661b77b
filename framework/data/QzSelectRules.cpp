/*
 * Turns the rows of a search dialog into a SQL condition with bound values, carries a picked row's
 * values into the data set being edited, and finds, prepares and stores materials.
 * BuildSelectCondition yields text and values that must stay together, since the values fill the
 * placeholders by position. The copying functions match source and target by field name and run
 * the target's text handler, so dependent fields can follow. PrepareNewMaterial settles ItemCode
 * in the record, and SaveNewMaterial then uses that code as the key of its write. No state is kept
 * here between calls.
 */
#include "framework/data/QzSelectRules.h"

#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "platform/AdoConnection.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"

#include <QRegularExpression>

namespace qz {

namespace {

// Letter case and outer blanks are ignored, but only these two type names count as text; any other
// name gets the plain comparison in BuildSelectCondition.
bool isStringType(const QString &type)
{
    const QString t = type.trimmed();
    return t.compare(QLatin1String("Varchar"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("Char"), Qt::CaseInsensitive) == 0;
}

// The column a row names, checked against the schema.
QString checkedColumn(Database &db, const SelectConditionRow &row)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString table = row.TableName.trimmed();
    if (table.isEmpty()) {
        const QString field = row.FieldName.trimmed();
        // Without a table there is no schema entry to look up, so only the shape is checked. The
        // name goes into the SQL text unbound, which is why a dot, blank or bracket raises.
        if (!plain.match(field).hasMatch())
            throw EDatabaseError(row.FieldName + QStringLiteral("不存在!!"));
        return field;
    }
    RequireSchemaTable(db, table);
    return table + QLatin1Char('.') + RequireSchemaColumn(db, table, row.FieldName);
}

// The value is set first because the handler is given the field's resulting Text(), not the raw
// value.
void copyWithHandler(TField *to, const QVariant &value)
{
    to->setValue(value);
    if (to->OnSetText)
        to->OnSetText(to, to->Text());
}

// A pending insert is left as it is; Edit() is called only from the other states.
void ensureEditing(TDataSet *ds)
{
    const TDataSetState st = ds->State();
    if (st != TDataSetState::dsEdit && st != TDataSetState::dsInsert)
        ds->Edit();
}

} // namespace

// Builds one clause per filled row, joined with "and". The text starts with a blank when there is
// at least one clause and is empty when there is none. An unknown operator or column raises.
SelectCondition BuildSelectCondition(Database &db, const QList<SelectConditionRow> &rows)
{
    const Dialect &d = db.dialect();
    SelectCondition out;
    for (const SelectConditionRow &row : rows) {
        const QString value = row.FieldValue.trimmed();
        // Skipped before the column check, so an empty row never raises, whatever column or
        // operator it names.
        if (value.isEmpty())
            continue;
        const QString column = checkedColumn(db, row);
        QVariant bound;
        if (row.FieldType.trimmed().compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0)
            bound = value == QStringLiteral("是") ? 1 : 0;
        else
            bound = value;
        const QString op = row.OperateChar.trimmed();
        const bool text = isStringType(row.FieldType);
        QString clause;
        if (op == QStringLiteral("等于"))
            clause = text ? d.equalsNoCase(column, QStringLiteral("?")) : column + QStringLiteral(" = ?");
        else if (op == QStringLiteral("不等于"))
            clause = text ? QStringLiteral("NOT (") + d.equalsNoCase(column, QStringLiteral("?")) + QLatin1Char(')')
                          : column + QStringLiteral(" <> ?");
        else if (op == QStringLiteral("大于"))
            clause = column + QStringLiteral(" > ?");
        else if (op == QStringLiteral("小于"))
            clause = column + QStringLiteral(" < ?");
        else if (op == QStringLiteral("小于等于"))
            clause = column + QStringLiteral(" <= ?");
        else if (op == QStringLiteral("大于等于"))
            clause = column + QStringLiteral(" >= ?");
        else if (op == QStringLiteral("前几位字符为") || op == QStringLiteral("后几位字符为")
                 || op == QStringLiteral("包含于")) {
            // The typed text is escaped before the wildcard is added; the other way round the
            // added % would be escaped too. For "AB" the three operators bind "AB%", "%AB" and
            // "%AB%", replacing the value bound above.
            const QString typed = Dialect::escapeLike(value);
            if (op == QStringLiteral("前几位字符为"))
                bound = typed + QLatin1Char('%');
            else if (op == QStringLiteral("后几位字符为"))
                bound = QLatin1Char('%') + typed;
            else
                bound = QLatin1Char('%') + typed + QLatin1Char('%');
            clause = d.likeNoCase(column, QStringLiteral("?"));
        } else {
            throw EDatabaseError(QStringLiteral("条件运算符不合法: ") + row.OperateChar);
        }
        out.text += (out.text.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" and ")) + clause;
        out.values << bound;
    }
    return out;
}

// -1 means no limit, as in the topRows argument of TQZRctStr::OpenFiltered.
int SelectTopRows(const TQZSysControl &settings, const QString &code)
{
    return settings.usesRowLimit(code) ? settings.effectiveRowLimit() : -1;
}

// Breaks fall at 15, 30, 45 and so on; index 0 is excluded because the first column needs no
// break.
bool SearchMenuBreaksAt(int index)
{
    return index >= 15 && index % 15 == 0;
}

// One column plus one per break: 15 items give 1, 16 give 2, 31 give 3, and none gives 0.
int SearchMenuColumns(int items)
{
    int columns = items > 0 ? 1 : 0;
    for (int i = 0; i < items; ++i)
        if (SearchMenuBreaksAt(i))
            ++columns;
    return columns;
}

// Pairs the column to search with its prompt. The column names are those SaveNewMaterial fills in
// tMaterialName; other modes have no search field.
std::optional<ImeSearchField> ImeSearchFieldFor(int imeMode)
{
    switch (imeMode) {
    case 0:
        return ImeSearchField{QStringLiteral("PY"), QStringLiteral("拼音输入:")};
    case 1:
        return ImeSearchField{QStringLiteral("WB"), QStringLiteral("五笔输入:")};
    case 2:
        return ImeSearchField{QStringLiteral("WBH"), QStringLiteral("五笔划输入:")};
    default:
        return std::nullopt;
    }
}

void CopySelectedValue(TDataSet *rows, TField *target, const QString &code, bool fromGrid)
{
    if (!rows || !target || !target->DataSet())
        return;
    TField *source = rows->FindField(target->FieldName());
    if (!source)
        return;
    TDataSet *ds = target->DataSet();
    ensureEditing(ds);
    copyWithHandler(target, source->Value());
    const QString c = codeKey(code);
    // The same-named field was copied above; here Name replaces it when the rows have that column,
    // so the handler runs a second time with the name.
    if (c == QLatin1String("BWORKER"))
        if (TField *name = rows->FindField(QStringLiteral("Name")))
            copyWithHandler(target, name->Value());
    if (fromGrid && c == QLatin1String("BSTOCK")) {
        TField *from = rows->FindField(QStringLiteral("StockIndex"));
        TField *to = ds->FindField(QStringLiteral("StockIndex"));
        // Set without the text handler, unlike the target.
        if (from && to)
            to->setValue(from->Value());
    }
}

bool AddSelectedRecord(TDataSet *rows, TField *target)
{
    if (!rows || !target || !target->DataSet())
        return false;
    TField *source = rows->FindField(target->FieldName());
    if (!source)
        return false;
    TDataSet *ds = target->DataSet();
    const TDataSetState st = ds->State();
    // Appended only after the source field is found, so a false answer leaves no empty record
    // behind. An open edit or insert is filled instead of starting a new record.
    if (st != TDataSetState::dsEdit && st != TDataSetState::dsInsert)
        ds->Append();
    copyWithHandler(target, source->Value());
    // Copied after the target, so these values win over anything its handler filled in.
    for (const char *name : {"Location", "Costprice"}) {
        TField *from = rows->FindField(QString::fromLatin1(name));
        TField *to = ds->FindField(QString::fromLatin1(name));
        if (from && to)
            copyWithHandler(to, from->Value());
    }
    TField *from = rows->FindField(QStringLiteral("StockIndex"));
    TField *to = ds->FindField(QStringLiteral("StockIndex"));
    if (from && to)
        to->setValue(from->Value());
    return true;
}

QList<MaterialMatch> FindMaterialsByName(Database &db, const QString &name, const QString &model, bool useModel)
{
    const Dialect &d = db.dialect();
    QString sql = QStringLiteral("SELECT ItemCode, ItemName, Model FROM tMaterial WHERE ")
        + d.likeNoCase(QStringLiteral("ItemName"), QStringLiteral("?"));
    QVariantList values{Dialect::containsPattern(name.trimmed())};
    // A blank model does not narrow the search, even with useModel set.
    if (useModel && !model.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + d.equalsNoCase(QStringLiteral("Model"), QStringLiteral("?"));
        values << model.trimmed();
    }
    // Sorting comes before the limit, so a larger result keeps the 200 lowest codes.
    sql += QStringLiteral(" ORDER BY ItemCode") + d.limit(200);
    SqlQuery q(db, sql);
    q.exec(values);
    QList<MaterialMatch> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

// The order matters: the code is trimmed first so that one made of blanks counts as empty, then
// PartsCode may replace it, and LevelCode is taken from the final code. Absent fields are skipped.
// The record is left unposted.
void PrepareNewMaterial(TDataSet *material)
{
    ensureEditing(material);
    TField *code = material->FindField(QStringLiteral("ItemCode"));
    TField *parts = material->FindField(QStringLiteral("PartsCode"));
    TField *model = material->FindField(QStringLiteral("Model"));
    TField *level = material->FindField(QStringLiteral("LevelCode"));
    if (code)
        code->setAsString(code->AsString().trimmed());
    if (parts)
        parts->setAsString(parts->AsString().toUpper());
    if (model)
        model->setAsString(model->AsString().toUpper());
    if (code && parts && code->AsString().isEmpty())
        code->setAsString(parts->AsString().toUpper());
    if (code && level) {
        const QString c = code->AsString();
        const int blank = c.indexOf(QLatin1Char(' '));
        // "M01 6x20" gives "6x20", cut to 30 characters; "M01" has no blank and is taken whole.
        level->setAsString(blank >= 0 ? c.mid(blank + 1).left(30) : c);
    }
}

bool SaveNewMaterial(TQZRctStr *material, const InputCodesOf &codes, QString *errorText)
{
    TdmDatabase *dm = TdmDatabase::instance();
    if (!dm || !dm->BusConnection) {
        if (errorText)
            *errorText = QStringLiteral("没有数据库连接");
        return false;
    }
    TADOConnection *conn = dm->BusConnection;
    // Kept apart from the main try: a failure here means no unit of work was opened by this call,
    // so there is nothing to roll back.
    try {
        material->CheckBrowseMode();
        StartTrans(dm);
    } catch (const std::exception &e) {
        if (errorText)
            *errorText = TranslateDBError(QString::fromUtf8(e.what()));
        return false;
    }
    try {
        Database &db = conn->database();
        const QString code = material->FieldByName(QStringLiteral("ItemCode"))->AsString();
        TField *nameField = material->FindField(QStringLiteral("ItemName"));
        const QString name = nameField ? nameField->AsString().trimmed() : QString();
        if (!name.isEmpty()) {
            for (const auto &[field, value] : {std::pair{"PY", codes.py}, {"WBH", codes.wbh}, {"WB", codes.wb}})
                if (TField *f = material->FindField(QString::fromLatin1(field))) {
                    // Each Post() ends the edit, so every field needs its own Edit().
                    material->Edit();
                    f->setAsString(value);
                    material->Post();
                }
            // Updates the name's row first and inserts only when none was changed. OrderID is the
            // length of the WB code, so "abcd" stores 4.
            const int changed = db.execCount(
                QStringLiteral("UPDATE tMaterialName SET PY = ?, WBH = ?, WB = ?, OrderID = ? WHERE ")
                    + db.dialect().equalsNoCase(QStringLiteral("ItemName"), QStringLiteral("?")),
                {codes.py, codes.wbh, codes.wb, int(codes.wb.size()), name});
            if (changed == 0)
                db.exec(QStringLiteral("INSERT INTO tMaterialName (ItemName, PY, WBH, WB, OrderID) VALUES (?, ?, ?, ?, ?)"),
                        {name, codes.py, codes.wbh, codes.wb, int(codes.wb.size())});
        }
        // WriteRecords joins the unit opened above, while SaveRecords would refuse it. The name
        // codes and the material therefore commit or roll back together. The row with this
        // ItemCode is changed, or appended when there is none.
        material->WriteRecords(db.dialect().equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")), {code}, true);
        CommitTrans(dm);
        return true;
    } catch (const std::exception &e) {
        RollbackTrans(dm);
        if (errorText)
            *errorText = TranslateDBError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace qz
