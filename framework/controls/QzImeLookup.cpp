#include "framework/controls/QzImeLookup.h"

#include "platform/Dialect.h"

namespace qz {

namespace {

struct KindSpec {
    const char *kind;
    const char *table;
    const char *codeColumn; // shown as 编号 before the name, or nullptr
    const char *nameColumn; // shown as 名称 (零件名称 for materials)
    const char *orderBy;
    bool system;
};

// The standard mode searches the column named by the kind itself.
constexpr KindSpec Kinds[] = {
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

const KindSpec *findKind(const QString &kind)
{
    const QString k = kind.trimmed();
    for (const KindSpec &s : Kinds)
        if (k.compare(QLatin1String(s.kind), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString nameTitle(const KindSpec &spec)
{
    return spec.system ? QStringLiteral("零件名称") : QStringLiteral("名称");
}

QString searchColumn(const KindSpec &spec, TImeType mode)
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
    return QLatin1String(spec.kind + 1);
}

} // namespace

QStringList ImeLookupKinds()
{
    QStringList out;
    for (const KindSpec &s : Kinds)
        out << QLatin1String(s.kind);
    return out;
}

bool IsImeLookupKind(const QString &kind)
{
    return findKind(kind) != nullptr;
}

QStringList ImeLookupColumns(const QString &kind)
{
    const KindSpec *spec = findKind(kind);
    if (!spec)
        return {};
    QStringList out;
    if (spec->codeColumn)
        out << QStringLiteral("编号");
    return out << nameTitle(*spec);
}

bool ImeLookupOnSystemConnection(const QString &kind)
{
    const KindSpec *spec = findKind(kind);
    return spec && spec->system;
}

QString ImeSearchColumn(const QString &kind, TImeType mode)
{
    const KindSpec *spec = findKind(kind);
    return spec ? searchColumn(*spec, mode) : QString();
}

std::optional<ImeLookupQuery> ImeLookupQueryFor(const QString &kind, TImeType mode, const QString &code,
                                                const Dialect &dialect)
{
    const KindSpec *spec = findKind(kind);
    if (!spec)
        return std::nullopt;
    QString columns;
    if (spec->codeColumn)
        columns = QStringLiteral("%1 AS %2, ")
                      .arg(QLatin1String(spec->codeColumn), dialect.quoteIdentifier(QStringLiteral("编号")));
    columns += QStringLiteral("%1 AS %2")
                   .arg(QLatin1String(spec->nameColumn), dialect.quoteIdentifier(nameTitle(*spec)));
    ImeLookupQuery q;
    q.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                .arg(columns, QLatin1String(spec->table),
                     dialect.likeNoCase(searchColumn(*spec, mode), QStringLiteral("?")),
                     QLatin1String(spec->orderBy))
            + dialect.limit(20);
    q.values = {Dialect::prefixPattern(code)};
    return q;
}

} // namespace qz
