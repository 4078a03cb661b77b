#pragma once

// What every memory-table load and save shares: the switched-off state of
// the table while it runs, restored in all paths, and the field selection.

#include "framework/data/QzMemTable.h"

#include <QBuffer>
#include <memory>

namespace qz {

// For the duration of a load: Persistent and EnableIndexes off, the loading
// mark set (read-only fields accept values), controls disabled. finish()
// restores everything, rebuilds stale indexes and goes back to the bookmark.
// A load that fails loads nothing: the records it appended go again, and a
// structure or index definitions that its definition block replaced come
// back (with the records of a table that shares none).
class MemTableLoadScope {
public:
    explicit MemTableLoadScope(TQZCustomMemTable *table);
    ~MemTableLoadScope();
    // Ends the load; `failed` when the caller is passing an error on. Raises
    // (only when not failed) a unique index that the loaded records break,
    // after undoing the load.
    void finish(bool failed);
    // The stream to read: `in` itself, or what OnDecompressLoad made of it.
    QIODevice *input(QIODevice *in);
    // OnLoadRecord decides whether the appended record is posted or cancelled.
    void endRecord();
    // A definition block begins: the table closes and loses its fields.
    void replaceStructure();
    // The definition block has been read (the table is about to open).
    void structureRead();
    // An index definition block begins, and has been read.
    void replaceIndexDefs();
    void indexDefsRead();

private:
    void undo();
    void selectSavedIndex();

    TQZCustomMemTable *m_table;
    QBuffer m_scratch;
    bool m_persistent;
    bool m_enableIndexes;
    quint64 m_serial; // records made after it belong to this load
    TBookmark m_bookmark;
    bool m_done = false;
    bool m_structureSaved = false;
    bool m_wasActive = false;
    TFieldDefs m_savedDefs;
    QList<TField *> m_savedFields;
    std::shared_ptr<TQZRecordStore> m_savedStore;
    qint64 m_savedAutoInc = 0;
    bool m_indexDefsSaved = false;
    bool m_indexDefsFromFile = false;
    TIndexDefs m_savedIndexDefs;
    QString m_savedIndexName, m_savedIndexFieldNames;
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

// Structure changes of a definition block (both readers, and the import loaders).
class MemTableStructure {
public:
    // Closes the table and removes its fields and field definitions.
    static void reset(TQZCustomMemTable *t);
    static void addField(TQZCustomMemTable *t, const QString &name, TFieldType type, int size,
                         const QString &label, const QString &mask, int width, bool required,
                         bool readOnly, bool visible);
};

} // namespace qz
