// The data grid's data link.
#include "framework/data/widgets/QzDBGrid.h"

#include "platform/Field.h"

namespace qz {

// ---------------------------------------------------------------- data link

void TGridDataLink::AddMapping(const QString &fieldName)
{
    // A missing dataset or unknown field still appends -1, which keeps positions in the map in
    // step with the order of the calls.
    int index = -1;
    if (TDataSet *ds = DataSet()) {
        if (TField *field = ds->FindField(fieldName))
            index = ds->Fields().indexOf(field);
    }
    m_fieldMap.append(index);
}

int TGridDataLink::GetMappedIndex(int column) const
{
    return column >= 0 && column < m_fieldMap.size() ? m_fieldMap.at(column) : -1;
}

void TGridDataLink::Reset()
{
    // A null field asks the grid to refresh the whole record, which discards the pending edit.
    if (m_modified)
        RecordChanged(nullptr);
    m_modified = false;
}

void TGridDataLink::ActiveChanged()
{
    m_grid->LinkActive(Active());
    m_modified = false;
}

void TGridDataLink::DataSetChanged()
{
    m_grid->DataChanged();
    m_modified = false;
}

void TGridDataLink::DataSetScrolled(int distance)
{
    m_grid->Scroll(distance);
}

void TGridDataLink::EditingChanged()
{
    m_grid->EditingChanged();
}

void TGridDataLink::LayoutChanged()
{
    m_grid->LayoutChanged();
}

void TGridDataLink::RecordChanged(TField *field)
{
    m_grid->RecordChanged(field);
    m_modified = false;
}

void TGridDataLink::UpdateData()
{
    // The second flag stops re-entry when the grid's UpdateData leads back here.
    if (!m_modified || m_inUpdateData)
        return;
    m_inUpdateData = true;
    // The destructor clears the flag even when the grid's UpdateData throws; m_modified then stays
    // true, so the edit is still pending.
    struct Done {
        TGridDataLink *link;
        ~Done() { link->m_inUpdateData = false; }
    } done{this};
    m_grid->UpdateData();
    m_modified = false;
}

void TGridDataLink::FocusControl(TField *field)
{
    m_grid->FocusControlOf(field);
}

} // namespace qz
