/*
 * Builds the tree of title bands over a grid's columns and works out how high each band is.
 * Rebuild starts with one leaf per column under the root, then repeats groupOnePass until no leaf
 * caption holds a "_". Measure follows in two walks: measureNode collects caption heights from the
 * leaves up, then assignHeights shares the space out from the root down. Nodes are owned by their
 * parent's children list, while m_leaves keeps plain pointers to the leaves in column order; these
 * stay valid through grouping because only the owning pointers move.
 */
#include "framework/data/widgets/QzTitleTree.h"

#include <algorithm>

namespace qz {

// The root has no parent and gives -1.
int TitleNode::indexInParent() const
{
    if (!parent)
        return -1;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this)
            return int(i);
    return -1;
}

// Follows the first child down to a node without children. An empty tree's root gives its default
// column, -1.
int TitleNode::firstColumn() const
{
    const TitleNode *n = this;
    while (!n->children.empty())
        n = n->children.front().get();
    return n->column;
}

int TitleNode::lastColumn() const
{
    const TitleNode *n = this;
    while (!n->children.empty())
        n = n->children.back().get();
    return n->column;
}

TQZTitleTree::TQZTitleTree() : m_root(std::make_unique<TitleNode>())
{
    m_root->caption = rootCaption();
}

bool TQZTitleTree::contains(const TitleNode *node) const
{
    if (!node)
        return false;
    // Searched from the root down, so a pointer from elsewhere is never followed.
    std::vector<const TitleNode *> stack{m_root.get()};
    while (!stack.empty()) {
        const TitleNode *n = stack.back();
        stack.pop_back();
        if (n == node)
            return true;
        for (const auto &c : n->children)
            stack.push_back(c.get());
    }
    return false;
}

// Also throws for a null parent, which contains reports as not found. The new node is not entered
// in m_leaves; Rebuild does that for its own leaves.
TitleNode *TQZTitleTree::AddChild(TitleNode *parent, const QString &caption)
{
    if (!contains(parent))
        throw ETitleTreeError(QStringLiteral("Node not in Tree"));
    auto node = std::make_unique<TitleNode>();
    node->caption = caption;
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

TitleNode *TQZTitleTree::AddAfter(TitleNode *sibling, const QString &caption)
{
    if (!contains(sibling) || !sibling->parent)
        throw ETitleTreeError((sibling ? sibling->caption : QString()) + QStringLiteral("结点不存在"));
    TitleNode *parent = sibling->parent;
    auto node = std::make_unique<TitleNode>();
    node->caption = caption;
    node->parent = parent;
    const int at = sibling->indexInParent() + 1;
    parent->children.insert(parent->children.begin() + at, std::move(node));
    return parent->children[size_t(at)].get();
}

TitleNode *TQZTitleTree::Group(TitleNode *first, TitleNode *last, const QString &caption)
{
    if (!contains(first) || !first->parent)
        throw ETitleTreeError(QStringLiteral("Node not in Tree"));
    TitleNode *parent = first->parent;
    const int from = first->indexInParent();
    // A null or foreign `last`, or one under another parent, becomes -1. As `from` is at least 0,
    // the one test below catches these along with a wrong order; `first` equal to `last` passes
    // and makes a group of one.
    const int to = contains(last) && last->parent == parent ? last->indexInParent() : -1;
    if (to < from)
        throw ETitleTreeError((last ? last->caption : QString()) + QStringLiteral("结点没找到"));
    auto group = std::make_unique<TitleNode>();
    group->caption = caption;
    group->parent = parent;
    for (int i = from; i <= to; ++i) {
        // The parent link is set before the move, since the slot is null afterwards.
        parent->children[size_t(i)]->parent = group.get();
        group->children.push_back(std::move(parent->children[size_t(i)]));
    }
    // The emptied slots go before the group comes in: a, b, c, d grouped from b to c shrinks to a,
    // d and then becomes a, G, d.
    parent->children.erase(parent->children.begin() + from, parent->children.begin() + to + 1);
    parent->children.insert(parent->children.begin() + from, std::move(group));
    return parent->children[size_t(from)].get();
}

void TQZTitleTree::Rebuild(const QList<Column> &columns, int rowHeight)
{
    m_root->children.clear();
    m_root->childrenArea = 0;
    m_leaves.clear();
    for (int i = 0; i < columns.size(); ++i) {
        TitleNode *leaf = AddChild(m_root.get(), columns[i].caption);
        leaf->width = columns[i].width;
        leaf->height = rowHeight;
        leaf->column = i;
        m_leaves.push_back(leaf);
    }
    // This ends because each pass takes one "_" off at least one leaf caption, and a group's own
    // caption has none.
    while (groupOnePass()) {
    }
}

// Finds the first leaf (in column order) whose caption has a part before a
// "_", and groups it with the leaves right after it under the same parent
// whose captions start with the same part. False when there is none.
bool TQZTitleTree::groupOnePass()
{
    for (TitleNode *leaf : m_leaves) {
        const qsizetype sep = leaf->caption.indexOf(QLatin1Char('_'));
        if (sep < 0)
            continue;
        const QString head = leaf->caption.left(sep);
        TitleNode *parent = leaf->parent;
        const int from = leaf->indexInParent();
        int to = from;
        for (int i = from + 1; i < int(parent->children.size()); ++i) {
            const TitleNode *next = parent->children[size_t(i)].get();
            const qsizetype s = next->caption.indexOf(QLatin1Char('_'));
            // The run stops at a group made earlier, a caption without "_", or another first part.
            // A_B, C, A_D therefore gives two separate A groups.
            if (!next->children.empty() || s < 0 || next->caption.left(s) != head)
                break;
            to = i;
        }
        TitleNode *group = Group(leaf, parent->children[size_t(to)].get(), head);
        group->height = GroupHeight;
        int width = 0;
        for (auto &child : group->children) {
            // One pixel per line between children: widths 80 and 60 give 81 + 61 - 1 = 141.
            width += child->width + 1;
            // Drops the shared part and its "_", so B_C left from A_B_C is split again by a later
            // pass. The head is a separate copy and survives this change.
            child->caption = child->caption.mid(head.size() + 1);
            child->height -= GroupHeight;
        }
        group->width = width - 1;
        return true;
    }
    return false;
}

int TQZTitleTree::Measure(const CaptionMeasure &measure)
{
    measureNode(m_root.get(), measure);
    assignHeights(m_root.get());
    return TitleHeight();
}

// Children are measured first, because the parent's area is the tallest stack of caption plus area
// among them. With captions of 20 throughout, a group over two leaves has an area of 20 and the
// root 40, so TitleHeight is 39.
void TQZTitleTree::measureNode(TitleNode *node, const CaptionMeasure &measure)
{
    int area = 0;
    for (auto &child : node->children) {
        measureNode(child.get(), measure);
        area = std::max(area, child->captionHeight + child->childrenArea);
    }
    node->childrenArea = area;
    if (node != m_root.get()) {
        const int h = measure(node->caption, std::max(1, node->width - 4));
        // A caption measured as 0 or less takes no room, not even the 5 pixel margin.
        node->captionHeight = h > 0 ? h + 5 : 0;
    }
}

void TQZTitleTree::assignHeights(TitleNode *node)
{
    for (auto &child : node->children) {
        // A leaf fills the whole area down to the columns, while a group leaves room for its
        // children. With a root area of 40 and a group area of 20, an ungrouped leaf is 40 high,
        // the group 20 and its leaves 20.
        child->height = child->children.empty() ? node->childrenArea : node->childrenArea - child->childrenArea;
        assignHeights(child.get());
    }
}

const TitleNode *TQZTitleTree::LeafOf(int column) const
{
    if (column < 0 || column >= int(m_leaves.size()))
        return nullptr;
    return m_leaves[size_t(column)];
}

int TQZTitleTree::BandOffset(const TitleNode *node)
{
    // A band starts where its parent's children area starts.
    return node->parent ? node->parent->childrenArea : 0;
}

} // namespace qz
