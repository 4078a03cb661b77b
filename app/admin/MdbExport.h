#pragma once

#include "app/admin/DataUpgrade.h"

#include <QByteArray>

namespace qz {

// The text mdb-export writes (CSV, a header line, text in double quotes
// with quotes doubled, line breaks kept inside quotes): an empty field
// without quotes is NULL, "" is an empty text. Throws DbError on text that
// is not such output (an open quote at the end, a row longer than the
// header).
SourceTable parseMdbExport(const QByteArray &output);

// The older desktop edition's Access file, read through mdbtools'
// mdb-tables and mdb-export in their own processes (the file is never
// parsed inside the program). A missing tool or an unreadable file throws
// DbError with a clear text.
class MdbFileSource : public UpgradeSource {
public:
    explicit MdbFileSource(QString file) : m_file(std::move(file)) {}
    QStringList tables() override;
    SourceTable read(const QString &table) override;

private:
    QString m_file;
};

} // namespace qz
