#pragma once

#include "framework/print/ReportText.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace qz {

class TDataSet;
class ReportBand;
class ReportFunctionRegistry;
class ReportPageContext;

enum class ReportAlign { Left, Right, Center };

// Borders drawn around a printable; the width is in points.
struct ReportFrame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 1;
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const ReportFrame &o) const = default;
};

// Something placed on a band. Positions are millimetres from the band's
// top left corner.
class ReportItem {
public:
    enum class Kind { Label, Expression, DataText, Line, Shape, Picture };
    virtual ~ReportItem() = default;
    virtual Kind kind() const = 0;
    bool isText() const { return kind() <= Kind::DataText; }

    QString name;
    QRectF rectMm;
    ReportFrame frame;
    QColor color = Qt::white; // background
    bool transparent = false;
};

// Label, expression and data text share the text properties.
class ReportTextItem : public ReportItem {
public:
    ReportAlign alignment = ReportAlign::Left;
    bool alignToBand = false;
    bool autoSize = true;
    // Lines that do not fit go on over the page; the printable also grows
    // with its band when another printable stretches the band, so a row of
    // bordered cells keeps one height.
    bool autoStretch = false;
    bool wordWrap = true;
    // Room kept between a drawn border and the text, on each bordered side,
    // besides the thin spacing every border keeps.
    double paddingMm = 0;
    // Prints in the report's font instead of its own.
    bool parentFont = false;
    ReportFontDef font;
    // Called before each print with the text; a changed text prints this
    // time only.
    std::function<void(ReportTextItem &, QString &)> onPrint;
};

class ReportLabel : public ReportTextItem {
public:
    Kind kind() const override { return Kind::Label; }
    QString caption;
};

class ReportExprItem : public ReportTextItem {
public:
    Kind kind() const override { return Kind::Expression; }
    QString expression;
    QString mask;
    // The band whose records drive the aggregates; empty: the report's
    // detail band when the expression aggregates.
    QString master;
    bool resetAfterPrint = false;
};

class ReportDataText : public ReportTextItem {
public:
    Kind kind() const override { return Kind::DataText; }
    // Data-set link; empty: the band's own data set.
    QString link;
    QString field;
    QString mask; // kept, not applied
};

class ReportLine : public ReportItem {
public:
    enum class Direction { Horizontal, Vertical, DiagonalDown, DiagonalUp };
    Kind kind() const override { return Kind::Line; }
    Direction direction = Direction::Horizontal;
    double penWidth = 1; // points
    QColor penColor = Qt::black;
};

class ReportShape : public ReportItem {
public:
    enum class Shape { Rectangle, Ellipse, RoundedRectangle };
    Kind kind() const override { return Kind::Shape; }
    Shape shape = Shape::Rectangle;
    double penWidth = 1; // points
    QColor penColor = Qt::black;
    bool filled = false;
    QColor brushColor = Qt::white;
};

class ReportPicture : public ReportItem {
public:
    Kind kind() const override { return Kind::Picture; }
    QImage image;
    bool stretch = false;     // fill the rectangle
    bool keepAspect = true;   // when stretching
    bool center = true;
};

enum class BandKind { Title, PageHeader, PageFooter, ColumnHeader, Detail, SubDetail, GroupHeader, GroupFooter, Child, Summary };

// One band of a report. Heights in millimetres.
class ReportBand {
public:
    ReportBand(BandKind kind, const QString &name) : kind(kind), name(name) {}

    BandKind kind;
    QString name;
    double heightMm = 10;
    bool forceNewPage = false;
    int tag = 0;
    std::vector<std::unique_ptr<ReportItem>> items;

    // Printed right after this band whenever this band prints.
    QString child;
    // Sub-detail: the band whose records drive it (the detail band or
    // another sub-detail), its data-set link (empty: it asks moreRows),
    // and its header and footer bands.
    QString master;
    QString link;
    QString header;
    QString footer;
    // Group header: the expression whose change starts a group, and the
    // footer that closes it; its `master` names the sub-detail whose
    // records it groups (empty: the report's detail).
    QString groupExpression;

    // Steps around printing: beforePrint may veto this print.
    std::function<void(ReportBand &, bool &print)> beforePrint;
    std::function<void(ReportBand &, bool printed)> afterPrint;
    // A sub-detail without a data set prints while this says yes.
    std::function<bool()> moreRows;

    template <class T> T *add(const QString &itemName, const QRectF &mm)
    {
        auto item = std::make_unique<T>();
        item->name = itemName;
        item->rectMm = mm;
        T *p = item.get();
        items.push_back(std::move(item));
        return p;
    }
};

// A report: page, bands and the data sets its expressions may name.
class Report {
public:
    QString title;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(15, 20, 15, 20);
    bool printLastPageFooter = true;
    // The font of printables that take their parent's.
    ReportFontDef font;
    // The data set the detail band walks; empty: the detail prints once.
    QString masterLink;
    std::vector<std::unique_ptr<ReportBand>> bands;

    ReportBand *addBand(BandKind kind, const QString &name);
    ReportBand *band(const QString &name) const;
    ReportBand *firstBand(BandKind kind) const;

    // Data sets by link name ("Mstdataset", "DltDataset1" …); the caller
    // keeps them.
    void setDataSet(const QString &link, TDataSet *dataSet) { m_links.insert(link.toLower(), dataSet); }
    TDataSet *dataSet(const QString &link) const { return m_links.value(link.toLower()); }
    const QHash<QString, TDataSet *> &dataSets() const { return m_links; }

    // Page size in millimetres with the orientation applied.
    QSizeF pageSizeMm() const;

private:
    QHash<QString, TDataSet *> m_links;
};

} // namespace qz
