/*
 * Builds a report's band list and searches it from the front, so the earliest added of several
 * matches wins.
 */
#include "framework/print/ReportModel.h"

namespace qz {

ReportBand *Report::addBand(BandKind kind, const QString &name)
{
    bands.push_back(std::make_unique<ReportBand>(kind, name));
    return bands.back().get();
}

ReportBand *Report::band(const QString &name) const
{
    // An unset reference means no band, even if some band has no name.
    if (name.isEmpty())
        return nullptr;
    for (const auto &b : bands)
        if (b->name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

ReportBand *Report::firstBand(BandKind kind) const
{
    for (const auto &b : bands)
        if (b->kind == kind)
            return b.get();
    return nullptr;
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    // A4, 210 × 297, becomes 297 × 210 in landscape.
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

} // namespace qz
