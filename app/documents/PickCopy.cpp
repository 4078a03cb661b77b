/*
 * Fills one record of a target data set from a picked row, matching target fields to row columns
 * by folded name. PickedRow folds names on the way in and on lookup, and the rule's lists are
 * folded before the loop, so every comparison is between folded names. The shorter CopyPickedRow()
 * only builds a rule and passes it on.
 */
#include "app/documents/PickCopy.h"

#include "platform/DataSet.h"
#include "platform/Field.h"

namespace qz {

namespace {

// Field and column names: ASCII letters fold, nothing else.
QString fold(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

} // namespace

void PickedRow::add(const QString &column, const QVariant &value)
{
    m_names << fold(column);
    m_values << value;
}

bool PickedRow::has(const QString &column) const
{
    return m_names.contains(fold(column));
}

QVariant PickedRow::value(const QString &column) const
{
    // A column added twice keeps both entries and the first one answers.
    const qsizetype i = m_names.indexOf(fold(column));
    return i < 0 ? QVariant() : m_values.at(i);
}

void CopyPickedRow(TDataSet &target, const PickedRow &row, const QStringList &only)
{
    CopyPickedRow(target, row, PickCopyRule{only, {QStringLiteral("QTY"), QStringLiteral("ID")}, true});
}

void CopyPickedRow(TDataSet &target, const PickedRow &row, const PickCopyRule &rule)
{
    QStringList wanted, skipped;
    for (const QString &name : rule.only)
        wanted << fold(name);
    for (const QString &name : rule.except)
        skipped << fold(name);
    if (!isEditState(target.State()))
        target.Append();
    for (TField *field : target.Fields()) {
        const QString name = fold(field->FieldName());
        // `only` = {ID} copies ID even when `except` names it, because `except` counts only while
        // `only` is empty.
        if (wanted.isEmpty() ? skipped.contains(name) : !wanted.contains(name))
            continue;
        if (!row.has(name))
            continue;
        field->setValue(row.value(name));
        if (field->OnSetText)
            field->OnSetText(field, field->Text());
    }
    if (rule.post)
        target.Post();
}

} // namespace qz
