#include "framework/data/widgets/QzDBVGrid.h"

#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzImePad.h"
#include "framework/data/widgets/QZSelect.h"
#include "framework/data/widgets/QZSetQueryDate.h"
#include "framework/data/widgets/QzDBGridInplaceEdit.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridImages.h"
#include "platform/MessageService.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace qz {

namespace {

// The keys after whose release a row with IMEControl asks for candidates.
bool isImeKey(int key, Qt::KeyboardModifiers shift)
{
    return key == Qt::Key_Insert || key == Qt::Key_Delete || (key >= Qt::Key_0 && key <= Qt::Key_9)
        || (key >= Qt::Key_A && key <= Qt::Key_Z) || (shift & Qt::KeypadModifier);
}

} // namespace

// ------------------------------------------------------------ row definitions

TQZDBVGridColumns::TQZDBVGridColumns(QObject *owner)
    : TCollection(&TVColumn::staticMetaObject, factoryOf<TVColumn>(), owner)
{
}

void TPassthroughColumn::SetAlignment(TAlignment alignment)
{
    if (m_field)
        m_field->setAlignment(alignment);
}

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
    const int average = std::max(1, fm.averageCharWidth());
    return std::max(0, (pixels + average / 2 - 3) / average);
}

} // namespace

void TPassthroughColumn::SetWidth(int pixels, const QFontMetrics &fm)
{
    Width = pixels;
    if (m_field)
        m_field->setDisplayWidth(charactersOf(pixels, fm));
}

void TPassthroughColumn::SetCaption(const QString &caption)
{
    if (m_field)
        m_field->setDisplayLabel(caption);
}

// ------------------------------------------------------------ editor

TDBVGridInplaceEdit::TDBVGridInplaceEdit(TQZCustomDBVGrid *grid) : TCellButtonEdit(grid), m_vgrid(grid) {}

bool TDBVGridInplaceEdit::IsCheckBox() const
{
    const TField *f = m_vgrid->SelectedField();
    return f && f->DataType() == TFieldType::ftBoolean;
}

void TDBVGridInplaceEdit::toggle()
{
    TField *f = m_vgrid->SelectedField();
    if (!f || !m_vgrid->canModify() || !m_vgrid->rowEditable(m_vgrid->SelectedIndex()))
        return;
    m_vgrid->Guarded([&] {
        if (!isEditState(f->DataSet()->State()))
            f->DataSet()->Edit();
        f->setValue(!f->AsBoolean());
    });
    update();
}

bool TDBVGridInplaceEdit::ListVisible() const
{
    return m_list && m_list->isVisible();
}

void TDBVGridInplaceEdit::DropDown()
{
    const int index = m_vgrid->SelectedIndex();
    const bool lookup = m_vgrid->RowHasLookupList(index);
    if (!lookup && (!m_vgrid->RowHasPickList(index) || !m_vgrid->CanEditModify()))
        return;
    if (!m_list) {
        m_list = new TPopupListbox(this);
        connect(m_list, &TPopupListbox::released, this, [this] { CloseUp(true); });
    }
    m_list->clear();
    m_lookupList = lookup;
    if (lookup) {
        m_list->FillLookup(m_vgrid->SelectedField());
    } else {
        m_list->addItems(m_vgrid->RowColumn(index)->PickList);
        const auto found = m_list->findItems(text(), Qt::MatchFixedString);
        m_list->setCurrentRow(found.isEmpty() ? 0 : m_list->row(found.first()));
    }
    const int rows = std::clamp(int(m_list->count()), 1, 7);
    m_list->setGeometry(QRect(mapToGlobal(QPoint(0, height())),
                              QSize(width(), rows * std::max(1, m_list->sizeHintForRow(0)) + 4)));
    m_list->show();
}

void TDBVGridInplaceEdit::acceptLookup(const QVariant &key)
{
    TField *f = m_vgrid->SelectedField();
    TDataSet *ds = f ? f->DataSet() : nullptr;
    if (!ds)
        return;
    const QList<TField *> keys = ds->GetFieldList(f->KeyFields());
    if (keys.isEmpty())
        return;
    m_vgrid->Guarded([&] {
        if (!isEditState(ds->State()))
            ds->Edit();
        SetLookupKeys(keys, key);
    });
    // The key fields changed; the row shows the new result, nothing typed stays.
    m_vgrid->m_editChanged = false;
    setText(f->Text());
}

void TDBVGridInplaceEdit::CloseUp(bool accept)
{
    if (!ListVisible())
        return;
    m_list->hide();
    if (!accept || !m_list->currentItem())
        return;
    if (m_lookupList) {
        acceptLookup(m_list->currentItem()->data(Qt::UserRole));
        return;
    }
    setText(m_list->currentItem()->text());
    m_vgrid->SetEditText(m_vgrid->Col(), m_vgrid->Row(), text());
    m_vgrid->Guarded([&] { m_vgrid->writeEditor(); });
}

void TDBVGridInplaceEdit::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (ListVisible()) {
        // The open list takes the keys: Enter chooses, Esc closes.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            CloseUp(key != Qt::Key_Escape);
        } else if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
                   || key == Qt::Key_Home || key == Qt::Key_End) {
            m_list->KeyDown(key);
        } else {
            return TQZInplaceEdit::KeyDown(key, shift);
        }
        key = 0;
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // On a row with IMEControl the candidate chosen in the pad becomes
        // the field's text before Enter goes on to the grid.
        const TVColumn *c = m_vgrid->RowColumn(m_vgrid->SelectedIndex());
        TQzIMEPad *pad = m_vgrid->m_imePad;
        if (c && c->IMEControl && pad && pad->isVisible() && pad->ItemIndex() > 0) {
            QString code;
            if (m_vgrid->OnCellImeCode)
                m_vgrid->OnCellImeCode(m_vgrid, pad->ItemIndex(), code);
            pad->hide();
            pad->Clear();
            TField *f = m_vgrid->SelectedField();
            if (!code.isEmpty() && f && m_vgrid->CanEditModify()) {
                m_vgrid->Guarded([&] {
                    if (!isEditState(f->DataSet()->State()))
                        f->DataSet()->Edit();
                    f->setText(code);
                });
                m_vgrid->m_editChanged = false;
                setText(f->Text());
            }
        }
    }
    if (IsCheckBox()) {
        // Only Enter leaves a check box; Space toggles it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendToGrid(key, shift);
            return;
        }
        if (key == Qt::Key_Space && !(shift & (Qt::ControlModifier | Qt::KeypadModifier)))
            toggle();
        key = 0;
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is the grid's: the text is written and the next field taken.
        SendToGrid(key, shift);
        return;
    }
    const bool plus = IsKeypadPlus(key, shift);
    if ((key == Qt::Key_Down && !(shift & Qt::ControlModifier)) || plus) {
        if (m_vgrid->RowHasButton(m_vgrid->SelectedIndex())) {
            key = 0;
            m_vgrid->EditButtonClick();
            return;
        }
    }
    TQZInplaceEdit::KeyDown(key, shift);
}

void TDBVGridInplaceEdit::KeyPress(QChar &ch)
{
    if (IsCheckBox()) {
        ch = QChar();
        return;
    }
    if (ListVisible() && !ch.isNull()) {
        m_list->TypeChar(ch);
        ch = QChar();
        return;
    }
    TQZInplaceEdit::KeyPress(ch);
}

void TDBVGridInplaceEdit::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    const int released = key;
    TQZInplaceEdit::KeyUp(key, shift);
    const TVColumn *c = m_vgrid->RowColumn(m_vgrid->SelectedIndex());
    if (c && c->IMEControl && !IsCheckBox() && isImeKey(released, shift) && isVisible())
        showImePad();
}

void TDBVGridInplaceEdit::UpdateContents()
{
    CloseUp(false);
    m_style = styleOfRow();
    releaseButton();
    TQZInplaceEdit::UpdateContents();
    // Filled for another row: that row's input method.
    m_vgrid->applyImeMode();
    BoundsChanged();
    update();
}

TDBVGridInplaceEdit::TEditStyle TDBVGridInplaceEdit::styleOfRow() const
{
    const int index = m_vgrid->SelectedIndex();
    const TVColumn *c = m_vgrid->RowColumn(index);
    if (c && c->ButtonStyle == TQZColumn::cbsEllipsis)
        return esEllipsis;
    if (m_vgrid->RowHasLookupList(index))
        return esDataList;
    const TField *f = m_vgrid->RowField(index);
    if (m_vgrid->RowHasPickList(index) && !(f && f->Lookup()))
        return esPickList;
    return esSimple;
}

bool TDBVGridInplaceEdit::listHasItems() const
{
    if (m_style == esPickList)
        return true;
    const TField *f = m_vgrid->SelectedField();
    return m_style == esDataList && f && f->LookupDataSet() && f->LookupDataSet()->Active();
}

void TDBVGridInplaceEdit::BoundsChanged()
{
    // The text ends where the button begins.
    setTextMargins(2, 0, 2 + ButtonRect().width(), 0);
}

void TDBVGridInplaceEdit::showImePad()
{
    TQzIMEPad *pad = m_vgrid->ImePad();
    pad->Clear();
    if (m_vgrid->OnCellTextChange)
        m_vgrid->OnCellTextChange(m_vgrid, text(), pad);
    if (!pad)
        return;
    if (pad == m_vgrid->ImePad() && !m_imeConnected) {
        connect(pad, &TQzIMEPad::picked, this, &TDBVGridInplaceEdit::imePicked);
        m_imeConnected = true;
    }
    pad->SetEditControl(this);
    pad->ShowAt(0, height());
    pad->resize(200, pad->height());
}

void TDBVGridInplaceEdit::imePicked(int itemIndex)
{
    QString code;
    if (itemIndex > 0 && m_vgrid->OnCellImeCode)
        m_vgrid->OnCellImeCode(m_vgrid, itemIndex, code);
    TField *f = m_vgrid->SelectedField();
    m_vgrid->Guarded([&] {
        setText(code);
        if (f && m_vgrid->CanEditModify()) {
            if (!isEditState(f->DataSet()->State()))
                f->DataSet()->Edit();
            f->setText(code);
        }
    });
    m_vgrid->m_editChanged = false;
    m_vgrid->ImePad()->Clear();
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

QString TDBVGridInplaceEdit::HotKeyHint() const
{
    const TVColumn *c = m_vgrid->RowColumn(m_vgrid->SelectedIndex());
    QString hint;
    if (c && !c->PickList.isEmpty())
        hint += QStringLiteral(" [↓键]:弹出下拉框 ");
    if (c && c->ButtonStyle == TQZColumn::cbsEllipsis)
        hint += QStringLiteral(" [+键]: 功能相当于点击右边按钮(如弹出对话框选择等)");
    return hint;
}

void TDBVGridInplaceEdit::focusInEvent(QFocusEvent *e)
{
    m_vgrid->applyImeMode();
    TQZInplaceEdit::focusInEvent(e);
    if (m_vgrid->OnHotKeyHint)
        m_vgrid->OnHotKeyHint(m_vgrid, HotKeyHint());
}

void TDBVGridInplaceEdit::paintEvent(QPaintEvent *e)
{
    if (IsCheckBox()) {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        QRect box = rect();
        if (m_style != esSimple)
            box.setRight(ButtonRect().left() - 1);
        const TField *f = m_vgrid->SelectedField();
        TQZCustomDBGrid::DrawFlatCheckBox(p, box, f && f->AsBoolean(), Qt::black, palette().base().color());
    } else {
        TQZInplaceEdit::paintEvent(e);
    }
    if (m_style == esSimple)
        return;
    QPainter p(this);
    const QRect face = DrawButtonFace(p, ButtonRect(), ButtonPressed(), palette());
    const int shift = ButtonPressed() ? 1 : 0;
    if (m_style == esEllipsis) {
        // Three black dots across the middle, a dot's width apart.
        const int dot = std::max(1, ButtonRect().width() / 8);
        const int x = face.center().x() - dot / 2 + shift;
        const int y = face.center().y() - dot / 2 + shift;
        for (int i : {-2, 0, 2})
            p.fillRect(QRect(x + i * dot, y, dot, dot), Qt::black);
        return;
    }
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = face.translated(shift, shift);
    if (!listHasItems()) {
        arrow.state &= ~QStyle::State_Enabled;
        arrow.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

void TDBVGridInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    if (pressButton(e))
        return;
    if (IsCheckBox()) {
        toggle();
        return;
    }
    TQZInplaceEdit::mousePressEvent(e);
}

TPopupListbox *TDBVGridInplaceEdit::openList() const
{
    return ListVisible() ? m_list : nullptr;
}

void TDBVGridInplaceEdit::ButtonClick()
{
    m_vgrid->EditButtonClick();
}

void TDBVGridInplaceEdit::hideEvent(QHideEvent *e)
{
    // The list belongs to the cell being left.
    CloseUp(false);
    releaseButton();
    TQZInplaceEdit::hideEvent(e);
}

// ------------------------------------------------------------ data link

void TQZCustomDBVGrid::Link::ActiveChanged()
{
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
    connect(m_columns, &TCollection::changed, this, [this] { LayoutChanged(); });
    LayoutChanged();
}

TQZCustomDBVGrid::~TQZCustomDBVGrid()
{
    m_inLayout = true; // no layout pass while the grid goes
    m_link.setDataSource(nullptr);
}

void TQZCustomDBVGrid::SetDataSource(TDataSource *source)
{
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
    TQZCustomGrid::SetOptions(o);
}

void TQZCustomDBVGrid::SetOptions(TQZDBGridOptions options)
{
    if (options & dgRowSelect)
        options &= ~TQZDBGridOptions(dgEditing | dgAlwaysShowEditor);
    const TQZDBGridOptions old = m_dbOptions;
    m_dbOptions = options;
    if ((old & dgMultiSelect) && !(options & dgMultiSelect))
        m_marked.clear();
    applyGridOptions();
    LayoutChanged();
}

void TQZCustomDBVGrid::SetTitlesWidth(int width)
{
    m_titlesWidth = width;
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

QString TQZCustomDBVGrid::RowTitle(int index) const
{
    if (TVColumn *c = RowColumn(index); c && !c->Caption.isEmpty())
        return c->Caption;
    if (TField *f = RowField(index))
        return f->DisplayLabel();
    return index >= 0 && index < m_rowFields.size() ? m_rowFields.at(index) : QString();
}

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
    if (field)
        SetSelectedIndex(int(m_rowFields.indexOf(field->FieldName())));
}

void TQZCustomDBVGrid::LayoutChanged()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_rowFields.clear();
    TDataSet *ds = DataSet();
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
    const int keepIndex = std::max(0, SelectedIndex());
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
    if (ind)
        SetRowHeights(0, 0);
    SetDefaultColWidth(m_valueWidth);
    if (titles)
        SetColWidths(0, ind ? 100 : m_titlesWidth);
    const int row = rowOfIndex(std::min(keepIndex, int(m_rowFields.size()) - 1));
    MoveCurrent(titles, row, true, false);
    m_inLayout = false;
    InvalidateGrid();
}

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
    if (TVColumn *c = RowColumn(index); c && (c->ReadOnly || c->ButtonStyle != TQZColumn::cbsAuto))
        return false;
    const QStringList keys = f->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (keys.isEmpty())
        return false;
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
    TField *f = RowField(m_editIndex);
    m_editChanged = false;
    // Kept apart: starting the edit reloads the editor, which reads the
    // field's old text into m_editText.
    const QString text = m_editText;
    if (!f || f->DataType() == TFieldType::ftBoolean || text == f->Text())
        return;
    if (!isEditState(f->DataSet()->State()))
        f->DataSet()->Edit();
    f->setText(text);
}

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

void TQZCustomDBVGrid::SetEditText(int, int aRow, const QString &value)
{
    m_editText = value;
    m_editIndex = indexOfRow(aRow);
    m_editChanged = true;
}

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

bool TQZCustomDBVGrid::SelectCell(int aCol, int aRow)
{
    return aCol >= titleOffset() && aRow >= indicatorOffset();
}

void TQZCustomDBVGrid::moveToRow(int index)
{
    index = std::clamp(index, 0, FieldRowCount() - 1);
    if (index == SelectedIndex())
        return;
    writeEditor();
    bool canExit = true;
    if (OnColExit)
        OnColExit(this, canExit);
    if (!canExit)
        return;
    MoveCurrent(titleOffset(), rowOfIndex(index), true, true);
    // A shown editor takes the new row's text and button at once; else it
    // would keep the old row's text and write it into the new row's field.
    UpdateEdit();
    applyImeMode();
    if (OnColEnter)
        OnColEnter(this);
}

void TQZCustomDBVGrid::moveRecord(int direction)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    if (EditorMode() && InplaceEditor() && InplaceEditor()->isVisible()) {
        writeEditor();
        bool canExit = true;
        if (OnColExit)
            OnColExit(this, canExit);
        if (!canExit || !(m_mode & dmNext))
            return;
    } else if (!(m_mode & dmAppend)) {
        return;
    }
    if (direction > 0) {
        const bool insertedUnchanged = ds->State() == TDataSetState::dsInsert && !ds->Modified();
        ds->CheckBrowseMode();
        ds->Next();
        if (ds->Eof() && !insertedUnchanged && canModify() && (m_mode & dmAppend))
            ds->Append();
        HideEditor();
        if (OnColEnter)
            OnColEnter(this);
    } else {
        if (ds->State() == TDataSetState::dsInsert && !ds->Modified()) {
            ds->Cancel();
            return;
        }
        ds->CheckBrowseMode();
        ds->Prior();
    }
}

void TQZCustomDBVGrid::tabToField(bool forward)
{
    const int count = FieldRowCount();
    int index = SelectedIndex();
    for (int i = 0; i < count; ++i) {
        index += forward ? 1 : -1;
        if (index >= count || index < 0) {
            // Past the last (first) field: the next (prior) record.
            TDataSet *ds = DataSet();
            const TBookmark before = ds ? ds->GetBookmark() : TBookmark();
            const TDataSetState state = ds ? ds->State() : TDataSetState::dsInactive;
            moveRecord(forward ? 1 : -1);
            if (!ds || (ds->GetBookmark() == before && ds->State() == state))
                return;
            index = forward ? 0 : count - 1;
            while (index >= 0 && index < count && !rowEditable(index))
                index += forward ? 1 : -1;
            if (index >= 0 && index < count)
                MoveCurrent(titleOffset(), rowOfIndex(index), true, true);
            return;
        }
        if (rowEditable(index)) {
            moveToRow(index);
            return;
        }
    }
}

void TQZCustomDBVGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    TDataSet *ds = DataSet();
    if (key == 0 || !ds || !ds->Active())
        return;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool shiftKey = shift & Qt::ShiftModifier;
    const bool rowSelect = m_dbOptions & dgRowSelect;
    if (ctrl && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End
                 || key == Qt::Key_Up || key == Qt::Key_Down))
        m_marked.clear();
    const int handled = key;
    Guarded([&] {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (shift & Qt::AltModifier)
                return;
            if (key != Qt::Key_Tab && !(m_dbOptions & dgAlwaysShowEditor))
                writeEditor();
            tabToField(!(key == Qt::Key_Tab && shiftKey));
            break;
        case Qt::Key_Escape:
            m_editChanged = false;
            ds->Cancel();
            m_marked.clear();
            if (!(m_dbOptions & dgAlwaysShowEditor))
                HideEditor();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (ctrl) {
                key == Qt::Key_Left ? ds->First() : ds->Last();
            } else {
                moveRecord(key == Qt::Key_Left ? -1 : 1);
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (rowSelect && !ctrl)
                moveRecord(key == Qt::Key_Up ? -1 : 1);
            else if (ctrl)
                moveToRow(key == Qt::Key_Up ? 0 : FieldRowCount() - 1);
            else
                moveToRow(SelectedIndex() + (key == Qt::Key_Up ? -1 : 1));
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            ds->CheckBrowseMode();
            if (ctrl)
                key == Qt::Key_PageUp ? ds->First() : ds->Last();
            else
                ds->MoveBy(key == Qt::Key_PageUp ? -1 : 1);
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (ctrl || FieldRowCount() == 1 || rowSelect) {
                ds->CheckBrowseMode();
                key == Qt::Key_Home ? ds->First() : ds->Last();
            } else {
                moveToRow(key == Qt::Key_Home ? 0 : FieldRowCount() - 1);
            }
            break;
        case Qt::Key_Insert:
            if (!ctrl && (m_mode & dmInsert) && canModify())
                ds->Insert();
            break;
        case Qt::Key_Delete:
            if (ctrl)
                DeleteRecords();
            else
                return; // the editor's own Delete
            break;
        case Qt::Key_F2:
            SetEditorMode(true);
            ShowEditor();
            break;
        default:
            return;
        }
        key = 0;
    });
    if (key == handled && (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter))
        key = 0; // an error was shown; the key stays here
}

QString TQZCustomDBVGrid::IndicatorImageName() const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return QString();
    switch (ds->State()) {
    case TDataSetState::dsEdit:
        return QStringLiteral("DBVEDIT");
    case TDataSetState::dsInsert:
        return QStringLiteral("DBVINSERT");
    default:
        break;
    }
    const bool marked = (m_dbOptions & dgMultiSelect) && !ds->IsEmpty()
        && m_marked.contains(ds->BookmarkIdentity(ds->GetBookmark()));
    return marked ? QStringLiteral("DBVMULTIARROW") : QStringLiteral("DBVGARROW");
}

void TQZCustomDBVGrid::ToggleMark()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const QByteArray id = ds->BookmarkIdentity(ds->GetBookmark());
    if (!m_marked.removeOne(id))
        m_marked << id;
    InvalidateGrid();
}

void TQZCustomDBVGrid::ClearMarks()
{
    m_marked.clear();
    InvalidateGrid();
}

void TQZCustomDBVGrid::DeleteRecords()
{
    TDataSet *ds = DataSet();
    if (m_readOnly || !ds || !ds->Active() || ds->IsEmpty() || !ds->CanModify() || !(m_mode & dmDelete))
        return;
    const QString question = m_marked.size() < 2 ? QStringLiteral("Delete record?")
                                                 : QStringLiteral("Delete all selected records?");
    if ((m_dbOptions & dgConfirmDelete) && !askOkCancel(QStringLiteral("Confirm"), question))
        return;
    if (m_marked.isEmpty()) {
        ds->Delete();
        return;
    }
    // Marked records are found by their identity at the moment of each
    // delete, so earlier deletes cannot shift a later one onto another record.
    const QList<QByteArray> marked = m_marked;
    m_marked.clear();
    ds->DisableControls();
    try {
        for (int m = int(marked.size()) - 1; m >= 0; --m) {
            for (int row = 0; row < ds->viewRowCount(); ++row) {
                const TBookmark b = ds->viewBookmark(row);
                if (ds->BookmarkIdentity(b) == marked.at(m)) {
                    ds->GotoBookmark(b);
                    ds->Delete();
                    break;
                }
            }
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

void TQZCustomDBVGrid::EditButtonClick()
{
    // A pick or look-up list drops down; the row's button otherwise runs the handler.
    if (RowHasPickList(SelectedIndex()) || RowHasLookupList(SelectedIndex())) {
        if (auto *editor = qobject_cast<TDBVGridInplaceEdit *>(InplaceEditor()); editor && editor->isVisible())
            editor->DropDown();
        return;
    }
    if (OnEditButtonClick) {
        OnEditButtonClick(this);
        return;
    }
    if (m_readOnly)
        return;
    TField *f = SelectedField();
    if (!f)
        return;
    const TFieldType t = f->DataType();
    if (t == TFieldType::ftTime || t == TFieldType::ftDateTime || t == TFieldType::ftDate)
        PickFieldDate(f);
    else
        ShowSelect(this);
}

void TQZCustomDBVGrid::DoExit()
{
    TDataSet *ds = DataSet();
    Guarded([&] {
        if (ds && ds->Active()) {
            if ((m_dbOptions & dgCancelOnExit) && ds->State() == TDataSetState::dsInsert && !ds->Modified())
                ds->Cancel();
            else
                writeEditor();
        }
    });
    TQZCustomGrid::DoExit();
}

void TQZCustomDBVGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y)
{
    if (doubleClick && button == Qt::LeftButton) {
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    const TGridCoord cell = MouseCoord(x, y);
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || cell.X < titleOffset() || cell.Y < indicatorOffset()) {
        TQZCustomGrid::MouseDown(button, shift, doubleClick, x, y);
        return;
    }
    Guarded([&] {
        HideEditor();
        moveToRow(indexOfRow(cell.Y));
        if (m_dbOptions & dgMultiSelect) {
            if (shift & Qt::ControlModifier)
                ToggleMark();
            else
                m_marked = {ds->BookmarkIdentity(ds->GetBookmark())};
        }
        if (button != Qt::RightButton) {
            SetEditorMode(true);
            ShowEditor();
        }
    });
}

void TQZCustomDBVGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TQZCustomGrid::MouseUp(button, shift, x, y);
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.Y < indicatorOffset() || indexOfRow(cell.Y) >= FieldRowCount())
        return;
    if (button == Qt::RightButton) {
        if (TVColumn *c = RowColumn(indexOfRow(cell.Y)); c && c->PopupMenu)
            c->PopupMenu->popup(viewport()->mapToGlobal(QPoint(x, y)));
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (cell.X < titleOffset()) {
        if (OnTitleClick)
            OnTitleClick(RowColumn(indexOfRow(cell.Y)));
    } else if (OnCellClick) {
        OnCellClick(RowColumn(SelectedIndex()));
    }
}

void TQZCustomDBVGrid::DrawCell(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state)
{
    const int index = indexOfRow(aRow);
    if (aRow < indicatorOffset()) {
        p.fillRect(rect, FixedColor());
        const QString name = aCol >= titleOffset() ? IndicatorImageName() : QString();
        if (!name.isEmpty()) {
            const QImage image = LoadGridBitmap(name);
            p.drawImage(QPoint(rect.x() + (rect.width() - image.width()) / 2,
                               rect.y() + (rect.height() - image.height()) / 2),
                        image);
        }
        return;
    }
    if (aCol < titleOffset()) {
        QRect r = rect;
        const bool shrink = (m_dbOptions & dgColLines) && (m_dbOptions & dgRowLines) && !(m_dbOptions & dgReceiptMode);
        if (shrink)
            r.adjust(1, 1, -1, -1);
        p.fillRect(rect, FixedColor());
        TVColumn *c = RowColumn(index);
        p.setFont(m_titleFont);
        p.setPen(c && c->TitleColor.isValid() ? c->TitleColor : m_titleColor);
        const int inset = shrink ? 1 : 2;
        p.drawText(r.adjusted(inset, inset, -inset, 0), Qt::AlignLeft | Qt::AlignTop, RowTitle(index));
        return;
    }
    TDataSet *ds = DataSet();
    TField *f = RowField(index);
    QString text = f ? f->DisplayText() : QString();
    const bool current = aRow == Row() && aCol == Col();
    bool highlight = (current && (hasFocus() || (m_dbOptions & dgAlwaysShowSelection)))
        || (ds && ds->Active() && !ds->IsEmpty() && m_marked.contains(ds->BookmarkIdentity(ds->GetBookmark())));
    p.fillRect(rect, highlight ? palette().color(QPalette::Highlight) : Color());
    p.setPen(highlight ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
    p.setFont(font());
    Qt::Alignment align = Qt::AlignLeft;
    if (f) {
        if (f->Alignment() == TAlignment::taRightJustify)
            align = Qt::AlignRight;
        else if (f->Alignment() == TAlignment::taCenter)
            align = Qt::AlignHCenter;
    }
    if (m_defaultDrawing)
        p.drawText(rect.adjusted(2, 2, -3, 0), align | Qt::AlignTop, text);
    TVColumn *column = RowColumn(index);
    if (!column && OnDrawDataCell)
        OnDrawDataCell(this, p, rect, f, state);
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, p, rect, 0, column, state);
    if (current && hasFocus())
        DrawFocusRect(p, rect);
}

bool TQZCustomDBVGrid::BeginRowDrag(int &origin, int &, const QPoint &)
{
    return origin >= indicatorOffset() && indexOfRow(origin) < FieldRowCount() && !m_rowFields.at(indexOfRow(origin)).isEmpty();
}

void TQZCustomDBVGrid::RowMoved(int fromIndex, int toIndex)
{
    const int from = indexOfRow(fromIndex);
    const int to = indexOfRow(toIndex);
    if (from < 0 || to < 0 || from >= FieldRowCount() || to >= FieldRowCount())
        return;
    if (m_columns->Count() > 0) {
        m_columns->Move(from, to);
    } else {
        // Default rows follow the field order: the field moves to the place
        // of the field it was dropped on.
        TField *moved = RowField(from);
        TField *target = RowField(to);
        if (moved && target)
            moved->setIndex(target->Index());
        else
            LayoutChanged();
    }
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

void TQZCustomDBVGrid::ModifyScrollBar(Qt::Orientation bar, ScrollCode code, int pos)
{
    TDataSet *ds = DataSet();
    if (bar == Qt::Vertical || !ds || !ds->Active()) {
        if (bar == Qt::Vertical)
            TQZCustomGrid::ModifyScrollBar(bar, code, pos);
        return;
    }
    Guarded([&] {
        writeEditor();
        switch (code) {
        case ScrollCode::LineUp:
        case ScrollCode::PageUp:
            ds->CheckBrowseMode();
            ds->MoveBy(-1);
            break;
        case ScrollCode::LineDown:
        case ScrollCode::PageDown:
            ds->CheckBrowseMode();
            ds->MoveBy(1);
            break;
        case ScrollCode::ThumbTrack:
        case ScrollCode::ThumbPosition:
            if (ds->IsSequenced() && pos >= 1 && pos <= ds->RecordCount()) {
                ds->CheckBrowseMode();
                ds->setRecNo(pos);
            }
            break;
        case ScrollCode::Top:
            ds->CheckBrowseMode();
            ds->First();
            break;
        case ScrollCode::Bottom:
            ds->CheckBrowseMode();
            ds->Last();
            break;
        }
    });
}

void TQZCustomDBVGrid::ColWidthsChanged()
{
    TQZCustomGrid::ColWidthsChanged();
    const int valueCol = titleOffset();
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
    for (const QPointer<TField> &f : std::as_const(fields))
        if (f)
            f->setDisplayWidth(charactersOf(m_valueWidth, fm));
}

} // namespace qz
