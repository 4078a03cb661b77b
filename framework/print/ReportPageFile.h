#pragma once

#include <QByteArray>
#include <QString>

namespace qz {

class ReportDocument;

// Prepared pages saved for later viewing ("报表文件 (*.QRP)"): a versioned
// binary of the display lists with a checksum. A damaged or foreign file
// loads nothing and says so.
namespace reportpagefile {

constexpr quint32 Version = 1;
constexpr qint64 MaxBytes = 512 * 1024 * 1024;

QByteArray save(const ReportDocument &doc);
// On failure `doc` is unchanged.
bool load(const QByteArray &bytes, ReportDocument &doc, QString *error = nullptr);

bool saveFile(const ReportDocument &doc, const QString &fileName, QString *error = nullptr);
// A missing file gives "文件不存在！".
bool loadFile(const QString &fileName, ReportDocument &doc, QString *error = nullptr);

} // namespace reportpagefile
} // namespace qz
