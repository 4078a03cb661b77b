#pragma once

#include "framework/data/widgets/QzGridGeometry.h"
#include "framework/data/widgets/QzGridTypes.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QList>
#include <functional>

class QPainter;

namespace qz {

class TQZInplaceEdit;
class TQZCustomGrid;

using TDrawFooterEvent = std::function<void(TQZCustomGrid *sender, int aCol, int aRow, QRect &rect,
                                            TSWGridDrawState state)>;
using TNotifyEvent = std::function<void(QObject *sender)>;
// Key events: a handler that sets `key` to 0 (or `ch` to a null character)
// consumes it.
using TKeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
using TKeyPressEvent = std::function<void(QObject *sender, QChar &ch)>;

// The framework's cell grid: rows and columns of cells with fixed rows at the
// top and fixed columns at the left that do not scroll, drawn cell by cell by
// descendants through DrawCell. One colour (LineColor) draws every grid line,
// fixed cells are flat, rows are 30 pixels high unless told otherwise, and the
// "+" character never reaches the grid (descendants use the keypad plus key
// for their own purposes).
//
// The grid works in the coordinates of its viewport (the client area). All
// geometry comes from CalcDrawInfo, which costs time in proportion to the
// cells that show, not to the cells that exist.
class TQZCustomGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TQZCustomGrid(QWidget *parent = nullptr);
    ~TQZCustomGrid() override;

    // Published properties.
    TQZBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TQZBorderStyle style);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor &color);
    QColor LineColor() const { return m_lineColor; }
    void SetLineColor(const QColor &color);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width);
    TSWGridOptions Options() const { return m_options; }
    void SetOptions(TSWGridOptions options);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool parentColor);
    TQZScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TQZScrollStyle style);
    bool TabStop() const;
    void SetTabStop(bool tabStop);

    TDrawFooterEvent OnDrawFooter;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Geometry and state (read by anyone; changed by descendants).
    int ColCount() const { return m_cols.count(); }
    int RowCount() const { return m_rows.count(); }
    int FixedCols() const { return m_cols.fixed(); }
    int FixedRows() const { return m_rows.fixed(); }
    int DefaultColWidth() const { return m_cols.defaultSize(); }
    int DefaultRowHeight() const { return m_rows.defaultSize(); }
    int ColWidths(int index) const;
    int RowHeights(int index) const;
    bool TabStops(int index) const;
    int Col() const { return m_current.X; }
    int Row() const { return m_current.Y; }
    int LeftCol() const { return m_topLeft.X; }
    int TopRow() const { return m_topLeft.Y; }
    int VisibleColCount() const;
    int VisibleRowCount() const;
    TGridRect Selection() const;
    bool EditorMode() const { return m_editorMode; }
    void SetEditorMode(bool on);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on) { m_defaultDrawing = on; viewport()->update(); }
    TGridState GridState() const { return m_gridState; }
    TQZInplaceEdit *InplaceEditor() const { return m_inplaceEdit; }

    // Cells on the screen.
    QRect CellRect(int aCol, int aRow) const;
    QRect BoxRect(int aLeft, int aTop, int aRight, int aBottom) const;
    TGridCoord MouseCoord(int x, int y) const;
    void InvalidateCell(int aCol, int aRow);
    void InvalidateCol(int aCol);
    void InvalidateRow(int aRow);
    void InvalidateGrid();
    void InvalidateGridRect(const TGridRect &rect);

    // Moving the current cell.
    void MoveCurrent(int aCol, int aRow, bool moveAnchor, bool show);
    void FocusCell(int aCol, int aRow, bool moveAnchor);
    void SetCol(int aCol) { FocusCell(aCol, Row(), true); }
    void SetRow(int aRow) { FocusCell(Col(), aRow, true); }
    void SetSelection(const TGridRect &rect);
    void SetLeftCol(int aCol) { MoveTopLeft(aCol, TopRow()); }
    void SetTopRow(int aRow) { MoveTopLeft(LeftCol(), aRow); }

    // The in-place editor.
    void ShowEditor();
    void HideEditor();
    void InvalidateEditor();
    void MoveColumn(int fromIndex, int toIndex);
    void MoveRow(int fromIndex, int toIndex);

    // The whole draw geometry for the current client size.
    GridDrawInfo CalcDrawInfo() const;
    // The first scrollable cell that shows the grid's last column and row.
    TGridCoord MaxTopLeft() const;
    // Whether the grid (or its editor) holds the focus of its window.
    bool IsActiveControl() const;

    // Draws the dotted focus rectangle the platform draws round a focused cell.
    static void DrawFocusRect(QPainter &p, const QRect &rect);

    // Runs fn; an error it raises (a field refusing a value, a record that
    // cannot be posted) is reported through HandleException instead of
    // leaving the event handler. Returns false when fn raised.
    template <typename Fn>
    bool Guarded(Fn &&fn)
    {
        try {
            fn();
            return true;
        } catch (const std::exception &e) {
            HandleException(e);
        }
        return false;
    }

protected:
    // Geometry setters for descendants.
    void SetColCount(int count);
    void SetRowCount(int count);
    void SetFixedCols(int count);
    void SetFixedRows(int count);
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    void SetColWidths(int index, int width);
    void SetRowHeights(int index, int height);
    void SetTabStops(int index, bool on);
    void MoveTopLeft(int aLeft, int aTop);
    void MoveAnchor(const TGridCoord &anchor);
    // Scrolls the view so the cell shows fully (a fixed cell needs nothing).
    void ScrollIntoView(int aCol, int aRow) { clampInView({aCol, aRow}); }

    // Overridable operations of the grid.
    struct SizingState {
        TGridState state = TGridState::Normal;
        int index = -1;
        int sizingPos = 0;
        int sizingOfs = 0;
    };
    virtual SizingState CalcSizingState(int x, int y, const GridDrawInfo &info) const;
    virtual TQZInplaceEdit *CreateEditor();
    virtual bool CanEditShow() const;
    virtual void DrawCell(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state) = 0;
    virtual bool SelectCell(int aCol, int aRow);
    virtual void DeleteColumn(int aCol);
    virtual void DeleteRow(int aRow);

    // Notifications and queries.
    virtual void AdjustSize() {}
    virtual bool CanEditAcceptKey(QChar) const { return true; }
    virtual bool CanGridAcceptKey(int, Qt::KeyboardModifiers) const { return true; }
    virtual bool CanEditModify() const { return true; }
    virtual QString GetEditText(int aCol, int aRow);
    virtual void SetEditText(int aCol, int aRow, const QString &value);
    virtual int GetEditLimit() const { return 0; }
    virtual QString GetEditMask(int aCol, int aRow) const;
    virtual void ColumnMoved(int, int) {}
    virtual void RowMoved(int, int) {}
    virtual void DrawFooter(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state);
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void TopLeftChanged();
    virtual void TimedScroll(TGridScrollDirection direction);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual bool BeginColumnDrag(int &origin, int &destination, const QPoint &mousePt);
    virtual bool BeginRowDrag(int &origin, int &destination, const QPoint &mousePt);
    virtual bool CheckColumnDrag(int &origin, int &destination, const QPoint &mousePt);
    virtual bool CheckRowDrag(int &origin, int &destination, const QPoint &mousePt);
    virtual bool EndColumnDrag(int &origin, int &destination, const QPoint &mousePt);
    virtual bool EndRowDrag(int &origin, int &destination, const QPoint &mousePt);

    // Keyboard and mouse, as the platform split them: key-down with a key
    // code, key-press with a character.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar &ch);
    virtual void KeyUp(int &key, Qt::KeyboardModifiers shift);
    // Whether the grid takes this key for itself instead of leaving it to
    // its window (arrows always; Tab with goTabs, Enter with goEditing).
    virtual bool WantsKey(int key, Qt::KeyboardModifiers shift) const;
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void Click();
    virtual void DblClick();
    virtual void DoEnter();
    virtual void DoExit();
    // Reports an error of a user action: a message box with its text (a quiet
    // abort shows nothing).
    virtual void HandleException(const std::exception &e);
    // A character typed on the grid that opens the editor and goes into it.
    void ShowEditorChar(QChar ch);

    // Scroll bars. `bar` is Qt::Horizontal or Qt::Vertical.
    enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, ThumbPosition, Top, Bottom };
    virtual void ModifyScrollBar(Qt::Orientation bar, ScrollCode code, int pos);
    virtual void UpdateScrollRange();
    virtual void UpdateScrollPos();
    // Shows a scroll bar with the range 0..maximum when ScrollBars allows it
    // and `visible`, else hides it.
    void SetScrollBarState(Qt::Orientation bar, bool visible, int maximum, int position, int page = 1);
    // Sets a scroll bar whatever ScrollBars says (a bar the grid manages itself).
    void ApplyScrollBar(Qt::Orientation bar, bool allowed, int minimum, int maximum, int position, int page);

    // One auto-scroll step while the mouse is held outside the cells (tests
    // drive it directly instead of waiting for the timer).
    void AutoScrollTick();
    bool AutoScrollActive() const { return m_scrollTimer.isActive(); }
    static constexpr int AutoScrollInterval = 60;

    // Re-reads the editor's text from the cell and places it there.
    void UpdateEdit();
    // Writes the editor's text to its cell and hides it.
    void HideEdit();
    void UpdateText();
    void CancelMode();
    void Initialize();
    bool CanFocusGrid() const;
    QPoint SizingLinePos() const { return QPoint(m_sizingPos, m_sizingPos); }

    // Qt plumbing.
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void scrollContentsBy(int, int) override {}

    // Painting, split so descendants can reuse the pieces.
    virtual void Paint(QPainter &p, const QRect &clip);
    void PaintLines(QPainter &p, const GridDrawInfo &info);
    void PaintCells(QPainter &p, const GridDrawInfo &info, const QRect &clip, int aCol, int aRow, int startX,
                    int startY, int stopX, int stopY, const QColor &color, TSWGridDrawState include);

private:
    friend class TQZInplaceEdit;
    int limitedCount(GridAxis &axis, int count);
    void setFixedCount(GridAxis &axis, int count, const QString &tooBig);
    bool setExtent(GridAxis &axis, int index, int size);
    void moveCells(Qt::Orientation orientation, int fromIndex, int toIndex);
    void changeSize(int newColCount, int newRowCount);
    void topLeftMoved(const TGridCoord &oldTopLeft);
    void clampInView(const TGridCoord &coord);
    void selectionMoved(const TGridRect &oldSel);
    void moveAndScroll(int mouse, int cellHit, const AxisDrawInfo &axis, Qt::Orientation bar, const QPoint &pt);
    void finishSizing(int x, int y);
    void onScrollAction(Qt::Orientation bar, int action);
    void onSliderReleased(Qt::Orientation bar);
    void updateCursor(int x, int y);
    void deliverChar(QChar ch);
    void updateViewportPalette();

    GridAxis m_cols;
    GridAxis m_rows;
    QList<bool> m_tabStops; // empty: every column is a tab stop
    TGridCoord m_current{1, 1};
    TGridCoord m_anchor{1, 1};
    TGridCoord m_topLeft{1, 1};

    TQZBorderStyle m_borderStyle = TQZBorderStyle::Single;
    QColor m_color;
    QColor m_fixedColor;
    QColor m_lineColor = Qt::black;
    int m_gridLineWidth = 1;
    TSWGridOptions m_options;
    bool m_parentColor = false;
    TQZScrollStyle m_scrollBars = TQZScrollStyle::Both;
    bool m_defaultDrawing = true;

    bool m_editorMode = false;
    TQZInplaceEdit *m_inplaceEdit = nullptr;
    int m_inplaceCol = -1;
    int m_inplaceRow = -1;
    // The editor is being hidden: the focus it hands the grid stays there.
    bool m_hidingEdit = false;

    TGridState m_gridState = TGridState::Normal;
    int m_sizingIndex = -1;
    int m_sizingPos = 0;
    int m_sizingOfs = 0;
    int m_moveIndex = -1;
    int m_movePos = -1;
    QPoint m_lastMouse;
    QBasicTimer m_scrollTimer;
    bool m_inScrollUpdate = false;
    bool m_hadFocus = false;
    int m_wheelDelta = 0;
    QMetaObject::Connection m_focusWatch;
};

} // namespace qz
