/*
 * Checks the expression parser from text to value: data tables feed expressions, variable values
 * and expected outcomes into test methods that compile and then evaluate them. Errors are split by
 * stage: the compile tests expect Compile to throw, the evaluation tests need a good compile and
 * then an EMathError from Value. The remaining tests cover state that outlives one call, such as
 * variables, the error flag, the handler and the number format. Each test method builds its own
 * TQZParser, so no parser state passes between data rows.
 */
#include "control/engine/QzParser.h"

#include <QtTest>
#include <cmath>
#include <numbers>

using namespace qz;

namespace {

// Members default to 0, so a row can give Vars{} when its expression uses no variable.
struct Vars {
    double a = 0, b = 0, c = 0;
};

void setVars(TQZParser &p, const Vars &v)
{
    p.A = v.a;
    p.B = v.b;
    p.C = v.c;
}

// A+A+...+A with n terms.
QString flatSum(int n)
{
    QStringList terms;
    for (int i = 0; i < n; ++i)
        terms << QStringLiteral("A");
    return terms.join(QLatin1Char('+'));
}

// A bracket tree of n leaves; for 64 <= n <= 128 its level 6 holds n - 64
// additions.
QString balancedSum(int n)
{
    // Needs n >= 1, since 0 would halve to 0 without end. The halves differ by at most one leaf,
    // so depth 6 has 64 subtrees of one or two leaves: with n = 114, 50 of them are an addition
    // and 14 a bare A.
    if (n == 1)
        return QStringLiteral("A");
    return QStringLiteral("(%1)+(%2)").arg(balancedSum(n / 2), balancedSum(n - n / 2));
}

} // namespace

// The data tables carry Vars through Qt's metatype system; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Vars)

class TestQzParser : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void compileErrors_data();
    void compileErrors();
    void evaluationErrors_data();
    void evaluationErrors();
    void variablesAreReadAtEachEvaluation();
    void errorHandlerTakesCompileErrors();
    void failedCompileEmptiesTheList();
    void numberFormatFollowsTheSetting();
    void randomStaysInRange();
};

void TestQzParser::values_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Vars>("vars");
    QTest::addColumn<double>("expected");

    // Shapes of the split rules: left-to-right subtraction and division,
    // DIV binding to its right neighbour inside a product, negation scope.
    QTest::newRow("A-B-C is (A-B)-C") << "A-B-C" << Vars{10, 3, 2} << 5.0;
    QTest::newRow("A/B/C is (A/B)/C") << "A/B/C" << Vars{8, 2, 2} << 2.0;
    // 5 DIV 2 is 2 and 3*2 is 6; plain left-to-right order would give 15 DIV 2 = 7.
    QTest::newRow("A*BDIVC is A*(B DIV C)") << "A*BDIVC" << Vars{3, 5, 2} << 6.0;
    QTest::newRow("ADIVB*C is (A DIV B)*C") << "ADIVB*C" << Vars{7, 2, 3} << 9.0;
    QTest::newRow("-A^2 is -(A^2)") << "-A^2" << Vars{3, 0, 0} << -9.0;
    QTest::newRow("-A*B is (-A)*B") << "-A*B" << Vars{3, 4, 0} << -12.0;
    QTest::newRow("2^-1") << "2^-1" << Vars{} << 0.5;
    // The bare exponent 2 squares a negative base; with the exponent in brackets the same base
    // raises InvalidOp, as evaluationErrors_data shows.
    QTest::newRow("A^2 of a negative base is a square") << "A^2" << Vars{-8, 0, 0} << 64.0;
    QTest::newRow("(-8)^3 is a cube") << "(-8)^3" << Vars{} << -512.0;
    QTest::newRow("A^4") << "A^4" << Vars{3, 0, 0} << 81.0;
    QTest::newRow("integral power 5") << "A^5" << Vars{2, 0, 0} << 32.0;
    QTest::newRow("integral power 0") << "A^0" << Vars{7, 0, 0} << 1.0;
    QTest::newRow("integral power -2") << "A^-2" << Vars{2, 0, 0} << 0.25;
    QTest::newRow("general power 0.5") << "16^0.5" << Vars{} << 4.0;
    // The exponent comes from a variable here and base 0 yields 0; the literal form 0^-1 raises
    // ZeroDivide instead.
    QTest::newRow("general power of base 0") << "0^A" << Vars{-1, 0, 0} << 0.0;
    // After an operator a sign is accepted before a number, while A*-B is a syntax error and needs
    // the brackets of the next row.
    QTest::newRow("signed number right of *") << "A*-5" << Vars{2, 0, 0} << -10.0;
    QTest::newRow("A*(-B)") << "A*(-B)" << Vars{2, 3, 0} << -6.0;
    QTest::newRow("(-A)-B") << "(-A)-B" << Vars{2, 3, 0} << -5.0;
    QTest::newRow("A-(-B)") << "A-(-B)" << Vars{2, 3, 0} << 5.0;
    QTest::newRow("product before sum") << "2*3+4" << Vars{} << 10.0;
    QTest::newRow("sum then product") << "2+3*4" << Vars{} << 14.0;
    QTest::newRow("((A))") << "((A))" << Vars{4, 0, 0} << 4.0;
    QTest::newRow("lower case, outer blanks") << " a*b " << Vars{3, 4, 0} << 12.0;
    // The / operator gives 0 for a zero divisor, but DIV and MOD raise IntDivByZero.
    QTest::newRow("division by zero is 0") << "7/0" << Vars{} << 0.0;
    QTest::newRow("7DIV2") << "7DIV2" << Vars{} << 3.0;
    QTest::newRow("-7MOD2 is (-7) MOD 2") << "-7MOD2" << Vars{} << -1.0;
    // 7 DIV 2 is 3; rounding the operands would give 8 DIV 3 = 2.
    QTest::newRow("DIV truncates its operands") << "7.9DIV2.9" << Vars{} << 3.0;
    QTest::newRow("PI") << "PI" << Vars{} << std::numbers::pi;
    QTest::newRow("pi*2") << "pi*2" << Vars{} << 2 * std::numbers::pi;
    QTest::newRow("-PI") << "-PI" << Vars{} << -std::numbers::pi;
    QTest::newRow("exponent literal") << "1.5E2+1E-1" << Vars{} << 150.1;
    QTest::newRow("HEAV(0)") << "HEAV(0)" << Vars{} << 1.0;
    QTest::newRow("HEAV(-1)") << "HEAV(-1)" << Vars{} << 0.0;
    QTest::newRow("SIGN(0)") << "SIGN(0)" << Vars{} << 0.0;
    QTest::newRow("SIGN(-3)") << "SIGN(-3)" << Vars{} << -1.0;
    QTest::newRow("ZERO(0)") << "ZERO(0)" << Vars{} << 0.0;
    QTest::newRow("ZERO(5)") << "ZERO(5)" << Vars{} << 1.0;
    QTest::newRow("MAX(1,2)") << "MAX(1,2)" << Vars{} << 2.0;
    QTest::newRow("MIN(2,1)") << "MIN(2,1)" << Vars{} << 1.0;
    // The comma of the inner call must not end the outer call's first argument: MAX(5,3) is 5.
    QTest::newRow("nested two-argument calls") << "MAX(MAX(1,5),A)" << Vars{3, 0, 0} << 5.0;
    // The text opens with a function name and closes with a bracket, yet it is a product and not
    // one call: 4*2.
    QTest::newRow("call in a product") << "SQRT(16)*(A)" << Vars{2, 0, 0} << 8.0;
    QTest::newRow("negated call") << "-ABS(A)" << Vars{-2, 0, 0} << -2.0;
    QTest::newRow("SINH(0)+COSH(0)") << "SINH(0)+COSH(0)" << Vars{} << 1.0;
    QTest::newRow("LN(EXP(2))") << "LN(EXP(2))" << Vars{} << 2.0;
    QTest::newRow("TAN(0)+ARCTAN(0)+SIN(0)+COS(0)") << "TAN(0)+ARCTAN(0)+SIN(0)+COS(0)" << Vars{} << 1.0;
    // a = x / (2/pi) = 2.5 rounds to the even 2: (2.5 - 2) * 2pi.
    QTest::newRow("PH rounds ties to even") << "PH(A)" << Vars{2.5 * 0.6366197723675813, 0, 0} << std::numbers::pi;
    QTest::newRow("RND(0)") << "RND(0)" << Vars{} << 0.0;
    QTest::newRow("21 terms nest within the limit") << flatSum(21) << Vars{2, 0, 0} << 42.0;
    // 114 leaves put 114 - 64 = 50 additions on level 6; with 115 the 51st makes the compile fail.
    QTest::newRow("50 operations on one level") << balancedSum(114) << Vars{1, 0, 0} << 114.0;
}

void TestQzParser::values()
{
    QFETCH(QString, expression);
    QFETCH(Vars, vars);
    QFETCH(double, expected);
    TQZParser p;
    setVars(p, vars);
    QVERIFY(p.Compile(expression));
    QVERIFY(!p.ParserError());
    // The absolute tolerance absorbs rounding in results such as 150.1. On failure the value is
    // printed with 17 digits, enough to tell any two doubles apart.
    QVERIFY2(std::fabs(p.Value() - expected) < 1e-12, qPrintable(QString::number(p.Value(), 'g', 17)));
}

void TestQzParser::compileErrors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");

    const QString syntax = QStringLiteral("ESyntaxError");
    // A carriage return separates the parts of a message. The quoted text is in upper case and
    // without outer blanks, so the blanks-only row quotes nothing.
    QTest::newRow("A*-B") << "A*-B" << syntax << "Error parsing expression:\rA\r-B";
    QTest::newRow("A--B") << "A--B" << syntax << "Error parsing expression:\rA-\rB";
    QTest::newRow("-A-B") << "-A-B" << syntax << "Error parsing expression:\r-A-B";
    QTest::newRow("A^B^C") << "A^B^C" << syntax << "Error parsing expression:\rA^B\rC";
    QTest::newRow("operator in last place") << "A+" << syntax << "Error parsing expression:\rA+";
    QTest::newRow(")A(") << ")A(" << syntax << "Error parsing expression:\r)A(";
    // INF, NAN and 0x10 are forms that C's strtod accepts as numbers; the parser has to reject
    // them.
    QTest::newRow("INF") << "INF" << syntax << "Error parsing expression:\rINF";
    QTest::newRow("NAN") << "nan" << syntax << "Error parsing expression:\rNAN";
    QTest::newRow("0X10") << "0x10" << syntax << "Error parsing expression:\r0X10";
    QTest::newRow("1E") << "1E" << syntax << "Error parsing expression:\r1E";
    QTest::newRow("unknown name") << "Q" << syntax << "Error parsing expression:\rQ";
    QTest::newRow("two-argument call with one") << "MAX(1)" << syntax << "Error parsing expression:\rMAX(1)";
    QTest::newRow("blanks only") << "   " << syntax << "Error parsing expression:\r";
    QTest::newRow("inner blank") << "A *B" << "EExpressionHasBlanks" << "Expression has blanks";
    QTest::newRow("(A") << "(A" << "EMissMatchingBracket" << "Missing brackets in expression";
    QTest::newRow("22 terms") << flatSum(22) << "ETooManyNestings" << "Expression contains too many nestings";
    QTest::newRow("51 operations on one level") << balancedSum(115) << "EExpressionTooComplex"
                                                << "Expression is too complex";
}

void TestQzParser::compileErrors()
{
    QFETCH(QString, expression);
    QFETCH(QString, type);
    QFETCH(QString, message);
    TQZParser p;
    // Stays empty when Compile throws nothing, so the comparison with the expected type then
    // fails.
    QString caught;
    QString text;
    try {
        p.Compile(expression);
    } catch (const ESyntaxError &e) {
        caught = QStringLiteral("ESyntaxError"), text = e.message();
    } catch (const EExpressionHasBlanks &e) {
        caught = QStringLiteral("EExpressionHasBlanks"), text = e.message();
    } catch (const EMissMatchingBracket &e) {
        caught = QStringLiteral("EMissMatchingBracket"), text = e.message();
    } catch (const ETooManyNestings &e) {
        caught = QStringLiteral("ETooManyNestings"), text = e.message();
    } catch (const EExpressionTooComplex &e) {
        caught = QStringLiteral("EExpressionTooComplex"), text = e.message();
    } catch (const EMathParserError &e) {
        // Handlers are tried in order, so the general type stands last. An error that reaches it
        // gets a name that no row expects.
        caught = QStringLiteral("EMathParserError"), text = e.message();
    }
    QCOMPARE(caught, type);
    QCOMPARE(text, message);
    // The parser stays usable after the throw: the flag is set and Value returns 0 instead of
    // raising an error.
    QVERIFY(p.ParserError());
    QCOMPARE(p.Value(), 0.0);
}

void TestQzParser::evaluationErrors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("kind");
    QTest::newRow("LN(0)") << "LN(0)" << int(EMathError::InvalidOp);
    QTest::newRow("SQRT(-1)") << "SQRT(-1)" << int(EMathError::InvalidOp);
    QTest::newRow("EXP(1000)") << "EXP(1000)" << int(EMathError::Overflow);
    QTest::newRow("7MOD0") << "7MOD0" << int(EMathError::IntDivByZero);
    QTest::newRow("7DIV0.5 truncates the divisor to 0") << "7DIV0.5" << int(EMathError::IntDivByZero);
    QTest::newRow("A^(2) of a negative base is a general power") << "A^(2)" << int(EMathError::InvalidOp);
    QTest::newRow("0^-1") << "0^-1" << int(EMathError::ZeroDivide);
    QTest::newRow("product overflow") << "1E300*1E300" << int(EMathError::Overflow);
    // 1E30 lies far above 2^63, about 9.2E18, so the operand fits no 64-bit integer.
    QTest::newRow("DIV beyond 64 bits") << "1E30DIV2" << int(EMathError::InvalidOp);
}

void TestQzParser::evaluationErrors()
{
    QFETCH(QString, expression);
    QFETCH(int, kind);
    TQZParser p;
    // Set for the A^(2) row, whose general power fails on a negative base; the other rows hold no
    // variable.
    p.A = -8;
    QVERIFY(p.Compile(expression));
    try {
        p.Value();
        QFAIL("no error raised");
    } catch (const EMathError &e) {
        QCOMPARE(int(e.kind()), kind);
    }
}

void TestQzParser::variablesAreReadAtEachEvaluation()
{
    TQZParser p;
    p.A = 2;
    p.Compile(QStringLiteral("A*A"));
    QCOMPARE(p.Value(), 4.0);
    p.A = 3;
    QCOMPARE(p.Value(), 9.0);
    // Variables keep their values across compiles.
    p.Compile(QStringLiteral("A+1"));
    QCOMPARE(p.Value(), 4.0);
    // A+1 is one operation, and the doubly bracketed A below also counts as one: even a bare value
    // takes an operation.
    QCOMPARE(p.OperationCount(), 1);
    p.Compile(QStringLiteral("((A))"));
    QCOMPARE(p.OperationCount(), 1);
    QCOMPARE(p.Value(), 3.0);
}

void TestQzParser::errorHandlerTakesCompileErrors()
{
    TQZParser p;
    QStringList seen;
    // With a handler set, Compile passes the error to it and returns false instead of throwing.
    p.OnParserError = [&](TQZCustomParser &, const EMathParserError &e) { seen << e.message(); };
    QVERIFY(!p.Compile(QStringLiteral("A *B")));
    QCOMPARE(seen, QStringList{QStringLiteral("Expression has blanks")});
    QVERIFY(p.ParserError());
    QCOMPARE(p.OperationCount(), 0);
    QCOMPARE(p.Value(), 0.0);
    // Setting the expression compiles it at once, so the handler runs a second time; the faulty
    // text is still kept for reading back.
    p.setExpression(QStringLiteral("(A"));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(p.Expression(), QStringLiteral("(A"));
    QVERIFY(p.Compile(QStringLiteral("2")));
    QVERIFY(!p.ParserError());
    // An empty text is no error and evaluates to 0.
    QVERIFY(p.Compile(QString()));
    QVERIFY(!p.ParserError());
    QCOMPARE(p.Value(), 0.0);
}

void TestQzParser::failedCompileEmptiesTheList()
{
    TQZParser p;
    p.Compile(QStringLiteral("1+2"));
    QCOMPARE(p.Value(), 3.0);
    // No handler is set, so the error is thrown. The earlier 1+2 must be gone afterwards, or Value
    // would still return 3.
    QVERIFY_THROWS_EXCEPTION(ESyntaxError, p.Compile(QStringLiteral("1+")));
    QCOMPARE(p.OperationCount(), 0);
    QCOMPARE(p.Value(), 0.0);
}

void TestQzParser::numberFormatFollowsTheSetting()
{
    // A default-constructed QLocale takes the current default, which the last line puts back
    // because the setting is process-wide.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TQZParser p;
    // The parser starts with the Pascal format, which takes a dot even under the German default.
    // Switched off, it follows the locale: 1.5 fails and 1,5*2 is 3.
    QVERIFY(p.Compile(QStringLiteral("1.5")));
    QCOMPARE(p.Value(), 1.5);
    p.setPascalNumberformat(false);
    QVERIFY_THROWS_EXCEPTION(ESyntaxError, p.Compile(QStringLiteral("1.5")));
    QVERIFY(p.Compile(QStringLiteral("1,5*2")));
    QCOMPARE(p.Value(), 3.0);
    QLocale::setDefault(previous);
}

void TestQzParser::randomStaysInRange()
{
    TQZParser p;
    p.A = 10;
    p.Compile(QStringLiteral("RND(A)"));
    // The result is random, so many draws from one compile check the range: 0 may occur, 10 may
    // not.
    for (int i = 0; i < 200; ++i) {
        const double v = p.Value();
        QVERIFY(v >= 0 && v < 10);
    }
}

QTEST_APPLESS_MAIN(TestQzParser)
#include "tst_qzparser.moc"
