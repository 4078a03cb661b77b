#pragma once

#include "app/documents/DocumentError.h"
#include "platform/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace qz {

// A stored row as a window showed it and as the operator left it: for each
// column the window offers, the value it read when it loaded the row and the
// value now. Another counter may have committed a change to the row since
// the window read it; a write from the window carries only what the operator
// changed, and is refused when the row no longer holds what was shown.
//
// The service that writes the row locks it, reads it as stored and calls
// requireAsShown() before it writes anything; a refusal is a
// RowChangedElsewhere, after which the window shows the row as stored.
class ShownRow {
public:
    // What must still be as shown for the write to go.
    enum class Check {
        // Every column the window showed: a row money moves on (a receipt, a
        // payment) or a row being deleted, decided on all it showed.
        WholeRow,
        // Only the columns the operator changed: an editor's other fields are
        // not written and may have changed elsewhere.
        ChangedColumns,
    };

    // A column with the value read and the value the operator left. Texts
    // compare without trailing blanks and a null text is an empty one;
    // money exactly; dates and times as what they name.
    ShownRow &add(const QString &column, const QString &shown, const QString &now);
    ShownRow &add(const QString &column, Money shown, Money now);
    ShownRow &add(const QString &column, qint64 shown, qint64 now);
    ShownRow &add(const QString &column, const QDateTime &shown, const QDateTime &now);
    // A column only shown (nothing the operator can change in it).
    template <class T>
    ShownRow &show(const QString &column, const T &shown)
    {
        return add(column, shown, shown);
    }
    // The row as it was read, by column name, each value as the engine
    // handed it back. A box shows its own copy of a value (a date without
    // its time of day, a text or code trimmed); whether the operator changed
    // a column is decided on the box's copy, but the stored row is checked
    // against the value read, so a row nobody else touched always holds what
    // was shown. A column without a value here is checked against the box's
    // copy.
    ShownRow &asRead(const QVariantMap &row);

    bool changed(const QString &column) const;
    QStringList changedColumns() const;
    bool anyChanged() const { return !changedColumns().isEmpty(); }
    // The value as the operator left it / as it was read.
    QVariant now(const QString &column) const;
    QVariant shown(const QString &column) const;

    // The columns (of those `check` names) whose stored value is no longer
    // the one shown. `stored` holds the row as read under its lock, by
    // column name (letter case ignored); a column it lacks counts as changed.
    QStringList changedElsewhere(const QVariantMap &stored, Check check) const;
    // Refuses with RowChangedElsewhere when the row is gone (nullopt) or
    // changedElsewhere() names a column.
    void requireAsShown(const std::optional<QVariantMap> &stored, Check check) const;

    // Whether a stored value (as a driver hands it back) holds `value`
    // (of one of the kinds add() takes), by the rules above.
    static bool holds(const QVariant &stored, const QVariant &value);

private:
    struct Column {
        QString name;
        QVariant shown;
        QVariant now;
    };
    const Column *find(const QString &column) const;
    // What the stored value of `c` must still hold: the value read when
    // there is one, as the kind of the box's copy.
    QVariant expected(const Column &c) const;
    ShownRow &put(const QString &column, QVariant shown, QVariant now);
    std::vector<Column> m_columns;
    QVariantMap m_read;
};

// What a window says when a row it wrote back was changed or deleted at
// another counter meanwhile: nothing was written, and the row is shown again
// as stored.
QString changedElsewhereText();

// A write refused because the row no longer holds what the window showed
// (changed or deleted at another counter). A refusal: the services pass it
// on as it is, and the window shows its message and the row as stored.
class RowChangedElsewhere : public DocumentError {
public:
    explicit RowChangedElsewhere(const QStringList &columns = {})
        : DocumentError(DocumentError::Kind::ChangedElsewhere, changedElsewhereText(), columns.join(QLatin1Char(','))),
          m_columns(columns)
    {
    }
    // The columns found changed; empty when the row is gone.
    QStringList columns() const { return m_columns; }

private:
    QStringList m_columns;
};

} // namespace qz
