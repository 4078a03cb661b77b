/*
 * Lays a report template out over its data sets and records the result as pages of draw
 * operations. A pass first binds bands, items and expressions to their data in compile(), then
 * run() walks the master records: groups are advanced, aggregates fed, the detail printed and its
 * sub-details run, in that order. Each band goes through printBand, which breaks pages, draws and
 * carries unfinished texts over. prepare() puts a counting pass before the real one when an
 * expression needs the page total. Passes move the data sets' cursors and hold plain TField
 * pointers, so the fields must outlive the pass.
 */
#include "framework/print/ReportEngine.h"

#include "framework/print/ReportExpression.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace qz {

namespace {

using namespace reportunits;

// Text starts this far inside a drawn left or right border.
const double kLeftPad = fromMm(0.3);
const double kRightPad = fromMm(0.47);
// A sub-detail without a data set asking "more rows?" forever stops here.
const int kMaxQuestionRows = 1000000;

// Null becomes an empty value. Currency and BCD types go through Money into a decimal value
// instead of a double.
ReportValue fieldValue(TField *f)
{
    if (f->IsNull())
        return {};
    switch (f->DataType()) {
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        return ReportValue::decimal(Money::fromVariant(f->Value()));
    default:
        return ReportValue::fromVariant(f->Value());
    }
}

// What a data text prints of its field: a float field's number in plain
// digits (never "1e-05"), rounded once by its display format from the
// decimal the double reads as; other fields their display text.
QString dataText(TField *f)
{
    auto *number = qobject_cast<TFloatField *>(f);
    if (!number || qobject_cast<TCurrencyField *>(f) || f->IsNull())
        return f->DisplayText();
    // The field's own display format wins; without one a currency-flagged float gets two decimals,
    // and any other float an empty mask.
    const QString mask = !number->DisplayFormat().isEmpty() ? number->DisplayFormat()
                         : number->Currency()               ? QStringLiteral("0.00")
                                                            : QString();
    return ReportValue::real(number->AsFloat()).formatNumber(mask);
}

bool isMemo(TField *f)
{
    const TFieldType t = f->DataType();
    return t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo || t == TFieldType::ftBlob ||
           t == TFieldType::ftOraClob;
}

// Finds the fields an expression names: a name without a link belongs to the band's own data set,
// one with a link to the report's data set of that link. An empty function means the field was not
// found. The resolver is needed only while compiling, because the returned reader captures just
// the field.
class BandFields : public ReportFieldResolver {
public:
    BandFields(const Report &report, TDataSet *own) : m_report(report), m_own(own) {}
    std::function<ReportValue()> resolveField(const QString &link, const QString &field) const override
    {
        TDataSet *ds = link.isEmpty() ? m_own : m_report.dataSet(link);
        if (!ds)
            return {};
        TField *f = ds->FindField(field);
        if (!f)
            return {};
        // The field is read when the expression is evaluated, not now, so one compiled expression
        // follows the cursor from record to record. An exception turns into an error value.
        return [f] {
            try {
                return fieldValue(f);
            } catch (...) {
                return ReportValue::error(QStringLiteral("读取字段出错"));
            }
        };
    }

private:
    const Report &m_report;
    TDataSet *m_own;
};

// A number text: what a mask may format.
bool numberText(const QString &text, ReportValue *out)
{
    // Takes a sign, digits, an optional fraction and blanks around them: " -12.50 " and ".5" pass,
    // "1,234" and "1e5" do not.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    const QString t = text.trimmed();
    // The decimal keeps the digits as written; a double is used only when the text does not parse
    // as one.
    if (const auto d = ExactDecimal::parse(t))
        *out = ReportValue::decimal(*d);
    else
        *out = ReportValue::real(t.toDouble());
    return true;
}

} // namespace

// -------------------------------------------------------------- one pass

struct ItemState {
    ReportItem *item = nullptr;
    ReportExpression expr;
    std::function<ReportValue()> field; // data text
    TField *memoField = nullptr;
    QStringList pending;                // lines an auto-stretch text still owes
    std::shared_ptr<ReportFontMeasure> measure;
    // Index into the document's font list; stays -1 for items that are not texts.
    int fontIndex = -1;
    bool resetAfterPrint = false;
};

// What a pass keeps for one band. It lives as long as the pass, so group values and owed text
// lines survive page breaks.
struct BandState {
    ReportBand *band = nullptr;
    // Where names without a link are looked up; null when the band has no data set.
    TDataSet *dataSet = nullptr;
    std::vector<std::unique_ptr<ItemState>> items;
    // Not owned: the expression usually sits in another band, such as a footer or the summary,
    // whose items own it.
    std::vector<ItemState *> aggregates; // expressions this band's records drive
    ReportExpression group;
    ReportValue lastGroupValue;
    bool groupOpen = false;
};

// What one text item prints this time.
struct TextLayout {
    ItemState *state = nullptr;
    QStringList lines;
    QRectF rect; // units; y relative to the band's top
    double lineHeight = 0;
    // The height at which all lines fit; above the design height only for auto-stretch and
    // auto-size texts.
    double neededHeight = 0;
};

// The state of one pass over the report. Lengths are in report units, and y is the top of the next
// band on the current page.
struct ReportEngine::Run {
    ReportEngine &engine;
    Report &report;
    ReportDocument &doc;
    // A counting pass lays out and draws like a real one but calls neither pageReady nor progress.
    bool counting;
    // Held by pointer, so the addresses in byBand, detail and the group lists stay valid while the
    // vector grows.
    std::vector<std::unique_ptr<BandState>> bands;
    QHash<const ReportBand *, BandState *> byBand;

    double pageW = 0, pageH = 0, left = 0, top = 0, right = 0, bottomMargin = 0;
    double y = 0;
    int pageNo = 0;
    // Set once a body band is printed on the page. A band that does not fit breaks the page only
    // then, otherwise a band taller than a page would break for ever.
    bool bodyOnPage = false;
    // Set by newPage(); it waits for the next body band and is cleared by breakPage().
    bool newPageAsked = false;
    // True while startPage or endPage prints its bands. They must not break the page, as that
    // would lead back into startPage.
    bool inPageFrame = false;
    BandState *detail = nullptr;

    Run(ReportEngine &e, ReportDocument &d, bool c) : engine(e), report(e.m_report), doc(d), counting(c) {}

    // A context set from outside answers page questions in place of the engine itself.
    const ReportPageContext *pages() const { return engine.m_context ? engine.m_context : &engine; }

    BandState *stateOf(const QString &name) const
    {
        const ReportBand *b = report.band(name);
        return b ? byBand.value(b) : nullptr;
    }

    // ------------------------------------------------------ compiling

    void compile()
    {
        for (const auto &b : report.bands) {
            auto s = std::make_unique<BandState>();
            s->band = b.get();
            byBand.insert(b.get(), s.get());
            bands.push_back(std::move(s));
        }
        // Null when the report has no Detail band; printBand and gather accept that.
        detail = byBand.value(report.firstBand(BandKind::Detail));
        TDataSet *master = report.dataSet(report.masterLink);
        for (auto &s : bands) {
            ReportBand *b = s->band;
            // The first guess for each band. The next loop corrects the headers, footers and
            // groups that belong to sub-details.
            s->dataSet = b->kind == BandKind::SubDetail ? report.dataSet(b->link) : master;
        }
        // Headers and footers of a sub-detail read its data set, and so do
        // the groups it drives and their footers.
        for (auto &s : bands) {
            if (s->band->kind != BandKind::SubDetail)
                continue;
            // A sub-detail that asks "more rows?" has no records of its own:
            // its header and footer name the fields of its master's.
            TDataSet *fields = s->dataSet;
            if (!fields)
                if (BandState *m = stateOf(s->band->master))
                    fields = m->dataSet;
            for (const QString &n : {s->band->header, s->band->footer})
                if (BandState *hf = stateOf(n))
                    hf->dataSet = fields;
            for (auto &g : bands) {
                if (g->band->kind != BandKind::GroupHeader ||
                    g->band->master.compare(s->band->name, Qt::CaseInsensitive) != 0)
                    continue;
                // Groups take the sub-detail's own data set, without the fallback to its master's
                // that the header and footer get.
                g->dataSet = s->dataSet;
                if (BandState *f = stateOf(g->band->footer))
                    f->dataSet = s->dataSet;
            }
        }
        // A loop of its own, because compiling needs the final data set of each band and
        // aggregates register with the states of other bands.
        for (auto &s : bands) {
            BandFields fields(report, s->dataSet);
            if (s->band->kind == BandKind::GroupHeader && !s->band->groupExpression.isEmpty()) {
                // A group whose expression fails only leaves a warning; groups() then skips it and
                // the rest of the report still prints.
                if (!s->group.compile(s->band->groupExpression, engine.m_functions, &fields))
                    engine.m_warnings << s->band->name + QStringLiteral(": ") + s->group.errorText();
            }
            for (const auto &item : s->band->items) {
                auto is = std::make_unique<ItemState>();
                is->item = item.get();
                if (auto *t = dynamic_cast<ReportTextItem *>(item.get())) {
                    const ReportFontDef &font = fontOf(*t);
                    is->measure = ReportFontMeasure::of(font.toFont());
                    is->fontIndex = doc.fontIndex(font);
                }
                if (auto *e = dynamic_cast<ReportExprItem *>(item.get())) {
                    is->resetAfterPrint = e->resetAfterPrint;
                    if (!is->expr.compile(e->expression, engine.m_functions, &fields))
                        engine.m_warnings << e->name + QStringLiteral(": ") + is->expr.errorText();
                    // Registers the expression with the band whose records feed it: its named
                    // master, or else the report's detail. A sum in the summary band is thus fed
                    // by each detail record, though it prints once at the end.
                    if (is->expr.hasAggregate() || !e->master.isEmpty()) {
                        BandState *m = e->master.isEmpty() ? detail : stateOf(e->master);
                        if (m)
                            m->aggregates.push_back(is.get());
                    }
                } else if (auto *d = dynamic_cast<ReportDataText *>(item.get())) {
                    // When the data set or field is missing, `field` stays empty and textOf prints
                    // nothing.
                    TDataSet *ds = d->link.isEmpty() ? s->dataSet : report.dataSet(d->link);
                    if (TField *f = ds ? ds->FindField(d->field) : nullptr) {
                        if (isMemo(f))
                            is->memoField = f;
                        is->field = [f] { return ReportValue::text(dataText(f)); };
                    }
                }
                s->items.push_back(std::move(is));
            }
        }
    }

    // ------------------------------------------------------- texts

    const ReportFontDef &fontOf(const ReportTextItem &t) const { return t.parentFont ? report.font : t.font; }

    // Gives the item's text for the current record and page. An exception yields an empty text, so
    // one failing item does not stop the report.
    QString textOf(ItemState &is)
    {
        try {
            switch (is.item->kind()) {
            case ReportItem::Kind::Label:
                return static_cast<ReportLabel *>(is.item)->caption;
            case ReportItem::Kind::Expression: {
                auto *e = static_cast<ReportExprItem *>(is.item);
                const ReportValue v = is.expr.value(pages());
                if (v.isText() && !e->mask.isEmpty()) {
                    ReportValue n;
                    // A mask formats a text only when it reads as a number.
                    return numberText(v.string(), &n) ? n.formatNumber(e->mask) : v.string();
                }
                return v.formatNumber(e->mask);
            }
            case ReportItem::Kind::DataText:
                // Memo fields print their whole content through AsString, not their display text.
                if (is.memoField)
                    return is.memoField->AsString();
                return is.field ? is.field().toDisplayText() : QString();
            default:
                return {};
            }
        } catch (...) {
            return {};
        }
    }

    double borderWidth(const ReportFrame &f) const { return fromPoints(f.width); }

    // Measures and wraps one text item without drawing it. A continuation takes the owed lines as
    // they were wrapped on the first page, so neither the field nor the expression is read again.
    TextLayout layoutText(ItemState &is, bool continuation)
    {
        auto *t = static_cast<ReportTextItem *>(is.item);
        TextLayout l;
        l.state = &is;
        ReportFontMeasure &m = *is.measure;
        l.lineHeight = m.lineHeight();
        const QRectF mm = t->rectMm;
        l.rect = QRectF(left + fromMm(mm.left()), fromMm(mm.top()), fromMm(mm.width()), fromMm(mm.height()));
        const ReportFrame &f = t->frame;
        const double bw = borderWidth(f);
        const double inner = fromMm(t->paddingMm);
        // Only a side with a border is padded, so text without a frame starts right at the item's
        // edge.
        const double padL = f.left ? bw + kLeftPad + inner : 0;
        const double padR = f.right ? bw + kRightPad + inner : 0;
        if (continuation) {
            l.lines = is.pending;
        } else {
            QString text = textOf(is);
            // The hook may replace the text before it is wrapped. It belongs to the layout, so it
            // runs again when the band is laid out anew on the next page.
            if (t->onPrint)
                t->onPrint(*t, text);
            // The wrapping width is kept at 1 unit or more, even when the paddings use up the
            // whole item.
            l.lines = formatReportLines(text, m, std::max(1.0, l.rect.width() - padL - padR), t->autoSize,
                                        t->wordWrap);
        }
        if (t->autoSize) {
            // The width follows the widest line; right-aligned keeps its
            // right edge, centred its centre.
            double w = 0;
            for (const QString &line : l.lines)
                w = std::max(w, m.width(line));
            w += padL + padR;
            // For an item from 100 to 300 and a text 120 wide, right alignment gives 180 to 300,
            // centred 140 to 260, and left 100 to 220.
            const double oldRight = l.rect.right(), oldCentre = l.rect.center().x();
            if (t->alignment == ReportAlign::Right)
                l.rect.setLeft(oldRight - w);
            else if (t->alignment == ReportAlign::Center)
                l.rect = QRectF(oldCentre - w / 2, l.rect.top(), w, l.rect.height());
            else
                l.rect.setWidth(w);
            l.rect.setHeight(std::max(l.rect.height(), l.lineHeight + 1));
        }
        const double frameV = (f.top ? bw + inner : 0) + (f.bottom ? bw + inner : 0);
        // Three lines of 120 units without a frame need 360, even if the item is designed 150
        // high.
        l.neededHeight = t->autoStretch ? std::max(l.rect.height(), l.lines.size() * l.lineHeight + frameV)
                                        : l.rect.height();
        // The rest of a text starts at the very top of its band on the next page; the design
        // offset counts only for the first piece.
        if (continuation)
            l.rect.moveTop(0);
        return l;
    }

    // --------------------------------------------------- drawing

    ReportPage &page() { return doc.pages.last(); }

    void addFill(const QRectF &r, const QColor &c)
    {
        ReportDrawOp op;
        op.type = ReportDrawOp::Type::Fill;
        op.rect = r;
        op.color = c;
        page().ops.append(op);
    }

    // Borders are filled strips laid inside the rectangle, so a frame never reaches beyond its
    // item.
    void drawFrame(const QRectF &r, const ReportFrame &f)
    {
        const double bw = borderWidth(f);
        if (f.left)
            addFill(QRectF(r.left(), r.top(), bw, r.height()), f.color);
        if (f.right)
            addFill(QRectF(r.right() - bw, r.top(), bw, r.height()), f.color);
        if (f.top)
            addFill(QRectF(r.left(), r.top(), r.width(), bw), f.color);
        if (f.bottom)
            addFill(QRectF(r.left(), r.bottom() - bw, r.width(), bw), f.color);
    }

    // Draws a text item in `avail` units of height from the band's top;
    // lines that do not fit are owed (auto stretch) or dropped. An
    // auto-stretch item grows by the band's `growth` over its design height.
    void drawText(TextLayout &l, double bandTop, double avail, double growth)
    {
        auto *t = static_cast<ReportTextItem *>(l.state->item);
        const ReportFrame &f = t->frame;
        const double bw = borderWidth(f);
        const double inner = fromMm(t->paddingMm);
        QRectF r = l.rect.translated(0, bandTop);
        // Growing with the band keeps the lower borders of neighbouring cells in line. With a band
        // stretched from 200 to 260, an item at top 20 and 150 high becomes 210, which is within
        // the 240 left below its top.
        if (t->autoStretch)
            r.setHeight(std::max(0.0, std::min(std::max(l.neededHeight, l.rect.height() + growth), avail - l.rect.top())));
        // Places the item against the page's printable width, whatever its own horizontal position
        // is.
        if (t->alignToBand) {
            const double w = r.width();
            if (t->alignment == ReportAlign::Right)
                r.moveLeft(pageW - right - w);
            else if (t->alignment == ReportAlign::Center)
                r.moveLeft(left + (pageW - right - left - w) / 2);
            else
                r.moveLeft(left);
        }
        if (!t->transparent)
            addFill(r, t->color);
        const double textTop = r.top() + (f.top ? bw + inner : 0);
        const double textBottom = r.bottom() - (f.bottom ? bw + inner : 0);
        const double textLeft = r.left() + (f.left ? bw + kLeftPad + inner : 0);
        const double textRight = r.right() - (f.right ? bw + kRightPad + inner : 0);
        // The small addition keeps a line that fits exactly: 360 / 120 coming out as 2.9999999
        // still counts as 3.
        int fit = int(std::floor((textBottom - textTop) / l.lineHeight + 1e-6));
        fit = std::clamp(fit, 0, int(l.lines.size()));
        // An auto-size text shows its first line even where the room is too low for it.
        if (t->autoSize && fit == 0 && !l.lines.isEmpty())
            fit = 1;
        const double block = fit * l.lineHeight;
        // The lines are centred vertically as one block: a single line of 120 in 200 units starts
        // 40 below the top. A block that is too high starts at the top.
        const double y0 = textTop + std::max(0.0, (textBottom - textTop - block) / 2);
        ReportFontMeasure &m = *l.state->measure;
        const double ascent = m.ascent();
        ReportTextBlock tb;
        tb.rect = r;
        tb.alignment = t->alignment;
        tb.frame = f;
        for (int i = 0; i < fit; ++i) {
            const QString &line = l.lines.at(i);
            // Empty lines go into the text block to keep its line count, but need no draw
            // operation.
            tb.lines << line;
            if (line.isEmpty())
                continue;
            const double w = m.width(line);
            double x = textLeft;
            if (t->alignment == ReportAlign::Right)
                x = textRight - w;
            else if (t->alignment == ReportAlign::Center)
                x = (textLeft + textRight - w) / 2;
            ReportDrawOp op;
            op.type = ReportDrawOp::Type::Text;
            // A text operation is placed by its baseline, hence the ascent on top of the line's
            // upper edge.
            op.p1 = QPointF(x, y0 + i * l.lineHeight + ascent);
            op.text = line;
            op.font = l.state->fontIndex;
            op.color = fontOf(*t).color;
            // Gives the clip for texts of fixed width. Auto-size texts leave it empty, which
            // paintPage takes as no clip.
            if (!t->autoSize)
                op.rect = r;
            page().ops.append(op);
        }
        page().blocks.append(tb);
        // Operations paint in the order they are added, so the frame comes last and stays visible
        // over background and text.
        drawFrame(r, f);
        l.state->pending = t->autoStretch ? l.lines.mid(fit) : QStringList();
    }

    // Draws lines, shapes and pictures at their design size; unlike auto-stretch texts they do not
    // grow with the band.
    void drawOther(ReportItem *item, double bandTop)
    {
        const QRectF r(left + fromMm(item->rectMm.left()), bandTop + fromMm(item->rectMm.top()),
                       fromMm(item->rectMm.width()), fromMm(item->rectMm.height()));
        if (!item->transparent && item->kind() == ReportItem::Kind::Picture)
            addFill(r, item->color);
        ReportDrawOp op;
        switch (item->kind()) {
        case ReportItem::Kind::Line: {
            auto *l = static_cast<ReportLine *>(item);
            op.type = ReportDrawOp::Type::Line;
            op.penWidth = fromPoints(l->penWidth);
            op.color = l->penColor;
            switch (l->direction) {
            case ReportLine::Direction::Horizontal:
                op.p1 = QPointF(r.left(), r.center().y());
                op.p2 = QPointF(r.right(), r.center().y());
                break;
            case ReportLine::Direction::Vertical:
                op.p1 = QPointF(r.center().x(), r.top());
                op.p2 = QPointF(r.center().x(), r.bottom());
                break;
            case ReportLine::Direction::DiagonalDown:
                op.p1 = r.topLeft();
                op.p2 = r.bottomRight();
                break;
            case ReportLine::Direction::DiagonalUp:
                op.p1 = r.bottomLeft();
                op.p2 = r.topRight();
                break;
            }
            break;
        }
        case ReportItem::Kind::Shape: {
            auto *s = static_cast<ReportShape *>(item);
            op.type = s->shape == ReportShape::Shape::Ellipse            ? ReportDrawOp::Type::Ellipse
                      : s->shape == ReportShape::Shape::RoundedRectangle ? ReportDrawOp::Type::RoundedRectangle
                                                                         : ReportDrawOp::Type::Rectangle;
            op.penWidth = fromPoints(s->penWidth);
            const double half = op.penWidth / 2;
            // A pen is centred on the outline, so the shape is drawn in by half its width: a pen
            // of 10 units moves each side by 5 and the stroke stays inside the item.
            op.rect = r.adjusted(half, half, -half, -half);
            op.color = s->penColor;
            op.filled = s->filled;
            op.brush = s->brushColor;
            break;
        }
        case ReportItem::Kind::Picture: {
            auto *p = static_cast<ReportPicture *>(item);
            if (p->image.isNull())
                return;
            op.type = ReportDrawOp::Type::Image;
            op.image = doc.imageIndex(p->image);
            QSizeF size = p->image.size();
            // Pixels of a picture without its own resolution count as 96 dpi.
            const double dpm = p->image.dotsPerMeterX() > 0 ? p->image.dotsPerMeterX() : 96 / 0.0254;
            // Turns pixels into report units: at 96 dpi a pixel is 720 / 96 = 7.5 units, so 96
            // pixels become 720 units or one inch.
            size *= PerInch / (dpm * 0.0254);
            if (p->stretch)
                size = p->keepAspect ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
            QRectF target(r.topLeft(), size);
            if (p->center)
                target.moveCenter(r.center());
            op.rect = target.intersected(r);
            if (op.rect != target) {
                // A picture larger than its place is cut, not squeezed.
                const QImage &img = p->image;
                // Maps the visible part back to pixels. For a picture of 400 pixels drawn 200
                // units wide and centred on a place of 100, sx is 2 and the cut starts at pixel
                // 100 and takes 200.
                const double sx = img.width() / target.width(), sy = img.height() / target.height();
                const QRect src(int((op.rect.left() - target.left()) * sx), int((op.rect.top() - target.top()) * sy),
                                int(op.rect.width() * sx), int(op.rect.height() * sy));
                op.image = doc.imageIndex(img.copy(src));
            }
            break;
        }
        default:
            return;
        }
        page().ops.append(op);
        if (item->frame.any())
            drawFrame(r, item->frame);
    }

    // ------------------------------------------------------- pages

    double footerHeight() const
    {
        const ReportBand *f = report.firstBand(BandKind::PageFooter);
        return f ? fromMm(f->heightMm) : 0;
    }
    // The footer's design height is kept free on each page, also on a last page that prints no
    // footer.
    double bodyBottom() const { return pageH - bottomMargin - footerHeight(); }

    // Opens a page and prints its fixed bands from the top: page header, then on the first page
    // the title, then the column header. What they leave below y is for the body.
    void startPage()
    {
        ++pageNo;
        ReportPage p;
        p.sizeMm = report.pageSizeMm();
        doc.pages.append(p);
        y = top;
        bodyOnPage = false;
        inPageFrame = true;
        if (ReportBand *h = report.firstBand(BandKind::PageHeader))
            printBand(byBand.value(h));
        if (pageNo == 1)
            if (ReportBand *t = report.firstBand(BandKind::Title))
                printBand(byBand.value(t));
        if (ReportBand *c = report.firstBand(BandKind::ColumnHeader))
            printBand(byBand.value(c));
        inPageFrame = false;
    }

    void endPage(bool last)
    {
        ReportBand *f = report.firstBand(BandKind::PageFooter);
        if (f && (!last || report.printLastPageFooter)) {
            inPageFrame = true;
            // The footer is placed from the bottom margin upwards, wherever the body ended.
            y = pageH - bottomMargin - fromMm(f->heightMm);
            printBand(byBand.value(f));
            inPageFrame = false;
        }
        // The page is complete here and gets no more operations, so a listener can show it while
        // later pages are still being prepared.
        if (!counting && engine.pageReady)
            engine.pageReady(doc, int(doc.pages.size()) - 1);
    }

    void breakPage()
    {
        // Cleared before the footer and header print, so that a request made by their hooks still
        // counts for the next body band.
        newPageAsked = false;
        endPage(false);
        startPage();
    }

    // ------------------------------------------------------- bands

    bool isFrameBand(const ReportBand *b) const
    {
        return b->kind == BandKind::PageHeader || b->kind == BandKind::PageFooter;
    }

    // Prints one band at y: hooks, page break, layout, drawing, continuation pages and then its
    // child band. A null band is ignored, so callers may pass a header or footer that does not
    // exist; after a cancel nothing more is printed.
    void printBand(BandState *s)
    {
        if (!s || engine.m_cancelled)
            return;
        ReportBand *b = s->band;
        bool print = true;
        if (b->beforePrint)
            b->beforePrint(*b, print);
        // A band refused by its hook takes no room and its child is not printed either, but
        // afterPrint still hears of it.
        if (!print) {
            if (b->afterPrint)
                b->afterPrint(*b, false);
            return;
        }
        const bool frame = isFrameBand(b);
        // An asked page break happens even on a page without body bands; forceNewPage breaks only
        // when one is already there.
        if (!frame && !inPageFrame && (newPageAsked || (b->forceNewPage && bodyOnPage)))
            breakPage();

        auto layout = [&](bool continuation) {
            std::vector<TextLayout> texts;
            for (auto &is : s->items)
                if (is->item->isText() && (!continuation || !is->pending.isEmpty()))
                    texts.push_back(layoutText(*is, continuation));
            return texts;
        };
        auto needed = [&](const std::vector<TextLayout> &texts, bool continuation) {
            // The first piece is at least as high as designed, while a continuation takes only
            // what its remaining texts need.
            double h = continuation ? 0 : fromMm(b->heightMm);
            for (const auto &t : texts)
                h = std::max(h, t.rect.top() + t.neededHeight);
            return h;
        };

        std::vector<TextLayout> texts = layout(false);
        double h = needed(texts, false);
        if (!frame && !inPageFrame && h > bodyBottom() - y + 1e-6 && bodyOnPage) {
            breakPage();
            // Laid out again because page numbers in the texts may have changed with the break.
            texts = layout(false);
            h = needed(texts, false);
        }
        const double avail = frame ? h : std::max(0.0, bodyBottom() - y);
        // A band higher than the room left is cut at the end of the body; its auto-stretch texts
        // go on below.
        const double bandH = frame ? h : std::min(h, avail);
        const double growth = std::max(0.0, bandH - fromMm(b->heightMm));
        // Lines, shapes and pictures come first and therefore lie under the texts.
        for (auto &is : s->items)
            if (!is->item->isText())
                drawOther(is->item, y);
        for (auto &t : texts)
            drawText(t, y, bandH, growth);
        y += bandH;
        if (!frame)
            bodyOnPage = true;

        // Auto-stretch texts go on with their next line on the next pages.
        auto owes = [&] {
            for (auto &is : s->items)
                if (!is->pending.isEmpty())
                    return true;
            return false;
        };
        auto owed = [&] {
            qsizetype n = 0;
            for (auto &is : s->items)
                n += is->pending.size();
            return n;
        };
        // Each round opens a page and draws the next piece of all texts that still owe lines, side
        // by side from the top. Page header and footer bands never continue.
        while (!frame && owes() && !engine.m_cancelled) {
            const qsizetype before = owed();
            breakPage();
            std::vector<TextLayout> rest = layout(true);
            const double restH = std::min(needed(rest, true), std::max(0.0, bodyBottom() - y));
            for (auto &t : rest)
                drawText(t, y, restH, 0);
            y += restH;
            bodyOnPage = true;
            // A page with no room for even one line would loop for ever:
            // the rest is dropped then.
            if (owed() >= before)
                for (auto &is : s->items)
                    is->pending.clear();
        }
        // The reset has to wait until the band is finished: a second layout after a page break
        // evaluates the expressions again and needs their totals.
        for (auto &is : s->items)
            if (is->resetAfterPrint)
                is->expr.reset();
        if (b->afterPrint)
            b->afterPrint(*b, true);
        // The child follows directly and may have a child of its own; it breaks pages by itself.
        if (BandState *c = stateOf(b->child))
            printBand(c);
    }

    // Adds the current record to the expressions this band drives. It runs before the band prints,
    // so a running total includes the record shown.
    void gather(BandState *s)
    {
        if (!s)
            return;
        for (ItemState *is : s->aggregates)
            is->expr.aggregate(pages());
    }

    // Sub-details driven by `master` (empty master: the report's detail).
    void runSubDetails(const ReportBand *master)
    {
        for (auto &s : bands) {
            ReportBand *b = s->band;
            if (b->kind != BandKind::SubDetail)
                continue;
            // A sub-detail without a master name belongs to the report's detail; nested ones must
            // name the sub-detail that drives them.
            const bool mine = master ? b->master.compare(master->name, Qt::CaseInsensitive) == 0 ||
                                           (b->master.isEmpty() && master->kind == BandKind::Detail)
                                     : b->master.isEmpty();
            if (mine)
                runSubDetail(s.get());
        }
    }

    void runSubDetail(BandState *s)
    {
        ReportBand *b = s->band;
        TDataSet *ds = s->dataSet;
        if (ds) {
            if (!ds->Active())
                return;
            // Starts from the first record for each master record. An empty or closed data set
            // prints neither header nor footer.
            ds->First();
            if (ds->Eof())
                return;
        } else if (!b->moreRows) {
            return;
        }
        // For a band that asks for rows, the header comes before the first question, so header and
        // footer print even if there are none.
        printBand(stateOf(b->header));
        const QList<BandState *> g = groups(b);
        int rows = 0;
        while (!engine.m_cancelled) {
            if (ds ? ds->Eof() : !(rows < kMaxQuestionRows && b->moreRows()))
                break;
            ++rows;
            // Groups change before the record is added. With rows A 10, A 20, B 5, the footer of A
            // prints 30 before the 5 of B is counted.
            advanceGroups(g);
            gather(s);
            printBand(s);
            // Sub-details of this sub-detail run for each of its rows, before its cursor moves on.
            runSubDetails(b);
            if (ds)
                ds->Next();
        }
        closeGroups(g, 0);
        printBand(stateOf(b->footer));
    }

    // The groups a band's records drive: a sub-detail's name them as their
    // master; the report's detail drives those without one.
    QList<BandState *> groups(const ReportBand *driver) const
    {
        QList<BandState *> g;
        // The order of the bands in the report is the order of nesting, outermost group first.
        // Groups without a valid expression are left out.
        for (const auto &s : bands) {
            if (s->band->kind != BandKind::GroupHeader || !s->group.isValid())
                continue;
            const bool mine = driver ? s->band->master.compare(driver->name, Qt::CaseInsensitive) == 0
                                     : s->band->master.isEmpty() ||
                                           (detail && s->band->master.compare(detail->band->name,
                                                                              Qt::CaseInsensitive) == 0);
            if (mine)
                g << s.get();
        }
        return g;
    }

    // A changed group value closes the groups from there inwards and opens
    // them again.
    void advanceGroups(const QList<BandState *> &g)
    {
        // Looks for the outermost group that is not open or has changed. With groups for region
        // and city, a new city closes and opens only the city, while a new region does so for
        // both, even if the city's value is the same.
        for (qsizetype i = 0; i < g.size(); ++i) {
            const ReportValue v = g[i]->group.value(pages());
            if (!g[i]->groupOpen || !(v == g[i]->lastGroupValue)) {
                closeGroups(g, i);
                for (qsizetype k = i; k < g.size(); ++k) {
                    g[k]->lastGroupValue = g[k]->group.value(pages());
                    printBand(g[k]);
                    g[k]->groupOpen = true;
                }
                break;
            }
        }
    }

    void closeGroups(const QList<BandState *> &g, qsizetype from)
    {
        // Closes from the innermost group outwards, so the city's footer prints before the
        // region's. Groups that never opened print no footer.
        for (qsizetype i = g.size() - 1; i >= from; --i) {
            if (!g[i]->groupOpen)
                continue;
            printBand(stateOf(g[i]->band->footer));
            g[i]->groupOpen = false;
        }
    }

    // Runs the whole report once: first page, master records, open groups, summary, last page.
    // compile() must have been called before.
    void run()
    {
        const QSizeF mm = report.pageSizeMm();
        pageW = fromMm(mm.width());
        pageH = fromMm(mm.height());
        left = fromMm(report.marginsMm.left());
        top = fromMm(report.marginsMm.top());
        right = fromMm(report.marginsMm.right());
        bottomMargin = fromMm(report.marginsMm.bottom());
        doc.title = report.title;
        // Called once in each pass, so a report with a counting pass calls it twice.
        if (engine.beforeReport)
            engine.beforeReport();
        startPage();

        TDataSet *master = report.dataSet(report.masterLink);
        const QList<BandState *> g = groups(nullptr);
        qint64 total = 0, done = 0;
        if (master && master->Active()) {
            master->First();
            total = master->RecordCount();
        }
        auto record = [&] {
            // The order matters: group footers must print before the new record is counted, and
            // the record must be counted before the detail shows its totals.
            advanceGroups(g);
            gather(detail);
            printBand(detail);
            runSubDetails(detail ? detail->band : nullptr);
        };
        if (master && master->Active()) {
            while (!master->Eof() && !engine.m_cancelled) {
                record();
                ++done;
                if (!counting && engine.progress && total > 0)
                    engine.progress(int(std::min<qint64>(99, done * 100 / total)));
                master->Next();
            }
        } else if (!master) {
            // Without a master data set the detail prints once. A master that is there but closed
            // prints no detail at all.
            record();
        }
        closeGroups(g, 0);
        if (ReportBand *sum = report.firstBand(BandKind::Summary))
            printBand(byBand.value(sum));
        endPage(true);
        // Leaves the master on its first record, whichever pass this was.
        if (master && master->Active())
            master->First();
        if (!counting && engine.progress && !engine.m_cancelled)
            engine.progress(100);
    }
};

// ---------------------------------------------------------------- engine

ReportEngine::ReportEngine(Report &report, const ReportFunctionRegistry &functions)
    : m_report(report), m_functions(functions)
{
}

ReportEngine::~ReportEngine() = default;

void ReportEngine::setPageContext(const ReportPageContext *context)
{
    // The pointer is kept, not owned, so the context must outlive the passes that use it; null
    // makes the engine answer again.
    m_context = context;
}

// Compiles each expression item just to see whether it calls PAGECOUNT, which makes a counting
// pass necessary. No data is read.
bool ReportEngine::usesPageCount()
{
    for (const auto &b : m_report.bands) {
        for (const auto &item : b->items) {
            auto *e = dynamic_cast<ReportExprItem *>(item.get());
            if (!e)
                continue;
            // Fields need not resolve to tell which functions are called.
            struct AnyField : ReportFieldResolver {
                std::function<ReportValue()> resolveField(const QString &, const QString &) const override
                {
                    return [] { return ReportValue(); };
                }
            } any;
            ReportExpression x;
            if (x.compile(e->expression, m_functions, &any) && x.callsFunction(QStringLiteral("PAGECOUNT")))
                return true;
        }
    }
    return false;
}

void ReportEngine::runPass(ReportDocument &doc, bool counting)
{
    // Each pass compiles anew and would list the same warnings a second time.
    m_warnings.clear();
    Run run(*this, doc, counting);
    // While set, newPage(), pageNumber() and pageCount() reach the running pass. It points to a
    // local object and so is cleared at the end.
    m_run = &run;
    run.compile();
    run.run();
    m_run = nullptr;
}

int ReportEngine::countPages()
{
    ReportDocument scratch;
    // Zero while counting, so pageCount() answers with the pages reached so far instead of an old
    // total.
    m_countedPages = 0;
    runPass(scratch, true);
    m_countedPages = scratch.pageCount();
    return m_countedPages;
}

ReportDocument ReportEngine::prepare()
{
    m_cancelled = false;
    // With keepCountedPages set, a total already counted is used again; otherwise it is dropped
    // and counted only if an expression asks for it.
    if (!(keepCountedPages && m_countedPages > 0)) {
        m_countedPages = 0;
        if (usesPageCount())
            countPages();
    }
    ReportDocument doc;
    // A cancel during the counting pass gives a document without pages.
    if (!m_cancelled)
        runPass(doc, false);
    return doc;
}

// Only leaves a request that the next body band carries out; outside a pass it does nothing.
void ReportEngine::newPage()
{
    if (m_run)
        m_run->newPageAsked = true;
}

int ReportEngine::pageNumber() const
{
    return m_run ? m_run->pageNo : 1;
}

int ReportEngine::pageCount() const
{
    // Without a counted total the current page number stands in, and it is at least 1.
    if (m_countedPages > 0)
        return m_countedPages;
    return std::max(1, m_run ? m_run->pageNo : 1);
}

} // namespace qz
