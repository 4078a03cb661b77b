#include "framework/data/QzIndex.h"

#include "framework/data/QzMemTable.h"

#include <algorithm>

namespace qz {

namespace {

enum Kind { kOther, kString, kInt, kFloat, kMoney, kDate, kTime, kDateTime, kBool };

// Text held in a value without copying it.
inline QStringView textOf(const QVariant &v, QString &scratch)
{
    if (v.metaType().id() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    scratch = v.toString();
    return scratch;
}

template <typename T> inline int sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

bool indexableType(TFieldType t)
{
    int n = int(t);
    return (n >= int(TFieldType::ftString) && n <= int(TFieldType::ftBytes)) || t == TFieldType::ftAutoInc
        || (n >= int(TFieldType::ftFixedChar) && n <= int(TFieldType::ftArray));
}

} // namespace

TQzIndex::TQzIndex(TQZCustomMemTable *table)
    : m_table(table), m_name(QString::fromLatin1(RowOrderName)), m_rowOrder(true), m_sorted(true)
{
}

TQzIndex::TQzIndex(TQZCustomMemTable *table, const TIndexDef &def)
    : m_table(table), m_name(def.Name), m_fieldsText(def.Fields), m_options(def.Options)
{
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
    m_sorted = table->Active() ? table->m_store == nullptr || table->RecordCount() == 0 : true;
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

int TQzIndex::compareValues(const QVariant &a, const QVariant &b, int kind, int flags)
{
    bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an && bn ? 0 : (an ? -1 : 1);
    switch (kind) {
    case kString: {
        QString sa, sb;
        QStringView va = textOf(a, sa), vb = textOf(b, sb);
        if ((flags & mtcoPartialKey) && vb.size() > va.size())
            vb = vb.left(va.size());
        int r = va.compare(vb, (flags & mtcoCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive);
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

int TQzIndex::compare(const QVector<QVariant> &a, const QVector<QVariant> &b, int flags, int fieldCount) const
{
    int n = fieldCount < 0 ? int(m_slots.size()) : qMin(fieldCount, int(m_slots.size()));
    for (int i = 0; i < n; ++i) {
        int slot = m_slots[i];
        int r = compareValues(a.value(slot), b.value(slot), m_kinds[i], flags);
        if (r != 0)
            return (flags & mtcoDescending) ? -r : r;
    }
    return 0;
}

int TQzIndex::lowerBound(const QVector<QVariant> &key, int flags, int fieldCount) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [&](const TQZRecord *r, const QVector<QVariant> &k) {
                                   // Partial keys only widen equality; the order is the full one.
                                   return compare(r->values, k, flags & ~mtcoPartialKey, fieldCount) < 0;
                               });
    return int(it - m_entries.begin());
}

int TQzIndex::search(const QVector<QVariant> &key, int flags, bool wantInsertPos, int fieldCount) const
{
    const int n = count();
    if (!m_sorted || m_rowOrder || n < LinearLimit) {
        for (int i = 0; i < n; ++i) {
            int c = compare(key, m_entries[size_t(i)]->values, flags, fieldCount);
            if (c == 0 && !wantInsertPos)
                return i;
            if (wantInsertPos && c < 0 && m_sorted)
                return i; // after the equal ones, so equal keys keep their entry order
        }
        return wantInsertPos ? n : -1;
    }
    if (wantInsertPos) {
        auto it = std::upper_bound(m_entries.begin(), m_entries.end(), key,
                                   [&](const QVector<QVariant> &k, const TQZRecord *r) {
                                       return compare(k, r->values, flags & ~mtcoPartialKey, fieldCount) < 0;
                                   });
        return int(it - m_entries.begin());
    }
    int lb = lowerBound(key, flags, fieldCount);
    if (lb < n && compare(key, m_entries[size_t(lb)]->values, flags, fieldCount) == 0)
        return lb;
    return -1;
}

void TQzIndex::equalRange(const QVector<QVariant> &key, int fieldCount, int *lo, int *hi) const
{
    int l = lowerBound(key, m_flags, fieldCount);
    auto it = std::upper_bound(m_entries.begin() + l, m_entries.end(), key,
                               [&](const QVector<QVariant> &k, const TQZRecord *r) {
                                   return compare(k, r->values, m_flags, fieldCount) < 0;
                               });
    *lo = l;
    *hi = int(it - m_entries.begin());
}

int TQzIndex::findRecord(const TQZRecord *record) const
{
    const int n = count();
    if (m_rowOrder) {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), record->id,
                                   [](const TQZRecord *r, int id) { return r->id < id; });
        if (it != m_entries.end() && *it == record)
            return int(it - m_entries.begin());
    } else if (m_sorted && n > LinearLimit) {
        for (int i = lowerBound(record->values, m_flags, -1); i < n; ++i) {
            if (m_entries[size_t(i)] == record)
                return i;
            if (compare(record->values, m_entries[size_t(i)]->values, m_flags) != 0)
                break;
        }
    }
    for (int i = 0; i < n; ++i)
        if (m_entries[size_t(i)] == record)
            return i;
    return -1;
}

void TQzIndex::sortEntries()
{
    const bool desc = m_flags & mtcoDescending;
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const TQZRecord *a, const TQZRecord *b) {
        int c = compare(a->values, b->values, m_flags);
        if (c != 0)
            return c < 0;
        return desc ? a->recNo > b->recNo : a->recNo < b->recNo;
    });
}

void TQzIndex::rebuild(const std::vector<TQZRecord *> &store)
{
    m_entries.clear();
    m_entries.reserve(store.size());
    for (TQZRecord *r : store)
        if (r)
            m_entries.push_back(r);
    m_sorted = true;
    if (m_rowOrder)
        return;
    sortEntries();
    if (isUnique()) {
        for (size_t i = 1; i < m_entries.size(); ++i) {
            if (compare(m_entries[i - 1]->values, m_entries[i]->values, m_flags) == 0) {
                m_sorted = false;
                throw EMemTableError(QStringLiteral("Duplicate index value. Operation aborted."));
            }
        }
    }
}

void TQzIndex::insertRecord(TQZRecord *record, int pos)
{
    if (m_rowOrder) {
        if (pos < 0 || pos > count())
            m_entries.push_back(record);
        else
            m_entries.insert(m_entries.begin() + pos, record);
        return;
    }
    int at = m_entries.empty() ? 0 : search(record->values, m_flags, true);
    m_entries.insert(m_entries.begin() + at, record);
}

bool TQzIndex::removeRecord(const TQZRecord *record)
{
    int i = findRecord(record);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    return true;
}

} // namespace qz
