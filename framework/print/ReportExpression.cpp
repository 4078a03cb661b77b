/*
 * Turns the text of a report expression into a tree of nodes and computes values from it.
 * ReportExpression::compile runs the Parser, which binds fields and functions while it reads;
 * value() then evaluates the tree as often as needed without changing it. Aggregates are the only
 * nodes with state: aggregate() feeds them one record at a time, value() reads what has gathered
 * so far, and reset() starts them over. Failures while evaluating travel upwards as error values,
 * while parse failures are thrown inside the Parser and end as the message that value() returns.
 */
#include "framework/print/ReportExpression.h"

#include <QList>
#include <QRegularExpression>
#include <vector>

namespace qz {

// ---------------------------------------------------------------- values

namespace {

const QString kOverflow = QStringLiteral("数值溢出");

// Null counts as 0 in sums and numeric comparisons. Other values pass unchanged, so the callers
// still have to test isNumber afterwards.
ReportValue numeric(const ReportValue &v)
{
    return v.isNull() ? ReportValue::integer(0) : v;
}

// The order matters: Binary::eval takes everything up to Div as arithmetic, so a new arithmetic
// operator belongs before Eq.
enum class Op { Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

// Tries three number kinds in turn: 64-bit integers, exact decimals, then doubles. The left
// operand's error wins over the right one's. Null takes part as 0, so null + 5 is 5 and a null
// divisor gives the division by zero error.
ReportValue arithmetic(Op op, const ReportValue &x, const ReportValue &y)
{
    if (x.isError())
        return x;
    if (y.isError())
        return y;
    // One text operand is enough to make + a concatenation. This has to come before the number
    // check, which would reject the text. The other operators have no such case, so 'a' - 1 is a
    // type error.
    if (op == Op::Add && (x.isText() || y.isText()))
        return ReportValue::text(x.toDisplayText() + y.toDisplayText());
    const ReportValue a = numeric(x), b = numeric(y);
    if (!a.isNumber() || !b.isNumber())
        return ReportValue::error(QStringLiteral("运算类型不匹配"));
    // Division skips the integer path, so 7 / 2 is not cut down to 3 but goes to the decimals
    // below.
    if (a.isInteger() && b.isInteger() && op != Op::Div) {
        qint64 r = 0;
        bool overflow = false;
        switch (op) {
        case Op::Add:
            overflow = __builtin_add_overflow(a.toInteger(), b.toInteger(), &r);
            break;
        case Op::Sub:
            overflow = __builtin_sub_overflow(a.toInteger(), b.toInteger(), &r);
            break;
        default:
            overflow = __builtin_mul_overflow(a.toInteger(), b.toInteger(), &r);
            break;
        }
        // An overflowing result is not an error yet: control falls through and the same operation
        // is repeated on decimals.
        if (!overflow)
            return ReportValue::integer(r);
    }
    // Everything else is exact: decimals keep every digit of a sum or a
    // product, so a function that rounds later rounds once. Only reals
    // beyond what a decimal holds are left to doubles.
    const auto p = a.toDecimal(), q = b.toDecimal();
    // Both operands must convert; if one of them does not, the whole operation moves to doubles.
    if (p && q) {
        std::optional<ExactDecimal> r;
        switch (op) {
        case Op::Add:
            r = p->plus(*q);
            break;
        case Op::Sub:
            r = p->minus(*q);
            break;
        case Op::Mul:
            r = p->times(*q);
            break;
        default:
            if (q->isZero())
                return ReportValue::error(QStringLiteral("除数为零"));
            r = p->dividedBy(*q);
            break;
        }
        // An empty result means that the decimal operation failed, and it is reported as an
        // overflow instead of being retried with doubles.
        return r ? ReportValue::decimal(*r) : ReportValue::error(kOverflow);
    }
    const double u = a.toDouble(), v = b.toDouble();
    switch (op) {
    case Op::Add:
        return ReportValue::real(u + v);
    case Op::Sub:
        return ReportValue::real(u - v);
    case Op::Mul:
        return ReportValue::real(u * v);
    default:
        if (v == 0)
            return ReportValue::error(QStringLiteral("除数为零"));
        return ReportValue::real(u / v);
    }
}

} // namespace

ReportValue reportAdd(const ReportValue &a, const ReportValue &b)
{
    return arithmetic(Op::Add, a, b);
}

// Gives -1, 0 or 1, or no value when the two kinds cannot be compared; callers turn that into
// their own error. Null equals null, compares with a text by its display text and with a number as
// 0, but does not compare with a boolean.
std::optional<int> reportCompare(const ReportValue &x, const ReportValue &y)
{
    // Brings differences and QString::compare results, which can have any magnitude, down to -1, 0
    // or 1.
    auto sign = [](auto d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    if (x.isNull() && y.isNull())
        return 0;
    if (x.isText() || y.isText()) {
        if ((!x.isText() && !x.isNull()) || (!y.isText() && !y.isNull()))
            return std::nullopt;
        return sign(x.toDisplayText().compare(y.toDisplayText()));
    }
    if (x.isBoolean() || y.isBoolean()) {
        if (!x.isBoolean() || !y.isBoolean())
            return std::nullopt;
        // False sorts before true, as 0 - 1 is negative.
        return sign(int(x.toBoolean()) - int(y.toBoolean()));
    }
    const ReportValue a = numeric(x), b = numeric(y);
    if (!a.isNumber() || !b.isNumber())
        return std::nullopt;
    // Compared directly rather than by subtraction, because the difference of two 64-bit integers
    // can overflow.
    if (a.isInteger() && b.isInteger())
        return a.toInteger() < b.toInteger() ? -1 : (a.toInteger() > b.toInteger() ? 1 : 0);
    const auto p = a.toDecimal(), q = b.toDecimal();
    if (p && q)
        return p->compare(*q);
    return sign(a.toDouble() - b.toDouble());
}

// ----------------------------------------------------------------- nodes

struct ReportExpressionNode {
    // The tree is owned through pointers to this base, so deleting a node of a derived type relies
    // on the virtual destructor.
    virtual ~ReportExpressionNode() = default;
    // Const, as evaluating must leave the aggregates as they are: the same tree can be read
    // several times between two records.
    virtual ReportValue eval(const ReportPageContext *page) const = 0;
    // Aggregates below this node take one record.
    virtual void gather(const ReportPageContext *page) { Q_UNUSED(page); }
    // Drops what gather collected. Nodes without state or children keep this empty version.
    virtual void reset() {}
};

namespace {

using NodePtr = std::unique_ptr<ReportExpressionNode>;

struct Literal : ReportExpressionNode {
    ReportValue v;
    explicit Literal(ReportValue value) : v(std::move(value)) {}
    ReportValue eval(const ReportPageContext *) const override { return v; }
};

// The reader is bound once while parsing but called at every evaluation, so the tree need not be
// rebuilt for each record.
struct FieldNode : ReportExpressionNode {
    std::function<ReportValue()> read;
    ReportValue eval(const ReportPageContext *) const override { return read(); }
};

// Base of the nodes with operands. It passes gather and reset to all children, whichever of them
// eval would use: in IF(a, SUM(x), SUM(y)) both sums take every record, even though only one is
// shown.
struct Parent : ReportExpressionNode {
    std::vector<NodePtr> kids;
    void gather(const ReportPageContext *page) override
    {
        for (auto &k : kids)
            k->gather(page);
    }
    void reset() override
    {
        for (auto &k : kids)
            k->reset();
    }
};

// Computed as 0 - x, which brings the rules of arithmetic along: null gives 0, a text gives a type
// error, and negating the smallest 64-bit integer overflows into a decimal.
struct Negate : Parent {
    ReportValue eval(const ReportPageContext *page) const override
    {
        return arithmetic(Op::Sub, ReportValue::integer(0), kids[0]->eval(page));
    }
};

// Accepts booleans only; a number is not read as true or false.
struct Not : Parent {
    ReportValue eval(const ReportPageContext *page) const override
    {
        const ReportValue v = kids[0]->eval(page);
        if (v.isError())
            return v;
        if (!v.isBoolean())
            return ReportValue::error(QStringLiteral("NOT 需要逻辑值"));
        return ReportValue::boolean(!v.toBoolean());
    }
};

// Holds exactly two children, left and right, as Parser::binary builds it.
struct Binary : Parent {
    Op op;
    explicit Binary(Op o) : op(o) {}
    ReportValue eval(const ReportPageContext *page) const override
    {
        if (op == Op::And || op == Op::Or) {
            // The left side must be a boolean before it may decide. FALSE AND 1 / 0 is therefore
            // FALSE, while 1 / 0 AND FALSE is the division error.
            const ReportValue a = kids[0]->eval(page);
            if (a.isError())
                return a;
            if (!a.isBoolean())
                return ReportValue::error(QStringLiteral("AND/OR 需要逻辑值"));
            // Short circuit: the right side is not looked at once the left decides.
            if (op == Op::And && !a.toBoolean())
                return a;
            if (op == Op::Or && a.toBoolean())
                return a;
            const ReportValue b = kids[1]->eval(page);
            if (b.isError())
                return b;
            if (!b.isBoolean())
                return ReportValue::error(QStringLiteral("AND/OR 需要逻辑值"));
            // Here the left side was TRUE for AND or FALSE for OR, so the right side alone is the
            // result.
            return b;
        }
        // Unlike AND and OR, these operators evaluate both sides before looking for errors; if
        // both fail, the left error is returned.
        const ReportValue a = kids[0]->eval(page);
        const ReportValue b = kids[1]->eval(page);
        if (op <= Op::Div)
            return arithmetic(op, a, b);
        if (a.isError())
            return a;
        if (b.isError())
            return b;
        const auto c = reportCompare(a, b);
        if (!c)
            return ReportValue::error(QStringLiteral("比较类型不匹配"));
        switch (op) {
        case Op::Eq:
            return ReportValue::boolean(*c == 0);
        case Op::Ne:
            return ReportValue::boolean(*c != 0);
        case Op::Lt:
            return ReportValue::boolean(*c < 0);
        case Op::Le:
            return ReportValue::boolean(*c <= 0);
        case Op::Gt:
            return ReportValue::boolean(*c > 0);
        default:
            return ReportValue::boolean(*c >= 0);
        }
    }
};

// Children are the condition, the value for true and the value for false; the parser guarantees
// all three. Only the chosen branch is evaluated, so IF(n = 0, 0, a / n) gives 0 for n = 0 and not
// a division error.
struct IfNode : Parent {
    ReportValue eval(const ReportPageContext *page) const override
    {
        const ReportValue c = kids[0]->eval(page);
        if (c.isError())
            return c;
        if (!c.isBoolean())
            return ReportValue::error(QStringLiteral("IF 的条件必须是逻辑值"));
        return kids[c.toBoolean() ? 1 : 2]->eval(page);
    }
};

// Evaluates the arguments from left to right and stops at the first error, so the function itself
// is not called with an error among its arguments.
struct Call : Parent {
    // Points into the function registry and is not owned, so the registry entry has to outlive the
    // compiled expression.
    const ReportFunctionInfo *fn = nullptr;
    ReportValue eval(const ReportPageContext *page) const override
    {
        QList<ReportValue> args;
        args.reserve(qsizetype(kids.size()));
        for (const auto &k : kids) {
            ReportValue v = k->eval(page);
            if (v.isError())
                return v;
            args.append(std::move(v));
        }
        return fn->call(args, page);
    }
};

enum class AggKind { Sum, Count, Min, Max, Average };

// Collects over the records in gather and only reports in eval. It does not pass gather or reset
// on to its argument, which is enough because the parser refuses an aggregate inside another.
struct Aggregate : Parent {
    AggKind kind;
    qint64 count = 0;
    ReportValue acc; // sum, or the smallest / largest value so far
    explicit Aggregate(AggKind k) : kind(k) {}

    // Does not evaluate the argument, so the current record has no influence here. Without records
    // SUM, COUNT and AVERAGE give 0, while MIN and MAX give null.
    ReportValue eval(const ReportPageContext *) const override
    {
        switch (kind) {
        case AggKind::Count:
            return ReportValue::integer(count);
        case AggKind::Sum:
            return acc.isNull() ? ReportValue::integer(0) : acc;
        case AggKind::Average:
            // Keeps an empty group from dividing by zero.
            if (count == 0)
                return ReportValue::integer(0);
            return arithmetic(Op::Div, acc, ReportValue::integer(count));
        default:
            return acc;
        }
    }
    void gather(const ReportPageContext *page) override
    {
        // Counts every record, whatever the argument holds: COUNT(x) includes null values, and so
        // does the divisor of AVERAGE. The values 4, null and 8 add up to 12 over 3 records and
        // average 4.
        ++count;
        if (kind == AggKind::Count || kids.empty())
            return;
        const ReportValue v = kids[0]->eval(page);
        // The first error stays in acc until reset, so a single bad record marks the whole result
        // instead of being left out silently.
        if (acc.isError())
            return;
        if (v.isError()) {
            acc = v;
            return;
        }
        if (kind == AggKind::Sum || kind == AggKind::Average) {
            acc = arithmetic(Op::Add, numeric(acc), v);
            return;
        }
        // MIN and MAX skip null, which would otherwise compare as 0: for 5, null and 3 the minimum
        // is 3.
        if (v.isNull())
            return;
        // The first value that is not null becomes the starting point, since there is no neutral
        // value to begin from.
        if (acc.isNull()) {
            acc = v;
            return;
        }
        const auto c = reportCompare(v, acc);
        if (!c)
            acc = ReportValue::error(QStringLiteral("比较类型不匹配"));
        else if ((kind == AggKind::Min && *c < 0) || (kind == AggKind::Max && *c > 0))
            acc = v;
    }
    void reset() override
    {
        count = 0;
        acc = ReportValue();
    }
};

// --------------------------------------------------------------- parsing

struct Token {
    enum Type { End, Number, Text, Name, Symbol } type = End;
    QString text;
    int pos = 0;
};

// Recursive descent with one token of lookahead in m_tok. Each rule starts with m_tok on its first
// token and leaves it on the first token it does not use. From loosest to tightest the levels are
// OR, AND, NOT, comparison, + and -, * and /, sign, primary; each calls the next tighter one for
// its operands.
class Parser {
public:
    Parser(const QString &src, const ReportFunctionRegistry &fns, const ReportFieldResolver *fields)
        : m_src(src), m_fns(fns), m_fields(fields)
    {
    }

    // Returns null with *error set when the text does not parse; *hasAggregate and *called are
    // written only on success. The exceptions stop here, and the unique_ptrs free a half-built
    // tree on the way. An object serves one parse, as m_pos and the flags are not set back.
    NodePtr parse(QString *error, bool *hasAggregate, QStringList *called)
    {
        try {
            next();
            NodePtr root = orExpr();
            // Without this check, input such as "1 2" would be accepted as 1 and the rest dropped.
            if (m_tok.type != Token::End)
                fail(QStringLiteral("多余的内容"));
            *hasAggregate = m_hasAggregate;
            *called = m_called;
            return root;
        } catch (const QString &message) {
            *error = message;
            return nullptr;
        }
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw QStringLiteral("表达式错误（第 %1 个字符）：%2").arg(m_tok.pos + 1).arg(what);
    }

    // Reads the next token into m_tok. At the end of the text the token stays of type End, and
    // further calls give End again.
    void next()
    {
        const qsizetype n = m_src.size();
        while (m_pos < n && m_src.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Token();
        // Set before anything can fail, so that a text without its closing quote is reported at
        // its opening quote.
        m_tok.pos = int(m_pos);
        if (m_pos >= n)
            return;
        const QChar c = m_src.at(m_pos);
        if (c == QLatin1Char('\'')) {
            QString s;
            ++m_pos;
            for (;;) {
                if (m_pos >= n)
                    fail(QStringLiteral("文字没有结束的引号"));
                if (m_src.at(m_pos) == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the text: 'it''s' gives it's.
                    if (m_pos + 1 < n && m_src.at(m_pos + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_src.at(m_pos++);
            }
            m_tok.type = Token::Text;
            m_tok.text = s;
            return;
        }
        // A number may start with a dot, as in .5. Signs are left to unary(). Exponents are not
        // read: 1e5 becomes the number 1 followed by the name e5, which fails to parse.
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < n && m_src.at(m_pos + 1).isDigit())) {
            const qsizetype b = m_pos;
            // Takes any run of digits and dots, so 1.2.3 arrives as one token and is refused in
            // number().
            while (m_pos < n && (m_src.at(m_pos).isDigit() || m_src.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            m_tok.type = Token::Number;
            m_tok.text = m_src.mid(b, m_pos - b);
            return;
        }
        // Letters are those of Unicode, so names in Chinese work. Dots belong to the name, which
        // keeps link.Field in one token until primary() splits it.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype b = m_pos;
            while (m_pos < n && (m_src.at(m_pos).isLetterOrNumber() || m_src.at(m_pos) == QLatin1Char('_') ||
                                 m_src.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            m_tok.type = Token::Name;
            m_tok.text = m_src.mid(b, m_pos - b);
            return;
        }
        static const QStringList twoChar = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
        const QString two = m_src.mid(m_pos, 2);
        m_tok.type = Token::Symbol;
        // Must be tried before the single characters, or <= would be read as < followed by =.
        if (twoChar.contains(two)) {
            m_tok.text = two;
            m_pos += 2;
            return;
        }
        if (QStringLiteral("+-*/=<>(),").contains(c)) {
            m_tok.text = c;
            ++m_pos;
            return;
        }
        fail(QStringLiteral("不认识的字符 '%1'").arg(c));
    }

    bool isSymbol(const char *s) const { return m_tok.type == Token::Symbol && m_tok.text == QLatin1String(s); }
    bool isWord(const char *s) const
    {
        return m_tok.type == Token::Name && m_tok.text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    void expect(const char *s)
    {
        if (!isSymbol(s))
            fail(QStringLiteral("缺少 '%1'").arg(QLatin1String(s)));
        next();
    }

    NodePtr binary(Op op, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<Binary>(op);
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return n;
    }

    // The loop makes the operator left-associative, as in the other rules built this way.
    NodePtr orExpr()
    {
        NodePtr a = andExpr();
        while (isWord("OR")) {
            next();
            a = binary(Op::Or, std::move(a), andExpr());
        }
        return a;
    }
    NodePtr andExpr()
    {
        NodePtr a = notExpr();
        while (isWord("AND")) {
            next();
            a = binary(Op::And, std::move(a), notExpr());
        }
        return a;
    }
    // Stands above comparison, so NOT a = b means NOT (a = b). Calling itself allows NOT NOT a.
    NodePtr notExpr()
    {
        if (isWord("NOT")) {
            next();
            auto n = std::make_unique<Not>();
            n->kids.push_back(notExpr());
            return n;
        }
        return comparison();
    }
    // Takes at most one comparison operator. In a < b < c the second < is left over, and the
    // caller rejects it.
    NodePtr comparison()
    {
        NodePtr a = additive();
        static const QList<std::pair<const char *, Op>> ops = {{"=", Op::Eq},  {"<>", Op::Ne}, {"<", Op::Lt},
                                                                {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
        for (const auto &[s, op] : ops) {
            if (isSymbol(s)) {
                next();
                return binary(op, std::move(a), additive());
            }
        }
        return a;
    }
    // Each new term wraps the tree built so far as its left side: 10 - 4 - 3 becomes (10 - 4) - 3,
    // which is 3.
    NodePtr additive()
    {
        NodePtr a = term();
        while (isSymbol("+") || isSymbol("-")) {
            const Op op = isSymbol("+") ? Op::Add : Op::Sub;
            next();
            a = binary(op, std::move(a), term());
        }
        return a;
    }
    NodePtr term()
    {
        NodePtr a = unary();
        while (isSymbol("*") || isSymbol("/")) {
            const Op op = isSymbol("*") ? Op::Mul : Op::Div;
            next();
            a = binary(op, std::move(a), unary());
        }
        return a;
    }
    // The sign binds tighter than * and /, and signs can be repeated: --5 is 5. A plus adds no
    // node, so its operand keeps its value and type.
    NodePtr unary()
    {
        if (isSymbol("-")) {
            next();
            auto n = std::make_unique<Negate>();
            n->kids.push_back(unary());
            return n;
        }
        if (isSymbol("+")) {
            next();
            return unary();
        }
        return primary();
    }

    NodePtr number()
    {
        // Copied first, because next() replaces m_tok.
        const QString t = m_tok.text;
        next();
        if (t.count(QLatin1Char('.')) > 1)
            fail(QStringLiteral("错误的数字 %1").arg(t));
        if (!t.contains(QLatin1Char('.'))) {
            bool ok = false;
            const qint64 v = t.toLongLong(&ok);
            // Whole numbers beyond 64 bits, such as 99999999999999999999, do not convert here and
            // go on as decimals.
            if (ok)
                return std::make_unique<Literal>(ReportValue::integer(v));
        }
        // Every literal is exact, however many decimals it has.
        if (const auto d = ExactDecimal::parse(t))
            return std::make_unique<Literal>(ReportValue::decimal(*d));
        return std::make_unique<Literal>(ReportValue::real(t.toDouble()));
    }

    // Reads a bracketed list, which may be empty. After a comma another expression is required, so
    // (1,) fails.
    std::vector<NodePtr> arguments()
    {
        std::vector<NodePtr> args;
        expect("(");
        if (isSymbol(")")) {
            next();
            return args;
        }
        for (;;) {
            args.push_back(orExpr());
            if (isSymbol(",")) {
                next();
                continue;
            }
            expect(")");
            return args;
        }
    }

    // Names are looked up in a fixed order: TRUE and FALSE, IF, aggregates, registered functions,
    // then fields. A bare field that shares a name with an earlier kind is hidden by it, but
    // link.Sum still reaches the field because the whole dotted name is compared.
    NodePtr primary()
    {
        if (m_tok.type == Token::Number)
            return number();
        if (m_tok.type == Token::Text) {
            auto n = std::make_unique<Literal>(ReportValue::text(m_tok.text));
            next();
            return n;
        }
        if (isSymbol("(")) {
            next();
            NodePtr n = orExpr();
            expect(")");
            return n;
        }
        if (m_tok.type != Token::Name)
            fail(m_tok.type == Token::End ? QStringLiteral("表达式不完整") : QStringLiteral("意外的 '%1'").arg(m_tok.text));
        const QString name = m_tok.text;
        const QString upper = name.toUpper();
        next();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE"))
            return std::make_unique<Literal>(ReportValue::boolean(upper == QLatin1String("TRUE")));
        if (upper == QLatin1String("IF")) {
            auto n = std::make_unique<IfNode>();
            n->kids = arguments();
            if (n->kids.size() != 3)
                fail(QStringLiteral("IF 需要三个参数"));
            return n;
        }
        static const QList<std::pair<const char *, AggKind>> aggregates = {{"SUM", AggKind::Sum},
                                                                           {"COUNT", AggKind::Count},
                                                                           {"MIN", AggKind::Min},
                                                                           {"MAX", AggKind::Max},
                                                                           {"AVERAGE", AggKind::Average}};
        for (const auto &[word, kind] : aggregates) {
            if (upper != QLatin1String(word))
                continue;
            // Set only while an aggregate's own arguments are read. This refuses SUM(a + MAX(b))
            // but allows SUM(a) + MAX(b).
            if (m_inAggregate)
                fail(QStringLiteral("统计函数不能嵌套"));
            auto n = std::make_unique<Aggregate>(kind);
            if (isSymbol("(")) {
                m_inAggregate = true;
                n->kids = arguments();
                m_inAggregate = false;
            }
            // COUNT works with or without an argument, since it counts records; the others need
            // exactly one.
            if (kind == AggKind::Count ? n->kids.size() > 1 : n->kids.size() != 1)
                fail(QStringLiteral("%1 需要一个参数").arg(upper));
            m_hasAggregate = true;
            return n;
        }
        if (const ReportFunctionInfo *fn = m_fns.find(name)) {
            auto n = std::make_unique<Call>();
            n->fn = fn;
            // The brackets are optional: a function name standing alone is a call without
            // arguments.
            if (isSymbol("("))
                n->kids = arguments();
            // Stored in upper case, because callsFunction converts the name it looks for in the
            // same way.
            m_called.append(fn->name.toUpper());
            return n;
        }
        // A field: "link.Field", or a bare name of the band's data set.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        // Splits at the first dot: a.b.c gives link a and field b.c. A bare name has an empty
        // link.
        const QString link = dot < 0 ? QString() : name.left(dot);
        const QString field = dot < 0 ? name : name.mid(dot + 1);
        std::function<ReportValue()> read;
        if (m_fields && !field.isEmpty())
            read = m_fields->resolveField(link, field);
        // Unknown fields are found while compiling, not when the first record is printed.
        if (!read)
            fail(QStringLiteral("未知的字段或函数 %1").arg(name));
        auto n = std::make_unique<FieldNode>();
        n->read = std::move(read);
        return n;
    }

    // A reference, so the source text has to outlive the parser.
    const QString &m_src;
    const ReportFunctionRegistry &m_fns;
    const ReportFieldResolver *m_fields;
    qsizetype m_pos = 0;
    Token m_tok;
    bool m_hasAggregate = false;
    bool m_inAggregate = false;
    QStringList m_called;
};

} // namespace

// ------------------------------------------------------------ expression

ReportExpression::ReportExpression() = default;
// Defaulted below the node definitions, where ReportExpressionNode is complete and the tree can be
// deleted.
ReportExpression::~ReportExpression() = default;
ReportExpression::ReportExpression(ReportExpression &&) noexcept = default;
ReportExpression &ReportExpression::operator=(ReportExpression &&) noexcept = default;

// Replaces any earlier expression along with the values its aggregates had gathered. On failure
// there is no tree, and m_error holds the message.
bool ReportExpression::compile(const QString &text, const ReportFunctionRegistry &functions,
                               const ReportFieldResolver *fields)
{
    m_text = text;
    m_error.clear();
    m_called.clear();
    m_hasAggregate = false;
    // Parses the member copy, which stays alive and unchanged while the parser refers to it.
    Parser parser(m_text, functions, fields);
    m_root = parser.parse(&m_error, &m_hasAggregate, &m_called);
    return m_root != nullptr;
}

bool ReportExpression::callsFunction(const QString &name) const
{
    return m_called.contains(name.toUpper());
}

// An expression that did not compile still yields a value, the error with its message, so callers
// can print it like any other result.
ReportValue ReportExpression::value(const ReportPageContext *page) const
{
    if (!m_root)
        return ReportValue::error(m_error);
    return m_root->eval(page);
}

// To be called once per record: a second call for the same record would count and add it again.
void ReportExpression::aggregate(const ReportPageContext *page)
{
    if (m_root)
        m_root->gather(page);
}

void ReportExpression::reset()
{
    if (m_root)
        m_root->reset();
}

// For one-off expressions. No record is gathered, so an aggregate here gives its empty result, for
// instance 0 for SUM.
ReportValue ReportExpression::evaluate(const QString &text, const ReportPageContext *page,
                                       const ReportFieldResolver *fields)
{
    ReportExpression e;
    // The result can be ignored, because value() returns the compile error.
    e.compile(text, ReportFunctionRegistry::standard(), fields);
    return e.value(page);
}

} // namespace qz
