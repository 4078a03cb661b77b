#pragma once

#include "app/documents/PickCopy.h"
#include "app/shell/BoundStatement.h"

#include <QString>
#include <QVariantList>

namespace qz {

class Dialect;

// The filter boxes of the vehicle picker. Each filled box narrows the list;
// the engine number matches exactly, every other box by "contains".
struct VehicleFilter {
    QString vin, markNo, engineNo, code, name, linker;

    // The preset of SelectVehicle: mode 1 the plate box, mode 2 the
    // customer-code box, any other mode no preset.
    static VehicleFilter forMode(const QString &text, int mode);
};

// The pickers' reads. Typed text is bound, its LIKE wildcards escaped, and
// case ignored as the code rule says; nothing is cut.
BoundStatement clientSearch(const QString &code, const QString &name, const QString &linker, const Dialect &d);
BoundStatement vehicleSearch(const VehicleFilter &filter, const Dialect &d);
// The model name contains the text, or one of its input codes begins with it.
BoundStatement modelSearch(const QString &text, const Dialect &d);

// What each pick copies into the caller's record (names without case; the
// record is appended unless editing or inserting, and left unposted).
PickCopyRule clientPickRule();  // the eight contact fields
PickCopyRule vehiclePickRule(); // every same-named field but ID and REMARK
PickCopyRule modelPickRule();   // Model only

// The vehicle list's history panes of one plate, newest bill first.
// The heads carry NoReceiv = TotalAmount - Received - DecAmount (NULL as 0).
BoundStatement historyBills(const QString &plate, const Dialect &d);
BoundStatement historyServiceLines(const QString &plate, const Dialect &d);
BoundStatement historyMaterialLines(const QString &plate, const Dialect &d);

// The colour of a history head's 金额: owed (NoReceiv > 0) shows red,
// otherwise blue. A NULL counts as 0.
enum class HistoryColour { Blue, Red };
HistoryColour historyColour(const QVariant &noReceiv);

} // namespace qz
