#pragma once

#include "framework/controls/QzCheckTree.h"
#include "framework/controls/QzFieldKeys.h"
#include "platform/ClassRegistry.h"

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTreeWidget>
#include <QVector>

namespace qz {

// A node of TQZTreeView: a tree item with a check type, an enabled flag and
// the two cascades; its check state is kept in its state image index.
// Every item of a TQZTreeView is one of these.
class TQZCheckTreeNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 112;

    explicit TQZCheckTreeNode(const QStringList &texts = {});

    CheckNodeData &checkData() { return m_data; }
    const CheckNodeData &checkData() const { return m_data; }
    TQZCheckTreeNode *parentCheckNode() const { return static_cast<TQZCheckTreeNode *>(parent()); }
    int checkChildCount() const { return childCount(); }
    TQZCheckTreeNode *checkChild(int i) const { return static_cast<TQZCheckTreeNode *>(child(i)); }

    int StateIndex() const { return m_data.stateIndex; }
    // Copies the state index, check type and both cascade settings.
    void Assign(const TQZCheckTreeNode &source);

private:
    CheckNodeData m_data;
};

// The tree view with a check box or radio button in front of every node,
// checks that cascade to children and parents, a flat, 3-D or hot-tracked
// look, and the nodes' check types stored with the form (CheckNodesData).
// A click on the state image, the numeric-pad plus and a lone Ctrl toggle
// the node; Enter moves to the next control.
class TQZTreeView : public QTreeWidget, public Streamable {
    Q_OBJECT
    Q_PROPERTY(qz::TQZTreeView::Flatness Flatness READ GetFlatness WRITE SetFlatness)
    Q_PROPERTY(bool GrayedIsChecked READ GrayedIsChecked WRITE SetGrayedIsChecked)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(QByteArray CheckNodesData READ CheckNodesData WRITE SetCheckNodesData)
public:
    enum Flatness { cfAlwaysFlat, cfAlways3d, cfHotTrack };
    Q_ENUM(Flatness)

    explicit TQZTreeView(QWidget *parent = nullptr);

    Flatness GetFlatness() const { return Flatness(m_rules.flatness); }
    void SetFlatness(Flatness f);
    bool GrayedIsChecked() const { return m_grayedIsChecked; }
    void SetGrayedIsChecked(bool on) { m_grayedIsChecked = on; }
    bool HotTrack() const { return m_rules.hotTracking; }
    void SetHotTrack(bool on);

    // New nodes: check type check box, both cascades on, no state image
    // until a state is set.
    TQZCheckTreeNode *AddNode(TQZCheckTreeNode *parent, const QString &text);
    TQZCheckTreeNode *node(QTreeWidgetItem *item) const;

    int CheckState(TQZCheckTreeNode *n) const { return m_rules.checkState(n); }
    void SetCheckState(TQZCheckTreeNode *n, int state, bool down = true, bool up = true);
    void SetCheckType(TQZCheckTreeNode *n, int type);
    void SetNodeEnabled(TQZCheckTreeNode *n, bool on);
    void SetCascadeDown(TQZCheckTreeNode *n, bool on);
    void SetCascadeUp(TQZCheckTreeNode *n, bool on);
    // The user's check action.
    void Toggle(TQZCheckTreeNode *n);

    QByteArray CheckNodesData() const;
    // A value of another length or with an unknown type changes nothing.
    void SetCheckNodesData(const QByteArray &bytes);

    // The sixteen state images (0 empty; 1-5 flat; 6-10 3-D; 11-15 disabled).
    static const QVector<QPixmap> &StateImages();
    // Where a node's state image stands in the viewport (empty without one).
    QRect stateImageRect(QTreeWidgetItem *item) const;

    // The stream keeps the tree's own properties (Flatness ... CheckNodesData).
    bool isPropertyStored(const QMetaProperty &p) const override;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QList<TQZCheckTreeNode *> roots() const;
    void changed(TQZCheckTreeNode *n);
    void setHot(TQZCheckTreeNode *n);

    CheckTreeRules<TQZCheckTreeNode> m_rules;
    bool m_grayedIsChecked = false;
    CtrlAlone m_ctrl;
    // Where the hot node is; invalid once that node is gone.
    QPersistentModelIndex m_hotIndex;
};

} // namespace qz
