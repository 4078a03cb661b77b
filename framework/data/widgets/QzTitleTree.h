#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qz {

// Raised when a tree operation is given a node outside the tree.
class ETitleTreeError : public std::runtime_error {
public:
    explicit ETitleTreeError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One band of the data grid's title row: a column's own title (a leaf) or a
// group over several adjacent columns.
struct TitleNode {
    QString caption;
    int width = 0;        // pixels, lines between grouped columns included
    int height = 0;       // the band's height once measured
    int captionHeight = 0;
    int childrenArea = 0; // height of the bands below this one
    int column = -1;      // a leaf: its place in the grid's list of visible columns
    TitleNode *parent = nullptr;
    std::vector<std::unique_ptr<TitleNode>> children;

    bool isLeaf() const { return children.empty() && column >= 0; }
    int indexInParent() const;
    // The first and last visible columns under this node.
    int firstColumn() const;
    int lastColumn() const;
};

// The multi-level titles of a data grid. Column captions split at "_" make
// the levels: adjacent columns titled "账套_编号" and "账套_名称" show one band
// "账套" over the two bands "编号" and "名称"; "A_B_C" makes three levels.
class TQZTitleTree {
public:
    static QString rootCaption() { return QStringLiteral("根接点"); }
    static constexpr int GroupHeight = 20;

    struct Column {
        QString caption;
        int width = 0;
    };
    // Measures a caption word-wrapped in a box `width` pixels wide; returns its height.
    using CaptionMeasure = std::function<int(const QString &caption, int width)>;

    TQZTitleTree();

    const TitleNode *root() const { return m_root.get(); }
    TitleNode *root() { return m_root.get(); }

    // Rebuilds the tree from the visible columns in order (leaves of
    // `rowHeight`) and groups the runs of shared first parts.
    void Rebuild(const QList<Column> &columns, int rowHeight);
    // Works out every band's height from the captions; returns the height of
    // the title row (the bands below the root less one pixel).
    int Measure(const CaptionMeasure &measure);
    int TitleHeight() const { return m_root->childrenArea - 1; }

    // The leaf of a visible column (nullptr when out of range).
    const TitleNode *LeafOf(int column) const;
    // Distance of a band's top from the bottom of the title row's area
    // (the root's children area): the band spans [area - offset, ... + height).
    static int BandOffset(const TitleNode *node);

    // The tree operations the rebuild uses, checked against nodes outside
    // the tree.
    TitleNode *AddChild(TitleNode *parent, const QString &caption);
    TitleNode *AddAfter(TitleNode *sibling, const QString &caption);
    // Moves the siblings from `first` to `last` (same parent, `last` not
    // before `first`) under a new group node that takes their place.
    TitleNode *Group(TitleNode *first, TitleNode *last, const QString &caption);

private:
    bool contains(const TitleNode *node) const;
    bool groupOnePass();
    void measureNode(TitleNode *node, const CaptionMeasure &measure);
    void assignHeights(TitleNode *node);

    std::unique_ptr<TitleNode> m_root;
    std::vector<TitleNode *> m_leaves;
};

} // namespace qz
