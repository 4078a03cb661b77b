/*
 * Holds a document's fields as a list of name and value pairs and reads them back as text, money
 * or dates. Lookups go through indexOf(), so one rule for comparing names serves set(), remove()
 * and the readers. The typed readers build on value(), which checks the name against the tied
 * table first.
 */
#include "app/documents/DocumentRecord.h"

#include "app/documents/TableShape.h"
#include "platform/DataSetTypes.h"
#include "platform/DbError.h"

namespace qz {

DocumentRecord DocumentRecord::of(const TableShape &shape, const DocumentRecord &values)
{
    DocumentRecord r = values;
    r.m_shape = &shape;
    return r;
}

void DocumentRecord::requireColumn(const QString &name) const
{
    // Without a shape every name passes, so an untied record answers null for an unknown name.
    if (m_shape && !m_shape->column(name))
        throw DbError(DbError::Kind::Usage, QStringLiteral("表 %1 没有列 %2").arg(m_shape->table(), name));
}

DocumentRecord::DocumentRecord(std::initializer_list<QPair<QString, QVariant>> values)
{
    for (const auto &v : values)
        set(v.first, v.second);
}

int DocumentRecord::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (sameFieldName(m_fields.at(i).first, name))
            return i;
    return -1;
}

void DocumentRecord::set(const QString &name, const QVariant &value)
{
    // A name already present keeps its place and first spelling: setting Qty to 1 and then QTY to
    // 2 leaves one field, Qty, holding 2.
    const int i = indexOf(name);
    if (i >= 0)
        m_fields[i].second = value;
    else
        m_fields.append({name, value});
}

void DocumentRecord::remove(const QString &name)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_fields.removeAt(i);
}

QVariant DocumentRecord::value(const QString &name) const
{
    // Checked before the lookup, so a name the table lacks throws even when a value was set under
    // it.
    requireColumn(name);
    return valueIfSet(name);
}

QVariant DocumentRecord::valueIfSet(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : m_fields.at(i).second;
}

QString DocumentRecord::text(const QString &name) const
{
    const QVariant v = value(name);
    if (isEmptyValue(v))
        return QString();
    // Money is a custom type that QVariant cannot be relied on to turn into text, hence its own
    // branch.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString();
    return v.toString().trimmed();
}

Money DocumentRecord::money(const QString &name) const
{
    return Money::fromVariant(value(name));
}

bool DocumentRecord::isGiven(const QString &name) const
{
    return !isEmptyValue(value(name));
}

QVariantMap DocumentRecord::toMap() const
{
    QVariantMap m;
    for (const auto &[name, value] : m_fields)
        m.insert(name, value);
    return m;
}

QStringList DocumentRecord::names() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f.first;
    return out;
}

bool DocumentRecord::isEmptyValue(const QVariant &v)
{
    // Zero counts as given, and so does text of spaces only, although text() trims that to
    // nothing.
    if (!v.isValid() || v.isNull())
        return true;
    if (v.metaType() == QMetaType::fromType<QString>())
        return v.toString().isEmpty();
    return false;
}

namespace {

// The start of a day in local clock time. Working it out asks the C library
// for the time zone, which looks at the zone's file each time; a
// document's rows ask for the same day over and over.
QDateTime startOfDay(QDate day)
{
    // One day is remembered per thread, so no locking is needed; rows alternating between two days
    // recompute each time.
    thread_local QDate lastDay;
    thread_local QDateTime lastStart;
    if (day != lastDay) {
        lastStart = day.startOfDay();
        lastDay = day;
    }
    return lastStart;
}

} // namespace

QDateTime dateTimeOf(const QVariant &v)
{
    if (DocumentRecord::isEmptyValue(v))
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return startOfDay(v.toDate());
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    // A format has to match the whole text, so "2024-03-05 14:30" fails the first two and is read
    // by the third. Date-only text gives midnight.
    for (const char *f : {"yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-ddThh:mm:ss",
                          "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss.zzz"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace qz
