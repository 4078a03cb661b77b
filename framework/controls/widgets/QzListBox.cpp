/*
 * Implements a list whose rows can carry a three-state check box, a picture and an enabled flag of
 * their own. Check state, enabled flag and caller data are stored in the item under private roles,
 * while picture numbers sit in a separate list by row. The delegate reads all of this back through
 * the list's accessors when it paints. Mouse and keyboard input ends in Toggle, which changes the
 * state and then emits clickCheck; SetState and SetChecked change it without that signal.
 */
#include "framework/controls/QzFieldKeys.h"
#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzStdCtrls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace qz {

namespace {

// Item data beside the text: the check state (absent until one is given),
// the enabled flag and the caller's own data.
constexpr int StateRole = Qt::UserRole + 100;
// A row without this value counts as enabled.
constexpr int EnabledRole = Qt::UserRole + 101;
constexpr int CallerDataRole = Qt::UserRole + 102;

// A 13 x 13 check box centred in `area`.
void paintCheck(QPainter &p, const QRect &area, TCheckBoxState state, bool active, bool flat, const QPalette &pal)
{
    QRect box(0, 0, 13, 13);
    box.moveCenter(area.center());
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor light = pal.color(QPalette::Light);
    // A grayed or inactive box gets the button colour as its ground, and its tick the shadow
    // colour.
    const QColor base = state == cbGrayed || !active ? pal.color(QPalette::Button) : pal.color(QPalette::Base);
    if (flat) {
        // Drawn two pixels in and framed in the shadow colour.
        box.adjust(2, 2, -2, -2);
        p.fillRect(box, base);
        DrawFrame3D(p, box, shadow, shadow);
    } else {
        p.fillRect(box, base);
        DrawFrame3D(p, box, shadow, light);
    }
    if (state == cbUnchecked)
        return;
    const QColor mark = state == cbGrayed || !active ? shadow : pal.color(QPalette::Text);
    const QRect in = box.adjusted(2, 2, -2, -2);
    // A tick: down to the lowest point, then up to the right.
    const int w = in.width();
    // In the unflat box the inner square is 9 x 9, so the low point is 6 below its top and the
    // bend 3 columns in. The tick starts 3 below the top, drops one pixel a column to the bend,
    // then climbs 7 pixels over the last 5 columns. The max keeps the divisor above zero.
    const int low = in.top() + in.height() * 3 / 4;
    const int kx = in.left() + w / 3;
    for (int x = in.left(); x <= in.right(); ++x) {
        const int y = x <= kx ? low - (kx - x) : low - (x - kx) * (in.height() - 2) / std::max(1, in.right() - kx);
        p.fillRect(QRect(x, y - 1, 1, 2), mark);
    }
}

class ListBoxDelegate : public QStyledItemDelegate {
public:
    explicit ListBoxDelegate(TQZListBox *box) : QStyledItemDelegate(box), m_box(box) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const int row = index.row();
        // The check box looks inactive when either the row or the whole list is disabled; the text
        // colour below tests the row's flag alone.
        const bool enabled = m_box->ItemEnabled(row) && m_box->isEnabled();
        const QPalette &pal = opt.palette;
        const bool selected = opt.state & QStyle::State_Selected;
        p->fillRect(opt.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        // What is left for the text: the check box and then the picture each cut their share off
        // this rectangle.
        QRect text = opt.rect;
        if (m_box->listBoxStyle() & TQZListBox::lbsCheckBox) {
            const QRect area = m_box->checkArea(opt.rect);
            p->fillRect(area, pal.color(QPalette::Base));
            paintCheck(*p, area, m_box->State(row), enabled, m_box->flat(), pal);
            if (opt.direction == Qt::RightToLeft)
                text.setRight(area.left() - 1);
            else
                text.setLeft(area.right() + 1);
        }
        QzImageList *images = m_box->imageList();
        if ((m_box->listBoxStyle() & TQZListBox::lbsBitmap) && images) {
            const QImage img = images->image(m_box->GetImageIndex(row));
            const QSize s = images->size();
            p->drawImage(text.left(), text.top() + (text.height() - s.height()) / 2, img);
            // Moves on by the list's common picture size, not this picture's own, so the texts of
            // all rows line up.
            text.setLeft(text.left() + s.width());
        }
        QColor ink = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (!m_box->ItemEnabled(row))
            ink = pal.color(QPalette::Disabled, QPalette::Text);
        p->setPen(ink);
        p->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(QFontMetrics(option.font).height()); // the text height of "Wg"
        if (m_box->imageList() && (m_box->listBoxStyle() & TQZListBox::lbsBitmap))
            s.setHeight(std::max(s.height(), m_box->imageList()->size().height()));
        return s;
    }

private:
    TQZListBox *m_box;
};

} // namespace

TQZListBox::TQZListBox(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new ListBoxDelegate(this));
    // Lets Qt take one item's size hint for every row, so rows must not need different heights.
    setUniformItemSizes(true);
}

void TQZListBox::setListBoxStyle(int style)
{
    m_style = style;
    viewport()->update();
}

void TQZListBox::setFlat(bool flat)
{
    m_flat = flat;
    viewport()->update();
}

void TQZListBox::setImageList(QzImageList *images)
{
    m_images = images;
    viewport()->update();
}

bool TQZListBox::hasCheckData(int index) const
{
    const QListWidgetItem *it = item(index);
    return it && it->data(StateRole).isValid();
}

TCheckBoxState TQZListBox::State(int index) const
{
    const QListWidgetItem *it = item(index);
    if (!it || !it->data(StateRole).isValid())
        return cbUnchecked;
    return TCheckBoxState(it->data(StateRole).toInt());
}

void TQZListBox::SetState(int index, TCheckBoxState state)
{
    QListWidgetItem *it = item(index);
    // An unchanged state is not written again, but a row that has none yet is written even for
    // cbUnchecked, since that is what makes hasCheckData true.
    if (!it || (hasCheckData(index) && State(index) == state))
        return;
    it->setData(StateRole, int(state)); // repaints the item
}

bool TQZListBox::GetChecked(int index) const
{
    return hasCheckData(index) && State(index) == cbChecked;
}

void TQZListBox::SetChecked(int index, bool checked)
{
    // Compares checked against not checked, so a grayed row given false stays grayed, while a row
    // with no state yet becomes unchecked.
    if (GetChecked(index) != checked || !hasCheckData(index))
        SetState(index, checked ? cbChecked : cbUnchecked);
}

bool TQZListBox::ItemEnabled(int index) const
{
    const QListWidgetItem *it = item(index);
    return !it || !it->data(EnabledRole).isValid() || it->data(EnabledRole).toBool();
}

void TQZListBox::SetItemEnabled(int index, bool enabled)
{
    if (QListWidgetItem *it = item(index))
        it->setData(EnabledRole, enabled);
}

QVariant TQZListBox::ItemData(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->data(CallerDataRole) : QVariant();
}

void TQZListBox::SetItemData(int index, const QVariant &data)
{
    if (QListWidgetItem *it = item(index))
        it->setData(CallerDataRole, data);
}

int TQZListBox::GetImageIndex(int index)
{
    if (index < 0)
        return 0;
    // Fills the gap up to this row with picture 0, so a mere read, even one made while painting,
    // can lengthen the list. The entries go by row number and do not move along with items.
    while (m_imageIndexes.size() <= index)
        m_imageIndexes << QStringLiteral("0");
    return m_imageIndexes.at(index).toInt();
}

void TQZListBox::SetImageIndex(int index, int image)
{
    if (index < 0)
        return;
    while (m_imageIndexes.size() <= index)
        m_imageIndexes << QStringLiteral("0");
    m_imageIndexes[index] = QString::number(image);
    viewport()->update();
}

void TQZListBox::Toggle(int index)
{
    // Also covers an empty list, where currentRow() is -1 and item() returns null.
    if (!item(index) || !ItemEnabled(index))
        return;
    // With grayed allowed the round is unchecked, grayed, checked, unchecked; otherwise it is
    // unchecked, checked, unchecked. A grayed row goes to checked in both cases.
    switch (State(index)) {
    case cbUnchecked: SetState(index, m_allowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(index, cbUnchecked); break;
    case cbGrayed: SetState(index, cbChecked); break;
    }
    emit clickCheck(index);
}

QRect TQZListBox::checkArea(const QRect &itemRect) const
{
    // Right to left, the area ends at the row's right edge. Since right() is inclusive, a row
    // ending at 99 with an area 20 wide would start it at 80. Painting and the mouse test share
    // this rectangle, so the box is hit where it is drawn.
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(itemRect.right() - CheckAreaWidth + 1, itemRect.top(), CheckAreaWidth, itemRect.height());
    return QRect(itemRect.left(), itemRect.top(), CheckAreaWidth, itemRect.height());
}

void TQZListBox::keyPressEvent(QKeyEvent *e)
{
    // m_ctrl must see each press, also those RunFieldKey goes on to consume, because
    // keyReleaseEvent asks it whether a release toggles the row.
    m_ctrl.keyDown(e->key(), e->isAutoRepeat());
    if (RunFieldKey(FieldKind::ListBox, e, [this](bool next) { focusNextPrevChild(next); },
                    [this] { Toggle(currentRow()); }, isEnabled())) {
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
}

void TQZListBox::keyReleaseEvent(QKeyEvent *e)
{
    if (m_ctrl.keyUp(e->key(), e->isAutoRepeat()) && isEnabled()) {
        Toggle(currentRow());
        e->accept();
        return;
    }
    QListWidget::keyReleaseEvent(e);
}

void TQZListBox::focusOutEvent(QFocusEvent *e)
{
    // The release of a key held now may go to another widget, so what m_ctrl has noted is dropped.
    m_ctrl.reset();
    QListWidget::focusOutEvent(e);
}

void TQZListBox::mousePressEvent(QMouseEvent *e)
{
    m_ctrl.reset();
    // The base class goes first, so the row is selected as usual before its box toggles.
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !(m_style & lbsCheckBox))
        return;
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid() && checkArea(visualRect(index)).contains(e->position().toPoint()))
        Toggle(index.row());
}

void TQZListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    QListWidget::mouseDoubleClickEvent(e);
    const QModelIndex index = indexAt(e->position().toPoint());
    // Counts anywhere on the row, not just on the box. Qt delivers the second press of a double
    // click as this event, so on the box the first press toggles once and this toggles again.
    if (index.isValid() && (m_style & lbsCheckBox))
        Toggle(index.row());
}

} // namespace qz
