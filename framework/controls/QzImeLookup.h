#pragma once

#include "framework/controls/QzImeSettings.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace qz {

class Dialect;

// The kinds of the input-code name look-up: "I" followed by the column the
// standard mode searches ("ICName" looks up customers by name).
QStringList ImeLookupKinds();
// Whether a text is one of the kinds, without regard to case.
bool IsImeLookupKind(const QString &kind);

// One search of the look-up: at most 20 names whose code (or, in the
// standard mode, whose name column) begins with the typed text. The column
// comes from a fixed list by kind and mode; the typed text is bound as an
// escaped LIKE pattern, so quotes and wildcards in it are plain characters.
struct ImeLookupQuery {
    QString sql;
    QVariantList values;
};
std::optional<ImeLookupQuery> ImeLookupQueryFor(const QString &kind, TImeType mode, const QString &code,
                                                const Dialect &dialect);

// The titles of the columns a kind shows: "编号" and "名称" for a code
// kind, else the name alone ("零件名称" for the material names); empty for
// a text that is no kind.
QStringList ImeLookupColumns(const QString &kind);

// Whether a kind searches the system connection (the material names) rather
// than the business one (customers, suppliers, service items).
bool ImeLookupOnSystemConnection(const QString &kind);

// The column a kind searches in a mode ("PY", "WB", "WBH" or the kind's
// own column); empty for a text that is no kind.
QString ImeSearchColumn(const QString &kind, TImeType mode);

} // namespace qz
