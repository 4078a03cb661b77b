#pragma once

class QString;

namespace qz {

class RecordEntryDialog;
class TDataSet;
struct PickCopyRule;

// The customer and vehicle pickers' common steps.

// 选中: the current row of `found` (the picker's result) copied into
// `target` by `rule`; nothing without a target or a row. A failed copy is
// shown, not thrown.
void copyFoundRow(TDataSet *target, TDataSet &found, const PickCopyRule &rule);

// 新增: with the right 增加 on `rightName`, `editor` enters new records on
// its own query until closed. False when the right is refused.
bool enterNewRecords(RecordEntryDialog &editor, const QString &rightName);

} // namespace qz
