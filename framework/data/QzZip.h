#pragma once

// Zip packages (.docx written, .xlsx read) through minizip, the zip library
// the spreadsheet export's libxlsxwriter is built on. The program holds this
// one zip library only: a second one exporting the same C names (QuaZip
// does) would take over the other's calls in the same process.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

namespace qz::zip {

// Writes entries into a zip held in memory.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // False when the entry could not be written.
    bool add(const QString &name, const QByteArray &data);
    // The zip's bytes; empty when it could not be finished.
    QByteArray finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Reads the entries of a zip from a device open for reading (a file or a
// buffer), one entry at a time.
class ZipReader {
public:
    explicit ZipReader(QIODevice *device);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // False when the device holds no readable zip.
    bool isOpen() const;

    // Walks the entries in their order: false past the last one.
    bool first();
    bool next();
    // Makes the entry of that name current, ASCII letters folded; false
    // when the zip has none.
    bool locate(const QString &name);

    // Of the current entry: its name, its unpacked size as the zip says.
    QString currentName() const;
    quint64 currentSize() const;

    // The current entry's data as a sequential device, valid until the
    // next call on the reader; nullptr when it cannot be opened.
    QIODevice *openCurrent();
    // Closes the opened entry: false when it was read to its end and its
    // checksum does not match.
    bool closeCurrent();

    // The whole current entry; false when it cannot be read or its
    // checksum is wrong.
    bool readCurrent(QByteArray *data);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qz::zip
