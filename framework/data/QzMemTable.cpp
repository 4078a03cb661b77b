/*
 * Keeps a dataset's records in memory in a store that several tables can share, and gives each
 * table its own orders over them. An index is a list of pointers into that store, and the cursor
 * is a position in the current index: -1 stands before the first record, count() after the last.
 * Reading copies a stored record into a buffer along with its identifier, and posting uses that
 * identifier to find the record again. Since attached tables share the store, a post, delete or
 * clear in one table also updates the others' indexes, and entries must leave the indexes before
 * their record is freed. Opening runs InternalOpen, then DoAfterOpen, which builds the indexes
 * before it loads the persistent file.
 */
#include "framework/data/QzMemTable.h"

#include "framework/data/QzIndex.h"
#include "framework/data/QzMemTablePrivate.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace qz {

namespace {

// The highest identifier a post hands out when no freed one can be reused. It is 48 below the
// largest 32-bit int, so converting the counter to int cannot overflow.
const int CounterLimit = 0x7FFFFFCF;

// Packs eight bytes, the position first and the identifier from byte 4 on, both little-endian.
// Position 3 with identifier 7 gives 03 00 00 00 07 00 00 00.
TBookmark makeBookmark(int position, int id)
{
    TBookmark b(8, Qt::Uninitialized);
    qToLittleEndian<qint32>(position, b.data());
    qToLittleEndian<qint32>(id, b.data() + 4);
    return b;
}

// On a wrong length the outputs stay untouched, so callers keep the defaults they set beforehand.
bool readBookmark(const TBookmark &b, int *position, int *id)
{
    if (b.size() != 8)
        return false;
    *position = qFromLittleEndian<qint32>(b.constData());
    *id = qFromLittleEndian<qint32>(b.constData() + 4);
    return true;
}

} // namespace

// ----------------------------------------------------------------- lifetime

TQZCustomMemTable::TQZCustomMemTable(QObject *owner)
    : TDataSet(owner), m_store(std::make_shared<TQZRecordStore>()),
      m_masterLink(std::make_unique<TQzMasterLink>(this))
{
    // The row-order index sits at the front of the list from construction on, and CreateTable
    // keeps it there, so there is a current index to fall back on.
    m_indexes.push_back(std::make_unique<TQzIndex>(this));
    m_current = m_indexes.front().get();
}

// Closing happens here because virtual calls made from the base destructor would no longer reach
// this class's overrides, which save the file and free the records. Exceptions are caught because
// one leaving a destructor would end the program.
TQZCustomMemTable::~TQZCustomMemTable()
{
    try {
        Close();
    } catch (const EDatabaseError &e) {
        // A persistent file that cannot be written as the table goes: no
        // caller is left to hear the error, and the records die with the
        // table, so the user is told here rather than losing them silently.
        error(QString(), QStringLiteral("%1\n%2的数据没有保存。").arg(e.message(), m_persistentFile));
    } catch (...) {
        error(QString(), QStringLiteral("%1的数据没有保存。").arg(m_persistentFile));
    }
    m_masterLink->setDataSource(nullptr);
    for (TQZCustomMemTable *t : std::as_const(m_attachedTables)) {
        // They stand alone from now on, each with a store of its own.
        t->m_attachedTo = nullptr;
        // The entries point at records of the old store, so they go before the store is exchanged.
        // The argument makes a browsing table show itself empty at once.
        t->dropIndexEntries(true);
        t->m_store = std::make_shared<TQZRecordStore>();
    }
    // Otherwise the owner would keep a dangling pointer in the list that group() and clearStore()
    // walk.
    if (m_attachedTo)
        m_attachedTo->m_attachedTables.removeAll(this);
}

TQzMemTable::~TQzMemTable() = default;

QObject *TQzMemTable::masterSourceObject() const
{
    return MasterSource();
}

void TQzMemTable::setMasterSourceObject(QObject *o)
{
    // An object of another class casts to null, so the master source is then set to null.
    setMasterSource(qobject_cast<TDataSource *>(o));
}

// Lists the tables whose indexes a post or delete has to keep up. The owner comes first, open or
// not. Closed attached tables are left out: closing cleared their entries, and DoAfterOpen calls
// UpdateIndexes when they open again.
QList<TQZCustomMemTable *> TQZCustomMemTable::group()
{
    TQZCustomMemTable *o = owner();
    if (o->m_attachedTables.isEmpty()) {
        // The common case: a table on its own (kept in one list, no allocation per post).
        if (m_selfGroup.isEmpty())
            m_selfGroup.append(this);
        return m_selfGroup;
    }
    QList<TQZCustomMemTable *> g{o};
    for (TQZCustomMemTable *t : std::as_const(o->m_attachedTables))
        if (t->Active())
            g.append(t);
    return g;
}

void TQZCustomMemTable::invalidRecord(qint64 number)
{
    throw EMemTableError(QStringLiteral("Invalid record %1").arg(number));
}

// -------------------------------------------------------- open and close

void TQZCustomMemTable::InternalOpen()
{
    // An attached table takes the field definitions of the table it is attached to, because both
    // read the same rows of values. If that table is closed and has no definitions yet, they are
    // first made from its fields.
    if (m_attachedTo) {
        if (!m_attachedTo->Active() && m_attachedTo->FieldDefs().isEmpty())
            m_attachedTo->InitFieldDefsFromFields();
        FieldDefs() = m_attachedTo->FieldDefs();
    } else if (!Fields().isEmpty()) {
        InitFieldDefsFromFields();
    }
    for (const TFieldDef &d : FieldDefs()) {
        int t = int(d.DataType);
        if (t < 1 || t > 27 || t == 22)
            throw EMemTableError(QStringLiteral("Fielddef %1 (%2) Datatype %3 not supported.)")
                                     .arg(d.Name, d.DisplayName()).arg(t));
    }
    m_pos = -1;
    m_keyBuffer = TRecordBuffer();
    // This must exist before DoAfterOpen rebuilds the indexes, since entries sorted under one text
    // order cannot be searched by halving under another.
    m_textOrder = std::make_shared<const TQzTextOrder>(QLocale());
    invalidateVisible();
}

// Null means comparison by code units, which is how TQzIndex::compareValues() reads a missing
// order. It is also the answer before the first open.
const TQzTextOrder *TQZCustomMemTable::textOrder() const
{
    return m_textOrder && !m_textOrder->isPlain() ? m_textOrder.get() : nullptr;
}

void TQZCustomMemTable::DoAfterOpen()
{
    m_autoIncSlot = -1;
    // The field number serves as the slot in a row of values. With several auto-increment data
    // fields the last one found is used.
    for (TField *f : Fields())
        if (f->DataType() == TFieldType::ftAutoInc && f->FieldKind() == TFieldKind::fkData)
            m_autoIncSlot = f->FieldNo();
    m_keyBuffer.values = QVector<QVariant>(BufferSlotCount());
    rebuildIndexObjects();
    // Field names take precedence: a stored index name is applied only when there are none. The
    // stored text is emptied before it is handed back to its setter.
    if (!m_indexFieldNames.isEmpty()) {
        QString names = m_indexFieldNames;
        m_indexFieldNames.clear();
        setIndexFieldNames(names);
    } else if (!m_indexName.isEmpty()) {
        QString name = m_indexName;
        m_indexName.clear();
        setIndexName(name);
    }
    // An attached table may find records already in the shared store, so its indexes are filled
    // now. A table of its own with an empty store has nothing to index.
    if (m_attachedTo || m_store->live > 0)
        UpdateIndexes();
    applyCurrentKeyFields();
    // A missing file is no error, so a persistent table can be opened before it has ever been
    // saved. The format chosen here matches the one DoBeforeClose writes.
    if (m_persistent && !m_persistentFile.isEmpty() && QFile::exists(m_persistentFile)) {
        if (m_persistentSaveFormat == TQzMemTablePersistentSaveFormat::mtsfBinary)
            LoadFromBinaryFile(m_persistentFile);
        else
            LoadFromFile(m_persistentFile);
    }
    resyncActive();
    // The table starts on its first record, wherever loading left the cursor.
    if (!HasActiveRecord() || RecNo() != 1)
        First();
    TDataSet::DoAfterOpen();
}

// The save has to come before InternalClose, which clears the store of an unattached table. An
// error while saving passes on to whoever closes the table.
void TQZCustomMemTable::DoBeforeClose()
{
    TDataSet::DoBeforeClose();
    if (m_persistent && !m_persistentFile.isEmpty()) {
        if (m_persistentSaveFormat == TQzMemTablePersistentSaveFormat::mtsfBinary)
            SaveToBinaryFile(m_persistentFile, m_persistentSaveOptions);
        else
            SaveToFile(m_persistentFile, m_persistentSaveOptions);
    }
}

void TQZCustomMemTable::InternalClose()
{
    // An attached table leaves the shared records to its owner and drops just its own entries.
    // When the owner closes, clearStore() empties the attached tables as well.
    if (!m_attachedTo)
        clearStore();
    for (auto &idx : m_indexes)
        idx->clear();
    m_pos = -1;
    m_masterValuesSet = false;
    invalidateVisible();
}

void TQZCustomMemTable::clearStore()
{
    // Every table that shares the records (open or closed, the owner too when
    // an attached table empties them) forgets its entries first, so none is
    // left pointing at a freed record.
    TQZCustomMemTable *o = owner();
    // The calling table is not told to show itself empty, as it handles its own display;
    // EmptyTable, for one, calls First() afterwards.
    o->dropIndexEntries(o != this);
    for (TQZCustomMemTable *t : std::as_const(o->m_attachedTables))
        t->dropIndexEntries(t != this);
    m_store->clear();
    // InternalInitRecord raises the counter before using it, so the next new record gets 1.
    o->m_autoIncValue = 0;
}

void TQZCustomMemTable::dropIndexEntries(bool showEmpty)
{
    for (auto &idx : m_indexes) {
        idx->clear();
        // An empty list is trivially in order. Left unsorted, the index would be passed over by
        // later posts and by uniqueCheck().
        idx->setSorted(true);
    }
    m_pos = -1;
    invalidateVisible();
    // A browsing table shows the emptied store at once; one being edited
    // keeps its buffer (a post of an edit then finds no record and fails).
    if (showEmpty && Active() && State() == TDataSetState::dsBrowse) {
        clearActive();
        notifyDataSetChanged();
    }
}

// Takes back the records whose serial is above the given one: with 40, those numbered 41 and 42 go
// and 40 stays. Identifiers would not do for this, because a freed identifier is given to a later
// record.
void TQZCustomMemTable::discardRecordsAfter(quint64 serial)
{
    TQZRecordStore &store = *m_store;
    auto isNew = [serial](const TQZRecord *r) { return r->serial > serial; };
    bool any = false;
    // Deleted records leave null holes in the store's list.
    for (const TQZRecord *r : store.records)
        if (r && isNew(r))
            any = true;
    if (!any)
        return;
    // The full list of attached tables is used instead of group(), so that a closed table cannot
    // keep an entry for a freed record.
    TQZCustomMemTable *o = owner();
    QList<TQZCustomMemTable *> sharing{o};
    sharing += o->m_attachedTables;
    for (TQZCustomMemTable *t : std::as_const(sharing)) {
        // This runs before the records are deleted, because the test reads the serial through the
        // entry's pointer.
        for (auto &idx : t->m_indexes)
            idx->removeIf(isNew);
        t->m_pos = qBound(-1, t->m_pos, t->m_current->count());
        t->invalidateVisible();
    }
    for (size_t id = 0; id < store.records.size(); ++id) {
        TQZRecord *r = store.records[id];
        if (r && isNew(r)) {
            // The hole keeps the other records at their identifiers, which are their positions in
            // this list, and the freed identifier becomes available to a later post.
            store.records[id] = nullptr;
            store.freeIds.push_back(int(id));
            --store.live;
            delete r;
        }
    }
}

void TQZCustomMemTable::CopyStructure(const TDataSet *source, int options)
{
    Q_UNUSED(options);
    CheckInactive();
    if (!source)
        return;
    TFieldDefs defs = source->FieldDefs();
    // A closed source that has fields is described by them rather than by its definitions. Only
    // data fields count, so calculated and lookup fields are not copied.
    if (!source->Active() && !source->Fields().isEmpty()) {
        defs.Clear();
        for (TField *f : source->Fields())
            if (f->FieldKind() == TFieldKind::fkData)
                defs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    // Types that InternalOpen would refuse are dropped here. Going backwards keeps a deletion from
    // shifting definitions not yet looked at.
    for (int i = defs.Count() - 1; i >= 0; --i) {
        const int t = int(defs[i].DataType);
        if (t < 1 || t > 27 || t == int(TFieldType::ftCursor))
            defs.Delete(i);
    }
    // The existing fields belong to the old structure. CreateTable can build new ones from the
    // definitions assigned below.
    const QList<TField *> own = Fields();
    qDeleteAll(own);
    FieldDefs() = defs;
}

void TQZCustomMemTable::CreateTable()
{
    CheckInactive();
    // Existing definitions win; they are derived from the data fields only when there are none.
    if (FieldDefs().isEmpty()) {
        for (TField *f : Fields())
            if (f->FieldKind() == TFieldKind::fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    // These two types are replaced before the fields are created, so definitions and fields agree
    // on the type.
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        TFieldDef &d = FieldDefs()[i];
        if (d.DataType == TFieldType::ftWideString)
            d.DataType = TFieldType::ftString;
        else if (d.DataType == TFieldType::ftBCD)
            d.DataType = TFieldType::ftCurrency;
    }
    // Everything but the row-order index goes, as the others refer to fields deleted below. The
    // current index may have been one of them, so it is reset at once.
    m_indexes.resize(1);
    m_current = m_indexes.front().get();
    const QList<TField *> old = Fields();
    for (TField *f : old)
        delete f;
    for (const TFieldDef &d : FieldDefs()) {
        TField *f = TField::create(d.DataType, this);
        f->setFieldName(d.Name);
        // A text field receives its size even when that is zero; other types keep their own
        // default unless a size is given.
        if (d.Size > 0 || isStringType(d.DataType))
            f->setSize(d.Size);
        f->setRequired(d.Required);
        f->setDataSet(this);
    }
    m_recalcOnIndex = false;
}

void TQZCustomMemTable::EmptyTable()
{
    // Both ways out, normal and by exception, call EnableControls() to balance this.
    DisableControls();
    try {
        // A pending edit or insert is given up first, since the record behind it is about to be
        // freed.
        if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
            Cancel();
        if (Active()) {
            clearStore();
            m_pos = -1;
            First();
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

// ------------------------------------------------------------------ cursor

TQZRecord *TQZCustomMemTable::recordAt(int pos) const
{
    // The two resting places of the cursor, -1 and count(), fall outside the range and give null,
    // so callers must test the result.
    if (pos < 0 || pos >= m_current->count())
        return nullptr;
    TQZRecord *r = m_current->at(pos);
    checkRecord(r, pos + 1);
    return r;
}

void TQZCustomMemTable::InternalFirst()
{
    m_pos = -1;
    invalidateVisible();
}

void TQZCustomMemTable::InternalLast()
{
    m_pos = m_current->count();
    invalidateVisible();
}

// Moves the cursor as the mode asks and fills the buffer from the record it reaches. Under a
// filter it steps through the visible list, which holds ascending positions in the current index
// and can therefore be searched by halving.
TGetResult TQZCustomMemTable::GetRecord(TRecordBuffer &buffer, TGetMode mode, bool)
{
    const int n = m_current->count();
    // Another table sharing the store may have shortened the list since the last call.
    m_pos = qBound(-1, m_pos, n);
    if (filterActive()) {
        ensureVisible();
        switch (mode) {
        case TGetMode::gmCurrent:
            if (m_pos < 0 || m_pos >= n)
                return m_pos < 0 ? TGetResult::grBOF : TGetResult::grEOF;
            // The position is within the list but the filter hides its record, which is an error
            // and not an end of the data.
            if (visibleIndexOf(m_pos) < 0)
                return TGetResult::grError;
            break;
        case TGetMode::gmNext: {
            // First visible entry after the position.
            int lo = 0, hi = visibleCount();
            // With visible positions 2, 5, 9 and the cursor on 5, the first middle is entry 1,
            // which is not after 5, so lo becomes 2; entry 2 holds 9, and the cursor goes there.
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (visibleAt(mid) <= m_pos)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo >= visibleCount()) {
                // Parking the cursor past the end lets a following gmPrior find the last visible
                // record.
                m_pos = n;
                return TGetResult::grEOF;
            }
            m_pos = visibleAt(lo);
            break;
        }
        case TGetMode::gmPrior: {
            // Here lo ends as the number of visible positions before the cursor. With 2, 5, 9 and
            // the cursor on 5 it ends at 1, so the prior record is entry 0, at position 2.
            int lo = 0, hi = visibleCount();
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (visibleAt(mid) < m_pos)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo == 0) {
                m_pos = -1;
                return TGetResult::grBOF;
            }
            m_pos = visibleAt(lo - 1);
            break;
        }
        }
    } else {
        // The cursor stops at -1 and n, so repeated steps at an end do not drift and one step back
        // returns to a record.
        if (mode == TGetMode::gmNext && m_pos < n)
            ++m_pos;
        else if (mode == TGetMode::gmPrior && m_pos >= 0)
            --m_pos;
        if (m_pos >= n)
            return TGetResult::grEOF;
        if (m_pos < 0)
            return TGetResult::grBOF;
    }
    fillBuffer(buffer, recordAt(m_pos), m_pos);
    return TGetResult::grOK;
}

// The identifier is the index into the store's list. Null comes back for -1, an identifier out of
// range or a deleted record. A reused identifier yields the newer record, so InternalPost compares
// the serial too.
TQZRecord *TQZCustomMemTable::storedRecord(qint64 id) const
{
    const auto &recs = m_store->records;
    return id >= 0 && id < qint64(recs.size()) ? recs[size_t(id)] : nullptr;
}

void TQZCustomMemTable::fillBuffer(TRecordBuffer &buffer, const TQZRecord *record, int pos) const
{
    // QVector shares its data until one side is written, so the copy is cheap and edits in the
    // buffer leave the stored record alone until it is posted.
    buffer.values = record->values;
    if (buffer.values.size() < BufferSlotCount())
        buffer.values.resize(BufferSlotCount());
    buffer.recNo = pos + 1;
    buffer.id = record->id;
}

// Tries the last known position first, which costs one pointer comparison, and searches the
// current index when the record has moved.
int TQZCustomMemTable::findPosition(const TQZRecord *record, int hint) const
{
    if (!record)
        return -1;
    if (hint >= 0 && hint < m_current->count() && m_current->at(hint) == record)
        return hint;
    return m_current->findRecord(record);
}

void TQZCustomMemTable::InternalSetToRecord(const TRecordBuffer &buffer)
{
    TQZRecord *record = storedRecord(buffer.id);
    // The record is gone, so the cursor takes the place it had, limited to the list as it is now.
    // A record number of 4 gives position 3.
    if (!record) {
        m_pos = qBound(-1, buffer.recNo - 1, m_current->count());
        return;
    }
    int p = findPosition(record, buffer.recNo - 1);
    if (p >= 0)
        m_pos = p;
}

int TQZCustomMemTable::currentRecordId() const
{
    // A record being inserted has no identifier in the store until it is posted.
    return HasActiveRecord() && State() != TDataSetState::dsInsert ? int(ActiveBuffer().id) : -1;
}

int TQZCustomMemTable::GetRecordCount() const
{
    if (filterActive()) {
        ensureVisible();
        return visibleCount();
    }
    return m_current->count();
}

int TQZCustomMemTable::GetRecNo() const
{
    if (State() == TDataSetState::dsInsert)
        return -1;
    return HasActiveRecord() ? ActiveBuffer().recNo : -1;
}

// The number counts positions in the current index, filter or not. A number out of range or equal
// to the present one is ignored, without scroll events.
void TQZCustomMemTable::SetRecNo(int value)
{
    if (value < 1 || value > m_current->count() || value == GetRecNo())
        return;
    DoBeforeScroll();
    m_pos = value - 1;
    Resync();
    DoAfterScroll();
}

// A row counts visible records, while the cursor counts entries of the index. With visible
// positions 2, 5 and 9, position 5 is row 1; SetCurrentRow converts the other way.
int TQZCustomMemTable::CurrentRow() const
{
    if (!filterActive())
        return m_pos;
    ensureVisible();
    return visibleIndexOf(m_pos);
}

void TQZCustomMemTable::SetCurrentRow(int row)
{
    if (filterActive()) {
        ensureVisible();
        if (row >= 0 && row < visibleCount())
            m_pos = visibleAt(row);
        return;
    }
    m_pos = row;
}

// Reads a row without moving the cursor. It returns false for a row outside the list and then
// leaves the buffer as it was.
bool TQZCustomMemTable::GetRowRecord(int row, TRecordBuffer &buffer) const
{
    int pos = row;
    if (filterActive()) {
        ensureVisible();
        if (row < 0 || row >= visibleCount())
            return false;
        pos = visibleAt(row);
    }
    TQZRecord *r = recordAt(pos);
    if (!r)
        return false;
    fillBuffer(buffer, r, pos);
    return true;
}

void TQZCustomMemTable::InternalRefresh()
{
    invalidateVisible();
}

// ---------------------------------------------------------------- bookmarks

TBookmark TQZCustomMemTable::BookmarkOf(const TRecordBuffer &buffer) const
{
    // The position keeps the old meaning; the record identifier keeps the
    // bookmark on its record when others are inserted or deleted before it.
    return makeBookmark(buffer.recNo, int(buffer.id));
}

void TQZCustomMemTable::InternalGotoBookmark(const TBookmark &bookmark)
{
    int position = -200, id = -1;
    if (!readBookmark(bookmark, &position, &id))
        throw EMemTableError(QStringLiteral("Bookmark %1 not found.").arg(-200));
    if (TQZRecord *record = storedRecord(id)) {
        // The stored position is just a hint. If a bookmark says position 4 and two records were
        // since inserted before its record, index 3 no longer matches and the search finds the
        // record at index 5.
        int p = findPosition(record, position - 1);
        if (p >= 0) {
            m_pos = p;
            return;
        }
    }
    throw EMemTableError(QStringLiteral("Bookmark %1 not found.").arg(position));
}

bool TQZCustomMemTable::BookmarkValid(const TBookmark &bookmark) const
{
    int position = 0, id = -1;
    if (!readBookmark(bookmark, &position, &id))
        return false;
    TQZRecord *record = storedRecord(id);
    // Being stored is not enough: InternalGotoBookmark also needs an entry in the current index.
    return record && m_current->findRecord(record) >= 0;
}

int TQZCustomMemTable::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    int pa = 0, pb = 0, ia = -1, ib = -1;
    bool ha = readBookmark(a, &pa, &ia), hb = readBookmark(b, &pb, &ib);
    // A readable bookmark sorts before an unreadable one, and two unreadable ones count as equal.
    if (!ha || !hb)
        return ha ? -1 : (hb ? 1 : 0);
    // Compares where the records stand now, not where they stood when the bookmarks were taken.
    // The recorded position is used when a record can no longer be found.
    auto current = [&](int id, int pos) {
        if (TQZRecord *record = storedRecord(id)) {
            int p = findPosition(record, pos - 1);
            if (p >= 0)
                return p + 1;
        }
        return pos;
    };
    int d = current(ia, pa) - current(ib, pb);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

QByteArray TQZCustomMemTable::BookmarkIdentity(const TBookmark &bookmark) const
{
    // The record identifier; the position in front of it changes.
    int position = 0, id = -1;
    if (!readBookmark(bookmark, &position, &id))
        return bookmark;
    return bookmark.mid(4);
}

// ------------------------------------------------------------------ editing

void TQZCustomMemTable::InternalInitRecord(TRecordBuffer &buffer)
{
    TDataSet::InternalInitRecord(buffer);
    // The counter belongs to the owner, so tables sharing the records draw from one sequence. The
    // number is taken when the buffer is set up, not at the post.
    if (m_autoIncSlot >= 0)
        buffer.values[m_autoIncSlot] = int(++owner()->m_autoIncValue);
}

void TQZCustomMemTable::InternalEdit()
{
    const TQZRecord *record = storedRecord(ActiveBuffer().id);
    // InternalPost compares this serial to tell the record under edit from a later one that was
    // given the same identifier.
    m_editSerial = record ? record->serial : 0;
}

void TQZCustomMemTable::SetFieldData(TField *field, const QVariant &value)
{
    if (!isFieldWriteState(State()))
        throw EDatabaseError(QStringLiteral("Dataset is not in edit mode."));
    // Calculation and loading must be able to fill read-only fields, so they pass this check.
    if (!isCalcState(State()) && !IsLoading() && (m_readOnly || field->ReadOnly()))
        throw EDatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
    validateAndStore(field, value);
}

// Throws when the values would repeat a key of a unique index. `self` is the record being edited,
// whose own entry does not count, or null for a new record. It runs before the store is changed,
// so a refusal leaves the records as they were.
void TQZCustomMemTable::uniqueCheck(const QVector<QVariant> &values, const TQZRecord *self, bool attachedToo)
{
    QList<TQZCustomMemTable *> tables{this};
    if (attachedToo)
        tables = group();
    for (TQZCustomMemTable *t : std::as_const(tables)) {
        if (!t->m_enableIndexes)
            continue;
        for (auto &idx : t->m_indexes) {
            // An index that is not kept in order cannot be searched by halving, so it takes no
            // part in the check.
            if (!idx->isUnique() || idx->isNonMaintained() || !idx->isSorted())
                continue;
            int p = idx->search(values, idx->flags(), false);
            if (p >= 0 && idx->at(p) != self) {
                // Several equal entries: the edited record may be one of them.
                bool other = true;
                if (self) {
                    other = false;
                    // Equal entries lie next to each other, so walking both ways from the hit
                    // covers them. With equal entries at 4 to 6 and a hit at 5, this loop sees 5
                    // and 6 and the next one sees 4.
                    for (int i = p; i < idx->count() && idx->compare(values, idx->at(i)->values, idx->flags()) == 0; ++i)
                        if (idx->at(i) != self)
                            other = true;
                    for (int i = p - 1; i >= 0 && idx->compare(values, idx->at(i)->values, idx->flags()) == 0; --i)
                        if (idx->at(i) != self)
                            other = true;
                }
                if (other)
                    throw EMemTableError(QStringLiteral("Duplicate index value. Operation aborted."));
            }
        }
    }
}

void TQZCustomMemTable::InternalPost()
{
    QVector<QVariant> values = ActiveBuffer().values;
    if (values.size() < BufferSlotCount())
        values.resize(BufferSlotCount());
    TQZRecordStore &store = *m_store;
    const QList<TQZCustomMemTable *> tables = group();

    if (State() == TDataSetState::dsEdit) {
        // The record being edited may have gone meanwhile through a table
        // sharing the store, and its identifier been given to a new record:
        // the edit then has nothing to land on.
        TQZRecord *edited = storedRecord(ActiveBuffer().id);
        if (!edited || edited->serial != m_editSerial)
            throw EMemTableError(QStringLiteral("Could'nt perform operation since key fields changed."));
        int p = findPosition(edited, m_pos);
        TQZRecord *target = recordAt(p);
        if (!target)
            throw EMemTableError(QStringLiteral("Could'nt perform operation since key fields changed."));
        uniqueCheck(values, target, true);
        // Find every entry first, so a missing one changes nothing.
        struct Place { TQzIndex *index; int pos; };
        std::vector<Place> places;
        for (TQZCustomMemTable *t : tables) {
            for (auto &idx : t->m_indexes) {
                if (idx->isRowOrder() || idx->isNonMaintained() || !t->m_enableIndexes || !idx->isSorted()) {
                    // The edit may change the key, and this index will not move the entry, so its
                    // order can no longer be relied on. Row order does not depend on values and
                    // needs no change.
                    if (!idx->isRowOrder())
                        idx->setSorted(false);
                    continue;
                }
                int at = (t == this && idx.get() == m_current) ? findPosition(target, m_pos) : idx->findRecord(target);
                if (at < 0)
                    throw EMemTableError(QStringLiteral("Could'nt perform operation since key fields changed."));
                places.push_back({idx.get(), at});
            }
        }
        // Old entries leave before the values change and return afterwards, since finding the new
        // place needs a list whose other entries are in order. The places lie in different
        // indexes, so erasing one does not shift another.
        for (const Place &pl : places)
            pl.index->eraseAt(pl.pos);
        target->values = values;
        target->recNo = ActiveBuffer().recNo;
        for (const Place &pl : places)
            pl.index->insertRecord(target);
        // A changed key may have moved the record, and the cursor follows it.
        m_pos = findPosition(target, m_pos);
    } else {
        // A duplicate key and an exhausted counter are both refused before the store is touched.
        uniqueCheck(values, nullptr, true);
        int id;
        // Freed identifiers are used first, the latest freed before older ones. With records 0 to
        // 4 and number 2 deleted, the next post takes 2 and the one after it 5.
        if (!store.freeIds.empty()) {
            id = store.freeIds.back();
        } else {
            if (store.counter > CounterLimit)
                throw EMemTableError(QStringLiteral("Bookmark counter is out of range. Please close and reopen table."));
            id = int(store.counter);
        }
        auto *rec = new TQZRecord;
        rec->serial = TQZRecordStore::nextSerial();
        rec->values = std::move(values);
        rec->recNo = ActiveBuffer().recNo;
        rec->id = id;
        if (!store.freeIds.empty()) {
            store.freeIds.pop_back();
            store.records[size_t(id)] = rec;
        } else {
            // The counter must equal the length of the list here, so that the new record lands at
            // the index that is its identifier.
            store.records.push_back(rec);
            ++store.counter;
        }
        ++store.live;
        // An insert goes before the cursor's record and an append to the end. This matters only
        // when row order is current; a sorted index places the record by its key.
        int insertAt = Appending() ? -1 : qBound(0, m_pos, m_current->count());
        for (TQZCustomMemTable *t : tables) {
            for (auto &idx : t->m_indexes) {
                if (idx->isNonMaintained() || !t->m_enableIndexes || !idx->isSorted()) {
                    if (!idx->isRowOrder() || !t->m_enableIndexes)
                        idx->setSorted(false);
                    continue;
                }
                if (idx->isRowOrder())
                    idx->insertRecord(rec, (t == this && idx.get() == m_current) ? insertAt : -1);
                else
                    idx->insertRecord(rec);
            }
        }
        // An unsorted current index did not receive the record, so the cursor goes past the end
        // instead.
        int p = m_current->isSorted() ? findPosition(rec, insertAt) : -1;
        m_pos = p >= 0 ? p : m_current->count();
    }
    // Visible lists hold positions, and those may have shifted or changed their match with the
    // filter.
    for (TQZCustomMemTable *t : tables)
        t->invalidateVisible();
}

void TQZCustomMemTable::InternalDelete()
{
    TQZRecord *rec = recordAt(m_pos);
    if (!rec)
        throw EMemTableError(QStringLiteral("Invalid record %1").arg(m_pos + 1));
    for (TQZCustomMemTable *t : group()) {
        for (auto &idx : t->m_indexes) {
            // An index that has entries but not this one is out of step with the store and is
            // marked unsorted.
            if (!idx->removeRecord(rec) && idx->count() > 0 && !idx->isRowOrder())
                idx->setSorted(false);
        }
        t->invalidateVisible();
    }
    // group() skips closed tables, yet an entry left in one would point at the freed record.
    for (TQZCustomMemTable *t : std::as_const(owner()->m_attachedTables)) // closed ones too
        if (!t->Active())
            for (auto &idx : t->m_indexes)
                idx->removeRecord(rec);
    m_store->records[size_t(rec->id)] = nullptr;
    m_store->freeIds.push_back(rec->id);
    --m_store->live;
    delete rec;
    // The cursor now stands on the record that followed the deleted one. After deleting the last
    // of five, position 4 equals the new count, which is past the end.
    m_pos = qMin(m_pos, m_current->count());
}

// Shows a post or delete in the other open tables that share the records. Tables being edited are
// passed over, so their buffers are not replaced.
void TQZCustomMemTable::refreshAfterChange()
{
    TQZCustomMemTable *o = owner();
    if (!m_attachedAutoRefresh || (o == this && m_attachedTables.isEmpty()))
        return;
    QList<TQZCustomMemTable *> others;
    if (o != this)
        others.append(o);
    for (TQZCustomMemTable *t : std::as_const(o->m_attachedTables))
        if (t != this && t->Active())
            others.append(t);
    for (TQZCustomMemTable *t : std::as_const(others))
        if (t->Active() && t->State() == TDataSetState::dsBrowse)
            t->resyncActive();
}

void TQZCustomMemTable::DoAfterPost()
{
    refreshAfterChange();
    TDataSet::DoAfterPost();
}

void TQZCustomMemTable::DoAfterDelete()
{
    refreshAfterChange();
    TDataSet::DoAfterDelete();
}

void TQZCustomMemTable::DoOnNewRecord()
{
    // A new detail record starts with the key values of its master, paired in order until the
    // shorter list ends. This precedes the inherited call, so its handling already sees them.
    if (masterActive() && m_masterLink->Active()) {
        const QList<TField *> masters = m_masterLink->DataSet()->GetFieldList(m_masterFields);
        for (int i = 0; i < masters.size() && i < m_currentKeyFields.size(); ++i)
            m_currentKeyFields[i]->setAsVariant(masters[i]->AsVariant());
    }
    TDataSet::DoOnNewRecord();
}

// -------------------------------------------------------------------- blobs

namespace {

// Bytes passed through a compress or decompress hook (unchanged without one).
QByteArray throughHook(QByteArray bytes, const TSWOnCompress &hook)
{
    if (!hook)
        return bytes;
    // The input buffer works on this function's own copy, so the caller's bytes stay unchanged
    // whatever the hook does.
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    hook(&in, &out);
    return out.data();
}

} // namespace

std::unique_ptr<TQZBlobStream> TQZCustomMemTable::CreateBlobStream(TField *field, TBlobStreamMode mode)
{
    return std::make_unique<TQZBlobStream>(field, mode);
}

TQZBlobStream::TQZBlobStream(TField *field, TBlobStreamMode mode)
    : m_field(field), m_table(qobject_cast<TQZCustomMemTable *>(field ? field->DataSet() : nullptr)), m_mode(mode)
{
    if (!m_table)
        throw EMemTableError(QStringLiteral("Field is not a memory table blob"));
    if (mode != TBlobStreamMode::bmRead) {
        if (!m_table->IsLoading() && (field->ReadOnly() || m_table->ReadOnly()))
            throw EDatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
        if (m_table->State() != TDataSetState::dsEdit && m_table->State() != TDataSetState::dsInsert)
            throw EDatabaseError(QStringLiteral("Dataset is not in edit mode."));
    }
    if (mode == TBlobStreamMode::bmWrite) {
        // A stream opened for writing starts empty and counts as changed at once, so committing it
        // without a single write sets the field to null.
        m_modified = true;
    } else {
        // The value must be loaded before open(), because QBuffer does not accept setData() while
        // it is open.
        setData(throughHook(field->AsBytes(), m_table->OnDecompressBlobStream));
    }
    open(mode == TBlobStreamMode::bmRead ? QIODevice::ReadOnly : QIODevice::ReadWrite);
}

// Stores a value that is still pending, so the field and its table must outlive the stream.
TQZBlobStream::~TQZBlobStream()
{
    if (!m_modified)
        return;
    try {
        commit();
    } catch (...) {
        // A destructor cannot pass the error on; callers that must know call commit().
        qWarning("blob value of field %s was not stored", qPrintable(m_field->FieldName()));
    }
}

qint64 TQZBlobStream::writeData(const char *data, qint64 len)
{
    if (m_mode == TBlobStreamMode::bmWrite)
        m_modified = true;
    return QBuffer::writeData(data, len);
}

void TQZBlobStream::close()
{
    commit(); // a refused value reaches the writer; the stream then stays open
    QBuffer::close();
}

// Stores the buffer's content in the field after the compress hook. After a failed attempt the
// change no longer counts as pending, so a second close() closes the stream without storing it,
// and the destructor does not try again.
void TQZBlobStream::commit()
{
    if (!m_modified)
        return;
    m_modified = false; // one attempt: a failure reaches the caller of commit()
    QByteArray bytes = throughHook(data(), m_table->OnCompressBlobStream);
    // An empty blob reads back as null.
    m_field->setAsVariant(bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

} // namespace qz
