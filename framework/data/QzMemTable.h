#pragma once

// The in-memory data set of every bill editor, picker and import window:
// records in memory, named indexes, master/detail, filtering, tables that
// share one record store, blob streams, CSV and binary files and record copying.

#include "platform/DataSet.h"
#include "platform/DataSource.h"
#include "platform/IndexDefs.h"

#include <QBuffer>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace qz {

class TQZCustomMemTable;
class TQzIndex;
class TQzTextOrder;
struct TQZRecordStore;

// The table's own error (texts in English, as stored files and callers expect).
class EMemTableError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// One stored record: header and values (data slots, then calculated slots).
struct TQZRecord {
    static constexpr quint32 Marker = 0x6A1B2C3E;
    quint32 marker = Marker;
    int recNo = -1; // the record number it carried when last posted
    int id = -1;    // its slot in the record list
    quint64 serial = 0; // when it was made: later records have larger ones
    QVector<QVariant> values;
};

enum TQzMemTableSaveFlag {
    mtfSaveData = 0x001,
    mtfSaveCalculated = 0x002,
    mtfSaveLookup = 0x004,
    mtfSaveNonVisible = 0x008,
    mtfSaveBlobs = 0x010,
    mtfSaveDef = 0x020,
    mtfSaveIndexDef = 0x040,
    mtfSkipRest = 0x080,
    mtfSaveFiltered = 0x100,
    mtfSaveInLocalFormat = 0x200,
};
Q_DECLARE_FLAGS(TQzMemTableSaveFlags, TQzMemTableSaveFlag)

enum class TQzMemTablePersistentSaveFormat { mtsfBinary = 0, mtsfCSV = 1 };

// Storage kinds passed to OnSave and OnLoad.
enum TQzMemTableStorageKind { mtstCSVFile = 3, mtstBinaryFile = 4 };

using TSWOnCompress = std::function<void(QIODevice *uncompressed, QIODevice *compressed)>;
using TSWOnDeCompress = std::function<void(QIODevice *compressed, QIODevice *decompressed)>;
using TSWOnSaveRecord = std::function<void(TDataSet *, bool &accept)>;
using TSWOnLoadRecord = std::function<void(TDataSet *, bool &accept)>;
using TSWOnSaveField = std::function<void(TDataSet *, int fieldNo, TField *)>;
using TSWOnLoadField = std::function<void(TDataSet *, int fieldNo, TField *)>;
using TSWOnStorage = std::function<void(TDataSet *, int storageKind, QIODevice *)>;

// The stream through which a blob field of the current record is read and
// written. Bytes written in write mode land in the field on commit() (or
// when the stream is destroyed); commit() raises what the store refused.
class TQZBlobStream : public QBuffer {
    Q_OBJECT
public:
    TQZBlobStream(TField *field, TBlobStreamMode mode);
    ~TQZBlobStream() override;
    // Stores the written bytes into the field now; raises on failure.
    void commit();
    // Commits, then closes.
    void close() override;
    bool isModified() const { return m_modified; }

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    TField *m_field;
    TQZCustomMemTable *m_table;
    TBlobStreamMode m_mode;
    bool m_modified = false;
};

class TQZCustomMemTable : public TDataSet {
    Q_OBJECT
public:
    explicit TQZCustomMemTable(QObject *owner = nullptr);
    ~TQZCustomMemTable() override;

    // Prepares the structure of a closed table from FieldDefs (WideString
    // becomes String, BCD becomes Currency); then set Active.
    void CreateTable();
    // Takes the field definitions of `source` (brought up to date from its
    // fields when it is closed) for this closed table, without the types a
    // memory table cannot store; its own fields go, new ones are made when
    // it opens. Nothing happens without a source; an open table raises.
    // No option selects anything further (1 is what the library passes).
    void CopyStructure(const TDataSet *source, int options = 1);
    // Removes every record; the table stays open.
    void EmptyTable();

    // The stored identity of the current record (-1 without one). Unlike a
    // position it stays with the record when others are inserted or deleted,
    // so a grid's marked rows are kept by it.
    int currentRecordId() const;

    bool CanModify() const override { return !m_readOnly; }
    bool IsSequenced() const override { return !Filtered(); }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // --- indexes
    TIndexDefs &IndexDefs() { return m_indexDefs; }
    void setIndexDefs(const TIndexDefs &defs) { m_indexDefs = defs; }
    QString IndexName() const { return m_indexName; }
    void setIndexName(const QString &name);
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &names);
    bool EnableIndexes() const { return m_enableIndexes; }
    void setEnableIndexes(bool on) { m_enableIndexes = on; }
    bool RecalcOnIndex() const { return m_recalcOnIndex; }
    // Frees indexes no longer defined, makes missing ones, rebuilds stale ones.
    void UpdateIndexes();
    // The row-order index and one per definition, in creation order.
    int indexCount() const { return int(m_indexes.size()); }
    TQzIndex *indexAt(int i) const { return m_indexes[size_t(i)].get(); }
    TQzIndex *currentIndex() const { return m_current; }

    // --- search
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {}) override;
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) override;

    // --- master/detail and filtering
    TDataSource *MasterSource() const;
    void setMasterSource(TDataSource *source);
    TDataSource *MasterDataSource() const override { return MasterSource(); }
    QString MasterFields() const { return m_masterFields; }
    void setMasterFields(const QString &fields);
    void setFiltered(bool on) override;

    // --- tables sharing records
    TQZCustomMemTable *AttachedTo() const { return m_attachedTo; }
    void setAttachedTo(TQZCustomMemTable *table);
    bool AttachedAutoRefresh() const { return m_attachedAutoRefresh; }
    void setAttachedAutoRefresh(bool on) { m_attachedAutoRefresh = on; }

    // --- blobs
    std::unique_ptr<TQZBlobStream> CreateBlobStream(TField *field, TBlobStreamMode mode);
    TSWOnCompress OnCompressBlobStream;
    TSWOnDeCompress OnDecompressBlobStream;

    // --- files and copying
    void SaveToFile(const QString &fileName, TQzMemTableSaveFlags flags = mtfSaveData);
    void SaveToBinaryFile(const QString &fileName, TQzMemTableSaveFlags flags = mtfSaveData);
    void LoadFromFile(const QString &fileName);
    void LoadFromBinaryFile(const QString &fileName);
    void SaveToCSVStream(QIODevice *stream, TQzMemTableSaveFlags flags = mtfSaveData);
    void LoadFromCSVStream(QIODevice *stream);
    void SaveToBinaryStream(QIODevice *stream, TQzMemTableSaveFlags flags = mtfSaveData);
    void LoadFromBinaryStream(QIODevice *stream);
    // Appends records of source to destination (count <= 0: all); returns how many.
    int CopyRecords(TDataSet *source, TDataSet *destination, int count = 0);

    bool Persistent() const { return m_persistent; }
    void setPersistent(bool on) { m_persistent = on; }
    QString PersistentFile() const { return m_persistentFile; }
    void setPersistentFile(const QString &f) { m_persistentFile = f; }
    TQzMemTableSaveFlags PersistentSaveOptions() const { return m_persistentSaveOptions; }
    void setPersistentSaveOptions(TQzMemTableSaveFlags f) { m_persistentSaveOptions = f; }
    TQzMemTablePersistentSaveFormat PersistentSaveFormat() const { return m_persistentSaveFormat; }
    void setPersistentSaveFormat(TQzMemTablePersistentSaveFormat f) { m_persistentSaveFormat = f; }
    TQzMemTableSaveFlags CommaTextOptions() const { return m_commaTextOptions; }
    void setCommaTextOptions(TQzMemTableSaveFlags f) { m_commaTextOptions = f; }
    // Set while a file or copy is being loaded: read-only fields accept values.
    bool IsLoading() const { return m_loading > 0; }

    TSWOnLoadRecord OnLoadRecord;
    TSWOnLoadField OnLoadField;
    TSWOnSaveRecord OnSaveRecord;
    TSWOnSaveField OnSaveField;
    TSWOnStorage OnSave;
    TSWOnStorage OnLoad;
    TSWOnCompress OnCompressSave;
    TSWOnDeCompress OnDecompressLoad;

    // Integrity check of a stored record (raises "Invalid record <n>").
    static void checkRecord(const TQZRecord *record, qint64 number)
    {
        if (Q_UNLIKELY(!record || record->marker != TQZRecord::Marker))
            invalidRecord(number);
    }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode, bool doCheck) override;
    void InternalSetToRecord(const TRecordBuffer &buffer) override;
    void InternalInitRecord(TRecordBuffer &buffer) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    int GetRecordCount() const override;
    int GetRecNo() const override;
    void SetRecNo(int value) override;
    TBookmark BookmarkOf(const TRecordBuffer &buffer) const override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    bool GetRowRecord(int row, TRecordBuffer &buffer) const override;
    int CurrentRow() const override;
    void SetCurrentRow(int row) override;
    void SetFieldData(TField *field, const QVariant &value) override;
    TRecordBuffer *KeyBuffer() override { return &m_keyBuffer; }

    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void DoOnNewRecord() override;

public:
    bool BookmarkValid(const TBookmark &bookmark) const override;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const override;
    QByteArray BookmarkIdentity(const TBookmark &bookmark) const override;

private:
    friend class TQzIndex;
    friend class TQZBlobStream;
    friend class TQzMasterLink;
    friend class MemTableLoadScope;
    friend class MemTableCsv;
    friend class MemTableBinary;
    friend class MemTableStructure;
    friend struct TQzMemTableInspector; // tests look at the record store through it
    [[noreturn]] static void invalidRecord(qint64 number);

    // Stored records and the tables that share them.
    TQZCustomMemTable *owner() { return m_attachedTo ? m_attachedTo : this; }
    QList<TQZCustomMemTable *> group();
    void clearStore();
    void dropIndexEntries(bool showEmpty);
    // Frees the stored records made after `serial` (a failed load's).
    void discardRecordsAfter(quint64 serial);
    void rebuildIndexObjects();
    void makeMissingIndexes();
    TQzIndex *findIndexByName(const QString &name) const;
    void switchIndex(TQzIndex *index);
    void applyCurrentKeyFields();
    TQZRecord *recordAt(int pos) const;
    TQZRecord *storedRecord(qint64 id) const; // nullptr for a free or unknown identifier
    void fillBuffer(TRecordBuffer &buffer, const TQZRecord *record, int pos) const;
    int findPosition(const TQZRecord *record, int hint) const;
    void uniqueCheck(const QVector<QVariant> &values, const TQZRecord *self, bool attachedToo);
    void refreshAfterChange();

    // Filtering (handler and master link) with a cached list of what passes.
    bool filterActive() const;
    bool masterActive() const;
    bool accepts(int pos) const;
    void ensureVisible() const;
    void invalidateVisible() const { m_visibleValid = false; }
    int visibleCount() const;
    int visibleAt(int i) const;
    int visibleIndexOf(int pos) const; // -1 when pos is hidden
    void masterChanged();
    const QVector<QVariant> &searchKey(const QList<TField *> &fields, const QVariantList &values) const;
    const QVector<QVariant> &searchKey(TField *field, const QVariant &value) const;
    void setKeyValue(TField *field, const QVariant &value) const;
    const QList<TField *> &keyFieldList(const QString &names);
    int linearFind(const QList<TField *> &fields, const QVector<QVariant> &key, int flags) const;

    // How texts compare (the locale at open); null while never opened.
    const TQzTextOrder *textOrder() const;

    std::shared_ptr<TQZRecordStore> m_store;
    std::shared_ptr<const TQzTextOrder> m_textOrder;
    std::vector<std::unique_ptr<TQzIndex>> m_indexes;
    TQzIndex *m_current = nullptr;
    QList<TField *> m_currentKeyFields;
    int m_pos = -1;
    quint64 m_editSerial = 0; // the stored record an edit began on
    TIndexDefs m_indexDefs;
    QString m_indexName, m_indexFieldNames;
    bool m_enableIndexes = true;
    bool m_recalcOnIndex = false;
    bool m_readOnly = false;
    TQZCustomMemTable *m_attachedTo = nullptr;
    QList<TQZCustomMemTable *> m_attachedTables;
    QList<TQZCustomMemTable *> m_selfGroup;
    bool m_attachedAutoRefresh = true;
    TRecordBuffer m_keyBuffer;
    std::unique_ptr<class TQzMasterLink> m_masterLink;
    QString m_masterFields;
    QMetaObject::Connection m_masterGone;
    QVector<QVariant> m_masterValues;
    bool m_masterValuesSet = false;
    mutable std::vector<int> m_visible;
    mutable bool m_visibleValid = false;
    mutable bool m_visibleRange = false;
    mutable int m_rangeLo = 0, m_rangeHi = 0;
    int m_autoIncSlot = -1;
    qint64 m_autoIncValue = 0;
    bool m_persistent = false;
    QString m_persistentFile;
    TQzMemTableSaveFlags m_persistentSaveOptions = TQzMemTableSaveFlags(mtfSaveData | mtfSaveNonVisible);
    TQzMemTablePersistentSaveFormat m_persistentSaveFormat = TQzMemTablePersistentSaveFormat::mtsfBinary;
    TQzMemTableSaveFlags m_commaTextOptions = mtfSaveData;
    int m_loading = 0;
    mutable QVector<QVariant> m_scratchKey;
    mutable int m_scratchSlot = -1;
    QString m_lastKeyNames;
    QList<TField *> m_lastKeyFields;
    QList<TField *> m_lastKeyFieldSet;
};

// The table with its properties published (the class windows place and stream).
class TQzMemTable : public TQZCustomMemTable {
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString IndexName READ IndexName WRITE setIndexName)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE setIndexFieldNames)
    Q_PROPERTY(bool EnableIndexes READ EnableIndexes WRITE setEnableIndexes)
    Q_PROPERTY(bool RecalcOnIndex READ RecalcOnIndex STORED false)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE setMasterFields)
    Q_PROPERTY(QObject *MasterSource READ masterSourceObject WRITE setMasterSourceObject)
    Q_PROPERTY(QObject *AttachedTo READ attachedToObject WRITE setAttachedToObject)
    Q_PROPERTY(bool AttachedAutoRefresh READ AttachedAutoRefresh WRITE setAttachedAutoRefresh)
    Q_PROPERTY(bool Persistent READ Persistent WRITE setPersistent)
    Q_PROPERTY(QString PersistentFile READ PersistentFile WRITE setPersistentFile)
    Q_PROPERTY(int PersistentSaveOptions READ persistentSaveOptionsValue WRITE setPersistentSaveOptionsValue)
    Q_PROPERTY(int PersistentSaveFormat READ persistentSaveFormatValue WRITE setPersistentSaveFormatValue)
    Q_PROPERTY(int CommaTextOptions READ commaTextOptionsValue WRITE setCommaTextOptionsValue)
public:
    explicit TQzMemTable(QObject *owner = nullptr) : TQZCustomMemTable(owner) {}
    ~TQzMemTable() override;

private:
    QObject *masterSourceObject() const;
    void setMasterSourceObject(QObject *o);
    QObject *attachedToObject() const { return AttachedTo(); }
    void setAttachedToObject(QObject *o) { setAttachedTo(qobject_cast<TQZCustomMemTable *>(o)); }
    int persistentSaveOptionsValue() const { return int(PersistentSaveOptions()); }
    void setPersistentSaveOptionsValue(int v) { setPersistentSaveOptions(TQzMemTableSaveFlags(v)); }
    int persistentSaveFormatValue() const { return int(PersistentSaveFormat()); }
    void setPersistentSaveFormatValue(int v) { setPersistentSaveFormat(TQzMemTablePersistentSaveFormat(v)); }
    int commaTextOptionsValue() const { return int(CommaTextOptions()); }
    void setCommaTextOptionsValue(int v) { setCommaTextOptions(TQzMemTableSaveFlags(v)); }
};

// Copies records with the table's own edit, post, delete and scroll events
// switched off (the new-record, insert, cancel and calc events stay); returns 0.
int LoadDataSetToMemTable(TQZCustomMemTable *table, TDataSet *source, TDataSet *destination, int count);

// CSV text helpers of the file form.
QString EscapeCSVText(const QString &text);
QString UnescapeCSVText(const QString &text);
QString EncodeBlobText(const QByteArray &bytes);
QByteArray DecodeBlobText(const QString &text);

} // namespace qz

Q_DECLARE_OPERATORS_FOR_FLAGS(qz::TQzMemTableSaveFlags)
