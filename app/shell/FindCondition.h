#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <stdexcept>

namespace qz {

class Dialect;

// The conditions of the query-condition dialog: eighteen pages, one per kind
// of list, each a table of fields. The dialog draws a page from its table and
// turns what was filled in into a condition with placeholders and the values
// to bind, which a list appends to its own SELECT.

// Which comparisons a text field offers; an empty operator box means 等于.
enum class FindOps { All, PrefixContains, EqualOnly };
enum class FindOperator { Equal, Prefix, Suffix, Contains };

enum class FindFieldKind {
    Text,          // a text column
    Name,          // a name column and its input codes PY, WB, WBH
    Range,         // a pair of numbers
    MileageRange,  // a pair of numbers, then the mileage unit
    DateRange,     // a check box and two dates
    VoucherNo,     // bills with a receipt line of that voucher number (BNo)
    ReceiptDate,   // bills with a receipt line in the date range
    Holder,        // the card holder's name or code
    Choice,        // one of several fixed choices; the last adds nothing
    List,          // a value from a list (fixed or from a table), compared equal
};

struct FindChoice {
    QString caption;
    QStringList clauses;  // joined with AND; "?" placeholders
    QVariantList values;
};

struct FindField {
    QString label;
    FindFieldKind kind = FindFieldKind::Text;
    QString column;
    FindOps ops = FindOps::All;
    QString lookup;       // the value button opens this edit lookup
    QString message;      // Range: shown when the right value is the smaller
    QList<FindChoice> choices;  // Choice
    QStringList listValues;     // List with fixed values
    QString listQuery;          // List filled from the account set
};

// The page names in the order their conditions are read.
QStringList findPageNames();
// The page of that name compared without regard to case; empty for none.
QString findPageName(const QString &name);
const QList<FindField> &findPageFields(const QString &page);
// Captions of an operator box (after its empty first entry).
QStringList findOperatorCaptions(FindOps ops);
// The operator of a box's caption; an empty or unknown caption is 等于.
FindOperator findOperatorOf(const QString &caption);

// What one field holds in the dialog.
struct FindEntry {
    QString op;      // caption of the operator box, empty = 等于
    QString value;   // value edit (Range: left value; Choice/List: the choice)
    QString value2;  // Range: right value; MileageRange: also `unit`
    QString unit;    // MileageRange: the unit box ("公里" / "英里")
    bool checked = false;  // DateRange / ReceiptDate
    QDate from, to;
};
using FindInput = QHash<QString, FindEntry>;  // by field label

// A condition for a SELECT: text " Where ..." with "?" placeholders and the
// values in their order. An empty text is a cancel, "1" no condition.
struct QueryCondition {
    QString text;
    QVariantList values;
    bool isCancelled() const { return text.isEmpty(); }
    bool isEmpty() const { return text == QLatin1String("1"); }
    // The condition to append after a SELECT's FROM: "" when there is none.
    QString whereClause() const { return isEmpty() || isCancelled() ? QString() : text; }
};

// A range value that is not a number.
class FindInputError : public std::runtime_error {
public:
    explicit FindInputError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Builds the condition of a page. Range pairs whose right value is the
// smaller add their message to `warnings` and still count. Throws
// FindInputError for a range value that is not a number.
QueryCondition buildFindCondition(const QString &page, const FindInput &input, const Dialect &dialect,
                                  QStringList *warnings = nullptr);
// The same over several pages (keyed by page name), read in the order of
// findPageNames(); the pages not given add nothing.
QueryCondition buildFindCondition(const QHash<QString, FindInput> &pages, const Dialect &dialect,
                                  QStringList *warnings = nullptr);

} // namespace qz
