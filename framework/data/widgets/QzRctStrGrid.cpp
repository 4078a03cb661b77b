/*
 * Turns a bill structure's sections into grid columns and writes a changed column layout back into
 * the sections. Both directions match by name: a section's alias becomes the column's field name
 * when building, and that field name finds the section again when saving. Building reads the
 * grid's data set, so the data source has to be connected first, and it also marks fields there as
 * required. Saving reorders and edits the sections in memory, then stores the structure once at
 * the end.
 */
#include "framework/data/widgets/QzRctStrGrid.h"

#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"

namespace qz {

namespace {

// Hidden means hasRight answers true for the RightField, not false. Without a data module instance
// no section is hidden.
bool hiddenByRight(const TMstSection *s)
{
    TdmDatabase *dm = TdmDatabase::instance();
    return dm && dm->Settings.hasRight(s->RightField);
}

bool isDateOrMemo(const TField *f)
{
    const TFieldType t = f->DataType();
    return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime
        || t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
}

} // namespace

void BuildGridColumns(TQZCustomDBGrid *grid, TQZRctStr *structure)
{
    if (!grid || !structure)
        return;
    // With no data source or data set each lookup below finds nothing, so each section that is not
    // hidden is reported as missing and no column is built.
    TDataSet *ds = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    grid->Columns()->Clear();
    TMstSections *sections = structure->MstSections();
    for (int i = 0; i < sections->Count(); ++i) {
        const TMstSection *s = sections->Section(i);
        if (hiddenByRight(s))
            continue;
        const QString alias = s->alias();
        TField *field = ds ? ds->FindField(alias) : nullptr;
        if (!field) {
            inform(QStringLiteral("提示"), alias + QStringLiteral("不存在!!"));
            continue;
        }
        if (s->Visible) {
            TQZColumn *c = grid->Columns()->Add();
            c->SetFieldName(alias);
            c->Title()->SetCaption(s->CFieldName);
            c->SetReadOnly(s->IsReadOnly);
            // Overrides the section's IsReadOnly. It has to come before the ellipsis choice below,
            // which reads the column's flag.
            if (alias.compare(QLatin1String("ItemName"), Qt::CaseInsensitive) == 0) {
                c->SetIMEControl(true);
                c->SetReadOnly(false);
            }
            if (!s->CanNull)
                c->Title()->Font()->SetColor(clNavy);
            if (s->displaySize > 0)
                c->SetWidth(s->displaySize);
            const bool writable = !c->ReadOnly() && !structure->ReadOnly();
            // Date, time and memo fields get the button even when read-only; other fields need an
            // ActionType and must be writable.
            if ((writable && !s->ActionType.trimmed().isEmpty()) || isDateOrMemo(field))
                c->SetButtonStyle(TQZColumn::cbsEllipsis);
            if (alias.compare(QLatin1String("ItemIndex"), Qt::CaseInsensitive) == 0) {
                c->SetAlignment(TAlignment::taCenter);
                c->Font()->SetSize(12);
                c->Font()->SetStyle(TFont::fsBold);
                c->SetReadOnly(true);
            }
        }
        // Outside the Visible test, so a field without a column is required as well.
        if (!s->CanNull)
            field->setRequired(true);
    }
    // The grid lays itself out again.
    const int count = grid->Columns()->Count();
    if (count > 0) {
        TQZColumn *last = grid->Columns()->ItemAs<TQZColumn>(count - 1);
        const int width = last->Width();
        last->SetWidth(width - 1);
        last->SetWidth(width);
    }
}

void SaveGridToRctStr(TQZCustomDBGrid *grid, TQZRctStr *structure, const QString &code, bool ask)
{
    if (!grid || !structure)
        return;
    TMstSections *sections = structure->MstSections();
    bool matched = false;
    for (int i = 0; i < grid->Columns()->Count(); ++i) {
        TQZColumn *c = grid->Columns()->ItemAs<TQZColumn>(i);
        int at = sections->IndexOfField(c->FieldName());
        if (at < 0)
            continue;
        matched = true;
        // Positions before i are already settled, so a swap is enough. Sections A, B, C under
        // columns C, A, B become C, B, A at i = 0 and C, A, B at i = 1. A column beyond the last
        // section stays unswapped but still saves its width.
        if (i < sections->Count() && at != i) {
            sections->Exchange(at, i);
            at = i;
        }
        TMstSection *s = sections->Section(at);
        // Visible is only ever turned off here; a shown column does not turn it back on. Answering
        // No still stores the width below.
        if (ask && !c->Visible()
            && askYesNo(QStringLiteral("询问"), QStringLiteral("是否真的要屏蔽字段!") + c->Title()->Caption()))
            s->Visible = false;
        s->displaySize = c->Width();
    }
    if (matched)
        structure->SaveToTable(code);
}

} // namespace qz
