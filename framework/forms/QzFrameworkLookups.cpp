/*
 * Connects the grids, edits and base form to the selection dialogs, the code table and the form
 * dressing by registering callbacks. Nothing is looked up here; the work happens when a callback
 * runs.
 */
#include "framework/forms/QzFrameworkLookups.h"

#include "framework/controls/QzLanguage.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/Base.h"
#include "framework/data/widgets/QZSelect.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/forms/QzDressForm.h"

namespace qz {

void InstallFrameworkLookups()
{
    DBGridHooks grid = CurrentDBGridHooks();
    grid.showSelect = [](TQZCustomDBGrid *g) { ShowSelect(g); };
    SetDBGridHooks(grid);

    TQZDBEDIT::SetSelectHook([](TQZDBEDIT &edit) { ShowSelect(&edit); });

    EditFindHooks edits = CurrentEditFindHooks();
    // Turns the found value into text and keeps "not found" apart from a value that was found but
    // is empty.
    edits.selectFieldValue = [](const QString &field, const QString &code) -> std::optional<QString> {
        if (const std::optional<QVariant> v = SelectFieldValue(field, code))
            return v->toString();
        return std::nullopt;
    };
    SetEditFindHooks(edits);

    // The framework dialogs are dressed with the module's texts and colours.
    SetCodeTableSource([] {
        // The module is fetched on each call, so it may be created after this installation; until
        // then the code table is empty.
        TdmDatabase *dm = TdmDatabase::instance();
        return dm ? dm->Settings.CodeTable : QByteArray();
    });
    TFrmBase::SetFormDressing([](QWidget *form) { DressForm(form); });

    TQZRctStr::materialPicker() = [](const QString &name, const QString &model, TField *field) {
        SelectMaterialByName(name, model, field);
    };
}

} // namespace qz
