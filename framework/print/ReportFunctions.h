#pragma once

#include "framework/print/ReportValue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace qz {

// Page numbers of the report being printed, as the page functions read
// them. A template report has one span page; the grid printer answers with
// its own span rules.
class ReportPageContext {
public:
    virtual ~ReportPageContext() = default;
    virtual int pageNumber() const = 0;
    virtual int pageCount() const = 0;
    virtual int spanPageNumber() const { return 1; }
    virtual int spanPageCount() const { return 1; }
};

using ReportFunction = std::function<ReportValue(const QList<ReportValue> &args, const ReportPageContext *page)>;

struct ReportFunctionInfo {
    QString name;
    // The call, a bar and what it does, as the expression builder lists it.
    QString description;
    QString vendor;
    // A digit for the builder's group, then S (text) or N (number) per argument.
    QString argCodes;
    ReportFunction call;
};

// The functions an expression may call, by name without regard to case.
class ReportFunctionRegistry {
public:
    // Adds a function unless one of that name is already there (the first
    // registration wins); answers whether it was added.
    bool add(const ReportFunctionInfo &info);
    const ReportFunctionInfo *find(const QString &name) const;
    // In the order of registration.
    const QList<ReportFunctionInfo> &functions() const { return m_functions; }

    // The registry every report uses: the 31 report functions.
    static const ReportFunctionRegistry &standard();

private:
    QList<ReportFunctionInfo> m_functions;
    QHash<QString, qsizetype> m_index;
};

// Registers the 31 report functions (vendor "QryRpt").
void registerReportFunctions(ReportFunctionRegistry &registry);

// The single functions, for callers that need one without an expression.
namespace reportfn {
// Amount in capital numerals for pre-printed money boxes, two characters a
// place over ten places (仟 … 分), rounded once from the exact value to
// whole fen; empty for 0 and for 11 or more digits of fen, no ￥ for
// exactly ten; an amount under half a fen prints zero fen; a negative
// amount is an error.
ReportValue rmbCapitals(const ReportValue &amount);
// Rounds a decimal or a real to `places` decimals (negative: tens,
// hundreds …), once, half to even on the exact decimal value.
ReportValue round(const ReportValue &value, const ReportValue &places);
// Bytes of the text in GB18030: a Chinese character counts 2.
int gbByteLength(const QString &text);
} // namespace reportfn

} // namespace qz
