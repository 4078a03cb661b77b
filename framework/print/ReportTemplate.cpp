/*
 * Stores a report's layout as JSON and builds it again from such a file. Saving turns page, bands
 * and items into one object and wraps it with a format name, a version and a checksum of that
 * object. Loading checks these three in turn, then reads the object through a Reader that checks
 * types and ranges, remembers the first error and lets reading go on with harmless defaults. Its
 * results therefore count only while ok() holds. The caller's report changes only after the whole
 * template has been accepted.
 */
#include "framework/print/ReportTemplate.h"

#include "framework/print/ReportModel.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace qz::reporttemplate {

namespace {

const QString kFormat = QStringLiteral("QZReport");
constexpr double kMaxMm = 10000;
constexpr qsizetype kMaxImagePixels = 40 * 1000 * 1000;

// ------------------------------------------------------------- writing

QString colorText(const QColor &c)
{
    // Opaque red is written as #ff0000 and half-transparent red as #80ff0000, alpha first, so
    // transparency survives without lengthening the usual case.
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// A word's position in these lists is the value of its enum: "detail" is at 4, as is
// BandKind::Detail. Writing indexes the list by the enum and reading casts the found position
// back, so the order must follow the enum's, and a new enum value needs its word at the same
// place. Changing a word makes templates that contain it unreadable.
const QStringList kBandKinds = {"title",       "pageHeader",  "pageFooter", "columnHeader", "detail",
                                "subDetail",   "groupHeader", "groupFooter", "child",       "summary"};
const QStringList kItemKinds = {"label", "expression", "dataText", "line", "shape", "picture"};
const QStringList kAligns = {"left", "right", "center"};
const QStringList kDirections = {"horizontal", "vertical", "diagonalDown", "diagonalUp"};
const QStringList kShapes = {"rectangle", "ellipse", "roundedRectangle"};

QJsonArray rectJson(const QRectF &r)
{
    // Left, top, width and height, not two corners; Reader::rect takes the last two as sizes and
    // refuses negative ones.
    return {r.left(), r.top(), r.width(), r.height()};
}

QJsonObject frameJson(const ReportFrame &f)
{
    return {{"left", f.left},   {"top", f.top},     {"right", f.right},
            {"bottom", f.bottom}, {"width", f.width}, {"color", colorText(f.color)}};
}

QJsonObject fontJson(const ReportFontDef &f)
{
    return {{"family", f.family},       {"size", f.pointSize},         {"bold", f.bold},
            {"italic", f.italic},       {"underline", f.underline},    {"color", colorText(f.color)}};
}

// Writes the fields common to all items, then those shared by the text kinds, then those of the
// one kind. readItem asks for the same keys and treats a missing one as damage, except padding, so
// a new field needs either a default there or a new version.
QJsonObject itemJson(const ReportItem &item)
{
    QJsonObject o{{"kind", kItemKinds.at(int(item.kind()))},
                  {"name", item.name},
                  {"rect", rectJson(item.rectMm)},
                  {"frame", frameJson(item.frame)},
                  {"color", colorText(item.color)},
                  {"transparent", item.transparent}};
    if (auto *t = dynamic_cast<const ReportTextItem *>(&item)) {
        o.insert("alignment", kAligns.at(int(t->alignment)));
        o.insert("alignToBand", t->alignToBand);
        o.insert("autoSize", t->autoSize);
        o.insert("autoStretch", t->autoStretch);
        o.insert("wordWrap", t->wordWrap);
        // Written only when set, so templates without it keep their bytes.
        if (t->paddingMm > 0)
            o.insert("padding", t->paddingMm);
        o.insert("parentFont", t->parentFont);
        o.insert("font", fontJson(t->font));
    }
    // The static_casts below rely on kind() naming the item's real class.
    switch (item.kind()) {
    case ReportItem::Kind::Label:
        o.insert("caption", static_cast<const ReportLabel &>(item).caption);
        break;
    case ReportItem::Kind::Expression: {
        const auto &e = static_cast<const ReportExprItem &>(item);
        o.insert("expression", e.expression);
        o.insert("mask", e.mask);
        o.insert("master", e.master);
        o.insert("resetAfterPrint", e.resetAfterPrint);
        break;
    }
    case ReportItem::Kind::DataText: {
        const auto &d = static_cast<const ReportDataText &>(item);
        o.insert("link", d.link);
        o.insert("field", d.field);
        o.insert("mask", d.mask);
        break;
    }
    case ReportItem::Kind::Line: {
        const auto &l = static_cast<const ReportLine &>(item);
        o.insert("direction", kDirections.at(int(l.direction)));
        o.insert("penWidth", l.penWidth);
        o.insert("penColor", colorText(l.penColor));
        break;
    }
    case ReportItem::Kind::Shape: {
        const auto &s = static_cast<const ReportShape &>(item);
        o.insert("shape", kShapes.at(int(s.shape)));
        o.insert("penWidth", s.penWidth);
        o.insert("penColor", colorText(s.penColor));
        o.insert("filled", s.filled);
        o.insert("brushColor", colorText(s.brushColor));
        break;
    }
    case ReportItem::Kind::Picture: {
        const auto &p = static_cast<const ReportPicture &>(item);
        QByteArray png;
        // A picture without an image is written as an empty string, which readItem takes back as a
        // null image.
        if (!p.image.isNull()) {
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            p.image.save(&buf, "PNG");
        }
        o.insert("image", QString::fromLatin1(png.toBase64()));
        o.insert("stretch", p.stretch);
        o.insert("keepAspect", p.keepAspect);
        o.insert("center", p.center);
        break;
    }
    }
    return o;
}

// Covers plain data only. The callbacks (onPrint, beforePrint, afterPrint, moreRows) and the data
// sets registered by link are not written, so code that uses them must set them on the report it
// has loaded.
QJsonObject reportJson(const Report &r)
{
    // The size before orientation is applied, because the landscape flag is stored beside it.
    // Landscape A4 is written as 210 × 297 with the flag set; writing pageSizeMm() here would turn
    // the page twice after loading.
    const QSizeF size = r.pageSize.size(QPageSize::Millimeter);
    QJsonArray bands;
    for (const auto &b : r.bands) {
        QJsonArray items;
        for (const auto &item : b->items)
            items.append(itemJson(*item));
        bands.append(QJsonObject{{"kind", kBandKinds.at(int(b->kind))},
                                 {"name", b->name},
                                 {"height", b->heightMm},
                                 {"forceNewPage", b->forceNewPage},
                                 {"tag", b->tag},
                                 {"child", b->child},
                                 {"master", b->master},
                                 {"link", b->link},
                                 {"header", b->header},
                                 {"footer", b->footer},
                                 {"groupExpression", b->groupExpression},
                                 {"items", items}});
    }
    return {{"title", r.title},
            {"pageWidth", size.width()},
            {"pageHeight", size.height()},
            {"landscape", r.orientation == QPageLayout::Landscape},
            {"margins", QJsonArray{r.marginsMm.left(), r.marginsMm.top(), r.marginsMm.right(), r.marginsMm.bottom()}},
            {"printLastPageFooter", r.printLastPageFooter},
            {"font", fontJson(r.font)},
            {"masterLink", r.masterLink},
            {"bands", bands}};
}

// Hashes the compact form, not the bytes of the file. QJsonObject keeps its keys sorted, so
// indenting the file differently or reordering keys leaves the checksum valid, while a changed
// value, or a key added or removed, breaks it. Saving and loading must both come through here to
// agree.
QByteArray checksum(const QJsonObject &body)
{
    return QCryptographicHash::hash(QJsonDocument(body).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
        .toHex();
}

// ------------------------------------------------------------- reading

// Reads fields of one object, noting the first thing that is wrong.
class Reader {
public:
    // error may be null; failures are then still recorded in ok().
    explicit Reader(QString *error) : m_error(error) {}
    bool ok() const { return m_ok; }
    void fail(const QString &what)
    {
        // Later failures are often mere results of the first, so the first message is the one
        // kept.
        if (m_ok && m_error)
            *m_error = what;
        m_ok = false;
    }

    QJsonValue need(const QJsonObject &o, const char *key, QJsonValue::Type type)
    {
        // A missing key gives an Undefined value, whose type differs from the one asked for, so
        // one test covers missing and mistyped fields. The empty value returned then reads as "",
        // false, 0 or an empty array or object.
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.type() != type) {
            fail(QStringLiteral("报表模板已损坏：%1 缺失或类型不对").arg(QLatin1String(key)));
            return {};
        }
        return v;
    }
    QString text(const QJsonObject &o, const char *key) { return need(o, key, QJsonValue::String).toString(); }
    bool flag(const QJsonObject &o, const char *key) { return need(o, key, QJsonValue::Bool).toBool(); }
    // Both bounds are allowed. A value outside them is still returned, so the caller must ask ok()
    // before relying on it.
    double number(const QJsonObject &o, const char *key, double lo, double hi)
    {
        const double v = need(o, key, QJsonValue::Double).toDouble();
        if (!std::isfinite(v) || v < lo || v > hi)
            fail(QStringLiteral("报表模板已损坏：%1 超出范围").arg(QLatin1String(key)));
        return v;
    }
    int choice(const QJsonObject &o, const char *key, const QStringList &names)
    {
        const qsizetype i = names.indexOf(text(o, key));
        if (i < 0)
            fail(QStringLiteral("报表模板含有不认识的%1：%2").arg(QLatin1String(key), o.value(QLatin1String(key)).toString()));
        // An unknown word gives 0 instead of -1, so that the callers' casts yield a real enum
        // value even after a failure.
        return int(std::max<qsizetype>(i, 0));
    }
    // Takes whatever QColor::fromString understands, which is wider than the two hex forms
    // colorText writes.
    QColor color(const QJsonObject &o, const char *key)
    {
        const QColor c = QColor::fromString(text(o, key));
        if (!c.isValid())
            fail(QStringLiteral("报表模板已损坏：颜色 %1").arg(QLatin1String(key)));
        return c;
    }
    // Answers four plain numbers as a rectangle in millimetres. An item may start left of or above
    // its band, so [-5, 0, 30, 6] passes, but [0, 0, -1, 6] fails for its negative width.
    QRectF rect(const QJsonObject &o, const char *key)
    {
        const QJsonArray a = need(o, key, QJsonValue::Array).toArray();
        if (a.size() != 4) {
            fail(QStringLiteral("报表模板已损坏：位置"));
            return {};
        }
        double v[4];
        for (int i = 0; i < 4; ++i) {
            // An element that is not a number becomes NaN and is caught by the test for finite
            // values below.
            v[i] = a.at(i).toDouble(std::nan(""));
            if (!std::isfinite(v[i]) || std::abs(v[i]) > kMaxMm || (i >= 2 && v[i] < 0))
                fail(QStringLiteral("报表模板已损坏：位置"));
        }
        return QRectF(v[0], v[1], v[2], v[3]);
    }

private:
    QString *m_error;
    bool m_ok = true;
};

void readFrame(Reader &rd, const QJsonObject &o, ReportFrame &f)
{
    f.left = rd.flag(o, "left");
    f.top = rd.flag(o, "top");
    f.right = rd.flag(o, "right");
    f.bottom = rd.flag(o, "bottom");
    f.width = rd.number(o, "width", 0, 100);
    f.color = rd.color(o, "color");
}

void readFont(Reader &rd, const QJsonObject &f, ReportFontDef &font)
{
    font.family = rd.text(f, "family");
    // The lower bound of 1 keeps out sizes of zero and below, which a font cannot have.
    font.pointSize = rd.number(f, "size", 1, 1000);
    font.bold = rd.flag(f, "bold");
    font.italic = rd.flag(f, "italic");
    font.underline = rd.flag(f, "underline");
    font.color = rd.color(f, "color");
}

// Returns null when the kind is unknown, since there is then no class to build. After any other
// failure it returns an item partly filled with defaults, so the caller must check ok() before
// keeping it.
std::unique_ptr<ReportItem> readItem(Reader &rd, const QJsonObject &o)
{
    // The kind is settled first because it decides which class is built and which further keys are
    // required.
    const auto kind = ReportItem::Kind(rd.choice(o, "kind", kItemKinds));
    if (!rd.ok())
        return nullptr;
    std::unique_ptr<ReportItem> item;
    switch (kind) {
    case ReportItem::Kind::Label: {
        auto l = std::make_unique<ReportLabel>();
        l->caption = rd.text(o, "caption");
        item = std::move(l);
        break;
    }
    case ReportItem::Kind::Expression: {
        auto e = std::make_unique<ReportExprItem>();
        e->expression = rd.text(o, "expression");
        e->mask = rd.text(o, "mask");
        e->master = rd.text(o, "master");
        e->resetAfterPrint = rd.flag(o, "resetAfterPrint");
        item = std::move(e);
        break;
    }
    case ReportItem::Kind::DataText: {
        auto d = std::make_unique<ReportDataText>();
        d->link = rd.text(o, "link");
        d->field = rd.text(o, "field");
        d->mask = rd.text(o, "mask");
        item = std::move(d);
        break;
    }
    case ReportItem::Kind::Line: {
        auto l = std::make_unique<ReportLine>();
        l->direction = ReportLine::Direction(rd.choice(o, "direction", kDirections));
        l->penWidth = rd.number(o, "penWidth", 0, 100);
        l->penColor = rd.color(o, "penColor");
        item = std::move(l);
        break;
    }
    case ReportItem::Kind::Shape: {
        auto s = std::make_unique<ReportShape>();
        s->shape = ReportShape::Shape(rd.choice(o, "shape", kShapes));
        s->penWidth = rd.number(o, "penWidth", 0, 100);
        s->penColor = rd.color(o, "penColor");
        s->filled = rd.flag(o, "filled");
        s->brushColor = rd.color(o, "brushColor");
        item = std::move(s);
        break;
    }
    case ReportItem::Kind::Picture: {
        auto p = std::make_unique<ReportPicture>();
        const QByteArray png = QByteArray::fromBase64(rd.text(o, "image").toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!png.isEmpty()) {
            QImage img;
            // Width is widened to qsizetype before multiplying, so a huge picture cannot overflow
            // int and slip under the limit. 8000 × 5000 is exactly 40 million pixels and still
            // passes.
            if (!img.loadFromData(png, "PNG") || qsizetype(img.width()) * img.height() > kMaxImagePixels)
                rd.fail(QStringLiteral("报表模板已损坏：图片"));
            p->image = img;
        }
        p->stretch = rd.flag(o, "stretch");
        p->keepAspect = rd.flag(o, "keepAspect");
        p->center = rd.flag(o, "center");
        item = std::move(p);
        break;
    }
    }
    // item is set here: choice answered one of the six positions and the switch has a case for
    // each.
    item->name = rd.text(o, "name");
    item->rectMm = rd.rect(o, "rect");
    readFrame(rd, rd.need(o, "frame", QJsonValue::Object).toObject(), item->frame);
    item->color = rd.color(o, "color");
    item->transparent = rd.flag(o, "transparent");
    // Picks out label, expression and data text by their common base, as itemJson does when it
    // writes them.
    if (auto *t = dynamic_cast<ReportTextItem *>(item.get())) {
        t->alignment = ReportAlign(rd.choice(o, "alignment", kAligns));
        t->alignToBand = rd.flag(o, "alignToBand");
        t->autoSize = rd.flag(o, "autoSize");
        t->autoStretch = rd.flag(o, "autoStretch");
        t->wordWrap = rd.flag(o, "wordWrap");
        // The one optional key: itemJson leaves it out when the padding is 0, so a missing key
        // means 0 and not damage.
        t->paddingMm = o.contains(QLatin1String("padding")) ? rd.number(o, "padding", 0, 50) : 0;
        t->parentFont = rd.flag(o, "parentFont");
        readFont(rd, rd.need(o, "font", QJsonValue::Object).toObject(), t->font);
    }
    return item;
}

// Fills r as it goes and may leave it half built on failure, so load passes a report of its own.
// Bands are created in file order, which Report::band and firstBand depend on when several match.
bool readReport(Reader &rd, const QJsonObject &o, Report &r)
{
    r.title = rd.text(o, "title");
    const double w = rd.number(o, "pageWidth", 10, kMaxMm), h = rd.number(o, "pageHeight", 10, kMaxMm);
    // FuzzyMatch lets a size that differs slightly from a standard one, such as by rounding, be
    // recognised as that standard size; other sizes stay custom.
    r.pageSize = QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    r.orientation = rd.flag(o, "landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QJsonArray m = rd.need(o, "margins", QJsonValue::Array).toArray();
    if (m.size() != 4)
        rd.fail(QStringLiteral("报表模板已损坏：页边距"));
    double mv[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < m.size(); ++i) {
        // The default of -1 makes an element that is not a number fail the range test below. The
        // loop also stops at the array's end, so a short list, already reported above, is not read
        // past it.
        mv[i] = m.at(i).toDouble(-1);
        if (!(mv[i] >= 0 && mv[i] <= kMaxMm))
            rd.fail(QStringLiteral("报表模板已损坏：页边距"));
    }
    r.marginsMm = QMarginsF(mv[0], mv[1], mv[2], mv[3]);
    r.printLastPageFooter = rd.flag(o, "printLastPageFooter");
    readFont(rd, rd.need(o, "font", QJsonValue::Object).toObject(), r.font);
    r.masterLink = rd.text(o, "masterLink");
    for (const QJsonValue &bv : rd.need(o, "bands", QJsonValue::Array).toArray()) {
        // A failure inside a band ends its item loop; this test then ends the band loop, so a
        // damaged file is not read to its end for nothing.
        if (!rd.ok())
            break;
        if (!bv.isObject()) {
            rd.fail(QStringLiteral("报表模板已损坏：区域"));
            break;
        }
        const QJsonObject bo = bv.toObject();
        const auto kind = BandKind(rd.choice(bo, "kind", kBandKinds));
        // The pointer stays good while more bands are added, since the vector owns each band
        // through its own unique_ptr and growing it moves only those.
        ReportBand *b = r.addBand(kind, rd.text(bo, "name"));
        b->heightMm = rd.number(bo, "height", 0, kMaxMm);
        b->forceNewPage = rd.flag(bo, "forceNewPage");
        // The range fits well within int, so the conversion cannot overflow; a fraction is cut
        // off, 2.7 becoming 2.
        b->tag = int(rd.number(bo, "tag", -1e9, 1e9));
        b->child = rd.text(bo, "child");
        b->master = rd.text(bo, "master");
        b->link = rd.text(bo, "link");
        b->header = rd.text(bo, "header");
        b->footer = rd.text(bo, "footer");
        b->groupExpression = rd.text(bo, "groupExpression");
        for (const QJsonValue &iv : rd.need(bo, "items", QJsonValue::Array).toArray()) {
            if (!iv.isObject()) {
                rd.fail(QStringLiteral("报表模板已损坏：项目"));
                break;
            }
            auto item = readItem(rd, iv.toObject());
            // Checked before the item is stored, because readItem may have returned null.
            if (!rd.ok())
                break;
            b->items.push_back(std::move(item));
        }
    }
    // Bands name each other; every name must lead somewhere.
    for (const auto &b : r.bands)
        for (const QString &ref : {b->child, b->header, b->footer})
            if (!ref.isEmpty() && !r.band(ref))
                rd.fail(QStringLiteral("报表模板已损坏：找不到区域 %1").arg(ref));
    // The names are looked up after all bands have been read, so a band may refer to one that
    // stands later in the file. The lookup ignores case, as Report::band does.
    return rd.ok();
}

} // namespace

// The checksum is taken from the very object stored under "report", and stands outside it so that
// it does not cover itself.
QByteArray save(const Report &report)
{
    const QJsonObject body = reportJson(report);
    const QJsonObject top{{"format", kFormat},
                          {"version", Version},
                          {"checksum", QString::fromLatin1(checksum(body))},
                          {"report", body}};
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

bool load(const QByteArray &bytes, Report &report, QString *error)
{
    auto failed = [error](const QString &what) {
        if (error)
            *error = what;
        return false;
    };
    // loadFile tests the size too, but callers may also hand over bytes from elsewhere.
    if (bytes.size() > MaxBytes)
        return failed(QStringLiteral("报表模板太大"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return failed(QStringLiteral("报表模板已损坏，不能读取"));
    const QJsonObject top = doc.object();
    if (top.value("format").toString() != kFormat)
        return failed(QStringLiteral("不是报表模板"));
    const QJsonValue version = top.value("version");
    // Compared as a double, so that a version such as 1.5 is refused and not cut down to 1.
    if (!version.isDouble() || version.toDouble() != Version)
        return failed(QStringLiteral("报表模板的版本 %1 不能读取（支持版本 %2）")
                          .arg(version.toVariant().toString())
                          .arg(Version));
    const QJsonObject body = top.value("report").toObject();
    // A missing "report" gives an empty object here, and a missing checksum an empty text, which
    // no SHA-256 in hex equals.
    if (top.value("checksum").toString().toLatin1() != checksum(body))
        return failed(QStringLiteral("报表模板已损坏（校验不符）"));
    Report fresh;
    Reader rd(error);
    // The Reader has already put its message into error, so there is nothing to add.
    if (!readReport(rd, body, fresh))
        return false;
    // Copied field by field rather than moving the whole report, because the data sets the caller
    // registered with setDataSet live in the same object and must survive loading. A new stored
    // field of Report has to be added here as well. Replacing bands destroys the old bands and
    // their items, so pointers to them from before the call must not be used afterwards.
    report.title = fresh.title;
    report.pageSize = fresh.pageSize;
    report.orientation = fresh.orientation;
    report.marginsMm = fresh.marginsMm;
    report.printLastPageFooter = fresh.printLastPageFooter;
    report.font = fresh.font;
    report.masterLink = fresh.masterLink;
    report.bands = std::move(fresh.bands);
    return true;
}

bool saveFile(const Report &report, const QString &fileName, QString *error)
{
    return WholeFile::save(fileName, save(report), error);
}

bool loadFile(const QString &fileName, Report &report, QString *error)
{
    QFile f(fileName);
    // Tested ahead of open so that a missing file gets this fixed message; other failures to open
    // report the system's text.
    if (!f.exists()) {
        if (error)
            *error = QStringLiteral("文件不存在！");
        return false;
    }
    // Keeps an oversized file from being read into memory just to be refused by load.
    if (f.size() > MaxBytes) {
        if (error)
            *error = QStringLiteral("报表模板太大");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return load(f.readAll(), report, error);
}

} // namespace qz::reporttemplate
