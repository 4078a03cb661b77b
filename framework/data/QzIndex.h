#pragma once

// One order over a memory table's stored records, and the key comparison
// that every search, unique check and sort of the table uses.

#include "platform/IndexDefs.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace qz {

class TField;
class TQZCustomMemTable;
struct TQZRecord;

// Comparison flags (TQzMemTableCompareOptions).
enum TQzMemTableCompareOption { mtcoDescending = 0x1, mtcoCaseInsensitive = 0x2, mtcoPartialKey = 0x4 };

// How a table orders texts: by the collation of the locale in force when it
// opened (so names sort as the user's language sorts them), or by UTF-16
// code units under the C locale.
class TQzTextOrder {
public:
    explicit TQzTextOrder(const QLocale &locale);
    bool isPlain() const { return m_plain; }
    // Two non-null texts, as the locale orders them.
    int compare(QStringView a, QStringView b, bool caseInsensitive) const;
    // A key that orders as compare() does (only when not plain).
    QCollatorSortKey sortKey(const QString &text, bool caseInsensitive) const;

private:
    bool m_plain;
    QCollator m_sensitive;
    QCollator m_insensitive;
};

class TQzIndex {
public:
    static constexpr const char *RowOrderName = "__MT__ROWORDER";
    // Below this many entries a search scans; from it on it halves.
    static constexpr int LinearLimit = 20;

    // The row-order index of a table.
    explicit TQzIndex(TQZCustomMemTable *table);
    // An index from a definition; resolves the key fields (raises on an
    // unknown field or one that cannot be indexed).
    TQzIndex(TQZCustomMemTable *table, const TIndexDef &def);

    QString name() const { return m_name; }
    QString fieldsText() const { return m_fieldsText; }
    const QList<TField *> &keyFields() const { return m_fields; }
    bool isRowOrder() const { return m_rowOrder; }
    bool isSortable() const { return !m_rowOrder; }
    bool isUnique() const { return m_options.testFlag(TIndexOption::ixUnique); }
    bool isNonMaintained() const { return m_options.testFlag(TIndexOption::ixNonMaintained); }
    bool isSorted() const { return m_sorted; }
    void setSorted(bool on) { m_sorted = on; }
    bool hasCalculatedKey() const { return m_calculatedKey; }
    int flags() const { return m_flags; }

    int count() const { return int(m_entries.size()); }
    TQZRecord *at(int i) const { return m_entries[size_t(i)]; }
    void eraseAt(int i);
    void clear();

    // Compares the first `fieldCount` key fields (-1: all) of two value rows.
    int compare(const QVector<QVariant> &a, const QVector<QVariant> &b, int flags, int fieldCount = -1) const;
    // Position of an entry equal to key (-1 when none); with wantInsertPos the
    // position where key belongs instead (after the entries equal to it).
    int search(const QVector<QVariant> &key, int flags, bool wantInsertPos, int fieldCount = -1) const;
    // First and one-past-last entries whose first `fieldCount` keys equal key.
    void equalRange(const QVector<QVariant> &key, int fieldCount, int *lo, int *hi) const;
    // Position of a stored record's own entry, or -1.
    int findRecord(const TQZRecord *record) const;

    // Fills the list from the store in identifier order, sorts it, checks uniqueness.
    void rebuild(const std::vector<TQZRecord *> &store);
    // Puts a record where its key belongs (or at `pos` for a row-order index; -1: the end).
    void insertRecord(TQZRecord *record, int pos = -1);
    // Removes a record's entry; false when it is not there.
    bool removeRecord(const TQZRecord *record);
    // Removes the entries of every record `pred` picks, in one pass.
    void removeIf(const std::function<bool(const TQZRecord *)> &pred);

    // Compares two single values of a field kind, as the key comparison does
    // (texts by `order`; by code units when none is given).
    static int compareValues(const QVariant &a, const QVariant &b, int kind, int flags,
                             const TQzTextOrder *order = nullptr);
    static bool isTextKind(int kind);
    static int kindOf(const TField *field);

private:
    // A first text with its first eight UTF-16 code units packed into two
    // numbers that order as the texts do by code units, case counting: most
    // comparisons of a search or a sort end on them without reading the text.
    struct FirstText {
        quint64 head = 0, tail = 0;
        QString text;
        static FirstText of(QString text);
        static void pack(const QString &text, quint64 *head, quint64 *tail);
    };
    // A key being searched for, with its first text taken out once.
    struct Probe {
        const QVector<QVariant> &values;
        FirstText first;
    };
    Probe probe(const QVector<QVariant> &values) const { return Probe{values, FirstText::of(firstText(values))}; }
    QString firstText(const QVector<QVariant> &values) const;
    static QString ownCopy(const QString &text);
    // The probe against entry i (the first text from the cache).
    int compareAt(const Probe &p, int i, int flags, int fieldCount) const;
    int compareRest(const QVector<QVariant> &a, const QVector<QVariant> &b, int flags, int fieldCount) const;
    int compareText(const QString &a, const QString &b, int flags) const;
    int compareFirst(const FirstText &a, const FirstText &b, int flags) const;
    static int compareTextWith(const QString &a, const QString &b, int flags, const TQzTextOrder *order);
    int lowerBound(const Probe &p, int flags, int fieldCount) const;
    void sortEntries();

    TQZCustomMemTable *m_table;
    std::shared_ptr<const TQzTextOrder> m_order; // null: code units
    QString m_name;
    QString m_fieldsText;
    QList<TField *> m_fields;
    QVector<int> m_slots;
    QVector<int> m_kinds;
    TIndexOptions m_options;
    int m_flags = 0;
    bool m_rowOrder = false;
    bool m_sorted = false;
    bool m_calculatedKey = false;
    std::vector<TQZRecord *> m_entries;
    // With a text first key, that text of every entry, parallel to m_entries:
    // searches and sorts read it from one contiguous array.
    bool m_cacheFirst = false;
    std::vector<FirstText> m_first;
};

} // namespace qz
