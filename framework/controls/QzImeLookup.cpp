/*
 * Turns a kind and an input-code mode into the SELECT text and bound value a name picker needs,
 * without running it. One constant table holds a row per kind; the functions that take a kind find
 * its row through findKind, so titles, connection, searched column and SQL for a kind agree. A
 * text that is no kind gives an empty result, false or no query instead of an error.
 */
#include "framework/controls/QzImeLookup.h"

#include "platform/Dialect.h"

namespace qz {

namespace {

struct KindDef {
    const char *kind;
    const char *table;
    const char *codeColumn; // shown as 编号 before the name, or nullptr
    const char *nameColumn; // shown as 名称 (零件名称 for materials)
    const char *orderBy;
    // Chooses the connection and also, through nameTitle, the title of the name column.
    bool system;
};

// The standard mode searches the column named by the kind itself.
constexpr KindDef Kinds[] = {
    {"IItemName", "tMaterialName", nullptr, "ItemName", "orderID, ItemName", true},
    {"ICName", "tClient", nullptr, "CName", "CName", false},
    {"ICCode", "tClient", "CCode", "CName", "CName", false},
    {"ISName", "tSupplier", nullptr, "SName", "SName", false},
    {"ISCode", "tSupplier", "SCode", "SName", "SName", false},
    {"ICJName", "tClient", nullptr, "CJName", "CJName", false},
    {"ISJName", "tSupplier", nullptr, "SJName", "SJName", false},
    {"ISItemName", "tServiceItem", nullptr, "SItemName", "SItemName", false},
    {"ISItemCode", "tServiceItem", "SItemCode", "SItemName", "SItemName", false},
};

// Blanks around the text and its case are ignored, so " icname " finds ICName. The pointer leads
// into the constant table and stays valid for the life of the process.
const KindDef *findKind(const QString &kind)
{
    const QString k = kind.trimmed();
    for (const KindDef &s : Kinds)
        if (k.compare(QLatin1String(s.kind), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString nameTitle(const KindDef &def)
{
    return def.system ? QStringLiteral("零件名称") : QStringLiteral("名称");
}

QString searchColumn(const KindDef &def, TImeType mode)
{
    switch (mode) {
    case imePinyin:
        return QStringLiteral("PY");
    case imeWubi:
        return QStringLiteral("WB");
    case imeWubiStroke:
        return QStringLiteral("WBH");
    case imeStandard:
        break;
    }
    // Skipping the leading "I" leaves the column: "ICCode" searches CCode although its rows are
    // shown and ordered by CName. A new row's kind must therefore be "I" plus a real column of its
    // table.
    return QLatin1String(def.kind + 1);
}

} // namespace

QStringList ImeLookupKinds()
{
    QStringList out;
    for (const KindDef &s : Kinds)
        out << QLatin1String(s.kind);
    return out;
}

bool IsImeLookupKind(const QString &kind)
{
    return findKind(kind) != nullptr;
}

QStringList ImeLookupColumns(const QString &kind)
{
    const KindDef *def = findKind(kind);
    if (!def)
        return {};
    QStringList out;
    if (def->codeColumn)
        out << QStringLiteral("编号");
    return out << nameTitle(*def);
}

bool ImeLookupOnSystemConnection(const QString &kind)
{
    const KindDef *def = findKind(kind);
    return def && def->system;
}

QString ImeSearchColumn(const QString &kind, TImeType mode)
{
    const KindDef *def = findKind(kind);
    return def ? searchColumn(*def, mode) : QString();
}

std::optional<ImeLookupQuery> ImeLookupQueryFor(const QString &kind, TImeType mode, const QString &code,
                                                const Dialect &dialect)
{
    const KindDef *def = findKind(kind);
    if (!def)
        return std::nullopt;
    QString columns;
    if (def->codeColumn)
        columns = QStringLiteral("%1 AS %2, ")
                      .arg(QLatin1String(def->codeColumn), dialect.quoteIdentifier(QStringLiteral("编号")));
    // The code comes before the name here, the same order in which ImeLookupColumns lists the
    // titles.
    columns += QStringLiteral("%1 AS %2")
                   .arg(QLatin1String(def->nameColumn), dialect.quoteIdentifier(nameTitle(*def)));
    ImeLookupQuery q;
    // Only table constants and the dialect's text enter the SQL; the single "?" takes the single
    // entry of values. One call fills all four places, so a percent sign inside an inserted piece
    // is not taken for a place to fill.
    q.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                .arg(columns, QLatin1String(def->table),
                     dialect.likeNoCase(searchColumn(*def, mode), QStringLiteral("?")),
                     QLatin1String(def->orderBy))
            + dialect.limit(20);
    q.values = {Dialect::prefixPattern(code)};
    return q;
}

} // namespace qz
