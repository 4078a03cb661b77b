/*
 * Gives a data grid a helper object, made on first request, that routes menu tags to dialogs,
 * hooks and its own actions. Keys pressed in the find edit change its text, close it or go through
 * the helper to the grid, and a changed text makes it search the data set and move the current
 * record. The hooks are one set shared by the whole process, read when a menu is built and again
 * when an entry is clicked. The column layout must be kept before it is changed, because restoring
 * does nothing until that has happened.
 */
#include "framework/data/widgets/QzDBGridServices.h"

#include "framework/data/widgets/QZDBGDlg.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Field.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMenu>

namespace qz {

namespace {

// The set is built on the first call, so installing hooks does not depend on the order in which
// static objects start up.
DBGridHooks &hooks()
{
    static DBGridHooks h;
    return h;
}

// Equal but for the case of the letters A to Z.
bool equalsIgnoringAsciiCase(const QString &a, const QString &b)
{
    // With equal sizes, one index is valid in both strings.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        // Only a to z are folded: u'b' (98) less 32 gives u'B' (66), while é and É stay different.
        if (x >= u'a' && x <= u'z')
            x -= u'a' - u'A';
        if (y >= u'a' && y <= u'z')
            y -= u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Reads the values in list order from the record current at the call. An empty list gives an empty
// QVariantList, not an invalid QVariant, and no entry may be null.
QVariant FieldValues(const QList<TField *> &fields)
{
    if (fields.size() == 1)
        return fields.first()->AsVariant();
    QVariantList values;
    for (const TField *f : fields)
        values << f->AsVariant();
    return values;
}

// Replaces the whole set: a hook left empty in h also removes the one installed before.
void SetDBGridHooks(DBGridHooks h)
{
    hooks() = std::move(h);
}

const DBGridHooks &CurrentDBGridHooks()
{
    return hooks();
}

// A null grid finds nothing, and an empty name matches the first column that has no field name.
TQZColumn *FindColumnByFieldName(const TQZCustomDBGrid *grid, const QString &fieldName)
{
    if (!grid)
        return nullptr;
    const TQZDBGridColumns *columns = grid->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        if (equalsIgnoringAsciiCase(columns->GetColumn(i)->FieldName(), fieldName))
            return columns->GetColumn(i);
    return nullptr;
}

TQZColumn *FindColumnByCaption(const TQZCustomDBGrid *grid, const QString &caption)
{
    if (!grid)
        return nullptr;
    const TQZDBGridColumns *columns = grid->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        if (equalsIgnoringAsciiCase(columns->GetColumn(i)->Title()->GetCaption(), caption))
            return columns->GetColumn(i);
    return nullptr;
}

// The services object becomes a child of the grid and is deleted with it, so callers must not
// delete it.
TQZDBGridServices *TQZCustomDBGrid::Services()
{
    if (!m_services)
        m_services = new TQZDBGridServices(this);
    return m_services;
}

// ---------------------------------------------------------------- find edit

TFindEdit::TFindEdit(TQZCustomDBGrid *grid, QWidget *host) : QLineEdit(host), m_grid(grid)
{
    setObjectName(QStringLiteral("FindEdit"));
    hide();
    // Text changes count only while the edit is open, so the clear() in Open() starts no search.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_open)
            search(text);
    });
}

void TFindEdit::Open()
{
    QWidget *host = parentWidget();
    setFont(m_grid->TitleFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    // Over the current column's title cell, as wide as it, bottom-aligned.
    const int titleRow = m_grid->TitleOffset() > 0 ? 0 : m_grid->Row();
    const QRect cell = m_grid->CellRect(m_grid->Col(), titleRow);
    // The edit is a child of the host, not of the viewport, so the cell's position has to be
    // mapped; the host must be the grid or one of its ancestors.
    const QPoint topLeft = m_grid->viewport()->mapTo(host, cell.topLeft());
    const int height = sizeHint().height();
    // A cell 24 high with an edit 21 high puts the edit 3 pixels below the cell's top, which lines
    // up their bottom edges.
    setGeometry(topLeft.x(), topLeft.y() + cell.height() - height, std::max(cell.width(), 20), height);
    m_open = false;
    clear();
    m_leave = lvNotYet;
    // Taken before any search moves the record, so that Esc has a place to return to.
    m_saved = m_grid->DataSet() ? m_grid->DataSet()->GetBookmark() : TBookmark();
    m_open = true;
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// Runs on each text change while the edit is open. An empty text leaves the record where it is,
// without a beep.
void TFindEdit::search(const QString &text)
{
    if (text.isEmpty() || !m_grid)
        return;
    TDataSet *ds = m_grid->DataSet();
    TField *field = m_grid->SelectedField();
    if (!ds || !ds->Active() || !field)
        return;
    const TLocateOptions options = TLocateOptions(TLocateOption::loCaseInsensitive) | TLocateOption::loPartialKey;
    bool found = false;
    try {
        if (field->Lookup()) {
            // The look-up list first, then the record holding its key.
            TDataSet *lookup = field->LookupDataSet();
            // Several result fields may be named, separated by semicolons; only the first is
            // searched, so "NAME;CODE" looks in NAME.
            const QString result = field->LookupResultField().section(QLatin1Char(';'), 0, 0).trimmed();
            if (lookup && lookup->Active() && lookup->Locate(result, text, options))
                found = ds->Locate(field->KeyFields(), FieldValues(lookup->GetFieldList(field->LookupKeyFields())), options);
        } else if (isTextType(field->DataType())) {
            found = ds->Locate(field->FieldName(), text, options);
        } else {
            // Numbers and the like: the first value whose text begins so.
            for (int row = 0; row < ds->viewRowCount() && !found; ++row) {
                // The scan starts at row 0 wherever the current record is and ends at the first
                // hit: typing 12 stops at 120 but passes 312.
                ds->viewReadRow(row, [&] {
                    found = field->Text().startsWith(text, Qt::CaseInsensitive);
                });
                if (found)
                    ds->viewSetCurrentRow(row);
            }
        }
    } catch (const std::exception &) {
        // A failed Locate counts as nothing found, so the user hears the beep and can go on
        // typing.
        found = false;
    }
    if (!found)
        QApplication::beep();
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

void TFindEdit::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: // edits the text, never deletes records
    case Qt::Key_Insert:
        // Handled before the grid sees them, so the cursor and editing keys act on the typed text.
        QLineEdit::keyPressEvent(e);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Close(lvAccepted);
        e->accept();
        return;
    case Qt::Key_Escape:
        Close(lvCancelled);
        e->accept();
        return;
    default:
        break;
    }
    if (!m_grid)
        return;
    // The grid moves while the edit keeps the focus.
    int key = e->key();
    // The key goes by reference, and 0 on return means the grid used it up. Up and Down end here
    // even when it stays non-zero, and so does a key for which Guarded returns false.
    if (!m_grid->Guarded([&] { m_grid->Services()->gridKeyDown(key, e->modifiers()); })
        || key == 0 || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        e->accept();
        return;
    }
    const QString text = e->text();
    // Control characters and Ctrl combinations skip the field's check; a character the field
    // refuses never reaches the text and so starts no search.
    if (!text.isEmpty() && text.at(0) >= QLatin1Char(' ') && !(e->modifiers() & Qt::ControlModifier)) {
        const TField *field = m_grid->SelectedField();
        if (field && !field->IsValidChar(text.at(0))) {
            QApplication::beep();
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TFindEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Losing the focus keeps the record found, since only lvCancelled goes back. When Close()
    // itself hides the edit, m_open is already false and nothing runs twice.
    if (m_open)
        Close(lvNotYet);
}

void TFindEdit::Close(TLeave how)
{
    if (!m_open)
        return;
    // Cleared first, because hiding the edit and moving the focus can lead back here through
    // focusOutEvent.
    m_open = false;
    m_leave = how;
    const TBookmark saved = std::exchange(m_saved, TBookmark());
    if (m_grid) {
        TDataSet *ds = m_grid->DataSet();
        // The data set may have been closed or the record removed since Open(), so the bookmark is
        // checked before the jump.
        if (how == lvCancelled && !saved.isEmpty() && ds && ds->Active() && ds->BookmarkValid(saved))
            m_grid->Guarded([&] { ds->GotoBookmark(saved); });
    }
    selectAll();
    hide();
    if (m_grid) {
        m_grid->InvalidateGrid();
        if (m_grid->isVisible())
            m_grid->setFocus(Qt::OtherFocusReason);
    }
}

// ---------------------------------------------------------------- services

TQZDBGridServices::TQZDBGridServices(TQZCustomDBGrid *grid) : QObject(grid), m_grid(grid) {}

TQZDBGridServices::~TQZDBGridServices()
{
    // The edit may already be gone with its host; the QPointer is then null and the delete does
    // nothing.
    delete m_findEdit;
}

void TQZDBGridServices::gridKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    m_grid->KeyDown(key, shift);
}

void TQZDBGridServices::BuildMenu()
{
    // Kept before the menu can offer any command that changes the columns.
    KeepDesignedLayout();
    if (!m_menu) {
        m_menu = new QMenu(m_grid);
        m_menu->setObjectName(QStringLiteral("GridMenu"));
    }
    m_menu->clear();
    auto add = [this](int tag, const QString &caption) {
        QAction *action = m_menu->addAction(caption);
        action->setData(tag);
        // The tag is captured by value, because the entry is clicked long after add() has
        // returned.
        connect(action, &QAction::triggered, this, [this, tag] { m_grid->Guarded([&] { MenuClick(tag); }); });
    };
    auto separator = [this](int tag) { m_menu->addSeparator()->setData(tag); };
    add(mtColumns, QStringLiteral("输入及显示控制"));
    add(mtTransfer, QStringLiteral("数据转入转出"));
    add(mtFind, QStringLiteral("数据定位"));
    add(mtSelectAll, QStringLiteral("全部选定"));
    add(mtClearSelection, QStringLiteral("清除所选"));
    separator(mtSeparator1);
    // Without a window that keeps layouts there is nothing to save.
    if (m_grid->OnSaveTitleClick)
        add(mtSaveLayout, QStringLiteral("保存设置"));
    add(mtRestoreLayout, QStringLiteral("恢复设置"));
    const DBGridHooks &h = hooks();
    // The second separator appears only when at least one entry follows it.
    if (h.showTranOut || h.showGridChart) {
        separator(mtSeparator2);
        if (h.showTranOut)
            add(mtExport, QStringLiteral("数据输出"));
        if (h.showGridChart)
            add(mtChart, QStringLiteral("数据图表"));
    }
}

void TQZDBGridServices::PopupMenu(const QPoint &globalPos)
{
    BuildMenu();
    m_menu->popup(globalPos);
}

void TQZDBGridServices::MenuClick(int tag)
{
    switch (tag) {
    case mtColumns:
    case mtTransfer: ShowDBGridDlg(m_grid, tag); break;
    case mtFind: ShowFindEdit(); break;
    case mtSelectAll: SelectAll(); break;
    case mtClearSelection: m_grid->SelectedRows().Clear(); break;
    case mtSaveLayout:
        // Checked again, because the handler may have been removed after the menu was built, and
        // MenuClick can be called without a menu.
        if (m_grid->OnSaveTitleClick)
            m_grid->OnSaveTitleClick(m_grid);
        break;
    case mtRestoreLayout: RestoreDesignedLayout(); break;
    case mtExport:
        if (hooks().showTranOut)
            hooks().showTranOut(m_grid);
        break;
    case mtChart:
        if (hooks().showGridChart)
            hooks().showGridChart(m_grid);
        break;
    default: break;
    }
}

bool TQZDBGridServices::ShowFindEdit()
{
    TDataSet *ds = m_grid->DataSet();
    if (!m_grid->DataLink()->Active() || !ds || ds->IsEmpty()) {
        QApplication::beep();
        return false;
    }
    const TField *field = m_grid->SelectedField();
    if (!field || IsDateTimeField(field))
        return false;
    if (!m_findEdit) {
        // Placed on the grid's parent, the edit is not clipped to the grid; a grid without a
        // parent hosts it itself.
        QWidget *host = m_grid->parentWidget() ? m_grid->parentWidget() : m_grid;
        m_findEdit = new TFindEdit(m_grid, host);
    }
    m_findEdit->Open();
    return true;
}

void TQZDBGridServices::SelectAll()
{
    TDataSet *ds = m_grid->DataSet();
    if (!m_grid->DataLink()->Active() || !ds || ds->IsEmpty())
        return;
    ds->DisableControls();
    // The destructor enables the controls again on every way out, exceptions included, and only
    // after the bookmark below has been restored.
    struct Enable {
        TDataSet *ds;
        ~Enable() { ds->EnableControls(); }
    } enable{ds};
    const TBookmark saved = ds->GetBookmark();
    ds->First();
    while (!ds->Eof()) {
        m_grid->SelectedRows().SetCurrentRowSelected(true);
        ds->Next();
    }
    if (!saved.isEmpty() && ds->BookmarkValid(saved))
        ds->GotoBookmark(saved);
}

void TQZDBGridServices::KeepDesignedLayout()
{
    if (m_designedKept)
        return;
    m_designedKept = true;
    // Columns in the default state come from the fields, so the flag alone is enough and no stream
    // is written.
    m_designedDefault = m_grid->Columns()->State() == TQZDBGridColumns::csDefault;
    if (m_designedDefault)
        return;
    QBuffer buffer(&m_designed);
    buffer.open(QIODevice::WriteOnly);
    m_grid->Columns()->SaveToStream(&buffer);
}

void TQZDBGridServices::RestoreDesignedLayout()
{
    if (!m_designedKept)
        return;
    if (m_designedDefault) {
        // Designed without columns of its own: one column per field again.
        m_grid->Columns()->Clear();
    } else {
        // Opened for reading only, so the kept bytes stay as they are and the layout can be
        // restored again and again.
        QBuffer buffer(&m_designed);
        buffer.open(QIODevice::ReadOnly);
        m_grid->Columns()->LoadFromStream(&buffer);
    }
    m_grid->LayoutChanged();
}

} // namespace qz
