/*
 * Lets minizip work on a QIODevice instead of a named file, for packing into memory and for
 * unpacking from a device. Both sides use the same callback table, in which the device pointer
 * goes in as the file name and comes back as the stream. The writer takes its add calls and then
 * finish, and one failed add spoils the whole archive. The reader has one current entry, chosen by
 * first, next or locate. These and openCurrent drop an entry still open, and with it the device
 * handed out for it.
 */
#include "framework/data/QzZip.h"

#include <QBuffer>
#include <QDateTime>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <climits>

namespace qz::zip {

namespace {

// minizip's file functions over a QIODevice: the "file name" minizip
// passes to open is the device itself.
voidpf deviceOpen(voidpf, const void *device, int)
{
    return const_cast<void *>(device);
}

uLong deviceRead(voidpf, voidpf stream, void *buf, uLong size)
{
    const qint64 got = static_cast<QIODevice *>(stream)->read(static_cast<char *>(buf), qint64(size));
    // The result is unsigned, so -1 would look like a huge count. A short count is what tells
    // minizip that the transfer failed.
    return got < 0 ? 0 : uLong(got);
}

uLong deviceWrite(voidpf, voidpf stream, const void *buf, uLong size)
{
    const qint64 put = static_cast<QIODevice *>(stream)->write(static_cast<const char *>(buf), qint64(size));
    return put < 0 ? 0 : uLong(put);
}

ZPOS64_T deviceTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QIODevice *>(stream)->pos());
}

long deviceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *device = static_cast<QIODevice *>(stream);
    // For a seek from the start the offset is already the position. The other two origins add to
    // it, and a result before the start is refused.
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += device->size();
    return to >= 0 && device->seek(to) ? 0 : -1;
}

int deviceClose(voidpf, voidpf)
{
    return 0; // the device belongs to the caller
}

int deviceError(voidpf, voidpf)
{
    return 0;
}

zlib_filefunc64_def deviceFunctions()
{
    zlib_filefunc64_def f{};
    f.zopen64_file = deviceOpen;
    f.zread_file = deviceRead;
    f.zwrite_file = deviceWrite;
    f.ztell64_file = deviceTell;
    f.zseek64_file = deviceSeek;
    f.zclose_file = deviceClose;
    f.zerror_file = deviceError;
    return f;
}

// The current entry of an unzFile as a device; closing it closes the
// entry, where minizip checks the checksum of what was read.
class EntryDevice : public QIODevice {
public:
    explicit EntryDevice(unzFile zip) : m_zip(zip) {}
    // QIODevice's destructor does not call this class's close, so without this the entry would
    // stay open in minizip.
    ~EntryDevice() override { close(); }

    // Inflated data only runs forward, so QIODevice must not try to seek in it.
    bool isSequential() const override { return true; }
    void close() override
    {
        // The entry is closed once. A later close, as from the destructor, keeps the first result
        // for closeResult.
        if (isOpen())
            m_closeResult = unzCloseCurrentFile(m_zip);
        QIODevice::close();
    }
    int closeResult() const { return m_closeResult; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // minizip returns the count as an int, so a larger request is cut to what an int can hold.
        const int got = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, INT_MAX)));
        return got < 0 ? -1 : got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    int m_closeResult = UNZ_OK;
};

} // namespace

// ------------------------------------------------------------ writer

struct ZipWriter::Private {
    QBuffer buffer;
    zipFile zip = nullptr;
    bool failed = false;
};

ZipWriter::ZipWriter() : d(std::make_unique<Private>())
{
    // Must be open before zipOpen2_64, since the callbacks work on an open device.
    d->buffer.open(QIODevice::ReadWrite);
    zlib_filefunc64_def functions = deviceFunctions();
    // The callbacks cast the pointer back from void to QIODevice, so it has to be converted to
    // exactly that type here.
    d->zip = zipOpen2_64(static_cast<QIODevice *>(&d->buffer), APPEND_STATUS_CREATE, nullptr, &functions);
    d->failed = !d->zip;
}

ZipWriter::~ZipWriter()
{
    // Reached when finish was not called: this releases minizip's handle while the buffer still
    // exists.
    if (d->zip)
        zipClose(d->zip, nullptr);
}

bool ZipWriter::add(const QString &name, const QByteArray &data)
{
    if (d->failed)
        return false;
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_year = uInt(now.date().year());
    // minizip counts months from 0, QDate from 1.
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_mday = uInt(now.date().day());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_sec = uInt(now.time().second());
    const QByteArray entry = name.toUtf8();
    // The last argument asks for 64-bit sizes, which an entry over 4 GiB needs and which must be
    // settled before its data is written.
    bool ok = zipOpenNewFileInZip64(d->zip, entry.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, data.size() > 0xFFFFFFFFll)
           == ZIP_OK;
    for (qsizetype at = 0; ok && at < data.size();) {
        const unsigned chunk = unsigned(std::min<qsizetype>(data.size() - at, INT_MAX));
        ok = zipWriteInFileInZip(d->zip, data.constData() + at, chunk) == ZIP_OK;
        at += chunk;
    }
    // The close stands before `ok`, so that it also runs after a failed write.
    ok = zipCloseFileInZip(d->zip) == ZIP_OK && ok;
    d->failed = !ok;
    return ok;
}

QByteArray ZipWriter::finish()
{
    if (!d->zip)
        return {};
    const bool closed = zipClose(d->zip, nullptr) == ZIP_OK;
    // Keeps the destructor from closing the handle again, and makes a second finish return empty.
    d->zip = nullptr;
    return closed && !d->failed ? d->buffer.data() : QByteArray();
}

// ------------------------------------------------------------ reader

struct ZipReader::Private {
    unzFile zip = nullptr;
    std::unique_ptr<EntryDevice> entry;
};

ZipReader::ZipReader(QIODevice *device) : d(std::make_unique<Private>())
{
    zlib_filefunc64_def functions = deviceFunctions();
    d->zip = unzOpen2_64(device, &functions);
}

ZipReader::~ZipReader()
{
    // The entry goes first, because closing it still uses the zip handle.
    d->entry.reset();
    if (d->zip)
        unzClose(d->zip);
}

bool ZipReader::isOpen() const
{
    return d->zip;
}

bool ZipReader::first()
{
    d->entry.reset();
    return d->zip && unzGoToFirstFile(d->zip) == UNZ_OK;
}

bool ZipReader::next()
{
    d->entry.reset();
    return d->zip && unzGoToNextFile(d->zip) == UNZ_OK;
}

bool ZipReader::locate(const QString &name)
{
    d->entry.reset();
    // The value minizip defines for a comparison that ignores case.
    constexpr int FoldAsciiCase = 2;
    return d->zip && unzLocateFile(d->zip, name.toUtf8().constData(), FoldAsciiCase) == UNZ_OK;
}

QString ZipReader::currentName() const
{
    unz_file_info64 info{};
    char name[1024];
    if (!d->zip || unzGetCurrentFileInfo64(d->zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        return {};
    // minizip adds no terminator when the name fills the buffer, so the length comes from the
    // directory, cut to 1023 bytes.
    return QString::fromUtf8(name, qsizetype(std::min<uLong>(info.size_filename, sizeof name - 1)));
}

quint64 ZipReader::currentSize() const
{
    unz_file_info64 info{};
    if (!d->zip || unzGetCurrentFileInfo64(d->zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    return info.uncompressed_size;
}

QIODevice *ZipReader::openCurrent()
{
    d->entry.reset();
    if (!d->zip || unzOpenCurrentFile(d->zip) != UNZ_OK)
        return nullptr;
    // Made only after minizip has opened the entry, since closing the device closes that entry
    // too.
    d->entry = std::make_unique<EntryDevice>(d->zip);
    d->entry->open(QIODevice::ReadOnly);
    return d->entry.get();
}

bool ZipReader::closeCurrent()
{
    if (!d->entry)
        return false;
    // The device is closed but kept, so its result can still be read. Calling this again gives the
    // same answer.
    d->entry->close();
    return d->entry->closeResult() == UNZ_OK;
}

bool ZipReader::readCurrent(QByteArray *data)
{
    QIODevice *entry = openCurrent();
    if (!entry)
        return false;
    *data = entry->readAll();
    // `data` has already been replaced when the checksum fails, so use it only after true.
    return closeCurrent();
}

} // namespace qz::zip
