#pragma once

#include <QLineEdit>

namespace qz {

class TQZCustomGrid;

// The input mask Qt takes for an edit mask as fields keep it: "mask;save
// literals;blank", where 0 is a digit that must be typed and 9 one that may,
// L/l a letter, A/a a letter or digit, C/c any character (capitals: must be
// typed), # a digit or sign, > < and <> the case, \ a literal, _ a space.
// An empty mask gives an empty one.
QString EditMaskToInputMask(const QString &editMask);

// The editor the grid lays over its current cell: a frameless single-line
// edit whose text comes from the grid's GetEditText, its mask from
// GetEditMask and its length limit from GetEditLimit each time it is placed
// on a cell. Navigation keys go back to the grid; Delete never does.
class TQZInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TQZInplaceEdit(TQZCustomGrid *grid);

    TQZCustomGrid *Grid() const { return m_grid; }

    // Loads text, mask and limit of the grid's current cell.
    virtual void UpdateContents();
    // Places the editor over `loc` (hides it for an empty rectangle) and
    // focuses it when the grid has the focus.
    void Move(const QRect &loc);
    void UpdateLoc(const QRect &loc);
    // Caret to the end, nothing selected.
    void Deselect();
    // A character the user typed on the grid, handled as if typed here.
    void TypeChar(QChar ch);

protected:
    // Returns with key 0 when the key was consumed.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift);
    // Returns with a null character when the character was dropped.
    virtual void KeyPress(QChar &ch);
    virtual void KeyUp(int &key, Qt::KeyboardModifiers shift);
    virtual void BoundsChanged();

    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dropEvent(QDropEvent *e) override;

    // Hands a key to the grid's key handling and consumes it.
    void SendToGrid(int &key, Qt::KeyboardModifiers shift);
    // The grid's key-down event alone.
    void GridKeyEvent(int &key, Qt::KeyboardModifiers shift);

private:
    bool atLeftSide() const;
    bool atRightSide() const;

    TQZCustomGrid *m_grid;
};

} // namespace qz
