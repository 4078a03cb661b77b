/*
 * Turns a list of variants into the parallel arrays the client library takes, where one index
 * describes one parameter. The pointers in `values` lead into the bytes held by `data`, so the
 * object must live until the call has sent them.
 */
#include "platform/PgParameters.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace qz {

namespace {

// A bound value Qt's driver sends as NULL: an empty variant, or a null
// text, bytes, date or time.
bool boundNull(const QVariant &v)
{
    if (v.isNull())
        return true;
    // In Qt 6 a variant holding a null QString is not itself null, so the held value is asked.
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

PgParameters::PgParameters(const QVariantList &list)
{
    data.reserve(size_t(list.size()));
    for (const QVariant &v : list) {
        // 0 is text, 1 is binary; binary needs its length, as bytes may contain zeros.
        int format = 0;
        QByteArray bytes;
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            bytes = v.toByteArray();
            format = 1;
            break;
        case QMetaType::QDate:
            bytes = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
            break;
        case QMetaType::QTime:
            bytes = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
            break;
        case QMetaType::Double:
            // 17 significant digits bring the same double back: 0.1 goes as 0.10000000000000001.
            bytes = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        default:
            bytes = v.toString().toUtf8();
            break;
        }
        data.push_back(std::move(bytes));
        formats.push_back(format);
        lengths.push_back(int(data.back().size()));
        // A null pointer means NULL; an empty text that is not null keeps a pointer and arrives as
        // ''.
        values.push_back(boundNull(v) ? nullptr : data.back().constData());
    }
}

} // namespace qz
