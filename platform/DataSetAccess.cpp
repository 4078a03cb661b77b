/*
 * Chooses, from the data set's state, the record buffer that a field read or write touches, and
 * builds calculation, filtering, search and view painting on that choice. Temporary states point
 * field access at a passed buffer, so handlers use ordinary field calls on a record that need not
 * be the current one. Searches load and calculate rows in turn until the keys match; Locate then
 * moves the current row, while Lookup only returns values. Views ask by row number and get the
 * active buffer for a row being edited or inserted, otherwise a one-record cache.
 */
#include "platform/DataSet.h"

#include "platform/DataSource.h"

// Field data by state, calculated fields and filtering, search, and the row
// access that views use.

namespace qz {

namespace {

// Clears a pointer when the scope ends, also on an exception.
struct ViewReadGuard {
    const TRecordBuffer *&ref;
    ViewReadGuard(const TRecordBuffer *&r, const TRecordBuffer *b) : ref(r) { ref = b; }
    ~ViewReadGuard() { ref = nullptr; }
};

} // namespace

// ------------------------------------------------------------- field data

const TRecordBuffer *TDataSet::readBuffer() const
{
    switch (m_state) {
    case TDataSetState::dsInactive:
        return nullptr;
    case TDataSetState::dsBrowse:
    case TDataSetState::dsBlockRead:
    case TDataSetState::dsOpening:
        // A buffer set by viewDisplayText comes before the active record, so a field can format
        // another row without moving the current one. writeBuffer ignores m_viewRead.
        if (m_viewRead)
            return m_viewRead;
        return m_hasRecord ? &m_active : nullptr;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        if (m_viewRead)
            return m_viewRead;
        return &m_active;
    case TDataSetState::dsNewValue:
    case TDataSetState::dsCurValue:
        return &m_active;
    case TDataSetState::dsSetKey:
        return const_cast<TDataSet *>(this)->KeyBuffer();
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsInternalCalc:
        return m_tempBuffer;
    case TDataSetState::dsOldValue:
        if (m_hasOld)
            return &m_old;
        return (m_hasRecord || isEditState(m_state)) ? &m_active : nullptr;
    }
    return nullptr;
}

// The states handled here match isFieldWriteState. A state added only there would pass the check
// in SetFieldData and then be refused in validateAndStore.
TRecordBuffer *TDataSet::writeBuffer()
{
    switch (m_state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsNewValue:
        return &m_active;
    case TDataSetState::dsSetKey:
        return KeyBuffer();
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsInternalCalc:
        return m_tempBuffer;
    default:
        return nullptr;
    }
}

// Returns false for a null value as well as for no record or no slot. A buffer too short to hold
// the field's slot counts as having no value.
bool TDataSet::GetFieldData(const TField *field, QVariant &value) const
{
    const TRecordBuffer *b = readBuffer();
    if (!b || field->m_slot < 0 || field->m_slot >= b->values.size())
        return false;
    value = b->values[field->m_slot];
    return !value.isNull();
}

void TDataSet::SetFieldData(TField *field, const QVariant &value)
{
    CheckActive();
    if (!isFieldWriteState(m_state))
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // Calculation and filter states skip this test so that handlers can fill read-only fields;
    // dsSetKey does not.
    if (!isCalcState(m_state) && field->ReadOnly())
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()));
    validateAndStore(field, value);
}

void TDataSet::validateAndStore(TField *field, const QVariant &value)
{
    TRecordBuffer *b = writeBuffer();
    if (!b || field->m_slot < 0)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (b->values.size() < m_slotCount)
        b->values.resize(m_slotCount);
    QVariant &slot = b->values[field->m_slot];
    bool notify = !isCalcState(m_state) && m_state != TDataSetState::dsNewValue;
    if (field->OnValidate && (field->FieldKind() == TFieldKind::fkData
                              || field->FieldKind() == TFieldKind::fkInternalCalc)) {
        QVariant previous = slot;
        // Stored before OnValidate runs, so that the handler can read the new value from the
        // field. If 9 replaces 5 and the handler throws, the slot holds 5 again and no change
        // event goes out.
        slot = value;
        try {
            field->OnValidate(field);
        } catch (...) {
            // Indexed afresh, because the handler may have made the list detach or grow, leaving
            // the reference stale.
            b->values[field->m_slot] = previous;
            throw;
        }
    } else {
        slot = value;
    }
    if (notify) {
        DataEvent(TDataEvent::deFieldChange, field);
        if (field->OnChange)
            field->OnChange(field);
    }
}

// Lookup fields are filled before OnCalcFields runs, so the handler can use their results. With
// m_autoCalcFields off, only the handler is left out.
void TDataSet::CalculateFields(TRecordBuffer &buffer)
{
    if (m_calcFieldCount == 0)
        return;
    if (buffer.values.size() < m_slotCount)
        buffer.values.resize(m_slotCount);
    withTempState(TDataSetState::dsCalcFields, &buffer, [&] {
        // Emptied first, so a field that no step fills ends up null instead of keeping an earlier
        // result.
        for (int i = m_dataSlotCount; i < m_slotCount; ++i)
            buffer.values[i] = QVariant();
        for (TField *f : std::as_const(m_fields)) {
            if (f->FieldKind() != TFieldKind::fkLookup)
                continue;
            TDataSet *lookup = f->LookupDataSet();
            if (!lookup || !lookup->Active() || f->KeyFields().isEmpty())
                continue;
            const QList<TField *> keys = GetFieldList(f->KeyFields());
            QVariant keyValue;
            // One key is passed as a plain value and several as a list, the two forms keyValueList
            // accepts.
            if (keys.size() == 1) {
                keyValue = keys[0]->AsVariant();
            } else {
                QVariantList list;
                for (TField *k : keys)
                    list.append(k->AsVariant());
                keyValue = list;
            }
            QVariant r = lookup->Lookup(f->LookupKeyFields(), keyValue, f->LookupResultField());
            buffer.values[f->m_slot] = r.isNull() ? QVariant() : f->coerce(r);
        }
        if (m_autoCalcFields && OnCalcFields)
            OnCalcFields(this);
    });
}

bool TDataSet::FilterAccepts(TRecordBuffer &buffer)
{
    bool accept = true;
    if (m_filtered && OnFilterRecord)
        withTempState(TDataSetState::dsFilter, &buffer, [&] { OnFilterRecord(this, accept); });
    return accept;
}

void TDataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    if (Active()) {
        // Comes before the flag changes: if it throws, the filter setting stays as it was.
        CheckBrowseMode();
        m_filtered = on;
        InternalRefresh();
        First();
    } else {
        m_filtered = on;
    }
}

// ------------------------------------------------------------------ search

QVariantList TDataSet::keyValueList(int fieldCount, const QVariant &keyValues)
{
    if (fieldCount == 0)
        throw EDatabaseError(QStringLiteral("There must be at least one field"));
    QVariantList list;
    if (keyValues.metaType().id() == QMetaType::QVariantList) {
        list = keyValues.toList();
        for (const QVariant &v : std::as_const(list))
            if (v.metaType().id() == QMetaType::QVariantList)
                throw EDatabaseError(QStringLiteral("Values variant array has invalid dimension count"));
    } else {
        if (fieldCount > 1)
            throw EDatabaseError(QStringLiteral("More fields than values"));
        list.append(keyValues);
    }
    // Missing values count as null: for two fields, the list (5) becomes (5, null) and matches
    // only records whose second field is null.
    while (list.size() < fieldCount)
        list.append(QVariant());
    return list;
}

bool TDataSet::keyValueMatches(const TField *field, const QVariant &stored, const QVariant &key,
                               TLocateOptions options)
{
    // An empty text given for a non-string field, such as an integer, means null and finds records
    // without a value there.
    bool keyNull = key.isNull() || (key.metaType().id() == QMetaType::QString && key.toString().isEmpty()
                                    && !isStringType(field->DataType()));
    if (keyNull)
        return stored.isNull();
    if (stored.isNull())
        return false;
    if (isStringType(field->DataType()) || isTextType(field->DataType())) {
        const QString s = stored.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(stored.toByteArray())
                                                                           : stored.toString();
        const QString k = key.toString();
        Qt::CaseSensitivity cs = options.testFlag(TLocateOption::loCaseInsensitive) ? Qt::CaseInsensitive
                                                                                     : Qt::CaseSensitive;
        if (options.testFlag(TLocateOption::loPartialKey))
            return s.startsWith(k, cs);
        return s.compare(k, cs) == 0;
    }
    QVariant converted;
    try {
        converted = field->coerce(key);
    } catch (const EDatabaseError &) {
        // A key that cannot be converted to the field's type is a mismatch, not an error, so the
        // search goes on.
        return false;
    }
    return converted == stored;
}

// Returns the first matching row, counted from 0, with its record in found; on -1 found is
// untouched.
int TDataSet::findRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options,
                      TRecordBuffer &found)
{
    CheckBrowseMode();
    const QList<TField *> fields = GetFieldList(keyFields);
    const QVariantList keys = keyValueList(int(fields.size()), keyValues);
    const int count = GetRecordCount();
    for (int row = 0; row < count; ++row) {
        TRecordBuffer b;
        if (!GetRowRecord(row, b))
            continue;
        // Must come before the comparison, so that calculated and lookup fields can serve as keys.
        CalculateFields(b);
        bool match = true;
        for (int i = 0; i < fields.size() && match; ++i)
            match = keyValueMatches(fields[i], b.values.value(fields[i]->m_slot), keys[i], options);
        if (match) {
            found = std::move(b);
            return row;
        }
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    TRecordBuffer b;
    int row = findRow(keyFields, keyValues, options, b);
    if (row < 0)
        return false;
    // Scroll events start only after a match, so a failed search fires neither of them.
    DoBeforeScroll();
    SetCurrentRow(row);
    Resync();
    DoAfterScroll();
    return true;
}

// Passes no options, so text must match in full and in letter case. One result field gives a plain
// value, several give a list.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    TRecordBuffer b;
    if (findRow(keyFields, keyValues, {}, b) < 0)
        return QVariant();
    const QList<TField *> results = GetFieldList(resultFields);
    if (results.size() == 1)
        return b.values.value(results[0]->m_slot);
    QVariantList out;
    for (TField *r : results)
        out.append(b.values.value(r->m_slot));
    return out;
}

// ------------------------------------------------------------------- views

int TDataSet::viewRowCount() const
{
    if (!Active())
        return 0;
    int n = GetRecordCount();
    // The record being inserted takes a row of its own: 10 records show as 11 rows.
    return m_state == TDataSetState::dsInsert ? n + 1 : n;
}

int TDataSet::viewCurrentRow() const
{
    if (!Active())
        return -1;
    if (m_state == TDataSetState::dsInsert)
        return m_insertRow;
    return m_hasRecord ? CurrentRow() : -1;
}

const TRecordBuffer *TDataSet::viewBuffer(int row) const
{
    if (!Active() || row < 0)
        return nullptr;
    if (m_state == TDataSetState::dsInsert) {
        if (row == m_insertRow)
            return &m_active;
        // Turns a view row into a record row. With m_insertRow at 3, view row 2 is record 2, row 3
        // is the new record and row 5 is record 4.
        if (row > m_insertRow)
            --row;
    } else if (m_state == TDataSetState::dsEdit && row == CurrentRow()) {
        return &m_active;
    }
    // A hit is not compared with the data, so whatever changes records must reset m_viewCacheRow.
    // The returned pointer holds that row only until another is loaded.
    if (m_viewCacheRow == row)
        return &m_viewCache;
    // Marked empty before loading, so a failed read or an exception while calculating leaves
    // nothing that passes for a hit.
    m_viewCacheRow = -1;
    m_viewCache = TRecordBuffer();
    if (!GetRowRecord(row, m_viewCache))
        return nullptr;
    if (m_calcFieldCount > 0)
        const_cast<TDataSet *>(this)->CalculateFields(m_viewCache);
    m_viewCacheRow = row;
    return &m_viewCache;
}

QVariant TDataSet::viewValue(int row, TField *field) const
{
    const TRecordBuffer *b = viewBuffer(row);
    if (!b || !field || field->m_slot < 0)
        return QVariant();
    return b->values.value(field->m_slot);
}

QString TDataSet::viewDisplayText(int row, TField *field) const
{
    const TRecordBuffer *b = viewBuffer(row);
    if (!b || !field)
        return QString();
    // DisplayText gets its value through readBuffer, which must see this row meanwhile; viewValue
    // takes the slot directly and needs no guard.
    ViewReadGuard guard(m_viewRead, b);
    return field->DisplayText();
}

void TDataSet::viewSetCurrentRow(int row)
{
    // Returning here keeps a running edit or insert open when its own row is chosen again.
    if (row == viewCurrentRow())
        return;
    const TRecordBuffer *b = viewBuffer(row);
    if (!b)
        return;
    // Copied because b may point into the cache and ending an edit can shift rows; the move then
    // goes by record, not by row number.
    TRecordBuffer target = *b;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalSetToRecord(target);
    Resync();
    DoAfterScroll();
}

} // namespace qz
