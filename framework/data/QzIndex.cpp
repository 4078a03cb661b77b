/*
 * Keeps a list of pointers to a table's records in key order, or in plain row order, and answers
 * searches in it. rebuild refills and sorts the whole list, while insertRecord, removeRecord and
 * removeIf change it in place. When the first key field is text, m_first holds that text for each
 * entry at the same position as in m_entries, so each change to one list must be made to the
 * other. Searches halve the list only while m_sorted holds; otherwise search and findRecord walk
 * it from the start. Records are only pointed to here, never freed.
 */
#include "framework/data/QzIndex.h"

#include "framework/data/QzMemTable.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace qz {

namespace {

enum Kind { kOther, kString, kInt, kFloat, kMoney, kDate, kTime, kDateTime, kBool };

// Text held in a value without copying it.
inline QStringView textOf(const QVariant &v, QString &scratch)
{
    // The view points into the variant itself, or into `scratch` after a conversion, so both must
    // outlive the returned view.
    if (v.metaType().id() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    scratch = v.toString();
    return scratch;
}

// Compares instead of subtracting, because the difference of two 64-bit values can overflow and
// give the wrong sign.
template <typename T> inline int sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

bool indexableType(TFieldType t)
{
    // The two ranges rely on the order in which TFieldType declares its members: a type inserted
    // inside a range becomes indexable at once. One that kindOf does not know then gets kOther,
    // and all its values compare equal.
    int n = int(t);
    return (n >= int(TFieldType::ftString) && n <= int(TFieldType::ftBytes)) || t == TFieldType::ftAutoInc
        || (n >= int(TFieldType::ftFixedChar) && n <= int(TFieldType::ftArray));
}

} // namespace

// ---------------------------------------------------------------- texts

TQzTextOrder::TQzTextOrder(const QLocale &locale)
    : m_plain(locale.language() == QLocale::C), m_sensitive(locale), m_insensitive(locale)
{
    // Two collators are kept ready so that compare and sortKey, both const, need only choose one
    // by the case flag.
    m_sensitive.setCaseSensitivity(Qt::CaseSensitive);
    m_insensitive.setCaseSensitivity(Qt::CaseInsensitive);
}

int TQzTextOrder::compare(QStringView a, QStringView b, bool caseInsensitive) const
{
    if (m_plain)
        return QtPrivate::compareStrings(a, b, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return (caseInsensitive ? m_insensitive : m_sensitive).compare(a, b);
}

QCollatorSortKey TQzTextOrder::sortKey(const QString &text, bool caseInsensitive) const
{
    // Does not look at m_plain. TQzIndex drops a plain order in its constructor, so sortEntries
    // asks for keys only under a real collation. Keys are comparable only when made with the same
    // case setting.
    return (caseInsensitive ? m_insensitive : m_sensitive).sortKey(text);
}

// ---------------------------------------------------------------- index

TQzIndex::TQzIndex(TQZCustomMemTable *table)
    : m_table(table), m_name(QString::fromLatin1(RowOrderName)), m_rowOrder(true), m_sorted(true)
{
}

TQzIndex::TQzIndex(TQZCustomMemTable *table, const TIndexDef &def)
    : m_table(table), m_order(table->m_textOrder), m_name(def.Name), m_fieldsText(def.Fields),
      m_options(def.Options)
{
    if (m_order && m_order->isPlain())
        m_order.reset(); // code units: the fast path
    // Each key field becomes a slot (its place in a record's values) and a kind (how it is
    // compared). m_slots and m_kinds run in parallel, in the order of the definition. A field that
    // cannot be indexed ends the construction with an exception.
    m_fields = table->GetFieldList(def.Fields);
    for (TField *f : std::as_const(m_fields)) {
        bool kindOk = f->FieldKind() == TFieldKind::fkData || f->FieldKind() == TFieldKind::fkCalculated;
        if (!kindOk || !indexableType(f->DataType()))
            throw EDatabaseError(QStringLiteral("Can't index on field %1").arg(f->DisplayName()));
        if (f->FieldKind() == TFieldKind::fkCalculated)
            m_calculatedKey = true;
        m_slots.append(f->FieldNo());
        m_kinds.append(kindOf(f));
    }
    if (m_options.testFlag(TIndexOption::ixDescending))
        m_flags |= mtcoDescending;
    if (m_options.testFlag(TIndexOption::ixCaseInsensitive))
        m_flags |= mtcoCaseInsensitive;
    // An index made on an open table that already has records starts as unsorted, which keeps
    // search off the halving path until rebuild has filled and sorted the list. With no records,
    // or on a closed table, the empty list counts as sorted.
    m_sorted = table->Active() ? table->m_store == nullptr || table->RecordCount() == 0 : true;
    m_cacheFirst = !m_kinds.isEmpty() && m_kinds[0] == kString;
}

int TQzIndex::kindOf(const TField *field)
{
    switch (field->DataType()) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
        return kString;
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc: case TFieldType::ftLargeint:
        return kInt;
    case TFieldType::ftFloat:
        return kFloat;
    case TFieldType::ftCurrency:
        return kMoney;
    case TFieldType::ftDate:
        return kDate;
    case TFieldType::ftTime:
        return kTime;
    case TFieldType::ftDateTime:
        return kDateTime;
    case TFieldType::ftBoolean:
        return kBool;
    default:
        return kOther; // blobs, bytes, BCD, ADT and arrays compare equal
    }
}

bool TQzIndex::isTextKind(int kind)
{
    return kind == kString;
}

int TQzIndex::compareValues(const QVariant &a, const QVariant &b, int kind, int flags, const TQzTextOrder *order)
{
    // Fields keep a null as an invalid variant; isValid() is the cheap test.
    bool an = !a.isValid(), bn = !b.isValid();
    // Two nulls are equal and a null comes before any value. Descending order is applied by the
    // callers, which turn the sign, so there nulls come last.
    if (an || bn)
        return an && bn ? 0 : (an ? -1 : 1);
    switch (kind) {
    case kString: {
        QString sa, sb;
        QStringView va = textOf(a, sa), vb = textOf(b, sb);
        // Only `b` is cut, so the search key must be passed as `a` and the record's value as `b`.
        // Key "AB" equals "ABC" under a partial search, but key "ABC" does not equal "AB".
        if ((flags & mtcoPartialKey) && vb.size() > va.size())
            vb = vb.left(va.size());
        const bool ci = flags & mtcoCaseInsensitive;
        int r = order ? order->compare(va, vb, ci) : va.compare(vb, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case kInt:
        return sign(a.toLongLong(), b.toLongLong());
    case kFloat:
        return sign(a.toDouble(), b.toDouble());
    case kMoney:
        return sign(Money::fromVariant(a).raw(), Money::fromVariant(b).raw());
    case kDate:
        return sign(a.toDate().toJulianDay(), b.toDate().toJulianDay());
    case kTime:
        return sign(a.toTime().msecsSinceStartOfDay(), b.toTime().msecsSinceStartOfDay());
    case kDateTime:
        return sign(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    case kBool:
        return sign(int(a.toBool()), int(b.toBool()));
    default:
        return 0;
    }
}

namespace {

// Texts by code units (the C locale): the comparison every search makes, kept inline.
Q_ALWAYS_INLINE int plainCompare(const QString &a, const QString &b, int flags)
{
    const Qt::CaseSensitivity cs = (flags & mtcoCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringView vb = b;
    // An empty key that is not null cuts every text to nothing and so matches all texts that are
    // not null. A null key still matches only nulls, by the test on r == 0 below.
    if ((flags & mtcoPartialKey) && !a.isNull() && vb.size() > a.size())
        vb = vb.left(a.size());
    int r = QtPrivate::compareStrings(QStringView(a), vb, cs);
    if (r == 0) // a null reads as an empty view: nulls still sort first
        return int(!a.isNull()) - int(!b.isNull());
    if (a.isNull() || b.isNull())
        return a.isNull() ? -1 : 1;
    return r < 0 ? -1 : 1;
}

} // namespace

Q_ALWAYS_INLINE int TQzIndex::compareText(const QString &a, const QString &b, int flags) const
{
    return m_order ? compareTextWith(a, b, flags, m_order.get()) : plainCompare(a, b, flags);
}

void TQzIndex::FirstText::pack(const QString &text, quint64 *head, quint64 *tail)
{
    // The first unit lands in the highest 16 bits, so comparing the numbers gives the same result
    // as comparing the units from left to right. "AB" packs to head 0x0041004200000000 and tail 0,
    // which is above "A" and below "B".
    const QChar *units = text.constData();
    const qsizetype n = text.size();
    quint64 h = 0, t = 0;
    for (qsizetype i = 0; i < 4; ++i)
        h = (h << 16) | (i < n ? units[i].unicode() : 0u);
    for (qsizetype i = 4; i < 8; ++i)
        t = (t << 16) | (i < n ? units[i].unicode() : 0u);
    *head = h;
    *tail = t;
}

TQzIndex::FirstText TQzIndex::FirstText::of(QString text)
{
    FirstText f;
    // Packing comes before the move, which may leave `text` empty.
    pack(text, &f.head, &f.tail);
    f.text = std::move(text);
    return f;
}

Q_ALWAYS_INLINE int TQzIndex::compareFirst(const FirstText &a, const FirstText &b, int flags) const
{
    // Packed units that differ decide for code units, case counting, whole
    // texts (a shorter text packs zeros: equal packs compare the texts).
    if (!m_order && !(flags & (mtcoCaseInsensitive | mtcoPartialKey))) {
        // For "ABCD1" and "ABCD2" the heads are equal and the tails decide by 0x0031 against
        // 0x0032 in their top units. Texts that agree in their first eight units go on to the full
        // comparison, and so do a null and an empty text, since both pack to zeros.
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.tail != b.tail)
            return a.tail < b.tail ? -1 : 1;
    }
    return compareText(a.text, b.text, flags);
}

int TQzIndex::compareTextWith(const QString &a, const QString &b, int flags, const TQzTextOrder *order)
{
    if (!order)
        return plainCompare(a, b, flags);
    QStringView vb = b;
    if ((flags & mtcoPartialKey) && !a.isNull() && vb.size() > a.size())
        vb = vb.left(a.size());
    // Nulls are settled before the collator is asked, since it would see a null and an empty text
    // as the same.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    int r = order->compare(QStringView(a), vb, flags & mtcoCaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString TQzIndex::ownCopy(const QString &text)
{
    // The cache keeps texts of its own, allocated one after the other, so a
    // search reads a compact block rather than texts spread among the records.
    if (text.isNull())
        return text;
    // An empty text must stay distinct from a null here, or it would move in among the nulls.
    // Building from the pointer and size makes a real copy, where a plain QString copy would share
    // the record's buffer.
    return text.isEmpty() ? QString(QLatin1String("")) : QString(text.constData(), text.size());
}

QString TQzIndex::firstText(const QVector<QVariant> &values) const
{
    // A record with too few values for the slot counts as having a null there, the same rule
    // compareRest follows for the other fields.
    if (!m_cacheFirst || m_slots[0] >= values.size())
        return QString();
    const QVariant &v = values[m_slots[0]];
    if (!v.isValid())
        return QString(); // null
    QString s = v.metaType().id() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : v.toString();
    if (s.isNull())
        s = QString(QLatin1String("")); // an empty text is not a null
    return s;
}

int TQzIndex::compareRest(const QVector<QVariant> &a, const QVector<QVariant> &b, int flags, int fieldCount) const
{
    static const QVariant null;
    // A negative fieldCount means all key fields, and a larger count is cut to the number there
    // are.
    int n = fieldCount < 0 ? int(m_slots.size()) : qMin(fieldCount, int(m_slots.size()));
    // With a cached first text the loop starts at the second field, so the caller must have
    // compared the first one already. On its own the result is not a comparison of the whole key.
    for (int i = m_cacheFirst ? 1 : 0; i < n; ++i) {
        const int slot = m_slots[i];
        const QVariant &va = slot < a.size() ? a[slot] : null;
        const QVariant &vb = slot < b.size() ? b[slot] : null;
        int r = compareValues(va, vb, m_kinds[i], flags, m_order.get());
        if (r != 0)
            return (flags & mtcoDescending) ? -r : r;
    }
    return 0;
}

int TQzIndex::compare(const QVector<QVariant> &a, const QVector<QVariant> &b, int flags, int fieldCount) const
{
    // A fieldCount of 0 skips the first text as well, so that any two records compare equal.
    if (m_cacheFirst && fieldCount != 0) {
        int r = compareText(firstText(a), firstText(b), flags);
        if (r != 0)
            return (flags & mtcoDescending) ? -r : r;
    }
    return compareRest(a, b, flags, fieldCount);
}

int TQzIndex::compareAt(const Probe &p, int i, int flags, int fieldCount) const
{
    // The result is already turned for a descending index: negative means that the probe belongs
    // before entry i in list order, whichever way the index runs.
    if (m_cacheFirst && fieldCount != 0) {
        int r = compareFirst(p.first, m_first[size_t(i)], flags);
        if (r != 0)
            return (flags & mtcoDescending) ? -r : r;
    }
    return compareRest(p.values, m_entries[size_t(i)]->values, flags, fieldCount);
}

int TQzIndex::lowerBound(const Probe &p, int flags, int fieldCount) const
{
    // Partial keys only widen equality; the order is the full one.
    const int order = flags & ~mtcoPartialKey;
    // Entries before lo sort ahead of the probe and entries from hi on do not, so lo ends on the
    // first entry equal to the probe, or where it would stand. In an ascending index of "AA",
    // "ABC", "AC", probe "AB" gives 1, and a partial comparison with that entry then reports a
    // match.
    int lo = 0, hi = count();
    if (m_cacheFirst && m_slots.size() == 1 && fieldCount != 0) {
        // One text key: the cached texts alone decide.
        const bool desc = order & mtcoDescending;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            int c = compareFirst(p.first, m_first[size_t(mid)], order);
            // compareFirst, unlike compareAt, knows nothing of descending order, so the sign is
            // read the other way round here.
            if (desc ? c < 0 : c > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (compareAt(p, mid, order, fieldCount) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TQzIndex::search(const QVector<QVariant> &key, int flags, bool wantInsertPos, int fieldCount) const
{
    const int n = count();
    const Probe p = probe(key);
    // Halving needs sorted entries, so an unsorted list must be walked. Short lists are walked
    // too, and both ways obey the same rule for equal keys.
    if (!m_sorted || m_rowOrder || n < LinearLimit) {
        for (int i = 0; i < n; ++i) {
            int c = m_rowOrder ? compare(key, m_entries[size_t(i)]->values, flags, fieldCount)
                               : compareAt(p, i, flags, fieldCount);
            if (c == 0 && !wantInsertPos)
                return i;
            if (wantInsertPos && c < 0 && m_sorted)
                return i; // after the equal ones, so equal keys keep their entry order
        }
        // An unsorted list has no proper place for a key, so the position given is the end, as it
        // is for a key that no entry follows.
        return wantInsertPos ? n : -1;
    }
    if (wantInsertPos) {
        const int order = flags & ~mtcoPartialKey;
        int lo = 0, hi = n;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            // Going right on equality puts the position behind all equal keys: for A, B, B, C a
            // new B gets position 3, where lowerBound would give 1.
            if (compareAt(p, mid, order, fieldCount) >= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    int lb = lowerBound(p, flags, fieldCount);
    // lowerBound also returns a position when nothing matches, possibly one past the end, so the
    // entry found must still be checked for equality.
    if (lb < n && compareAt(p, lb, flags, fieldCount) == 0)
        return lb;
    return -1;
}

void TQzIndex::equalRange(const QVector<QVariant> &key, int fieldCount, int *lo, int *hi) const
{
    // The entries must be sorted, since unlike search there is no fallback to a walk. The result
    // is half open: for A, B, B, C and key B it is lo 1 and hi 3. With no match lo equals hi. A
    // smaller fieldCount gives the whole run that shares the leading fields.
    const Probe p = probe(key);
    int l = lowerBound(p, m_flags, fieldCount);
    int h = l;
    int a = l, b = count();
    while (a < b) {
        int mid = a + (b - a) / 2;
        if (compareAt(p, mid, m_flags, fieldCount) >= 0)
            a = mid + 1;
        else
            b = mid;
    }
    h = a;
    *lo = l;
    *hi = h;
}

int TQzIndex::findRecord(const TQZRecord *record) const
{
    const int n = count();
    if (m_rowOrder) {
        // Works while row order entries stand in ascending identifier order. insertRecord can
        // place a record elsewhere by position, and the walk at the end covers that case.
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), record->id,
                                   [](const TQZRecord *r, int id) { return r->id < id; });
        if (it != m_entries.end() && *it == record)
            return int(it - m_entries.begin());
    } else if (m_sorted && n > LinearLimit) {
        const Probe p = probe(record->values);
        // Several records can share one key, so the run of equal keys is searched for the very
        // pointer and left at the first different key.
        for (int i = lowerBound(p, m_flags, -1); i < n; ++i) {
            if (m_entries[size_t(i)] == record)
                return i;
            if (compareAt(p, i, m_flags, -1) != 0)
                break;
        }
    }
    // Also reached when the quick search misses, for example because the record's key values
    // changed while it was listed under the old ones. The pointer is then still found, so
    // removeRecord does not leave it behind.
    for (int i = 0; i < n; ++i)
        if (m_entries[size_t(i)] == record)
            return i;
    return -1;
}

void TQzIndex::clear()
{
    m_entries.clear();
    m_first.clear();
}

void TQzIndex::eraseAt(int i)
{
    m_entries.erase(m_entries.begin() + i);
    if (m_cacheFirst)
        m_first.erase(m_first.begin() + i);
}

void TQzIndex::sortEntries()
{
    const bool desc = m_flags & mtcoDescending;
    // Entries arrive in identifier order; ties go by record number, then by
    // identifier, so the order is total and the same as a stable sort's.
    auto tieBreak = [&](const TQZRecord *a, const TQZRecord *b) {
        // compareRest has already turned its sign for a descending index, so it is tested the same
        // way in both directions. The record number has to be turned by hand, and the identifier
        // always counts upwards.
        int c = compareRest(a->values, b->values, m_flags, -1);
        if (c != 0)
            return c < 0;
        if (a->recNo != b->recNo)
            return desc ? a->recNo > b->recNo : a->recNo < b->recNo;
        return a->id < b->id;
    };
    if (m_cacheFirst && m_order) {
        // Collated first texts are sorted by their keys: one collation per
        // entry rather than one per comparison.
        struct Keyed {
            std::optional<QCollatorSortKey> key; // none for a null text
            QString first;
            TQZRecord *record;
        };
        const bool ci = m_flags & mtcoCaseInsensitive;
        std::vector<Keyed> items;
        items.reserve(m_entries.size());
        for (TQZRecord *r : m_entries) {
            Keyed item{std::nullopt, ownCopy(firstText(r->values)), r};
            if (!item.first.isNull())
                item.key.emplace(m_order->sortKey(item.first, ci));
            items.push_back(std::move(item));
        }
        std::sort(items.begin(), items.end(), [&](const Keyed &a, const Keyed &b) {
            // An entry without a key stands for a null text: against one with a key the difference
            // is 0 - 1, so it sorts first, and two of them are equal.
            int c = a.key && b.key ? a.key->compare(*b.key) : int(bool(a.key)) - int(bool(b.key));
            if (c != 0)
                return desc ? c > 0 : c < 0;
            return tieBreak(a.record, b.record);
        });
        m_first.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            m_entries[i] = items[i].record;
            m_first.push_back(FirstText::of(std::move(items[i].first)));
        }
        return;
    }
    // An entry being sorted: the packed units of its first text, that text
    // where it lies (in the record, or converted aside) and the record.
    struct Item {
        // Only a pointer to the text is held, so swapping items during the sort leaves the
        // reference counts of the strings alone. The records' values must not change until the
        // cache has been filled below.
        quint64 head, tail;
        const QString *first;
        TQZRecord *record;
    };
    static const QString null, empty(QLatin1String(""));
    // A deque, because items keep pointers to its elements and push_back on a deque does not move
    // the ones already there. A vector could reallocate and leave them dangling.
    std::deque<QString> converted; // first texts that are not held as texts
    std::vector<Item> items;
    items.reserve(m_entries.size());
    for (TQZRecord *r : m_entries) {
        const QString *first = &null;
        if (m_cacheFirst && m_slots[0] < r->values.size()) {
            const QVariant &v = r->values[m_slots[0]];
            // An invalid variant passes neither test, so `first` stays on the shared null text.
            if (v.metaType().id() == QMetaType::QString) {
                first = static_cast<const QString *>(v.constData());
                if (first->isNull())
                    first = &empty; // an empty text is not a null
            } else if (v.isValid()) {
                converted.push_back(firstText(r->values));
                first = &converted.back();
            }
        }
        Item item{0, 0, first, r};
        FirstText::pack(*first, &item.head, &item.tail);
        items.push_back(item);
    }
    // Packed units cannot decide when case is ignored: 'a' (0x61) packs above 'B' (0x42), though
    // it has to sort before it.
    const bool packed = m_cacheFirst && !(m_flags & mtcoCaseInsensitive);
    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (m_cacheFirst) {
            int c = 0;
            if (packed && a.head != b.head)
                c = a.head < b.head ? -1 : 1;
            else if (packed && a.tail != b.tail)
                c = a.tail < b.tail ? -1 : 1;
            else
                c = plainCompare(*a.first, *b.first, m_flags);
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return tieBreak(a.record, b.record);
    });
    // The cache shares the records' texts (the packed units decide most
    // comparisons without reading them).
    m_first.clear();
    if (m_cacheFirst)
        m_first.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        m_entries[i] = items[i].record;
        if (m_cacheFirst)
            m_first.push_back(FirstText{items[i].head, items[i].tail, *items[i].first});
    }
}

void TQzIndex::rebuild(const std::vector<TQZRecord *> &store)
{
    m_entries.clear();
    m_first.clear();
    m_entries.reserve(store.size());
    // Empty places in the store are skipped, so positions in the index do not match positions in
    // the store.
    for (TQZRecord *r : store)
        if (r)
            m_entries.push_back(r);
    m_sorted = true;
    if (m_rowOrder)
        return;
    sortEntries();
    if (isUnique()) {
        // After sorting, equal keys are neighbours, so one pass finds every duplicate. ("A", 1)
        // and ("A", 2) tie on the first text and are told apart by compareRest. Two keys made up
        // of nulls count as duplicates.
        for (int i = 1; i < count(); ++i) {
            // Neighbours in the cache first; the records only when those are equal.
            if (m_cacheFirst && compareFirst(m_first[size_t(i - 1)], m_first[size_t(i)], m_flags) != 0)
                continue;
            if (compareRest(m_entries[size_t(i - 1)]->values, m_entries[size_t(i)]->values, m_flags, -1) == 0) {
                // The list stays filled when the exception leaves, but it is marked unsorted, so
                // later searches walk it.
                m_sorted = false;
                throw EMemTableError(QStringLiteral("Duplicate index value. Operation aborted."));
            }
        }
    }
}

void TQzIndex::insertRecord(TQZRecord *record, int pos)
{
    if (m_rowOrder) {
        // A position outside the list means append. Only the row order uses `pos`; a keyed index
        // finds the place from the record's values.
        if (pos < 0 || pos > count())
            m_entries.push_back(record);
        else
            m_entries.insert(m_entries.begin() + pos, record);
        return;
    }
    // The record's key values must be set before this call, as they decide the place. It goes
    // behind equal keys, so the list stays sorted.
    int at = m_entries.empty() ? 0 : search(record->values, m_flags, true);
    m_entries.insert(m_entries.begin() + at, record);
    if (m_cacheFirst)
        m_first.insert(m_first.begin() + at, FirstText::of(ownCopy(firstText(record->values))));
}

void TQzIndex::removeIf(const std::function<bool(const TQZRecord *)> &pred)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (pred(m_entries[i]))
            continue;
        // Kept entries move down over the gaps in one pass and keep their order, so a sorted index
        // stays sorted. Dropping B from A, B, C, D moves C to 1 and D to 2, and the lists are then
        // cut to 3. Entries before the first gap are left alone, which avoids moving a cached text
        // onto itself.
        if (kept != i) {
            m_entries[kept] = m_entries[i];
            if (m_cacheFirst && i < m_first.size())
                m_first[kept] = std::move(m_first[i]);
        }
        ++kept;
    }
    m_entries.resize(kept);
    if (m_cacheFirst && m_first.size() > kept)
        m_first.resize(kept);
}

bool TQzIndex::removeRecord(const TQZRecord *record)
{
    // Best called while the record still holds the key values it was filed under; after a change
    // findRecord may have to walk the whole list.
    int i = findRecord(record);
    if (i < 0)
        return false;
    eraseAt(i);
    return true;
}

} // namespace qz
