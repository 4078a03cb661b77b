#pragma once

#include "app/shell/BoundStatement.h"

#include <QString>

namespace qz {

class Dialect;

// What the stock picker's filter band holds.
struct StockPickerFilter {
    QString text;        // code/name, or the beginning of an input code
    QString model;       // 车型
    QString location;    // 货位
    QString qtyOperator; // "等于", "大于", "小于", "大于等于", "小于等于", or nothing chosen
    QString qty;         // the quantity edit
};

// The picker's list: at most this many materials.
constexpr int StockPickerRowLimit = 3000;

// The quantity condition on `field`, compared as money (four places); the
// value is bound. No operator chosen means equality on the number. Throws MasterError for a value that is not
// a number.
BoundStatement BuildQtyCondition(const QString &field, const QString &value, const QString &operatorText);

// The picker's statement: the materials of tMaterial that meet the filter
// and lie in the category subtree of `categoryKey` (empty or "00": all),
// with the current shop's quantity in `storageNo` (empty: summed over the
// shop's warehouses; rounded to four places), in code order, at most StockPickerRowLimit rows.
// A quantity condition applies to the warehouse rows before they are
// summed, so materials without such a row drop out. Throws MasterError for
// a quantity that is not a number.
BoundStatement stockPickerStatement(const StockPickerFilter &filter, const QString &categoryKey, const QString &shopNo,
                                    const QString &storageNo, const Dialect &dialect);

} // namespace qz
