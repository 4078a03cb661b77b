#include "framework/data/QzMemTable.h"

#include "framework/data/QzIndex.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace qz {

// The records shared by a table and the tables attached to it. Slots of
// deleted records are reused, the most recently freed first.
struct TQZRecordStore {
    std::vector<TQZRecord *> records;
    std::vector<int> freeIds;
    qint64 counter = 0;
    int live = 0;

    ~TQZRecordStore() { clear(); }
    void clear()
    {
        for (TQZRecord *r : records)
            delete r;
        records.clear();
        freeIds.clear();
        counter = 0;
        live = 0;
    }
};

// Follows the master data source of a detail table.
class TQzMasterLink : public TDataLink {
public:
    explicit TQzMasterLink(TQZCustomMemTable *t) : table(t) {}
    TQZCustomMemTable *table;

protected:
    void ActiveChanged() override { table->masterChanged(); }
    void DataSetChanged() override { table->masterChanged(); }
    void DataSetScrolled(int) override { table->masterChanged(); }
    void RecordChanged(TField *field) override
    {
        if (!field || table->GetFieldList(table->m_masterFields).contains(field) || masterField(field))
            table->masterChanged();
    }

private:
    bool masterField(TField *field) const
    {
        for (const QString &n : table->m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (n.trimmed().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

namespace {

const int CounterLimit = 0x7FFFFFCF;

TBookmark makeBookmark(int position, int id)
{
    TBookmark b(8, Qt::Uninitialized);
    qToLittleEndian<qint32>(position, b.data());
    qToLittleEndian<qint32>(id, b.data() + 4);
    return b;
}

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
    m_indexes.push_back(std::make_unique<TQzIndex>(this));
    m_current = m_indexes.front().get();
}

TQZCustomMemTable::~TQZCustomMemTable()
{
    try {
        Close();
    } catch (...) {
        // A persistent file that cannot be written on destruction: nothing to report to.
    }
    m_masterLink->setDataSource(nullptr);
    for (TQZCustomMemTable *t : std::as_const(m_attachedTables)) {
        t->m_attachedTo = nullptr; // they keep the (now empty) shared store
        t->dropIndexEntries();
    }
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
    setMasterSource(qobject_cast<TDataSource *>(o));
}

QList<TQZCustomMemTable *> TQZCustomMemTable::group()
{
    TQZCustomMemTable *o = owner();
    QList<TQZCustomMemTable *> g{o};
    for (TQZCustomMemTable *t : std::as_const(o->m_attachedTables))
        if (t->Active())
            g.append(t);
    return g;
}

void TQZCustomMemTable::checkRecord(const TQZRecord *record, qint64 number)
{
    if (!record || record->marker != TQZRecord::Marker)
        throw EMemTableError(QStringLiteral("Invalid record %1").arg(number));
}

// -------------------------------------------------------- open and close

void TQZCustomMemTable::InternalOpen()
{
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
    invalidateVisible();
}

void TQZCustomMemTable::DoAfterOpen()
{
    m_autoIncSlot = -1;
    for (TField *f : Fields())
        if (f->DataType() == TFieldType::ftAutoInc && f->FieldKind() == TFieldKind::fkData)
            m_autoIncSlot = f->FieldNo();
    m_keyBuffer.values = QVector<QVariant>(BufferSlotCount());
    rebuildIndexObjects();
    if (!m_indexFieldNames.isEmpty()) {
        QString names = m_indexFieldNames;
        m_indexFieldNames.clear();
        setIndexFieldNames(names);
    } else if (!m_indexName.isEmpty()) {
        QString name = m_indexName;
        m_indexName.clear();
        setIndexName(name);
    }
    if (m_attachedTo || m_store->live > 0)
        UpdateIndexes();
    applyCurrentKeyFields();
    if (m_persistent && !m_persistentFile.isEmpty() && QFile::exists(m_persistentFile)) {
        if (m_persistentSaveFormat == TQzMemTablePersistentSaveFormat::mtsfBinary)
            LoadFromBinaryFile(m_persistentFile);
        else
            LoadFromFile(m_persistentFile);
    }
    resyncActive();
    if (!HasActiveRecord() || RecNo() != 1)
        First();
    TDataSet::DoAfterOpen();
}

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
    // Every table that shares the records forgets its entries first, so none
    // is left pointing at a freed record.
    for (TQZCustomMemTable *t : group())
        t->dropIndexEntries();
    for (TQZCustomMemTable *t : std::as_const(owner()->m_attachedTables))
        t->dropIndexEntries();
    m_store->clear();
    m_autoIncValue = 0;
}

void TQZCustomMemTable::dropIndexEntries()
{
    for (auto &idx : m_indexes) {
        idx->clear();
        idx->setSorted(true);
    }
    m_pos = -1;
    invalidateVisible();
    if (Active() && this != owner()) {
        clearActive();
        notifyDataSetChanged();
    }
}

void TQZCustomMemTable::CreateTable()
{
    CheckInactive();
    if (FieldDefs().isEmpty()) {
        for (TField *f : Fields())
            if (f->FieldKind() == TFieldKind::fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        TFieldDef &d = FieldDefs()[i];
        if (d.DataType == TFieldType::ftWideString)
            d.DataType = TFieldType::ftString;
        else if (d.DataType == TFieldType::ftBCD)
            d.DataType = TFieldType::ftCurrency;
    }
    m_indexes.resize(1);
    m_current = m_indexes.front().get();
    const QList<TField *> old = Fields();
    for (TField *f : old)
        delete f;
    for (const TFieldDef &d : FieldDefs()) {
        TField *f = TField::create(d.DataType, this);
        f->setFieldName(d.Name);
        if (d.Size > 0 || isStringType(d.DataType))
            f->setSize(d.Size);
        f->setRequired(d.Required);
        f->setDataSet(this);
    }
    m_recalcOnIndex = false;
}

void TQZCustomMemTable::EmptyTable()
{
    DisableControls();
    try {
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

TGetResult TQZCustomMemTable::GetRecord(TRecordBuffer &buffer, TGetMode mode, bool)
{
    const int n = m_current->count();
    m_pos = qBound(-1, m_pos, n);
    if (filterActive()) {
        ensureVisible();
        switch (mode) {
        case TGetMode::gmCurrent:
            if (m_pos < 0 || m_pos >= n)
                return m_pos < 0 ? TGetResult::grBOF : TGetResult::grEOF;
            if (visibleIndexOf(m_pos) < 0)
                return TGetResult::grError;
            break;
        case TGetMode::gmNext: {
            // First visible entry after the position.
            int lo = 0, hi = visibleCount();
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (visibleAt(mid) <= m_pos)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo >= visibleCount()) {
                m_pos = n;
                return TGetResult::grEOF;
            }
            m_pos = visibleAt(lo);
            break;
        }
        case TGetMode::gmPrior: {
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
        if (mode == TGetMode::gmNext && m_pos < n)
            ++m_pos;
        else if (mode == TGetMode::gmPrior && m_pos >= 0)
            --m_pos;
        if (m_pos >= n)
            return TGetResult::grEOF;
        if (m_pos < 0)
            return TGetResult::grBOF;
    }
    TQZRecord *r = recordAt(m_pos);
    buffer.values = r->values;
    if (buffer.values.size() < BufferSlotCount())
        buffer.values.resize(BufferSlotCount());
    buffer.recNo = m_pos + 1;
    buffer.id = r->id;
    return TGetResult::grOK;
}

int TQZCustomMemTable::findPosition(const TQZRecord *record, int hint) const
{
    if (hint >= 0 && hint < m_current->count() && m_current->at(hint) == record)
        return hint;
    return m_current->findRecord(record);
}

void TQZCustomMemTable::InternalSetToRecord(const TRecordBuffer &buffer)
{
    const auto &recs = m_store->records;
    if (buffer.id < 0 || buffer.id >= qint64(recs.size()) || !recs[size_t(buffer.id)]) {
        m_pos = qBound(-1, buffer.recNo - 1, m_current->count());
        return;
    }
    int p = findPosition(recs[size_t(buffer.id)], buffer.recNo - 1);
    if (p >= 0)
        m_pos = p;
}

int TQZCustomMemTable::currentRecordId() const
{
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

void TQZCustomMemTable::SetRecNo(int value)
{
    if (value < 1 || value > m_current->count() || value == GetRecNo())
        return;
    DoBeforeScroll();
    m_pos = value - 1;
    Resync();
    DoAfterScroll();
}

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
    buffer.values = r->values;
    if (buffer.values.size() < BufferSlotCount())
        buffer.values.resize(BufferSlotCount());
    buffer.recNo = pos + 1;
    buffer.id = r->id;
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
    const auto &recs = m_store->records;
    if (id >= 0 && id < int(recs.size()) && recs[size_t(id)]) {
        int p = findPosition(recs[size_t(id)], position - 1);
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
    const auto &recs = m_store->records;
    return id >= 0 && id < int(recs.size()) && recs[size_t(id)] && m_current->findRecord(recs[size_t(id)]) >= 0;
}

int TQZCustomMemTable::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    int pa = 0, pb = 0, ia = -1, ib = -1;
    bool ha = readBookmark(a, &pa, &ia), hb = readBookmark(b, &pb, &ib);
    if (!ha || !hb)
        return ha ? -1 : (hb ? 1 : 0);
    auto current = [&](int id, int pos) {
        const auto &recs = m_store->records;
        if (id >= 0 && id < int(recs.size()) && recs[size_t(id)]) {
            int p = findPosition(recs[size_t(id)], pos - 1);
            if (p >= 0)
                return p + 1;
        }
        return pos;
    };
    int d = current(ia, pa) - current(ib, pb);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// ------------------------------------------------------------------ editing

void TQZCustomMemTable::InternalInitRecord(TRecordBuffer &buffer)
{
    TDataSet::InternalInitRecord(buffer);
    if (m_autoIncSlot >= 0)
        buffer.values[m_autoIncSlot] = int(++owner()->m_autoIncValue);
}

void TQZCustomMemTable::SetFieldData(TField *field, const QVariant &value)
{
    switch (State()) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
        break;
    default:
        throw EDatabaseError(QStringLiteral("Dataset is not in edit mode."));
    }
    bool calcState = State() == TDataSetState::dsCalcFields || State() == TDataSetState::dsFilter
                  || State() == TDataSetState::dsInternalCalc;
    if (!calcState && !IsLoading() && (m_readOnly || field->ReadOnly()))
        throw EDatabaseError(QStringLiteral("Field %1 is read only").arg(field->DisplayName()));
    validateAndStore(field, value);
}

void TQZCustomMemTable::uniqueCheck(const QVector<QVariant> &values, const TQZRecord *self, bool attachedToo)
{
    QList<TQZCustomMemTable *> tables{this};
    if (attachedToo)
        tables = group();
    for (TQZCustomMemTable *t : std::as_const(tables)) {
        if (!t->m_enableIndexes)
            continue;
        for (auto &idx : t->m_indexes) {
            if (!idx->isUnique() || idx->isNonMaintained() || !idx->isSorted())
                continue;
            int p = idx->search(values, idx->flags(), false);
            if (p >= 0 && idx->at(p) != self) {
                // Several equal entries: the edited record may be one of them.
                bool other = true;
                if (self) {
                    other = false;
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
        int p = findPosition(ActiveBuffer().id >= 0 && ActiveBuffer().id < qint64(store.records.size())
                                 ? store.records[size_t(ActiveBuffer().id)] : nullptr, m_pos);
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
        for (const Place &pl : places)
            pl.index->entries().erase(pl.index->entries().begin() + pl.pos);
        target->values = values;
        target->recNo = ActiveBuffer().recNo;
        for (const Place &pl : places)
            pl.index->insertRecord(target);
        m_pos = findPosition(target, m_pos);
    } else {
        uniqueCheck(values, nullptr, true);
        int id;
        if (!store.freeIds.empty()) {
            id = store.freeIds.back();
        } else {
            if (store.counter > CounterLimit)
                throw EMemTableError(QStringLiteral("Bookmark counter is out of range. Please close and reopen table."));
            id = int(store.counter);
        }
        auto *rec = new TQZRecord;
        rec->values = std::move(values);
        rec->recNo = ActiveBuffer().recNo;
        rec->id = id;
        if (!store.freeIds.empty()) {
            store.freeIds.pop_back();
            store.records[size_t(id)] = rec;
        } else {
            store.records.push_back(rec);
            ++store.counter;
        }
        ++store.live;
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
        int p = m_current->isSorted() ? findPosition(rec, insertAt) : -1;
        m_pos = p >= 0 ? p : m_current->count();
    }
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
            if (!idx->removeRecord(rec) && idx->count() > 0 && !idx->isRowOrder())
                idx->setSorted(false);
        }
        t->invalidateVisible();
    }
    for (TQZCustomMemTable *t : std::as_const(owner()->m_attachedTables)) // closed ones too
        if (!t->Active())
            for (auto &idx : t->m_indexes)
                idx->removeRecord(rec);
    m_store->records[size_t(rec->id)] = nullptr;
    m_store->freeIds.push_back(rec->id);
    --m_store->live;
    delete rec;
    m_pos = qMin(m_pos, m_current->count());
}

void TQZCustomMemTable::refreshAfterChange()
{
    if (!m_attachedAutoRefresh)
        return;
    TQZCustomMemTable *o = owner();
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
    if (masterActive() && m_masterLink->Active()) {
        const QList<TField *> masters = m_masterLink->DataSet()->GetFieldList(m_masterFields);
        for (int i = 0; i < masters.size() && i < m_currentKeyFields.size(); ++i)
            m_currentKeyFields[i]->setAsVariant(masters[i]->AsVariant());
    }
    TDataSet::DoOnNewRecord();
}

// ------------------------------------------------------------------ indexes

TQzIndex *TQZCustomMemTable::findIndexByName(const QString &name) const
{
    for (auto &idx : m_indexes)
        if (idx->name().compare(name, Qt::CaseInsensitive) == 0)
            return idx.get();
    return nullptr;
}

void TQZCustomMemTable::rebuildIndexObjects()
{
    QString currentName = m_current->isRowOrder() ? QString() : m_current->name();
    m_indexes.resize(1);
    m_current = m_indexes.front().get();
    m_recalcOnIndex = false;
    for (const TIndexDef &d : m_indexDefs) {
        auto idx = std::make_unique<TQzIndex>(this, d);
        if (idx->hasCalculatedKey())
            m_recalcOnIndex = true;
        idx->setSorted(m_store->live == 0);
        m_indexes.push_back(std::move(idx));
    }
    if (!currentName.isEmpty())
        if (TQzIndex *again = findIndexByName(currentName))
            m_current = again;
}

void TQZCustomMemTable::UpdateIndexes()
{
    if (!Active())
        return;
    bool currentRebuilt = false;
    for (size_t i = 1; i < m_indexes.size();) {
        if (m_indexDefs.IndexOf(m_indexes[i]->name()) < 0) {
            if (m_indexes[i].get() == m_current) {
                m_current = m_indexes.front().get();
                m_indexFieldNames.clear();
                m_indexName.clear();
                currentRebuilt = true;
            }
            m_indexes.erase(m_indexes.begin() + long(i));
        } else {
            ++i;
        }
    }
    for (const TIndexDef &d : m_indexDefs) {
        if (!findIndexByName(d.Name)) {
            auto idx = std::make_unique<TQzIndex>(this, d);
            if (idx->hasCalculatedKey())
                m_recalcOnIndex = true;
            idx->setSorted(false);
            m_indexes.push_back(std::move(idx));
        }
    }
    if (!m_enableIndexes)
        return;
    int remembered = HasActiveRecord() ? int(ActiveBuffer().id) : -1;
    for (auto &idx : m_indexes) {
        bool stale = !idx->isSorted() || (idx->isRowOrder() && idx->count() != m_store->live);
        if (!stale)
            continue;
        idx->rebuild(m_store->records);
        if (idx.get() == m_current)
            currentRebuilt = true;
    }
    applyCurrentKeyFields();
    if (currentRebuilt) {
        invalidateVisible();
        const auto &recs = m_store->records;
        if (remembered >= 0 && remembered < int(recs.size()) && recs[size_t(remembered)])
            m_pos = m_current->findRecord(recs[size_t(remembered)]);
        m_pos = qBound(-1, m_pos, m_current->count());
        if (State() == TDataSetState::dsBrowse)
            Resync();
    }
}

void TQZCustomMemTable::applyCurrentKeyFields()
{
    m_currentKeyFields = m_current->keyFields();
}

void TQZCustomMemTable::switchIndex(TQzIndex *index)
{
    if (index == m_current) {
        m_indexName = index->isRowOrder() ? QString() : index->name();
        m_indexFieldNames = index->isRowOrder() ? QString() : index->fieldsText();
        return;
    }
    if (Active())
        CheckBrowseMode();
    int remembered = HasActiveRecord() ? int(ActiveBuffer().id) : -1;
    m_current = index;
    m_indexName = index->isRowOrder() ? QString() : index->name();
    m_indexFieldNames = index->isRowOrder() ? QString() : index->fieldsText();
    applyCurrentKeyFields();
    if (!Active())
        return;
    try {
        if (!m_current->isSorted() && m_enableIndexes)
            m_current->rebuild(m_store->records);
        invalidateVisible();
        m_masterValuesSet = false;
        m_pos = qBound(-1, m_pos, m_current->count());
        const auto &recs = m_store->records;
        if (remembered >= 0 && remembered < int(recs.size()) && recs[size_t(remembered)]) {
            int p = m_current->findRecord(recs[size_t(remembered)]);
            if (p >= 0)
                m_pos = p;
        }
        if (masterActive())
            masterChanged();
        else
            Resync();
    } catch (...) {
        Close();
        throw;
    }
}

void TQZCustomMemTable::setIndexName(const QString &name)
{
    if (!Active()) {
        m_indexName = name;
        if (!name.isEmpty())
            m_indexFieldNames.clear();
        return;
    }
    if (name.isEmpty()) {
        switchIndex(m_indexes.front().get());
        return;
    }
    TQzIndex *idx = findIndexByName(name);
    if (!idx)
        throw EMemTableError(QStringLiteral("Index %1 does not exist").arg(name));
    switchIndex(idx);
}

void TQZCustomMemTable::setIndexFieldNames(const QString &names)
{
    if (!Active()) {
        m_indexFieldNames = names;
        if (!names.isEmpty())
            m_indexName.clear();
        return;
    }
    if (names.isEmpty()) {
        switchIndex(m_indexes.front().get());
        return;
    }
    for (auto &idx : m_indexes)
        if (!idx->isRowOrder() && idx->fieldsText() == names) {
            switchIndex(idx.get());
            return;
        }
}

// ----------------------------------------------------- filtering and master

bool TQZCustomMemTable::masterActive() const
{
    return m_masterLink->DataSource() && m_masterLink->DataSet() && !m_masterFields.trimmed().isEmpty()
        && !m_currentKeyFields.isEmpty();
}

bool TQZCustomMemTable::filterActive() const
{
    return (Filtered() && OnFilterRecord) || (masterActive() && m_masterValuesSet);
}

bool TQZCustomMemTable::accepts(int pos) const
{
    auto *self = const_cast<TQZCustomMemTable *>(this);
    TQZRecord *r = recordAt(pos);
    TRecordBuffer b;
    b.values = r->values;
    if (b.values.size() < BufferSlotCount())
        b.values.resize(BufferSlotCount());
    b.recNo = pos + 1;
    b.id = r->id;
    if (m_recalcOnIndex)
        self->CalculateFields(b);
    if (masterActive() && m_masterValuesSet) {
        for (int i = 0; i < m_masterValues.size() && i < m_currentKeyFields.size(); ++i) {
            int kind = TQzIndex::kindOf(m_currentKeyFields[i]);
            if (TQzIndex::compareValues(b.values.value(m_currentKeyFields[i]->FieldNo()), m_masterValues[i], kind, 0) != 0)
                return false;
        }
    }
    return self->FilterAccepts(b);
}

void TQZCustomMemTable::ensureVisible() const
{
    if (m_visibleValid)
        return;
    const int n = m_current->count();
    int lo = 0, hi = n;
    bool handler = Filtered() && OnFilterRecord;
    bool needCheck = handler || m_recalcOnIndex;
    if (masterActive() && m_masterValuesSet && m_current->isSorted() && !m_current->isRowOrder()
        && m_current->keyFields().size() >= m_masterValues.size()) {
        // The detail records are one run of the index: find it by halving.
        QVector<QVariant> key(BufferSlotCount());
        for (int i = 0; i < m_masterValues.size(); ++i)
            key[m_currentKeyFields[i]->FieldNo()] = m_masterValues[i];
        m_current->equalRange(key, int(m_masterValues.size()), &lo, &hi);
        if (m_current->flags() & mtcoCaseInsensitive)
            needCheck = true;
    } else if (masterActive() && m_masterValuesSet) {
        needCheck = true;
    }
    m_visible.clear();
    if (!needCheck) {
        m_visibleRange = true;
        m_rangeLo = lo;
        m_rangeHi = hi;
    } else {
        m_visibleRange = false;
        for (int p = lo; p < hi; ++p)
            if (accepts(p))
                m_visible.push_back(p);
    }
    m_visibleValid = true;
}

int TQZCustomMemTable::visibleCount() const
{
    return m_visibleRange ? m_rangeHi - m_rangeLo : int(m_visible.size());
}

int TQZCustomMemTable::visibleAt(int i) const
{
    return m_visibleRange ? m_rangeLo + i : m_visible[size_t(i)];
}

int TQZCustomMemTable::visibleIndexOf(int pos) const
{
    if (m_visibleRange)
        return pos >= m_rangeLo && pos < m_rangeHi ? pos - m_rangeLo : -1;
    auto it = std::lower_bound(m_visible.begin(), m_visible.end(), pos);
    return it != m_visible.end() && *it == pos ? int(it - m_visible.begin()) : -1;
}

void TQZCustomMemTable::setFiltered(bool on)
{
    invalidateVisible();
    TDataSet::setFiltered(on);
}

TDataSource *TQZCustomMemTable::MasterSource() const
{
    return m_masterLink->DataSource();
}

void TQZCustomMemTable::setMasterSource(TDataSource *source)
{
    if (source && IsLinkedTo(source))
        throw EDatabaseError(QStringLiteral("Selfreferencing master/detail relations not allowed."));
    disconnect(m_masterGone);
    if (source) {
        m_masterGone = connect(source, &QObject::destroyed, this, [this] {
            m_masterLink->setDataSource(nullptr);
            m_masterValuesSet = false;
            invalidateVisible();
        });
    }
    m_masterValuesSet = false;
    m_masterLink->setDataSource(source);
    invalidateVisible();
    if (Active())
        masterChanged();
}

void TQZCustomMemTable::setMasterFields(const QString &fields)
{
    m_masterFields = fields;
    m_masterValuesSet = false;
    invalidateVisible();
    if (Active())
        masterChanged();
}

void TQZCustomMemTable::masterChanged()
{
    if (!Active() || m_masterFields.trimmed().isEmpty() || !m_masterLink->DataSource())
        return;
    if (!m_masterLink->Active()) {
        m_masterValuesSet = false;
        invalidateVisible();
        First();
        return;
    }
    const QList<TField *> masters = m_masterLink->DataSet()->GetFieldList(m_masterFields);
    if (masters.isEmpty())
        return;
    if (m_currentKeyFields.size() < masters.size())
        throw EDatabaseError(QStringLiteral("Number of masterfields doesn't correspond to number of indexfields."));
    QVector<QVariant> values;
    for (int i = 0; i < masters.size(); ++i) {
        QVariant v = masters[i]->AsVariant();
        try {
            v = m_currentKeyFields[i]->coerce(v);
        } catch (const EDatabaseError &) {
        }
        values.append(v);
    }
    for (int i = 0; i < values.size(); ++i)
        m_keyBuffer.values.resize(qMax(m_keyBuffer.values.size(), qsizetype(BufferSlotCount())));
    for (int i = 0; i < values.size(); ++i)
        m_keyBuffer.values[m_currentKeyFields[i]->FieldNo()] = values[i];
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
        CheckBrowseMode();
    m_masterValues = values;
    m_masterValuesSet = true;
    invalidateVisible();
    First();
}

// ------------------------------------------------------------- attachment

void TQZCustomMemTable::setAttachedTo(TQZCustomMemTable *table)
{
    if (table == m_attachedTo)
        return;
    if (table == this)
        throw EMemTableError(QStringLiteral("Cant attach memorytable to it self."));
    if (table && table->m_attachedTo)
        throw EMemTableError(QStringLiteral("Cant attach to another table which itself is an attachment."));
    Close();
    if (m_attachedTo) {
        m_attachedTo->m_attachedTables.removeAll(this);
        m_attachedTo = nullptr;
        m_store = std::make_shared<TQZRecordStore>();
    }
    if (!table)
        return;
    if (!m_store->records.empty())
        clearStore();
    m_attachedTo = table;
    table->m_attachedTables.append(this);
    m_store = table->m_store;
    if (!table->Active() && table->FieldDefs().isEmpty())
        table->InitFieldDefsFromFields();
    FieldDefs() = table->FieldDefs();
}

// ------------------------------------------------------------------- search

QVector<QVariant> TQZCustomMemTable::searchKey(const QList<TField *> &fields, const QVariantList &values) const
{
    QVector<QVariant> key(BufferSlotCount());
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant &v = values[i];
        if (v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty()))
            continue;
        QVariant c;
        if (fields[i]->DataType() == TFieldType::ftLargeint && v.metaType().id() == QMetaType::Double)
            c = qlonglong(v.toDouble()); // truncated toward zero
        else
            c = fields[i]->coerce(v);
        key[fields[i]->FieldNo()] = c;
    }
    return key;
}

int TQZCustomMemTable::linearFind(const QList<TField *> &fields, const QVector<QVariant> &key, int flags) const
{
    for (int p = 0; p < m_current->count(); ++p) {
        TQZRecord *r = recordAt(p);
        TRecordBuffer b;
        const QVector<QVariant> *values = &r->values;
        if (m_recalcOnIndex) {
            b.values = r->values;
            b.values.resize(BufferSlotCount());
            const_cast<TQZCustomMemTable *>(this)->CalculateFields(b);
            values = &b.values;
        }
        bool equal = true;
        for (int i = 0; i < fields.size() && equal; ++i) {
            int slot = fields[i]->FieldNo();
            equal = TQzIndex::compareValues(key.value(slot), values->value(slot), TQzIndex::kindOf(fields[i]), flags) == 0;
        }
        if (equal)
            return p;
    }
    return -1;
}

bool TQZCustomMemTable::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    QList<TField *> fields;
    QVariantList values;
    QVector<QVariant> key;
    try {
        fields = GetFieldList(keyFields);
        values = keyValueList(int(fields.size()), keyValues);
        key = searchKey(fields, values);
    } catch (const EMemTableError &) {
        throw;
    } catch (const EDatabaseError &e) {
        throw EMemTableError(e.message());
    }
    int flags = 0;
    if (options.testFlag(TLocateOption::loCaseInsensitive))
        flags |= mtcoCaseInsensitive;
    if (options.testFlag(TLocateOption::loPartialKey))
        flags |= mtcoPartialKey;
    int found = -1;
    bool sameCase = (m_current->flags() & mtcoCaseInsensitive) == (flags & mtcoCaseInsensitive);
    if (fields == m_current->keyFields() && !m_current->isRowOrder() && m_current->isSorted() && sameCase
        && !m_recalcOnIndex)
        found = m_current->search(key, (m_current->flags() & mtcoDescending) | flags, false);
    else
        found = linearFind(fields, key, flags);
    DoBeforeScroll();
    if (found < 0)
        return false;
    m_pos = found;
    Resync();
    DoAfterScroll();
    return true;
}

QVariant TQZCustomMemTable::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    CheckBrowseMode();
    QList<TField *> fields;
    QVector<QVariant> key;
    QList<TField *> results;
    try {
        fields = GetFieldList(keyFields);
        key = searchKey(fields, keyValueList(int(fields.size()), keyValues));
        results = GetFieldList(resultFields);
    } catch (const EMemTableError &) {
        throw;
    } catch (const EDatabaseError &e) {
        throw EMemTableError(e.message());
    }
    int found;
    if (fields == m_current->keyFields() && !m_current->isRowOrder() && m_current->isSorted()
        && !(m_current->flags() & mtcoCaseInsensitive) && !m_recalcOnIndex)
        found = m_current->search(key, m_current->flags() & mtcoDescending, false);
    else
        found = linearFind(fields, key, 0);
    if (found < 0)
        return QVariant();
    TRecordBuffer b;
    TQZRecord *r = recordAt(found);
    b.values = r->values;
    b.values.resize(BufferSlotCount());
    CalculateFields(b);
    if (results.size() == 1)
        return b.values.value(results[0]->FieldNo());
    QVariantList out;
    for (TField *f : std::as_const(results))
        out.append(b.values.value(f->FieldNo()));
    return out;
}

// -------------------------------------------------------------------- blobs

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
        m_modified = true;
    } else {
        QByteArray bytes = field->AsBytes();
        if (m_table->OnDecompressBlobStream) {
            QBuffer packed(&bytes);
            packed.open(QIODevice::ReadOnly);
            QBuffer plain;
            plain.open(QIODevice::WriteOnly);
            m_table->OnDecompressBlobStream(&packed, &plain);
            bytes = plain.data();
        }
        setData(bytes);
    }
    open(mode == TBlobStreamMode::bmRead ? QIODevice::ReadOnly : QIODevice::ReadWrite);
}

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

void TQZBlobStream::commit()
{
    if (!m_modified)
        return;
    m_modified = false; // one attempt: a failure reaches the caller of commit()
    QByteArray bytes = data();
    if (m_table->OnCompressBlobStream) {
        QBuffer plain(&bytes);
        plain.open(QIODevice::ReadOnly);
        QBuffer packed;
        packed.open(QIODevice::WriteOnly);
        m_table->OnCompressBlobStream(&plain, &packed);
        bytes = packed.data();
    }
    // An empty blob reads back as null.
    m_field->setAsVariant(bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

} // namespace qz
