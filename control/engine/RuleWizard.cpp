/*
 * Drives the rule wizard on a private copy of a rule. RuleWizardState copies the rule on
 * construction, and page changes, the tables and fields chosen, and scanned parameters all work on
 * that copy until apply() writes it to a target. CollectionTableModel lets a view edit one
 * collection through named item properties, so a view and the wizard state can share the same
 * rows. The free functions supply what the pages offer: dictionary tables and fields, comparison
 * words by field kind, and the parameters found in an SQL text.
 */
#include "control/engine/RuleWizard.h"

#include "platform/CodeRule.h"
#include "platform/Database.h"

#include <QMetaProperty>

namespace qz {

// Walks the text once with a single index. Each branch leaves i on the last character it consumed,
// because the loop's own ++i then steps past it. With "a = :VIN AND b = x::int" the result is just
// VIN.
QStringList ScanSqlParameters(const QString &sql)
{
    QStringList names;
    const int n = int(sql.size());
    auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Skips to the matching quote, so a colon inside a text or a quoted name is not taken for
        // a parameter. In 'it''s :x' the doubled quote is stepped over as a pair and the text goes
        // on. An unclosed quote swallows the rest of the statement.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote doubled inside a text stays in it.
            for (++i; i < n; ++i) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                // Moves onto the second colon. Without this step that colon would be seen next,
                // and "x::int" would yield a parameter named int.
                ++i; // a cast
                continue;
            }
            // A digit after the colon starts no name, so 12:30 outside quotes yields nothing.
            if (i + 1 < n && isStart(sql[i + 1])) {
                int j = i + 1;
                while (j < n && isWord(sql[j]))
                    ++j;
                // With ":VIN " starting at i = 10, j stops at 14, so three characters are taken
                // from position 11 and i is set to 13, the last letter of the name.
                const QString name = sql.mid(i + 1, j - i - 1);
                bool seen = false;
                // Names that sameRuleName holds equal count as one parameter, and the spelling met
                // first is the one kept.
                for (const QString &s : std::as_const(names))
                    seen = seen || sameRuleName(s, name);
                if (!seen)
                    names << name;
                i = j - 1;
            }
        }
    }
    return names;
}

QStringList OperatorChoices(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Text:
        return {QStringLiteral("等于"), QStringLiteral("不等于"), QStringLiteral("前几个字符是"), QStringLiteral("后几个字符是"),
                QStringLiteral("包含字符"), QStringLiteral("不包含字符"), QStringLiteral("大于"), QStringLiteral("大于等于"),
                QStringLiteral("小于"), QStringLiteral("小于等于"), QStringLiteral("不为空"), QStringLiteral("并含")};
    case ValueKind::Integer:
    case ValueKind::Float:
    case ValueKind::Money:
    case ValueKind::DateTime:
        return {QStringLiteral("等于"), QStringLiteral("不等于"), QStringLiteral("大于"), QStringLiteral("大于等于"),
                QStringLiteral("小于"), QStringLiteral("小于等于")};
    case ValueKind::Boolean:
        return {QStringLiteral("是"), QStringLiteral("否")};
    // These kinds offer no comparison, so they fall through to the empty list.
    case ValueKind::Picture:
    case ValueKind::None:
        break;
    }
    return {};
}

// The brackets are two different characters, so a text that passes the check has at least two and
// the inner part can be cut out without a negative length. Only the first dot separates: "[a.b.c]"
// gives a and "b.c". Blanks inside the brackets are kept, and either half may be empty.
std::optional<QPair<QString, QString>> SplitFieldReference(const QString &reference)
{
    const QString r = reference.trimmed();
    if (!r.startsWith(QLatin1Char('[')) || !r.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const QString inner = r.mid(1, r.size() - 2);
    const int dot = inner.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    return qMakePair(inner.left(dot), inner.mid(dot + 1));
}

QStringList DictionaryTables(Database &db)
{
    SqlQuery q(db, QStringLiteral("SELECT CTableName FROM tDictMst WHERE Systable = 0 ORDER BY CTableName"));
    q.exec();
    QStringList out;
    while (q.next()) {
        // Names are trimmed before the test, so an entry made up of blanks is left out as well.
        const QString c = q.value(0).toString().trimmed();
        if (!c.isEmpty())
            out << c;
    }
    return out;
}

// The dialect writes both comparisons, so the join and the search ignore case on whichever
// database is in use. The select list must keep the order of DictionaryField's members, since the
// rows are filled by position.
QList<DictionaryField> DictionaryFields(Database &db, const QString &tableCaption)
{
    SqlQuery q(db, QStringLiteral("SELECT a.TableName, b.CTableName, a.FieldName, a.CFieldName, a.FieldType"
                                  " FROM tDictDlt a JOIN tDictMst b ON %1 WHERE %2 ORDER BY a.Id")
                       .arg(db.dialect().equalsNoCase(QStringLiteral("a.TableName"), QStringLiteral("b.TableName")),
                            db.dialect().equalsNoCase(QStringLiteral("b.CTableName"), QStringLiteral("?"))));
    // The "?" passed to the dialect above is the placeholder this value is bound to; the caption
    // never becomes part of the statement text.
    q.exec({tableCaption.trimmed()});
    QList<DictionaryField> out;
    while (q.next())
        out << DictionaryField{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                               q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                               q.value(4).toString().trimmed()};
    return out;
}

bool IsDesignPassword(const QString &text)
{
    // Kept as the rules were always protected; it guards design, not data.
    return sameCode(text, QStringLiteral("zPorb418263"));
}

// ------------------------------------------------------------ table model

CollectionTableModel::CollectionTableModel(TCollection *collection, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_collection(collection), m_columns(std::move(columns))
{
}

int CollectionTableModel::rowCount(const QModelIndex &parent) const
{
    // A cell has no children in a table model, so a valid parent gets 0. The top-level count is
    // read from the collection each time, which is why changes made outside the model need
    // refresh().
    return parent.isValid() ? 0 : m_collection->Count();
}

int CollectionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Asks the item class rather than a row, so the answer is there even while the collection is
// empty. An unknown property or a missing class counts as not Boolean, and the column is then
// treated as text.
bool CollectionTableModel::isBool(int column) const
{
    const QMetaObject *mo = m_collection->ItemClass();
    const int p = mo ? mo->indexOfProperty(m_columns[column].property.toLatin1().constData()) : -1;
    return p >= 0 && mo->property(p).metaType().id() == QMetaType::Bool;
}

QVariant CollectionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant v = m_collection->Items(index.row())->property(m_columns[index.column()].property.toLatin1().constData());
    // A Boolean cell answers only the check state role; returning its value for display too would
    // put text beside the check box.
    if (isBool(index.column()))
        return role == Qt::CheckStateRole ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return v;
    return {};
}

bool CollectionTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || m_columns[index.column()].readOnly)
        return false;
    QVariant v = value;
    if (isBool(index.column())) {
        if (role != Qt::CheckStateRole)
            return false;
        // Only the fully checked state becomes true; a partial check is stored as false.
        v = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    m_collection->Items(index.row())->setProperty(m_columns[index.column()].property.toLatin1().constData(), v);
    emit dataChanged(index, index);
    return true;
}

// Has to agree with setData(): Boolean columns are changed by their check box, others by an
// editor, and read-only columns by neither.
Qt::ItemFlags CollectionTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || m_columns[index.column()].readOnly)
        return f;
    return f | (isBool(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant CollectionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The new row's index equals the count before the insertion. The defaults are set before
// endInsertRows(), so views told of the row find it already filled.
void CollectionTableModel::addRow(const QHash<QString, QVariant> &defaults)
{
    beginInsertRows({}, rowCount(), rowCount());
    TCollectionItem *item = m_collection->Add();
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        item->setProperty(it.key().toLatin1().constData(), it.value());
    endInsertRows();
}

void CollectionTableModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Views must hear of the removal while the row still exists, so the announcement comes before
    // the deletion.
    beginRemoveRows({}, row, row);
    m_collection->Delete(row);
    endRemoveRows();
}

// Moves a row by delta places and does nothing when either end is outside the table: row 0 with
// delta -1 gives -1 and stays put. The reset makes views read everything anew, so a caller that
// wants the moved row selected must select it again.
void CollectionTableModel::moveRow(int row, int delta)
{
    const int to = row + delta;
    if (row < 0 || row >= rowCount() || to < 0 || to >= rowCount())
        return;
    beginResetModel();
    m_collection->Move(row, to);
    endResetModel();
}

void CollectionTableModel::refresh()
{
    beginResetModel();
    endResetModel();
}

// ------------------------------------------------------------ wizard state

RuleWizardState::RuleWizardState(const TQZQueryControl &rule)
{
    m_work.AssignRule(rule);
}

QString RuleWizardState::pageName(Page page)
{
    switch (page) {
    case QueryType: return QStringLiteral("查询类型");
    case Tables: return QStringLiteral("数据库");
    case Fields: return QStringLiteral("字段");
    case CalcFields: return QStringLiteral("计算字段");
    case Conditions: return QStringLiteral("条件");
    case Totals: return QStringLiteral("合计");
    case Calls: return QStringLiteral("报表调用");
    case Joins: return QStringLiteral("连接");
    case SqlConditions: return QStringLiteral("SQL条件");
    case Groups: return QStringLiteral("分组设定");
    case CrossTab: return QStringLiteral("交叉表设置");
    case SqlTotals: return QStringLiteral("SQL合计");
    }
    return {};
}

// The table path runs QueryType, Tables, Fields, CalcFields, Conditions, Totals, Calls, Joins; the
// SQL path runs QueryType, SqlConditions, Groups, CalcFields, CrossTab, Calls, SqlTotals.
// CalcFields and Calls lie on both, so there the query kind picks the way. A page without a
// successor is what isLastPage() reports as the end.
std::optional<RuleWizardState::Page> RuleWizardState::nextPage() const
{
    const bool sql = queryKind() == 1;
    switch (m_page) {
    case QueryType: return sql ? SqlConditions : Tables;
    case Tables: return Fields;
    case Fields: return CalcFields;
    case CalcFields: return sql ? CrossTab : Conditions;
    case Conditions: return Totals;
    case Totals: return Calls;
    case Calls: return sql ? SqlTotals : Joins;
    case SqlConditions: return Groups;
    case Groups: return CalcFields;
    case CrossTab: return Calls;
    case Joins:
    case SqlTotals: return std::nullopt;
    }
    return std::nullopt;
}

// The mirror of nextPage(): a change to one path has to be made in both, or going back would lead
// to a page the user did not come from.
std::optional<RuleWizardState::Page> RuleWizardState::previousPage() const
{
    const bool sql = queryKind() == 1;
    switch (m_page) {
    case QueryType: return std::nullopt;
    case Tables: return QueryType;
    case Fields: return Tables;
    case CalcFields: return sql ? Groups : Fields;
    case Conditions: return CalcFields;
    case Totals: return Conditions;
    case Calls: return sql ? CrossTab : Totals;
    case Joins: return Calls;
    case SqlConditions: return QueryType;
    case Groups: return SqlConditions;
    case CrossTab: return CalcFields;
    case SqlTotals: return Calls;
    }
    return std::nullopt;
}

// An empty result means no objection, not that the page changed: on a last page the state stays
// where it is. The two checks concern pages of the table path only, so an SQL rule can be walked
// through with no table or field chosen.
QString RuleWizardState::goNext()
{
    if (m_page == Tables && m_work.TableNameList().isEmpty())
        return QStringLiteral("提示您必须至少选定一个数据库!");
    if (m_page == Fields && m_work.FieldSections()->Count() == 0)
        return QStringLiteral("您必须至少选定一个字段!");
    if (const auto next = nextPage())
        m_page = *next;
    return {};
}

void RuleWizardState::goBack()
{
    if (const auto previous = previousPage())
        m_page = *previous;
}

bool RuleWizardState::addTable(const QString &caption)
{
    QStringList tables = m_work.TableNameList();
    for (const QString &t : std::as_const(tables))
        if (sameRuleName(t, caption))
            return false;
    tables << caption.trimmed();
    m_work.setTableNameList(tables);
    return true;
}

void RuleWizardState::removeTable(int index)
{
    // The list is read as a copy, changed and written back; an index outside it leaves the list as
    // it was.
    QStringList tables = m_work.TableNameList();
    if (index >= 0 && index < tables.size())
        tables.removeAt(index);
    m_work.setTableNameList(tables);
}

bool RuleWizardState::addField(const DictionaryField &field)
{
    // Two fields count as the same by their display names, not by their column names, because
    // cellChoices() finds a field by the same pair.
    if (m_work.FieldSections()->IndexOfCaption(field.tableCaption, field.fieldCaption) >= 0)
        return false;
    TFieldSection *s = m_work.FieldSections()->Add();
    s->TableName = field.table;
    s->CTableName = field.tableCaption;
    s->FieldName = field.field;
    s->CFieldName = field.fieldCaption;
    s->FieldType = field.type;
    s->Visible = true;
    return true;
}

// First settles which page the collection belongs to, then whether the column names a table, a
// field or a word from a fixed list. A field column depends on the table already in the same row,
// and the comparison words depend on both its table and its field.
QStringList RuleWizardState::cellChoices(const TCollection *collection, int row, const QString &property) const
{
    if (!collection || row < 0 || row >= collection->Count())
        return {};
    TQZQueryControl &w = const_cast<TQZQueryControl &>(m_work);
    // The page is recognised by the address of the collection, so it must be one of this state's
    // own rule; a collection of another rule gets an empty list. The cast is there to reach the
    // collections from a const method, which only reads them.
    const bool condition = collection == static_cast<const TCollection *>(w.Conditions());
    const bool total = collection == static_cast<const TCollection *>(w.SumFieldSections());
    const bool join = collection == static_cast<const TCollection *>(w.JoinSections());
    if (!condition && !total && !join)
        return {};
    const QObject *item = collection->Items(row);
    auto text = [item](const char *name) { return item->property(name).toString(); };
    // Which property of the row names the table of a field column.
    QString tableProperty;
    if (property == QLatin1String("FieldName") && (condition || total))
        tableProperty = QStringLiteral("TableName");
    else if (property == QLatin1String("SFieldName") && join)
        tableProperty = QStringLiteral("STableName");
    else if (property == QLatin1String("DFieldName") && join)
        tableProperty = QStringLiteral("DTableName");
    const bool tableColumn = ((condition || total) && property == QLatin1String("TableName"))
                             || (join && (property == QLatin1String("STableName") || property == QLatin1String("DTableName")));
    TFieldSections *fields = w.FieldSections();
    QStringList out;
    if (tableColumn) {
        // Tables come from the chosen fields, each once, not from the table list: a table without
        // a chosen field is not offered.
        for (int i = 0; i < fields->Count(); ++i)
            if (!out.contains(fields->Items(i)->CTableName))
                out << fields->Items(i)->CTableName;
        return out;
    }
    if (!tableProperty.isEmpty()) {
        const QString table = text(tableProperty.toLatin1().constData());
        for (int i = 0; i < fields->Count(); ++i)
            if (sameRuleName(fields->Items(i)->CTableName, table))
                out << fields->Items(i)->CFieldName;
        return out;
    }
    if (condition && property == QLatin1String("OperateChar")) {
        // The field's dictionary type decides the words. A row whose table and field match no
        // chosen field has no type to go by and gets none.
        const int f = fields->IndexOfCaption(text("TableName"), text("FieldName"));
        return f < 0 ? QStringList() : OperatorChoices(DictTypeToValueKind(fields->Items(f)->FieldType));
    }
    if (condition && property == QLatin1String("LogicalChar"))
        return {QStringLiteral("并且"), QStringLiteral("或者"), QStringLiteral("结束")};
    if (join && property == QLatin1String("LogicChar"))
        return {QStringLiteral("左连"), QStringLiteral("右连"), QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"),
                QStringLiteral("不等于")};
    if (total && property == QLatin1String("FieldValue"))
        return {QStringLiteral("合计"), QStringLiteral("平均值"), QStringLiteral("记录数"), QStringLiteral("最大值"), QStringLiteral("最小值")};
    return {};
}

// Adds only what is new: with A already a row and a statement using :A and :B, just B is added and
// A keeps its settings. Rows whose parameter has left the statement also stay. Running it twice
// adds nothing the second time.
void RuleWizardState::scanParameters()
{
    for (const QString &name : ScanSqlParameters(m_work.AnalyzerSQL)) {
        if (m_work.SQLConditions()->IndexOf(name) >= 0)
            continue;
        TConditionSQLSection *p = m_work.SQLConditions()->Add();
        p->FieldName = name;
        p->CFieldName = name;
        p->FieldType = QStringLiteral("VarChar");
    }
}

void RuleWizardState::apply(TQZQueryControl &target) const
{
    // The copy comes first, since the loop then sets the kind on the target's own calls. The
    // wizard's rule is left unchanged.
    target.AssignRule(m_work);
    for (int i = 0; i < target.CallSections()->Count(); ++i)
        target.CallSections()->Items(i)->CallType = QStringLiteral("子报表");
}

} // namespace qz
