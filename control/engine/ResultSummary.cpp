/*
 * Finishes a run's rows in place, on the result that the rule holds. BuildGroupSummary swaps the
 * row list for headers, data rows and optional subtotals and tags each with its kind, which the
 * later passes use to tell data from decoration. ComputeCalcAndTotals resolves each formula once,
 * fills the calculated cells row by row and, for a wizard rule, hands the same row to the totals
 * afterwards. ComputeSQLTotals does the totals alone. Sums go through Money and formulas through
 * double; an empty cell counts as zero in both.
 */
#include "control/engine/ResultSummary.h"

#include "control/engine/QueryControl.h"
#include "control/engine/QueryResult.h"
#include "control/engine/QzParser.h"
#include "platform/Money.h"

#include <cmath>
#include <memory>
#include <vector>

namespace qz {

namespace {

const QString SubtotalLabel = QStringLiteral("小计:");
const QString CalcTable = QStringLiteral("计算");
const QString UnknownReference = QStringLiteral("计算字段与数据字典不同步请重设计算字段!");

using Row = QueryResult::Row;

// Unreadable values become zero just like empty ones, so a bad cell adds nothing to a sum. It
// still takes part in an extreme: -5 and an empty cell have the maximum 0.
Money cellMoney(const QVariant &v)
{
    if (v.isNull())
        return Money();
    bool ok = false;
    const Money m = Money::fromVariant(v, &ok);
    return ok ? m : Money();
}

// A money amount in a column of the given type.
QVariant moneyCell(Money m, ResultType type)
{
    switch (type) {
    case ResultType::Integer:
        // The raw value carries four decimals: 120000 is 12 and becomes a whole number, while
        // 65000, an average of 6.5, leaves a remainder and stays a double instead of being cut to
        // 6.
        if (m.raw() % 10000 == 0)
            return QVariant(qint64(m.raw() / 10000));
        return m.toDouble();
    case ResultType::Float:
        return m.toDouble();
    default:
        return m.toVariant();
    }
}

// False means the cell cannot be read as a number, which makes the whole formula 0 for that row.
// Null and blank text succeed with 0.
bool cellDouble(const QVariant &v, double *out)
{
    if (v.isNull()) {
        *out = 0;
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        *out = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const QString text = v.toString().trimmed();
        *out = text.isEmpty() ? 0 : text.toDouble(&ok);
        // For blank text no conversion ran and ok is still false, so blankness has to be tested
        // again.
        return text.isEmpty() || ok;
    }
    default:
        // Money's type id is registered at run time, so it cannot be a case label and is compared
        // here.
        if (v.userType() == qMetaTypeId<Money>()) {
            *out = v.value<Money>().toDouble();
            return true;
        }
        bool ok = false;
        *out = v.toDouble(&ok);
        return ok && std::isfinite(*out);
    }
}

// The message of an unknown formula reference, once per pass.
class ReportOnce {
public:
    // Only a reference is kept, so the message function must outlive this object.
    explicit ReportOnce(const SummaryMessage &message) : m_message(message) {}
    void operator()()
    {
        // Calling an empty std::function would throw, so without a listener the pass simply goes
        // on.
        if (!m_done && m_message)
            m_message(UnknownReference);
        m_done = true;
    }

private:
    const SummaryMessage &m_message;
    bool m_done = false;
};

// ---------------------------------------------------------------- totals

enum class TotalKind { Sum, Average, Count, Max, Min, Unknown };

// The word must match exactly. With Unknown a numeric column stays empty in the total row, but a
// text column still shows the word.
TotalKind totalKind(const QString &word)
{
    if (word == QStringLiteral("合计"))
        return TotalKind::Sum;
    if (word == QStringLiteral("平均值"))
        return TotalKind::Average;
    if (word == QStringLiteral("记录数"))
        return TotalKind::Count;
    if (word == QStringLiteral("最大值"))
        return TotalKind::Max;
    if (word == QStringLiteral("最小值"))
        return TotalKind::Min;
    return TotalKind::Unknown;
}

// One requested total. Sum and Average share the sum field; Count needs neither amount, because
// Totals keeps the number of rows.
struct TotalState {
    int column = -1;
    TotalKind kind = TotalKind::Unknown;
    QString word;
    Money sum;
    std::optional<Money> extreme; // the largest or smallest value seen
};

// Call accumulate once per data row, then appendRow once at the end. The kind of a row is not
// checked here, so callers must pass data rows only.
class Totals {
public:
    Totals(const TQZQueryControl &rule, const QueryResult &result, bool wizard)
    {
        const TSumFieldSections *sums = rule.SumFieldSections();
        for (int i = 0; i < sums->Count(); ++i) {
            const TSumFieldSection *s = sums->Items(i);
            TotalState t;
            t.word = s->FieldValue;
            t.kind = totalKind(s->FieldValue);
            t.column = wizard ? wizardColumn(rule, result, *s) : result.columnIndex(s->FieldName);
            m_totals.push_back(t);
        }
    }

    bool empty() const { return m_totals.empty(); }

    void accumulate(const QueryResult &result, const Row &row)
    {
        // Counted once per row, outside the loop, so rows with empty cells are included: 10, empty
        // and 20 average to 30 / 3 = 10.
        ++m_dataRows;
        for (TotalState &t : m_totals) {
            if (!result.isNumeric(t.column))
                continue;
            const Money v = cellMoney(row[t.column]); // an empty value counts as 0
            switch (t.kind) {
            case TotalKind::Sum:
            case TotalKind::Average:
                t.sum += v;
                break;
            case TotalKind::Max:
                if (!t.extreme || v > *t.extreme)
                    t.extreme = v;
                break;
            case TotalKind::Min:
                if (!t.extreme || v < *t.extreme)
                    t.extreme = v;
                break;
            default:
                break;
            }
        }
    }

    // The total row: text columns get the kind word, numeric ones the total
    // over the data rows; an average or extreme of no rows stays empty.
    void appendRow(QueryResult &result) const
    {
        if (m_totals.empty())
            return;
        Row row = result.emptyRow();
        for (const TotalState &t : m_totals) {
            if (t.column < 0)
                continue;
            const ResultType type = result.columns[t.column].type;
            if (type == ResultType::Text) {
                row[t.column] = t.word;
                continue;
            }
            if (!result.isNumeric(t.column))
                continue;
            switch (t.kind) {
            case TotalKind::Sum:
                row[t.column] = moneyCell(t.sum, type);
                break;
            case TotalKind::Average:
                if (m_dataRows > 0)
                    row[t.column] = moneyCell(t.sum.div(Money::fromUnits(m_dataRows), 4), type);
                break;
            case TotalKind::Count:
                row[t.column] = moneyCell(Money::fromUnits(m_dataRows), type);
                break;
            case TotalKind::Max:
            case TotalKind::Min:
                if (t.extreme)
                    row[t.column] = moneyCell(*t.extreme, type);
                break;
            case TotalKind::Unknown:
                break;
            }
        }
        // Without a kind column the total row is still added, only untagged.
        const int kind = result.kindColumn();
        if (kind >= 0)
            row[kind] = int(RowKind::Total);
        result.rows.push_back(std::move(row));
    }

private:
    // A wizard total names a field by its captions, or "计算" and a calculated column.
    static int wizardColumn(const TQZQueryControl &rule, const QueryResult &result, const TSumFieldSection &s)
    {
        // The caption pair is tried first, so a dictionary field wins; calculated columns are then
        // matched by FieldName alone.
        const int field = rule.FieldSections()->IndexOfCaption(s.TableName, s.FieldName);
        if (field >= 0)
            return result.columnIndex(rule.FieldSections()->Items(field)->FieldName);
        if (rule.CalcFieldSections()->IndexOf(s.FieldName) >= 0)
            return result.columnIndex(s.FieldName);
        return -1;
    }

    std::vector<TotalState> m_totals;
    qint64 m_dataRows = 0;
};

// ---------------------------------------------------------------- formulas

bool isOperatorChar(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')
        || c == QLatin1Char('^');
}

bool endsWithWordOperator(const QString &text)
{
    const QString tail = text.right(3).toUpper();
    return tail == QLatin1String("DIV") || tail == QLatin1String("MOD");
}

bool startsWithWordOperator(const QString &text)
{
    const QString head = text.left(3).toUpper();
    return head == QLatin1String("DIV") || head == QLatin1String("MOD");
}

// Whether a value written in place of a reference stands as a term of its
// own, so that a variable in its place compiles to the same shape: a value
// glued to a digit or letter ("2[A]"), a signed literal after an operator
// ("A*-[B]") or an exponent ("A^[B]", whose kind depends on the value) is not.
bool standsAlone(const QString &before, const QString &after)
{
    bool leftOk = false;
    if (before.isEmpty() || before.endsWith(QLatin1Char('(')) || before.endsWith(QLatin1Char(','))
        || before.endsWith(QLatin1Char('+')) || before.endsWith(QLatin1Char('*')) || before.endsWith(QLatin1Char('/'))
        || endsWithWordOperator(before)) {
        leftOk = true;
    } else if (before.endsWith(QLatin1Char('-'))) {
        // What precedes the minus decides. Nothing, a bracket or a comma makes it a leading sign,
        // and an operand makes it a subtraction; both are accepted. In "A*-[B]" rest ends with
        // "*", so the reference is refused.
        const QString rest = before.chopped(1);
        leftOk = rest.isEmpty() || rest.endsWith(QLatin1Char('(')) || rest.endsWith(QLatin1Char(','))
            || !(isOperatorChar(rest.back()) || endsWithWordOperator(rest));
    }
    // A pattern not listed above, such as a space before the reference in "[A] + [B]", also counts
    // as not alone. That only moves the formula to the route that writes numbers into the text.
    if (!leftOk)
        return false;
    // In "[A][B]" the first reference passes, as the text after it is empty, but the second finds
    // "@0" on its left and fails.
    return after.isEmpty() || after.startsWith(QLatin1Char(')')) || after.startsWith(QLatin1Char(','))
        || isOperatorChar(after.front()) || startsWithWordOperator(after);
}

// One calculated column's formula, its references resolved once per pass.
// The row's values are written into the text as numbers (a negative one in
// brackets) and the text compiled, as the reports were designed against;
// where every reference stands alone the formula is compiled once with a
// variable per reference, which gives the same shape and value.
class CalcFormula {
public:
    CalcFormula(TQZQueryControl &rule, const QueryResult &result, const QString &formula, ReportOnce &report)
        : m_rule(rule)
    {
        // Cuts the formula at its brackets: "[t.a]*2+[t.b]" gives the literals "", "*2+" and ""
        // and two columns. There is one literal more than there are columns, which evaluate relies
        // on when it reads m_literals[i + 1].
        QString rest = formula;
        for (qsizetype open; (open = rest.indexOf(QLatin1Char('['))) >= 0;) {
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            // A missing "]", or one that stands before the "[", is handled as an unknown
            // reference.
            const std::optional<CalcReference> ref =
                close > open ? ResolveCalcField(rule, rest.mid(open + 1, close - open - 1)) : std::nullopt;
            if (!ref) {
                m_unknown = true;
                report();
                // The lists stay half filled here, so evaluate must test m_unknown before it
                // touches them.
                return;
            }
            const int column = result.columnIndex(ref->column);
            // A reference that resolves but has no column in the result ends the pass with an
            // error, unlike an unknown one, which only makes the formula 0.
            if (column < 0)
                throw QueryError(QStringLiteral("字段[%1]不存在").arg(ref->column));
            m_literals << rest.left(open);
            m_columns << column;
            rest = rest.mid(close + 1);
        }
        m_literals << rest;

        bool alone = true;
        QString shape = m_literals[0];
        for (int i = 0; i < m_columns.size(); ++i) {
            // Tested against the shape built so far, in which earlier references already read
            // "@0", "@1" and so on. The example above ends as "@0*2+@1".
            alone = alone && standsAlone(shape, m_literals[i + 1]);
            shape += QStringLiteral("@%1").arg(i) + m_literals[i + 1];
        }
        // m_compiled stays null, which tells evaluate to build text for each row. A formula
        // without references goes that way too.
        if (!alone || m_columns.isEmpty())
            return;
        // The parser receives addresses into this vector, so it gets its final size first and must
        // not be resized afterwards.
        m_cells.assign(std::size_t(m_columns.size()), 0.0);
        m_compiled = std::make_unique<TQZParser>();
        for (int i = 0; i < m_columns.size(); ++i)
            m_compiled->AddVariable(QStringLiteral("@%1").arg(i), &m_cells[std::size_t(i)]);
        try {
            m_compiledOk = m_compiled->Compile(shape);
        } catch (const EMathParserError &) {
            m_compiledOk = false;
        }
    }

    // Not const, because the row's values are stored in m_cells, where the compiled formula reads
    // them. Parser and math errors end as 0, so one bad row does not stop the pass.
    double evaluate(const Row &row)
    {
        if (m_unknown)
            return 0;
        try {
            if (m_compiled) {
                if (!m_compiledOk)
                    return 0;
                for (int i = 0; i < m_columns.size(); ++i)
                    if (!cellDouble(row[m_columns[i]], &m_cells[std::size_t(i)]))
                        return 0;
                return m_compiled->Value();
            }
            QString text = m_literals[0];
            for (int i = 0; i < m_columns.size(); ++i) {
                double v = 0;
                if (!cellDouble(row[m_columns[i]], &v))
                    return 0;
                // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 0.3.
                QString number = QString::number(v, 'g', 15);
                // With -3 for B, "A-[B]" becomes "A-(-3)" rather than "A--3".
                if (number.startsWith(QLatin1Char('-')))
                    number = QLatin1Char('(') + number + QLatin1Char(')');
                text += number + m_literals[i + 1];
            }
            // The rule's parser is shared and gets a new text for each row, so Value must directly
            // follow its Compile.
            TQZParser &parser = m_rule.Parser();
            if (!parser.Compile(text))
                return 0;
            return parser.Value();
        } catch (const EMathParserError &) {
            return 0;
        } catch (const EMathError &) {
            return 0;
        }
    }

private:
    TQZQueryControl &m_rule;
    QStringList m_literals; // the text around the references
    QList<int> m_columns;   // the column of each reference
    bool m_unknown = false;
    std::unique_ptr<TQZParser> m_compiled;
    bool m_compiledOk = false;
    std::vector<double> m_cells;
};

} // namespace

std::optional<CalcReference> ResolveCalcField(const TQZQueryControl &rule, const QString &reference)
{
    // Only the first dot splits, so further dots stay in the field part; without a dot that part
    // is empty.
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    const QString left = dot < 0 ? reference : reference.left(dot);
    const QString right = dot < 0 ? QString() : reference.mid(dot + 1);
    // The column name is not checked here; CalcFormula looks it up in the result and throws when
    // it is absent.
    if (left == CalcTable)
        return CalcReference{left, right};
    const int i = rule.FieldSections()->IndexOfCaption(left, right);
    if (i < 0)
        return std::nullopt;
    return CalcReference{rule.FieldSections()->Items(i)->TableName, rule.FieldSections()->Items(i)->FieldName};
}

// The row is a zero-based index into the current rows. The formula is resolved anew on each call,
// so a message can appear once per call, and a column absent from the result raises QueryError
// instead of giving 0.
double EvaluateCalcExpression(TQZQueryControl &rule, int row, const QString &formula, const SummaryMessage &message)
{
    ReportOnce report(message);
    CalcFormula f(rule, rule.Result(), formula, report);
    return f.evaluate(rule.Result().rows.at(std::size_t(row)));
}

// Keys A and B with the labels B and C give C, because B is itself a key. When each label is also
// a key, the result is an empty string.
QString GroupLabelColumn(const TQZQueryControl &rule)
{
    const TGroupFieldSections *keys = rule.GroupFieldSections();
    for (int i = 0; i < keys->Count(); ++i) {
        const QString label = keys->Items(i)->CdisFieldName;
        bool isKey = false;
        for (int k = 0; k < keys->Count() && !isKey; ++k)
            isKey = sameRuleName(keys->Items(k)->FieldName, label);
        if (!isKey)
            return label;
    }
    return QString();
}

// Compares each row only with the one before it, so rows of one group must already be adjacent; a
// key value that returns later opens another group. An early return leaves the result untouched,
// without a kind column being added.
void BuildGroupSummary(TQZQueryControl &rule)
{
    QueryResult &source = rule.Result();
    const TGroupFieldSections *keys = rule.GroupFieldSections();
    if (!source.open || keys->Count() == 0 || source.rows.empty())
        return;

    QueryResult out;
    out.open = true;
    out.columns = source.columns;
    for (int i = 0; i < keys->Count(); ++i) {
        const int dis = out.columnIndex(keys->Items(i)->disFieldName);
        // The header text goes into this column, so it is widened to FieldLen where needed but not
        // narrowed.
        if (dis >= 0 && out.columns[dis].size < keys->Items(i)->FieldLen)
            out.columns[dis].size = keys->Items(i)->FieldLen;
    }
    // Must precede the first emptyRow, so that new rows have a cell for their kind.
    const int kindColumn = out.ensureKindColumn();

    struct Key {
        int column;  // in the source rows
        int display; // the column of the header text
        QString prefix;
        std::optional<QString> last; // none seen yet in this pass
    };
    std::vector<Key> groupKeys;
    for (int i = 0; i < keys->Count(); ++i) {
        const TGroupFieldSection *k = keys->Items(i);
        groupKeys.push_back({source.columnIndex(k->FieldName), out.columnIndex(k->disFieldName), k->PreFix, {}});
    }
    struct GroupTotal {
        int column;
        Money sum;
    };
    std::vector<GroupTotal> groupTotals;
    for (int i = 0; i < rule.GroupSumSections()->Count(); ++i) {
        // The index is found in the source but also used on the new rows, which works because out
        // starts from a copy of the same columns.
        const int column = source.columnIndex(rule.GroupSumSections()->Items(i)->FieldName);
        if (column >= 0)
            groupTotals.push_back({column, Money()});
    }
    const int label = out.columnIndex(GroupLabelColumn(rule));

    // Reads the sums as they stand, so it has to run before they are cleared for the next group.
    auto appendSubtotal = [&] {
        Row subtotal = out.emptyRow();
        for (const GroupTotal &t : groupTotals)
            subtotal[t.column] = moneyCell(t.sum, out.columns[t.column].type);
        if (label >= 0)
            subtotal[label] = SubtotalLabel;
        subtotal[kindColumn] = int(RowKind::Total);
        out.rows.push_back(std::move(subtotal));
        Row blank = out.emptyRow();
        blank[kindColumn] = int(RowKind::Blank);
        out.rows.push_back(std::move(blank));
    };

    for (Row &row : source.rows) {
        bool newGroup = false;
        for (Key &k : groupKeys) {
            // A key without a source column cannot open a group, yet its prefix still appears in
            // the headers.
            if (k.column < 0)
                continue;
            const QString value = row[k.column].toString();
            // The loop goes on after a change so that each key's last value is renewed. Going from
            // (A,1) to (B,2) and stopping at A would keep the 1, and a second (B,2) row would then
            // open a false group.
            if (!k.last || !sameRuleName(*k.last, value)) {
                k.last = value;
                newGroup = true;
            }
        }
        if (newGroup) {
            // Nothing has been written before the first group, so there is no earlier group to
            // close.
            if (rule.GSSum && !out.rows.empty())
                appendSubtotal();
            Row header = out.emptyRow();
            for (const Key &k : groupKeys) {
                if (k.display < 0)
                    continue;
                const QString value = k.column >= 0 ? row[k.column].toString() : QString();
                // Keys that share a display column are joined: the prefixes "P:" and "Q:" with
                // values 1 and 2 give " P:1 Q:2", leading space included.
                header[k.display] = header[k.display].toString() + QLatin1Char(' ') + k.prefix + value;
            }
            header[kindColumn] = int(RowKind::Header);
            out.rows.push_back(std::move(header));
            for (GroupTotal &t : groupTotals)
                t.sum = Money();
        }
        // Must read the row before it is moved away below.
        for (GroupTotal &t : groupTotals)
            t.sum += cellMoney(row[t.column]);
        Row copy = std::move(row); // the source rows are replaced below
        // Gives the row a cell for a kind column that was added above.
        copy.resize(out.columns.size());
        copy[kindColumn] = int(RowKind::Data);
        out.rows.push_back(std::move(copy));
    }
    // No key change follows the last group, so it is closed here.
    if (rule.GSSum && !out.rows.empty())
        appendSubtotal();
    source = std::move(out);
}

// Formulas run on each row, headers and subtotals included; only the totals look at the kind.
bool ComputeCalcAndTotals(TQZQueryControl &rule, const SummaryMessage &message)
{
    QueryResult &result = rule.Result();
    if (!result.open)
        return false;
    const bool wizard = rule.QueryIndex == 0;
    const TCalcFieldSections *calcs = rule.CalcFieldSections();
    if (calcs->Count() == 0 && !wizard)
        return true;

    Totals totals(rule, result, wizard);
    // Shared by the formulas, so unknown references in several of them still give one message.
    ReportOnce report(message);
    std::vector<std::unique_ptr<CalcFormula>> formulas;
    std::vector<int> targets;
    for (int i = 0; i < calcs->Count(); ++i) {
        const int target = result.columnIndex(calcs->Items(i)->FieldName);
        // Raised before the row loop starts, so no cell has been changed yet.
        if (target < 0)
            throw QueryError(QStringLiteral("字段[%1]不存在").arg(calcs->Items(i)->FieldName));
        targets.push_back(target);
        formulas.push_back(std::make_unique<CalcFormula>(rule, result, calcs->Items(i)->Expression, report));
    }
    for (Row &row : result.rows) {
        // Rule order matters: a formula may use the result of an earlier one in the same row, but
        // sees the old cell of a later one.
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            Money value;
            // An amount too large for Money is taken as 0, so its cell ends up empty and the pass
            // continues.
            try {
                value = moneyFromDouble(formulas[i]->evaluate(row));
            } catch (const MoneyOverflow &) {
                value = Money();
            }
            // A value of 0 stays empty.
            row[targets[i]] = value.isZero() ? QVariant() : moneyCell(value, result.columns[targets[i]].type);
        }
        // Comes after the formulas, so totals over calculated columns see this row's new values.
        if (wizard && result.kindOf(row) == RowKind::Data)
            totals.accumulate(result, row);
    }
    if (wizard)
        totals.appendRow(result);
    return true;
}

bool ComputeSQLTotals(TQZQueryControl &rule)
{
    QueryResult &result = rule.Result();
    if (!result.open)
        return false;
    // With false, columns are found by their result names instead of by captions.
    Totals totals(rule, result, false);
    // Headers, blank rows and subtotals are not data.
    for (const Row &row : result.rows)
        if (result.kindOf(row) == RowKind::Data)
            totals.accumulate(result, row);
    // An empty result stays empty, whereas the wizard pass adds its total row even then.
    if (!result.rows.empty())
        totals.appendRow(result);
    return true;
}

} // namespace qz
