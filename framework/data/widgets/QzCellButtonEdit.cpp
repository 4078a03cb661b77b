/*
 * The in-place cell editor with a button at its right edge, which either drops down a list or runs
 * an action. pressButton starts tracking, mouse moves update the pressed look, and the release
 * decides: an item under the mouse is taken, otherwise an ellipsis button fires if still pressed.
 */
#include "framework/data/widgets/QzCellButtonEdit.h"

#include "framework/data/widgets/QzDBGridInplaceEdit.h"
#include "framework/data/widgets/QzGrids.h"

#include <QMouseEvent>
#include <QStyle>

namespace qz {

TCellButtonEdit::TCellButtonEdit(TQZCustomGrid *grid) : TQZInplaceEdit(grid) {}

int TCellButtonEdit::ButtonWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QRect TCellButtonEdit::ButtonRect() const
{
    // The empty rectangle contains no point, so without a button every press, hover and
    // double-click test on it fails.
    if (m_style == esSimple)
        return {};
    // A narrow cell limits the button: a 17 pixel button in a 10 pixel cell becomes 10 wide,
    // starting at 0 and not at -7.
    const int w = std::min(ButtonWidth(), width());
    return QRect(width() - w, 0, w, height());
}

bool TCellButtonEdit::pressButton(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !ButtonRect().contains(e->position().toPoint()))
        return false;
    // Pressing the button while the list is open closes it without taking an item.
    if (openList()) {
        CloseUp(false);
        return true;
    }
    m_tracking = m_pressed = true;
    update();
    // Lists open on the press, so one drag can reach an item; an ellipsis waits for the release.
    if (m_style == esPickList || m_style == esDataList)
        Grid()->Guarded([this] { DropDown(); });
    return true;
}

void TCellButtonEdit::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (m_style != esSimple)
        setCursor(ButtonRect().contains(pos) ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (!m_tracking) {
        TQZInplaceEdit::mouseMoveEvent(e);
        return;
    }
    TPopupListbox *list = openList();
    if (list && list->MarkItemAt(e->globalPosition().toPoint()))
        m_pressed = false;
    else
        m_pressed = ButtonRect().contains(pos);
    update();
}

void TCellButtonEdit::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_tracking) {
        TQZInplaceEdit::mouseReleaseEvent(e);
        return;
    }
    // Kept before releaseButton() ends the tracking, because the ellipsis test below needs the
    // state from the last move.
    const bool wasPressed = m_pressed;
    releaseButton();
    update();
    TPopupListbox *list = openList();
    if (list && list->MarkItemAt(e->globalPosition().toPoint())) {
        Grid()->Guarded([this] { CloseUp(true); });
    } else if (wasPressed && m_style == esEllipsis && e->button() == Qt::LeftButton) {
        // Released where it was pressed: the button's action.
        Grid()->Guarded([this] { ButtonClick(); });
    }
}

void TCellButtonEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Swallowed so that quick clicks on the button do not reach the text editor as a double click.
    if (ButtonRect().contains(e->position().toPoint()))
        return;
    TQZInplaceEdit::mouseDoubleClickEvent(e);
}

} // namespace qz
