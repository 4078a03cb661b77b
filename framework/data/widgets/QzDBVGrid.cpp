// The vertical data grid: its row definitions, its link to the data set,
// the layout of the field rows and the text the editor reads and writes.
#include "framework/data/widgets/QzDBVGrid.h"

#include "framework/controls/widgets/QzImePad.h"

#include <QFontMetrics>

namespace qz {

// ------------------------------------------------------------ row definitions

TQZDBVGridColumns::TQZDBVGridColumns(QObject *owner)
    : TCollection(&TVColumn::staticMetaObject, factoryOf<TVColumn>(), owner)
{
}

// The row stores no alignment itself, so a call while no field is bound has no effect.
void TPassthroughColumn::SetAlignment(TAlignment alignment)
{
    if (m_field)
        m_field->setAlignment(alignment);
}

// The field's flag is the one that blocks editing: rowEditable gets no definition from RowColumn
// for a default row and so asks the field.
void TPassthroughColumn::SetReadOnly(bool readOnly)
{
    ReadOnly = readOnly;
    if (m_field)
        m_field->setReadOnly(readOnly);
}

namespace {

// A width in pixels as a display width in average characters.
int charactersOf(int pixels, const QFontMetrics &fm)
{
    // At least 1, so the division below cannot be by zero.
    const int average = std::max(1, fm.averageCharWidth());
    // Takes off 3 pixels and rounds to the nearest character: 120 pixels at an average of 7 give
    // (120 + 3 - 3) / 7 = 17. A tiny width can come out negative, hence the floor of 0.
    return std::max(0, (pixels + average / 2 - 3) / average);
}

} // namespace

// The row keeps the pixels while the field gets characters, so the two numbers differ for the same
// width.
void TPassthroughColumn::SetWidth(int pixels, const QFontMetrics &fm)
{
    Width = pixels;
    if (m_field)
        m_field->setDisplayWidth(charactersOf(pixels, fm));
}

// The row's own Caption stays untouched; RowTitle reads the new text back from the field's display
// label.
void TPassthroughColumn::SetCaption(const QString &caption)
{
    if (m_field)
        m_field->setDisplayLabel(caption);
}

// ------------------------------------------------------------ data link

void TQZCustomDBVGrid::Link::ActiveChanged()
{
    // Opening or closing the data set changes which fields can be shown, so the rows are built
    // anew.
    m_grid->LayoutChanged();
}

void TQZCustomDBVGrid::Link::DataSetChanged()
{
    m_grid->InvalidateGrid();
    if (m_grid->EditorMode())
        m_grid->InvalidateEditor();
}

void TQZCustomDBVGrid::Link::LayoutChanged()
{
    m_grid->LayoutChanged();
}

void TQZCustomDBVGrid::Link::RecordChanged(TField *)
{
    m_grid->InvalidateGrid();
    // With typed text pending the editor is left alone, so a change elsewhere in the record does
    // not disturb the typing.
    if (m_grid->EditorMode() && !m_grid->m_editChanged)
        m_grid->InvalidateEditor();
}

void TQZCustomDBVGrid::Link::EditingChanged()
{
    m_grid->InvalidateGrid();
}

void TQZCustomDBVGrid::Link::UpdateData()
{
    m_grid->writeEditor();
}

// ------------------------------------------------------------ grid

TQZCustomDBVGrid::TQZCustomDBVGrid(QWidget *parent)
    : TQZCustomGrid(parent), m_columns(new TQZDBVGridColumns(this)), m_defaultRows(TCollection::create<TPassthroughColumn>(this))
{
    m_titleFont = font();
    SetScrollBars(TQZScrollStyle::None);
    SetDefaultColWidth(m_valueWidth);
    SetOptions(TQZDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs
                                | dgConfirmDelete | dgCancelOnExit));
    // Changes to the row definitions arrive through this signal, which is why SetColumns makes no
    // layout call of its own.
    connect(m_columns, &TCollection::changed, this, [this] { LayoutChanged(); });
    LayoutChanged();
}

TQZCustomDBVGrid::~TQZCustomDBVGrid()
{
    m_inLayout = true; // no layout pass while the grid goes
    // Detached here because m_link is declared before m_rowFields and so outlives it; a later
    // callback would meet members already destroyed.
    m_link.setDataSource(nullptr);
}

void TQZCustomDBVGrid::SetDataSource(TDataSource *source)
{
    // The marks identify records of the old data set and mean nothing in the new one.
    m_marked.clear();
    m_link.setDataSource(source);
    LayoutChanged();
}

void TQZCustomDBVGrid::SetColumns(const TQZDBVGridColumns &columns)
{
    m_columns->Assign(columns);
}

void TQZCustomDBVGrid::applyGridOptions()
{
    TSWGridOptions o = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    if (m_dbOptions & dgColumnResize)
        o |= goColSizing | goRowMoving;
    if (m_dbOptions & dgTabs)
        o |= goTabs;
    if (m_dbOptions & dgReceiptMode)
        o |= goReceiptMode;
    if (m_dbOptions & dgRowSelect)
        o |= goRowSelect;
    if (m_dbOptions & dgEditing)
        o |= goEditing;
    if (m_dbOptions & dgAlwaysShowEditor)
        o |= goAlwaysShowEditor;
    // Qualified, because the plain name finds this class's SetOptions, which takes the data grid's
    // options and itself calls this method.
    TQZCustomGrid::SetOptions(o);
}

void TQZCustomDBVGrid::SetOptions(TQZDBGridOptions options)
{
    // Selecting whole rows rules out editing, so Options() may return fewer flags than were passed
    // in.
    if (options & dgRowSelect)
        options &= ~TQZDBGridOptions(dgEditing | dgAlwaysShowEditor);
    const TQZDBGridOptions old = m_dbOptions;
    m_dbOptions = options;
    if ((old & dgMultiSelect) && !(options & dgMultiSelect))
        m_marked.clear();
    applyGridOptions();
    // The indicator and title options shift the rows and columns by one, so the counts have to be
    // worked out again.
    LayoutChanged();
}

void TQZCustomDBVGrid::SetTitlesWidth(int width)
{
    m_titlesWidth = width;
    // Column 0 holds the titles only when they are shown and a value column follows.
    if ((m_dbOptions & dgTitles) && ColCount() > 1)
        SetColWidths(0, width);
}

void TQZCustomDBVGrid::SetValueColWidth(int width)
{
    m_valueWidth = width;
    LayoutChanged();
}

void TQZCustomDBVGrid::SetTitleFont(const QFont &font)
{
    m_titleFont = font;
    LayoutChanged();
}

void TQZCustomDBVGrid::SetTitleFontColor(const QColor &color)
{
    m_titleColor = color;
    InvalidateGrid();
}

// Tries the definition's caption, then the field's label, then the bare field name, which is what
// remains while the data set is closed or lacks the field. An index out of range gives an empty
// string.
QString TQZCustomDBVGrid::RowTitle(int index) const
{
    if (TVColumn *c = RowColumn(index); c && !c->Caption.isEmpty())
        return c->Caption;
    if (TField *f = RowField(index))
        return f->DisplayLabel();
    return index >= 0 && index < m_rowFields.size() ? m_rowFields.at(index) : QString();
}

// Looks the field up by name at each call, so no field pointer is held that could outlive its
// field. The placeholder row, a closed data set and an unknown name all give nullptr.
TField *TQZCustomDBVGrid::RowField(int index) const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || index < 0 || index >= m_rowFields.size() || m_rowFields.at(index).isEmpty())
        return nullptr;
    return ds->FindField(m_rowFields.at(index));
}

TVColumn *TQZCustomDBVGrid::RowColumn(int index) const
{
    return index >= 0 && index < m_columns->Count() ? m_columns->Column(index) : nullptr;
}

TPassthroughColumn *TQZCustomDBVGrid::DefaultRow(int index) const
{
    if (m_columns->Count() > 0 || index < 0 || index >= m_defaultRows->Count())
        return nullptr;
    return m_defaultRows->ItemAs<TPassthroughColumn>(index);
}

TField *TQZCustomDBVGrid::SelectedField() const
{
    return RowField(SelectedIndex());
}

// Field rows count from 0 below the indicator row: with the indicator on, grid row 3 is index 2,
// and row 0 would give -1.
int TQZCustomDBVGrid::SelectedIndex() const
{
    return indexOfRow(Row());
}

void TQZCustomDBVGrid::SetSelectedIndex(int index)
{
    if (index >= 0 && index < FieldRowCount())
        moveToRow(index);
}

void TQZCustomDBVGrid::SetSelectedField(TField *field)
{
    // A field that is not shown gives -1, which SetSelectedIndex ignores.
    if (field)
        SetSelectedIndex(int(m_rowFields.indexOf(field->FieldName())));
}

// Rebuilds the list of field names, then the default rows, then the counts, sizes and current row
// of the grid base. Anything that alters the rows, offsets or fonts has to end up here.
void TQZCustomDBVGrid::LayoutChanged()
{
    // Calls made while a pass runs are dropped, since the setters below can lead back here.
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_rowFields.clear();
    TDataSet *ds = DataSet();
    // Row definitions take precedence and are listed even while the data set is closed; without
    // them the visible fields of an open data set make the rows.
    if (m_columns->Count() > 0) {
        for (int i = 0; i < m_columns->Count(); ++i)
            m_rowFields << m_columns->Column(i)->FieldName;
    } else if (ds && ds->Active()) {
        for (TField *f : ds->Fields())
            if (f->Visible())
                m_rowFields << f->FieldName();
    }
    // Default rows get their objects, bound to the fields they show. They
    // are kept where they can be: a change a row passes to its field runs
    // this pass while the row is still at work.
    const int defaults = m_columns->Count() == 0 ? int(m_rowFields.size()) : 0;
    while (m_defaultRows->Count() > defaults)
        m_defaultRows->Delete(m_defaultRows->Count() - 1);
    while (m_defaultRows->Count() < defaults)
        m_defaultRows->Add();
    for (int i = 0; i < defaults; ++i) {
        auto *row = m_defaultRows->ItemAs<TPassthroughColumn>(i);
        row->FieldName = m_rowFields.at(i);
        row->Bind(ds ? ds->FindField(m_rowFields.at(i)) : nullptr);
    }
    if (m_rowFields.isEmpty())
        m_rowFields << QString(); // one empty row
    const int ind = indicatorOffset();
    const int titles = titleOffset();
    // Kept as a field index rather than a grid row, so it can be clamped to the new list below.
    const int keepIndex = std::max(0, SelectedIndex());
    // The fixed counts go to 0 first so that they never exceed the new totals. Five fields with
    // indicator and titles make 6 rows and 2 columns, one of each fixed.
    SetFixedRows(0);
    SetFixedCols(0);
    SetRowCount(int(m_rowFields.size()) + ind);
    SetColCount(titles + 1);
    SetFixedRows(ind);
    SetFixedCols(titles);
    // The row height: the text height of "Wg" plus a margin, at least 20.
    int height = std::max(QFontMetrics(font()).height() + 3 + ((m_dbOptions & dgRowLines) ? GridLineWidth() : 0), 20);
    if (titles)
        height = std::max(height, QFontMetrics(m_titleFont).height() + 4);
    SetDefaultRowHeight(height);
    // The indicator row keeps its place in the row numbers but takes no height.
    if (ind)
        SetRowHeights(0, 0);
    SetDefaultColWidth(m_valueWidth);
    if (titles)
        SetColWidths(0, ind ? 100 : m_titlesWidth);
    // If the list shrinks to five fields, a kept index of 7 becomes 4, which is grid row 5 with
    // the indicator on.
    const int row = rowOfIndex(std::min(keepIndex, int(m_rowFields.size()) - 1));
    MoveCurrent(titles, row, true, false);
    m_inLayout = false;
    InvalidateGrid();
}

// Asks about the grid, link and data set as a whole; rowEditable adds the test of the single row,
// and editing needs both.
bool TQZCustomDBVGrid::canModify() const
{
    TDataSet *ds = DataSet();
    return ds && ds->Active() && ds->CanModify() && !m_readOnly && !m_link.ReadOnly() && (m_dbOptions & dgEditing);
}

bool TQZCustomDBVGrid::rowEditable(int index) const
{
    TField *f = RowField(index);
    if (!f || f->ReadOnly() || f->FieldKind() == TFieldKind::fkCalculated)
        return false;
    if (TVColumn *c = RowColumn(index); c && c->ReadOnly)
        return false;
    return true;
}

// A default row has no definition, so it can only get a button through its look-up list.
bool TQZCustomDBVGrid::RowHasButton(int index) const
{
    TVColumn *c = RowColumn(index);
    return (c && (c->ButtonStyle == TQZColumn::cbsEllipsis || RowHasPickList(index))) || RowHasLookupList(index);
}

bool TQZCustomDBVGrid::RowHasLookupList(int index) const
{
    TField *f = RowField(index);
    if (!f || !f->Lookup() || !f->DataSet() || m_readOnly || m_link.ReadOnly())
        return false;
    // A definition with any button style other than cbsAuto has chosen its button itself, so the
    // look-up list gives way.
    if (TVColumn *c = RowColumn(index); c && (c->ReadOnly || c->ButtonStyle != TQZColumn::cbsAuto))
        return false;
    const QStringList keys = f->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (keys.isEmpty())
        return false;
    // A look-up value is changed through its key fields, so with keys "A;B" a missing or locked B
    // is enough to withhold the list.
    for (const QString &name : keys) {
        const TField *key = f->DataSet()->FindField(name.trimmed());
        if (!key || !key->CanModify())
            return false;
    }
    return true;
}

TQZColumn::TImeMode TQZCustomDBVGrid::RowImeMode(int index) const
{
    if (TVColumn *c = RowColumn(index); c && c->ImeMode)
        return *c->ImeMode;
    return m_imeMode;
}

// Set on the grid and on its editor, since either can have the keyboard focus.
void TQZCustomDBVGrid::applyImeMode()
{
    const TQZColumn::TImeMode mode = RowImeMode(SelectedIndex());
    const bool enabled = mode != TQZColumn::imDisable && mode != TQZColumn::imClose;
    setAttribute(Qt::WA_InputMethodEnabled, enabled);
    if (QWidget *editor = InplaceEditor())
        editor->setAttribute(Qt::WA_InputMethodEnabled, enabled);
}

TQzIMEPad *TQZCustomDBVGrid::ImePad()
{
    if (!m_imePad)
        m_imePad = new TQzIMEPad(this);
    return m_imePad;
}

bool TQZCustomDBVGrid::RowHasPickList(int index) const
{
    TVColumn *c = RowColumn(index);
    return c && !c->PickList.isEmpty() && !c->ReadOnly && c->ButtonStyle != TQZColumn::cbsNone;
}

void TQZCustomDBVGrid::writeEditor()
{
    // What was typed since the editor was filled.
    if (InplaceEditor() && InplaceEditor()->isVisible())
        UpdateText();
    if (!m_editChanged)
        return;
    // The text goes to the row it was typed in, which need not be the current row any more.
    TField *f = RowField(m_editIndex);
    // Cleared before the write, so that callbacks set off by Edit() or setText() find nothing
    // pending and do not write again.
    m_editChanged = false;
    // Kept apart: starting the edit reloads the editor, which reads the
    // field's old text into m_editText.
    const QString text = m_editText;
    // Unchanged text returns before Edit(), so merely visiting a cell does not put the record into
    // edit state.
    if (!f || f->DataType() == TFieldType::ftBoolean || text == f->Text())
        return;
    if (!isEditState(f->DataSet()->State()))
        f->DataSet()->Edit();
    f->setText(text);
}

// Filling the editor afresh also clears the changed flag, so writeEditor passes on only text
// reported by SetEditText since then.
QString TQZCustomDBVGrid::GetEditText(int, int)
{
    // Text typed but not yet written stays in the editor when it is filled
    // again (the grid base reloads it on Enter).
    if (m_editChanged && m_editIndex == SelectedIndex())
        return m_editText;
    TField *f = SelectedField();
    m_editText = f ? f->Text() : QString();
    m_editChanged = false;
    return m_editText;
}

// Only buffers the text with its row; the field stays as it is until writeEditor runs.
void TQZCustomDBVGrid::SetEditText(int, int aRow, const QString &value)
{
    m_editText = value;
    m_editIndex = indexOfRow(aRow);
    m_editChanged = true;
}

// The base's conditions come first, then a value column, a real field and a row that may be
// edited; the placeholder row fails for want of a field.
bool TQZCustomDBVGrid::CanEditShow() const
{
    return TQZCustomGrid::CanEditShow() && Col() >= titleOffset() && SelectedField() && canModify()
        && rowEditable(SelectedIndex());
}

bool TQZCustomDBVGrid::CanEditModify() const
{
    return canModify() && rowEditable(SelectedIndex());
}

TQZInplaceEdit *TQZCustomDBVGrid::CreateEditor()
{
    return new TDBVGridInplaceEdit(this);
}

// Keeps the current cell out of the title column and off the indicator row.
bool TQZCustomDBVGrid::SelectCell(int aCol, int aRow)
{
    return aCol >= titleOffset() && aRow >= indicatorOffset();
}

void TQZCustomDBVGrid::ColWidthsChanged()
{
    TQZCustomGrid::ColWidthsChanged();
    const int valueCol = titleOffset();
    // Widths set by a layout pass are not taken for the user's, and an unchanged width ends here
    // without touching the fields.
    if (m_inLayout || valueCol >= ColCount() || ColWidths(valueCol) == m_valueWidth)
        return;
    m_valueWidth = ColWidths(valueCol);
    for (int i = 0; i < m_columns->Count(); ++i)
        m_columns->Column(i)->Width = m_valueWidth;
    // The fields are gathered first: a field's new width runs a layout pass.
    QList<QPointer<TField>> fields;
    for (int i = 0; i < m_defaultRows->Count(); ++i) {
        auto *row = m_defaultRows->ItemAs<TPassthroughColumn>(i);
        row->Width = m_valueWidth;
        fields << row->Field();
    }
    const QFontMetrics fm(font());
    // Each setter can run code that deletes a field; the QPointer then reads null and that field
    // is skipped.
    for (const QPointer<TField> &f : std::as_const(fields))
        if (f)
            f->setDisplayWidth(charactersOf(m_valueWidth, fm));
}

} // namespace qz
