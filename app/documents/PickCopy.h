#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace qz {

class TDataSet;

// The values of the row a picker picked, by column name (names compare
// without regard to ASCII letter case: PostgreSQL hands them back in lower
// case).
class PickedRow {
public:
    void add(const QString &column, const QVariant &value);
    bool has(const QString &column) const;
    QVariant value(const QString &column) const;
    bool isEmpty() const { return m_names.isEmpty(); }

private:
    QStringList m_names; // folded
    QVector<QVariant> m_values;
};

// The pickers' copy into a caller's table: a record is appended unless the
// target is being edited or inserted; each target field (in the target's
// order) that the row has takes its value, and then the field's own rule
// (OnSetText) runs with the field's text; the record is posted.
//  - `only` empty: every same-named field except Qty and ID (the stock picker);
//  - `only` given: just those fields (the supplier and customer pickers).
void CopyPickedRow(TDataSet &target, const PickedRow &row, const QStringList &only = {});

// Which target fields a pick fills, and whether the record is posted after.
// The customer, vehicle and model pickers leave the record unposted: their
// callers go on editing it.
struct PickCopyRule {
    QStringList only;   // when given, just these fields
    QStringList except; // never these (used when `only` is empty)
    bool post = true;
};
void CopyPickedRow(TDataSet &target, const PickedRow &row, const PickCopyRule &rule);

} // namespace qz
