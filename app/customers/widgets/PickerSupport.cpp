/*
 * Copies a picked row into a target data set, and opens a record editor after checking the user's
 * right to add.
 */
#include "app/customers/widgets/PickerSupport.h"

#include "app/documents/PickCopy.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/RecordEntryDialog.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

namespace qz {

void copyFoundRow(TDataSet *target, TDataSet &found, const PickCopyRule &rule)
{
    if (!target || !found.Active() || found.IsEmpty())
        return;
    // The row is taken as pairs of name and value first, so the copy by rule works without the
    // picker's data set.
    PickedRow row;
    for (TField *f : found.Fields())
        row.add(f->FieldName(), f->Value());
    try {
        CopyPickedRow(*target, row, rule);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

bool enterNewRecords(RecordEntryDialog &editor, const QString &rightName)
{
    if (!CheckShellRight(rightName, QStringLiteral("增加")))
        return false;
    editor.editNew();
    editor.exec();
    // True says that the editor was opened, not that a record was stored.
    return true;
}

} // namespace qz
