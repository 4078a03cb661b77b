#pragma once

// The check rules of the check-box tree view without its widget: check
// types, states kept in state image indexes, the enabled flag, the cascades
// down to children and up to parents, radio partners and the hot look.
//
// The rules work on any node type that offers
//     CheckNodeData &checkData();
//     Node *parentCheckNode() const;
//     int checkChildCount() const;
//     Node *checkChild(int i) const;
// so the tree widget's items and the tests' plain nodes share them.

#include <QByteArray>
#include <QList>

namespace qz {

enum class TCheckFlatness { cfAlwaysFlat = 0, cfAlways3d = 1, cfHotTrack = 2 };

enum CheckType : quint8 { ctNone = 0, ctCheckBox = 1, ctRadioButton = 2, ctCustom = 3 };
enum CheckState : quint8 { csUnchecked = 0, csChecked = 1, csGrayed = 2 };

struct CheckNodeData {
    bool enabled = true;
    quint8 checkType = ctCheckBox;
    quint8 customState = csUnchecked;
    quint8 reserved = 0; // kept and stored only
    bool cascadeDown = true;
    bool cascadeUp = true;
    int stateIndex = -1; // -1: no state image (nodes added at run time)
};

// The state a state image index reads as.
constexpr int CheckStateOfIndex(int index)
{
    switch (index) {
    case 2: case 5: case 7: case 10: case 12: case 15:
        return csChecked;
    case 3: case 8: case 13:
        return csGrayed;
    default:
        return index >= -1 && index <= 15 ? csUnchecked : csGrayed;
    }
}

// The flat image of a type and state (check box 1, 2, 3; radio 4, 5, 4); 0
// for none and custom nodes.
constexpr int BaseCheckImage(int type, int state)
{
    if (type == ctCheckBox)
        return 1 + state;
    if (type == ctRadioButton)
        return state == csChecked ? 5 : 4;
    return 0;
}

template <class Node> class CheckTreeRules {
public:
    TCheckFlatness flatness = TCheckFlatness::cfAlwaysFlat;
    bool hotTracking = false;

    Node *hotNode() const { return m_hot; }

    static int checkState(Node *n)
    {
        const CheckNodeData &d = n->checkData();
        return d.checkType == ctCustom ? d.customState : CheckStateOfIndex(d.stateIndex);
    }

    void setCheckState(Node *n, int state, bool down, bool up)
    {
        CheckNodeData &d = n->checkData();
        const int image = BaseCheckImage(d.checkType, state);
        if (image > 0)
            d.stateIndex = d.enabled ? image + (flatness == TCheckFlatness::cfAlways3d ? 5 : 0) : image + 10;
        applyHot(n);
        if (d.checkType == ctCustom)
            d.customState = quint8(state);
        if (d.checkType == ctRadioButton && state == csChecked) {
            if (Node *p = n->parentCheckNode()) {
                for (int i = 0; i < p->checkChildCount(); ++i) {
                    Node *s = p->checkChild(i);
                    if (s != n && s->checkData().checkType == ctRadioButton)
                        setCheckState(s, csUnchecked, false, false);
                }
            }
        }
        if (down)
            cascadeDown(n, state);
        if (up)
            cascadeUp(n);
    }

    // The user's check action: check boxes flip (grayed becomes checked),
    // radio buttons become checked; custom, disabled or no nodes do nothing.
    void toggle(Node *n)
    {
        if (!n || !n->checkData().enabled)
            return;
        const int type = n->checkData().checkType;
        if (type == ctCheckBox)
            setCheckState(n, checkState(n) == csChecked ? csUnchecked : csChecked, true, true);
        else if (type == ctRadioButton && checkState(n) != csChecked)
            setCheckState(n, csChecked, true, true);
    }

    void setCheckType(Node *n, int type)
    {
        CheckNodeData &d = n->checkData();
        const int state = checkState(n);
        if (type == ctNone || type == ctCustom) {
            if (type == ctCustom)
                d.customState = quint8(state);
            d.checkType = quint8(type);
            d.stateIndex = -1;
            return;
        }
        d.checkType = quint8(type);
        setCheckState(n, state, true, true);
    }

    void setCascadeDown(Node *n, bool on)
    {
        n->checkData().cascadeDown = on;
        cascadeDown(n, checkState(n));
    }

    void setCascadeUp(Node *n, bool on)
    {
        n->checkData().cascadeUp = on;
        cascadeUp(n);
    }

    // Enabling or disabling shows the matching image; no cascade.
    void setEnabled(Node *n, bool on)
    {
        n->checkData().enabled = on;
        reapply(n);
    }

    // Shows a node's image for its state again, without cascading; a node
    // without a state image keeps none.
    void reapply(Node *n)
    {
        if (n->checkData().stateIndex >= 0)
            setCheckState(n, checkState(n), false, false);
    }

    // Every node of the trees below `roots` in node order (pre-order).
    static QList<Node *> nodesInOrder(const QList<Node *> &roots)
    {
        QList<Node *> out;
        for (Node *r : roots)
            collect(r, out);
        return out;
    }

    void setFlatness(TCheckFlatness f, const QList<Node *> &roots)
    {
        flatness = f;
        for (Node *n : nodesInOrder(roots))
            reapply(n);
    }

    // The node under the mouse (nullptr when it leaves the tree).
    void setHotNode(Node *n)
    {
        if (n == m_hot)
            return;
        Node *old = m_hot;
        m_hot = n;
        if (old)
            applyHot(old);
        if (n)
            applyHot(n);
    }
    // A node about to go away stops being the hot node.
    void forget(Node *n)
    {
        if (m_hot == n)
            m_hot = nullptr;
    }

    // Two bytes per node in node order: check type, reserved byte.
    static QByteArray checkNodesData(const QList<Node *> &roots)
    {
        QByteArray bytes;
        for (Node *n : nodesInOrder(roots))
            bytes.append(char(n->checkData().checkType)).append(char(n->checkData().reserved));
        return bytes;
    }
    // Reads what checkNodesData wrote; a value of another length or with an
    // unknown check type changes nothing and answers false.
    static bool setCheckNodesData(const QList<Node *> &roots, const QByteArray &bytes)
    {
        const QList<Node *> nodes = nodesInOrder(roots);
        if (bytes.size() != 2 * nodes.size())
            return false;
        for (int i = 0; i < nodes.size(); ++i)
            if (quint8(bytes[2 * i]) > ctCustom)
                return false;
        for (int i = 0; i < nodes.size(); ++i) {
            nodes[i]->checkData().checkType = quint8(bytes[2 * i]);
            nodes[i]->checkData().reserved = quint8(bytes[2 * i + 1]);
        }
        return true;
    }

private:
    static bool cascades(const CheckNodeData &d) { return d.checkType == ctCheckBox || d.checkType == ctCustom; }

    static void collect(Node *n, QList<Node *> &out)
    {
        out << n;
        for (int i = 0; i < n->checkChildCount(); ++i)
            collect(n->checkChild(i), out);
    }

    void cascadeDown(Node *n, int state)
    {
        const CheckNodeData &d = n->checkData();
        if (!cascades(d) || !d.cascadeDown || state == csGrayed)
            return;
        Node *disabledChild = nullptr;
        for (int i = 0; i < n->checkChildCount(); ++i) {
            Node *c = n->checkChild(i);
            if (c->checkData().enabled)
                setCheckState(c, state, true, false);
            else
                disabledChild = c;
        }
        if (disabledChild)
            cascadeUp(disabledChild);
    }

    void cascadeUp(Node *n)
    {
        const CheckNodeData &d = n->checkData();
        Node *p = n->parentCheckNode();
        if (!cascades(d) || !d.cascadeUp || !p)
            return;
        bool anyChecked = false;
        bool anyOther = false;
        bool allUnchecked = true;
        for (int i = 0; i < p->checkChildCount(); ++i) {
            Node *c = p->checkChild(i);
            if (!cascades(c->checkData()))
                continue;
            const int s = checkState(c);
            anyChecked = anyChecked || s == csChecked;
            anyOther = anyOther || s != csChecked;
            allUnchecked = allUnchecked && s == csUnchecked;
        }
        const int state = !anyOther ? csChecked : (allUnchecked && !anyChecked ? csUnchecked : csGrayed);
        setCheckState(p, state, false, true);
    }

    void applyHot(Node *n)
    {
        CheckNodeData &d = n->checkData();
        if (!hotTracking || flatness != TCheckFlatness::cfHotTrack || !d.enabled || d.stateIndex < 0 ||
            (d.checkType != ctCheckBox && d.checkType != ctRadioButton))
            return;
        d.stateIndex = BaseCheckImage(d.checkType, checkState(n)) + (n == m_hot ? 5 : 0);
    }

    Node *m_hot = nullptr;
};

} // namespace qz
