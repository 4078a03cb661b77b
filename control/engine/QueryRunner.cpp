/*
 * Turns a query rule into one statement with bound values, runs it as a read and leaves rows,
 * statement text and a readable condition line in the rule. RunQueryControl is the entry and hands
 * SQL rules to RunAnalyzerSQL. Both work on a copy of the rule, ask for missing values, build the
 * statement and read it through ReadQueryRows; an SQL rule then passes through cross tab, group
 * summary, calculated columns and totals. The caller's rule is written only at the very end, so a
 * failed or cancelled run keeps its previous result. Rule statements reach the database through
 * readRuleStatement, which sorts failures into the kinds the run functions treat differently.
 */
#include "control/engine/QueryRunner.h"

#include "control/engine/QueryControl.h"
#include "control/engine/ResultSummary.h"
#include "control/engine/SqlText.h"
#include "db/AccountSetUpgrade.h"
#include "framework/controls/QzFormUtils.h"
#include "platform/AdoResultColumns.h"
#include "platform/Database.h"
#include "platform/DbError.h"
#include "platform/Dialect.h"
#include "platform/IdentifierSpelling.h"
#include "platform/MessageService.h"
#include "platform/Money.h"
#include "platform/ReadOnlyStatement.h"
#include "platform/ReportReaderRole.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QRegularExpression>
#include <optional>

namespace qz {

namespace {

const QString RuleError = QStringLiteral("查询规则设置错误!");
const QString Querying = QStringLiteral("正在查询数据...");
constexpr int ProgressCopyMode = 4;

// ---------------------------------------------------------------- words

// Comparison words of conditions.
enum class Compare { Eq, Ne, Gt, Ge, Lt, Le, Prefix, Suffix, Contains, NotContains, In, NotNull };

// An unknown word gives no value instead of a default, so that BuildWizardSQL can refuse the rule
// and not run a comparison nobody chose.
std::optional<Compare> compareWord(const QString &word)
{
    static const QHash<QString, Compare> words{
        {QStringLiteral("等于"), Compare::Eq},          {QStringLiteral("不等于"), Compare::Ne},
        {QStringLiteral("大于"), Compare::Gt},          {QStringLiteral("大于等于"), Compare::Ge},
        {QStringLiteral("小于"), Compare::Lt},          {QStringLiteral("小于等于"), Compare::Le},
        {QStringLiteral("前几个字符是"), Compare::Prefix}, {QStringLiteral("后几个字符是"), Compare::Suffix},
        {QStringLiteral("包含字符"), Compare::Contains}, {QStringLiteral("不包含字符"), Compare::NotContains},
        {QStringLiteral("并含"), Compare::In},          {QStringLiteral("不为空"), Compare::NotNull},
        // Already translated words, as a rule run before may hold them.
        {QStringLiteral("="), Compare::Eq}, {QStringLiteral("<>"), Compare::Ne}, {QStringLiteral(">"), Compare::Gt},
        {QStringLiteral(">="), Compare::Ge}, {QStringLiteral("<"), Compare::Lt}, {QStringLiteral("<="), Compare::Le},
    };
    auto it = words.constFind(word.trimmed());
    if (it == words.constEnd())
        return std::nullopt;
    return *it;
}

// Empty for the pattern words, the list and 不为空, which need SQL of another shape. BuildWizardSQL
// also reads the empty result as a sign to show the word itself in the summary.
QString compareSql(Compare c)
{
    switch (c) {
    case Compare::Eq: return QStringLiteral("=");
    case Compare::Ne: return QStringLiteral("<>");
    case Compare::Gt: return QStringLiteral(">");
    case Compare::Ge: return QStringLiteral(">=");
    case Compare::Lt: return QStringLiteral("<");
    case Compare::Le: return QStringLiteral("<=");
    default: return QString();
    }
}

// The link word after a condition; an empty one ends the list.
std::optional<QString> linkSql(const QString &word)
{
    const QString w = word.trimmed();
    if (w == QStringLiteral("并且") || w.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" and ");
    // Needs no blanks of its own: the caller writes a bracket and a blank before it and a blank
    // and a bracket after it, giving "(T.A = ?) Or (T.B = ?)".
    if (w == QStringLiteral("或者") || w.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Or");
    if (w == QStringLiteral("结束") || w.isEmpty())
        return QStringLiteral(" ");
    return std::nullopt;
}

QString joinSql(const QString &word)
{
    const QString w = word.trimmed();
    if (w == QStringLiteral("大于"))
        return QStringLiteral(" > ");
    if (w == QStringLiteral("小于"))
        return QStringLiteral(" < ");
    if (w == QStringLiteral("不等于"))
        return QStringLiteral(" <> ");
    // 等于, and the outer joins 左连 and 右连, which neither engine writes
    // as *= and =*: an equal join.
    return QStringLiteral(" = ");
}

// Returns the fixed spelling from the list, not the rule's text, since the word is written
// straight into the statement. "sum" comes back as "Sum"; any other word gives no value and the
// caller refuses it.
std::optional<QString> aggregateWord(const QString &word)
{
    for (const char *name : {"Count", "Sum", "Avg", "Max", "Min"})
        if (word.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QLatin1String(name);
    return std::nullopt;
}

// Table and field names cannot be bound as values and stand unquoted in the statement, hence this
// check. One leading letter or underscore and up to 62 more characters make 63, the length
// PostgreSQL keeps of a name.
bool plainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

// ---------------------------------------------------------------- values

QVariant typedValue(const QString &text, ValueKind kind, QDate today, const QString &what)
{
    // Numbers and dates are read from the trimmed text, while a text value is returned as typed,
    // so its outer blanks take part in the comparison.
    const QString v = text.trimmed();
    // Throws in every case; the QVariant return type is there so that it can stand as a branch of
    // the conditional expressions below.
    auto refuse = [&]() -> QVariant {
        throw QueryError(QStringLiteral("%1\n%2: [%3]").arg(RuleError, what, text));
    };
    switch (kind) {
    case ValueKind::Integer: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok ? QVariant(n) : refuse();
    }
    case ValueKind::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && std::isfinite(d) ? QVariant(d) : refuse();
    }
    case ValueKind::Money: {
        const std::optional<Money> m = Money::parse(v);
        return m ? m->toVariant() : refuse();
    }
    // A Boolean is never refused: 是 gives 1 and any other text 0.
    case ValueKind::Boolean:
        return text == QStringLiteral("是") ? 1 : 0;
    case ValueKind::DateTime: {
        // The word stays in the rule and becomes midnight of the run's date here, so a stored rule
        // follows the calendar. 大于等于 with today therefore takes in the whole current day.
        if (v.compare(QLatin1String("today"), Qt::CaseInsensitive) == 0)
            return QDateTime(today, QTime(0, 0));
        // The longer form is tried first; "2024-03-05 14:30" matches it, while "2024-03-05" fails
        // here and is read below as midnight of that day.
        const QDateTime withTime = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (withTime.isValid())
            return withTime;
        const QDate d = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : refuse();
    }
    // Text, pictures and unknown types are bound just as they were typed.
    default:
        return text;
    }
}

// A typed value with a NUL character: PostgreSQL cannot take it and SQLite
// would compare something else than what shows; refused alike on both.
void refuseNul(const QString &value, const QString &what)
{
    if (value.contains(QChar(0)))
        throw QueryError(QStringLiteral("“%1”的值含有空字符(NUL),不能查询,请重新输入").arg(what));
}

// 并含: the value is a comma list, items optionally in quotes.
QStringList listItems(const QString &value)
{
    // "'A01', B02,," gives A01 and B02: empty pieces are skipped, blanks trimmed and one pair of
    // quotes taken off. A bare pair of quotes leaves nothing and is dropped, so the result may be
    // empty and the caller has to check.
    QStringList items;
    for (QString item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2);
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// Pieces are joined by commas until the text reaches 100 characters; from then on each new piece
// starts a line of its own.
void addToSummary(QString &summary, const QString &piece)
{
    if (!summary.isEmpty())
        summary += summary.size() < 100 ? QStringLiteral(",") : QStringLiteral("\r");
    summary += piece;
}

// ---------------------------------------------------------------- running

// A rule's statement runs only as a read, of the program's own tables and
// views. A refusal, and a failure while it runs (the read-only transaction
// refusing a write among them), names the rule error and the reason; a
// cancel, the time limit and a login that cannot take the readers' role
// are no error of the rule.
StatementRows readRuleStatement(Database &db, const QString &sql, const QVariantList &values,
                                const StatementWatch &watch)
{
    try {
        // Tokens are expanded only for the database. The callers keep the unexpanded text, which
        // serves for the column titles, the error file and ResultSQL.
        return readOnlyStatement(db, db.dialect().expandExpressionTokens(sql), values, RuleReadableTables(), watch);
    } catch (const StatementStopped &e) {
        throw QueryStopped(e.message());
    } catch (const ReaderRoleMissing &e) {
        // Kept apart from QueryError proper, because the run functions show this message alone and
        // do not blame the rule's statement for it.
        throw QueryNotRun(e.message());
    } catch (const DbError &e) {
        throw QueryError(QStringLiteral("%1\n%2").arg(RuleError, e.message()));
    }
}

// A limit of zero or less in the context means the configured one. Without a ui no keepGoing is
// set, so only the time limit can end the run. The function keeps the bare ui pointer, so the ui
// must outlive the watch.
StatementWatch watchOf(const QueryRunContext &context)
{
    StatementWatch watch;
    watch.timeLimitSeconds = context.timeLimitSeconds > 0 ? context.timeLimitSeconds : RuleTimeLimitSeconds();
    if (QueryRunUi *ui = context.ui)
        watch.keepGoing = [ui](qint64 rows) { return ui->keepRunning(rows); };
    return watch;
}

// Closing in the destructor covers early returns and exceptions alike. The window is still open
// while a catch block shows its message, and it must be created after the value dialog, not
// before.
class ProgressWindow {
public:
    explicit ProgressWindow(QueryRunUi *ui) : m_ui(ui)
    {
        if (m_ui)
            m_ui->showProgress(Querying, 0, 0, ProgressCopyMode);
    }
    ~ProgressWindow()
    {
        if (m_ui)
            m_ui->closeProgress();
    }

private:
    QueryRunUi *m_ui;
};

void tell(const QueryRunContext &context, const QString &text)
{
    if (context.ui)
        context.ui->showMessage(text);
    else
        inform(QString(), text);
}

// Exact decimal columns count as money, so ReadQueryRows brings doubles found in them to four
// decimals. Types not listed are treated as text.
ResultType resultTypeOf(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord: case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
        return ResultType::Integer;
    case TFieldType::ftFloat:
        return ResultType::Float;
    case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
        return ResultType::Money;
    case TFieldType::ftBoolean:
        return ResultType::Boolean;
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime: case TFieldType::ftTimeStamp:
        return ResultType::DateTime;
    case TFieldType::ftBytes: case TFieldType::ftVarBytes: case TFieldType::ftBlob: case TFieldType::ftGraphic:
    case TFieldType::ftTypedBinary:
        return ResultType::Bytes;
    default:
        return ResultType::Text;
    }
}

// The columns of a run: the statement's, a money column per calculated
// column not already there, and the row kinds.
void finishColumns(QueryResult &result, const TQZQueryControl &rule)
{
    for (int i = 0; i < rule.CalcFieldSections()->Count(); ++i) {
        const QString name = rule.CalcFieldSections()->Items(i)->FieldName;
        // A column the statement already gives under this name keeps its place and type. For a new
        // one the rows are widened at once, so that row length and column count never drift apart
        // between two rounds.
        if (result.columnIndex(name) < 0) {
            result.columns << QueryColumn{name, ResultType::Money, 0};
            for (QueryResult::Row &row : result.rows)
                row.resize(result.columns.size());
        }
    }
    // Comes after the calculated columns, so the kind column stands last unless the statement or a
    // calculated column already brought one.
    result.ensureKindColumn();
    result.open = true;
}

void writeErrorFile(const QString &folder, const QString &sql)
{
    // Failing to write it must never hide the message.
    WholeFile::save(folder.isEmpty() ? AppFilePath(QStringLiteral("Error.txt"))
                                     : QDir(folder).filePath(QStringLiteral("Error.txt")),
                    sql.toUtf8());
}

std::function<bool(const QString &, const QString &)> dictionaryOf(const QueryRunContext &context)
{
    // A test supplied by the context replaces the database lookup completely.
    if (context.isDictionaryField)
        return context.isDictionaryField;
    Database *db = context.data;
    // Copies of the returned function must share one cache, hence the shared pointer. It keeps
    // negative answers too, so a field used in several conditions and joins costs one query. The
    // cache lives only as long as the function, so the next run sees changes in the dictionary.
    auto known = std::make_shared<QHash<QString, bool>>();
    return [db, known](const QString &table, const QString &field) {
        // "tStock" and "Qty" give the key TSTOCK.QTY, matching the case-blind comparison in the
        // query below.
        const QString key = table.toUpper() + QLatin1Char('.') + field.toUpper();
        auto it = known->constFind(key);
        if (it != known->constEnd())
            return *it;
        const Dialect &d = db->dialect();
        const bool found =
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM tDictDlt WHERE %1 AND %2")
                           .arg(d.equalsNoCase(QStringLiteral("TableName"), QStringLiteral("?")),
                                d.equalsNoCase(QStringLiteral("FieldName"), QStringLiteral("?"))),
                       {table, field})
                .toInt()
            > 0;
        known->insert(key, found);
        return found;
    };
}

} // namespace

// Blanks and case do not matter: " varchar " is Text. A word outside the list gives None, and
// typedValue then binds the text unchanged instead of refusing it.
ValueKind DictTypeToValueKind(const QString &typeWord)
{
    const QString w = typeWord.trimmed().toUpper();
    if (w == QLatin1String("CHAR") || w == QLatin1String("VARCHAR"))
        return ValueKind::Text;
    if (w == QLatin1String("SMALLINT") || w == QLatin1String("TINYINT") || w == QLatin1String("INT"))
        return ValueKind::Integer;
    if (w == QLatin1String("FLOAT"))
        return ValueKind::Float;
    if (w == QLatin1String("MONEY"))
        return ValueKind::Money;
    if (w == QLatin1String("BIT"))
        return ValueKind::Boolean;
    if (w == QLatin1String("DATETIME"))
        return ValueKind::DateTime;
    if (w == QLatin1String("IMAGE"))
        return ValueKind::Picture;
    return ValueKind::None;
}

// Names are checked and written into the text; condition values travel as ? marks. The order of
// out.values must follow the order of the marks, which holds because each condition appends both
// together and the joins, written after them, have no values. Throws QueryError for a name, word
// or value it cannot accept.
BuiltStatement BuildWizardSQL(const TQZQueryControl &rule, const Dialect &dialect, QDate today,
                              const std::function<bool(const QString &, const QString &)> &isDictionaryField)
{
    BuiltStatement out;
    // The table list serves only as a sign that the rule is filled in; the From list below is
    // gathered from the fields. An empty sql tells the caller there is nothing to run.
    if (rule.TableNameList().isEmpty())
        return out;
    const TFieldSections *fields = rule.FieldSections();
    // Each name pair that enters the text passes through here, from the columns as well as from
    // conditions and joins. Without a dictionary test only the form of the names is checked.
    auto checkedName = [&](const TFieldSection *f) {
        if (!plainIdentifier(f->TableName) || !plainIdentifier(f->FieldName)
            || (isDictionaryField && !isDictionaryField(f->TableName, f->FieldName)))
            throw QueryError(QStringLiteral("%1\n数据字典中没有[%2.%3]").arg(RuleError, f->TableName, f->FieldName));
        return f->TableName + QLatin1Char('.') + f->FieldName;
    };

    // The three lists grow side by side, each entry with a trailing comma that is cut after the
    // loop. T.A and a Sum of T.B give "T.A,Sum(T.B) as B", " Group by T.A" and " Order by T.A,B".
    QString select = QStringLiteral("Select DISTINCT "), order = QStringLiteral(" Order by "),
            group = QStringLiteral(" Group by ");
    QStringList tables;
    bool aggregate = false;
    for (int i = 0; i < fields->Count(); ++i) {
        const TFieldSection *f = fields->Items(i);
        if (f->TableName.isEmpty())
            continue;
        const QString tf = checkedName(f);
        bool listed = false;
        // Compared without case, so that tStock and TSTOCK do not enter From twice, which would
        // name the same table two times.
        for (const QString &t : std::as_const(tables))
            listed = listed || sameRuleName(t, f->TableName);
        if (!listed)
            tables << f->TableName;
        // A hidden field has already brought its table into From, so conditions and joins can use
        // it although it is not selected.
        if (!f->Visible)
            continue;
        if (!f->Sumtype.trimmed().isEmpty()) {
            const std::optional<QString> fn = aggregateWord(f->Sumtype);
            if (!fn)
                throw QueryError(QStringLiteral("%1\n%2").arg(RuleError, f->Sumtype));
            select += *fn + QLatin1Char('(') + tf + QStringLiteral(") as ") + f->FieldName + QLatin1Char(',');
            aggregate = true;
            // An aggregate is ordered by its name: the engines order a
            // DISTINCT result only by what it selects.
            order += f->FieldName + QLatin1Char(',');
        } else {
            select += tf + QLatin1Char(',');
            group += tf + QLatin1Char(',');
            order += tf + QLatin1Char(',');
        }
    }
    select.chop(1);
    order.chop(1);
    group.chop(1);
    select += QStringLiteral(" From ") + tables.join(QLatin1Char(','));

    const TConditionSections *conditions = rule.Conditions();
    // A condition without a value is left out of the statement, except 不为空, which needs none.
    auto conditionActive = [&](const TConditionSection *c) {
        const std::optional<Compare> cmp = compareWord(c->OperateChar);
        return !c->FieldValue.isEmpty() || (cmp && *cmp == Compare::NotNull);
    };
    bool anyValue = false;
    for (int i = 0; i < conditions->Count(); ++i)
        anyValue = anyValue || conditionActive(conditions->Items(i));
    const TJoinSections *joins = rule.JoinSections();
    auto joinComplete = [](const TJoinSection *j) {
        return !j->STableName.isEmpty() && !j->SFieldName.isEmpty() && !j->DTableName.isEmpty()
            && !j->DFieldName.isEmpty();
    };
    bool anyJoin = false;
    for (int i = 0; i < joins->Count(); ++i)
        anyJoin = anyJoin || joinComplete(joins->Items(i));

    // With neither an active condition nor a complete join the statement ends here and carries no
    // Order by.
    if (!anyValue && !anyJoin) {
        out.sql = aggregate ? select + group : select;
        return out;
    }

    QString where;
    int written = 0;
    for (int i = 0; i < conditions->Count(); ++i) {
        const TConditionSection *c = conditions->Items(i);
        // Conditions hold display names, which the field list translates into real table and field
        // names. A condition whose field is not in the list is passed over.
        const int fi = fields->IndexOfCaption(c->TableName, c->FieldName);
        if (fi < 0 || c->OperateChar.trimmed().isEmpty() || !conditionActive(c))
            continue;
        refuseNul(c->FieldValue, c->FieldName);
        const TFieldSection *f = fields->Items(fi);
        const QString tf = checkedName(f);
        const ValueKind kind = DictTypeToValueKind(f->FieldType);
        const std::optional<QString> link = linkSql(c->LogicalChar);
        if (!link)
            throw QueryError(QStringLiteral("%1\n%2").arg(RuleError, c->LogicalChar));
        std::optional<Compare> cmp = compareWord(c->OperateChar);
        if (kind == ValueKind::Boolean && !(cmp && *cmp == Compare::NotNull))
            cmp = Compare::Eq; // 是 / 否 compare as 1 / 0
        if (!cmp)
            throw QueryError(QStringLiteral("%1\n%2").arg(RuleError, c->OperateChar));
        // The summary shows the sign where there is one, as in "数量 >= [10]", and otherwise the
        // word, as in "名称 包含字符 [ab]".
        const QString shownOp = compareSql(*cmp).isEmpty() ? c->OperateChar.trimmed() : compareSql(*cmp);
        addToSummary(out.summary, c->FieldName + QLatin1Char(' ') + shownOp + QStringLiteral(" [") + c->FieldValue
                                      + QLatin1Char(']'));
        QString test;
        switch (*cmp) {
        case Compare::Prefix:
        case Compare::Suffix:
        case Compare::Contains:
        case Compare::NotContains: {
            // The wildcards belong to the bound value, not to the statement text: 后几个字符是 with 01
            // binds "%01". The three shapes can thus share one test with a single mark.
            const QString pattern = *cmp == Compare::Prefix ? Dialect::prefixPattern(c->FieldValue)
                : *cmp == Compare::Suffix ? QLatin1Char('%') + Dialect::escapeLike(c->FieldValue)
                                          : Dialect::containsPattern(c->FieldValue);
            test = dialect.likeNoCase(tf, QStringLiteral("?"));
            if (*cmp == Compare::NotContains)
                test = QStringLiteral("NOT ") + test;
            out.values << pattern;
            break;
        }
        case Compare::In: {
            // One mark and one typed value per item: "1,2,3" on an INT field gives "T.F In (?, ?,
            // ?)" and three integers. A value of nothing but commas is refused, since "In ()" is
            // no valid list on PostgreSQL.
            const QStringList items = listItems(c->FieldValue);
            if (items.isEmpty())
                throw QueryError(QStringLiteral("%1\n%2: [%3]").arg(RuleError, c->FieldName, c->FieldValue));
            QStringList marks;
            for (const QString &item : items) {
                out.values << typedValue(item, kind, today, c->FieldName);
                marks << QStringLiteral("?");
            }
            test = tf + QStringLiteral(" In (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            break;
        }
        // Writes no mark, so it must not add a value either; an extra one would shift all later
        // values by one place.
        case Compare::NotNull:
            test = tf + QStringLiteral(" Is Not Null");
            break;
        default:
            out.values << typedValue(c->FieldValue, kind, today, c->FieldName);
            test = tf + QLatin1Char(' ') + compareSql(*cmp) + QStringLiteral(" ?");
            break;
        }
        where += QStringLiteral(" (") + test + QStringLiteral(") ") + *link;
        ++written;
    }
    // Each condition wrote its own link word, and the last one has nothing to link to. " (T.A = ?)
    // and " is cut back to " (T.A = ?)".
    if (written > 0)
        where = CutAfterLastBracket(where);

    QString joinText;
    for (int i = 0; i < joins->Count(); ++i) {
        const TJoinSection *j = joins->Items(i);
        if (!joinComplete(j))
            continue;
        // Both ends are looked up by display name; a join with an end missing from the field list
        // is passed over.
        const int s = fields->IndexOfCaption(j->STableName, j->SFieldName);
        const int d = fields->IndexOfCaption(j->DTableName, j->DFieldName);
        if (s < 0 || d < 0)
            continue;
        joinText += QStringLiteral(" (") + checkedName(fields->Items(s)) + joinSql(j->LogicChar)
            + checkedName(fields->Items(d)) + QStringLiteral(")  And ");
    }
    // Drops the And left after the last join, in the same way as for the conditions.
    joinText = CutAfterLastBracket(joinText);
    if (!where.isEmpty() && !joinText.isEmpty())
        where += QStringLiteral(" And ");
    where += joinText;

    out.sql = select;
    if (!where.isEmpty())
        out.sql += QStringLiteral(" Where ") + where;
    // SQL wants Group by before Order by. Without an aggregate no grouping is needed, as DISTINCT
    // already removes equal rows.
    out.sql += aggregate ? group + order : order;
    return out;
}

// Works in two passes: first each placeholder in the text gives way to its ParName fragment, or to
// a blank when no value is given, then the values are collected by parameter name. The result
// still holds named parameters; BuildCrossTabSQL turns them into positions once the text is final.
SqlRuleStatement BuildSqlRuleStatement(const TQZQueryControl &rule, QDate today)
{
    SqlRuleStatement out;
    out.sql = rule.AnalyzerSQL;
    const TConditionSQLSections *params = rule.SQLConditions();
    for (int i = 0; i < params->Count(); ++i) {
        const TConditionSQLSection *p = params->Items(i);
        // A fragment that holds its own placeholder would be filled forever.
        if (hasPlaceholder(p->ParName, p->FieldName))
            throw QueryError(QStringLiteral("%1\n%2: %3").arg(RuleError, p->FieldName, p->ParName));
        out.sql = ReplaceSQLPlaceholder(out.sql, p->FieldName, p->FieldValue.isEmpty() ? QStringLiteral(" ") : p->ParName);
    }
    for (int i = 0; i < params->Count(); ++i) {
        const TConditionSQLSection *p = params->Items(i);
        // Must be the same test as in the first pass, so that a fragment placed in the text also
        // gets its value. A parameter left empty has neither.
        if (p->FieldValue.isEmpty())
            continue;
        refuseNul(p->FieldValue, p->CFieldName.isEmpty() ? p->FieldName : p->CFieldName);
        addToSummary(out.summary, p->CFieldName + p->FieldValue);
        const QString type = p->FieldType.trimmed().toUpper();
        // A type word not listed below stays None, and its value is bound as the typed text.
        ValueKind kind = ValueKind::None;
        if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR"))
            kind = ValueKind::Text;
        else if (type == QLatin1String("INT") || type == QLatin1String("SMALLINT"))
            kind = ValueKind::Integer;
        else if (type == QLatin1String("FLOAT"))
            kind = ValueKind::Float;
        else if (type == QLatin1String("MONEY"))
            kind = ValueKind::Money;
        else if (type == QLatin1String("DATETIME"))
            kind = ValueKind::DateTime;
        else if (type == QLatin1String("BIT"))
            kind = ValueKind::Boolean;
        // Booleans are settled here because typedValue compares the untrimmed text, and a blank
        // beside 是 would turn it into 0. With FieldName "abDate1" the value is stored under DATE1,
        // so the fragment has to write :Date1.
        QVariant value = kind == ValueKind::Boolean
            ? QVariant(p->FieldValue.trimmed().compare(QStringLiteral("是"), Qt::CaseInsensitive) == 0 ? 1 : 0)
            : typedValue(p->FieldValue, kind, today, p->CFieldName.isEmpty() ? p->FieldName : p->CFieldName);
        // The parameter is named by the placeholder without its two-letter prefix.
        out.values.insert(p->FieldName.mid(2).toUpper(), value);
    }
    return out;
}

// Adds one summed column per cross value to the rule's statement and groups by the key columns.
// JCType 1 first runs a query of its own to find the values, JCType 2 takes the columns from
// JCSections, and anything else returns the statement with only its parameters bound.
CrossTab BuildCrossTabSQL(const TQZQueryControl &rule, Database &db, const SqlRuleStatement &statement,
                          const StatementWatch &watch)
{
    CrossTab out;
    auto unchanged = [&] {
        const PositionalStatement b = bindNamedParameters(statement.sql, statement.values);
        out.statement.sql = b.text;
        out.statement.values = b.values;
        return out;
    };
    // Automatic columns need both the field to spread and the field to sum; with either missing
    // the rule runs as a plain statement.
    const bool automatic = rule.JCType == 1 && !rule.JCField.isEmpty() && !rule.JCResultField.isEmpty();
    if (!automatic && rule.JCType != 2)
        return unchanged();
    const QString sql = statement.sql;
    // The new columns go in just before this From. It has to be the outer one, as a subquery in
    // the select list may hold a From too.
    const qsizetype from = firstTopLevelFrom(sql);
    if (from < 0)
        throw QueryError(QStringLiteral("%1\n%2").arg(RuleError, sql));
    const Dialect &dialect = db.dialect();

    struct CrossColumn {
        QString name;
        QString expression;
    };
    QList<CrossColumn> columns;
    QStringList used;
    // Compares in upper case because result columns are found without regard to case: the values
    // "A" and "a" become columns A and a_2.
    auto uniqueName = [&](QString name) {
        const QString base = name;
        for (int n = 2; used.contains(name.toUpper()); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        used << name.toUpper();
        return name;
    };
    // The cross values are bound like the rule's own parameters.
    QHash<QString, QVariant> values = statement.values;

    if (automatic) {
        QString fromPart = sql.mid(from);
        // The rule's own order is cut off, since a DISTINCT query may order only by what it
        // selects and the rule may sort by other columns.
        const qsizetype orderAt = topLevelOrderBy(fromPart);
        if (orderAt >= 0)
            fromPart = fromPart.left(orderAt);
        if (!isSingleStatement(sql))
            throw QueryError(QStringLiteral("%1\n%2").arg(RuleError, sql));
        // Reuses the rule's From and conditions, so only values that occur in the selected rows
        // become columns. ORDER BY 1 keeps the columns in value order from run to run.
        const PositionalStatement distinct = bindNamedParameters(
            QStringLiteral("Select distinct ") + rule.JCField + QStringLiteral(" AS qz_value ") + fromPart
                + QStringLiteral(" ORDER BY 1"),
            statement.values);
        QList<QVariant> distinctValues;
        for (const QVariantList &row : readRuleStatement(db, distinct.text, distinct.values, watch).rows)
            distinctValues << row.value(0);
        for (const QVariant &v : std::as_const(distinctValues)) {
            // Null and blank values are both named 空值, and uniqueName makes the second 空值_2. A
            // name starting with a digit gets a T in front, so 2023 becomes T2023.
            QString name = v.isNull() ? QString() : v.toString().trimmed();
            if (name.isEmpty())
                name = QStringLiteral("空值");
            else if (name.front().isDigit())
                name = QLatin1Char('T') + name;
            CrossColumn c;
            c.name = uniqueName(name);
            // Null needs a test of its own, as "= NULL" is never true in SQL and the column would
            // stay empty.
            if (v.isNull()) {
                c.expression = QStringLiteral("CASE WHEN %1 IS NULL THEN %2 END").arg(rule.JCField, rule.JCResultField);
            } else {
                // The number is the column's position before it is added, so no two columns share
                // a parameter: the first non-null value, if it leads the list, is bound as
                // QZCROSS0.
                const QString parameter = QStringLiteral("QZCROSS%1").arg(columns.size());
                values.insert(parameter, v);
                c.expression = QStringLiteral("CASE WHEN %1 = :%2 THEN %3 END")
                                   .arg(rule.JCField, parameter, rule.JCResultField);
            }
            columns << c;
        }
    } else {
        for (int i = 0; i < rule.JCSections()->Count(); ++i) {
            const TJCSection *s = rule.JCSections()->Items(i);
            columns << CrossColumn{uniqueName(s->JCName.trimmed()),
                                   QStringLiteral("CASE WHEN %1 THEN %2 END").arg(s->JCCondition, s->JCResult)};
        }
    }

    // One statement over a common table expression: the rows with the cross
    // columns, grouped by the keys. No temporary table, so a rule runs read-only.
    const QString subtotal = QStringLiteral("小计");
    // The select list is extended at its end, and the From part with everything behind it follows
    // unchanged, so the rule's conditions apply inside the common table expression.
    QString inner = sql.left(from).trimmed();
    QString sums;
    QStringList across;
    // A CASE without ELSE gives null for rows of other columns, and SUM skips nulls. The across
    // total adds the cells with +, where a single null would make the whole sum null, hence
    // ifNull: rows 5/null and null/7 add up to 12.
    for (const CrossColumn &c : std::as_const(columns)) {
        const QString quoted = dialect.quoteIdentifier(c.name);
        inner += QStringLiteral(", ") + c.expression + QStringLiteral(" AS ") + quoted;
        sums += QStringLiteral(", SUM(%1) AS %1").arg(quoted);
        across << dialect.ifNull(quoted, QStringLiteral("0"));
        if (rule.JCSum)
            out.totals << qMakePair(c.name, QStringLiteral("合计"));
    }
    // A single cross column would only be repeated by 小计, so two are needed. Without JCSum the
    // column is still there, but filled with 0.
    if (columns.size() >= 2) {
        const QString expression = rule.JCSum ? across.join(QLatin1Char('+')) : QStringLiteral("0");
        sums += QStringLiteral(", SUM(%1) AS %2").arg(expression, dialect.quoteIdentifier(subtotal));
        out.totals << qMakePair(subtotal, QStringLiteral("合计"));
    }
    // Binding waits for the finished text, because the cross parameters stand before the rule's
    // own in it and positions follow the text. The outer select sees only columns of qz_cross, so
    // the key fields must be names the rule's select list gives.
    const PositionalStatement bound = bindNamedParameters(
        QStringLiteral("WITH qz_cross AS (") + inner + QLatin1Char(' ') + sql.mid(from) + QStringLiteral(") SELECT ")
            + rule.JCKeyfields + sums + QStringLiteral(" FROM qz_cross GROUP BY ") + rule.JCKeyfields
            + QStringLiteral(" ORDER BY ") + rule.JCKeyfields,
        values);
    out.statement.sql = bound.text;
    out.statement.values = bound.values;
    return out;
}

// The file is read at each call, so a change applies to the next run. Whole numbers from 1 to
// 86400, one day, are taken: "600" gives 600, while "0", "abc" or a missing key gives 300.
int RuleTimeLimitSeconds()
{
    constexpr int fallback = 300;
    bool ok = false;
    const int seconds = ReadIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("参数"),
                                     QStringLiteral("查询限时"), fallback)
                            .toString()
                            .trimmed()
                            .toInt(&ok);
    return ok && seconds >= 1 && seconds <= 86400 ? seconds : fallback;
}

namespace {

// One list for the whole program, created at first use, so it works whatever the order of static
// initialisation. Nothing removes a name again before the program ends.
QStringList &addedReadableTables()
{
    static QStringList names;
    return names;
}

} // namespace

// Built anew for each statement, so tables added between two runs are readable in the next one.
QStringList RuleReadableTables()
{
    return schema::schemaRelationNames() + addedReadableTables();
}

void AddRuleReadableTables(const QStringList &names)
{
    // Adding the same names again, in whatever case, changes nothing, so callers may repeat the
    // call.
    for (const QString &n : names)
        if (!addedReadableTables().contains(n, Qt::CaseInsensitive))
            addedReadableTables() << n;
}

QueryResult ReadQueryRows(Database &db, const QString &sql, const QVariantList &values)
{
    // No keepGoing is set here, so such a read ends early only through the time limit.
    StatementWatch watch;
    watch.timeLimitSeconds = RuleTimeLimitSeconds();
    return ReadQueryRows(db, sql, values, watch);
}

QueryResult ReadQueryRows(Database &db, const QString &sql, const QVariantList &values, const StatementWatch &watch)
{
    QueryResult result;
    StatementRows read = readRuleStatement(db, sql, values, watch);
    QList<ResultColumn> &columns = read.columns;
    std::vector<QueryResult::Row> &raw = read.rows;
    const int n = int(columns.size());
    // Titles as the statement writes them, the same on both engines.
    const QStringList written = selectListNames(sql);
    // Names from the statement are used only when their count matches the columns, as otherwise
    // they could not be assigned by position. In the other case PostgreSQL still needs help: it
    // folds unquoted names, so Qty arrives as qty and is looked up in the text again.
    for (int i = 0; i < n; ++i) {
        if (written.size() == n)
            columns[i].name = written.at(i);
        else if (db.engine() == Engine::PostgreSQL)
            columns[i].name = spelledIdentifier(columns[i].name, sql);
    }
    for (int i = 0; i < n; ++i) {
        // A column may arrive without a declared type; its type is then decided from all its
        // values together, not from the first row alone.
        if (columns[i].type == TFieldType::ftUnknown) {
            ValueTypeVote vote;
            for (const QueryResult::Row &row : raw)
                vote.add(row[i]);
            columns[i].type = vote.type();
        }
        result.columns << QueryColumn{columns[i].name, resultTypeOf(columns[i].type), columns[i].size};
    }
    // Runs only after all column types are settled, because it converts by them. Nulls stay null,
    // so an empty amount does not turn into 0.
    for (QueryResult::Row &row : raw)
        for (int i = 0; i < n; ++i) {
            QVariant &v = row[i];
            if (v.isNull())
                continue;
            // SQLite hands money back as a double: rounded to four decimals.
            if (result.columns[i].type == ResultType::Money && v.typeId() == QMetaType::Double)
                v = moneyFromDouble(v.toDouble()).toVariant();
            else
                v = valueFromDriver(v, columns[i].type);
        }
    result.rows = std::move(raw);
    result.open = true;
    return result;
}

// Returns true only when the rule holds a new result; false covers an empty rule, a cancelled
// dialog and failures already shown. An error in a wizard rule's statement is shown here, while a
// QueryError of an SQL rule passes on to the caller.
bool RunQueryControl(TQZQueryControl &rule, const QueryRunContext &context)
{
    if (!context.data)
        throw QueryError(QStringLiteral("%1\nno data connection").arg(RuleError));
    if (rule.QueryIndex == 1)
        return RunAnalyzerSQL(rule, context);
    if (rule.TableNameList().isEmpty())
        return false;

    // The run's own copy: typed values never reach the stored rule.
    TQZQueryControl work;
    work.AssignRule(rule);
    bool missing = false;
    for (int i = 0; i < work.Conditions()->Count(); ++i) {
        const TConditionSection *c = work.Conditions()->Items(i);
        const std::optional<Compare> cmp = compareWord(c->OperateChar);
        missing = missing || (c->FieldValue.isEmpty() && !(cmp && *cmp == Compare::NotNull));
    }
    // One missing value brings up the dialog with all conditions, so those already filled can be
    // changed too and the rows match the conditions by index.
    if (missing) {
        QList<ConditionRow> rows;
        for (int i = 0; i < work.Conditions()->Count(); ++i) {
            const TConditionSection *c = work.Conditions()->Items(i);
            rows << ConditionRow{c->TableName + QStringLiteral("__") + c->FieldName, c->OperateChar, c->FieldValue,
                                 c->LogicalChar};
        }
        // Without a ui nobody can supply the value, so the run ends as if cancelled.
        if (!context.ui || !context.ui->inputConditionValues(rows, true))
            return false;
        // Values go into the copy. One still empty after the dialog is no error: BuildWizardSQL
        // leaves its condition out.
        for (int i = 0; i < rows.size() && i < work.Conditions()->Count(); ++i)
            work.Conditions()->Items(i)->FieldValue = rows[i].value;
    }

    BuiltStatement statement;
    try {
        // Refusals while building are shown before the progress window opens, and no error file is
        // written, as there is no statement yet.
        statement = BuildWizardSQL(work, context.data->dialect(), context.today, dictionaryOf(context));
    } catch (const QueryError &e) {
        tell(context, e.message());
        return false;
    }
    if (statement.sql.isEmpty())
        return false;

    ProgressWindow progress(context.ui);
    QueryResult result;
    try {
        result = ReadQueryRows(*context.data, statement.sql, statement.values, watchOf(context));
    } catch (const QueryNotRun &e) {
        // Must be caught before the general handler, which would blame the rule and write the
        // error file for a mere cancel or time limit.
        tell(context, e.message());
        return false;
    } catch (const std::exception &) {
        // The file receives the full statement with its ? marks; the values are not in it.
        writeErrorFile(context.errorFolder, statement.sql);
        tell(context, RuleError + QLatin1Char('\n') + WrapSQLText(statement.sql, QLatin1Char('\n')));
        return false;
    }
    // Adds the calculated columns with empty values; nothing in this function computes them.
    finishColumns(result, work);
    // The fields of the rule show their display names.
    for (QueryColumn &c : result.columns) {
        // An aggregate column finds its caption too, since it was selected under the field's own
        // name.
        const int f = work.FieldSections()->IndexOf(c.name);
        if (f >= 0)
            c.caption = work.FieldSections()->Items(f)->CFieldName;
    }
    // The first change to the caller's rule, made after the last step that can refuse the run.
    rule.Result() = std::move(result);
    rule.ResultSQL = statement.sql;
    rule.ConditionSummary = statement.summary;
    return true;
}

// Returns false for an empty statement, a cancelled dialog, or a run that was stopped or not
// allowed. Other errors leave as exceptions, with the progress window closed by its destructor and
// the caller's rule unchanged.
bool RunAnalyzerSQL(TQZQueryControl &rule, const QueryRunContext &context)
{
    if (!context.data)
        throw QueryError(QStringLiteral("%1\nno data connection").arg(RuleError));
    if (rule.AnalyzerSQL.trimmed().isEmpty())
        return false;
    TQZQueryControl work;
    work.AssignRule(rule);
    bool missing = false;
    // A value of blanks counts as missing here, so the operator is asked again, with all
    // parameters shown.
    for (int i = 0; i < work.SQLConditions()->Count(); ++i)
        missing = missing || work.SQLConditions()->Items(i)->FieldValue.trimmed().isEmpty();
    if (missing) {
        QList<ConditionRow> rows;
        for (int i = 0; i < work.SQLConditions()->Count(); ++i) {
            const TConditionSQLSection *p = work.SQLConditions()->Items(i);
            rows << ConditionRow{p->CFieldName, QString(), p->FieldValue, QString()};
        }
        if (!context.ui || !context.ui->inputConditionValues(rows, false))
            return false;
        for (int i = 0; i < rows.size() && i < work.SQLConditions()->Count(); ++i)
            work.SQLConditions()->Items(i)->FieldValue = rows[i].value;
    }

    ProgressWindow progress(context.ui);
    const SqlRuleStatement statement = BuildSqlRuleStatement(work, context.today);
    const StatementWatch watch = watchOf(context);
    CrossTab cross;
    try {
        // May already run a query, the search for the cross values, so it stands in the same try
        // as the main read and obeys the same watch.
        cross = BuildCrossTabSQL(work, *context.data, statement, watch);
        work.Result() = ReadQueryRows(*context.data, cross.statement.sql, cross.statement.values, watch);
    } catch (const QueryNotRun &e) {
        tell(context, e.message());
        return false;
    }
    // The cross-tab totals join the rule's own totals in the copy only. Added to the caller's rule
    // they would pile up with each run and be stored with it.
    for (const auto &[column, kind] : cross.totals) {
        TSumFieldSection *t = work.SumFieldSections()->Add();
        t->FieldName = column;
        t->FieldValue = kind;
    }
    // Comes first, so that the steps after it find the calculated columns and the row kind column
    // in place in every row.
    finishColumns(work.Result(), work);
    BuildGroupSummary(work);
    ComputeCalcAndTotals(work, [&](const QString &text) { tell(context, text); });
    ComputeSQLTotals(work);
    // The rows are moved, not copied, so work's result must not be used after this.
    rule.Result() = std::move(work.Result());
    // Holds the statement as finally run, with the cross tab built in and ? marks for the values.
    rule.ResultSQL = cross.statement.sql;
    rule.ConditionSummary = statement.summary;
    return true;
}

} // namespace qz
