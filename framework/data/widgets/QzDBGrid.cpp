// The data grid: data link, columns and layout. Painting is in QzDBGridPaint.cpp.
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridServices.h"

#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzInplaceEdit.h"
#include "platform/Field.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>

namespace qz {

namespace {

// Keeps a grid of cells in step with a data set. Notices from the data link (LinkActive,
// DataChanged, Scroll) adjust the row count and carry the current record to the grid's row through
// syncCurrentRow, while a move in the grid goes the other way, through SelectCell to the data set;
// m_syncing stops one from setting off the other. Changes of columns, fonts or options ask for
// LayoutChanged, which runs internalLayout at once or when the outermost EndLayout comes. Typed
// text waits in m_editText until UpdateData writes it to the current field.
constexpr int IndicatorWidth = 11;
constexpr int MinFirstColumnWidth = 20;
constexpr int MinRowHeight = 20;

// Sets a flag for the length of a scope.
struct FlagScope {
    bool &flag;
    // The earlier value is restored, not false, so scopes can nest: updateRowCount called from
    // internalLayout finds m_syncing already true and leaves it true.
    bool saved;
    explicit FlagScope(bool &f) : flag(f), saved(f) { flag = true; }
    ~FlagScope() { flag = saved; }
};

// A lookup field counts as read-only when its key field is.
bool fieldReadOnly(const TField *field)
{
    if (field->ReadOnly())
        return true;
    if (field->Lookup() && field->DataSet()) {
        // "A; B" splits into "A" and " B", which is trimmed before the search. One read-only key
        // is enough, and a name that finds no field is passed over.
        const QStringList keys = field->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &key : keys)
            if (const TField *k = field->DataSet()->FindField(key.trimmed()); k && k->ReadOnly())
                return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- grid

TQZCustomDBGrid::TQZCustomDBGrid(QWidget *parent)
    : TQZCustomGrid(parent), m_dataLink(std::make_unique<TGridDataLink>(this)), m_selectedRows(this)
{
    // Must exist before EndLayout below, because internalLayout returns at once without columns.
    m_columns = new TQZDBGridColumns(this, this);
    m_titleFont = font();
    // The data grid fills and frames its cells itself.
    TQZCustomGrid::SetDefaultDrawing(false);
    SetScrollBars(TQZScrollStyle::Horizontal);
    // Under the lock the calls below only mark a layout as pending; EndLayout then runs it once.
    BeginLayout();
    SetColCount(2);
    SetRowCount(2);
    // The member starts out equal to DefaultDBGridOptions, so SetOptions would see no change and
    // return before giving the base grid its options. Emptying it first forces the full pass.
    m_dbOptions = TQZDBGridOptions();
    SetOptions(DefaultDBGridOptions);
    EndLayout();
}

TQZCustomDBGrid::~TQZCustomDBGrid()
{
    // Nothing may lay the grid out again while it is taken apart.
    m_layoutLock = 1;
    delete m_services;
    m_services = nullptr;
    // Unlinked while the columns still exist, since LinkActive walks them when the link closes.
    m_dataLink->setDataSource(nullptr);
    delete m_columns;
    m_columns = nullptr;
}

TDataSource *TQZCustomDBGrid::DataSource() const
{
    return m_dataLink->DataSource();
}

TDataSet *TQZCustomDBGrid::DataSet() const
{
    return m_dataLink->DataSet();
}

void TQZCustomDBGrid::SetDataSource(TDataSource *source)
{
    if (source == m_dataLink->DataSource())
        return;
    // The marks hold identities of the old data set's records and mean nothing in the new one.
    m_selectedRows.Clear();
    m_dataLink->setDataSource(source);
    // Run with the link's present state, so the columns are bound and laid out anew whether the
    // new source is open or closed.
    LinkActive(m_dataLink->Active());
}

void TQZCustomDBGrid::SetColumns(const TQZDBGridColumns &columns)
{
    m_columns->Assign(columns);
}

void TQZCustomDBGrid::SetFrozenCols(int count)
{
    // Only the lower end is checked here; internalLayout caps the fixed columns so that at least
    // one still scrolls.
    count = std::max(0, count);
    if (count == m_frozenCols)
        return;
    m_frozenCols = count;
    LayoutChanged();
}

void TQZCustomDBGrid::SetOptions(TQZDBGridOptions options)
{
    // Row selection wins over editing. The flags are dropped before the comparison below, so
    // asking for dgRowSelect with dgEditing a second time counts as no change.
    if (options & dgRowSelect)
        options &= ~TQZDBGridOptions(dgEditing | dgAlwaysShowEditor);
    if (options == m_dbOptions)
        return;
    const TQZDBGridOptions layoutOptions = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColLines
        | dgRowLines | dgRowSelect | dgAlwaysShowSelection;
    // Just the options in the mask need a new layout. Turning dgTabs on or off, for instance, ends
    // in a repaint.
    const bool relayout = (options & layoutOptions) != (m_dbOptions & layoutOptions);
    // Tested while m_dbOptions still holds the old options; after the assignment below, the loss
    // of dgMultiSelect could no longer be seen.
    if ((m_dbOptions & dgMultiSelect) && !(options & dgMultiSelect))
        m_selectedRows.Clear();
    m_dbOptions = options;

    TSWGridOptions grid;
    if (options & dgColLines)
        grid |= goFixedVertLine | goVertLine;
    if (options & dgRowLines)
        grid |= goFixedHorzLine | goHorzLine;
    if (options & dgColumnResize)
        grid |= goColSizing | goColMoving;
    if (options & dgTabs)
        grid |= goTabs;
    if (options & dgRowSelect)
        grid |= goRowSelect;
    if (options & dgEditing)
        grid |= goEditing;
    if (options & dgAlwaysShowEditor)
        grid |= goAlwaysShowEditor;
    if (options & dgReceiptMode)
        grid |= goReceiptMode;
    {
        // With m_syncing on, SelectCell accepts a cell without touching the data set, so a cell
        // move made by the base here leaves the current record alone.
        FlagScope syncing(m_syncing);
        TQZCustomGrid::SetOptions(grid);
    }
    if (relayout)
        LayoutChanged();
    else
        InvalidateGrid();
}

void TQZCustomDBGrid::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    LayoutChanged();
}

void TQZCustomDBGrid::SetTitleFont(const QFont &font)
{
    m_titleFont = font;
    // From here on changeEvent no longer replaces the title font when the grid's own font changes.
    m_titleFontSet = true;
    LayoutChanged();
}

void TQZCustomDBGrid::SetDefaultDrawing(bool on)
{
    // Kept apart from the base grid's flag of the same meaning, which the constructor turns off
    // for good drawing control by this class.
    m_dbDefaultDrawing = on;
    InvalidateGrid();
}

void TQZCustomDBGrid::SetDefaultRowHeight(int height)
{
    // The height given is only a proposal: the layout that follows runs measureRowHeights, which
    // may replace it.
    TQZCustomGrid::SetDefaultRowHeight(height);
    LayoutChanged();
}

void TQZCustomDBGrid::changeEvent(QEvent *e)
{
    TQZCustomGrid::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        if (!m_titleFontSet)
            m_titleFont = font();
        LayoutChanged();
    } else if (e->type() == QEvent::EnabledChange) {
        InvalidateGrid();
    }
}

// ---------------------------------------------------------------- current column and field

TQZColumn *TQZCustomDBGrid::SelectedColumn() const
{
    const int index = SelectedIndex();
    // The index is -1 when the current cell is in the indicator column, so both ends are checked
    // and nullptr means no current column.
    return index >= 0 && index < m_columns->Count() ? m_columns->GetColumn(index) : nullptr;
}

TField *TQZCustomDBGrid::SelectedField() const
{
    const TQZColumn *column = SelectedColumn();
    return column ? column->GetField() : nullptr;
}

void TQZCustomDBGrid::SetSelectedIndex(int index)
{
    MoveCol(DataToRawColumn(index), 0);
}

// ---------------------------------------------------------------- layout

void TQZCustomDBGrid::BeginLayout()
{
    ++m_layoutLock;
}

void TQZCustomDBGrid::EndLayout()
{
    // The layout runs while the lock is still 1, so requests raised during it are only noted and
    // cannot start a second one inside it. With two nested BeginLayout calls, the first EndLayout
    // just goes from 2 to 1 and the second does the work. Calls must pair.
    if (m_layoutLock == 1 && m_layoutPending) {
        m_layoutPending = false;
        internalLayout();
    }
    --m_layoutLock;
}

void TQZCustomDBGrid::LayoutChanged()
{
    if (m_layoutLock > 0 || m_inLayout) {
        m_layoutPending = true;
        return;
    }
    // Outside a batch a batch of one is opened, so internalLayout is entered from here with the
    // lock held, as ColWidthsChanged and CanEditShow expect.
    BeginLayout();
    m_layoutPending = true;
    EndLayout();
}

void TQZCustomDBGrid::EndUpdate()
{
    // A surplus call does not take the count below 0; it just repaints.
    if (m_updateLock > 0)
        --m_updateLock;
    if (m_updateLock == 0)
        InvalidateGrid();
}

void TQZCustomDBGrid::DefineFieldMap()
{
    TDataSet *ds = DataSet();
    // The map decides what bindColumns makes of default columns: the visible fields in field
    // order. For customized columns it is built from their own names instead. Entries are added to
    // what is there, so internalLayout clears the map first.
    if (m_columns->State() == TQZDBGridColumns::csCustomized) {
        for (int i = 0; i < m_columns->Count(); ++i)
            m_dataLink->AddMapping(m_columns->GetColumn(i)->FieldName());
    } else if (ds) {
        for (TField *field : ds->Fields())
            if (field->Visible())
                m_dataLink->AddMapping(field->FieldName());
    }
}

void TQZCustomDBGrid::bindColumns()
{
    // With the link closed this is nullptr, which unbinds the columns below instead of leaving
    // them on fields of a closed data set.
    TDataSet *ds = m_dataLink->Active() ? DataSet() : nullptr;
    if (m_columns->State() == TQZDBGridColumns::csCustomized) {
        for (int i = 0; i < m_columns->Count(); ++i) {
            TQZColumn *column = m_columns->GetColumn(i);
            // A column whose name is empty or finds no field stays in the collection, with no
            // field.
            column->m_field = ds && !column->FieldName().isEmpty() ? ds->FindField(column->FieldName()) : nullptr;
        }
        return;
    }
    // Default columns follow the field map: one per mapped field, reused when
    // one is already bound to it, in map order; at least one column.
    m_columns->BeginUpdate();
    const int mapped = ds ? m_dataLink->MappedCount() : 0;
    for (int i = 0; i < mapped; ++i) {
        // QList::value gives nullptr for an index out of range, so the -1 of an unmapped entry
        // yields a column without a field.
        TField *field = ds->Fields().value(m_dataLink->GetMappedIndex(i));
        int found = -1;
        // Places before i are already settled, so the search starts at i. With fields A, B, C and
        // columns B, A: A is found at 1 and moved to 0, B is then found at 1 and stays, and C is
        // not found and is added at 2.
        for (int j = i; j < m_columns->Count(); ++j) {
            if (m_columns->GetColumn(j)->m_field == field) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            TQZColumn *column = m_columns->AddDefault();
            column->m_fieldName = field ? field->FieldName() : QString();
            column->m_field = field;
            found = m_columns->Count() - 1;
        }
        if (found != i)
            m_columns->Move(found, i);
    }
    // Surplus columns go from the end, where no other column changes its place. One is kept even
    // when nothing is mapped.
    while (m_columns->Count() > std::max(mapped, 1))
        m_columns->Delete(m_columns->Count() - 1);
    if (m_columns->Count() == 0)
        m_columns->AddDefault();
    // The column that is left may still point to a field from an earlier binding, so it is
    // blanked.
    if (mapped == 0) {
        TQZColumn *only = m_columns->GetColumn(0);
        only->m_field = nullptr;
        only->m_fieldName.clear();
    }
    // These changes are part of the layout now running, so the collection's pending mark is
    // dropped before its update ends.
    m_columns->m_pending = false;
    m_columns->EndUpdate();
}

int TQZCustomDBGrid::hiddenFrozenCount() const
{
    // Hidden columns met before FrozenCols visible ones have been passed, and
    // the hidden ones right after that zone, scroll with the frozen ones.
    int hidden = 0;
    int visible = 0;
    int i = 0;
    const int count = m_columns->Count();
    // With FrozenCols 2 and columns shown, hidden, shown, hidden, shown, this loop stops at index
    // 3 with one hidden column, and the next loop adds the one at index 3. The result 2, plus the
    // 2 frozen ones and the indicator, makes 5 fixed columns.
    for (; i < count && visible < m_frozenCols; ++i) {
        if (m_columns->GetColumn(i)->Showing())
            ++visible;
        else
            ++hidden;
    }
    for (; i < count && !m_columns->GetColumn(i)->Showing(); ++i)
        ++hidden;
    // When no column shows, one hidden column is left out of the count so that the fixed zone does
    // not take them all. This reads m_visibleColumns, which must be filled beforehand.
    if (m_visibleColumns.isEmpty() && hidden > 0)
        --hidden;
    return hidden;
}

void TQZCustomDBGrid::updateRowCount()
{
    const int records = m_dataLink->Active() && DataSet() ? DataSet()->viewRowCount() : 0;
    // One data row stays even without records: with titles, 0 records give 2 rows and 10 records
    // give 11.
    const int count = m_titleOffset + std::max(1, records);
    if (count != RowCount()) {
        // Changing the row count may make the base move its current cell; that must not move the
        // data set.
        FlagScope syncing(m_syncing);
        SetRowCount(count);
    }
}

void TQZCustomDBGrid::measureRowHeights()
{
    // Rows take the text height of "Wg" plus 3 (and the line) when the height
    // given is 25 or less, and are never lower than 20.
    int k = QFontMetrics(font()).height() + 3;
    if (m_dbOptions & dgRowLines)
        k += GridLineWidth();
    int height = TQZCustomGrid::DefaultRowHeight();
    // With a font height of 16 and a line of 1, k is 16 + 3 + 1 = 20, so a height of 22 becomes
    // 20, while a height of 30 stays.
    if (height <= 25)
        height = k;
    height = std::max(height, MinRowHeight);
    if (height != TQZCustomGrid::DefaultRowHeight())
        TQZCustomGrid::SetDefaultRowHeight(height);
}

void TQZCustomDBGrid::rebuildTitleTree()
{
    const int measured = QFontMetrics(m_titleFont).height() + 4;
    QList<TQZTitleTree::Column> leaves;
    // Hidden columns are left out, so captions are grouped over the columns that show.
    for (const TQZColumn *column : m_visibleColumns)
        leaves.append({column->Title()->GetCaption(), column->GetWidth()});
    m_titleTree.Rebuild(leaves, measured);
    const QFontMetrics fm(m_titleFont);
    // Gives the height a caption needs when wrapped to its width. The tall rectangle only leaves
    // room for as many lines as it takes.
    const int height = m_titleTree.Measure([&fm](const QString &caption, int width) {
        if (caption.isEmpty())
            return 0;
        return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, caption).height();
    });
    // Row 0 is the title row only when m_titleOffset is 1, so callers check that first. The row is
    // at least one text line plus 4 high, even if the captions are empty.
    SetRowHeights(0, std::max(height, measured));
}

void TQZCustomDBGrid::SetColumnAttributes()
{
    for (int i = 0; i < m_columns->Count(); ++i) {
        const TQZColumn *column = m_columns->GetColumn(i);
        const int raw = DataToRawColumn(i);
        SetColWidths(raw, column->GetWidth());
        const TField *field = column->GetField();
        // Tab skips cells that could not be edited. While the link is closed no data column is a
        // tab stop, so this has to run again once it opens, which the layout in LinkActive does.
        SetTabStops(raw, column->Showing() && !column->ReadOnly() && m_dataLink->Active() && field
                             && !field->Calculated() && !fieldReadOnly(field) && column->TabStop());
    }
    if (m_dbOptions & dgIndicator) {
        SetColWidths(0, IndicatorWidth);
        SetTabStops(0, false);
    }
    // Applies to grid column 0 whatever it holds: the indicator's 11 set above becomes 20, and so
    // does a first data column of 15. A negative width is left as it is.
    if (ColWidths(0) >= 0 && ColWidths(0) < MinFirstColumnWidth)
        SetColWidths(0, MinFirstColumnWidth);
}

void TQZCustomDBGrid::internalLayout()
{
    if (m_inLayout || !m_columns)
        return;
    FlagScope inLayout(m_inLayout);
    FlagScope syncing(m_syncing);
    // Remembered as a data column, before m_indicatorOffset changes. Grid column 3 with an
    // indicator is index 2, and when the indicator goes, the same column is found again at grid
    // column 2.
    const int oldIndex = SelectedIndex();

    // Persistent columns push out default ones, wherever they stand.
    bool anyPersistent = false;
    for (int i = 0; i < m_columns->Count() && !anyPersistent; ++i)
        anyPersistent = m_columns->GetColumn(i)->IsPersistent();
    if (anyPersistent) {
        m_columns->BeginUpdate();
        // Runs backwards so that a deletion does not shift the columns still to be looked at.
        for (int i = m_columns->Count() - 1; i >= 0; --i)
            if (!m_columns->GetColumn(i)->IsPersistent())
                m_columns->Delete(i);
        m_columns->m_pending = false;
        m_columns->EndUpdate();
    }
    // Both offsets are set before the steps below, which convert between data and grid positions
    // with them.
    m_indicatorOffset = (m_dbOptions & dgIndicator) ? 1 : 0;
    m_titleOffset = (m_dbOptions & dgTitles) ? 1 : 0;
    // The map is rebuilt from nothing before bindColumns reads it.
    m_dataLink->ClearMapping();
    if (m_dataLink->Active())
        DefineFieldMap();
    bindColumns();

    // Filled after bindColumns, which may add or delete columns, and before hiddenFrozenCount and
    // rebuildTitleTree, which read it.
    m_visibleColumns.clear();
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->GetColumn(i)->Showing())
            m_visibleColumns.append(m_columns->GetColumn(i));

    SetColCount(m_columns->Count() + m_indicatorOffset);
    int fixed = m_indicatorOffset + hiddenFrozenCount();
    // Default columns without an open data set come down to one blank column, so there is nothing
    // to freeze.
    if (m_dataLink->Active() || m_columns->State() == TQZDBGridColumns::csCustomized)
        fixed += m_frozenCols;
    // Leaves one column to scroll: an indicator and 3 columns with FrozenCols 5 ask for 6 fixed
    // columns and get 3.
    SetFixedCols(std::min(fixed, ColCount() - 1));

    measureRowHeights();
    updateRowCount();
    SetFixedRows(m_titleOffset);
    if (m_titleOffset > 0)
        rebuildTitleTree();
    else if (RowHeights(0) != TQZCustomGrid::DefaultRowHeight())
        SetRowHeights(0, TQZCustomGrid::DefaultRowHeight()); // the title row is a data row now
    SetColumnAttributes();

    // Puts the cursor back on the data column it was on, if that place still exists. Otherwise a
    // cursor standing on the indicator goes to the first data column.
    if (oldIndex >= 0 && DataToRawColumn(oldIndex) < ColCount() && DataToRawColumn(oldIndex) != Col())
        MoveCurrent(DataToRawColumn(oldIndex), Row(), true, false);
    else if (Col() < m_indicatorOffset && ColCount() > m_indicatorOffset)
        MoveCurrent(m_indicatorOffset, Row(), true, false);
    // Turned off by hand ahead of the scope's end, because syncCurrentRow returns at once while it
    // is set.
    m_syncing = false;
    syncCurrentRow();
    UpdateScrollRange();
    InvalidateEditor();
    InvalidateGrid();
    // Cleared last, so requests raised by the steps above do not cause another layout at the next
    // EndLayout.
    m_layoutPending = false;
}

void TQZCustomDBGrid::ColumnChanged(TQZColumn *column)
{
    // Inside a batch the single column is not handled by itself; the full layout at the end covers
    // it.
    if (m_layoutLock > 0 || m_inLayout) {
        m_layoutPending = true;
        return;
    }
    const int raw = DataToRawColumn(column->Index());
    if (raw < 0 || raw >= ColCount())
        return;
    // The lock keeps ColWidthsChanged from writing the widths set below back into the columns.
    BeginLayout();
    // Width and tab stop (a column's tab stop may change alone).
    SetColumnAttributes();
    if (m_titleOffset > 0)
        rebuildTitleTree();
    EndLayout();
    InvalidateGrid();
}

void TQZCustomDBGrid::ColWidthsChanged()
{
    TQZCustomGrid::ColWidthsChanged();
    // Widths the user dragged go back into the columns.
    if (!(m_dataLink->Active() || m_columns->State() == TQZDBGridColumns::csCustomized) || m_layoutLock > 0
        || m_inLayout || m_updateLock > 0)
        return;
    // With the lock held, ColumnChanged only notes the new widths, so several changed columns cost
    // one layout.
    BeginLayout();
    for (int raw = m_indicatorOffset; raw < ColCount(); ++raw) {
        TQZColumn *column = m_columns->GetColumn(RawToDataColumn(raw));
        // Hidden columns are passed over, so their stored width survives.
        if (column->Showing() && ColWidths(raw) >= 0 && ColWidths(raw) != column->GetWidth())
            column->SetWidth(ColWidths(raw));
    }
    // Marked even when no width differed, so that the titles are measured again.
    m_layoutPending = true;
    EndLayout();
}

void TQZCustomDBGrid::ColumnMoved(int fromIndex, int toIndex)
{
    const int from = RawToDataColumn(fromIndex);
    const int to = RawToDataColumn(toIndex);
    if (from < 0 || to < 0 || from >= m_columns->Count() || to >= m_columns->Count())
        return;
    TField *moved = m_columns->GetColumn(from)->GetField();
    TField *target = m_columns->GetColumn(to)->GetField();
    if (m_columns->State() == TQZDBGridColumns::csDefault && m_dataLink->Active() && moved && target) {
        // Default columns follow the field order: move the field.
        moved->setIndex(target->Index());
    } else {
        m_columns->Move(from, to);
    }
    // The handler gets data columns, not grid columns: with an indicator, a move from grid column
    // 3 to 1 is reported as 2 to 0.
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

bool TQZCustomDBGrid::BeginColumnDrag(int &origin, int &, const QPoint &)
{
    return origin >= m_indicatorOffset;
}

bool TQZCustomDBGrid::CheckColumnDrag(int &, int &destination, const QPoint &)
{
    // A column cannot be dropped into the fixed zone: with an indicator and 2 frozen columns,
    // FixedCols is 3, so place 2 is refused and 3 accepted.
    return destination >= m_indicatorOffset && destination >= FixedCols();
}

bool TQZCustomDBGrid::EndColumnDrag(int &, int &destination, const QPoint &)
{
    return destination >= m_indicatorOffset && destination >= FixedCols();
}

// ---------------------------------------------------------------- data link notices

void TQZCustomDBGrid::LinkActive(bool value)
{
    if (!value)
        HideEditor();
    m_selectedRows.Clear();
    // The fields are dropped here and not left to the layout, which a lock may hold back while the
    // columns still point to them.
    if (!value) {
        for (int i = 0; i < m_columns->Count(); ++i)
            m_columns->GetColumn(i)->m_field = nullptr;
    }
    LayoutChanged();
    UpdateScrollRange();
    // Comes after the layout, as CanEditShow refuses an editor while the layout is locked.
    if (value && (m_dbOptions & dgAlwaysShowEditor))
        ShowEditor();
}

// Brings the grid to the data set's current record, the reverse of SelectCell. It does nothing
// while m_syncing is set, since the move then came from the grid or from a layout.
void TQZCustomDBGrid::syncCurrentRow()
{
    if (m_syncing || !m_dataLink->Active() || !DataSet())
        return;
    const int current = DataSet()->viewCurrentRow();
    if (current < 0)
        return;
    const int target = DataToRawRow(current);
    // The record may be newer than the row count, so the rows are counted again before giving up.
    if (target >= RowCount())
        updateRowCount();
    if (target >= RowCount())
        return;
    FlagScope syncing(m_syncing);
    if (target == Row()) {
        // Same record: only make sure it shows; the editor stays where it is.
        ScrollIntoView(Col(), target);
        return;
    }
    // A cursor on the indicator moves to the first data column (0 becomes 1), while column 4 stays
    // 4. The inner limit keeps the result inside a grid of one column.
    MoveCurrent(std::max(Col(), std::min(m_indicatorOffset, ColCount() - 1)), target, true, true);
    InvalidateEditor();
}

void TQZCustomDBGrid::DataChanged()
{
    if (m_inLayout)
        return;
    // Marks of vanished records go before the repaint below, and the row count is set before the
    // cursor needs it.
    m_selectedRows.Prune();
    updateRowCount();
    syncCurrentRow();
    UpdateScrollRange();
    InvalidateEditor();
    InvalidateGrid();
}

void TQZCustomDBGrid::Scroll(int distance)
{
    if (m_inLayout)
        return;
    // Taken before the sync, so a notice with distance 0 that still changed the row is treated as
    // a move.
    const int oldRow = Row();
    updateRowCount();
    syncCurrentRow();
    UpdateScrollPos();
    if (distance != 0 || oldRow != Row()) {
        if (!(m_dbOptions & dgAlwaysShowEditor))
            HideEditor();
        InvalidateGrid();
        // An editor that stays visible is shown again for the new record; otherwise it was hidden
        // above.
        if (m_dbOptions & dgAlwaysShowEditor)
            ShowEditor();
    }
}

void TQZCustomDBGrid::EditingChanged()
{
    // An insert adds a row, a cancelled one takes it away.
    updateRowCount();
    syncCurrentRow();
    if (m_dbOptions & dgIndicator)
        InvalidateCell(0, Row());
    InvalidateGrid();
}

void TQZCustomDBGrid::RecordChanged(TField *field)
{
    if (!field) {
        InvalidateGrid();
    } else {
        // The search does not stop at the first match, because several columns may show the same
        // field.
        for (int i = 0; i < m_columns->Count(); ++i)
            if (m_columns->GetColumn(i)->GetField() == field)
                InvalidateCol(DataToRawColumn(i));
    }
    TField *current = SelectedField();
    // The editor is refreshed only when the field's text differs from the text last read or typed.
    // When UpdateData writes "5" and the field reads back "5", the editor is left alone; if it
    // reads back "5.00", the new text is fetched.
    if ((!field || field == current) && current && current->Text() != m_editText) {
        InvalidateEditor();
        if (InplaceEditor())
            InplaceEditor()->Deselect();
    }
}

void TQZCustomDBGrid::UpdateData()
{
    TField *field = SelectedField();
    // A visible editor holds the newest text. Without one, the text last kept by GetEditText or
    // SetEditText is written. The target is the current column's field, so this must run before
    // the column changes.
    if (InplaceEditor() && InplaceEditor()->isVisible())
        m_editText = InplaceEditor()->text();
    if (field)
        field->setText(m_editText);
}

void TQZCustomDBGrid::FocusControlOf(TField *field)
{
    for (int i = 0; i < m_columns->Count(); ++i) {
        if (m_columns->GetColumn(i)->GetField() == field) {
            SetSelectedIndex(i);
            // The move may not have happened, so the editor opens only if the field really became
            // current.
            if (SelectedField() == field && CanFocusGrid()) {
                setFocus(Qt::OtherFocusReason);
                ShowEditor();
            }
            return;
        }
    }
}

// ---------------------------------------------------------------- the grid base's hooks

bool TQZCustomDBGrid::SelectCell(int aCol, int aRow)
{
    if (m_syncing || !m_dataLink->Active())
        return true;
    // The editor's text goes into the field of the column being left.
    if (aCol != Col())
        m_dataLink->UpdateRecord();
    if (aRow == Row())
        return true;
    TDataSet *ds = DataSet();
    const int dataRow = RawToDataRow(aRow);
    // The title row gives -1 and the blank row of an empty data set gives 0 with a count of 0;
    // both are refused.
    if (dataRow < 0 || dataRow >= ds->viewRowCount())
        return false;
    // Moving the data set sends notices back to the grid; with the flag set, syncCurrentRow does
    // not move the cell while the base is still moving it.
    FlagScope syncing(m_syncing);
    ds->viewSetCurrentRow(dataRow);
    // The data set may have stayed or ended up elsewhere, and then the move is refused so that
    // cell and record agree.
    return ds->viewCurrentRow() == dataRow;
}

QString TQZCustomDBGrid::GetEditText(int aCol, int)
{
    QString text;
    if (m_dataLink->Active()) {
        const int index = RawToDataColumn(aCol);
        if (index >= 0 && index < m_columns->Count())
            if (const TField *field = m_columns->GetColumn(index)->GetField())
                text = field->Text();
    }
    // Kept even when empty, because RecordChanged compares the field's text with it.
    m_editText = text;
    return text;
}

void TQZCustomDBGrid::SetEditText(int, int, const QString &value)
{
    m_editText = value;
}

int TQZCustomDBGrid::GetEditLimit() const
{
    const TField *field = SelectedField();
    // A string field of size 20 gives 20; other types give 0, whatever their size.
    if (field && isStringType(field->DataType()))
        return field->Size();
    return 0;
}

QString TQZCustomDBGrid::GetEditMask(int aCol, int) const
{
    if (!m_dataLink->Active())
        return {};
    const int index = RawToDataColumn(aCol);
    if (index < 0 || index >= m_columns->Count())
        return {};
    const TField *field = m_columns->GetColumn(index)->GetField();
    return field ? field->EditMask() : QString();
}

// More than a question: when the answer is true, the data set has been put into edit mode and the
// link marked as modified. Call it only when the text is about to change.
bool TQZCustomDBGrid::CanEditModify() const
{
    if (m_readOnly || !m_dataLink->Active() || m_dataLink->ReadOnly())
        return false;
    const TQZColumn *column = SelectedColumn();
    const TField *field = column ? column->GetField() : nullptr;
    if (!field || column->ReadOnly() || !field->CanModify())
        return false;
    // Binary, memo, picture and object fields take typed text only through
    // a text handler of their own.
    switch (field->DataType()) {
    case TFieldType::ftBytes: case TFieldType::ftVarBytes: case TFieldType::ftBlob: case TFieldType::ftMemo:
    case TFieldType::ftGraphic: case TFieldType::ftFmtMemo: case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle: case TFieldType::ftTypedBinary: case TFieldType::ftADT:
    case TFieldType::ftArray: case TFieldType::ftReference: case TFieldType::ftDataSet:
    case TFieldType::ftOraBlob: case TFieldType::ftOraClob:
        if (!field->OnSetText)
            return false;
        break;
    default:
        break;
    }
    // Typing puts the record into edit mode; the text goes back on UpdateData.
    if (!m_dataLink->Edit())
        return false;
    // Set only after Edit has succeeded, so a refused edit leaves no text waiting to be written.
    m_dataLink->MarkModified();
    return true;
}

bool TQZCustomDBGrid::CanEditAcceptKey(QChar ch) const
{
    const TField *field = SelectedField();
    return m_dataLink->Active() && field && field->IsValidChar(ch);
}

bool TQZCustomDBGrid::CanEditShow() const
{
    return m_layoutLock == 0 && TQZCustomGrid::CanEditShow();
}

// ---------------------------------------------------------------- vertical scroll bar

void TQZCustomDBGrid::UpdateScrollRange()
{
    const TGridCoord maxTopLeft = MaxTopLeft();
    SetScrollBarState(Qt::Horizontal, ColCount() > FixedCols() && maxTopLeft.X > FixedCols(), GridScrollMax,
                      ScrollThumbOf(LeftCol(), FixedCols(), maxTopLeft.X), 16);
    UpdateScrollPos();
}

void TQZCustomDBGrid::UpdateScrollPos()
{
    const TGridCoord maxTopLeft = MaxTopLeft();
    // Only moves a bar that UpdateScrollRange has given a range.
    if (horizontalScrollBar()->maximum() > 0)
        SetScrollBarState(Qt::Horizontal, true, GridScrollMax, ScrollThumbOf(LeftCol(), FixedCols(), maxTopLeft.X), 16);
    // The vertical bar shows the current record within the records (or, for
    // a data set that cannot number its records, top, middle or bottom).
    const TDataSet *ds = DataSet();
    if (!m_dataLink->Active() || !ds) {
        ApplyScrollBar(Qt::Vertical, true, 0, 0, 0, 1);
        return;
    }
    if (ds->IsSequenced()) {
        const int count = ds->RecordCount();
        const TDataSetState state = ds->State();
        // In states other than browse and edit, such as an insert, the bar keeps its position
        // instead of asking for a record number.
        int pos = verticalScrollBar()->value();
        if (state == TDataSetState::dsBrowse || state == TDataSetState::dsEdit)
            pos = ds->RecNo();
        // The lower limits of 1 keep an empty data set valid: 0 records give the range 1 to 1 at
        // position 1.
        ApplyScrollBar(Qt::Vertical, true, 1, std::max(1, count), std::max(1, pos), std::max(1, VisibleRowCount()));
    } else {
        // The same scale of 0 to 4 is read back under ThumbPosition, where 1 and 3 stand for a
        // page back and a page forward.
        const int pos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
        ApplyScrollBar(Qt::Vertical, true, 0, 4, pos, 1);
    }
}

void TQZCustomDBGrid::ModifyScrollBar(Qt::Orientation bar, ScrollCode code, int pos)
{
    if (bar == Qt::Horizontal) {
        TQZCustomGrid::ModifyScrollBar(bar, code, pos);
        return;
    }
    TDataSet *ds = DataSet();
    if (!m_dataLink->Active() || !ds)
        return;
    if (CanFocusGrid())
        setFocus(Qt::OtherFocusReason);
    const GridDrawInfo info = CalcDrawInfo();
    // MoveBy counts from the current record, which can be anywhere in the window. With row 10 on
    // top, 20 last and 14 current, LineUp moves by 10 - 1 - 14 = -5 to row 9, and LineDown by 20 +
    // 1 - 14 = 7 to row 21.
    const int current = ds->viewCurrentRow();
    switch (code) {
    case ScrollCode::LineUp:
        // To the record just above the first row shown.
        ds->MoveBy(RawToDataRow(TopRow()) - 1 - current);
        break;
    case ScrollCode::LineDown:
        // To the record just below the last row shown.
        ds->MoveBy(RawToDataRow(info.vert.lastFullVisibleCell) + 1 - current);
        break;
    case ScrollCode::PageUp: ds->MoveBy(-VisibleRowCount()); break;
    case ScrollCode::PageDown: ds->MoveBy(VisibleRowCount()); break;
    case ScrollCode::ThumbTrack: break; // the record follows when the thumb is let go
    case ScrollCode::ThumbPosition:
        if (ds->IsSequenced()) {
            if (pos <= 1)
                ds->First();
            else if (pos >= ds->RecordCount())
                ds->Last();
            else
                ds->setRecNo(pos);
        } else {
            switch (pos) {
            case 0: ds->First(); break;
            case 1: ds->MoveBy(-VisibleRowCount()); break;
            case 3: ds->MoveBy(VisibleRowCount()); break;
            case 4: ds->Last(); break;
            default: break;
            }
        }
        break;
    case ScrollCode::Top: ds->First(); break;
    case ScrollCode::Bottom: ds->Last(); break;
    }
}

// ---------------------------------------------------------------- notifications

void TQZCustomDBGrid::CellClick(TQZColumn *column)
{
    if (OnCellClick)
        OnCellClick(column);
}

void TQZCustomDBGrid::ColEnter()
{
    if (OnColEnter)
        OnColEnter(this);
}

void TQZCustomDBGrid::TitleClick(TQZColumn *column)
{
    if (OnTitleClick)
        OnTitleClick(column);
}

void TQZCustomDBGrid::ColExit(bool &canExit, QString &err)
{
    // Without a handler both arguments keep the values the caller gave them.
    if (OnColExit)
        OnColExit(this, canExit, err);
}

void TQZCustomDBGrid::CellImeCode(int itemIndex, QString &code)
{
    if (OnCellImeCode)
        OnCellImeCode(this, itemIndex, code);
}

void TQZCustomDBGrid::GetCellTextStyle(const QString &fieldName, QString &text, QColor &color)
{
    if (OnGetCellTextStyle)
        OnGetCellTextStyle(this, fieldName, text, color);
}

void TQZCustomDBGrid::HotKeyHint(const QString &hint)
{
    if (OnHotKeyHint)
        OnHotKeyHint(this, hint);
}

void TQZCustomDBGrid::SetIndicatorPressed(int aRow, bool pressed)
{
    // One row at most is pressed, so the row that was pressed before is repainted too. Without an
    // indicator, column 0 holds data and nothing is repainted.
    const int old = m_indicatorPressedRow;
    m_indicatorPressedRow = pressed ? aRow : -1;
    if (m_indicatorOffset > 0) {
        if (old >= 0)
            InvalidateCell(0, old);
        if (m_indicatorPressedRow >= 0)
            InvalidateCell(0, m_indicatorPressedRow);
    }
}

} // namespace qz
