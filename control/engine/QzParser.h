#pragma once

// The expression parser of calculated columns: an arithmetic text is compiled
// once into a flat list of operations over double cells and evaluated as
// often as asked. Variables are referenced in place, so a caller that changes
// a variable and reads Value() again gets the new result without compiling.
//
// The grammar is not a precedence grammar: a term is classified by the first
// rule that holds (variable, number, negation, + - * DIV MOD / ^, calls) and
// split at the first occurrence of its operator whose two parts are allowed
// operands. So A-B-C is (A-B)-C but A+B+C is A+(B+C), A*BDIVC is A*(B DIV C),
// -A^2 is -(A^2), and A*-B, A--B, -A-B and A^B^C are refused.

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace qz {

// Compile errors.
class EMathParserError : public std::runtime_error {
public:
    explicit EMathParserError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
class ESyntaxError : public EMathParserError {
    using EMathParserError::EMathParserError;
};
class EExpressionHasBlanks : public EMathParserError {
    using EMathParserError::EMathParserError;
};
class EExpressionTooComplex : public EMathParserError {
    using EMathParserError::EMathParserError;
};
class ETooManyNestings : public EMathParserError {
    using EMathParserError::EMathParserError;
};
class EMissMatchingBracket : public EMathParserError {
    using EMathParserError::EMathParserError;
};
class EParserInternalError : public EMathParserError {
    using EMathParserError::EMathParserError;
};

// Evaluation errors: IEEE arithmetic would silently give inf or nan, so every
// invalid operation is checked and raised.
class EMathError : public std::runtime_error {
public:
    enum Kind { InvalidOp, ZeroDivide, Overflow, IntDivByZero };
    EMathError(Kind kind, const char *message) : std::runtime_error(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class TQZCustomParser {
public:
    using OneArgFunction = double (*)(double);
    using TwoArgFunction = double (*)(double, double);
    // When set, compile errors go here instead of propagating.
    using TParserExceptionEvent = std::function<void(TQZCustomParser &parser, const EMathParserError &error)>;

    TQZCustomParser();
    virtual ~TQZCustomParser();
    TQZCustomParser(const TQZCustomParser &) = delete;
    TQZCustomParser &operator=(const TQZCustomParser &) = delete;

    QString Expression() const { return m_expression; }
    // Compiles the text; the result is dropped, as a property setter would.
    void setExpression(const QString &text) { Compile(text); }
    // Compiles the text: true on success (an empty text included). A failure
    // empties the list, sets the error flag and raises, unless OnParserError
    // takes the error.
    bool Compile(const QString &text);

    bool PascalNumberformat() const { return m_pascalNumbers; }
    void setPascalNumberformat(bool on) { m_pascalNumbers = on; }
    bool ParserError() const { return m_error; }

    // Evaluates with the variables' current values; 0 without a compiled list.
    // Invalid arithmetic raises EMathError.
    double Value() const;

    // A variable by reference; a name already present is ignored.
    void AddVariable(const QString &name, double *cell);
    // False when the name is already a function of that table.
    bool AddFunctionOneParam(const QString &name, OneArgFunction fn);
    bool AddFunctionTwoParam(const QString &name, TwoArgFunction fn);

    // Number of records in the compiled list (a lone value is one record).
    int OperationCount() const { return int(m_ops.size()); }

    TParserExceptionEvent OnParserError;

    enum class OpKind {
        Value, Negation, Add, Subtract, Multiply, Divide, Div, Mod,
        IntegralPower, Square, Cube, FourthPower, GeneralPower, Function1, Function2,
    };
    struct Operation {
        const double *a = nullptr;
        const double *b = nullptr;
        double result = 0;
        OpKind kind = OpKind::Value;
        OneArgFunction fn1 = nullptr;
        TwoArgFunction fn2 = nullptr;
    };

private:
    friend class ParserCompiler;
    struct Variable {
        QString name;
        double *cell;
    };
    struct Function1Entry {
        QString name;
        OneArgFunction fn;
    };
    struct Function2Entry {
        QString name;
        TwoArgFunction fn;
    };

    void clearList();

    QString m_expression;
    bool m_pascalNumbers = true;
    bool m_error = false;
    std::vector<Variable> m_variables;
    std::vector<Function1Entry> m_functions1;
    std::vector<Function2Entry> m_functions2;
    // The compiled list and the constant cells it owns; never resized after
    // compiling, as the records point into both.
    mutable std::vector<Operation> m_ops; // result cells are evaluation storage
    std::vector<double> m_constants;
    const double *m_single = nullptr; // the cell of a one-value expression
};

// The parser of calculated columns: variables A, B, C, D, E, X, Y, T and the
// functions SIN COS TAN ARCTAN SINH COSH EXP LN SQRT ABS HEAV SIGN ZERO PH RND,
// MAX and MIN.
class TQZParser : public TQZCustomParser {
public:
    TQZParser();
    double A = 0, B = 0, C = 0, D = 0, E = 0, X = 0, Y = 0, T = 0;
};

} // namespace qz
