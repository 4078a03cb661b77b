/*
 * Edits a report in memory for a designer: its page, bands, items and their properties. An edit
 * checks its arguments where needed, calls remember() to put the whole report on the undo stack as
 * template bytes, makes the change and then calls changed(); undo() loads the newest saved bytes
 * back. A refused edit leaves no undo step. Bands are addressed by name and items by their index
 * in the band, and in the property methods a negative index means the band itself. Lengths are in
 * millimetres.
 */
#include "framework/print/ReportDesignModel.h"

#include "framework/print/ReportFunctions.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/TemplateReport.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

// Each step is a full copy of the report, so remember() drops the oldest one beyond this many.
constexpr int kUndoDepth = 100;

// The order must be that of ReportAlign: properties() indexes this list with the enum value, and
// setProperty() casts a found index back, so center is 2.
const QStringList kAligns = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center")};

// Indexed by the value of BandKind. A new kind needs an entry at the same position here and in
// bandKindCaption(), or at() runs past the list.
QString bandPrefix(BandKind kind)
{
    static const QStringList names = {"Title",       "PageHeader",  "PageFooter", "ColumnHeader", "Detail",
                                      "SubDetail",   "GroupHeader", "GroupFooter", "Child",       "Summary"};
    return names.at(int(kind));
}

} // namespace

ReportDesignModel::ReportDesignModel(Report &report) : m_report(report) {}

// Rounds to the nearest multiple of GridMm, halves away from zero. On a 0.5 mm grid, 3.3 / 0.5 =
// 6.6 would round to 7 and give 3.5.
double ReportDesignModel::snap(double mm)
{
    return std::round(mm / GridMm) * GridMm;
}

// Must run after the checks and before the first change, since the state it saves is the one
// undo() returns to.
void ReportDesignModel::remember()
{
    m_undo.push_back(reporttemplate::save(m_report));
    if (m_undo.size() > kUndoDepth)
        m_undo.erase(m_undo.begin());
}

// Goes back one step. The state being left is not saved, so there is no redo.
bool ReportDesignModel::undo()
{
    if (m_undo.empty())
        return false;
    const QByteArray before = m_undo.back();
    m_undo.pop_back();
    // The saved form keeps everything the designer edits; data sets stay.
    reporttemplate::load(before, m_report);
    changed();
    return true;
}

// The old state is saved up front but goes on the undo stack only after the load has worked, so a
// failed load adds no step.
bool ReportDesignModel::loadTemplate(const QByteArray &bytes, QString *error)
{
    const QByteArray before = reporttemplate::save(m_report);
    const QString title = m_report.title;
    if (!reporttemplate::load(bytes, m_report, error))
        return false;
    // The template keeps the name of its row.
    m_report.title = title;
    m_undo.push_back(before);
    changed();
    return true;
}

void ReportDesignModel::setPage(const QPageSize &size, QPageLayout::Orientation orientation,
                                const QMarginsF &marginsMm)
{
    remember();
    m_report.pageSize = size;
    m_report.orientation = orientation;
    m_report.marginsMm = marginsMm;
    changed();
}

ReportBand *ReportDesignModel::addBand(BandKind kind)
{
    const QString prefix = bandPrefix(kind);
    // Takes the lowest free number: with Detail1 and Detail3 present, the next is Detail2. Names
    // have to differ because bands are looked up by name.
    int n = 1;
    while (m_report.band(prefix + QString::number(n)))
        ++n;
    remember();
    ReportBand *b = m_report.addBand(kind, prefix + QString::number(n));
    b->heightMm = 10;
    changed();
    return b;
}

// The undo state is taken before the links are cleared, so one undo brings back both the band and
// the links to it.
bool ReportDesignModel::removeBand(const QString &name)
{
    auto &bands = m_report.bands;
    auto it = std::find_if(bands.begin(), bands.end(), [&](const auto &b) { return b->name == name; });
    if (it == bands.end())
        return false;
    remember();
    // The caller may pass the band's own name: keep a copy past the erase.
    const QString removed = name;
    bands.erase(it);
    // A template that names a missing band does not load: drop the links.
    for (auto &b : bands)
        for (QString *ref : {&b->child, &b->header, &b->footer, &b->master})
            if (*ref == removed)
                ref->clear();
    changed();
    return true;
}

bool ReportDesignModel::setBandHeight(const QString &name, double heightMm)
{
    ReportBand *b = m_report.band(name);
    if (!b || !std::isfinite(heightMm))
        return false;
    // The minimum is applied after snapping, so a height that snaps to 0 becomes MinBandMm. The
    // comparison uses the result, so a change too small to reach another grid step is no edit.
    const double h = std::max(MinBandMm, snap(heightMm));
    if (h == b->heightMm)
        return false;
    remember();
    b->heightMm = h;
    changed();
    return true;
}

// Looks through the items of all bands, not just the target, so that a generated name is new in
// the whole report.
QString ReportDesignModel::newItemName(const QString &prefix) const
{
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        bool used = false;
        for (const auto &b : m_report.bands)
            for (const auto &i : b->items)
                used = used || i->name == name;
        if (!used)
            return name;
    }
}

// Shared by the add methods below. The undo state is saved before the item exists, and those
// methods fill in the returned item without saving again, so one undo removes it completely.
template <class T>
T *ReportDesignModel::addItem(const QString &band, QPointF posMm, const QSizeF &sizeMm, const QString &prefix)
{
    ReportBand *b = m_report.band(band);
    if (!b)
        return nullptr;
    remember();
    // Snapped first and then held at 0, so a new item never starts left of or above the origin.
    // The size is used as given.
    const QPointF p(std::max(0.0, snap(posMm.x())), std::max(0.0, snap(posMm.y())));
    T *item = b->add<T>(newItemName(prefix), QRectF(p, sizeMm));
    changed();
    return item;
}

ReportLabel *ReportDesignModel::addLabel(const QString &band, QPointF posMm, const QString &caption)
{
    auto *l = addItem<ReportLabel>(band, posMm, QSizeF(30, 5), QStringLiteral("Label"));
    if (l) {
        l->caption = caption;
        l->transparent = true;
        l->autoSize = false;
    }
    return l;
}

ReportDataText *ReportDesignModel::addField(const QString &band, QPointF posMm, const QString &linkDotField)
{
    // Splits at the first dot: Order.Customer.Name gives link Order and field Customer.Name.
    // Without a dot the link is empty and the whole text is the field.
    const qsizetype dot = linkDotField.indexOf(QLatin1Char('.'));
    auto *d = addItem<ReportDataText>(band, posMm, QSizeF(30, 5), QStringLiteral("Field"));
    if (d) {
        d->link = dot < 0 ? QString() : linkDotField.left(dot);
        d->field = dot < 0 ? linkDotField : linkDotField.mid(dot + 1);
        d->transparent = true;
        d->autoSize = false;
    }
    return d;
}

ReportExprItem *ReportDesignModel::addExpression(const QString &band, QPointF posMm, const QString &expression)
{
    auto *e = addItem<ReportExprItem>(band, posMm, QSizeF(30, 5), QStringLiteral("Expr"));
    if (e) {
        e->expression = expression;
        e->transparent = true;
        e->autoSize = false;
    }
    return e;
}

ReportLine *ReportDesignModel::addLine(const QString &band, QPointF posMm)
{
    return addItem<ReportLine>(band, posMm, QSizeF(40, 1), QStringLiteral("Line"));
}

ReportShape *ReportDesignModel::addShape(const QString &band, QPointF posMm)
{
    return addItem<ReportShape>(band, posMm, QSizeF(30, 10), QStringLiteral("Shape"));
}

// Gives null for an unknown band or an index out of range. The band owns the item, so the pointer
// must not outlive its removal.
ReportItem *ReportDesignModel::item(const QString &band, int index) const
{
    ReportBand *b = m_report.band(band);
    if (!b || index < 0 || index >= int(b->items.size()))
        return nullptr;
    return b->items.at(index).get();
}

bool ReportDesignModel::moveItem(const QString &band, int index, double dxMm, double dyMm)
{
    ReportItem *i = item(band, index);
    if (!i || !std::isfinite(dxMm) || !std::isfinite(dyMm))
        return false;
    // Snaps the new position, not the distance, so an item off the grid lands on it. On a 1 mm
    // grid, x 10.3 moved by 0.4 would go to 10.7 and then 11.
    const QPointF to(std::max(0.0, snap(i->rectMm.x() + dxMm)), std::max(0.0, snap(i->rectMm.y() + dyMm)));
    if (to == i->rectMm.topLeft())
        return false;
    remember();
    i->rectMm.moveTopLeft(to);
    changed();
    return true;
}

// The top left corner stays fixed. The new size is snapped and then raised to MinItemMm if it is
// smaller.
bool ReportDesignModel::resizeItem(const QString &band, int index, double dwMm, double dhMm)
{
    ReportItem *i = item(band, index);
    if (!i || !std::isfinite(dwMm) || !std::isfinite(dhMm))
        return false;
    const QSizeF to(std::max(MinItemMm, snap(i->rectMm.width() + dwMm)),
                    std::max(MinItemMm, snap(i->rectMm.height() + dhMm)));
    if (to == i->rectMm.size())
        return false;
    remember();
    i->rectMm.setSize(to);
    changed();
    return true;
}

// Items after the erased one move down by one index, so indexes a caller kept for this band have
// to be renewed.
bool ReportDesignModel::removeItem(const QString &band, int index)
{
    if (!item(band, index))
        return false;
    remember();
    auto &items = m_report.band(band)->items;
    items.erase(items.begin() + index);
    changed();
    return true;
}

// Gives key, caption and value for each row. The keys are those setProperty() takes, except that
// it refuses a band's name and kind.
QList<ReportDesignModel::Property> ReportDesignModel::properties(const QString &band, int index) const
{
    QList<Property> out;
    ReportBand *b = m_report.band(band);
    if (!b)
        return out;
    if (index < 0) {
        out << Property{QStringLiteral("name"), QStringLiteral("名称"), b->name}
            << Property{QStringLiteral("kind"), QStringLiteral("类型"), bandKindCaption(b->kind)}
            << Property{QStringLiteral("height"), QStringLiteral("高度(毫米)"), b->heightMm}
            << Property{QStringLiteral("forceNewPage"), QStringLiteral("另起一页"), b->forceNewPage};
        return out;
    }
    ReportItem *i = item(band, index);
    if (!i)
        return out;
    out << Property{QStringLiteral("name"), QStringLiteral("名称"), i->name}
        << Property{QStringLiteral("left"), QStringLiteral("左(毫米)"), i->rectMm.x()}
        << Property{QStringLiteral("top"), QStringLiteral("上(毫米)"), i->rectMm.y()}
        << Property{QStringLiteral("width"), QStringLiteral("宽(毫米)"), i->rectMm.width()}
        << Property{QStringLiteral("height"), QStringLiteral("高(毫米)"), i->rectMm.height()}
        << Property{QStringLiteral("frame"), QStringLiteral("边框"), i->frame.any()};
    // Each cast is tried on its own, without else, so an item that matches several of the types
    // gets the rows of each.
    if (auto *l = dynamic_cast<ReportLabel *>(i))
        out << Property{QStringLiteral("caption"), QStringLiteral("文字"), l->caption};
    if (auto *e = dynamic_cast<ReportExprItem *>(i))
        out << Property{QStringLiteral("expression"), QStringLiteral("表达式"), e->expression}
            << Property{QStringLiteral("mask"), QStringLiteral("格式"), e->mask};
    if (auto *d = dynamic_cast<ReportDataText *>(i))
        out << Property{QStringLiteral("link"), QStringLiteral("数据集"), d->link}
            << Property{QStringLiteral("field"), QStringLiteral("字段"), d->field};
    if (auto *t = dynamic_cast<ReportTextItem *>(i))
        out << Property{QStringLiteral("alignment"), QStringLiteral("对齐"), kAligns.at(int(t->alignment))}
            << Property{QStringLiteral("fontSize"), QStringLiteral("字号"), t->font.pointSize}
            << Property{QStringLiteral("bold"), QStringLiteral("粗体"), t->font.bold}
            << Property{QStringLiteral("wordWrap"), QStringLiteral("自动换行"), t->wordWrap}
            << Property{QStringLiteral("autoStretch"), QStringLiteral("自动伸展"), t->autoStretch}
            << Property{QStringLiteral("padding"), QStringLiteral("内边距(毫米)"), t->paddingMm};
    return out;
}

// Returns true only when the value was applied. An unknown key, a key of another item type or a
// value out of range is refused before the undo state is saved.
bool ReportDesignModel::setProperty(const QString &band, int index, const QString &key, const QVariant &value)
{
    ReportBand *b = m_report.band(band);
    if (!b)
        return false;
    bool okNumber = false;
    const double number = value.toDouble(&okNumber);
    const bool finite = okNumber && std::isfinite(number);
    // Saves, changes and notifies in that order. It does not compare with the old value, so
    // setting the same value again still adds an undo step.
    auto apply = [&](auto &&fn) {
        remember();
        fn();
        changed();
        return true;
    };
    if (index < 0) {
        // setBandHeight() saves its own undo state; wrapping it in apply() would give two steps
        // for one edit.
        if (key == QLatin1String("height"))
            return finite && setBandHeight(band, number);
        if (key == QLatin1String("forceNewPage"))
            return apply([&] { b->forceNewPage = value.toBool(); });
        // Band names are what other bands point at; they stay.
        return false;
    }
    ReportItem *i = item(band, index);
    if (!i)
        return false;
    if (key == QLatin1String("name")) {
        const QString name = value.toString().trimmed();
        return !name.isEmpty() && apply([&] { i->name = name; });
    }
    // The range is checked before snapping, so -0.1 is refused and not rounded to 0.
    if (key == QLatin1String("left") || key == QLatin1String("top")) {
        if (!finite || number < 0 || number > 10000)
            return false;
        return apply([&] {
            key == QLatin1String("left") ? i->rectMm.moveLeft(snap(number)) : i->rectMm.moveTop(snap(number));
        });
    }
    if (key == QLatin1String("width") || key == QLatin1String("height")) {
        if (!finite || number < MinItemMm || number > 10000)
            return false;
        return apply([&] {
            key == QLatin1String("width") ? i->rectMm.setWidth(snap(number)) : i->rectMm.setHeight(snap(number));
        });
    }
    // One value sets all four sides, so an item framed on only some of them loses that difference.
    if (key == QLatin1String("frame"))
        return apply([&] { i->frame.left = i->frame.top = i->frame.right = i->frame.bottom = value.toBool(); });
    if (auto *l = dynamic_cast<ReportLabel *>(i); l && key == QLatin1String("caption"))
        return apply([&] { l->caption = value.toString(); });
    if (auto *e = dynamic_cast<ReportExprItem *>(i)) {
        if (key == QLatin1String("expression"))
            return apply([&] { e->expression = value.toString(); });
        if (key == QLatin1String("mask"))
            return apply([&] { e->mask = value.toString(); });
    }
    if (auto *d = dynamic_cast<ReportDataText *>(i)) {
        if (key == QLatin1String("link"))
            return apply([&] { d->link = value.toString().trimmed(); });
        if (key == QLatin1String("field"))
            return apply([&] { d->field = value.toString().trimmed(); });
    }
    if (auto *t = dynamic_cast<ReportTextItem *>(i)) {
        if (key == QLatin1String("alignment")) {
            // An unknown word gives -1 and is refused before it could be cast to ReportAlign.
            const qsizetype a = kAligns.indexOf(value.toString());
            return a >= 0 && apply([&] { t->alignment = ReportAlign(a); });
        }
        if (key == QLatin1String("fontSize"))
            return finite && number >= 1 && number <= 200 && apply([&] { t->font.pointSize = number; });
        if (key == QLatin1String("bold"))
            return apply([&] { t->font.bold = value.toBool(); });
        if (key == QLatin1String("wordWrap"))
            return apply([&] { t->wordWrap = value.toBool(); });
        if (key == QLatin1String("autoStretch"))
            return apply([&] { t->autoStretch = value.toBool(); });
        if (key == QLatin1String("padding"))
            return finite && number >= 0 && number <= 50 && apply([&] { t->paddingMm = number; });
    }
    return false;
}

// Lists fields as link.field, the form addField() splits again. A link with no data set in this
// report is left out.
QStringList ReportDesignModel::fieldList() const
{
    QStringList out;
    for (const QString &link : TemplateReport::linkNames()) {
        TDataSet *ds = m_report.dataSet(link);
        if (!ds)
            continue;
        for (TField *f : ds->Fields())
            out << link + QLatin1Char('.') + f->FieldName();
    }
    return out;
}

// Reads the standard registry, so the list does not depend on the report being edited.
QList<QPair<QString, QString>> ReportDesignModel::functionList()
{
    QList<QPair<QString, QString>> out;
    for (const ReportFunctionInfo &f : ReportFunctionRegistry::standard().functions())
        out << qMakePair(f.name, f.description);
    return out;
}

QString ReportDesignModel::bandKindCaption(BandKind kind)
{
    static const QStringList captions = {
        QStringLiteral("报表标题"), QStringLiteral("页头"),   QStringLiteral("页脚"),   QStringLiteral("栏头"),
        QStringLiteral("主数据"),   QStringLiteral("从数据"), QStringLiteral("分组头"), QStringLiteral("分组尾"),
        QStringLiteral("子区域"),   QStringLiteral("报表合计")};
    return captions.at(int(kind));
}

} // namespace qz
