/*
 * Writes and reads values as a tag byte followed by little-endian data, the binary form of
 * component streams that begins with TPF0. The writer collects bytes in put() and hands them to
 * the device when the buffer is full, on flush(), or on destruction. The reader fills its buffer
 * in need(), and take() copies from it while counting what was consumed, which is the position
 * named in errors. Typed reads look at the tag first and throw StreamError when it does not fit.
 * Both sides must keep the same order of signature, list marks and values, as nothing in the
 * stream allows finding one's place again.
 */
#include "platform/ValueStream.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QTextCodec>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace qz {

namespace {

constexpr char Signature[4] = {'T', 'P', 'F', '0'};
// Bounds the recursion of skipValue(): a damaged stream of nothing but list tags would otherwise
// use up the call stack.
constexpr int MaxNesting = 256;

// An empty text counts as ASCII, so writeString() gives it the String tag and the length 0.
bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QString tagName(ValueTag tag)
{
    return QStringLiteral("tag %1").arg(int(tag));
}

} // namespace

// ---------------------------------------------------------------- extended

QByteArray doubleToExtended(double value)
{
    // The 80-bit format stores the leading 1 of the mantissa, unlike a double, in bit 63. Zero
    // keeps both numbers at 0, and the sign is added at the end, so -0.0 survives the round trip.
    quint64 mantissa = 0;
    quint16 exponent = 0;
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ULL;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ULL;
    } else if (value != 0.0) {
        int e = 0;
        const double m = std::frexp(std::fabs(value), &e); // value = m * 2^e, m in [0.5, 1)
        mantissa = static_cast<quint64>(std::ldexp(m, 64)); // exact: m has 53 bits
        // frexp's m lies in [0.5, 1), one binary place below the usual 1.x, hence 16382 and not
        // the bias 16383. For -2.5: m = 0.625, e = 2, mantissa 0xA000000000000000, exponent 16384
        // (0x4000), and 0xC000 with the sign.
        exponent = static_cast<quint16>(e + 16382);
    }
    if (negative)
        exponent |= 0x8000;
    QByteArray out(10, '\0');
    qToLittleEndian(mantissa, out.data());
    qToLittleEndian(exponent, out.data() + 8);
    return out;
}

double extendedToDouble(const char bytes[10])
{
    const quint64 mantissa = qFromLittleEndian<quint64>(bytes);
    const quint16 signExp = qFromLittleEndian<quint16>(bytes + 8);
    const bool negative = signExp & 0x8000;
    const int exponent = signExp & 0x7FFF;
    double value;
    if (exponent == 0x7FFF) {
        // The shift drops the stored leading 1. Infinity has nothing else set; the NaN written
        // above, 0xC000000000000000, leaves a bit over.
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa == 0) {
        value = 0.0;
    } else {
        // value = mantissa * 2^(exponent - 16383 - 63); a zero exponent field
        // (denormal) counts as 1. The mantissa is rounded to 53 bits by the
        // conversion, then scaled exactly unless it leaves the double range.
        const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        // For 1.0 the mantissa is 2^63 and the exponent field 16383, so e = -63 and the result is
        // 1. A value too large for a double becomes infinity, one too small 0.
        value = std::ldexp(static_cast<double>(mantissa), e);
    }
    return negative ? -value : value;
}

// ---------------------------------------------------------------- writer

ValueWriter::ValueWriter(QIODevice *device, int bufferSize)
    : m_device(device), m_capacity(qMax(bufferSize, 64))
{
    m_buffer.resize(m_capacity);
}

// A destructor must not throw, so a failure here is just logged. A caller who has to know that the
// last bytes arrived calls flush() first.
ValueWriter::~ValueWriter()
{
    if (!m_failed)
        drain(false);
}

void ValueWriter::drain(bool raise)
{
    if (m_used == 0)
        return;
    // A short write counts as a failure too. The buffer is given up either way, and m_failed makes
    // later put() calls throw, so that no stream goes on with a gap in it.
    const bool ok = m_device->write(m_buffer.constData(), m_used) == m_used;
    m_used = 0;
    if (!ok) {
        m_failed = true;
        if (raise)
            throw StreamError(QStringLiteral("Stream write error: %1").arg(m_device->errorString()));
        qWarning("Stream write error: %s", qPrintable(m_device->errorString()));
    }
}

void ValueWriter::put(const void *data, qsizetype size)
{
    if (m_failed)
        throw StreamError(QStringLiteral("Stream write error: the device refused earlier bytes"));
    // With a capacity of 64 and 60 bytes waiting, 10 more send the 60 out and start the buffer
    // anew. A piece of 100 bytes goes straight to the device, but after the waiting ones, which
    // keeps the order.
    if (m_used + size > m_capacity) {
        drain(true);
        if (size > m_capacity) {
            if (m_device->write(static_cast<const char *>(data), size) != size) {
                m_failed = true;
                throw StreamError(QStringLiteral("Stream write error: %1").arg(m_device->errorString()));
            }
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, data, size_t(size));
    m_used += size;
}

void ValueWriter::put32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    put(b, 4);
}

void ValueWriter::flush()
{
    drain(true);
}

void ValueWriter::writeByte(quint8 b) { put(&b, 1); }
void ValueWriter::writeBytes(const char *data, qsizetype size) { put(data, size); }
void ValueWriter::writeSignature() { put(Signature, 4); }
void ValueWriter::writeListBegin() { writeByte(quint8(ValueTag::List)); }
// The Null tag closes a list; it carries no data of its own.
void ValueWriter::writeListEnd() { writeByte(quint8(ValueTag::Null)); }
void ValueWriter::writeCollectionBegin() { writeByte(quint8(ValueTag::Collection)); }
void ValueWriter::writeNil() { writeByte(quint8(ValueTag::Nil)); }

// Takes the narrowest form that holds the value: 127 needs two bytes with its tag, 128 three,
// 32768 five. The reader accepts these widths alike, so the choice affects size alone.
void ValueWriter::writeInteger(qint64 value)
{
    if (value >= -128 && value <= 127) {
        const char b[2] = {char(ValueTag::Int8), char(qint8(value))};
        put(b, 2);
    } else if (value >= -32768 && value <= 32767) {
        char b[3] = {char(ValueTag::Int16)};
        qToLittleEndian(qint16(value), b + 1);
        put(b, 3);
    } else if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
        char b[5] = {char(ValueTag::Int32)};
        qToLittleEndian(qint32(value), b + 1);
        put(b, 5);
    } else {
        char b[9] = {char(ValueTag::Int64)};
        qToLittleEndian(value, b + 1);
        put(b, 9);
    }
}

void ValueWriter::writeFloat(double value)
{
    // Floats go out as Extended whatever their value; readFloat() also knows the shorter forms.
    writeByte(quint8(ValueTag::Extended));
    put(doubleToExtended(value).constData(), 10);
}

void ValueWriter::writeBoolean(bool value)
{
    writeByte(quint8(value ? ValueTag::True : ValueTag::False));
}

void ValueWriter::writeString(const QString &text)
{
    // The tag follows the content: ASCII up to 255 bytes has a one-byte length, longer ASCII a
    // four-byte one, and text beyond ASCII is UTF-8. Lengths count bytes, not characters: "中" is
    // written with the length 3.
    if (isAscii(text)) {
        const QByteArray bytes = text.toLatin1();
        if (bytes.size() <= 255) {
            writeByte(quint8(ValueTag::String));
            writeShortString(bytes);
        } else {
            writeByte(quint8(ValueTag::LString));
            put32(qint32(bytes.size()));
            put(bytes.constData(), bytes.size());
        }
    } else {
        const QByteArray bytes = text.toUtf8();
        writeByte(quint8(ValueTag::Utf8String));
        put32(qint32(bytes.size()));
        put(bytes.constData(), bytes.size());
    }
}

void ValueWriter::writeIdent(const QString &name)
{
    writeByte(quint8(ValueTag::Ident));
    writeShortString(name.toUtf8());
}

void ValueWriter::writeBinary(const QByteArray &bytes)
{
    writeByte(quint8(ValueTag::Binary));
    put32(qint32(bytes.size()));
    put(bytes.constData(), bytes.size());
}

void ValueWriter::writeSet(const QStringList &members)
{
    writeByte(quint8(ValueTag::Set));
    // An empty name marks the end of the set, so an empty member must be left out: the reader
    // would stop there and take the remaining names for values.
    for (const QString &m : members)
        if (!m.isEmpty())
            writeShortString(m.toUtf8());
    writeShortString(QByteArray());
}

void ValueWriter::writeShortString(const QByteArray &bytes)
{
    // The length has to fit one byte, and it is the UTF-8 length: 86 characters of three bytes
    // make 258 and are refused.
    if (bytes.size() > 255)
        throw StreamError(QStringLiteral("Stream write error: name longer than 255 bytes: %1")
                              .arg(QString::fromUtf8(bytes.left(40))));
    writeByte(quint8(bytes.size()));
    put(bytes.constData(), bytes.size());
}

// ---------------------------------------------------------------- reader

ValueReader::ValueReader(QIODevice *device, int bufferSize)
    : m_device(device), m_bufferSize(qMax(bufferSize, 64))
{
}

// The reader takes more from the device than it hands out. With 4096 bytes buffered and 100 used,
// the device is moved back by 3996, so the next user goes on right after the last value. A
// sequential device cannot be moved back.
ValueReader::~ValueReader()
{
    // Give back what was buffered but not consumed.
    const qsizetype unread = m_end - m_pos;
    if (unread > 0 && !m_device->isSequential())
        m_device->seek(m_device->pos() - unread);
}

// Does not return: functions with a result rely on that in their default branch. The position
// counts from where this reader started, not from the start of the device.
void ValueReader::fail(const QString &what) const
{
    throw StreamError(QStringLiteral("Invalid stream format: %1 (at byte %2)").arg(what).arg(m_consumed));
}

// Counts the buffered bytes as well as those still in the device; -1 means that the device cannot
// tell.
qint64 ValueReader::bytesLeft() const
{
    const qint64 buffered = m_end - m_pos;
    if (m_device->isSequential())
        return -1;
    return buffered + qMax<qint64>(0, m_device->size() - m_device->pos());
}

// Makes `count` bytes lie in one piece from m_pos on without consuming them. The buffer is
// allocated at the first call and grows if one item needs more, as a 200-byte name does with a
// buffer of 64.
void ValueReader::need(qint64 count, const char *what)
{
    if (m_end - m_pos >= count)
        return;
    // Keep the unread tail, then fill up to the buffer size (or count).
    if (m_buffer.isEmpty())
        m_buffer.resize(m_bufferSize);
    const qsizetype tail = m_end - m_pos;
    // memmove, not memcpy, because the old and new place of the tail may overlap.
    if (tail > 0 && m_pos > 0)
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(tail));
    m_pos = 0;
    m_end = tail;
    if (count > m_buffer.size())
        m_buffer.resize(qsizetype(count));
    // A device may deliver less than asked, so reading repeats until `count` is reached. Each read
    // asks for as much as the buffer has room for, which spares later calls. A read that brings
    // nothing counts as the end.
    while (m_end < count) {
        const qint64 got = m_device->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got <= 0)
            fail(QStringLiteral("the stream ends inside %1").arg(QLatin1StringView(what)));
        m_end += got;
    }
}

void ValueReader::take(void *out, qint64 count, const char *what)
{
    need(count, what);
    std::memcpy(out, m_buffer.constData() + m_pos, size_t(count));
    m_pos += count;
    m_consumed += count;
}

qint32 ValueReader::take32(const char *what)
{
    char b[4];
    take(b, 4, what);
    return qFromLittleEndian<qint32>(b);
}

// The length comes from the stream, so it is checked against what is left before memory is taken
// for it. A sequential device reports -1, and there the check is passed over.
QByteArray ValueReader::takeBlock(qint64 length, const char *what)
{
    if (length < 0)
        fail(QStringLiteral("negative length %1 of %2").arg(length).arg(QLatin1StringView(what)));
    const qint64 left = bytesLeft();
    if (left >= 0 && length > left)
        fail(QStringLiteral("length %1 of %2 exceeds the %3 bytes left")
                 .arg(length).arg(QLatin1StringView(what)).arg(left));
    QByteArray out;
    if (length <= m_bufferSize) {
        out.resize(qsizetype(length));
        take(out.data(), length, what);
        return out;
    }
    // A long block: what is buffered first, then from the device in pieces,
    // so a sequential device that cannot tell its size never makes us
    // allocate more than it actually delivers.
    const qsizetype buffered = m_end - m_pos;
    out.append(m_buffer.constData() + m_pos, buffered);
    m_pos = m_end = 0;
    // This path goes around take(), so the count for error positions is kept by hand.
    m_consumed += buffered;
    while (out.size() < length) {
        const qint64 piece = qMin<qint64>(length - out.size(), 1 << 20);
        const QByteArray chunk = m_device->read(piece);
        if (chunk.isEmpty())
            fail(QStringLiteral("the stream ends inside %1").arg(QLatin1StringView(what)));
        out.append(chunk);
        m_consumed += chunk.size();
    }
    return out;
}

quint8 ValueReader::readByte()
{
    quint8 b;
    take(&b, 1, "a byte");
    return b;
}

void ValueReader::readSignature()
{
    char sig[4];
    // Looked at before it is consumed: on a mismatch the four bytes count as unread, and the
    // destructor gives them back to a device that can seek.
    need(4, "the signature");
    std::memcpy(sig, m_buffer.constData() + m_pos, 4);
    if (std::memcmp(sig, Signature, 4) != 0)
        fail(QStringLiteral("not a component stream (no TPF0 signature)"));
    m_pos += 4;
    m_consumed += 4;
}

// A byte with no known tag comes back as it is; the callers' switches and comparisons turn it
// down.
ValueTag ValueReader::peekTag()
{
    need(1, "a value tag");
    return ValueTag(quint8(m_buffer.at(m_pos)));
}

ValueTag ValueReader::readTag()
{
    const ValueTag tag = peekTag();
    ++m_pos;
    ++m_consumed;
    return tag;
}

void ValueReader::expect(ValueTag tag, const char *what)
{
    // Peeking first leaves a wrong tag unread, and the error names the position where it stands.
    const ValueTag got = peekTag();
    if (got != tag)
        fail(QStringLiteral("expected %1, found %2").arg(QLatin1StringView(what), tagName(got)));
    readTag();
}

void ValueReader::readListBegin() { expect(ValueTag::List, "a list"); }
void ValueReader::readListEnd() { expect(ValueTag::Null, "the end of a list"); }
void ValueReader::readCollectionBegin() { expect(ValueTag::Collection, "a collection"); }

qint64 ValueReader::readInteger()
{
    const ValueTag tag = peekTag();
    switch (tag) {
    case ValueTag::Int8: {
        readTag();
        // Read into a signed type, so the sign carries over to 64 bits: the byte 0xFF gives -1.
        qint8 v;
        take(&v, 1, "an integer");
        return v;
    }
    case ValueTag::Int16: {
        readTag();
        char b[2];
        take(b, 2, "an integer");
        return qFromLittleEndian<qint16>(b);
    }
    case ValueTag::Int32:
        readTag();
        return take32("an integer");
    case ValueTag::Int64: {
        readTag();
        char b[8];
        take(b, 8, "an integer");
        return qFromLittleEndian<qint64>(b);
    }
    default:
        fail(QStringLiteral("expected an integer, found %1").arg(tagName(tag)));
    }
}

int ValueReader::readInt32()
{
    const qint64 v = readInteger();
    // readInteger() may bring back an Int64; a value beyond 32 bits is refused here instead of
    // being cut down.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        fail(QStringLiteral("integer %1 out of range").arg(v));
    return int(v);
}

double ValueReader::readFloat()
{
    const ValueTag tag = peekTag();
    char b[10];
    switch (tag) {
    case ValueTag::Extended:
        readTag();
        take(b, 10, "a float");
        return extendedToDouble(b);
    case ValueTag::Single: {
        readTag();
        take(b, 4, "a float");
        const quint32 bits = qFromLittleEndian<quint32>(b);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A Date has the same eight bytes as a Double and comes back as a plain number.
    case ValueTag::Double:
    case ValueTag::Date: {
        readTag();
        take(b, 8, "a float");
        const quint64 bits = qFromLittleEndian<quint64>(b);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case ValueTag::Currency: {
        readTag();
        take(b, 8, "a currency value");
        // Currency is a whole number of ten-thousandths: 12345 stands for 1.2345.
        return double(qFromLittleEndian<qint64>(b)) / 10000.0;
    }
    case ValueTag::Int8:
    case ValueTag::Int16:
    case ValueTag::Int32:
    case ValueTag::Int64:
        // The tag is still unread at this point, as readInteger() looks at it itself.
        return double(readInteger());
    default:
        fail(QStringLiteral("expected a float, found %1").arg(tagName(tag)));
    }
}

bool ValueReader::readBoolean()
{
    const ValueTag tag = peekTag();
    if (tag != ValueTag::False && tag != ValueTag::True)
        fail(QStringLiteral("expected a Boolean, found %1").arg(tagName(tag)));
    readTag();
    return tag == ValueTag::True;
}

// Guesses the encoding from the bytes, whatever tag they came with. UTF-8 is tried first because
// its rules are strict, while GBK would turn many UTF-8 texts into wrong characters. The bytes D6
// D0 break UTF-8, as D0 cannot continue D6, and GBK reads them as "中". Latin-1 is the last resort
// where no GBK codec is installed.
QString ValueReader::decodeText(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

QString ValueReader::readString()
{
    const ValueTag tag = peekTag();
    switch (tag) {
    case ValueTag::String:
        readTag();
        return decodeText(readShortString());
    case ValueTag::LString:
    case ValueTag::Utf8String: {
        readTag();
        const qint32 length = take32("a text length");
        return decodeText(takeBlock(length, "a text"));
    }
    case ValueTag::WString: {
        readTag();
        // Held in 64 bits, so that doubling a large count of units below cannot overflow.
        const qint64 units = take32("a text length");
        if (units < 0)
            fail(QStringLiteral("negative text length %1").arg(units));
        const QByteArray bytes = takeBlock(units * 2, "a text");
        QString text(qsizetype(units), Qt::Uninitialized);
        for (qint64 i = 0; i < units; ++i)
            text[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
        return text;
    }
    default:
        fail(QStringLiteral("expected a text, found %1").arg(tagName(tag)));
    }
}

// False, True, nil and Null have tags of their own with no name behind them, so their spelling is
// supplied here.
QString ValueReader::readIdent()
{
    const ValueTag tag = readTag();
    switch (tag) {
    case ValueTag::Ident:
        return readName();
    case ValueTag::False:
        return QStringLiteral("False");
    case ValueTag::True:
        return QStringLiteral("True");
    case ValueTag::Nil:
        return QStringLiteral("nil");
    case ValueTag::Null:
        return QStringLiteral("Null");
    default:
        fail(QStringLiteral("expected an identifier, found %1").arg(tagName(tag)));
    }
}

QByteArray ValueReader::readBinary()
{
    expect(ValueTag::Binary, "a binary block");
    const qint32 length = take32("a binary length");
    return takeBlock(length, "a binary block");
}

QStringList ValueReader::readSet()
{
    expect(ValueTag::Set, "a set");
    QStringList members;
    // Ends at the empty name writeSet() puts last; if it is absent and the stream runs out, the
    // read throws.
    for (;;) {
        const QString name = readName();
        if (name.isEmpty())
            return members;
        members << name;
    }
}

// The length byte is unsigned, 0 to 255. The bytes come back undecoded, and decoding is left to
// the caller.
QByteArray ValueReader::readShortString()
{
    quint8 length;
    take(&length, 1, "a name");
    QByteArray out(length, Qt::Uninitialized);
    take(out.data(), length, "a name");
    return out;
}

void ValueReader::skipValue()
{
    skipValue(0);
}

// Passes over a value by reading it with the ordinary readers and dropping the result, so a
// damaged value throws here just as in a real read. The outermost value has depth 0 and each list
// or collection inside adds one: depth 256 still passes, 257 fails.
void ValueReader::skipValue(int depth)
{
    if (depth > MaxNesting)
        fail(QStringLiteral("lists nested too deep"));
    const ValueTag tag = peekTag();
    switch (tag) {
    case ValueTag::List:
        readTag();
        while (!endOfList())
            skipValue(depth + 1);
        readTag();
        return;
    case ValueTag::Collection:
        readTag();
        while (!endOfList()) {
            // An item may be preceded by an integer index.
            const ValueTag t = peekTag();
            if (t == ValueTag::Int8 || t == ValueTag::Int16 || t == ValueTag::Int32)
                readInteger();
            // An item is a list of its own, made of pairs: a property name without a tag, then a
            // tagged value. An Int64 is not taken for an index and fails here.
            readListBegin();
            while (!endOfList()) {
                readShortString();
                skipValue(depth + 1);
            }
            readTag();
        }
        readTag();
        return;
    case ValueTag::Int8:
    case ValueTag::Int16:
    case ValueTag::Int32:
    case ValueTag::Int64:
        readInteger();
        return;
    case ValueTag::Extended:
    case ValueTag::Single:
    case ValueTag::Double:
    case ValueTag::Date:
    case ValueTag::Currency:
        readFloat();
        return;
    case ValueTag::String:
    case ValueTag::LString:
    case ValueTag::Utf8String:
    case ValueTag::WString:
        readString();
        return;
    case ValueTag::Ident:
    case ValueTag::False:
    case ValueTag::True:
    case ValueTag::Nil:
        readIdent();
        return;
    case ValueTag::Binary:
        readBinary();
        return;
    case ValueTag::Set:
        readSet();
        return;
    // Null is the mark that closes a list, not a value to skip, so meeting it here means the
    // stream is out of step.
    case ValueTag::Null:
    default:
        fail(QStringLiteral("unknown value %1").arg(tagName(tag)));
    }
}

} // namespace qz
