#pragma once

#include <QByteArray>
#include <QString>

namespace qz {

class Report;

// Our report templates: versioned UTF-8 JSON with pictures embedded
// (PNG, base64) and a checksum over the report, the same bytes in a
// template row's ReportData blob and in a .qzr file. A damaged, foreign or
// newer template loads nothing and says why.
namespace reporttemplate {

constexpr int Version = 1;
// Templates larger than this are refused before they are parsed.
constexpr qint64 MaxBytes = 64 * 1024 * 1024;

QByteArray save(const Report &report);
// Replaces the page, bands and items of `report` (its data sets stay);
// on failure `report` is unchanged and `error` says why.
bool load(const QByteArray &bytes, Report &report, QString *error = nullptr);

bool saveFile(const Report &report, const QString &fileName, QString *error = nullptr);
bool loadFile(const QString &fileName, Report &report, QString *error = nullptr);

} // namespace reporttemplate
} // namespace qz
