#pragma once

// The vertical data grid: the current record of a data set as a list of
// fields, one grid row per field with its title in a fixed column on the
// left and its value beside it. Built on the grid base with the data
// grid's options; row definitions (TVColumn) describe the grid rows and the
// records are the grid's (single) value column.

#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzGrids.h"
#include "framework/data/widgets/QzCellButtonEdit.h"
#include "platform/Collection.h"
#include "platform/DataSource.h"

#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

namespace qz {

class TQZCustomDBVGrid;
class TPopupListbox;

// What leaving the current record may do.
enum TDBGridModeFlag : unsigned { dmDelete = 1u << 0, dmAppend = 1u << 1, dmInsert = 1u << 2, dmNext = 1u << 3 };
Q_DECLARE_FLAGS(TDBGridMode, TDBGridModeFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridMode)
inline constexpr TDBGridMode DefaultDBGridMode = TDBGridMode(dmDelete | dmAppend | dmInsert);

// One grid row: the field it shows and how.
class TVColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(bool ReadOnly MEMBER ReadOnly)
    Q_PROPERTY(int ButtonStyle MEMBER ButtonStyle)
    Q_PROPERTY(QStringList PickList MEMBER PickList)
    Q_PROPERTY(bool IMEControl MEMBER IMEControl)
    Q_PROPERTY(int Width MEMBER Width)

public:
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    // The title; empty: the field's display label.
    QString Caption;
    bool ReadOnly = false;
    int ButtonStyle = TQZColumn::cbsAuto;
    QStringList PickList;
    bool IMEControl = false;
    // Kept for stored forms; every value cell is DefaultColWidth wide.
    int Width = 0;
    // The title font colour; invalid: the grid's title font colour.
    QColor TitleColor;
    // Shown by a right click on the row (not owned).
    QPointer<QMenu> PopupMenu;
    // The input-method mode of the row; none: the grid's.
    std::optional<TQZColumn::TImeMode> ImeMode;
};

// The row of a field shown by default (no row definitions): what is set on
// it goes to the field while the field is bound, so the field's own
// alignment, read-only flag, display width and label change with it.
class TPassthroughColumn : public TVColumn {
    Q_OBJECT
public:
    using TVColumn::TVColumn;
    TField *Field() const { return m_field; }
    void Bind(TField *field) { m_field = field; }
    void SetAlignment(TAlignment alignment);
    void SetReadOnly(bool readOnly);
    // `pixels` wide: the field's display width in average characters of `fm`.
    void SetWidth(int pixels, const QFontMetrics &fm);
    // The title caption: the field's display label.
    void SetCaption(const QString &caption);

private:
    QPointer<TField> m_field;
};

// Drawing hook of a value cell with its row definition (nullptr for a
// default row); `dataCol` is the record column (0).
using TDrawVColumnCellEvent = std::function<void(QObject *sender, QPainter &p, const QRect &rect, int dataCol,
                                                 TVColumn *column, TSWGridDrawState state)>;

class TQZDBVGridColumns : public TCollection {
    Q_OBJECT
public:
    explicit TQZDBVGridColumns(QObject *owner = nullptr);
    TVColumn *Column(int i) const { return ItemAs<TVColumn>(i); }
    TVColumn *AddColumn() { return static_cast<TVColumn *>(Add()); }
};

// The editor of the value cells: a Boolean row is a check box (Space or a
// click toggles it, every other key but Enter is swallowed); Down or the
// numeric-pad plus key on a row with a button runs the button's action.
// The button at the right end is a raised face with three black dots for
// an ellipsis row and a combo arrow for a list row (greyed when the row's
// list has nothing to show), sunken while the mouse holds it.
class TDBVGridInplaceEdit : public TCellButtonEdit {
    Q_OBJECT
public:
    explicit TDBVGridInplaceEdit(TQZCustomDBVGrid *grid);
    bool IsCheckBox() const;
    // The pick list of the row under the editor; the chosen entry becomes
    // the field's text.
    void DropDown() override;
    void CloseUp(bool accept) override;
    TPopupListbox *PickList() const { return m_list; }
    bool ListVisible() const;
    // Whether the open list is a look-up field's (its items carry the keys).
    bool ListIsLookup() const { return m_lookupList; }

    // The key help of the row: the pick list's and the button's.
    QString HotKeyHint() const;

protected:
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar &ch) override;
    void KeyUp(int &key, Qt::KeyboardModifiers shift) override;
    void UpdateContents() override;
    void BoundsChanged() override;
    void focusInEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    TPopupListbox *openList() const override;
    void ButtonClick() override;

private:
    TEditStyle styleOfRow() const;
    bool listHasItems() const;
    void toggle();
    void showImePad();
    void imePicked(int itemIndex);
    void acceptLookup(const QVariant &key);
    TQZCustomDBVGrid *m_vgrid;
    TPopupListbox *m_list = nullptr;
    bool m_lookupList = false;
    bool m_imeConnected = false;
};

class TQZCustomDBVGrid : public TQZCustomGrid {
    Q_OBJECT
public:
    explicit TQZCustomDBVGrid(QWidget *parent = nullptr);
    ~TQZCustomDBVGrid() override;

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return m_link.DataSet(); }

    // Row definitions; customised when any exist (else one row per visible field).
    TQZDBVGridColumns *Columns() const { return m_columns; }
    void SetColumns(const TQZDBVGridColumns &columns);

    TQZDBGridOptions Options() const { return m_dbOptions; }
    void SetOptions(TQZDBGridOptions options);
    TDBGridMode DBGridMode() const { return m_mode; }
    void SetDBGridMode(TDBGridMode mode) { m_mode = mode; }
    int TitlesWidth() const { return m_titlesWidth; }
    void SetTitlesWidth(int width);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont &font);
    QColor TitleFontColor() const { return m_titleColor; }
    void SetTitleFontColor(const QColor &color);
    void SetValueColWidth(int width);
    // Off: the value cells are filled but their text is left to the hooks.
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on) { m_defaultDrawing = on; InvalidateGrid(); }

    // The rows as shown: field names (empty for the placeholder row) and titles.
    int FieldRowCount() const { return int(m_rowFields.size()); }
    QString RowTitle(int index) const;
    TField *RowField(int index) const;
    TVColumn *RowColumn(int index) const; // nullptr for default rows
    // The row object of a default row (nullptr on customised rows).
    TPassthroughColumn *DefaultRow(int index) const;
    // The field of the current row (nullptr when none) and its index.
    TField *SelectedField() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    void SetSelectedField(TField *field);

    // The records marked with dgMultiSelect, by stable identity.
    int SelectedCount() const { return int(m_marked.size()); }
    void ToggleMark();
    void ClearMarks();

    // The indicator image of the current record: its state (browse, edit,
    // insert) and, with dgMultiSelect, whether it is marked. Empty without
    // an open data set.
    QString IndicatorImageName() const;

    // Runs the layout pass now.
    void LayoutChanged();
    // Ctrl+Delete: deletes the marked records (by identity) or the current one.
    void DeleteRecords();
    // The button of the current row: OnEditButtonClick, else the date
    // picker for a date or time field, else the selection look-up.
    void EditButtonClick();
    // The row definition's button kind for the current row.
    bool RowHasButton(int index) const;
    bool RowHasPickList(int index) const;
    // A look-up field whose key fields can be changed, on a row and a grid
    // that are not read-only: its button drops the look-up list.
    bool RowHasLookupList(int index) const;
    // The grid's own input-method mode, for rows that name none. A row
    // whose mode is imDisable or imClose edits without the input method
    // (the platform has no other modes to choose).
    TQZColumn::TImeMode ImeMode() const { return m_imeMode; }
    void SetImeMode(TQZColumn::TImeMode mode) { m_imeMode = mode; applyImeMode(); }
    TQZColumn::TImeMode RowImeMode(int index) const;
    // The input-code pad of rows with IMEControl (owned).
    TQzIMEPad *ImePad();

    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnColEnter;
    std::function<void(QObject *, bool &canExit)> OnColExit;
    std::function<void(TVColumn *)> OnTitleClick;
    std::function<void(TVColumn *)> OnCellClick;
    // The key help of the field row the editor enters.
    std::function<void(QObject *, const QString &hint)> OnHotKeyHint;
    // Rows with IMEControl: the editor's text changed (fill the pad), and
    // the code of the chosen candidate (1 = the first).
    TCellTextChangeEvent OnCellTextChange;
    TCellImeCodeEvent OnCellImeCode;
    // A field row dragged by its title to another place (field row indexes).
    TMovedEvent OnColumnMoved;
    // After a value cell is drawn: OnDrawDataCell for default rows only,
    // then OnDrawColumnCell.
    TDrawDataCellEvent OnDrawDataCell;
    TDrawVColumnCellEvent OnDrawColumnCell;

protected:
    void DrawCell(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state) override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    TQZInplaceEdit *CreateEditor() override;
    bool CanEditShow() const override;
    bool CanEditModify() const override;
    QString GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const QString &value) override;
    bool SelectCell(int aCol, int aRow) override;
    void DoExit() override;
    bool BeginRowDrag(int &origin, int &destination, const QPoint &mousePt) override;
    void RowMoved(int fromIndex, int toIndex) override;
    // The horizontal bar moves through the records (line: prior/next, page:
    // by the one record column, thumb: to that record number, top/bottom:
    // first/last); the vertical one scrolls the field rows.
    void ModifyScrollBar(Qt::Orientation bar, ScrollCode code, int pos) override;
    // A value column the user sized: the new width for every row (the
    // default rows pass it to their fields).
    void ColWidthsChanged() override;

private:
    friend class TDBVGridInplaceEdit;
    class Link : public TDataLink {
    public:
        explicit Link(TQZCustomDBVGrid *grid) : m_grid(grid) {}
    protected:
        void ActiveChanged() override;
        void DataSetChanged() override;
        void LayoutChanged() override;
        void RecordChanged(TField *field) override;
        void EditingChanged() override;
        void UpdateData() override;
    private:
        TQZCustomDBVGrid *m_grid;
    };

    int indicatorOffset() const { return (m_dbOptions & dgIndicator) ? 1 : 0; }
    int titleOffset() const { return (m_dbOptions & dgTitles) ? 1 : 0; }
    int rowOfIndex(int index) const { return index + indicatorOffset(); }
    int indexOfRow(int row) const { return row - indicatorOffset(); }
    bool rowEditable(int index) const;
    bool canModify() const;
    // The record step of Left/Right/Tab: gated by the editor and DBGridMode.
    void moveRecord(int direction);
    void moveToRow(int index);
    void tabToField(bool forward);
    void writeEditor();
    void applyGridOptions();
    void applyImeMode();

    Link m_link{this};
    TQZDBVGridColumns *m_columns;
    QStringList m_rowFields;
    // The default rows' objects, in row order; empty with row definitions.
    TCollection *m_defaultRows;
    TQZDBGridOptions m_dbOptions;
    TDBGridMode m_mode = DefaultDBGridMode;
    int m_titlesWidth = 100;
    int m_valueWidth = 120;
    bool m_readOnly = false;
    QFont m_titleFont;
    QColor m_titleColor = Qt::black;
    QList<QByteArray> m_marked;
    QString m_editText;
    bool m_editChanged = false;
    int m_editIndex = -1; // the field row the pending text belongs to
    bool m_inLayout = false;
    bool m_defaultDrawing = true;
    TQZColumn::TImeMode m_imeMode = TQZColumn::imDontCare;
    TQzIMEPad *m_imePad = nullptr;
};

class TQZDBVGrid : public TQZCustomDBVGrid {
    Q_OBJECT
public:
    using TQZCustomDBVGrid::TQZCustomDBVGrid;
};

} // namespace qz
