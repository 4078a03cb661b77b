// The data grid's list of marked rows.
#include "framework/data/widgets/QzDBGrid.h"

#include <algorithm>

namespace qz {

// Keeps the set of marked records in two containers that must stay in step: m_marks maps an
// identity key to its bookmark, and m_order holds the same keys in the order they were marked. The
// key comes from the dataset's BookmarkIdentity, or is the bookmark itself when the grid has no
// dataset. Changes go to both containers, then the grid is repainted.
QByteArray TQZBookmarkList::identity(const TBookmark &bookmark) const
{
    const TDataSet *ds = m_grid->DataSet();
    return ds ? ds->BookmarkIdentity(bookmark) : bookmark;
}

bool TQZBookmarkList::Contains(const TBookmark &bookmark) const
{
    return !bookmark.isEmpty() && !m_marks.isEmpty() && m_marks.contains(identity(bookmark));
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
    const QByteArray key = identity(bookmark);
    // Asking for the state a row already has ends here, so a key never enters m_order twice.
    if (m_marks.contains(key) == on)
        return;
    if (on) {
        m_marks.insert(key, bookmark);
        m_order.append(key);
    } else {
        m_marks.remove(key);
        m_order.removeOne(key);
    }
    m_grid->InvalidateGrid();
}

void TQZBookmarkList::Clear()
{
    if (m_order.isEmpty())
        return;
    m_order.clear();
    m_marks.clear();
    m_grid->InvalidateGrid();
}

void TQZBookmarkList::Prune()
{
    const TDataSet *ds = m_grid->DataSet();
    if (m_order.isEmpty() || !ds || !ds->Active())
        return;
    const qsizetype before = m_order.size();
    // The bookmark is looked up before its key leaves m_marks, and m_order drops the key when the
    // predicate returns true.
    m_order.removeIf([this, ds](const QByteArray &key) {
        if (ds->BookmarkValid(m_marks.value(key)))
            return false;
        m_marks.remove(key);
        return true;
    });
    if (m_order.size() != before)
        m_grid->InvalidateGrid();
}

void TQZBookmarkList::Delete(bool lastFirst)
{
    TDataSet *ds = m_grid->DataSet();
    if (!ds || m_order.isEmpty())
        return;
    // Marks of records that are gone (deleted elsewhere, filtered out) are dropped.
    QList<TBookmark> bookmarks;
    for (const QByteArray &key : std::as_const(m_order)) {
        const TBookmark &bookmark = m_marks[key];
        if (ds->BookmarkValid(bookmark))
            bookmarks.append(bookmark);
    }
    // With lastFirst, marked records 2, 7 and 5 are deleted as 7, 5, 2; without it as 2, 5, 7.
    std::stable_sort(bookmarks.begin(), bookmarks.end(), [ds, lastFirst](const TBookmark &a, const TBookmark &b) {
        const int order = ds->CompareBookmarks(a, b);
        return lastFirst ? order > 0 : order < 0;
    });
    ds->DisableControls();
    // The destructor enables the controls again even when a delete throws.
    struct Enable {
        TDataSet *ds;
        ~Enable() { ds->EnableControls(); }
    } enable{ds};
    for (const TBookmark &bookmark : std::as_const(bookmarks)) {
        // Each record is found again by its identity, wherever the deletes
        // before it have moved it.
        ds->GotoBookmark(bookmark);
        ds->Delete();
        // Unmarking record by record keeps those not yet deleted marked if a later delete throws.
        const QByteArray key = identity(bookmark);
        m_marks.remove(key);
        m_order.removeOne(key);
    }
    m_order.clear();
    m_marks.clear();
    m_grid->InvalidateGrid();
}

} // namespace qz
