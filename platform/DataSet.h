#pragma once

// The data-set base. A concrete data set (the memory table, a SQL query)
// supplies records through the protected cursor hooks; the base runs the
// states, events, field objects, editing and the notifications that data
// sources pass to grids and data-aware edits.
//
// How a subclass supplies records:
//   InternalOpen      builds FieldDefs (the base then makes or binds fields);
//   InternalFirst/Last put the cursor before the first / after the last record;
//   GetRecord         fills a buffer with the current, next or prior record and
//                     moves the cursor there (skipping what a filter hides);
//   InternalSetToRecord puts the cursor on the record a buffer came from;
//   InternalPost/Delete store or remove the active buffer's record;
//   GetRowRecord/CurrentRow/SetCurrentRow give random access by row (the
//                     visible order), which views use to paint only what shows.

#include "platform/DataSetTypes.h"
#include "platform/Field.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVector>

namespace qz {

class TDataSource;

// One record's values: data fields by definition order, then calculated and
// lookup fields. `recNo` and `id` belong to the data set that filled it.
struct TRecordBuffer {
    QVector<QVariant> values;
    int recNo = -1;
    qint64 id = -1;
};

// An opaque position of a record; empty means none.
using TBookmark = QByteArray;

enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF, grError };

class TDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(bool Filtered READ Filtered WRITE setFiltered)
    Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE setAutoCalcFields)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)

public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    // --- opening and structure
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void setActive(bool on);
    void Open() { setActive(true); }
    void Close() { setActive(false); }
    TDataSetState State() const { return m_state; }
    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    const TFieldDefs &FieldDefs() const { return m_fieldDefs; }
    const QList<TField *> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    TField *FindField(const QString &name) const;
    // Raises "Field '<name>' not found" when there is none.
    TField *FieldByName(const QString &name) const;
    // Fields named in "A;B;C"; raises for an unknown name.
    QList<TField *> GetFieldList(const QString &names) const;
    // Whether the data set made its fields itself (no persistent fields).
    bool DefaultFields() const { return m_defaultFields; }
    // Builds FieldDefs from the persistent data fields (name, type, size, required).
    void InitFieldDefsFromFields();
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void setAutoCalcFields(bool v) { m_autoCalcFields = v; }
    int Tag() const { return m_tag; }
    void setTag(int v) { m_tag = v; }

    // --- cursor
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return !m_hasRecord && m_state != TDataSetState::dsInsert; }
    int RecNo() const;
    void setRecNo(int value);
    int RecordCount() const;
    // Re-reads the current record from the store (after outside changes).
    void Refresh();
    // Puts the cursor where the active buffer's record is and refills the buffer.
    void Resync();

    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark);
    virtual bool BookmarkValid(const TBookmark &bookmark) const;
    // Sign of the difference of two bookmarks' positions; absent ones as the records' base rules say.
    virtual int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;
    // The part of a bookmark that names its record whatever happens to other
    // records (inserts, deletes, another order): equal for two bookmarks of
    // one record. Marked rows are kept by it. By default the bookmark itself.
    virtual QByteArray BookmarkIdentity(const TBookmark &bookmark) const { return bookmark; }

    // --- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const QVariantList &values);
    void InsertRecord(const QVariantList &values);
    bool Modified() const { return m_modified; }
    // Asks the data links to write their pending texts into the fields.
    void UpdateRecord();
    // Puts an editing data set back to browse: posts when modified, else cancels.
    void CheckBrowseMode();
    virtual bool CanModify() const { return true; }
    virtual bool IsSequenced() const { return true; }

    // --- search
    virtual bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    virtual QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // --- filtering (OnFilterRecord is the only filter)
    bool Filtered() const { return m_filtered; }
    virtual void setFiltered(bool on);

    // --- data-aware controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // Whether `source` leads back to this data set through master links (cycles are refused).
    bool IsLinkedTo(TDataSource *source) const;
    // The data source of a master/detail link, if the data set has one.
    virtual TDataSource *MasterDataSource() const { return nullptr; }

    // --- rows for views: read any row without moving the cursor. During an
    // insert the new record shows as an extra row at the insert position.
    int viewRowCount() const;
    int viewCurrentRow() const;
    QVariant viewValue(int row, TField *field) const;
    QString viewDisplayText(int row, TField *field) const;
    // Makes `row` the current record (moving the cursor, with scroll events).
    void viewSetCurrentRow(int row);
    // Runs fn with every field reading the record of view row `row` (a grid
    // painting that row, and its handlers, see that record's values) without
    // moving the cursor. False, fn not run, when there is no such row.
    bool viewReadRow(int row, const std::function<void()> &fn) const;
    // The bookmark of the record of view row `row` (empty when none).
    TBookmark viewBookmark(int row) const;

    // --- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

    // Raises EDatabaseError naming this data set's object name in the text when set.
    [[noreturn]] void DatabaseError(const QString &message) const;
    void CheckActive() const;
    void CheckInactive() const;

protected:
    // --- hooks of a concrete data set
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode, bool doCheck) = 0;
    virtual void InternalSetToRecord(const TRecordBuffer &buffer) = 0;
    virtual void InternalInitRecord(TRecordBuffer &buffer);
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalPost() = 0;
    // Whether the record InternalPost just wrote is, value for value, what
    // the active buffer holds and where it was: Post then keeps the buffer
    // instead of reading the record back.
    virtual bool PostedRecordIsActive() const { return false; }
    virtual void InternalCancel() {}
    virtual void InternalDelete() = 0;
    virtual void InternalRefresh() {}
    virtual int GetRecordCount() const = 0;
    virtual int GetRecNo() const;
    virtual void SetRecNo(int value);
    virtual TBookmark BookmarkOf(const TRecordBuffer &buffer) const = 0;
    virtual void InternalGotoBookmark(const TBookmark &bookmark) = 0;
    // Random access by row (0-based, visible order) without moving the cursor.
    virtual bool GetRowRecord(int row, TRecordBuffer &buffer) const = 0;
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0;
    // Field data of the buffer the state points at; false when null.
    virtual bool GetFieldData(const TField *field, QVariant &value) const;
    // Checks the state and the read-only rules, validates, stores, notifies.
    virtual void SetFieldData(TField *field, const QVariant &value);
    // The key buffer of the set-key state (none by default).
    virtual TRecordBuffer *KeyBuffer() { return nullptr; }
    // Enters the set-key state: fields read and write the key buffer until
    // Post (keeps the key) or Cancel; raises when there is no key buffer.
    void SetKey();

    // Steps the base runs; a subclass may add to them (calling the base).
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterPost();
    virtual void DoAfterDelete();
    virtual void DoOnNewRecord();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DataEvent(TDataEvent event, TField *field = nullptr, int info = 0);
    // Checks the required fields of the active buffer before a post.
    virtual void CheckRequiredFields();

    // --- helpers for concrete data sets
    TRecordBuffer &ActiveBuffer() { return m_active; }
    const TRecordBuffer &ActiveBuffer() const { return m_active; }
    bool HasActiveRecord() const { return m_hasRecord; }
    // Whether the current insert appends (else inserts before the current record).
    bool Appending() const { return m_appending; }
    int BufferSlotCount() const { return m_slotCount; }
    int DataSlotCount() const { return m_dataSlotCount; }
    // Offers a record to OnFilterRecord in the filter state.
    bool FilterAccepts(TRecordBuffer &buffer);
    // Computes calculated and lookup fields of a buffer in the calc-fields state.
    void CalculateFields(TRecordBuffer &buffer);
    bool HasCalcFields() const { return m_calcFieldCount > 0; }
    // Runs fn with the state switched to `state` and reads and writes going to buffer.
    template <typename Fn> void withTempState(TDataSetState state, TRecordBuffer *buffer, Fn &&fn);
    // Validates (OnValidate), stores into the buffer the state points at and
    // notifies; the state and read-only checks are the caller's.
    void validateAndStore(TField *field, const QVariant &stored);
    TRecordBuffer *writeBuffer();
    const TRecordBuffer *readBuffer() const;
    void SetState(TDataSetState state);
    // Fetches the buffer at the cursor again (after the cursor moved underneath).
    void resyncActive();
    // Drops the active record (the store was emptied).
    void clearActive();
    // Sends the data-set-changed notice that views and grids follow.
    void notifyDataSetChanged() { DataEvent(TDataEvent::deDataSetChange); }
    // Field value comparison used by Locate and Lookup.
    static bool keyValueMatches(const TField *field, const QVariant &stored, const QVariant &key,
                                TLocateOptions options);
    // Splits key values (one value or a list) over key fields; raises on a mismatch.
    static QVariantList keyValueList(int fieldCount, const QVariant &keyValues);
    // The first row whose key fields match (a generic scan), with its buffer; -1 when none.
    int findRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options, TRecordBuffer &found);
    void invalidateViewCache() const { m_viewCacheRow = -1; }

private:
    friend class TField;
    friend class TDataSource;
    void openCursor();
    void closeCursor();
    void createFields();
    void bindFields();
    void unbindFields();
    void beginInsertAppend(bool append);
    void moveToEnd(bool last);
    TGetResult fetch(TRecordBuffer &buffer, TGetMode mode);
    // An empty buffer for the next fetch, holding the room of a record
    // fetched before; and the record a fetch replaced, kept for its room
    // (scrolling row by row then fills records without allocating).
    TRecordBuffer spareBuffer();
    void makeActive(TRecordBuffer &&fetched);
    template <typename Fn> void checkOperation(const TDataSetErrorEvent &handler, Fn &&fn);
    void addField(TField *field);
    void removeField(TField *field);
    void fieldLayoutChanged();
    const TRecordBuffer *viewBuffer(int row) const;
    void addDataSource(TDataSource *source);
    void removeDataSource(TDataSource *source);
    void fire(const TDataSetNotifyEvent &event) { if (event) event(this); }

    TDataSetState m_state = TDataSetState::dsInactive;
    TFieldDefs m_fieldDefs;
    QList<TField *> m_fields;
    QList<TDataSource *> m_dataSources;
    TRecordBuffer m_active;
    TRecordBuffer m_old;        // the record as it was when editing began
    TRecordBuffer m_spare;      // room for the next fetch (see spareBuffer)
    bool m_hasOld = false;
    TRecordBuffer m_beforeInsert; // the current record when an insert began
    bool m_hadBeforeInsert = false;
    TRecordBuffer *m_tempBuffer = nullptr; // calc-fields, filter and similar states
    bool m_hasRecord = false;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_appending = false;
    int m_insertRow = 0;
    bool m_filtered = false;
    bool m_autoCalcFields = true;
    bool m_defaultFields = false;
    int m_disableCount = 0;
    TDataSetState m_disabledState = TDataSetState::dsInactive;
    bool m_pendingChange = false;
    int m_slotCount = 0;
    int m_dataSlotCount = 0;
    int m_calcFieldCount = 0;
    int m_tag = 0;
    mutable int m_viewCacheRow = -1;
    mutable TRecordBuffer m_viewCache;
    mutable const TRecordBuffer *m_viewRead = nullptr;
};

template <typename Fn>
void TDataSet::withTempState(TDataSetState state, TRecordBuffer *buffer, Fn &&fn)
{
    TDataSetState saved = m_state;
    TRecordBuffer *savedBuffer = m_tempBuffer;
    m_state = state;
    m_tempBuffer = buffer;
    try {
        fn();
    } catch (...) {
        m_state = saved;
        m_tempBuffer = savedBuffer;
        throw;
    }
    m_state = saved;
    m_tempBuffer = savedBuffer;
}

} // namespace qz
