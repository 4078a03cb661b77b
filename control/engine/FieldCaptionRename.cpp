/*
 * Changes a field's display name inside stored report rules and keeps the references to it in
 * step. RenameFieldCaptionsInRules walks the rows, unpacks each rule, passes it to
 * RenameFieldCaptions and packs it again when something changed. That function picks the matching
 * fields, and renameWizardField carries the new name into conditions, joins, totals and formulas.
 * Changed rules are gathered first and written together after the walk, so the database is not
 * touched while rows are still being read.
 */
#include "control/engine/FieldCaptionRename.h"

#include "control/engine/QueryControl.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/ValueStream.h"

namespace qz {

namespace {

// A field reference by display names: (table, field) names the field?
bool names(const QString &table, const QString &field, const QString &fieldTable, const QString &caption)
{
    return sameRuleName(table, fieldTable) && sameRuleName(field, caption);
}

// The [table.field] references of a calculated formula that name the field.
QString renamedFormula(const QString &formula, const QString &table, const QString &oldCaption,
                       const QString &newCaption)
{
    // Copies the formula piece by piece, with `from` just behind the last bracket handled. For
    // table T, "[T.Old]*2" becomes "[T.New]*2"; the table part stays as it was written, and a
    // reference without a point is copied unchanged.
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = formula.indexOf(QLatin1Char('['), from);
        const qsizetype close = open < 0 ? -1 : formula.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            break;
        const QString reference = formula.mid(open + 1, close - open - 1);
        const qsizetype dot = reference.indexOf(QLatin1Char('.'));
        out += formula.mid(from, open - from);
        if (dot >= 0 && names(reference.left(dot), reference.mid(dot + 1), table, oldCaption))
            out += QLatin1Char('[') + reference.left(dot) + QLatin1Char('.') + newCaption + QLatin1Char(']');
        else
            out += formula.mid(open, close - open + 1);
        from = close + 1;
    }
    return out + formula.mid(from);
}

// Gives the field of a wizard rule its new display name and follows every
// reference to it.
void renameWizardField(TQZQueryControl &rule, TFieldSection &field, const QString &newCaption)
{
    // Copies, since the references are found by the old name while the field itself is changed
    // last.
    const QString table = field.CTableName, old = field.CFieldName;
    for (int i = 0; i < rule.Conditions()->Count(); ++i) {
        TConditionSection *c = rule.Conditions()->Items(i);
        if (names(c->TableName, c->FieldName, table, old))
            c->FieldName = newCaption;
    }
    for (int i = 0; i < rule.JoinSections()->Count(); ++i) {
        TJoinSection *j = rule.JoinSections()->Items(i);
        // Both ends are tested on their own, as a join may name the field on either side or on
        // both.
        if (names(j->STableName, j->SFieldName, table, old))
            j->SFieldName = newCaption;
        if (names(j->DTableName, j->DFieldName, table, old))
            j->DFieldName = newCaption;
    }
    for (int i = 0; i < rule.SumFieldSections()->Count(); ++i) {
        TSumFieldSection *s = rule.SumFieldSections()->Items(i);
        if (names(s->TableName, s->FieldName, table, old))
            s->FieldName = newCaption;
    }
    for (int i = 0; i < rule.CalcFieldSections()->Count(); ++i) {
        TCalcFieldSection *c = rule.CalcFieldSections()->Items(i);
        c->Expression = renamedFormula(c->Expression, table, old, newCaption);
    }
    field.CFieldName = newCaption;
}

} // namespace

CaptionRenameCount RenameFieldCaptions(TQZQueryControl &rule, CaptionMatch match, const QString &name,
                                       const QString &newCaption)
{
    CaptionRenameCount count;
    const QString wanted = name.trimmed(), caption = newCaption.trimmed();
    if (wanted.isEmpty() || caption.isEmpty())
        return count;
    // In an SQL rule only the parameters' display names change; the statement text is left alone.
    if (rule.QueryIndex == 1) {
        for (int i = 0; i < rule.SQLConditions()->Count(); ++i) {
            TConditionSQLSection *p = rule.SQLConditions()->Items(i);
            const QString &key = match == CaptionMatch::FieldName ? p->FieldName : p->CFieldName;
            // The name is found without regard to case but compared exactly with the new one, so
            // "code" can still become "Code", while a parameter already named so is not counted.
            if (sameRuleName(key, wanted) && p->CFieldName != caption) {
                p->CFieldName = caption;
                ++count.fields;
            }
        }
        return count;
    }
    TFieldSections *fields = rule.FieldSections();
    for (int i = 0; i < fields->Count(); ++i) {
        TFieldSection *f = fields->Items(i);
        const QString &key = match == CaptionMatch::FieldName ? f->FieldName : f->CFieldName;
        if (!sameRuleName(key, wanted) || f->CFieldName == caption)
            continue;
        const int other = fields->IndexOfCaption(f->CTableName, caption);
        // Finding the field itself is no clash, which allows a change of case only. When two
        // fields of one table match, the first takes the name and the second then counts as a
        // clash.
        if (other >= 0 && other != i) {
            ++count.clashes;
            continue;
        }
        renameWizardField(rule, *f, caption);
        ++count.fields;
    }
    return count;
}

RulesRenamed RenameFieldCaptionsInRules(Database &db, const QString &ruleTable, TDataSet &rows, CaptionMatch match,
                                        const QString &name, const QString &newCaption)
{
    RulesRenamed total;
    // Id and new bytes of each rule to write.
    QList<std::pair<QVariant, QByteArray>> changed;
    if (!rows.Active() || rows.IsEmpty())
        return total;
    const TBookmark here = rows.GetBookmark();
    rows.First();
    while (!rows.Eof()) {
        TQZQueryControl rule;
        bool readable = true;
        try {
            // Each row gets a fresh rule object, so nothing carries over from the row before.
            // Empty bytes give an empty rule with nothing to rename.
            rule.readBytes(rows.FieldByName(QStringLiteral("ReportDB"))->AsBytes());
        } catch (const StreamError &) {
            // A damaged rule is not touched; it says so when it is run.
            readable = false;
        }
        if (readable) {
            const CaptionRenameCount c = RenameFieldCaptions(rule, match, name, newCaption);
            total.fields += c.fields;
            total.clashes += c.clashes;
            // A rule with clashes alone adds to the totals but is not written.
            if (c.fields > 0)
                changed << std::pair{rows.FieldByName(QStringLiteral("Id"))->Value(), rule.toBytes()};
        }
        rows.Next();
    }
    rows.GotoBookmark(here);
    if (changed.isEmpty())
        return total;
    // The Id and the bytes are bound as parameters, but the table name goes into the statement as
    // text, so it has to be a plain identifier such as ReportTableName lets through.
    runUnit(db, [&](Transaction &) {
        for (const auto &[id, bytes] : changed)
            db.exec(QStringLiteral("UPDATE %1 SET ReportDB = ? WHERE Id = ?").arg(ruleTable), {bytes, id});
    });
    total.rules = int(changed.size());
    return total;
}

} // namespace qz
