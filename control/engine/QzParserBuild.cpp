// The compiler of the expression parser: classifies the text into a tree of
// terms by the rules in QzParser.h and links the operations into one flat list.

#include "control/engine/QzParser.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace qz {

namespace {

// Operands count as a level too, so the deepest operation sits at level 19 with its operands at
// 20. Since A+B+C nests to the right, a plain sum of 21 variables compiles and one of 22 raises
// ETooManyNestings.
constexpr int MaxLevel = 20;            // levels 0..20
constexpr int MaxOperationsPerLevel = 50;

enum class Term {
    Invalid, Variable, Number, Negation,
    Add, Subtract, Multiply, Div, Mod, Divide, Power, Function1, Function2,
};

// Which kinds of part each operator takes on its left and right side; a
// bracketed valid expression is always allowed except where the table says.
constexpr unsigned bit(Term t) { return 1u << unsigned(t); }
// Kept far above the Term bits so the two cannot collide. Brackets hide the kind of what they
// enclose: A-(B-C) is accepted because its right part counts as Bracketed, not as Subtract.
constexpr unsigned Bracketed = 1u << 31;
constexpr unsigned Functions = bit(Term::Function1) | bit(Term::Function2);
constexpr unsigned Simple = bit(Term::Variable) | bit(Term::Number) | Bracketed | Functions;

struct OperatorRule {
    Term kind;
    const char *symbol;
    unsigned left;
    unsigned right;
};

// The masks decide the grouping. In A/B*C the "/" row cannot take B*C on its right, but the "*"
// row takes A/B on its left, giving (A/B)*C. A+B-C becomes A+(B-C), as "-" does not accept an Add
// on its left. Negation is missing from every right mask, which refuses A*-B, yet A*-2 passes
// because -2 is read as a Number.
const OperatorRule Operators[] = {
    {Term::Add, "+",
     Simple | bit(Term::Negation) | bit(Term::Subtract) | bit(Term::Multiply) | bit(Term::Div) | bit(Term::Mod)
         | bit(Term::Divide) | bit(Term::Power),
     Simple | bit(Term::Add) | bit(Term::Subtract) | bit(Term::Multiply) | bit(Term::Div) | bit(Term::Mod)
         | bit(Term::Divide) | bit(Term::Power)},
    {Term::Subtract, "-",
     Simple | bit(Term::Negation) | bit(Term::Subtract) | bit(Term::Multiply) | bit(Term::Div) | bit(Term::Mod)
         | bit(Term::Divide) | bit(Term::Power),
     Simple | bit(Term::Multiply) | bit(Term::Div) | bit(Term::Mod) | bit(Term::Divide) | bit(Term::Power)},
    {Term::Multiply, "*",
     Simple | bit(Term::Negation) | bit(Term::Div) | bit(Term::Mod) | bit(Term::Divide) | bit(Term::Power),
     Simple | bit(Term::Multiply) | bit(Term::Div) | bit(Term::Mod) | bit(Term::Divide) | bit(Term::Power)},
    {Term::Div, "DIV",
     Simple | bit(Term::Negation) | bit(Term::Div) | bit(Term::Mod) | bit(Term::Divide) | bit(Term::Power),
     Simple | bit(Term::Power)},
    {Term::Mod, "MOD",
     Simple | bit(Term::Negation) | bit(Term::Div) | bit(Term::Mod) | bit(Term::Divide) | bit(Term::Power),
     Simple | bit(Term::Power)},
    {Term::Divide, "/",
     Simple | bit(Term::Negation) | bit(Term::Div) | bit(Term::Mod) | bit(Term::Divide) | bit(Term::Power),
     Simple | bit(Term::Power)},
    {Term::Power, "^", Simple, Simple},
};

struct Classification {
    Term kind = Term::Invalid;
    QString left, right;  // operands (brackets of a bracketed part dropped)
    double number = 0;
    double *variable = nullptr;
    int function = -1;
    bool rightIsNumber = false; // power: the exponent is a number literal
    // The parts of the last split attempted, for the error text.
    bool attempted = false;
    QString lastLeft = QStringLiteral(" "), lastRight = QStringLiteral(" ");
};

// Compares counts only, not order, as a cheap filter before the costly classification. Splitting
// SIN(A+B)*C at "+" gives "SIN(A" and "B)*C", which are both dropped here.
bool balanced(const QString &t)
{
    return t.count(QLatin1Char('(')) == t.count(QLatin1Char(')'));
}

} // namespace

// One compile: the text's classifications are remembered, so that checking
// the many candidate splits of a long text stays polynomial.
class ParserCompiler {
public:
    explicit ParserCompiler(TQZCustomParser &parser) : m_p(parser) {}

    void compile(QString text);

private:
    // Refers to nodes and constants by index, not address: both vectors still grow while the tree
    // is built, and an operation's final place is known only after sorting.
    struct Ref {
        enum Type { Constant, Variable, Node } type = Constant;
        int index = 0;
        double *variable = nullptr;
    };
    struct Node {
        TQZCustomParser::OpKind kind;
        Ref a, b;
        int level = 0;
        int seq = 0;
        TQZCustomParser::OneArgFunction fn1 = nullptr;
        TQZCustomParser::TwoArgFunction fn2 = nullptr;
    };

    const Classification &classify(const QString &t);
    Classification computeClassification(const QString &t);
    bool isValid(const QString &t) { return isBracketed(t) || classify(t).kind != Term::Invalid; }
    bool isBracketed(const QString &t);
    QString stripped(QString t);
    unsigned category(const QString &part);
    bool toNumber(const QString &t, double *value) const;
    bool trySplit(const QString &t, const OperatorRule &rule, Classification &c);

    Ref build(const QString &text, int level);
    Ref makeNode(Node node);

    TQZCustomParser &m_p;
    // The remembered answers depend on the parser's variables, functions and number format, so
    // these tables must not outlive one compile.
    QHash<QString, Classification> m_classes;
    QHash<QString, bool> m_bracketed;
    std::vector<Node> m_nodes;
    int m_perLevel[MaxLevel + 1] = {};
};

bool ParserCompiler::toNumber(const QString &t, double *value) const
{
    // Both signs are listed so that -PI is a Number like -2 and may stand to the right of an
    // operator: A*-PI is accepted where A*-B is not.
    if (t == QLatin1String("PI")) {
        *value = std::numbers::pi;
        return true;
    }
    if (t == QLatin1String("-PI")) {
        *value = -std::numbers::pi;
        return true;
    }
    // The whole text must be a decimal literal: no hex, no INF or NAN, no
    // trailing rest, which a bare strtod would accept.
    if (m_p.m_pascalNumbers && !t.isEmpty() && !(t.at(0).isDigit() || t.at(0) == QLatin1Char('.') || t.at(0) == QLatin1Char('+')
                         || t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char(',')))
        return false;
    // Accepts 5, 5., .5 and 1.5E-3, but not a lone point or 1.5E. Only a capital E is needed, as
    // the text is already in upper case.
    auto pattern = [](const QString &point) {
        return QRegularExpression(QStringLiteral("^[+-]?([0-9]+(%1[0-9]*)?|%1[0-9]+)(E[+-]?[0-9]+)?$")
                                      .arg(QRegularExpression::escape(point)));
    };
    // The pattern with the point is fixed and built once; the one for the locale's decimal
    // separator is built at each call, since that separator can change.
    static const QRegularExpression pascal = pattern(QStringLiteral("."));
    const QString point = m_p.m_pascalNumbers ? QStringLiteral(".") : QLocale().decimalPoint();
    if (!(m_p.m_pascalNumbers ? pascal : pattern(point)).match(t).hasMatch())
        return false;
    QString plain = t;
    if (point != QLatin1String("."))
        plain.replace(point, QStringLiteral("."));
    // std::from_chars accepts a leading minus but no plus, and reads only "." as the decimal point
    // whatever the locale, hence the two adjustments.
    if (plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    const QByteArray bytes = plain.toLatin1();
    double v = 0;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    // A literal outside the range of double, such as 1E999, is not a number here and so ends as a
    // syntax error instead of an infinite constant.
    if (ec != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool ParserCompiler::isBracketed(const QString &t)
{
    if (t.size() < 2 || !t.startsWith(QLatin1Char('(')) || !t.endsWith(QLatin1Char(')')))
        return false;
    auto it = m_bracketed.constFind(t);
    if (it != m_bracketed.constEnd())
        return *it;
    m_bracketed.insert(t, false); // a text cannot be its own inside
    // The outer brackets belong together only if the inside is valid by itself. (A)+(B) also
    // starts and ends with a bracket, but its inside "A)+(B" is invalid, so it is left whole and
    // split at "+".
    const bool result = isValid(t.mid(1, t.size() - 2));
    m_bracketed.insert(t, result);
    return result;
}

QString ParserCompiler::stripped(QString t)
{
    while (isBracketed(t))
        t = t.mid(1, t.size() - 2);
    return t;
}

unsigned ParserCompiler::category(const QString &part)
{
    if (isBracketed(part))
        return Bracketed;
    const Term kind = classify(part).kind;
    return kind == Term::Invalid ? 0u : bit(kind);
}

// The reference points into a hash that later calls may grow, so use it at once or copy the
// result; do not hold it across another classify().
const Classification &ParserCompiler::classify(const QString &t)
{
    auto it = m_classes.constFind(t);
    if (it != m_classes.constEnd())
        return *it;
    // Computed into a local first, because the recursion inserts the parts' entries into the same
    // table before this one is stored.
    Classification c = computeClassification(t);
    return *m_classes.insert(t, std::move(c));
}

bool ParserCompiler::trySplit(const QString &t, const OperatorRule &rule, Classification &c)
{
    const QString symbol = QLatin1String(rule.symbol);
    const bool word = symbol.size() > 1;
    qsizetype pos = t.indexOf(symbol);
    // A one-character operator in first place ends the search; DIV and MOD
    // in first place are skipped.
    if (!word && pos == 0)
        return false;
    for (; pos >= 0; pos = t.indexOf(symbol, pos + 1)) {
        if (word && pos == 0)
            continue;
        // An operator in last place has no right part, and no further occurrence can follow it.
        if (!word && pos == t.size() - 1)
            break;
        const QString left = t.left(pos);
        const QString right = t.mid(pos + symbol.size());
        c.attempted = true;
        c.lastLeft = left;
        c.lastRight = right;
        if (!balanced(left) || !balanced(right))
            continue;
        // For A-B-C the first "-" fails, because the right part B-C is a Subtract, which the right
        // mask lacks; the second has A-B on the left and C on the right, giving (A-B)-C. An
        // invalid part has category 0 and so matches no mask.
        if ((category(left) & rule.left) && (category(right) & rule.right)) {
            c.kind = rule.kind;
            // Only a bare literal counts. In A^(2) the exponent is a bracketed text, not a Number,
            // so it is computed as a general power, which refuses a negative A; A^2 becomes a
            // Square and accepts one.
            c.rightIsNumber = rule.kind == Term::Power && classify(right).kind == Term::Number;
            c.left = left;
            c.right = right;
            return true;
        }
    }
    return false;
}

Classification ParserCompiler::computeClassification(const QString &t)
{
    Classification c;
    // Placeholder against endless recursion through a text's own parts.
    m_classes.insert(t, c);

    // Variables are tried before all else, so a registered name wins over a constant such as PI.
    for (std::size_t i = 0; i < m_p.m_variables.size(); ++i)
        if (m_p.m_variables[i].name == t) {
            c.kind = Term::Variable;
            c.variable = m_p.m_variables[i].cell;
            return c;
        }
    if (toNumber(t, &c.number)) {
        c.kind = Term::Number;
        return c;
    }
    if (t.startsWith(QLatin1Char('-')) && t.size() > 1) {
        const QString rest = t.mid(1);
        // A sum, difference, product or quotient after the minus is left to the operator rows:
        // -A+B has the rest A+B, an Add, and is then split into (-A)+B. A Power is taken whole, so
        // -2^2 is -(2^2) = -4. A second minus is allowed, as in --A.
        const Term kind = isBracketed(rest) ? Term::Negation : classify(rest).kind;
        if (kind == Term::Negation || kind == Term::Variable || kind == Term::Power || kind == Term::Function1
            || kind == Term::Function2) {
            c.kind = Term::Negation;
            c.left = rest;
            return c;
        }
    }
    for (const OperatorRule &rule : Operators)
        if (trySplit(t, rule, c))
            return c;

    const qsizetype open = t.indexOf(QLatin1Char('('));
    if (open >= 1) {
        const QString name = t.left(open);
        // The bracket check makes sure that one pair encloses the whole argument. The stored
        // operand keeps its brackets; build() strips them.
        for (std::size_t i = 0; i < m_p.m_functions1.size(); ++i)
            if (m_p.m_functions1[i].name == name && isBracketed(t.mid(open))) {
                c.kind = Term::Function1;
                c.function = int(i);
                c.left = t.mid(open);
                return c;
            }
        if (t.endsWith(QLatin1Char(')')))
            for (std::size_t i = 0; i < m_p.m_functions2.size(); ++i) {
                if (m_p.m_functions2[i].name != name)
                    continue;
                const QString inside = t.mid(open + 1, t.size() - open - 2);
                // Commas are tried from the left until both sides are valid. In MAX(MAX(A,B),C)
                // the first leaves "MAX(A", which is invalid; the second gives MAX(A,B) and C. An
                // empty first argument ends the search.
                for (qsizetype comma = inside.indexOf(QLatin1Char(',')); comma > 0;
                     comma = inside.indexOf(QLatin1Char(','), comma + 1)) {
                    const QString a = inside.left(comma), b = inside.mid(comma + 1);
                    if (isValid(a) && isValid(b)) {
                        c.kind = Term::Function2;
                        c.function = int(i);
                        c.left = a;
                        c.right = b;
                        return c;
                    }
                }
            }
    }
    c.kind = Term::Invalid;
    return c;
}

ParserCompiler::Ref ParserCompiler::makeNode(Node node)
{
    // The limit covers all branches of one level together, so the 51st operation at a level is
    // refused wherever it stands. build() has already kept the level inside the array.
    if (++m_perLevel[node.level] > MaxOperationsPerLevel)
        throw EExpressionTooComplex(QStringLiteral("Expression is too complex"));
    node.seq = m_perLevel[node.level];
    m_nodes.push_back(node);
    Ref r;
    r.type = Ref::Node;
    r.index = int(m_nodes.size()) - 1;
    return r;
}

ParserCompiler::Ref ParserCompiler::build(const QString &text, int level)
{
    using K = TQZCustomParser::OpKind;
    if (level > MaxLevel)
        throw ETooManyNestings(QStringLiteral("Expression contains too many nestings"));
    const QString t = stripped(text);
    const Classification c = classify(t); // a copy: the table grows below
    Ref r;
    switch (c.kind) {
    case Term::Invalid:
        // The two parts shown are from the last split tried, whichever operator that was, so they
        // need not mark the place of the mistake.
        if (c.attempted)
            throw ESyntaxError(QStringLiteral("Error parsing expression:\r%1\r%2").arg(c.lastLeft, c.lastRight));
        throw ESyntaxError(QStringLiteral("Error parsing expression:\r%1").arg(t));
    case Term::Variable:
        r.type = Ref::Variable;
        r.variable = c.variable;
        return r;
    case Term::Number:
        r.type = Ref::Constant;
        r.index = int(m_p.m_constants.size());
        m_p.m_constants.push_back(c.number);
        return r;
    default:
        break;
    }

    Node node;
    node.level = level;
    // The record is numbered before its operands are made: within one level
    // the order is left to right either way.
    const Ref self = makeNode(node);
    Node made;
    made.level = level;
    switch (c.kind) {
    case Term::Negation:
        made.kind = K::Negation;
        made.a = build(c.left, level + 1);
        break;
    case Term::Function1:
        made.kind = K::Function1;
        made.fn1 = m_p.m_functions1[std::size_t(c.function)].fn;
        made.a = build(c.left, level + 1);
        break;
    case Term::Function2:
        made.kind = K::Function2;
        made.fn2 = m_p.m_functions2[std::size_t(c.function)].fn;
        made.a = build(c.left, level + 1);
        made.b = build(c.right, level + 1);
        break;
    case Term::Add: case Term::Subtract: case Term::Multiply: case Term::Div: case Term::Mod: case Term::Divide:
    case Term::Power: {
        static const QHash<int, K> kinds{{int(Term::Add), K::Add}, {int(Term::Subtract), K::Subtract},
                                         {int(Term::Multiply), K::Multiply}, {int(Term::Div), K::Div},
                                         {int(Term::Mod), K::Mod}, {int(Term::Divide), K::Divide}};
        made.kind = c.kind == Term::Power ? K::GeneralPower : kinds.value(int(c.kind));
        made.a = build(c.left, level + 1);
        made.b = build(c.right, level + 1);
        // A literal of 2, 3 or 4 gets its own multiplication and other whole numbers, negative
        // ones and 0 included, go to integralPower(). A fraction such as 0.5 stays a GeneralPower.
        // The exponent remains linked as operand b even where evaluation ignores it.
        if (c.kind == Term::Power && c.rightIsNumber) {
            const double e = classify(c.right).number;
            if (e == 2)
                made.kind = K::Square;
            else if (e == 3)
                made.kind = K::Cube;
            else if (e == 4)
                made.kind = K::FourthPower;
            else if (std::trunc(e) == e)
                made.kind = K::IntegralPower;
        }
        break;
    }
    default:
        throw EParserInternalError(QStringLiteral("TParser internal error"));
    }
    // Taken only now: building the operands appends to m_nodes and may move its elements, so an
    // earlier reference could dangle. The number given by makeNode() is carried over, as the sort
    // needs it.
    Node &slot = m_nodes[std::size_t(self.index)];
    made.seq = slot.seq;
    slot = made;
    return self;
}

void ParserCompiler::compile(QString text)
{
    text = text.toUpper();
    qsizetype from = 0, to = text.size();
    // Only blanks at the ends are dropped. A text of blanks alone becomes empty here and fails in
    // build() as a syntax error, although a truly empty text compiles successfully.
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    text = text.mid(from, to - from);
    if (text.contains(QLatin1Char(' ')))
        throw EExpressionHasBlanks(QStringLiteral("Expression has blanks"));
    if (!balanced(text))
        throw EMissMatchingBracket(QStringLiteral("Missing brackets in expression"));
    text = stripped(text);

    const Ref top = build(text, 0);
    // No operation was made, so the expression is one variable or constant. The Value record keeps
    // the list non-empty, which Value() tests before it looks at m_single.
    if (top.type != Ref::Node) {
        TQZCustomParser::Operation op;
        op.kind = TQZCustomParser::OpKind::Value;
        op.a = top.type == Ref::Variable ? top.variable : &m_p.m_constants[std::size_t(top.index)];
        m_p.m_ops.push_back(op);
        m_p.m_single = op.a;
        return;
    }

    // Deepest level first, each level in its numbering; the whole last.
    std::vector<int> order(m_nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Operands lie one level deeper than their operation, so this order writes each result before
    // it is read. For (A+B)*(C-D) the list is Add, Subtract, Multiply.
    std::stable_sort(order.begin(), order.end(), [this](int x, int y) {
        const Node &a = m_nodes[std::size_t(x)], &b = m_nodes[std::size_t(y)];
        return a.level != b.level ? a.level > b.level : a.seq < b.seq;
    });
    // The inverse of order, from node index to list position: with order 1, 2, 0, node 0 is found
    // at position 2.
    std::vector<int> slotOf(m_nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        slotOf[std::size_t(order[i])] = int(i);
    // Sized in one step before any address is taken, as the operands point at result cells inside
    // this vector.
    m_p.m_ops.resize(m_nodes.size());
    auto cell = [&](const Ref &r) -> const double * {
        switch (r.type) {
        case Ref::Variable: return r.variable;
        case Ref::Constant: return &m_p.m_constants[std::size_t(r.index)];
        case Ref::Node: return &m_p.m_ops[std::size_t(slotOf[std::size_t(r.index)])].result;
        }
        return nullptr;
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Node &n = m_nodes[std::size_t(order[i])];
        TQZCustomParser::Operation &op = m_p.m_ops[i];
        op.kind = n.kind;
        op.fn1 = n.fn1;
        op.fn2 = n.fn2;
        op.a = cell(n.a);
        // Operations with one operand leave b as a default Ref, which means constant 0. Resolving
        // it would index m_constants, which is empty for an expression such as -A.
        const bool binary = n.kind != TQZCustomParser::OpKind::Negation && n.kind != TQZCustomParser::OpKind::Function1;
        op.b = binary ? cell(n.b) : nullptr;
    }
}

bool TQZCustomParser::Compile(const QString &text)
{
    // Clearing first drops the old list, whose records point into the constants about to be
    // replaced. The new text is kept in m_expression even when it fails to compile.
    clearList();
    m_expression = text;
    m_error = false;
    if (text.isEmpty())
        return true;
    try {
        // Constant cells are taken by address: room for one per character.
        m_constants.reserve(std::size_t(text.size()) + 1);
        ParserCompiler(*this).compile(text);
        return true;
    } catch (const EMathParserError &e) {
        // The list is emptied and the flag set before the error goes out, so a handler or catcher
        // already sees ParserError() true and Value() 0. A bare throw keeps the concrete error
        // class.
        clearList();
        m_error = true;
        if (!OnParserError)
            throw;
        OnParserError(*this, e);
        return false;
    }
}

} // namespace qz
