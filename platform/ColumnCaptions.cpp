/*
 * Holds one process-wide table of captions, filled from text and read by column or by table and
 * column. Keys are lower-cased both when stored and when looked up. A mutex guards the table and
 * is not recursive, so lookUp must not be called while it is held.
 */
#include "platform/ColumnCaptions.h"

#include "platform/Identifier.h"
#include "platform/IdentifierSpelling.h"

#include <QHash>
#include <QMutex>

namespace qz {

namespace {

struct Captions {
    QMutex lock;
    QHash<QString, QString> byKey; // "table.column" or "column", lower case
};

Captions &captions()
{
    static Captions c;
    return c;
}

QString lookUp(const QString &key)
{
    Captions &c = captions();
    QMutexLocker guard(&c.lock);
    return c.byKey.value(key.toLower());
}

} // namespace

void registerColumnCaptions(const QString &text)
{
    Captions &c = captions();
    QMutexLocker guard(&c.lock);
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first blank splits key from caption: "bill.CName Customer name" stores "Customer
        // name" under "bill.cname". A line without a blank is dropped, and a later line for the
        // same key replaces the earlier one.
        const qsizetype gap = line.indexOf(QLatin1Char(' '));
        if (gap <= 0)
            continue;
        c.byKey.insert(line.left(gap).toLower(), line.mid(gap + 1).trimmed());
    }
}

QString columnCaption(const QString &table, const QString &column)
{
    if (!table.isEmpty())
        if (const QString own = lookUp(table + QLatin1Char('.') + column); !own.isEmpty())
            return own;
    const QString any = lookUp(column);
    return any.isEmpty() ? spelledIdentifier(column) : any;
}

QString shownFieldName(const QString &field)
{
    return isSqlIdentifier(field) ? columnCaption(QString(), field) : field;
}

} // namespace qz
