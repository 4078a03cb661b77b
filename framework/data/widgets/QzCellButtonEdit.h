#pragma once

#include "framework/data/widgets/QzInplaceEdit.h"

#include <QRect>

namespace qz {

class TPopupListbox;

// What the cell editors of the data grid and of the vertical grid share:
// the button at the right end by the cell's edit style, and the mouse on
// it. A press on the button closes an open list, or else holds the button
// down and opens the cell's list; dragging over to the open list marks its
// items; releasing over the list takes the marked item, and releasing an
// ellipsis button where it was pressed runs the grid's button action. A
// double click on the button does nothing. Failures go to the grid's
// exception handler.
class TCellButtonEdit : public TQZInplaceEdit {
    Q_OBJECT
public:
    enum TEditStyle { esSimple, esEllipsis, esPickList, esDataList };

    TEditStyle EditStyle() const { return m_style; }
    // The button at the right end (empty for a simple cell).
    QRect ButtonRect() const;
    int ButtonWidth() const;
    bool ButtonPressed() const { return m_pressed; }

    // Opens the cell's list.
    virtual void DropDown() = 0;
    // Hides the open list; with `accept` its marked item goes into the cell.
    virtual void CloseUp(bool accept) = 0;

protected:
    explicit TCellButtonEdit(TQZCustomGrid *grid);

    // The list that is open, nullptr when none is.
    virtual TPopupListbox *openList() const = 0;
    // The grid's action of an ellipsis button.
    virtual void ButtonClick() = 0;

    // A left press on the button, handled as said above; false for any
    // other press.
    bool pressButton(QMouseEvent *e);
    // The button goes up without its action (the cell is left).
    void releaseButton() { m_tracking = m_pressed = false; }

    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

    TEditStyle m_style = esSimple;

private:
    bool m_tracking = false; // the left button went down on the button
    bool m_pressed = false;  // ... and is still over it
};

} // namespace qz
