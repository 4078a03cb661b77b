/*
 * Runs the cursor, the editing states and the notifications of a data set on top of hooks that a
 * concrete data set supplies. Moves go through fetch() into a spare buffer, which replaces the
 * active record when the fetch succeeds; edits change the active buffer until Post stores it or
 * Cancel restores a saved copy. Operations that move the cursor first call CheckBrowseMode, which
 * posts or cancels an edit in progress. Changes reach the data sources through DataEvent, which
 * also drops the cached view row, so state and buffers must be consistent before it is called.
 */
#include "platform/DataSet.h"

#include "platform/DataSource.h"

#include <algorithm>
#include <utility>

namespace qz {

TDataSet::TDataSet(QObject *owner) : QObject(owner) {}

TDataSet::~TDataSet()
{
    // A concrete data set closes itself in its own destructor; here only the
    // links to sources and fields are cut.
    for (TDataSource *s : m_dataSources)
        s->m_dataSet = nullptr;
    for (TField *f : m_fields)
        f->m_dataSet = nullptr;
}

void TDataSet::DatabaseError(const QString &message) const
{
    throw EDatabaseError(message);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

// ------------------------------------------------------------- open / close

void TDataSet::setActive(bool on)
{
    if (on == Active())
        return;
    if (on) {
        // BeforeOpen runs while the data set is still closed; an exception from it leaves nothing
        // to undo.
        fire(BeforeOpen);
        openCursor();
        DoAfterOpen();
        // An empty data set opens without a scroll event, since no record became current.
        if (m_hasRecord)
            DoAfterScroll();
    } else {
        // BeforeClose runs while the record and fields are still readable; AfterClose runs when
        // they are gone.
        DoBeforeClose();
        closeCursor();
        fire(AfterClose);
    }
}

void TDataSet::openCursor()
{
    m_state = TDataSetState::dsOpening;
    try {
        InternalOpen();
        // Fields already in the list are persistent ones and are kept; otherwise one field is made
        // per definition. This has to follow InternalOpen, which builds the definitions.
        if (m_fields.isEmpty())
            createFields();
        bindFields();
    } catch (...) {
        // A second failure while closing is swallowed so that the caller gets the error that
        // stopped the opening. The state is set directly because no source has been told of the
        // opening yet.
        try {
            InternalClose();
        } catch (...) {
        }
        unbindFields();
        m_state = TDataSetState::dsInactive;
        throw;
    }
    // The first record is fetched before the controls hear of the new state,
    // so what they show first is the record.
    InternalFirst();
    TRecordBuffer b = spareBuffer();
    m_hasRecord = fetch(b, TGetMode::gmNext) == TGetResult::grOK;
    m_active = m_hasRecord ? std::move(b) : TRecordBuffer();
    m_bof = true;
    m_eof = !m_hasRecord;
    m_state = TDataSetState::dsInactive;
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deLayoutChange);
}

void TDataSet::closeCursor()
{
    // The buffers are emptied and the state is announced before InternalClose, so a source
    // reacting to the notice finds a closed data set without a record. The fields are unbound
    // last, whether or not InternalClose throws.
    m_hasOld = false;
    m_hasRecord = false;
    m_active = TRecordBuffer();
    m_old = TRecordBuffer();
    m_spare = TRecordBuffer();
    m_bof = m_eof = true;
    SetState(TDataSetState::dsInactive);
    try {
        InternalClose();
    } catch (...) {
        unbindFields();
        throw;
    }
    unbindFields();
}

void TDataSet::createFields()
{
    for (const TFieldDef &d : m_fieldDefs) {
        TField *f = TField::create(d.DataType, this);
        f->m_fieldName = d.Name;
        f->setObjectName(d.Name);
        if (isStringType(d.DataType) || d.DataType == TFieldType::ftBytes
            || d.DataType == TFieldType::ftVarBytes || isBlobType(d.DataType))
            f->setSize(d.Size);
        f->setRequired(d.Required);
        f->m_default = true;
        f->m_dataSet = this;
        m_fields.append(f);
    }
    m_defaultFields = true;
}

void TDataSet::bindFields()
{
    // Data fields take the slot of their definition, and the other kinds follow after all
    // definitions. With 3 definitions and 2 calculated fields the slots are 0 to 2 and 3 to 4, and
    // m_slotCount is 5. A definition without a field still keeps its slot, so record values stay
    // in definition order.
    m_dataSlotCount = m_fieldDefs.Count();
    int calc = 0;
    for (TField *f : m_fields) {
        if (f->FieldKind() == TFieldKind::fkData) {
            int i = m_fieldDefs.IndexOf(f->FieldName());
            // A persistent data field that the opened data lacks stops the opening; openCursor
            // then rolls it back.
            if (i < 0)
                DatabaseError(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
            f->m_slot = i;
        } else {
            f->m_slot = m_dataSlotCount + calc++;
        }
    }
    m_calcFieldCount = calc;
    m_slotCount = m_dataSlotCount + calc;
}

void TDataSet::unbindFields()
{
    if (m_defaultFields) {
        // The list is emptied and each field's link is cut before the delete, so a field being
        // destroyed can no longer be found through this data set.
        const QList<TField *> made = m_fields;
        m_fields.clear();
        for (TField *f : made) {
            f->m_dataSet = nullptr;
            delete f;
        }
        m_defaultFields = false;
    }
    // Persistent fields outlive the closing; slot -1 marks them as bound to no record value.
    for (TField *f : m_fields)
        f->m_slot = -1;
    m_slotCount = m_dataSlotCount = m_calcFieldCount = 0;
    invalidateViewCache();
}

void TDataSet::InitFieldDefsFromFields()
{
    m_fieldDefs.Clear();
    for (TField *f : m_fields)
        if (f->FieldKind() == TFieldKind::fkData)
            m_fieldDefs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
}

TField *TDataSet::FindField(const QString &name) const
{
    for (TField *f : m_fields)
        if (sameFieldName(f->FieldName(), name))
            return f;
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

QList<TField *> TDataSet::GetFieldList(const QString &names) const
{
    QList<TField *> list;
    // Blanks around names and empty parts are ignored: "A; B;;" gives A and B, and an empty text
    // gives an empty list.
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            list.append(FieldByName(t));
    }
    return list;
}

void TDataSet::addField(TField *field)
{
    if (!m_fields.contains(field))
        m_fields.append(field);
}

void TDataSet::removeField(TField *field)
{
    m_fields.removeAll(field);
}

void TDataSet::fieldLayoutChanged()
{
    if (Active())
        DataEvent(TDataEvent::deLayoutChange);
}

// ------------------------------------------------------------------ cursor

TRecordBuffer TDataSet::spareBuffer()
{
    TRecordBuffer b = std::move(m_spare);
    m_spare = TRecordBuffer();
    // Room of its own is kept. Room still shared (a memory table's buffer
    // shares its stored record's values) is let go: clear() would allocate
    // a fresh block for it, which the next fetch, sharing a record again,
    // throws away.
    if (b.values.isDetached())
        b.values.clear();
    else
        b.values = QVector<QVariant>();
    b.recNo = -1;
    b.id = -1;
    return b;
}

void TDataSet::makeActive(TRecordBuffer &&fetched)
{
    // After the swap `fetched` holds the record just replaced, whose storage is kept for the next
    // fetch.
    std::swap(m_active, fetched);
    m_spare = std::move(fetched);
}

TGetResult TDataSet::fetch(TRecordBuffer &buffer, TGetMode mode)
{
    TGetResult r = GetRecord(buffer, mode, true);
    // Calculated values are filled in here, so the records loaded by opening, moving and resyncing
    // all have them before they become active.
    if (r == TGetResult::grOK && m_calcFieldCount > 0)
        CalculateFields(buffer);
    return r;
}

void TDataSet::First()
{
    moveToEnd(false);
}

void TDataSet::Last()
{
    moveToEnd(true);
}

void TDataSet::moveToEnd(bool last)
{
    // Any edit is finished first, while the active buffer still belongs to the record being
    // edited.
    CheckBrowseMode();
    DoBeforeScroll();
    if (last)
        InternalLast();
    else
        InternalFirst();
    TRecordBuffer b = spareBuffer();
    // The cursor stands outside the records at this point, so one step inward reaches the first or
    // last visible record.
    m_hasRecord = fetch(b, last ? TGetMode::gmPrior : TGetMode::gmNext) == TGetResult::grOK;
    if (m_hasRecord)
        makeActive(std::move(b));
    else
        m_active = TRecordBuffer();
    // First sets Bof even though a record is current, and Eof just when there is none; Last does
    // the reverse. On an empty data set both are true.
    m_bof = last ? !m_hasRecord : true;
    m_eof = last ? true : !m_hasRecord;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int moved = 0;
    // Moving further past an end already reached does nothing: no events, and 0 is returned.
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        DoBeforeScroll();
        m_bof = m_eof = false;
        // The cursor may stand elsewhere than the active record, so it is put back before stepping
        // from it.
        if (m_hasRecord)
            InternalSetToRecord(m_active);
        // Each pass moves one record, and the sign of `distance` gives the direction. MoveBy(5)
        // with two records ahead moves twice, fails on the third fetch, sets Eof and returns 2,
        // with the last record still active.
        while (distance != 0) {
            TRecordBuffer b = spareBuffer();
            TGetMode mode = distance > 0 ? TGetMode::gmNext : TGetMode::gmPrior;
            if (fetch(b, mode) != TGetResult::grOK) {
                if (distance > 0)
                    m_eof = true;
                else
                    m_bof = true;
                // The failed step may have left the cursor outside the records; it returns to the
                // record that stays active.
                if (m_hasRecord)
                    InternalSetToRecord(m_active);
                break;
            }
            makeActive(std::move(b));
            m_hasRecord = true;
            moved += distance > 0 ? 1 : -1;
            distance += distance > 0 ? -1 : 1;
        }
        DataEvent(TDataEvent::deDataSetScroll, nullptr, moved);
        DoAfterScroll();
    }
    return moved;
}

int TDataSet::RecNo() const
{
    return Active() ? GetRecNo() : -1;
}

int TDataSet::GetRecNo() const
{
    return (m_hasRecord || m_state == TDataSetState::dsInsert) ? m_active.recNo : -1;
}

void TDataSet::setRecNo(int value)
{
    CheckBrowseMode();
    SetRecNo(value);
}

void TDataSet::SetRecNo(int value)
{
    // Record numbers count from 1 and rows from 0. A number out of range, or that of the current
    // row, is ignored without an event.
    int row = value - 1;
    if (row < 0 || row >= GetRecordCount() || row == CurrentRow())
        return;
    DoBeforeScroll();
    SetCurrentRow(row);
    Resync();
    DoAfterScroll();
}

int TDataSet::RecordCount() const
{
    return Active() ? GetRecordCount() : 0;
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    InternalRefresh();
    if (m_hasRecord)
        InternalSetToRecord(m_active);
    Resync();
}

void TDataSet::Resync()
{
    invalidateViewCache();
    // The record at the cursor is tried first, then the next, then the prior one. After the last
    // record is deleted the first two find nothing, so the new last record becomes current. When
    // all three fail the data set is shown as empty.
    TRecordBuffer b = spareBuffer();
    TGetResult r = fetch(b, TGetMode::gmCurrent);
    if (r != TGetResult::grOK)
        r = fetch(b, TGetMode::gmNext);
    if (r != TGetResult::grOK)
        r = fetch(b, TGetMode::gmPrior);
    if (r == TGetResult::grOK) {
        makeActive(std::move(b));
        m_hasRecord = true;
        m_bof = m_eof = false;
    } else {
        m_active = TRecordBuffer();
        m_hasRecord = false;
        m_bof = m_eof = true;
    }
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::resyncActive()
{
    if (m_hasRecord)
        InternalSetToRecord(m_active);
    Resync();
}

void TDataSet::clearActive()
{
    // No notice is sent from here; a caller that wants the controls to follow uses
    // notifyDataSetChanged.
    m_active = TRecordBuffer();
    m_hasRecord = false;
    m_bof = m_eof = true;
    invalidateViewCache();
}

TBookmark TDataSet::GetBookmark() const
{
    // A record being inserted is not stored yet, so it has no bookmark.
    if (!Active() || !m_hasRecord || m_state == TDataSetState::dsInsert)
        return TBookmark();
    return BookmarkOf(m_active);
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    Resync();
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    return !bookmark.isEmpty();
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    // An absent bookmark sorts after a present one, and two absent ones are equal. Present ones
    // are compared byte by byte, which suits a subclass just when its bookmark bytes sort in
    // record order.
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (a.isEmpty())
        return 1;
    if (b.isEmpty())
        return -1;
    return a < b ? -1 : (b < a ? 1 : 0);
}

// ------------------------------------------------------------------ editing

template <typename Fn>
void TDataSet::checkOperation(const TDataSetErrorEvent &handler, Fn &&fn)
{
    // Runs until the operation succeeds or is given up. Without a handler, or with the preset
    // daFail, the error goes on to the caller; daAbort raises EAbort instead, and another answer
    // tries again. Exceptions other than EDatabaseError bypass the handler.
    for (;;) {
        try {
            fn();
            return;
        } catch (const EDatabaseError &e) {
            if (!handler)
                throw;
            TDataAction action = TDataAction::daFail;
            handler(this, e, action);
            if (action == TDataAction::daFail)
                throw;
            if (action == TDataAction::daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::InternalInitRecord(TRecordBuffer &buffer)
{
    // Gives the new record a null value for each slot and no identity in the store.
    buffer.values = QVector<QVariant>(m_slotCount);
    buffer.recNo = -1;
    buffer.id = -1;
}

void TDataSet::Edit()
{
    // This test comes before CheckBrowseMode, which would otherwise end the edit already running.
    if (isEditState(m_state))
        return;
    CheckActive();
    // With no record to edit, a new one is appended instead.
    if (!m_hasRecord) {
        Append();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    fire(BeforeEdit);
    InternalSetToRecord(m_active);
    checkOperation(OnEditError, [this] { InternalEdit(); });
    // Copied into the old record's own room where it has it, so the active
    // record stays unshared and its first change does not copy it.
    if (m_old.values.isDetached() && m_old.values.capacity() >= m_active.values.size()) {
        m_old.values.clear();
        m_old.values.append(m_active.values);
        m_old.recNo = m_active.recNo;
        m_old.id = m_active.id;
    } else {
        m_old = m_active;
    }
    m_hasOld = true;
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deRecordChange);
    fire(AfterEdit);
}

void TDataSet::Append()
{
    beginInsertAppend(true);
}

void TDataSet::Insert()
{
    beginInsertAppend(false);
}

void TDataSet::beginInsertAppend(bool append)
{
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    fire(BeforeInsert);
    DoBeforeScroll();
    // The current record is kept so that Cancel, or a failing OnNewRecord, can bring it back.
    m_beforeInsert = m_active;
    m_hadBeforeInsert = m_hasRecord;
    // Inserting into an empty data set counts as appending. The row is where views show the new
    // record: with 5 records, an append uses row 5 and an insert at the third record uses row 2.
    m_appending = append || !m_hasRecord;
    if (m_appending) {
        m_insertRow = GetRecordCount();
        InternalLast();
    } else {
        m_insertRow = CurrentRow();
        InternalSetToRecord(m_active);
    }
    InternalInsert();
    InternalInitRecord(m_active);
    m_hasOld = false;
    SetState(TDataSetState::dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // A failing OnNewRecord undoes the insert: the earlier record returns, the sources hear of
        // the browse state, and the exception goes on.
        m_state = TDataSetState::dsBrowse;
        m_active = m_beforeInsert;
        m_hasRecord = m_hadBeforeInsert;
        if (m_hasRecord)
            InternalSetToRecord(m_active);
        DataEvent(TDataEvent::deUpdateState);
        Resync();
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so leaving the new record untouched makes
    // CheckBrowseMode cancel it rather than post it.
    m_modified = false;
    invalidateViewCache();
    DataEvent(TDataEvent::deDataSetChange);
    fire(AfterInsert);
    DoAfterScroll();
}

void TDataSet::Post()
{
    // Raises in browse state, so Post needs an edit, insert or set-key state. It also brings
    // pending control texts into the fields before anything is checked.
    UpdateRecord();
    if (m_state == TDataSetState::dsSetKey) {
        // The key buffer keeps what was set; the data set browses again.
        SetState(TDataSetState::dsBrowse);
        DataEvent(TDataEvent::deDataSetChange);
        return;
    }
    // A source answering the update request may have ended the edit already.
    if (!isEditState(m_state))
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    fire(BeforePost);
    // A missing required value is a post error like any other: the error
    // handler hears of it too.
    checkOperation(OnPostError, [this] {
        CheckRequiredFields();
        InternalPost();
    });
    m_hasOld = false;
    SetState(TDataSetState::dsBrowse);
    // When the buffer is known to match the store, just the calculated fields are computed again;
    // otherwise the record is read back, since storing may have changed its values or position.
    if (PostedRecordIsActive()) {
        invalidateViewCache();
        if (m_calcFieldCount > 0)
            CalculateFields(m_active);
        m_hasRecord = true;
        m_bof = m_eof = false;
        DataEvent(TDataEvent::deDataSetChange);
    } else {
        Resync();
    }
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (m_state == TDataSetState::dsSetKey) {
        SetState(TDataSetState::dsBrowse);
        DataEvent(TDataEvent::deDataSetChange);
        return;
    }
    if (!isEditState(m_state))
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    fire(BeforeCancel);
    bool wasInsert = m_state == TDataSetState::dsInsert;
    // Dropping a new record moves the cursor back to a stored one.
    if (wasInsert)
        DoBeforeScroll();
    InternalCancel();
    if (wasInsert) {
        m_active = m_beforeInsert;
        m_hasRecord = m_hadBeforeInsert;
        // Returns to the record that was current before the insert, or to the start when there was
        // none.
        if (m_hasRecord)
            InternalSetToRecord(m_active);
        else
            InternalFirst();
    } else if (m_hasOld) {
        m_active = m_old;
        InternalSetToRecord(m_active);
    }
    m_hasOld = false;
    SetState(TDataSetState::dsBrowse);
    Resync();
    fire(AfterCancel);
    if (wasInsert)
        DoAfterScroll();
}

void TDataSet::SetKey()
{
    CheckBrowseMode();
    TRecordBuffer *key = KeyBuffer();
    if (!key)
        DatabaseError(QStringLiteral("The dataset has no key buffer"));
    // A key buffer with too few slots grows, so every bound field can use it; values already set
    // in it are kept.
    if (key->values.size() < m_slotCount)
        key->values.resize(m_slotCount);
    SetState(TDataSetState::dsSetKey);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record not yet stored has nothing to delete, so the insert or key entry is cancelled.
    if (m_state == TDataSetState::dsInsert || m_state == TDataSetState::dsSetKey) {
        Cancel();
        return;
    }
    if (!m_hasRecord)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    DataEvent(TDataEvent::deCheckBrowseMode);
    fire(BeforeDelete);
    DoBeforeScroll();
    InternalSetToRecord(m_active);
    checkOperation(OnDeleteError, [this] { InternalDelete(); });
    m_hasOld = false;
    // A delete made while editing also ends the edit, and its changes are dropped with the record.
    SetState(TDataSetState::dsBrowse);
    Resync();
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    // Values go to fields by position in the field list. Surplus values are ignored, and fields
    // without a value keep what the new record gave them.
    for (int i = 0; i < values.size() && i < m_fields.size(); ++i)
        m_fields[i]->setAsVariant(values[i]);
    Post();
}

void TDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    for (int i = 0; i < values.size() && i < m_fields.size(); ++i)
        m_fields[i]->setAsVariant(values[i]);
    Post();
}

void TDataSet::UpdateRecord()
{
    if (!isEditState(m_state) && m_state != TDataSetState::dsSetKey)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(TDataEvent::deCheckBrowseMode);
    switch (m_state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        // Pending texts are written first, because they can set m_modified, which decides between
        // Post and Cancel.
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
        break;
    case TDataSetState::dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::CheckRequiredFields()
{
    for (TField *f : std::as_const(m_fields)) {
        // Read-only, auto-increment and calculated fields are skipped, as the user is not the one
        // who fills them.
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == TFieldKind::fkData
            && f->DataType() != TFieldType::ftAutoInc && f->IsNull()) {
            f->FocusControl();
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
        }
    }
}

void TDataSet::SetState(TDataSetState state)
{
    // Setting the same state again returns early and leaves m_modified as it is; a real change
    // clears it.
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    DataEvent(TDataEvent::deUpdateState);
}

// ------------------------------------------------------------------ events

void TDataSet::DoAfterOpen() { fire(AfterOpen); }
void TDataSet::DoBeforeClose() { fire(BeforeClose); }
void TDataSet::DoAfterPost() { fire(AfterPost); }
void TDataSet::DoAfterDelete() { fire(AfterDelete); }
void TDataSet::DoOnNewRecord() { fire(OnNewRecord); }
void TDataSet::DoBeforeScroll() { fire(BeforeScroll); }
void TDataSet::DoAfterScroll() { fire(AfterScroll); }

void TDataSet::DataEvent(TDataEvent event, TField *field, int info)
{
    if (event == TDataEvent::deFieldChange && field) {
        // A change to a calculated or lookup field does not mark the record as modified, so by
        // itself it does not lead to a post.
        if (field->FieldKind() == TFieldKind::fkData || field->FieldKind() == TFieldKind::fkInternalCalc)
            m_modified = true;
        if (m_autoCalcFields && m_calcFieldCount > 0 && isEditState(m_state))
            CalculateFields(m_active);
    }
    // This happens before the test for disabled controls, so views do not read stale values while
    // notices are held back. The three excluded events change no record by themselves.
    if (event != TDataEvent::deCheckBrowseMode && event != TDataEvent::deUpdateRecord
        && event != TDataEvent::deFocusControl)
        invalidateViewCache();
    if (m_disableCount > 0) {
        // Controls that are switched off hear nothing but requests for their
        // pending edits; they catch up when the controls are enabled again.
        if (event != TDataEvent::deUpdateRecord && event != TDataEvent::deCheckBrowseMode)
            return;
    }
    // A copy is walked, since a source may add or remove links while handling the event.
    const QList<TDataSource *> sources = m_dataSources;
    for (TDataSource *s : sources)
        s->dataEvent(event, field, info);
}

void TDataSet::DisableControls()
{
    // Calls nest; the state is remembered at the outermost one, for EnableControls to compare
    // with.
    if (m_disableCount++ == 0)
        m_disabledState = m_state;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        // The held-back notices are replaced by at most two: one if the state differs, and one for
        // the data if the set was open both before and after.
        if (m_disabledState != m_state)
            DataEvent(TDataEvent::deUpdateState);
        if (m_disabledState != TDataSetState::dsInactive && m_state != TDataSetState::dsInactive)
            DataEvent(TDataEvent::deDataSetChange);
    }
}

void TDataSet::addDataSource(TDataSource *source)
{
    if (!m_dataSources.contains(source))
        m_dataSources.append(source);
}

void TDataSet::removeDataSource(TDataSource *source)
{
    m_dataSources.removeAll(source);
}

bool TDataSet::IsLinkedTo(TDataSource *source) const
{
    int guard = 0;
    // The step limit ends the walk when the master links form a loop that does not include this
    // data set.
    while (source && guard++ < 1000) {
        TDataSet *ds = source->DataSet();
        if (!ds)
            return false;
        if (ds == this)
            return true;
        source = ds->MasterDataSource();
    }
    return false;
}

} // namespace qz
