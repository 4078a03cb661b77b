/*
 * Evaluates compiled expressions and keeps the tables of names they may use. A variable or
 * function has to be registered before Compile() meets its name; the compiled operations then
 * carry plain pointers to cells and functions. Value() runs the operations in list order, each
 * storing its result in its own record, where later operations read it, and the last record is the
 * answer. Each operation's result passes through checked(), so an infinity or NaN becomes an
 * EMathError at the step that made it. Variable cells are referenced, not owned, and must outlive
 * their use here.
 */
#include "control/engine/QzParser.h"

#include <QRandomGenerator>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qz {

namespace {

[[noreturn]] void invalidOperation()
{
    throw EMathError(EMathError::InvalidOp, "Invalid floating point operation");
}

double checked(double v)
{
    if (std::isnan(v))
        invalidOperation();
    if (std::isinf(v))
        throw EMathError(EMathError::Overflow, "Floating point overflow");
    return v;
}

// Truncation toward zero to a 64-bit integer, refusing what does not fit.
int64_t truncated(double v)
{
    const double t = std::trunc(v);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The upper bound is exclusive because 2^63 is a valid double but does not fit in int64_t,
    // while -2^63 does.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        invalidOperation();
    return int64_t(t);
}

double fnSin(double x) { return std::sin(x); }
double fnCos(double x) { return std::cos(x); }
double fnTan(double x)
{
    const double c = std::cos(x);
    if (c == 0)
        throw EMathError(EMathError::ZeroDivide, "Floating point division by zero");
    return std::sin(x) / c;
}
double fnArcTan(double x) { return std::atan(x); }
double fnSinh(double x) { return (std::exp(x) - std::exp(-x)) * 0.5; }
double fnCosh(double x) { return (std::exp(x) + std::exp(-x)) * 0.5; }
double fnExp(double x) { return std::exp(x); }
double fnLn(double x)
{
    // Catches LN(0) as an invalid operation; std::log would return minus infinity, which checked()
    // would report as an overflow.
    if (x <= 0)
        invalidOperation();
    return std::log(x);
}
double fnSqrt(double x)
{
    if (x < 0)
        invalidOperation();
    return std::sqrt(x);
}
double fnAbs(double x) { return std::fabs(x); }
double fnHeav(double x) { return x >= 0 ? 1 : 0; }
double fnSign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
// Zero gives 0 and any other value gives 1.
double fnZero(double x) { return x == 0 ? 0 : 1; }
// Divides by 2/pi, not by 2*pi: the formula the reports were written against.
double fnPh(double x)
{
    const double a = x / 0.6366197723675813;
    // For x = 1, a is about 1.5708 and its nearest integer 2, so the result is -0.4292 * 6.2832,
    // about -2.697. Results lie between -pi and pi.
    return (a - std::nearbyint(a)) * 6.283185307179586; // nearbyint: ties to even
}
double fnRnd(double x) { return std::trunc(x) * QRandomGenerator::global()->generateDouble(); }
double fnMax(double a, double b) { return a >= b ? a : b; }
double fnMin(double a, double b) { return a < b ? a : b; }

double integralPower(double a, double exponent)
{
    // The compiler chooses this path only for whole-number exponent literals, so trunc loses
    // nothing. Exponent 0 gives 1, even for a base of 0.
    const double n = std::trunc(std::fabs(exponent));
    double r;
    if (n == 0) {
        r = 1;
    } else if (n <= 1024) {
        r = a;
        for (double i = 1; i < n; ++i)
            r *= a;
    } else {
        // Beyond any useful exponent: by squaring, so a huge constant ends.
        r = 1;
        double base = a;
        // One round per binary digit of n: for n = 1025 the odd rounds are k = 1025 and k = 1,
        // which multiply a by a^1024.
        for (double k = n; k >= 1; k = std::floor(k / 2)) {
            if (std::fmod(k, 2) == 1)
                r *= base;
            base *= base;
        }
    }
    if (exponent < 0) {
        // Reached by a zero base and also by a power that underflowed to 0, such as 0.5^-2000. A
        // power that overflowed gives 1 / inf instead, so 10^-400 is 0.
        if (r == 0)
            throw EMathError(EMathError::ZeroDivide, "Floating point division by zero");
        r = 1 / r;
    }
    return r;
}

} // namespace

TQZCustomParser::TQZCustomParser() = default;
TQZCustomParser::~TQZCustomParser() = default;

void TQZCustomParser::clearList()
{
    m_ops.clear();
    m_constants.clear();
    m_single = nullptr;
}

void TQZCustomParser::AddVariable(const QString &name, double *cell)
{
    // Names are stored in upper case because the compiler upper-cases the expression before
    // looking them up.
    const QString key = name.toUpper();
    for (const Variable &v : m_variables)
        if (v.name == key)
            return;
    m_variables.push_back({key, cell});
}

bool TQZCustomParser::AddFunctionOneParam(const QString &name, OneArgFunction fn)
{
    const QString key = name.toUpper();
    for (const Function1Entry &f : m_functions1)
        if (f.name == key)
            return false;
    m_functions1.push_back({key, fn});
    return true;
}

bool TQZCustomParser::AddFunctionTwoParam(const QString &name, TwoArgFunction fn)
{
    const QString key = name.toUpper();
    for (const Function2Entry &f : m_functions2)
        if (f.name == key)
            return false;
    m_functions2.push_back({key, fn});
    return true;
}

// Const, yet it writes the result cells in m_ops, so one parser must not be evaluated from two
// threads at once.
double TQZCustomParser::Value() const
{
    if (m_ops.empty())
        return 0;
    // A lone variable or constant is returned as it stands, without going through checked().
    if (m_single)
        return *m_single;
    for (Operation &op : m_ops) {
        const double a = *op.a;
        const double b = op.b ? *op.b : 0;
        double r = 0;
        switch (op.kind) {
        case OpKind::Value: r = a; break;
        case OpKind::Negation: r = -a; break;
        case OpKind::Add: r = a + b; break;
        case OpKind::Subtract: r = a - b; break;
        case OpKind::Multiply: r = a * b; break;
        // Division by zero yields 0 here, whereas DIV and MOD raise IntDivByZero.
        case OpKind::Divide: r = b == 0 ? 0 : a / b; break;
        case OpKind::Div:
        case OpKind::Mod: {
            // Both operands lose their fractions first: 7.9 DIV 2.9 is 7 / 2 = 3, and a divisor of
            // 0.5 counts as zero. The remainder takes the sign of the left operand, so -7 MOD 2 is
            // -1.
            const int64_t x = truncated(a), y = truncated(b);
            if (y == 0)
                throw EMathError(EMathError::IntDivByZero, "Division by zero");
            if (y == -1) // the one quotient that does not fit
                r = op.kind == OpKind::Mod ? 0 : checked(-double(x));
            else
                r = double(op.kind == OpKind::Mod ? x % y : x / y);
            break;
        }
        case OpKind::IntegralPower: r = integralPower(a, b); break;
        case OpKind::Square: r = a * a; break;
        case OpKind::Cube: r = a * a * a; break;
        case OpKind::FourthPower: r = (a * a) * (a * a); break;
        case OpKind::GeneralPower:
            // The logarithm needs a positive base: zero is answered with 0 whatever the exponent,
            // and a negative base is refused even when the exponent's value happens to be whole.
            if (a == 0)
                r = 0;
            else if (a < 0)
                invalidOperation();
            else
                r = std::exp(b * std::log(a));
            break;
        case OpKind::Function1: r = op.fn1(a); break;
        case OpKind::Function2: r = op.fn2(a, b); break;
        }
        op.result = checked(r);
    }
    return m_ops.back().result;
}

TQZParser::TQZParser()
{
    AddVariable(QStringLiteral("A"), &A);
    AddVariable(QStringLiteral("B"), &B);
    AddVariable(QStringLiteral("C"), &C);
    AddVariable(QStringLiteral("D"), &D);
    AddVariable(QStringLiteral("E"), &E);
    AddVariable(QStringLiteral("X"), &X);
    AddVariable(QStringLiteral("Y"), &Y);
    AddVariable(QStringLiteral("T"), &T);
    const struct {
        const char *name;
        OneArgFunction fn;
    } ones[] = {{"SIN", fnSin},   {"COS", fnCos},   {"TAN", fnTan},   {"ARCTAN", fnArcTan}, {"SINH", fnSinh},
                {"COSH", fnCosh}, {"EXP", fnExp},   {"LN", fnLn},     {"SQRT", fnSqrt},     {"ABS", fnAbs},
                {"HEAV", fnHeav}, {"SIGN", fnSign}, {"ZERO", fnZero}, {"PH", fnPh},         {"RND", fnRnd}};
    for (const auto &f : ones)
        AddFunctionOneParam(QLatin1String(f.name), f.fn);
    AddFunctionTwoParam(QStringLiteral("MAX"), fnMax);
    AddFunctionTwoParam(QStringLiteral("MIN"), fnMin);
}

} // namespace qz
