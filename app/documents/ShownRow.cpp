/*
 * Decides whether a stored row still holds what a window showed. add() collects the shown and
 * current value of a column through put(), and holds() is the single comparison behind both "the
 * operator changed it" and "it changed elsewhere". requireAsShown() goes through
 * changedElsewhere(), which compares each stored value with expected(), and throws on a missing
 * row or a mismatch. asRead() must come before that check for the values as read to count; without
 * them the shown copies are used.
 */
#include "app/documents/ShownRow.h"

#include "app/documents/StoredRow.h"

namespace qz {

namespace {

QString withoutTrailingBlanks(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// A driver's date and time: a value of its own, or SQLite's text.
QDateTime storedDateTime(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString text = v.toString().trimmed();
    // The formats go from most to least precise, and each must match the whole text: "2024-03-05
    // 14:30" fails the two with seconds and matches the third. ISO forms, such as those with a
    // "T", are left to the parse after the loop.
    for (const QString &format : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                  QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime t = QDateTime::fromString(text, format);
        if (t.isValid())
            return t;
    }
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.isValid() ? t : QDateTime::fromString(text, Qt::ISODate);
}

bool sameMoment(const QDateTime &a, const QDateTime &b)
{
    // Two missing moments are equal; a missing one never equals a real one.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // As the columns keep them: a date and a time of day, no zone.
    return a.date() == b.date() && a.time() == b.time();
}

} // namespace

ShownRow &ShownRow::put(const QString &column, QVariant shown, QVariant now)
{
    // Adding a column again replaces its values in place, so a name occurs once whatever its
    // letter case, and the first spelling and position stay.
    for (Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
            c.shown = std::move(shown);
            c.now = std::move(now);
            return *this;
        }
    m_columns.push_back({column, std::move(shown), std::move(now)});
    return *this;
}

ShownRow &ShownRow::add(const QString &column, const QString &shown, const QString &now)
{
    return put(column, shown, now);
}

ShownRow &ShownRow::add(const QString &column, Money shown, Money now)
{
    return put(column, QVariant::fromValue(shown), QVariant::fromValue(now));
}

ShownRow &ShownRow::add(const QString &column, qint64 shown, qint64 now)
{
    // holds() and expected() recognise whole numbers by the LongLong type, so both values are
    // stored as exactly that.
    return put(column, QVariant(qlonglong(shown)), QVariant(qlonglong(now)));
}

ShownRow &ShownRow::add(const QString &column, const QDateTime &shown, const QDateTime &now)
{
    return put(column, shown, now);
}

const ShownRow::Column *ShownRow::find(const QString &column) const
{
    for (const Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool ShownRow::holds(const QVariant &stored, const QVariant &value)
{
    // The type of `value`, not of `stored`, picks the rule, so a driver may hand back a number or
    // date as text and still match.
    const int kind = value.metaType().id();
    if (value.metaType() == QMetaType::fromType<Money>()) {
        bool ok = true;
        const Money m = Money::fromVariant(stored, &ok);
        return (ok || stored.isNull() || !stored.isValid()) && m == value.value<Money>();
    }
    if (kind == QMetaType::LongLong) {
        // A null counts as 0, while stored text that is not a whole number matches nothing, not
        // even 0.
        if (stored.isNull() || !stored.isValid())
            return value.toLongLong() == 0;
        bool ok = false;
        const qlonglong n = stored.toLongLong(&ok);
        return ok && n == value.toLongLong();
    }
    if (kind == QMetaType::QDateTime)
        return sameMoment(storedDateTime(stored), value.toDateTime());
    const QString text = stored.isNull() || !stored.isValid() ? QString() : stored.toString();
    // Only the end is trimmed: "AB  " holds "AB", but " AB" does not.
    return withoutTrailingBlanks(text) == withoutTrailingBlanks(value.toString());
}

bool ShownRow::changed(const QString &column) const
{
    const Column *c = find(column);
    // A column that was never added counts as unchanged.
    return c && !holds(c->shown, c->now);
}

QStringList ShownRow::changedColumns() const
{
    QStringList out;
    for (const Column &c : m_columns)
        if (!holds(c.shown, c.now))
            out << c.name;
    return out;
}

QVariant ShownRow::now(const QString &column) const
{
    const Column *c = find(column);
    return c ? c->now : QVariant();
}

QVariant ShownRow::shown(const QString &column) const
{
    const Column *c = find(column);
    return c ? c->shown : QVariant();
}

ShownRow &ShownRow::asRead(const QVariantMap &row)
{
    m_read = row;
    return *this;
}

QVariant ShownRow::expected(const Column &c) const
{
    // Suppose the row was read as 2024-03-05 14:30 and the box shows 2024-03-05 00:00. The stored
    // value must then still be 14:30; checking it against the box would refuse a row nobody
    // touched.
    const QVariant *asRead = findStoredValue(m_read, c.name);
    if (!asRead)
        return c.shown;
    const QVariant &read = *asRead;
    const bool none = read.isNull() || !read.isValid();
    // The value read is converted to the type of the shown copy, because holds() chooses its rule
    // by the type of what it is given here.
    const int kind = c.shown.metaType().id();
    if (c.shown.metaType() == QMetaType::fromType<Money>()) {
        bool ok = true;
        const Money m = Money::fromVariant(read, &ok);
        return QVariant::fromValue(ok || none ? m : Money());
    }
    if (kind == QMetaType::LongLong)
        return QVariant(none ? qlonglong(0) : read.toLongLong());
    if (kind == QMetaType::QDateTime)
        return storedDateTime(read);
    return none ? QString() : read.toString();
}

QStringList ShownRow::changedElsewhere(const QVariantMap &stored, Check check) const
{
    QStringList out;
    for (const Column &c : m_columns) {
        // This test uses the box's two copies only, so a trimmed or shortened display does not
        // make a column count as changed.
        if (check == Check::ChangedColumns && holds(c.shown, c.now))
            continue;
        const QVariant *value = findStoredValue(stored, c.name);
        if (!value || !holds(*value, expected(c)))
            out << c.name;
    }
    return out;
}

void ShownRow::requireAsShown(const std::optional<QVariantMap> &stored, Check check) const
{
    // Thrown without columns, which is how a catcher tells a vanished row from a changed one.
    if (!stored)
        throw RowChangedElsewhere();
    const QStringList columns = changedElsewhere(*stored, check);
    if (!columns.isEmpty())
        throw RowChangedElsewhere(columns);
}

QString changedElsewhereText()
{
    return QStringLiteral("这条记录已在其他电脑上被修改或删除,本次修改没有保存,已重新显示保存的内容!");
}

} // namespace qz
