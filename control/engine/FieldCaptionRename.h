#pragma once

// The batch rename of the report manager ("批修改字段显示名称"): a field's
// display name changed in every rule listed, with every place a rule names
// the field by that display name, so each rule still runs and shows the new
// name.

#include <QList>
#include <QString>

namespace qz {

class Database;
class TDataSet;
class TQZQueryControl;

// How the fields to rename are found: by their name in the database
// (原字段名称) or by the name they show now (原显示名称). Both compare by the
// code rule (ASCII letters without regard to case).
enum class CaptionMatch { FieldName, DisplayName };

struct CaptionRenameCount {
    int fields = 0;  // fields (or SQL parameters) given the new name
    int clashes = 0; // fields left: their table shows another field by that name
};

// Renames in one rule. A wizard rule's field takes `newCaption` as its
// display name, and so do its conditions, joins, totals and the
// [table.field] references of its calculated formulas. A field whose table
// already shows another field as `newCaption` is left (it would make the
// references ambiguous) and counted as a clash. An SQL rule's parameters
// are renamed by their placeholder or display name.
CaptionRenameCount RenameFieldCaptions(TQZQueryControl &rule, CaptionMatch match, const QString &name,
                                       const QString &newCaption);

struct RulesRenamed {
    int rules = 0; // rules written
    int fields = 0;
    int clashes = 0;
};

// Renames in the rules of `rows` (rows of the rule table `ruleTable` with
// their Id and ReportDB) and writes the rules that changed in one
// transaction on `db`; a failure writes none and raises. `rows` is left on
// the row it was on; the caller reads it again to see the new rules.
RulesRenamed RenameFieldCaptionsInRules(Database &db, const QString &ruleTable, TDataSet &rows, CaptionMatch match,
                                        const QString &name, const QString &newCaption);

} // namespace qz
