/*
 * Describes a record layout as sections, keeps that layout in a database row, and builds an
 * in-memory table from it whose records can be edited and written back. LoadStructure reads the
 * layout, opens its SELECT for no rows to learn the columns, then creates the table and applies
 * captions and rules by field name. During editing the same sections supply defaults and look-ups.
 * Layouts go through SysConnection, record writes and look-ups through BusConnection. SaveRecords
 * wraps WriteRecords in a transaction, so WriteRecords reports trouble by raising. AddSqlCondition
 * adds conditions to a SELECT after finding its outer clauses.
 */
#include "framework/data/QzRctStr.h"

#include "framework/data/QZstream.h"
#include "framework/data/QzDataModule.h"
#include "platform/AdoConnection.h"
#include "platform/MessageService.h"
#include "platform/StreamClasses.h"

#include <QBuffer>
#include <QDate>
#include <QRegularExpression>

namespace qz {

namespace {

const QString kRctTable = QStringLiteral("tRctStr");

// Field and section names compare without regard to case.
bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The position of " as " (any letter case), the last one; -1 when none.
int asPosition(const QString &text)
{
    // The last match counts, because an expression may hold one of its own: "CAST(Q as int) as
    // Qty" splits before "Qty".
    return text.lastIndexOf(QStringLiteral(" as "), -1, Qt::CaseInsensitive);
}

// The key in the brackets of "table[key]"; empty when there is none.
QString bracketKey(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'), open + 1);
    if (open < 0 || close < 0)
        return QString();
    return text.mid(open + 1, close - open - 1).trimmed();
}

// The part before the bracket, or the whole text when there is none: "tItem[ICode]" gives "tItem".
QString beforeBracket(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('['));
    return (open < 0 ? text : text.left(open)).trimmed();
}

// Letters, digits and underscores, with no digit in front. Table and column names become part of
// the SQL text, where a parameter cannot stand in for them.
bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A table of the connection's database, by a plain name; else refused.
void requireTable(Database &db, const QString &table)
{
    if (!isPlainIdentifier(table) || !db.tableExists(table))
        throw EDatabaseError(QStringLiteral("表 ") + table + QStringLiteral(" 不存在!!"));
}

// A column of `table`, plain or qualified by the table's own name; the
// bare column name is returned. Else refused.
QString requireColumn(Database &db, const QString &table, const QString &column)
{
    // For the table "tItem", "tItem.Name" gives "Name", while "Other.Name" is refused. The name
    // comes back in the caller's spelling, not in that of the database.
    QString name = column.trimmed();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (!sameName(name.left(dot), table))
            throw EDatabaseError(column + QStringLiteral("不存在!!"));
        name = name.mid(dot + 1);
    }
    if (isPlainIdentifier(name))
        for (const QString &c : db.columnNames(table))
            if (sameName(c, name))
                return name;
    throw EDatabaseError(column + QStringLiteral("不存在!!"));
}

// Null stands for no data module, no connection or a closed connection alike, so callers need a
// single test.
TADOConnection *connectionOf(bool system)
{
    TdmDatabase *dm = TdmDatabase::instance();
    if (!dm)
        return nullptr;
    TADOConnection *c = system ? dm->SysConnection : dm->BusConnection;
    return c && c->Connected() ? c : nullptr;
}

void registerStructureClasses()
{
    // The static initializer runs once per process, however many structures are created.
    static const bool done = [] {
        ClassRegistry &r = ClassRegistry::global();
        registerDataSetClasses(r);
        r.add<TQZRctStr>();
        r.add<TMstSections>();
        return true;
    }();
    Q_UNUSED(done);
}

// Where the clauses of a SELECT start, at bracket depth 0 outside quotes.
struct ClausePositions {
    int where = -1;
    int whereEnd = -1; // where the WHERE clause's text ends
    int tail = -1;     // the first GROUP BY / HAVING / ORDER BY / LIMIT / UNION
};

// Walks the text once and looks at whole words outside quotes and brackets. In "SELECT (SELECT x
// FROM b WHERE y=1) FROM a WHERE z=2" the inner WHERE is at depth 1 and is passed over, so the
// second one is reported.
ClausePositions findClauses(const QString &sql)
{
    ClausePositions p;
    int depth = 0;
    QChar quote;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            // A doubled quote inside a literal closes it and opens it again at once, so the text
            // after it still counts as quoted.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            continue;
        }
        if (depth != 0 || !c.isLetter())
            continue;
        // A letter after another word character or a dot is not the start of a keyword: in
        // "t.Order" the word is a column name.
        if (i > 0 && (sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_')
                      || sql.at(i - 1) == QLatin1Char('.')))
            continue;
        int j = i;
        while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
            ++j;
        const QString word = sql.mid(i, j - i).toUpper();
        const bool tailWord = word == QLatin1String("GROUP") || word == QLatin1String("ORDER")
            || word == QLatin1String("HAVING") || word == QLatin1String("LIMIT") || word == QLatin1String("UNION");
        // A WHERE that follows a tail word is ignored. After UNION, for example, it belongs to the
        // next SELECT.
        if (word == QLatin1String("WHERE") && p.where < 0 && p.tail < 0) {
            p.where = i;
        } else if (tailWord && p.tail < 0) {
            p.tail = i;
            if (p.where >= 0)
                p.whereEnd = i;
        }
        // Continues after the word just read; the loop's own increment makes up for the -1.
        i = j - 1;
    }
    // Without a tail clause the WHERE text runs to the end of the statement.
    if (p.where >= 0 && p.whereEnd < 0)
        p.whereEnd = n;
    return p;
}

} // namespace

// ------------------------------------------------------------- sections

QString TMstSection::alias() const
{
    const int as = asPosition(FieldName);
    return (as < 0 ? FieldName : FieldName.mid(as + 4)).trimmed();
}

// What is read from the database for this section. "a.Price as Cost" gives "a.Price"; without an
// alias the key in the brackets of TableName comes first, so FieldName "ItemCode" with TableName
// "tItem[ICode]" gives "ICode".
QString TMstSection::expression() const
{
    const int as = asPosition(FieldName);
    if (as >= 0)
        return FieldName.left(as).trimmed();
    const QString key = bracketKey(TableName);
    return key.isEmpty() ? FieldName.trimmed() : key;
}

QString TMstSection::lookupTable() const
{
    return beforeBracket(TableName);
}

TMstSections::TMstSections(QObject *owner)
    : TCollection(&TMstSection::staticMetaObject, factoryOf<TMstSection>(), owner)
{
}

// Compares aliases without regard to case or outer spaces. When two sections share an alias the
// first one is found.
int TMstSections::IndexOfField(const QString &name) const
{
    const QString wanted = name.trimmed().toUpper();
    for (int i = 0; i < Count(); ++i)
        if (Section(i)->alias().toUpper() == wanted)
            return i;
    return -1;
}

TMstSection *TMstSections::FindSection(const QString &name) const
{
    const int i = IndexOfField(name);
    return i < 0 ? nullptr : Section(i);
}

TFindsections::TFindsections(QObject *owner)
    : TCollection(&TFindsection::staticMetaObject, factoryOf<TFindsection>(), owner)
{
}

// ------------------------------------------------------------ structure

TQZRctStr::TQZRctStr(QObject *owner)
    : TQzMemTable(owner), m_sections(new TMstSections(this)), m_finds(new TFindsections(this))
{
    registerStructureClasses();
}

TQZRctStr::~TQZRctStr() = default;

// One picker serves all structures of the process. It is empty until someone assigns it, so
// callers test it before the call.
std::function<void(const QString &, const QString &, TField *)> &TQZRctStr::materialPicker()
{
    static std::function<void(const QString &, const QString &, TField *)> picker;
    return picker;
}

void TQZRctStr::clearStructure()
{
    m_sections->Clear();
    m_finds->Clear();
    MstTableName.clear();
    MstCondition.clear();
    GenCondition.clear();
    SQLMstSQL.clear();
    m_writtenMstSQL.clear();
    GenMstSQL.clear();
    ConditionRemark.clear();
}

// Copies the description alone: records, the line number field and the code stay those of this
// object.
void TQZRctStr::copyStructureFrom(const TQZRctStr &other)
{
    m_sections->Assign(*other.m_sections);
    m_finds->Assign(*other.m_finds);
    MstTableName = other.MstTableName;
    MstCondition = other.MstCondition;
    GenCondition = other.GenCondition;
    m_writtenMstSQL = other.m_writtenMstSQL;
    GenMstSQL = other.GenMstSQL;
    SQLMstSQL = other.SQLMstSQL;
    ConditionRemark = other.ConditionRemark;
}

// Replaces the structure by the one stored under `code`. The old one is cleared first, so it is
// gone even when the load returns false; the result is true just when a structure was read and
// copied.
bool TQZRctStr::LoadFromTable(const QString &code)
{
    clearStructure();
    m_code = code;
    TADOConnection *conn = connectionOf(true);
    if (!conn)
        return false;
    try {
        Database &db = conn->database();
        bool found = false;
        const QVariant data = db.scalar(QStringLiteral("SELECT RctData FROM ") + kRctTable + QStringLiteral(" WHERE ")
                                            + db.dialect().equalsNoCase(QStringLiteral("RctCode"), QStringLiteral("?")),
                                        {code.trimmed()}, &found);
        if (!found || data.isNull())
            return false;
        QByteArray bytes = data.toByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // What the stream makes lives only until its values are copied.
        QObject holder;
        TQZStream stream(&holder);
        stream.setStreamWindow(this);
        bool copied = false;
        // The first component that is a structure is taken; later ones are ignored, so they cannot
        // overwrite it.
        stream.OnReadComponent = [&](QObject *, QObject *component) {
            if (auto *read = qobject_cast<TQZRctStr *>(component); read && !copied) {
                copyStructureFrom(*read);
                copied = true;
            }
        };
        stream.ReadFromStream(&buffer);
        return copied;
    } catch (const std::exception &e) {
        // An error may come after part of the structure was copied, so the object is emptied
        // again.
        clearStructure();
        error(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Writes the structure into an existing row. A code that has no row updates nothing, and the
// result is then false.
bool TQZRctStr::SaveToTable(const QString &code)
{
    TADOConnection *conn = connectionOf(true);
    if (!conn)
        return false;
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TQZStream stream;
        stream.AddComponent(this);
        stream.WriteToStream(&buffer);
        Database &db = conn->database();
        // One statement: it needs no unit of work of its own.
        return db.execCount(QStringLiteral("UPDATE ") + kRctTable + QStringLiteral(" SET RctData = ? WHERE ")
                                + db.dialect().equalsNoCase(QStringLiteral("RctCode"), QStringLiteral("?")),
                            {bytes, code.trimmed()})
            > 0;
    } catch (const std::exception &e) {
        error(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Opens the structure's SELECT with a limit of 0 rows, which yields the columns without reading
// data. When opening fails the SQL stays in the query, so LoadStructure can show it.
bool TQZRctStr::OpenStructureQuery(const QString &code, TQZADOQuery *query)
{
    LoadFromTable(code);
    query->Close();
    if (MstSQL().trimmed().isEmpty() || !query->Connection())
        return false;
    // An empty condition still has a use here: trailing semicolons are cut off, so that the limit
    // can follow the statement.
    const QString sql = AddSqlCondition(MstSQL(), QString()) + query->Connection()->dialect().limit(0);
    try {
        query->SQL().setText(sql);
        query->Open();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Opens the SELECT with an extra condition. A negative `topRows` sets no limit. Values go to the
// parameters by position and the surplus on either side is left out. Unlike OpenStructureQuery, it
// lets database errors through to the caller.
bool TQZRctStr::OpenFiltered(const QString &condition, const QVariantList &values, TQZADOQuery *query, int topRows)
{
    query->Close();
    if (!query->Connection())
        return false;
    QString sql = AddSqlCondition(MstSQL(), condition);
    if (topRows >= 0)
        sql += query->Connection()->dialect().limit(topRows);
    query->SQL().setText(sql);
    for (int i = 0; i < query->Parameters().Count() && i < values.size(); ++i)
        query->Parameters()[i].setValue(values.at(i));
    query->Open();
    return query->Active();
}

// Rebuilds this table from the columns of the stored SELECT. The definitions are copied before the
// query is closed, and the fields get their captions, rules and handlers after Open().
bool TQZRctStr::LoadStructure(const QString &code, bool withLineNumbers)
{
    if (code.trimmed().isEmpty())
        inform(QStringLiteral("提示"), QStringLiteral("RctStr 不能为空"));
    TdmDatabase *dm = TdmDatabase::instance();
    TQZADOQuery *query = dm ? dm->QryBusTemp : nullptr;
    if (!query)
        return false;
    if (!OpenStructureQuery(code, query)) {
        inform(QStringLiteral("提示"), query->SQL().Text());
        return false;
    }
    // The table must be closed before its field definitions are replaced.
    Close();
    FieldDefs().Clear();
    for (const TFieldDef &def : query->FieldDefs())
        FieldDefs().Add(def.Name, def.DataType, def.Size, false);
    query->Close();
    ItemField.clear();
    if (withLineNumbers) {
        // The line number has a field even where the record query has none.
        if (FieldDefs().IndexOf(QStringLiteral("ItemIndex")) < 0)
            FieldDefs().Add(QStringLiteral("ItemIndex"), TFieldType::ftInteger);
        IndexDefs().Clear();
        IndexDefs().Add(QStringLiteral("Itemidx"), QStringLiteral("ItemIndex"), {});
        CreateTable();
        // Index names compare without regard to case, so this finds the index defined two lines
        // above.
        setIndexName(QStringLiteral("ItemIdx"));
        // Naming the field here switches on numbering in DoOnNewRecord and DoAfterDelete.
        ItemField = QStringLiteral("itemindex");
    } else {
        CreateTable();
    }
    Open();
    // Each field takes its own section's caption and rules (found by name,
    // so a section list in another order cannot mislabel a field).
    for (TField *f : Fields()) {
        if (TMstSection *s = m_sections->FindSection(f->FieldName())) {
            if (!s->CFieldName.isEmpty())
                f->setDisplayLabel(s->CFieldName);
            // A field without a section keeps the settings it was created with.
            f->setRequired(!s->CanNull);
        }
        if (OnQZSetText)
            f->OnSetText = OnQZSetText;
        if (OnQZGetText)
            f->OnGetText = OnQZGetText;
    }
    return true;
}

// Writes the records as one unit of work and returns false on failure, with the reason in
// m_lastError. No message is shown here.
bool TQZRctStr::SaveRecords(const QString &condition, const QVariantList &values, bool singleRecord)
{
    m_lastError.clear();
    TdmDatabase *dm = TdmDatabase::instance();
    if (!dm || !connectionOf(false)) {
        m_lastError = QStringLiteral("没有数据库连接");
        return false;
    }
    try {
        // The pending edit is settled before the transaction starts, so a record that cannot be
        // posted does not open one.
        CheckBrowseMode();
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
    try {
        StartTrans(dm);
    } catch (const std::exception &e) {
        // Someone else's unit of work is open: it is left as it is.
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
    try {
        WriteRecords(condition, values, singleRecord);
        CommitTrans(dm);
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        // Undoes the delete and the rows already appended, so a failed save leaves the database as
        // it was.
        RollbackTrans(dm);
        return false;
    }
    return true;
}

// Runs inside the caller's transaction and raises on failure. For a single record the row that
// meets the condition is updated, or a new one is appended when there is none. Otherwise the
// matching rows are deleted and the table's records appended: with 3 old rows and 5 lines, 3 go
// and 5 are added. Without a condition nothing is deleted.
void TQZRctStr::WriteRecords(const QString &condition, const QVariantList &values, bool singleRecord)
{
    TADOConnection *conn = connectionOf(false);
    if (!conn)
        throw DbError(DbError::Kind::Connection, QStringLiteral("没有数据库连接"));
    Database &db = conn->database();
    WorkScope work(conn->CurrentTrans(), db);
    CheckBrowseMode();
    const TBookmark mark = GetBookmark();
    // The cursor returns to where it was after success and after failure, provided that record
    // still exists.
    auto backToMark = [&] {
        if (!mark.isEmpty() && BookmarkValid(mark))
            GotoBookmark(mark);
    };
    // Kept until the next save: after a failure its statements are freed
    // only once the unit of work has ended.
    m_target = std::make_unique<TQZADOQuery>();
    TQZADOQuery *target = m_target.get();
    try {
        const QString table = MstTableName.trimmed();
        requireTable(db, table);
        const bool hasCondition = !condition.trimmed().isEmpty();
        if (!singleRecord && hasCondition)
            conn->Execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + condition, values);
        target->setConnection(conn);
        QString sql = QStringLiteral("SELECT * FROM ") + table;
        if (hasCondition && singleRecord)
            sql += QStringLiteral(" WHERE ") + condition + db.dialect().limit(1);
        else
            sql += db.dialect().limit(0);
        target->SQL().setText(sql);
        if (hasCondition && singleRecord)
            for (int i = 0; i < target->Parameters().Count() && i < values.size(); ++i)
                target->Parameters()[i].setValue(values.at(i));
        target->Open();
        // The columns both sides have; identity columns are the table's own.
        QList<QPair<TField *, TField *>> pairs;
        for (TField *to : target->Fields()) {
            if (to->DataType() == TFieldType::ftAutoInc)
                continue;
            if (TField *from = FindField(to->FieldName()); from && from->DataType() != TFieldType::ftAutoInc)
                pairs.append(qMakePair(from, to));
        }
        auto copyRecord = [&] {
            for (const auto &p : pairs)
                p.second->setValue(p.first->Value());
        };
        if (singleRecord) {
            // An empty result means no row meets the condition, or that none was given.
            if (target->IsEmpty())
                target->Append();
            else
                target->Edit();
            copyRecord();
            target->Post();
        } else {
            DisableControls();
            try {
                First();
                while (!Eof()) {
                    target->Append();
                    copyRecord();
                    target->Post();
                    Next();
                }
            } catch (...) {
                // Controls must be enabled again before the error goes on, or bound views would
                // stay frozen.
                EnableControls();
                throw;
            }
            EnableControls();
        }
    } catch (...) {
        backToMark();
        throw;
    }
    backToMark();
}

// Stores entered text and fills the fields that depend on it from the look-up table. Take the
// field ItemCode with TableName "tItem[ICode]": a section whose LookupKey is "ItemCode[Name]"
// reads column Name, and one whose LookupKey is just "ItemCode" reads its own expression. Both are
// fetched by one SELECT on tItem where ICode equals the text.
void TQZRctStr::ApplyFieldText(TField *field, const QString &text)
{
    if (!field)
        return;
    const TFieldType type = field->DataType();
    const bool numeric = type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord
        || type == TFieldType::ftFloat || type == TFieldType::ftCurrency || type == TFieldType::ftBCD
        || type == TFieldType::ftAutoInc || type == TFieldType::ftLargeint || type == TFieldType::ftFMTBcd;
    TMstSection *own = m_sections->FindSection(field->FieldName());
    const QString table = own ? own->lookupTable() : QString();
    // Unchanged text takes this path too, so the look-up is not repeated for it.
    if (numeric || !own || table.isEmpty() || text == field->Text()) {
        // Without a look-up table there is nothing to complete.
        field->setAsString(text);
        return;
    }
    // The fields that depend on this one, and the column each is read from.
    QList<TField *> dependents;
    QStringList columns;
    const QString name = field->FieldName();
    for (int i = 0; i < m_sections->Count(); ++i) {
        TMstSection *s = m_sections->Section(i);
        if (s == own)
            continue;
        const QString key = s->LookupKey.trimmed();
        QString column;
        if (beforeBracket(key).compare(name, Qt::CaseInsensitive) == 0 && !bracketKey(key).isEmpty())
            column = bracketKey(key);
        else if (sameName(key, name))
            column = s->expression();
        else
            continue;
        // A section without a field in this table is left out. The two lists grow together, so the
        // same index means the same dependent in both.
        if (TField *f = FindField(s->alias())) {
            dependents << f;
            columns << column;
        }
    }
    if (!dependents.isEmpty()) {
        TADOConnection *conn = connectionOf(false);
        if (!conn)
            return;
        QVariant result;
        int count = 0;
        try {
            Database &db = conn->database();
            // The names come from the stored sections and go into the SQL text, so each is checked
            // against the database first. The entered text itself is passed as a parameter.
            requireTable(db, table);
            QStringList checked;
            for (const QString &c : columns)
                checked << requireColumn(db, table, c);
            const QString key = requireColumn(db, table, own->expression());
            count = GetSQLValue(conn,
                                QStringLiteral("SELECT ") + checked.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
                                    + table + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?")
                                    + db.dialect().limit(1),
                                result, {text.trimmed()});
        } catch (const std::exception &e) {
            error(QStringLiteral("提示"), QString::fromUtf8(e.what()));
            // After an error both the field and its dependents keep their old values.
            return;
        }
        if (count < 0)
            return; // the failure was shown; nothing changes
        // Nothing was found. For the three codes named below the text is kept and the picker, if
        // set, is called with it; dependents stay as they are. SITEMCODE just keeps the text. For
        // other fields the dependents are cleared and the text is stored at the end.
        if (count == 0) {
            const QString upper = name.toUpper();
            if (upper == QLatin1String("ITEMCODE") || upper == QLatin1String("CCODE") || upper == QLatin1String("SCODE")) {
                field->setAsString(text);
                TField *model = FindField(QStringLiteral("Model"));
                if (materialPicker())
                    materialPicker()(text, model ? model->AsString() : QString(), field);
                return;
            }
            if (upper == QLatin1String("SITEMCODE")) {
                field->setAsString(text);
                return;
            }
            for (TField *d : dependents)
                d->Clear();
        } else if (count == 1) {
            // One column comes back as a plain value, several as a list in the order of `columns`.
            dependents.first()->setValue(result);
        } else {
            const QVariantList row = result.toList();
            for (int i = 0; i < dependents.size() && i < row.size(); ++i)
                dependents.at(i)->setValue(row.at(i));
        }
        // Handlers run after all dependents have their values, so one of them can read the others.
        // ItemName is left out.
        for (TField *d : dependents)
            if (d->OnSetText && d->FieldName().compare(QLatin1String("ItemName"), Qt::CaseInsensitive) != 0)
                d->OnSetText(d, d->Text());
    }
    field->setAsString(text);
}

// Money fields show thousands separators and two decimals: 1234.5 appears as 1,234.50. The fields
// exist just once the table is open, hence the place.
void TQZRctStr::DoAfterOpen()
{
    TQzMemTable::DoAfterOpen();
    for (TField *f : Fields())
        if (f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftBCD)
            f->setDisplayFormat(QStringLiteral("#,##0.00"));
}

// Gives a new record the default values of its sections. Fields without a section and fields of
// the skipped types are left untouched.
void TQZRctStr::fillDefaults()
{
    for (TField *f : Fields()) {
        const TFieldType t = f->DataType();
        if (t == TFieldType::ftAutoInc || t == TFieldType::ftBlob || t == TFieldType::ftMemo
            || t == TFieldType::ftGraphic)
            continue;
        TMstSection *s = m_sections->FindSection(f->FieldName());
        if (!s)
            continue;
        // Set first, so that a boolean without a default starts as false and not as null.
        if (t == TFieldType::ftBoolean)
            f->setValue(false);
        QString value = s->DefaultValue;
        // Defaults may be written as SQL literals; 'A01' with its quotes becomes A01.
        value.remove(QLatin1Char('\''));
        value = value.trimmed();
        if (!value.isEmpty()) {
            // "1" and "True" in any letter case give true; other texts give false.
            if (t == TFieldType::ftBoolean)
                f->setValue(value == QLatin1String("1") || value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
            else if ((t == TFieldType::ftDateTime || t == TFieldType::ftDate) && value == QStringLiteral("系统时间"))
                f->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
            else
                f->setAsString(value);
        }
        // The field's handler runs even without a default, so what it derives from the field is
        // filled in as well.
        if (t != TFieldType::ftBoolean && f->OnSetText)
            f->OnSetText(f, f->Text());
    }
}

// Defaults come before the inherited step, so that step sees them and can change them. The line
// number is set last and replaces whatever was there: with a RecordCount() of 3 the new line gets
// 4.
void TQZRctStr::DoOnNewRecord()
{
    fillDefaults();
    TQzMemTable::DoOnNewRecord();
    if (!ItemField.isEmpty())
        if (TField *f = FindField(ItemField))
            f->setValue(RecordCount() + 1);
}

// Closes the gap in the line numbers after a delete. The flag keeps renumbering from starting
// inside itself.
void TQZRctStr::DoAfterDelete()
{
    TQzMemTable::DoAfterDelete();
    if (!ItemField.isEmpty() && !m_renumbering && FindField(ItemField))
        renumberLines();
}

void TQZRctStr::renumberLines()
{
    // The lines are numbered 1, 2, ... again in their order, with the
    // table's own edit, post and scroll events kept out of it.
    m_renumbering = true;
    const int recNo = RecNo();
    // Copies are taken before the handlers are set to null; restore() puts them back on both ways
    // out.
    const auto beforeEdit = BeforeEdit, afterEdit = AfterEdit, beforePost = BeforePost, afterPost = AfterPost;
    const auto beforeScroll = BeforeScroll, afterScroll = AfterScroll;
    BeforeEdit = AfterEdit = BeforePost = AfterPost = BeforeScroll = AfterScroll = nullptr;
    DisableControls();
    auto restore = [&] {
        BeforeEdit = beforeEdit;
        AfterEdit = afterEdit;
        BeforePost = beforePost;
        AfterPost = afterPost;
        BeforeScroll = beforeScroll;
        AfterScroll = afterScroll;
        EnableControls();
        m_renumbering = false;
    };
    try {
        TField *line = FieldByName(ItemField);
        const int count = RecordCount();
        for (int n = 1; n <= count; ++n) {
            setRecNo(n);
            if (line->AsInteger() != n) {
                Edit();
                line->setValue(n);
                Post();
            }
        }
        // The old position may no longer exist, in which case the cursor stays on the last line.
        if (recNo > 0 && recNo <= RecordCount())
            setRecNo(recNo);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---------------------------------------------------------------- errors

QString TranslateDBError(const QString &text)
{
    struct Rule {
        const char *phrase;
        QString replacement;
        bool wholeText;
    };
    // The first phrase found wins, so a longer phrase must come before one it contains: "is not a
    // valid date and time" stands ahead of "is not a valid date". A rule with wholeText discards
    // the rest of the message.
    static const Rule rules[] = {
        {"must have a value", QStringLiteral("值不能为空"), false},
        {"duplicate key", QStringLiteral("主键字段不得重复!"), true},
        // The fields' conversion texts, whole, so that no English half of
        // one stays behind (the number's own would keep "ing point value").
        {"is not a valid floating point value", QStringLiteral("您输入的数字不合法"), false},
        {"not a valid float", QStringLiteral("您输入的数字不合法"), false},
        {"Key violation", QStringLiteral("主键字段不得重复"), false},
        {"is not a valid date and time", QStringLiteral("您输入的日期不合法"), false},
        {"is not a valid date", QStringLiteral("您输入的日期不合法"), false},
        {"is not a valid time", QStringLiteral("您输入的时间不合法"), false},
        {"is not a valid integer value", QStringLiteral("您输入的整数不合法"), false},
        {"is not a valid boolean value", QStringLiteral("您输入的逻辑值不合法"), false},
        {"Dataset not in edit or insert mode", QStringLiteral("非编辑状态不能编辑"), false},
    };
    // A number outside what its field holds names the field and the range.
    static const QRegularExpression outOfRange(
        QStringLiteral("is not a valid value for field '([^']*)'\\. The allowed range is (\\S+) to (\\S+)"),
        QRegularExpression::CaseInsensitiveOption);
    // "500 is not a valid value for field 'Qty'. The allowed range is 1 to 100" becomes "500
    // 超出字段'Qty'允许的范围(1 到 100)". The three texts are filled in by one arg() call, so a percent sign
    // inside a captured text is not taken for a place marker.
    if (const QRegularExpressionMatch m = outOfRange.match(text); m.hasMatch())
        return QString(text).replace(m.capturedStart(), m.capturedLength(),
                                     QStringLiteral("超出字段'%1'允许的范围(%2 到 %3)")
                                         .arg(m.captured(1), m.captured(2), m.captured(3)));
    QString out = text;
    for (const Rule &r : rules) {
        const QString phrase = QString::fromLatin1(r.phrase);
        if (!text.contains(phrase, Qt::CaseInsensitive))
            continue;
        out = r.wholeText ? r.replacement : ReplaceAllText(text, phrase, r.replacement);
        break;
    }
    return ReplaceAllText(out, QStringLiteral("Field"), QStringLiteral("字段"));
}

// Adds a condition to a SELECT, ahead of any GROUP BY, ORDER BY or similar clause. "SELECT * FROM
// T WHERE a=1 OR b=2 ORDER BY c" with "d=3" becomes "SELECT * FROM T WHERE (a=1 OR b=2) AND (d=3)
// ORDER BY c". An empty condition returns the text with just its trailing semicolons removed.
QString AddSqlCondition(const QString &sql, const QString &condition)
{
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    if (condition.trimmed().isEmpty())
        return text;
    const ClausePositions p = findClauses(text);
    const QString cond = QStringLiteral("(") + condition.trimmed() + QStringLiteral(")");
    if (p.where >= 0) {
        // The 5 is the length of WHERE. The brackets put around the old text are needed because
        // AND binds tighter than OR; without them the new condition would apply to b=2 alone.
        const QString old = text.mid(p.where + 5, p.whereEnd - p.where - 5).trimmed();
        const QString rest = text.mid(p.whereEnd).trimmed();
        QString out = text.left(p.where) + QStringLiteral("WHERE (") + old + QStringLiteral(") AND ") + cond;
        if (!rest.isEmpty())
            out += QLatin1Char(' ') + rest;
        return out;
    }
    // With no WHERE the new one goes in front of the first tail clause, or at the end when there
    // is none.
    const int at = p.tail >= 0 ? p.tail : int(text.size());
    QString out = text.left(at).trimmed() + QStringLiteral(" WHERE ") + cond;
    const QString rest = text.mid(at).trimmed();
    if (!rest.isEmpty())
        out += QLatin1Char(' ') + rest;
    return out;
}

} // namespace qz

namespace qz {

// Gives other source files the check that is local to this one; it raises when the table is not in
// the database.
void RequireSchemaTable(Database &db, const QString &table)
{
    requireTable(db, table);
}

// Returns the bare column name, ready for use in SQL on `table`, and raises when the table has no
// such column.
QString RequireSchemaColumn(Database &db, const QString &table, const QString &column)
{
    return requireColumn(db, table, column);
}

} // namespace qz
