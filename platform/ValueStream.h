#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QIODevice;

namespace qz {

// A damaged, truncated or foreign stream, or a write the device refused.
// The message says what was expected and at which byte.
class StreamError : public std::runtime_error {
public:
    explicit StreamError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The one-byte tags of the binary component format ("TPF0" streams): compiled
// form descriptions, memory-table binary files, grid layout files, query rules.
enum class ValueTag : quint8 {
    Null = 0,        // end of a list
    List = 1,        // values until a Null
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,    // 10-byte x87 extended float
    String = 6,      // 1-byte length + 8-bit bytes
    Ident = 7,       // enumeration member, named colour ... (short string)
    False = 8,
    True = 9,
    Binary = 10,     // 4-byte length + bytes
    Set = 11,        // short strings ending with an empty one
    LString = 12,    // 4-byte length + 8-bit bytes
    Nil = 13,
    Collection = 14, // items, each List ... Null, then a Null
    Single = 15,     // read only
    Currency = 16,   // read only: 64-bit ten-thousandths
    Date = 17,       // read only: 8-byte double, days since 1899-12-30
    WString = 18,    // read only: 4-byte count + UTF-16 units
    Int64 = 19,
    Utf8String = 20, // 4-byte length + UTF-8 bytes
    Double = 21,     // read only
};

// Portable conversion of the 10-byte x87 extended-precision layout (64-bit
// mantissa with explicit integer bit, 15-bit exponent, sign), little-endian.
QByteArray doubleToExtended(double value);
double extendedToDouble(const char bytes[10]);

// Writes tagged values through a buffer to a device. Call flush() at the end:
// it raises StreamError when the device refused bytes (the destructor flushes
// what is left but cannot report).
class ValueWriter {
public:
    explicit ValueWriter(QIODevice *device, int bufferSize = 16384);
    ~ValueWriter();
    ValueWriter(const ValueWriter &) = delete;
    ValueWriter &operator=(const ValueWriter &) = delete;

    void writeSignature();                    // "TPF0"
    void writeListBegin();                    // tag 1
    void writeListEnd();                      // tag 0
    void writeCollectionBegin();              // tag 14 (items end with writeListEnd)
    void writeInteger(qint64 value);          // tag 2, 3, 4 or 19, the smallest that holds it
    void writeFloat(double value);            // tag 5
    void writeBoolean(bool value);            // tag 8 / 9
    // ASCII text: tag 6 up to 255 bytes, else 12; any other text tag 20 (UTF-8).
    void writeString(const QString &text);
    void writeIdent(const QString &name);     // tag 7
    void writeBinary(const QByteArray &bytes);// tag 10
    void writeSet(const QStringList &members);// tag 11
    void writeNil();                          // tag 13
    // Untagged short string (class, component and property names). More than
    // 255 bytes raises StreamError.
    void writeShortString(const QByteArray &bytes);
    void writeName(const QString &name) { writeShortString(name.toUtf8()); }
    void writeByte(quint8 b);
    void writeBytes(const char *data, qsizetype size);

    void flush();

private:
    void put(const void *data, qsizetype size);
    void put32(qint32 v);
    void drain(bool raise);

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    qsizetype m_capacity;
    bool m_failed = false;
};

// Reads tagged values from a device through a buffer. Every length is checked
// against the bytes left before anything is allocated; a wrong tag, a
// truncated value or an oversized length raises StreamError. On destruction a
// random-access device is set back to just after the last byte consumed.
class ValueReader {
public:
    explicit ValueReader(QIODevice *device, int bufferSize = 16384);
    ~ValueReader();
    ValueReader(const ValueReader &) = delete;
    ValueReader &operator=(const ValueReader &) = delete;

    void readSignature();                     // raises unless "TPF0"
    ValueTag peekTag();                       // the next tag, not consumed
    ValueTag readTag();
    bool endOfList() { return peekTag() == ValueTag::Null; }
    void readListBegin();                     // expects tag 1
    void readListEnd();                       // expects tag 0
    void readCollectionBegin();               // expects tag 14
    qint64 readInteger();                     // tags 2, 3, 4, 19
    int readInt32();                          // the same, refusing values beyond 32 bits
    double readFloat();                       // tags 5, 15, 16, 17, 21 and the integer tags
    bool readBoolean();                       // tags 8, 9
    // Tags 6 and 12 (UTF-8 when valid, else GBK as old files have it), 20, 18.
    QString readString();
    QString readIdent();                      // tag 7; also 8, 9, 13 as "False", "True", "nil"
    QByteArray readBinary();                  // tag 10
    QStringList readSet();                    // tag 11
    QByteArray readShortString();             // untagged
    QString readName() { return decodeText(readShortString()); }
    quint8 readByte();
    void skipValue();                         // any one value, lists and collections included

    qint64 position() const { return m_consumed; } // bytes consumed so far
    // Bytes left in the stream; -1 when a sequential device cannot tell.
    qint64 bytesLeft() const;

    // 8-bit text of an old stream: UTF-8 when it is valid, otherwise GBK.
    static QString decodeText(const QByteArray &bytes);
    [[noreturn]] void fail(const QString &what) const;

private:
    void need(qint64 count, const char *what);
    void take(void *out, qint64 count, const char *what);
    QByteArray takeBlock(qint64 length, const char *what);
    qint32 take32(const char *what);
    void expect(ValueTag tag, const char *what);
    void skipValue(int depth);

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;   // next unread byte in the buffer
    qsizetype m_end = 0;   // bytes held in the buffer
    qint64 m_consumed = 0;
    int m_bufferSize;
};

} // namespace qz
