#pragma once

#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzGrids.h"
#include "framework/data/widgets/QzTitleTree.h"
#include "platform/DataSet.h"
#include "platform/DataSource.h"

#include <QFont>
#include <QImage>
#include <QHash>
#include <QList>

namespace qz {

class TQZColumn;
class TQZDBGridColumns;
class TQZCustomDBGrid;
class TQZDBGridServices;
class TQzIMEPad;

enum TQZDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
    dgAllowDelete = 1u << 13, // kept for stored forms; deleting does not look at it
    dgAllowAdd = 1u << 14,
    dgReceiptMode = 1u << 15,
    dgSelectedBar = 1u << 16,
};
Q_DECLARE_FLAGS(TQZDBGridOptions, TQZDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQZDBGridOptions)

// The options a new data grid has.
inline constexpr TQZDBGridOptions DefaultDBGridOptions = TQZDBGridOptions(
    dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete
    | dgCancelOnExit);

// Event handlers of the data grid (any may be left empty).
using TQZDBGridClickEvent = std::function<void(TQZColumn *column)>;
using TColExitEvent = std::function<void(QObject *sender, bool &canExit, QString &err)>;
using THotKeyHintEvent = std::function<void(QObject *sender, const QString &hint)>;
using TCellImeCodeEvent = std::function<void(QObject *sender, int itemIndex, QString &code)>;
// The cell editor's text changed in a column with IMEControl: the handler
// fills the pad with the candidates for the text.
using TCellTextChangeEvent = std::function<void(QObject *sender, const QString &cellText, TQzIMEPad *&imePad)>;
// Asked for every data cell drawn, with its field's name: may change the text
// and the text colour (a changed colour is drawn bold on a light bar).
using TGetCellTextStyle =
    std::function<void(QObject *sender, const QString &fieldName, QString &text, QColor &color)>;
using TMovedEvent = std::function<void(QObject *sender, int fromIndex, int toIndex)>;
// Drawing hooks: `p` is the grid's painter, set up for the cell as the grid
// would draw it (font, colours); while they run, the cell's record is the one
// every field reads.
using TDrawDataCellEvent =
    std::function<void(QObject *sender, QPainter &p, const QRect &rect, TField *field, TSWGridDrawState state)>;
using TDrawColumnCellEvent = std::function<void(QObject *sender, QPainter &p, const QRect &rect, int dataCol,
                                                TQZColumn *column, TSWGridDrawState state)>;

// The rows the user marked. Each is held by its record's identity (the
// data set's BookmarkIdentity), not by its position, so inserting, deleting
// or re-ordering records never moves a mark onto another record.
class TQZBookmarkList {
public:
    explicit TQZBookmarkList(TQZCustomDBGrid *grid) : m_grid(grid) {}

    int Count() const { return int(m_order.size()); }
    // The bookmark of the index-th record marked (in the order of marking).
    TBookmark Items(int index) const { return m_marks.value(m_order.at(index)); }
    bool Contains(const TBookmark &bookmark) const;
    // Whether the data set's current record is marked; marking it repaints its row.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool on);
    void Select(const TBookmark &bookmark, bool on);
    void Clear();
    // Forgets marks of records that no longer exist (before their identity
    // could be given to a new record).
    void Prune();
    // Deletes the marked records that still exist, in the data set's order
    // (from the last to the first when `lastFirst`), each taken off the list
    // once deleted; a record that fails to delete stops it and stays marked.
    void Delete(bool lastFirst);

private:
    QByteArray identity(const TBookmark &bookmark) const;

    TQZCustomDBGrid *m_grid;
    QList<QByteArray> m_order;
    QHash<QByteArray, TBookmark> m_marks;
};

// The grid's view of its data source: tells it when the data set opens,
// closes, moves, changes records or fields, and maps grid columns to fields.
class TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TQZCustomDBGrid *grid) : m_grid(grid) {}

    void ClearMapping() { m_fieldMap.clear(); }
    void AddMapping(const QString &fieldName);
    // The data set's field index for a grid column's place in the map, or -1.
    int GetMappedIndex(int column) const;
    int MappedCount() const { return int(m_fieldMap.size()); }
    bool Modified() const { return m_modified; }
    // The cell's text was changed in the editor: write it back on UpdateData.
    void MarkModified() { m_modified = true; }
    void Reset();

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;
    void FocusControl(TField *field) override;

private:
    TQZCustomDBGrid *m_grid;
    QList<int> m_fieldMap;
    bool m_modified = false;
    bool m_inUpdateData = false;
};

// The data grid: the records of a data source in rows, its fields in columns
// described by TQZColumn. Every record is a grid row (after the title row),
// so the grid scrolls over the data set by itself and paints only the rows
// that show, reading them from the data set without moving its cursor.
//
// Besides the standard data grid it has receipt mode (flat title and
// indicator cells), frozen columns, rows at least 20 pixels high, titles in
// levels (captions split at "_"), a light bar for marked rows, a text style
// hook per cell and check boxes for Boolean fields.
class TQZCustomDBGrid : public TQZCustomGrid {
    Q_OBJECT
public:
    explicit TQZCustomDBGrid(QWidget *parent = nullptr);
    ~TQZCustomDBGrid() override;

    // Published properties.
    TDataSource *DataSource() const;
    TDataSource *GetDataSource() const { return DataSource(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    TQZDBGridColumns *Columns() const { return m_columns; }
    // Copies a column collection into the grid's.
    void SetColumns(const TQZDBGridColumns &columns);
    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int count);
    TQZDBGridOptions Options() const { return m_dbOptions; }
    void SetOptions(TQZDBGridOptions options);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont &font);
    // The input-method mode and name of every column that has none of its own.
    TQZColumn::TImeMode ImeMode() const { return m_imeMode; }
    void SetImeMode(TQZColumn::TImeMode mode) { m_imeMode = mode; }
    QString ImeName() const { return m_imeName; }
    void SetImeName(const QString &name) { m_imeName = name; }
    bool DefaultDrawing() const { return m_dbDefaultDrawing; }
    void SetDefaultDrawing(bool on);
    // Draws a field's display text into a cell with the painter's current
    // brush and font: after the field's alignment (mirrored when the grid
    // reads right to left), 2 pixels from the left or 3 from the right,
    // vertically centred. Nothing without a field. For OnDrawColumnCell
    // handlers that style a row and then draw the cell as the grid would.
    void DrawFieldCell(QPainter &p, const QRect &rect, TField *field, TSWGridDrawState state);
    void SetDefaultRowHeight(int height);
    using TQZCustomGrid::DefaultRowHeight;

    // The current column and field.
    TField *SelectedField() const;
    TField *GetSelectedField() const { return SelectedField(); }
    int SelectedIndex() const { return RawToDataColumn(Col()); }
    void SetSelectedIndex(int index);
    TQZColumn *SelectedColumn() const;
    TQZBookmarkList &SelectedRows() { return m_selectedRows; }
    const TQZBookmarkList &SelectedRows() const { return m_selectedRows; }
    TGridDataLink *DataLink() const { return m_dataLink.get(); }

    int IndicatorOffset() const { return m_indicatorOffset; }
    int TitleOffset() const { return m_titleOffset; }
    int RawToDataColumn(int aCol) const { return aCol - m_indicatorOffset; }
    int DataToRawColumn(int dataCol) const { return dataCol + m_indicatorOffset; }
    // The data set's view row of a grid row, and back.
    int RawToDataRow(int aRow) const { return aRow - m_titleOffset; }
    int DataToRawRow(int dataRow) const { return dataRow + m_titleOffset; }
    // The columns that show, in order (hidden ones left out).
    const QList<TQZColumn *> &VisibleColumns() const { return m_visibleColumns; }
    const TQZTitleTree &TitleTree() const { return m_titleTree; }

    // Layout work is batched: nested pairs rebuild once when the outermost ends.
    void BeginLayout();
    void EndLayout();
    int LayoutLock() const { return m_layoutLock; }
    // Rebuilds the layout now, or when the outermost EndLayout comes.
    virtual void LayoutChanged();
    void BeginUpdate() { ++m_updateLock; }
    void EndUpdate();
    int UpdateLock() const { return m_updateLock; }

    // A change of one column (repaints its grid column and sets its width).
    void ColumnChanged(TQZColumn *column);
    // The indicator cell of a row is drawn pressed (mouse held on it).
    void SetIndicatorPressed(int aRow, bool pressed);

    // Flat 13 x 13 check box centred in `rect`.
    static void DrawFlatCheckBox(QPainter &p, const QRect &rect, bool checked, const QColor &frame,
                                 const QColor &face);

    // Events.
    TQZDBGridClickEvent OnCellClick;
    TQZDBGridClickEvent OnTitleClick;
    TNotifyEvent OnColEnter;
    TColExitEvent OnColExit;
    THotKeyHintEvent OnHotKeyHint;
    TCellImeCodeEvent OnCellImeCode;
    TGetCellTextStyle OnGetCellTextStyle;
    TMovedEvent OnColumnMoved;
    TDrawDataCellEvent OnDrawDataCell;
    TDrawColumnCellEvent OnDrawColumnCell;
    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnSaveTitleClick;
    TCellTextChangeEvent OnCellTextChange;

    // --- driving the grid from keys and the mouse (QzDBGridInput.cpp)
    // The column-exit check (OnColExit): false when the cell may not be
    // left; a refusal's error text is shown under "提示" first.
    bool CheckColExit();
    QString ColExitError() const { return m_colExitError; }
    // Tab (Shift+Tab, Enter): to the next (previous) cell whose tab stop is
    // on, wrapping into the next (previous) row.
    void Tab(bool forward);
    // The next / previous record (Down / Up); false when the cell may not be
    // left. At the end of an editable grid, Down appends with dgAllowAdd.
    bool NextRow(bool select, Qt::KeyboardModifiers shift = {});
    bool PriorRow(bool select, Qt::KeyboardModifiers shift = {});
    // Deletes the marked records, or else the current one, after the delete
    // prompt (Delete: the last marked first; Ctrl+Delete: the first first).
    void DeleteRecords(bool firstToLast);
    void ClearSelection();
    // The grid's own input-code candidate pad, made on first use.
    TQzIMEPad *ImePad();

    // --- grid services: title-row menu, find edit, select all (QzDBGridServices.cpp)
    TQZDBGridServices *Services();

protected:
    // Overridable operations new in this class.
    virtual void DefineFieldMap();
    virtual bool HighlightCell(int dataCol, int dataRow, const QString &value, TSWGridDrawState state);
    virtual void LinkActive(bool value);
    virtual void Scroll(int distance);
    virtual void SetColumnAttributes();
    // Notifications; each raises its event when one is assigned.
    virtual void CellClick(TQZColumn *column);
    virtual void ColEnter();
    virtual void CreateColumns() {}
    virtual void DrawDataCell(QPainter &p, const QRect &rect, TField *field, TSWGridDrawState state);
    virtual void DrawColumnCell(QPainter &p, const QRect &rect, int dataCol, TQZColumn *column,
                                TSWGridDrawState state);
    virtual void TitleClick(TQZColumn *column);
    virtual void EditButtonClick();
    virtual void ColExit(bool &canExit, QString &err);
    virtual void CellImeCode(int itemIndex, QString &code);
    virtual void GetCellTextStyle(const QString &fieldName, QString &text, QColor &color);
    virtual void HotKeyHint(const QString &hint);
    virtual void ShowPopupEditor(TQZColumn *) {}
    virtual void CellTextChange(const QString &text, TQzIMEPad *&pad);

    // Makes a column current (a frozen one too) after writing the editor's
    // text into the field; direction -1, 0 or 1 skips hidden columns.
    virtual void MoveCol(int rawCol, int direction);

    // Keys and the mouse of the data grid (QzDBGridInput.cpp).
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    TQZInplaceEdit *CreateEditor() override;
    void focusInEvent(QFocusEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    // Moves the data set by `direction` records, after the column-exit check
    // when the editor shows; with dgMultiSelect, Shift extends the marks.
    bool DoSelection(bool select, int direction, Qt::KeyboardModifiers shift);

    // The data link's notices.
    friend class TGridDataLink;
    void DataChanged();
    void EditingChanged();
    void RecordChanged(TField *field);
    virtual void UpdateData();
    void FocusControlOf(TField *field);

    // The grid base's hooks.
    void DrawCell(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state) override;
    bool SelectCell(int aCol, int aRow) override;
    QString GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const QString &value) override;
    int GetEditLimit() const override;
    QString GetEditMask(int aCol, int aRow) const override;
    bool CanEditModify() const override;
    bool CanEditAcceptKey(QChar ch) const override;
    bool CanEditShow() const override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void ColWidthsChanged() override;
    bool BeginColumnDrag(int &origin, int &destination, const QPoint &mousePt) override;
    bool CheckColumnDrag(int &origin, int &destination, const QPoint &mousePt) override;
    bool EndColumnDrag(int &origin, int &destination, const QPoint &mousePt) override;
    void UpdateScrollRange() override;
    void UpdateScrollPos() override;
    void ModifyScrollBar(Qt::Orientation bar, ScrollCode code, int pos) override;
    void changeEvent(QEvent *e) override;

    // Painting pieces.
    void DrawIndicatorCell(QPainter &p, int aRow, const QRect &rect);
    void DrawTitleCell(QPainter &p, int dataCol, const QRect &rect);
    void DrawDataCellOf(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state);
    void WriteCellText(QPainter &p, const QRect &rect, const QString &text, TAlignment alignment);

private:
    void internalLayout();
    void bindColumns();
    int hiddenFrozenCount() const;
    void updateRowCount();
    void measureRowHeights();
    void rebuildTitleTree();
    void syncCurrentRow();
    QColor fixedTextColor() const;
    static QImage indicatorImage(int index);

    std::unique_ptr<TGridDataLink> m_dataLink;
    TQZDBGridColumns *m_columns = nullptr;
    QList<TQZColumn *> m_visibleColumns;
    TQZDBGridOptions m_dbOptions = DefaultDBGridOptions;
    bool m_readOnly = false;
    bool m_dbDefaultDrawing = true;
    QFont m_titleFont;
    bool m_titleFontSet = false;
    TQZColumn::TImeMode m_imeMode = TQZColumn::imDontCare;
    QString m_imeName;
    int m_frozenCols = 0;
    int m_indicatorOffset = 1;
    int m_titleOffset = 1;
    int m_layoutLock = 0;
    bool m_layoutPending = false;
    bool m_inLayout = false;
    int m_updateLock = 0;
    bool m_syncing = false;
    TQZTitleTree m_titleTree;
    TQZBookmarkList m_selectedRows;
    int m_indicatorPressedRow = -1;
    QString m_editText;

    // Keys, mouse and selection.
    friend class TQZDBGridInplaceEdit;
    friend class TQZDBGridServices;
    bool m_inColExit = false;
    QString m_colExitError;
    bool m_selecting = false; // Shift+Up/Down extending the marks from the anchor
    TBookmark m_selectionAnchor;
    bool m_titleMenuPending = false;
    TQzIMEPad *m_imePad = nullptr;
    TQZDBGridServices *m_services = nullptr;
};

// The data grid as windows place it.
class TQZDBGrid : public TQZCustomDBGrid {
    Q_OBJECT
public:
    using TQZCustomDBGrid::TQZCustomDBGrid;
    // The visible columns to a new workbook with a title row above and a
    // footnote row below, opened in the spreadsheet program
    // (ExportGridToExcel). True when it opened.
    bool ExportToExcel(const QString &title, const QString &footnote);
};

} // namespace qz
