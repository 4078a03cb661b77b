#pragma once

// The passes that finish a run's rows: the group summary of an SQL rule
// (a header row before each group, on request a subtotal and a blank row
// after it), the calculated columns, and the totals written into one total
// row at the end. Money is accumulated exactly.
//
// Where the old design gave plainly wrong results, these passes do not:
// maximum and minimum start from the first value rather than 0; counts and
// averages take data rows only; header, blank and subtotal rows never count
// towards the totals; the last group key is forgotten at the start of every
// pass, so the first group always gets its header; a formula reference that
// the dictionary does not know is reported once per pass, not once per row.

#include <QString>
#include <functional>
#include <optional>

namespace qz {

class TQZQueryControl;

// Tells the user something (a message box in the program; tests record it).
using SummaryMessage = std::function<void(const QString &text)>;

// SQL rules with group keys and rows: rebuilds the rows with headers (kind 3)
// and, with GSSum, a subtotal (kind 4) and a blank row (kind 1) after each group.
void BuildGroupSummary(TQZQueryControl &rule);

// Fills the calculated columns; a wizard rule also gets its totals and the
// total row. False only when the rule holds no result.
bool ComputeCalcAndTotals(TQZQueryControl &rule, const SummaryMessage &message = {});

// SQL rules: accumulates the totals over the data rows and appends the
// total row. False only when the rule holds no result.
bool ComputeSQLTotals(TQZQueryControl &rule);

// The column that receives the subtotal label "小计:": CdisFieldName of the
// first group key whose CdisFieldName is no group key's FieldName.
QString GroupLabelColumn(const TQZQueryControl &rule);

// A bracketed formula reference: "表.字段" through the field captions,
// "计算.Name" a result column by name. Empty when the dictionary part is
// unknown.
struct CalcReference {
    QString table;
    QString column;
};
std::optional<CalcReference> ResolveCalcField(const TQZQueryControl &rule, const QString &reference);

// The formula's value on one row of the rule's result (0 for an unknown
// reference or any error of the expression).
double EvaluateCalcExpression(TQZQueryControl &rule, int row, const QString &formula,
                              const SummaryMessage &message = {});

} // namespace qz
