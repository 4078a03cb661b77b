// The data grid's list of marked rows and its data link.
#include "framework/data/widgets/QzDBGrid.h"

#include "platform/Field.h"

#include <algorithm>

namespace qz {

// ---------------------------------------------------------------- bookmarks

bool TQZBookmarkList::find(const TBookmark &bookmark, int &index) const
{
    if (bookmark == m_cacheKey && m_cacheIndex >= 0) {
        index = m_cacheIndex;
        return m_cacheFound;
    }
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), bookmark);
    index = int(it - m_items.begin());
    const bool found = it != m_items.end() && *it == bookmark;
    m_cacheKey = bookmark;
    m_cacheIndex = index;
    m_cacheFound = found;
    return found;
}

bool TQZBookmarkList::Contains(const TBookmark &bookmark) const
{
    int index = 0;
    return !bookmark.isEmpty() && find(bookmark, index);
}

bool TQZBookmarkList::CurrentRowSelected() const
{
    const TDataSet *ds = m_grid->DataSet();
    return ds && ds->Active() && Contains(ds->GetBookmark());
}

void TQZBookmarkList::SetCurrentRowSelected(bool on)
{
    const TDataSet *ds = m_grid->DataSet();
    if (ds && ds->Active())
        Select(ds->GetBookmark(), on);
}

void TQZBookmarkList::Select(const TBookmark &bookmark, bool on)
{
    if (bookmark.isEmpty())
        return;
    int index = 0;
    const bool found = find(bookmark, index);
    if (found == on)
        return;
    if (on)
        m_items.insert(index, bookmark);
    else
        m_items.removeAt(index);
    m_cacheIndex = -1;
    m_grid->InvalidateGrid();
}

void TQZBookmarkList::Clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    m_cacheIndex = -1;
    m_grid->InvalidateGrid();
}

// ---------------------------------------------------------------- data link

void TGridDataLink::AddMapping(const QString &fieldName)
{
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
    if (!m_modified || m_inUpdateData)
        return;
    m_inUpdateData = true;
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
