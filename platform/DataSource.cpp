/*
 * Relays events from a data set to the controls bound to it. An event enters through the source's
 * dataEvent, goes to the attached links, and each link turns it into one of its virtual notices;
 * the field link narrows these to a single field and calls the control's handlers. Edits travel
 * the other way: Edit goes from link to source to data set, and an update-record event makes the
 * links write pending values back. Source and link hold raw pointers to each other, so both
 * destructors and setDataSource must keep the two sides in step.
 */
#include "platform/DataSource.h"

#include "platform/DataSet.h"

namespace qz {

TDataSource::TDataSource(QObject *owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    // Iterates over a copy, because updateState runs notices that may change m_links. Clearing
    // m_source first makes each link compute an inactive state.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *l : links) {
        l->m_source = nullptr;
        l->updateState();
    }
}

TDataSet *TDataSource::DataSet() const
{
    return m_dataSet.data();
}

QObject *TDataSource::dataSetObject() const
{
    return m_dataSet.data();
}

void TDataSource::setDataSetObject(QObject *o)
{
    setDataSet(qobject_cast<TDataSet *>(o));
}

void TDataSource::setDataSet(TDataSet *ds)
{
    if (ds == m_dataSet)
        return;
    // Refuse a data set whose chain of master sources comes back here.
    int guard = 0;
    // Walks up the master chain before anything is changed, so a refusal leaves the old data set
    // attached. Example: ds has master source B, B shows data set E, and E's master is this
    // source, so the second step throws. The guard ends the walk after 1000 steps if the chain
    // loops without passing through here.
    for (TDataSet *d = ds; d && guard++ < 1000;) {
        TDataSource *master = d->MasterDataSource();
        if (master == this)
            throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
        d = master ? master->DataSet() : nullptr;
    }
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = ds;
    if (ds)
        ds->addDataSource(this);
    dataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

void TDataSource::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    dataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

TDataSetState TDataSource::State() const
{
    if (!m_dataSet || !m_enabled)
        return TDataSetState::dsInactive;
    return m_dataSet->State();
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_dataSet && State() == TDataSetState::dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::notifyLinks(TDataEvent event, TField *field, int info)
{
    // A notice may detach or destroy links. The copy keeps the iteration valid, and the contains
    // test skips a link that has left since.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *l : links)
        if (m_links.contains(l))
            l->dataEvent(event, field, info);
}

void TDataSource::dataEvent(TDataEvent event, TField *field, int info)
{
    // Handled ahead of the inactive check below, since links must also hear that the source went
    // inactive. m_state holds the last announced state, so OnStateChange fires only on a real
    // change, after the links have been told.
    if (event == TDataEvent::deUpdateState) {
        TDataSetState s = State();
        bool changed = s != m_state;
        m_state = s;
        notifyLinks(event, field, info);
        if (changed && OnStateChange)
            OnStateChange(this);
        return;
    }
    if (State() == TDataSetState::dsInactive)
        return;
    notifyLinks(event, field, info);
    switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
        if (OnDataChange)
            OnDataChange(this, field);
        break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case TDataEvent::deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (m_source)
        m_source->m_links.removeAll(this);
}

void TDataLink::setDataSource(TDataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->m_links.removeAll(this);
    m_source = source;
    if (source)
        source->m_links.append(this);
    updateState();
}

TDataSet *TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDataLink::setReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    updateState();
}

// m_editing changes only in updateState, so this returns true only if the state notice has already
// reached the link.
bool TDataLink::Edit()
{
    if (!m_readOnly && m_source)
        m_source->Edit();
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // While set, dataEvent drops field and record changes, so a value being written does not come
    // back and overwrite the control halfway. It is reset on an exception too, or the link would
    // stay deaf to them.
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::updateState()
{
    TDataSetState s = m_source ? m_source->State() : TDataSetState::dsInactive;
    bool active = s != TDataSetState::dsInactive;
    bool editing = active && !m_readOnly
                && (s == TDataSetState::dsEdit || s == TDataSetState::dsInsert || s == TDataSetState::dsSetKey);
    if (active != m_active) {
        m_active = active;
        // Cleared before ActiveChanged, so going from dsEdit to dsInactive gives ActiveChanged
        // alone, without EditingChanged. Going from dsInactive to dsInsert gives both,
        // ActiveChanged first.
        if (!active)
            m_editing = false;
        ActiveChanged();
    }
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::dataEvent(TDataEvent event, TField *field, int info)
{
    switch (event) {
    case TDataEvent::deUpdateState:
        updateState();
        break;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case TDataEvent::deDataSetChange:
        DataSetChanged();
        break;
    case TDataEvent::deDataSetScroll:
        DataSetScrolled(info);
        break;
    case TDataEvent::deLayoutChange:
        LayoutChanged();
        break;
    case TDataEvent::deUpdateRecord:
        UpdateRecord();
        break;
    case TDataEvent::deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case TDataEvent::deFocusControl:
        FocusControl(field);
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------- TFieldDataLink

void TFieldDataLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    updateField();
}

void TFieldDataLink::updateField()
{
    TField *f = nullptr;
    if (Active() && !m_fieldName.isEmpty())
        f = DataSet()->FindField(m_fieldName);
    // An inactive link or empty name resolves to null. Handlers run only when the field object
    // differs, and RecordChanged then also discards a pending modification.
    if (f != m_field) {
        m_field = f;
        EditingChanged();
        RecordChanged(nullptr);
    }
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && m_field && m_field->CanModify();
}

void TFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged()
{
    // Resolved first, so OnActiveChange already sees the new field.
    updateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::LayoutChanged()
{
    updateField();
}

void TFieldDataLink::RecordChanged(TField *field)
{
    // Null stands for the whole record.
    if (field == nullptr || field == m_field) {
        if (OnDataChange)
            OnDataChange();
        // Cleared after the handler, so a markModified caused by refreshing the control does not
        // count as a user's change.
        m_modified = false;
    }
}

void TFieldDataLink::UpdateData()
{
    if (m_modified) {
        if (m_field && OnUpdateData)
            OnUpdateData();
        // Not reached if OnUpdateData throws, so the change stays pending.
        m_modified = false;
    }
}

void TFieldDataLink::FocusControl(TField *field)
{
    if (field && field == m_field && OnFocusControl)
        OnFocusControl();
}

} // namespace qz
