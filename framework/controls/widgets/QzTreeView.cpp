/*
 * Draws a check box or radio button in front of tree items and turns clicks and keys into check
 * changes. The pictures are painted once into a shared table; a delegate picks one by the node's
 * state index and shifts the text to make room. Input handlers find the node under the pointer, or
 * the current one, and call Toggle, which hands the change to m_rules and then repaints. Hot
 * tracking keeps a raw node pointer in the rules, paired with a persistent index that shows when
 * the node is gone.
 */
#include "framework/controls/widgets/QzTreeView.h"

#include <QKeyEvent>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace qz {

namespace {

constexpr int StateImageSize = 16;

enum class Look { Flat, Raised3d, Disabled };

// One state image: a 13 x 13 box or circle at (2, 2) of a 16 x 16 picture.
QPixmap stateImage(bool radio, int state, Look look)
{
    QPixmap pm(StateImageSize, StateImageSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect box(2, 2, 13, 13);
    // A grayed box shows its tick on a silver face, as three-state boxes do.
    const QColor face = !radio && state == csGrayed ? QColor(192, 192, 192)
                        : look == Look::Disabled    ? QColor(224, 224, 224)
                                                    : QColor(Qt::white);
    const QColor mark = look == Look::Disabled || state == csGrayed ? QColor(128, 128, 128) : QColor(Qt::black);
    if (radio) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(face);
        p.setPen(look == Look::Raised3d ? QColor(64, 64, 64) : QColor(128, 128, 128));
        // The half-pixel insets put the antialiased one-pixel pen on whole pixels: the rectangle
        // runs from 2.5 to 14.5, so the ring covers pixels 2 to 14.
        p.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        if (look == Look::Raised3d) {
            p.setPen(QColor(160, 160, 160));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock, so this shades the upper left half, from 45 to 225 degrees.
            p.drawArc(QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5), 45 * 16, 180 * 16);
        }
        if (state == csChecked) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            // The centre pixel is 8, so the dot runs from 6 to 11 and shares its middle, 8.5, with
            // the ring.
            p.drawEllipse(QRectF(box.center().x() - 2.0, box.center().y() - 2.0, 5, 5));
        }
        return pm;
    }
    p.fillRect(box, face);
    if (look == Look::Raised3d) {
        // A sunken two-pixel bevel.
        p.setPen(QColor(128, 128, 128));
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        p.setPen(QColor(64, 64, 64));
        p.drawLine(box.topLeft() + QPoint(1, 1), box.topRight() + QPoint(-1, 1));
        p.drawLine(box.topLeft() + QPoint(1, 1), box.bottomLeft() + QPoint(1, -1));
        p.setPen(QColor(212, 208, 200));
        p.drawLine(box.bottomLeft() + QPoint(1, -1), box.bottomRight() + QPoint(-1, -1));
        p.drawLine(box.topRight() + QPoint(-1, 1), box.bottomRight() + QPoint(-1, -1));
        // The white edges come last and take the corner pixels they share with the gray ones, (14,
        // 2) and (2, 14).
        p.setPen(Qt::white);
        p.drawLine(box.bottomLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomRight());
    } else {
        p.setPen(look == Look::Disabled ? QColor(160, 160, 160) : QColor(128, 128, 128));
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    if (state != csUnchecked) {
        p.setPen(mark);
        // Three passes, each one pixel lower, thicken the tick to three pixels.
        for (int i = 0; i < 3; ++i)
            p.drawPolyline(QPolygon{QPoint(5, 7 + i), QPoint(7, 9 + i), QPoint(11, 5 + i)});
    }
    return pm;
}

// Leaves room for a node's state image in front of its text and draws it.
class StateImageDelegate : public QStyledItemDelegate {
public:
    explicit StateImageDelegate(TQZTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TQZCheckTreeNode *n = m_tree->node(m_tree->itemFromIndex(index));
        if (!n || n->StateIndex() < 0 || index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QVector<QPixmap> &images = TQZTreeView::StateImages();
        const int i = n->StateIndex();
        // The same sum as in stateImageRect, which decides what a click hits; change both
        // together. In a row 20 high the picture starts 2 pixels down.
        const QRect place(option.rect.left(), option.rect.top() + (option.rect.height() - StateImageSize) / 2,
                          StateImageSize, StateImageSize);
        // Index 0 is the empty picture: nothing is drawn, but the text still moves right and stays
        // in line with its neighbours.
        if (i > 0 && i < images.size())
            painter->drawPixmap(place.topLeft(), images[i]);
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(option.rect.left() + StateImageSize);
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        TQZCheckTreeNode *n = m_tree->node(m_tree->itemFromIndex(index));
        if (n && n->StateIndex() >= 0 && index.column() == 0)
            s.rwidth() += StateImageSize;
        // Only the height has a floor here; the width was already extended above.
        return s.expandedTo(QSize(0, StateImageSize));
    }

private:
    TQZTreeView *m_tree;
};

} // namespace

TQZCheckTreeNode::TQZCheckTreeNode(const QStringList &texts) : QTreeWidgetItem(texts, NodeType)
{
}

// Takes over the raw settings without running a rule: nothing cascades, nothing is repainted, and
// texts and children stay as they are.
void TQZCheckTreeNode::Assign(const TQZCheckTreeNode &source)
{
    m_data.stateIndex = source.m_data.stateIndex;
    m_data.checkType = source.m_data.checkType;
    m_data.cascadeDown = source.m_data.cascadeDown;
    m_data.cascadeUp = source.m_data.cascadeUp;
}

TQZTreeView::TQZTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setItemDelegate(new StateImageDelegate(this));
}

const QVector<QPixmap> &TQZTreeView::StateImages()
{
    // Built on the first call and shared by every tree. The order fixes the indexes: 1 + 5 * look
    // + place, where the places are three boxes and then two radio buttons. A checked 3-D box is 1
    // + 5 + 1 = 7, a checked disabled radio button 1 + 10 + 4 = 15.
    static const QVector<QPixmap> images = [] {
        QVector<QPixmap> v;
        QPixmap empty(StateImageSize, StateImageSize);
        empty.fill(Qt::transparent);
        v << empty;
        for (Look look : {Look::Flat, Look::Raised3d, Look::Disabled}) {
            for (int state : {csUnchecked, csChecked, csGrayed})
                v << stateImage(false, state, look);
            for (int state : {csUnchecked, csChecked})
                v << stateImage(true, state, look);
        }
        return v;
    }();
    return images;
}

// The type number is what makes the cast valid; a null item or one of another type gives null.
TQZCheckTreeNode *TQZTreeView::node(QTreeWidgetItem *item) const
{
    return item && item->type() == TQZCheckTreeNode::NodeType ? static_cast<TQZCheckTreeNode *>(item) : nullptr;
}

QList<TQZCheckTreeNode *> TQZTreeView::roots() const
{
    QList<TQZCheckTreeNode *> list;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (TQZCheckTreeNode *n = node(topLevelItem(i)))
            list << n;
    return list;
}

// The parent node, or the tree for a null parent, takes ownership of the new node.
TQZCheckTreeNode *TQZTreeView::AddNode(TQZCheckTreeNode *parent, const QString &text)
{
    auto *n = new TQZCheckTreeNode({text});
    if (parent)
        parent->addChild(n);
    else
        addTopLevelItem(n);
    return n;
}

// Repaints the whole viewport and ignores the node, because a cascade can alter pictures far above
// and below it. The check data is no item role, so the view has to be told.
void TQZTreeView::changed(TQZCheckTreeNode *)
{
    viewport()->update();
}

void TQZTreeView::SetFlatness(Flatness f)
{
    // The cast needs both enumerations to keep the same order.
    m_rules.setFlatness(TCheckFlatness(f), roots());
    // Without tracking, Qt sends move events only while a button is held; it is needed only when
    // both hot settings apply.
    setMouseTracking(m_rules.hotTracking && f == cfHotTrack);
    viewport()->update();
}

void TQZTreeView::SetHotTrack(bool on)
{
    m_rules.hotTracking = on;
    // Applying the current flatness again brings mouse tracking in line with the flag, which
    // therefore has to be set first.
    SetFlatness(GetFlatness());
}

void TQZTreeView::SetCheckState(TQZCheckTreeNode *n, int state, bool down, bool up)
{
    m_rules.setCheckState(n, state, down, up);
    changed(n);
}

void TQZTreeView::SetCheckType(TQZCheckTreeNode *n, int type)
{
    m_rules.setCheckType(n, type);
    changed(n);
}

void TQZTreeView::SetNodeEnabled(TQZCheckTreeNode *n, bool on)
{
    m_rules.setEnabled(n, on);
    changed(n);
}

void TQZTreeView::SetCascadeDown(TQZCheckTreeNode *n, bool on)
{
    m_rules.setCascadeDown(n, on);
    changed(n);
}

void TQZTreeView::SetCascadeUp(TQZCheckTreeNode *n, bool on)
{
    m_rules.setCascadeUp(n, on);
    changed(n);
}

void TQZTreeView::Toggle(TQZCheckTreeNode *n)
{
    m_rules.toggle(n);
    changed(n);
}

QByteArray TQZTreeView::CheckNodesData() const
{
    return CheckTreeRules<TQZCheckTreeNode>::checkNodesData(roots());
}

void TQZTreeView::SetCheckNodesData(const QByteArray &bytes)
{
    // The rules answer false for a rejected value, and then there is nothing to repaint.
    if (CheckTreeRules<TQZCheckTreeNode>::setCheckNodesData(roots(), bytes))
        viewport()->update();
}

// Compares the declaring class, so properties inherited from Qt's own classes are left out;
// objectName is let through by name because QObject declares it.
bool TQZTreeView::isPropertyStored(const QMetaProperty &p) const
{
    return p.enclosingMetaObject() == &TQZTreeView::staticMetaObject ||
           p.name() == QByteArrayLiteral("objectName");
}

QRect TQZTreeView::stateImageRect(QTreeWidgetItem *item) const
{
    TQZCheckTreeNode *n = node(item);
    if (!n || n->StateIndex() < 0)
        return {};
    const QRect r = visualItemRect(item);
    return QRect(r.left(), r.top() + (r.height() - StateImageSize) / 2, StateImageSize, StateImageSize);
}

void TQZTreeView::mousePressEvent(QMouseEvent *e)
{
    // A click while Ctrl is held means that its release is no longer a lone Ctrl.
    m_ctrl.reset();
    if (e->button() == Qt::LeftButton) {
        QTreeWidgetItem *item = itemAt(e->position().toPoint());
        if (item && stateImageRect(item).contains(e->position().toPoint()))
            Toggle(node(item));
    }
    QTreeWidget::mousePressEvent(e);
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so a double
// click on the picture toggles once.
void TQZTreeView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTreeWidgetItem *item = itemAt(e->position().toPoint());
    if (item && stateImageRect(item).contains(e->position().toPoint())) {
        e->accept(); // no expanding from the state image
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(e);
}

// The check for a deleted node has to come first: the rules hold a bare pointer, and a new node
// could even reuse its address and pass for the old one in the comparison below.
void TQZTreeView::setHot(TQZCheckTreeNode *n)
{
    // A hot node that was deleted is forgotten, never touched.
    if (m_rules.hotNode() && !m_hotIndex.isValid())
        m_rules.forget(m_rules.hotNode());
    if (n == m_rules.hotNode())
        return;
    m_rules.setHotNode(n);
    m_hotIndex = n ? QPersistentModelIndex(indexFromItem(n)) : QPersistentModelIndex();
    viewport()->update();
}

void TQZTreeView::mouseMoveEvent(QMouseEvent *e)
{
    if (m_rules.hotTracking && GetFlatness() == cfHotTrack) {
        // Over empty space itemAt gives null, which clears the hot node.
        setHot(node(itemAt(e->position().toPoint())));
    }
    QTreeWidget::mouseMoveEvent(e);
}

void TQZTreeView::leaveEvent(QEvent *e)
{
    setHot(nullptr);
    QTreeWidget::leaveEvent(e);
}

void TQZTreeView::keyPressEvent(QKeyEvent *e)
{
    // The Ctrl tracker has to see each key before the early returns below, or a key handled here
    // would not count as pressed with Ctrl.
    m_ctrl.keyDown(e->key(), e->isAutoRepeat());
    if (IsEnterKey(e->key())) {
        focusNextPrevChild(true);
        e->accept();
        return;
    }
    // Handled before the base class, which would expand the current item on a plus.
    if (IsPadPlus(e->key(), e->modifiers())) {
        Toggle(node(currentItem()));
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void TQZTreeView::keyReleaseEvent(QKeyEvent *e)
{
    if (m_ctrl.keyUp(e->key(), e->isAutoRepeat())) {
        Toggle(node(currentItem()));
        e->accept();
        return;
    }
    QTreeWidget::keyReleaseEvent(e);
}

void TQZTreeView::focusOutEvent(QFocusEvent *e)
{
    // The release of a held Ctrl may go to another widget, so a press seen before the focus left
    // must not count later.
    m_ctrl.reset();
    QTreeWidget::focusOutEvent(e);
}

} // namespace qz
