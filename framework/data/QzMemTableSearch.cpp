/*
 * Keeps a memory table's indexes in step with their definitions, works out which records are
 * visible, and finds records by key. Positions here count along m_current, the selected index; the
 * row-order index stays first in m_indexes and is the fallback. A change of index, filter or
 * master drops the cached visible set, which ensureVisible builds again as one run of positions or
 * as a list. Master values pair with the leading key fields of the current index, so
 * m_currentKeyFields must follow m_current before masterChanged runs. Locate and Lookup search the
 * sorted index when it fits and otherwise compare record by record.
 */
#include "framework/data/QzIndex.h"
#include "framework/data/QzMemTablePrivate.h"

// Index selection and upkeep, filtering and the master link, attachment to
// another table's records, Locate and Lookup.

namespace qz {

// ------------------------------------------------------------------ indexes

TQzIndex *TQZCustomMemTable::findIndexByName(const QString &name) const
{
    for (auto &idx : m_indexes)
        if (idx->name().compare(name, Qt::CaseInsensitive) == 0)
            return idx.get();
    return nullptr;
}

// Replaces all index objects except the row-order one by new ones made from the definitions. The
// new objects hold no order yet when the table has records; UpdateIndexes sorts them.
void TQZCustomMemTable::rebuildIndexObjects()
{
    // The name has to be copied first, because the resize below destroys the object that m_current
    // may point to.
    QString currentName = m_current->isRowOrder() ? QString() : m_current->name();
    m_indexes.resize(1);
    m_current = m_indexes.front().get();
    m_recalcOnIndex = false;
    for (const TIndexDef &d : m_indexDefs) {
        auto idx = std::make_unique<TQzIndex>(this, d);
        if (idx->hasCalculatedKey())
            m_recalcOnIndex = true;
        // With no live records an empty index is already in order. Otherwise it is marked stale,
        // and UpdateIndexes or switchIndex fills it from the store.
        idx->setSorted(m_store->live == 0);
        m_indexes.push_back(std::move(idx));
    }
    if (!currentName.isEmpty())
        if (TQzIndex *again = findIndexByName(currentName))
            m_current = again;
}

// Works in three steps: drops indexes whose definition is gone, adds those that are missing, then
// rebuilds the stale ones. With indexes disabled the third step is left for a later call.
void TQZCustomMemTable::UpdateIndexes()
{
    if (!Active())
        return;
    bool currentRebuilt = false;
    // Starts at 1 so that the row-order index, which has no definition, is not dropped. The
    // counter stays put after an erase because the next index has moved into the same place.
    for (size_t i = 1; i < m_indexes.size();) {
        if (m_indexDefs.IndexOf(m_indexes[i]->name()) < 0) {
            if (m_indexes[i].get() == m_current) {
                // The current index is about to be destroyed, so the table goes back to row order
                // first and forgets the selected name and fields.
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
    makeMissingIndexes();
    if (!m_enableIndexes)
        return;
    // The record is remembered by its id, since its position can change when the current index is
    // rebuilt.
    int remembered = HasActiveRecord() ? int(ActiveBuffer().id) : -1;
    for (auto &idx : m_indexes) {
        // Row order has no key that could be out of order, so a count that differs from the live
        // records is also taken as stale.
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
        if (TQZRecord *record = storedRecord(remembered))
            m_pos = m_current->findRecord(record);
        // -1 stands before the first record and the count stands after the last, so both ends are
        // allowed positions.
        m_pos = qBound(-1, m_pos, m_current->count());
        if (State() == TDataSetState::dsBrowse)
            Resync();
    }
}

void TQZCustomMemTable::applyCurrentKeyFields()
{
    m_currentKeyFields = m_current->keyFields();
}

// Makes `index` the current one and keeps the cursor on the same record where that record is found
// in the new order. When the table is closed, just the selection and its key fields change.
void TQZCustomMemTable::switchIndex(TQzIndex *index)
{
    if (index == m_current) {
        m_indexName = index->isRowOrder() ? QString() : index->name();
        m_indexFieldNames = index->isRowOrder() ? QString() : index->fieldsText();
        return;
    }
    // A pending edit is settled while the old index is still current, before positions change
    // their meaning.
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
        // The master values were matched to the key fields of the old index. masterChanged below
        // reads them again for the new ones.
        m_masterValuesSet = false;
        m_pos = qBound(-1, m_pos, m_current->count());
        if (TQZRecord *record = storedRecord(remembered)) {
            int p = m_current->findRecord(record);
            if (p >= 0)
                m_pos = p;
        }
        if (masterActive())
            masterChanged();
        else
            Resync();
    } catch (...) {
        // The selection has already changed at this point, so a failed rebuild or refresh closes
        // the table rather than leaving it open with a position that fits neither index.
        Close();
        throw;
    }
}

// Adds objects for definitions that have none yet. Existing indexes and their order are left
// alone, which makes repeated calls cheap.
void TQZCustomMemTable::makeMissingIndexes()
{
    for (const TIndexDef &d : m_indexDefs) {
        if (!findIndexByName(d.Name)) {
            auto idx = std::make_unique<TQzIndex>(this, d);
            if (idx->hasCalculatedKey())
                m_recalcOnIndex = true;
            idx->setSorted(m_store->live == 0);
            m_indexes.push_back(std::move(idx));
        }
    }
}

// While the table is closed the name is just stored, unchecked. An index is selected either by
// name or by fields, so a non-empty name clears the field list. On an open table an empty name
// selects row order and an unknown one raises.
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
    makeMissingIndexes(); // definitions added while open
    TQzIndex *idx = findIndexByName(name);
    if (!idx)
        throw EMemTableError(QStringLiteral("Index %1 does not exist").arg(name));
    switchIndex(idx);
}

// The counterpart of setIndexName: an open table looks for an existing index whose field text
// equals `names` exactly, including letter case and field order.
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
    makeMissingIndexes();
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

// Tests one record on a private copy, so calculated fields can be filled without touching the
// stored record or the active buffer. The master values are compared first, and the filter is
// asked just for records that pass.
bool TQZCustomMemTable::accepts(int pos) const
{
    auto *self = const_cast<TQZCustomMemTable *>(this);
    TRecordBuffer b;
    fillBuffer(b, recordAt(pos), pos);
    if (m_recalcOnIndex)
        self->CalculateFields(b);
    if (masterActive() && m_masterValuesSet) {
        for (int i = 0; i < m_masterValues.size() && i < m_currentKeyFields.size(); ++i) {
            int kind = TQzIndex::kindOf(m_currentKeyFields[i]);
            // Flags of 0 ask for a whole, case-sensitive match, whatever the flags of the current
            // index are.
            if (TQzIndex::compareValues(b.values.value(m_currentKeyFields[i]->FieldNo()), m_masterValues[i], kind, 0) != 0)
                return false;
        }
    }
    return self->FilterAccepts(b);
}

// Builds the visible set when it is not valid. If nothing has to be tested per record, two bounds
// are enough: lo 4 and hi 7 mean positions 4, 5 and 6, so visibleCount() is 3 and visibleAt(0) is
// 4. Otherwise each position in the run goes through accepts().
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
        // The run holds what the index counts as equal; the link wants
        // whole, case-sensitive values.
        for (int i = 0; i < m_masterValues.size(); ++i)
            if (TQzIndex::isTextKind(TQzIndex::kindOf(m_currentKeyFields[i]))
                && ((m_current->flags() & mtcoCaseInsensitive) || textOrder()))
                needCheck = true;
    } else if (masterActive() && m_masterValuesSet) {
        // The index cannot deliver the detail records as one run, so all of its positions are
        // tested.
        needCheck = true;
    }
    m_visible.clear();
    if (!needCheck) {
        m_visibleRange = true;
        m_rangeLo = lo;
        m_rangeHi = hi;
    } else {
        m_visibleRange = false;
        // Positions are added in rising order; visibleIndexOf depends on this for its binary
        // search.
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

// Turns an index position into its place among the visible records, or -1 when the record there is
// hidden.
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

// A source that leads back to this table is refused before anything changes. The old source's
// destroyed signal is disconnected, so its later end cannot clear the new link.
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
    // Cleared before the link is set, because the link can call masterChanged on its own and the
    // values that call stores must stay.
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

// Takes the master's current values as the detail key and goes to the first matching record. There
// may be fewer master fields than key fields: one master field on an index over two restricts by
// the first key field alone. More master fields than key fields raise an error.
void TQZCustomMemTable::masterChanged()
{
    if (!Active() || m_masterFields.trimmed().isEmpty() || !m_masterLink->DataSource())
        return;
    if (!m_masterLink->Active()) {
        // Without an active master the restriction is lifted, so the table shows whatever its own
        // filter lets through.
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
            // The value is brought to the detail field's own form for comparing. One that cannot
            // be converted is kept as it is.
            v = m_currentKeyFields[i]->coerce(v);
        } catch (const EDatabaseError &) {
        }
        values.append(v);
    }
    for (int i = 0; i < values.size(); ++i)
        m_keyBuffer.values.resize(qMax(m_keyBuffer.values.size(), qsizetype(BufferSlotCount())));
    for (int i = 0; i < values.size(); ++i)
        m_keyBuffer.values[m_currentKeyFields[i]->FieldNo()] = values[i];
    // An open edit is finished under the old master values, before the visible set changes beneath
    // it.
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
        // The old store still belongs to the other table, so it is replaced here and not cleared.
        m_store = std::make_shared<TQZRecordStore>();
    }
    if (!table)
        return;
    // Own records go before the stores are swapped; afterwards m_store is the other table's and
    // clearing it would remove that table's records.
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

const QVector<QVariant> &TQZCustomMemTable::searchKey(const QList<TField *> &fields, const QVariantList &values) const
{
    // One scratch row serves every search (no allocation per Locate).
    m_scratchKey.fill(QVariant(), BufferSlotCount());
    m_scratchSlot = -2; // several slots set: the next search clears them all
    for (int i = 0; i < fields.size(); ++i)
        setKeyValue(fields[i], values[i]);
    return m_scratchKey;
}

const QVector<QVariant> &TQZCustomMemTable::searchKey(TField *field, const QVariant &value) const
{
    // Only the slot of the last single-field search needs clearing.
    if (m_scratchKey.size() != BufferSlotCount() || m_scratchSlot == -2)
        m_scratchKey.fill(QVariant(), BufferSlotCount());
    else if (m_scratchSlot >= 0 && m_scratchSlot < m_scratchKey.size())
        m_scratchKey[m_scratchSlot] = QVariant();
    setKeyValue(field, value);
    m_scratchSlot = field->FieldNo();
    return m_scratchKey;
}

// Writes one search value into the scratch row in the form the field stores. For a large integer
// field 3.9 becomes 3 and -3.9 becomes -3. Text longer than the field goes through coerce() like
// other values.
void TQZCustomMemTable::setKeyValue(TField *field, const QVariant &v) const
{
    if (v.isNull() || (v.metaType().id() == QMetaType::QString && static_cast<const QString *>(v.constData())->isEmpty()))
        return; // a null or empty value searches for a null
    if (field->DataType() == TFieldType::ftLargeint && v.metaType().id() == QMetaType::Double)
        m_scratchKey[field->FieldNo()] = qlonglong(v.toDouble()); // truncated toward zero
    else if (isStringType(field->DataType()) && v.metaType().id() == QMetaType::QString
             && static_cast<const QString *>(v.constData())->size() <= field->Size())
        m_scratchKey[field->FieldNo()] = v; // already the stored form
    else
        m_scratchKey[field->FieldNo()] = field->coerce(v);
}

// Returns the first position, in the order of the current index, whose fields all equal the key,
// or -1. It serves searches that the index cannot answer.
int TQZCustomMemTable::linearFind(const QList<TField *> &fields, const QVector<QVariant> &key, int flags) const
{
    for (int p = 0; p < m_current->count(); ++p) {
        TQZRecord *r = recordAt(p);
        TRecordBuffer b;
        const QVector<QVariant> *values = &r->values;
        // Calculated values are worked out in a buffer first when an index depends on them;
        // otherwise the stored row is read without a copy.
        if (m_recalcOnIndex) {
            fillBuffer(b, r, p);
            const_cast<TQZCustomMemTable *>(this)->CalculateFields(b);
            values = &b.values;
        }
        bool equal = true;
        for (int i = 0; i < fields.size() && equal; ++i) {
            int slot = fields[i]->FieldNo();
            equal = TQzIndex::compareValues(key.value(slot), values->value(slot), TQzIndex::kindOf(fields[i]), flags,
                                            textOrder()) == 0;
        }
        if (equal)
            return p;
    }
    return -1;
}

// The cached list is also dropped when the table's fields change, since it holds pointers to them.
// The next call with other names overwrites the returned list.
const QList<TField *> &TQZCustomMemTable::keyFieldList(const QString &names)
{
    // Windows look up by the same fields over and over: keep the last list.
    if (names != m_lastKeyNames || m_lastKeyFields.isEmpty() || Fields() != m_lastKeyFieldSet) {
        m_lastKeyFields = GetFieldList(names);
        m_lastKeyNames = names;
        m_lastKeyFieldSet = Fields();
    }
    return m_lastKeyFields;
}

bool TQZCustomMemTable::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    QList<TField *> fields;
    const QVector<QVariant> *keyRow = nullptr;
    try {
        fields = keyFieldList(keyFields);
        if (fields.size() == 1 && keyValues.metaType().id() != QMetaType::QVariantList)
            keyRow = &searchKey(fields.at(0), keyValues); // at(): fields[0] would copy the shared list
        else
            keyRow = &searchKey(fields, keyValueList(int(fields.size()), keyValues));
    } catch (const EMemTableError &) {
        throw;
    } catch (const EDatabaseError &e) {
        // Callers of a search get one error type, whichever step of preparing the key failed.
        throw EMemTableError(e.message());
    }
    int flags = 0;
    if (options.testFlag(TLocateOption::loCaseInsensitive))
        flags |= mtcoCaseInsensitive;
    if (options.testFlag(TLocateOption::loPartialKey))
        flags |= mtcoPartialKey;
    const QVector<QVariant> &key = *keyRow;
    int found = -1;
    bool sameCase = (m_current->flags() & mtcoCaseInsensitive) == (flags & mtcoCaseInsensitive);
    // The index can be searched when its key fields are the same ones in the same order and its
    // case rule agrees with the request. An index over A;B does not serve a search by B;A, which
    // goes to linearFind. Both ways give a position in m_current.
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

// Reads values from the first matching record without moving the cursor. The result is null when
// nothing matches, a plain value for one result field, and a list in the order of `resultFields`
// for several.
QVariant TQZCustomMemTable::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    CheckBrowseMode();
    QList<TField *> fields;
    QVector<QVariant> key;
    QList<TField *> results;
    try {
        fields = keyFieldList(keyFields);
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
    // The record is read into a local buffer, so result fields may be calculated ones and the
    // active record stays as it is.
    TRecordBuffer b;
    fillBuffer(b, recordAt(found), found);
    CalculateFields(b);
    if (results.size() == 1)
        return b.values.value(results[0]->FieldNo());
    QVariantList out;
    for (TField *f : std::as_const(results))
        out.append(b.values.value(f->FieldNo()));
    return out;
}

} // namespace qz
