#pragma once

// What every memory-table load and save shares: the switched-off state of
// the table while it runs, restored in all paths, and the field selection.

#include "framework/data/QzMemTable.h"

#include <QBuffer>

namespace qz {

// For the duration of a load: Persistent and EnableIndexes off, the loading
// mark set (read-only fields accept values), controls disabled. finish()
// restores everything, rebuilds stale indexes and goes back to the bookmark.
class MemTableLoadScope {
public:
    explicit MemTableLoadScope(TQZCustomMemTable *table);
    ~MemTableLoadScope();
    // Restores the table; raises an index error only when `raise` is true.
    void finish(bool raise = true);
    // The stream to read: `in` itself, or what OnDecompressLoad made of it.
    QIODevice *input(QIODevice *in);
    // OnLoadRecord decides whether the appended record is posted or cancelled.
    void endRecord();

private:
    TQZCustomMemTable *m_table;
    QBuffer m_scratch;
    bool m_persistent;
    bool m_enableIndexes;
    TBookmark m_bookmark;
    bool m_done = false;
};

// For the duration of a save: the filter off with mtfSaveFiltered, the
// position kept, controls disabled; all restored by the destructor.
class MemTableSaveScope {
public:
    MemTableSaveScope(TQZCustomMemTable *table, TQzMemTableSaveFlags flags);
    ~MemTableSaveScope();
    // Where to write: `out` itself, or a scratch buffer that finishOutput()
    // passes through OnCompressSave into `out`.
    QIODevice *output(QIODevice *out);
    void finishOutput(QIODevice *out);
    // Whether OnSaveRecord lets the current record be written.
    bool acceptRecord() const;

private:
    TQZCustomMemTable *m_table;
    QBuffer m_scratch;
    bool m_unfiltered = false;
    TBookmark m_bookmark;
};

// Whether a field is written under the flags (blob kinds only with mtfSaveBlobs).
bool memTableFieldSelected(const TField *field, TQzMemTableSaveFlags flags);

// The CSV form and the binary form of a table.
class MemTableCsv {
public:
    static void save(TQZCustomMemTable *t, QIODevice *out, TQzMemTableSaveFlags flags);
    static void load(TQZCustomMemTable *t, QIODevice *in);
};
class MemTableBinary {
public:
    static void save(TQZCustomMemTable *t, QIODevice *out, TQzMemTableSaveFlags flags);
    static void load(TQZCustomMemTable *t, QIODevice *in);
};

// Shared by both readers: clears the structure before a definition block,
// adds one field, and remakes the index objects.
class MemTableStructure {
public:
    static void reset(TQZCustomMemTable *t);
    static void addField(TQZCustomMemTable *t, const QString &name, TFieldType type, int size,
                         const QString &label, const QString &mask, int width, bool required,
                         bool readOnly, bool visible);
    static void resetIndexes(TQZCustomMemTable *t);
    static void indexesDefined(TQZCustomMemTable *t);
};

} // namespace qz
