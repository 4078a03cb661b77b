/*
 * Translates the captions of a form and its descendants and puts the settings colours where the
 * design used green. The colours are read once per form and handed to a helper for labelled edits,
 * one for column grids and one for row grids; simpler widgets are handled directly in the loop. A
 * labelled edit bound to a bill structure takes its caption and visibility from the matching
 * section instead of from its own design.
 */
#include "framework/forms/QzDressForm.h"

#include "framework/controls/QzLanguage.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBVGrid.h"
#include "platform/DataSource.h"
#include "platform/widgets/Graphics.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace qz {

namespace {

const QColor kGreen(0, 128, 0); // clGreen, the design colour that asks for the settings colour

// A stored colour value (0x00BBGGRR) as Qt draws it.
QColor fromColorValue(quint32 v)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// An empty member means the setting is absent and the designed colour stays.
struct SettingsColors {
    std::optional<QColor> line, font;
};

SettingsColors settingsColors()
{
    SettingsColors c;
    // Without a data module both colours stay empty, so a form can be dressed before the module
    // exists.
    if (TdmDatabase *dm = TdmDatabase::instance()) {
        if (dm->Settings.LineColor)
            c.line = fromColorValue(*dm->Settings.LineColor);
        if (dm->Settings.FontColor)
            c.font = fromColorValue(*dm->Settings.FontColor);
    }
    return c;
}

void dressLabelEdit(tQZDBLabelEdit *edit, const SettingsColors &colors)
{
    // This has to come before the section is examined: the navy of a required field is set later
    // and must win over the settings colour.
    if (colors.font && edit->LabelColor() == kGreen)
        edit->SetLabelColor(*colors.font);
    TDataSource *source = edit->dataLink().DataSource();
    // The result is null for an edit without a source and for one on another kind of data set;
    // both then take the path that only translates the designed caption.
    auto *structure = source ? qobject_cast<TQZRctStr *>(source->DataSet()) : nullptr;
    // An edit with a look-up is matched by the look-up's code field, and by its own data field
    // only when no code field is named.
    const QString codeField = edit->LookupField() && !edit->LookupField()->codeField().isEmpty()
        ? edit->LookupField()->codeField()
        : edit->DataField();
    const TMstSection *section = structure ? structure->MstSections()->FindSection(codeField) : nullptr;
    if (section) {
        edit->SetLabelCaption(TranslateText(section->CFieldName));
        // Hides only. An edit that is already hidden is not shown again for a visible section.
        if (!section->Visible)
            edit->hide();
        if (!section->CanNull)
            edit->SetLabelColor(QColor(0, 0, 128)); // clNavy
    } else {
        edit->SetLabelCaption(TranslateText(edit->LabelCaption()));
    }
    if (colors.line)
        edit->setLineColor(*colors.line);
}

void dressDBGrid(TQZCustomDBGrid *grid, const SettingsColors &colors)
{
    TQZDBGridColumns *columns = grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TQZColumn *c = columns->ItemAs<TQZColumn>(i);
        const QString caption = c->Title()->Caption();
        const QString translated = TranslateText(caption);
        if (translated != caption)
            c->Title()->SetCaption(translated);
        // The title font holds a TColor, not a QColor, hence clGreen here instead of kGreen. The
        // shifts rebuild the 0x00BBGGRR layout, the reverse of fromColorValue.
        if (colors.font && c->Title()->Font()->Color() == clGreen)
            c->Title()->Font()->SetColor(TColor(qint32(colors.font->red() | (colors.font->green() << 8)
                                                       | (colors.font->blue() << 16))));
    }
    // The grid lays itself out again.
    if (columns->Count() > 0) {
        // The width is changed by one and put back, so the layout is triggered while the column
        // ends as wide as it was.
        TQZColumn *last = columns->ItemAs<TQZColumn>(columns->Count() - 1);
        const int width = last->Width();
        last->SetWidth(width + 1);
        last->SetWidth(width);
    }
}

void dressDBVGrid(TQZCustomDBVGrid *grid, const SettingsColors &colors)
{
    for (int i = 0; i < grid->FieldRowCount(); ++i) {
        const QString title = grid->RowTitle(i);
        const QString translated = TranslateText(title);
        // Rows whose title has no different translation are left alone, so no caption or label is
        // written for them.
        if (translated == title)
            continue;
        // A row with a column of its own keeps the text there. Otherwise it goes to the field's
        // display label, which belongs to the field and not to this grid.
        if (TVColumn *c = grid->RowColumn(i))
            c->Caption = translated;
        else if (TField *f = grid->RowField(i))
            f->setDisplayLabel(translated);
    }
    if (colors.font && grid->TitleFontColor() == kGreen)
        grid->SetTitleFontColor(*colors.font);
    if (colors.line)
        grid->SetLineColor(*colors.line);
    grid->InvalidateGrid();
}

} // namespace

// Does nothing for a null form. Colours are matched against the designed green, so a label already
// recoloured is not matched again unless the settings colour is that same green.
void DressForm(QWidget *form)
{
    if (!form)
        return;
    const SettingsColors colors = settingsColors();
    form->setWindowTitle(TranslateText(form->windowTitle()));
    // The first rule that fits a component's class decides.
    for (QObject *o : form->findChildren<QObject *>()) {
        if (auto *label = qobject_cast<QLabel *>(o)) {
            label->setText(TranslateText(label->text()));
            // TQZLabel is tested inside the QLabel branch because a later branch of the chain
            // would not be reached for it.
            if (auto *qzLabel = qobject_cast<TQZLabel *>(o); qzLabel && colors.font && qzLabel->color() == kGreen)
                qzLabel->setColor(*colors.font);
        } else if (auto *action = qobject_cast<QAction *>(o)) {
            action->setText(TranslateText(action->text()));
        } else if (auto *check = qobject_cast<QCheckBox *>(o)) {
            check->setText(TranslateText(check->text()));
        } else if (auto *panel = qobject_cast<TQZPanel *>(o)) {
            panel->setCaption(TranslateText(panel->caption()));
        } else if (auto *button = qobject_cast<TQZCustomButton *>(o)) {
            button->setCaption(TranslateText(button->caption()));
        } else if (auto *bitBtn = qobject_cast<QPushButton *>(o)) {
            bitBtn->setText(TranslateText(bitBtn->text()));
        } else if (auto *edit = qobject_cast<tQZDBLabelEdit *>(o)) {
            dressLabelEdit(edit, colors);
        } else if (auto *pages = qobject_cast<QTabWidget *>(o)) {
            // Only the tab titles are done here; the widgets on the pages are descendants of the
            // form and get their own turn in the loop.
            for (int i = 0; i < pages->count(); ++i)
                pages->setTabText(i, TranslateText(pages->tabText(i)));
        } else if (auto *grid = qobject_cast<TQZCustomDBGrid *>(o)) {
            dressDBGrid(grid, colors);
        } else if (auto *vgrid = qobject_cast<TQZCustomDBVGrid *>(o)) {
            dressDBVGrid(vgrid, colors);
        }
    }
}

} // namespace qz
