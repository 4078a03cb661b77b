#pragma once

#include "framework/print/ReportFunctions.h"
#include "framework/print/ReportValue.h"

#include <QString>
#include <functional>
#include <memory>

namespace qz {

// Finds the fields an expression names: "link.Field" for one of the
// report's data-set links, a bare "Field" for the band's own data set.
class ReportFieldResolver {
public:
    virtual ~ReportFieldResolver() = default;
    // A reader of the field's current value, or an empty function when
    // there is no such field.
    virtual std::function<ReportValue()> resolveField(const QString &link, const QString &field) const = 0;
};

struct ReportExpressionNode;

// One compiled report expression: '…' texts, numbers, + - * /, comparisons,
// AND/OR/NOT, IF(c,a,b), fields, the registered functions and the
// aggregates SUM/COUNT/MIN/MAX/AVERAGE. "+" with a text on either side
// joins texts. Aggregates gather once per record of their master
// (aggregate()) and start again on reset().
class ReportExpression {
public:
    ReportExpression();
    ~ReportExpression();
    ReportExpression(ReportExpression &&) noexcept;
    ReportExpression &operator=(ReportExpression &&) noexcept;

    // Compiles the text; false with errorText() when it is no expression.
    // The registry and resolver must outlive the expression.
    bool compile(const QString &text, const ReportFunctionRegistry &functions = ReportFunctionRegistry::standard(),
                 const ReportFieldResolver *fields = nullptr);
    bool isValid() const { return m_root != nullptr; }
    const QString &text() const { return m_text; }
    const QString &errorText() const { return m_error; }
    bool hasAggregate() const { return m_hasAggregate; }
    // Whether the expression calls the named function (PAGECOUNT asks for
    // a counting pass).
    bool callsFunction(const QString &name) const;

    // The value now; a failed compile gives its error as the value.
    ReportValue value(const ReportPageContext *page = nullptr) const;
    // Takes one record of the master into the aggregates.
    void aggregate(const ReportPageContext *page = nullptr);
    void reset();

    // Compiles and evaluates once, for callers without fields.
    static ReportValue evaluate(const QString &text, const ReportPageContext *page = nullptr,
                               const ReportFieldResolver *fields = nullptr);

private:
    QString m_text;
    QString m_error;
    std::unique_ptr<ReportExpressionNode> m_root;
    bool m_hasAggregate = false;
    QStringList m_called;
};

// Arithmetic and comparison of two values by the report's rules; shared
// with the aggregates.
ReportValue reportAdd(const ReportValue &a, const ReportValue &b);
// -1, 0, 1, or nullopt when the kinds do not compare.
std::optional<int> reportCompare(const ReportValue &a, const ReportValue &b);

} // namespace qz
