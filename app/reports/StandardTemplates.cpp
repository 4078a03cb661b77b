/*
 * Turns tables of plain data into Report objects made of bands, labels and expression items placed
 * in millimetres. Three tables have a builder each: layouts() goes through build for bills,
 * listLayouts() through buildList for window lists, and tickets() through buildTicket for narrow
 * slips. The public build functions look an entry up by exact name with buildEntry, and the
 * builder empties the report's bands before filling them. No data is read here: the items hold
 * expressions over data sets called Mstdataset and DltDataset1, so whoever prints must supply the
 * data under those names. The tables are built at first use and only read afterwards.
 */
#include "app/reports/StandardTemplates.h"

#include "framework/print/ReportModel.h"

namespace qz {

namespace {

// One column of a bill's table: a heading cell and the line cell under it, both of the same width.
struct Column {
    QString title;
    // Also ends the names of the two items made for the column ("Head" and "Line" plus field), so
    // using a field twice in one bill would give two items the same name.
    QString field;
    // A4 is 210 mm wide and build takes 10 mm off each side, so the widths of one table may add up
    // to 190.
    double widthMm;
    bool number; // right aligned, two decimals
};

// What sets one bill apart from another; build supplies the rest. Entries are brace lists filled
// by position, so a new member belongs at the end with a default value, or the existing entries
// would shift.
struct Layout {
    QString reportClass;
    QString partyLabel; // empty: the bill names no party
    // This member decides whether the party is printed: when it is empty, build places neither
    // caption nor value, whatever partyLabel holds.
    QString partyField;
    QList<Column> columns;
    // The lines are the master data set (a bill without a head, such as the
    // opening stock): the title names the warehouse instead of a number.
    bool linesAreMaster = false;
    // The caption and field on the right of the title's second line. vehicleBill replaces both,
    // while the items made from them keep the names ChargerLabel and Charger.
    QString agentLabel = QStringLiteral("经手人：");
    QString agentField = QStringLiteral("Charger");
    // The bill prints its head only: the columns are head fields, printed
    // once above the total.
    bool headOnly = false;
};

const QList<Column> kGoodsColumns = {
    {QStringLiteral("编码"), QStringLiteral("ItemCode"), 24, false},
    {QStringLiteral("名称"), QStringLiteral("ItemName"), 46, false},
    {QStringLiteral("规格"), QStringLiteral("Model"), 26, false},
    {QStringLiteral("单位"), QStringLiteral("UnitCode"), 14, false},
    {QStringLiteral("数量"), QStringLiteral("Qty"), 18, true},
    {QStringLiteral("单价"), QStringLiteral("Price"), 24, true},
    {QStringLiteral("金额"), QStringLiteral("Amount"), 28, true},
};

// A purchase line's unit price is what was paid for it (进货价), not the
// material's sale price.
const QList<Column> kPurchaseColumns = [] {
    // A copy, so changing it leaves kGoodsColumns as it is. Copying at start-up works because the
    // objects of one source file are initialised in the order they are written; this list has to
    // stay below the other.
    QList<Column> columns = kGoodsColumns;
    // Only the field changes; caption, width and number format stay those of the goods table, and
    // so does the total of 180 mm.
    for (Column &c : columns)
        if (c.field == QLatin1String("Price"))
            c.field = QStringLiteral("CostPrice");
    return columns;
}();

// The settlement bills print their merged lines: service lines beside
// material lines (the material columns carry "O_"); `partCaption` names the
// material column.
QList<Column> serviceLineColumns(const QString &partCaption)
{
    // Three service columns and four material columns, 176 mm together. Only the caption of the
    // fourth differs between the bills that use this.
    return {{QStringLiteral("项目名称"), QStringLiteral("SItemName"), 40, false},
            {QStringLiteral("结算方式"), QStringLiteral("PayType"), 16, false},
            {QStringLiteral("工时费"), QStringLiteral("TimeAmount"), 22, true},
            {partCaption, QStringLiteral("O_ItemName"), 40, false},
            {QStringLiteral("数量"), QStringLiteral("O_Qty"), 16, true},
            {QStringLiteral("单价"), QStringLiteral("O_Price"), 20, true},
            {QStringLiteral("金额"), QStringLiteral("O_Amount"), 22, true}};
}

// A bill of the customer's vehicle: the plate stands where other bills
// name the agent.
Layout vehicleBill(const QString &reportClass, const QList<Column> &columns, bool headOnly = false)
{
    // Sets the first four members and leaves the others at their defaults, so the lines come from
    // the detail data set unless headOnly is set below.
    Layout l{reportClass, QStringLiteral("客户："), QStringLiteral("CName"), columns};
    l.agentLabel = QStringLiteral("车牌号：");
    l.agentField = QStringLiteral("VIN");
    l.headOnly = headOnly;
    return l;
}

// The bills, keyed by reportClass; their order is also the order of standardTemplateKinds(). A
// bill added here needs a line in fileNames() too. The first call copies kGoodsColumns and
// kPurchaseColumns, so it must not come from the static initialisation of another source file,
// which may run before theirs.
const QList<Layout> &layouts()
{
    // The widest table is the opening stock with 22+36+20+12+16+18+22+18+26 = 190 mm, exactly what
    // the page holds; another column there means narrowing the others. Its closing true is
    // linesAreMaster.
    static const QList<Layout> all = {
        {QStringLiteral("入库单"), QStringLiteral("供应商："), QStringLiteral("SName"), kPurchaseColumns},
        {QStringLiteral("采购退货单"), QStringLiteral("供应商："), QStringLiteral("SName"), kPurchaseColumns},
        {QStringLiteral("销售单"), QStringLiteral("客户："), QStringLiteral("CName"), kGoodsColumns},
        {QStringLiteral("销售退货单"), QStringLiteral("客户："), QStringLiteral("CName"), kGoodsColumns},
        {QStringLiteral("盘点单"), QString(), QString(),
         {{QStringLiteral("编码"), QStringLiteral("ItemCode"), 22, false},
          {QStringLiteral("名称"), QStringLiteral("ItemName"), 38, false},
          {QStringLiteral("规格"), QStringLiteral("Model"), 20, false},
          {QStringLiteral("单位"), QStringLiteral("UnitCode"), 12, false},
          {QStringLiteral("账面数"), QStringLiteral("Qty1"), 16, true},
          {QStringLiteral("实盘数"), QStringLiteral("Qty2"), 16, true},
          {QStringLiteral("盈亏数"), QStringLiteral("Qty"), 16, true},
          {QStringLiteral("成本价"), QStringLiteral("Costprice"), 18, true},
          {QStringLiteral("金额"), QStringLiteral("Amount"), 22, true}}},
        {QStringLiteral("调拨单"), QString(), QString(),
         {{QStringLiteral("编码"), QStringLiteral("ItemCode"), 22, false},
          {QStringLiteral("名称"), QStringLiteral("ItemName"), 38, false},
          {QStringLiteral("调出仓库"), QStringLiteral("StorageName1"), 24, false},
          {QStringLiteral("调入仓库"), QStringLiteral("StorageName2"), 24, false},
          {QStringLiteral("数量"), QStringLiteral("Qty"), 16, true},
          {QStringLiteral("成本价"), QStringLiteral("CostPrice"), 18, true},
          {QStringLiteral("金额"), QStringLiteral("Amount"), 22, true}}},
        {QStringLiteral("期初入库单"), QString(), QString(),
         {{QStringLiteral("编码"), QStringLiteral("ItemCode"), 22, false},
          {QStringLiteral("名称"), QStringLiteral("ItemName"), 36, false},
          {QStringLiteral("车型"), QStringLiteral("Model"), 20, false},
          {QStringLiteral("单位"), QStringLiteral("UnitCode"), 12, false},
          {QStringLiteral("数量"), QStringLiteral("Qty"), 16, true},
          {QStringLiteral("成本价"), QStringLiteral("Costprice"), 18, true},
          {QStringLiteral("金额"), QStringLiteral("Amount"), 22, true},
          {QStringLiteral("货位"), QStringLiteral("Location"), 18, false},
          {QStringLiteral("说明"), QStringLiteral("Remark"), 26, false}},
         true},
        {QStringLiteral("支出证明"), QStringLiteral("付款方式："), QStringLiteral("Billtype"),
         {{QStringLiteral("分类"), QStringLiteral("Billtype"), 22, false},
          {QStringLiteral("原凭证号"), QStringLiteral("BusinessNo"), 32, false},
          {QStringLiteral("摘要"), QStringLiteral("Remark"), 62, false},
          {QStringLiteral("数量"), QStringLiteral("Qty"), 18, true},
          {QStringLiteral("单价"), QStringLiteral("Costprice"), 22, true},
          {QStringLiteral("金额"), QStringLiteral("Amount"), 24, true}}},
        vehicleBill(QStringLiteral("美容结算单"), serviceLineColumns(QStringLiteral("材料名称"))),
        vehicleBill(QStringLiteral("特殊美容单"), serviceLineColumns(QStringLiteral("配件名称"))),
        vehicleBill(QStringLiteral("快速美容结算单"),
                    {{QStringLiteral("快速美容项目"), QStringLiteral("SItemQs"), 60, false},
                     {QStringLiteral("会员卡号"), QStringLiteral("CardNo"), 34, false},
                     {QStringLiteral("合计金额"), QStringLiteral("STimesAmount"), 30, true},
                     {QStringLiteral("折扣"), QStringLiteral("XZhe"), 20, true},
                     {QStringLiteral("折后价"), QStringLiteral("TimesAmount"), 36, true}},
                    true),
    };
    return all;
}

// File name of each bill's template. The lookup uses value(), which gives an empty string for an
// unknown key, so a bill forgotten here is still listed, but with an empty file name and no error.
const QHash<QString, QString> &fileNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("入库单"), QStringLiteral("purchase-in.qzr")},
        {QStringLiteral("采购退货单"), QStringLiteral("purchase-return.qzr")},
        {QStringLiteral("销售单"), QStringLiteral("sales-out.qzr")},
        {QStringLiteral("销售退货单"), QStringLiteral("sales-return.qzr")},
        {QStringLiteral("盘点单"), QStringLiteral("stocktaking.qzr")},
        {QStringLiteral("调拨单"), QStringLiteral("transfer.qzr")},
        {QStringLiteral("期初入库单"), QStringLiteral("opening-stock.qzr")},
        {QStringLiteral("支出证明"), QStringLiteral("payment-voucher.qzr")},
        {QStringLiteral("美容结算单"), QStringLiteral("settlement-bill.qzr")},
        {QStringLiteral("特殊美容单"), QStringLiteral("special-bill.qzr")},
        {QStringLiteral("快速美容结算单"), QStringLiteral("quick-bill.qzr")},
    };
    return names;
}

// Room between a cell's border and its text.
constexpr double kCellPaddingMm = 0.6;

// The same frame serves heading and line cells. Neighbouring cells touch, since each starts where
// the one before it ends, so the frames join up into a grid.
ReportFrame boxed()
{
    ReportFrame f;
    f.left = f.top = f.right = f.bottom = true;
    f.width = 0.5;
    return f;
}

// A text item of the fixed size `mm` on the band's background.
template <class Item> Item *placed(ReportBand *band, const QString &name, const QRectF &mm, ReportAlign align)
{
    auto *item = band->add<Item>(name, mm);
    item->alignment = align;
    item->autoSize = false;
    item->transparent = true;
    return item;
}

// Hands the item back so that the caller can add what differs, such as a frame, padding or a bold
// font.
ReportLabel *label(ReportBand *band, const QString &name, const QString &caption, const QRectF &mm,
                   ReportAlign align = ReportAlign::Left)
{
    auto *l = placed<ReportLabel>(band, name, mm, align);
    l->caption = caption;
    return l;
}

// An empty mask sets no number format. Dates go without one as well: their expression already
// formats them with FORMATDATETIME.
ReportExprItem *expr(ReportBand *band, const QString &name, const QString &expression, const QRectF &mm,
                     ReportAlign align = ReportAlign::Left, const QString &mask = QString())
{
    auto *e = placed<ReportExprItem>(band, name, mm, align);
    e->expression = expression;
    e->mask = mask;
    return e;
}

// Where a caption and its value stand on one line: the caption at x, the
// value right after it.
struct LabelledPlace {
    // Calls fill these by position, in millimetres: {0, 13, 14, 60, 5} puts the caption from 0 to
    // 14 and the value from 14 to 74, both from 13 down to 18.
    double x;
    double y;
    double labelWidth;
    double valueWidth;
    double height;
};

// The caption `caption` (item `labelName`) and the value of `expression`
// (item `valueName`) beside it; the value item is handed back.
ReportExprItem *labelled(ReportBand *band, const QString &labelName, const QString &caption, const QString &valueName,
                         const QString &expression, const LabelledPlace &at, ReportAlign align = ReportAlign::Left,
                         const QString &mask = QString())
{
    // The caption is always left aligned; align and mask go to the value alone.
    label(band, labelName, caption, QRectF(at.x, at.y, at.labelWidth, at.height));
    return expr(band, valueName, expression, QRectF(at.x + at.labelWidth, at.y, at.valueWidth, at.height), align,
                mask);
}

// A value on the last line of its band may be long (a customer's name, a
// remark): it wraps and its band grows instead of cutting it.
void growsDown(ReportExprItem *value)
{
    // Used on the party and agent line of the title, which ends at 24 of 26 mm, and on the remark
    // of the summary. Neither has another item below it in its band.
    value->autoStretch = true;
}

// The page set-up of a template; its bands start empty.
void startReport(Report &r, const QString &title, const QPageSize &page, const QMarginsF &marginsMm,
                 const QString &masterLink)
{
    r.title = title;
    r.pageSize = page;
    r.orientation = QPageLayout::Portrait;
    r.marginsMm = marginsMm;
    // The data set the detail band runs over. It is empty for a bill that prints its head only.
    r.masterLink = masterLink;
    // Lets a Report that was filled before be used again: without this the new bands would be
    // added to the old ones.
    r.bands.clear();
}

// The title band with the bold caption `text` centred across `width`.
ReportBand *titleBand(Report &r, double heightMm, const QString &captionName, const QString &text, double width,
                      double captionHeight, double pointSize)
{
    ReportBand *title = r.addBand(BandKind::Title, QStringLiteral("Title"));
    title->heightMm = heightMm;
    // The caption box is as wide as the table, so the text is centred over the table and not over
    // the paper. Above the 164 mm transfer table its middle lies at 82 mm.
    auto *caption = label(title, captionName, text, QRectF(0, 0, width, captionHeight), ReportAlign::Center);
    caption->font.pointSize = pointSize;
    caption->font.bold = true;
    return title;
}

// Makes one of three shapes of bill. The usual one takes title and total from the head
// (Mstdataset) and its lines from DltDataset1. With linesAreMaster the lines are Mstdataset itself
// and there is no summary; with headOnly one row of head fields stands in for the lines. Bands are
// added from the top of the page to the bottom.
void build(const Layout &layout, Report &r)
{
    // linesAreMaster is asked first, so it would win if an entry set both flags.
    startReport(r, layout.reportClass, QPageSize(QPageSize::A4), QMarginsF(10, 15, 10, 15),
                layout.linesAreMaster ? QStringLiteral("Mstdataset")
                : layout.headOnly     ? QString()
                                      : QStringLiteral("DltDataset1"));
    // Everything that ends at the right edge is placed from this sum. With the goods table's 180
    // mm the date caption starts at 120, its value at 134, and the value ends at 180.
    double width = 0;
    for (const Column &c : layout.columns)
        width += c.widthMm;

    // The 26 mm hold the caption down to 10, one line from 13 to 18 and a second from 19 to 24.
    ReportBand *title = titleBand(r, 26, QStringLiteral("BillTitle"), layout.reportClass, width, 10, 16);
    // Without a head there is no bill number, date, party or agent to print. The warehouse name is
    // read from the same data set as the lines.
    if (layout.linesAreMaster) {
        labelled(title, QStringLiteral("StorageLabel"), QStringLiteral("仓库："), QStringLiteral("Storage"),
                 QStringLiteral("Mstdataset.StorageName"), {0, 13, 14, 60, 5});
    } else {
        labelled(title, QStringLiteral("BillNoLabel"), QStringLiteral("单号："), QStringLiteral("BillNo"),
                 QStringLiteral("Mstdataset.BillNo"), {0, 13, 14, 50, 5});
        // The date field is cut to its day here, so a time stored with it does not print.
        labelled(title, QStringLiteral("BillDateLabel"), QStringLiteral("日期："), QStringLiteral("BillDate"),
                 QStringLiteral("FORMATDATETIME(Mstdataset.BillDate,'yyyy-mm-dd')"), {width - 60, 13, 14, 46, 5});
        // The party pair reaches 16 + 90 = 106 mm and the agent pair starts at width - 60, so a
        // bill with a party needs a table of at least 166 mm or the two overlap. The narrowest
        // such table today has 176.
        if (!layout.partyField.isEmpty())
            growsDown(labelled(title, QStringLiteral("PartyLabel"), layout.partyLabel, QStringLiteral("Party"),
                               QStringLiteral("Mstdataset.") + layout.partyField, {0, 19, 16, 90, 5}));
        // The agent pair keeps its place at the right when the bill has no party.
        growsDown(labelled(title, QStringLiteral("ChargerLabel"), layout.agentLabel, QStringLiteral("Charger"),
                           QStringLiteral("Mstdataset.") + layout.agentField, {width - 60, 19, 16, 44, 5}));
    }

    // Heading cells and line cells are made in one loop below, from the same x and width, which
    // keeps the two bands in line.
    ReportBand *head = r.addBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeader"));
    head->heightMm = 7;
    // A head-only bill has no data set for its detail: the detail prints
    // once, its cells naming the head's fields.
    ReportBand *detail = r.addBand(BandKind::Detail, QStringLiteral("Detail"));
    detail->heightMm = 7;
    // Ordinary cells name the bare field and leave the data set to masterLink. A head-only bill
    // has an empty masterLink, so its cells have to name the data set themselves.
    const QString source = layout.headOnly ? QStringLiteral("Mstdataset.") : QString();
    // Left edge of the next column. For the goods table it runs 0, 24, 70, 96, 110, 128, 152 and
    // ends at 180, the table's width.
    double x = 0;
    for (const Column &c : layout.columns) {
        auto *h = label(head, QStringLiteral("Head") + c.field, c.title, QRectF(x, 0, c.widthMm, 7),
                        ReportAlign::Center);
        h->frame = boxed();
        h->paddingMm = kCellPaddingMm;
        // A cell wraps what is wider than its column and the row grows with
        // its tallest cell: every cell of the row stretches, so the borders
        // of the row stay one height.
        auto *v = expr(detail, QStringLiteral("Line") + c.field, source + c.field, QRectF(x, 0, c.widthMm, 7),
                       c.number ? ReportAlign::Right : ReportAlign::Left, c.number ? QStringLiteral("0.00") : QString());
        v->frame = boxed();
        v->paddingMm = kCellPaddingMm;
        v->autoStretch = true;
        x += c.widthMm;
    }

    // Total and remark are fields of a bill's head, so a bill whose lines are the master has
    // nothing to fill this band with.
    if (!layout.linesAreMaster) {
        ReportBand *summary = r.addBand(BandKind::Summary, QStringLiteral("Summary"));
        summary->heightMm = 16;
        // Caption 22 and value 48 start at width - 70, so the right-aligned figure ends at the
        // table's right edge, under the last column.
        labelled(summary, QStringLiteral("TotalLabel"), QStringLiteral("合计金额："), QStringLiteral("Total"),
                 QStringLiteral("Mstdataset.TotalAmount"), {width - 70, 2, 22, 48, 6}, ReportAlign::Right,
                 QStringLiteral("0.00"));
        // The remark takes the whole width: 14 for the caption and the rest for the value. A
        // head-only bill reads it from Brief, the others from Remark.
        growsDown(labelled(summary, QStringLiteral("RemarkLabel"), QStringLiteral("备注："), QStringLiteral("Remark"),
                           QStringLiteral("Mstdataset.") +
                               (layout.headOnly ? QStringLiteral("Brief") : QStringLiteral("Remark")),
                           {0, 9, 14, width - 14, 6}));
    }

    ReportBand *footer = r.addBand(BandKind::PageFooter, QStringLiteral("PageFooter"));
    footer->heightMm = 8;
    // The inner quotes belong to the report's expression language: the text is joined with PAGENUM
    // and PAGECOUNT when the report is printed, not while the template is built.
    expr(footer, QStringLiteral("PageNumber"), QStringLiteral("'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"),
         QRectF(0, 2, width, 5), ReportAlign::Center);
}

// ------------------------------------------------------------------ lists

enum class Cell { Text, Money, Date };

// Like Column, but with a kind of cell in place of the flag. Cell::Money stands for any figure
// with two decimals, so quantities, points and discounts use it too.
struct ListColumn {
    QString title;
    QString field;
    double widthMm;
    Cell cell = Cell::Text;
};

// A total of the list's totals row (its field named as the list's totals
// query names it) printed under the rows.
struct ListTotal {
    QString caption;
    QString field;
    // False for a plain count, which is then printed without the 0.00 mask: 12 vehicles and not
    // 12.00.
    bool money = true;
};

// Where a list hands its rows: as master, or as first detail beside a
// totals row (which may be one the list never opens).
enum class Rows { Master, Detail };

// One list window's template. Unlike a bill it carries its file name itself, so a new list needs
// just this one entry.
struct ListLayout {
    QString reportClass;
    QString fileName;
    // Decides which data set the detail band runs over: Mstdataset for Master, DltDataset1 for
    // Detail.
    Rows rows;
    QList<ListColumn> columns;
    // Read from Mstdataset, which for Rows::Master is the list's own rows, so entries of that kind
    // leave this empty. An empty list also means that no summary band is made.
    QList<ListTotal> totals;
};

// The helpers from here to count keep the table below short. Captions are decoded as UTF-8 because
// they hold Chinese text; column fields are plain ASCII names, for which Latin-1 is enough.
ListColumn text(const char *title, const char *field, double width)
{
    return {QString::fromUtf8(title), QString::fromLatin1(field), width, Cell::Text};
}
ListColumn money(const char *title, const char *field, double width = 22)
{
    return {QString::fromUtf8(title), QString::fromLatin1(field), width, Cell::Money};
}
// Takes no width: each date column gets 22 mm, and its text has the fixed form yyyy-mm-dd.
ListColumn date(const char *title, const char *field)
{
    return {QString::fromUtf8(title), QString::fromLatin1(field), 22, Cell::Date};
}
// With one argument the caption is also the field name, so sum("金额") prints and reads 金额. With two
// they part: sum("已收", "已付") prints 已收 but reads 已付. Both are decoded as UTF-8, since the totals'
// fields have Chinese names too.
ListTotal sum(const char *caption, const char *field = nullptr)
{
    const QString c = QString::fromUtf8(caption);
    return {c, field ? QString::fromUtf8(field) : c, true};
}
// Always reads the field named like its caption.
ListTotal count(const char *caption)
{
    return {QString::fromUtf8(caption), QString::fromUtf8(caption), false};
}

// The settlement lists' totals line.
const QList<ListTotal> kReceptionTotals = {count("台数"), sum("工时费"), sum("产品费", "材料费"),
                                           sum("金额"),   sum("已收"),   sum("挂账")};

// The list windows, keyed by reportClass; their order is also the order of listTemplateKinds(). An
// entry gives class, file name, kind of rows, columns and totals, in that order. Within one entry
// a field may stand in one column only, because the item names are made from it.
const QList<ListLayout> &listLayouts()
{
    // The columns of an entry may take 190 mm at most, the same limit as for bills, and many
    // entries use it up. A wider column therefore has to be paid for by another one in the same
    // list.
    static const QList<ListLayout> all = {
        {QStringLiteral("工单录入"), QStringLiteral("list-work-orders.qzr"), Rows::Detail,
         {text("状态", "State", 14), date("进厂日期", "Intime"), text("车牌号码", "VIN", 22),
          text("客户名称", "CName", 34), text("电脑单号", "BillNo", 28), money("金额", "TotalAmount"),
          money("已收", "Received"), money("挂账", "NoReceiv")},
         kReceptionTotals},
        {QStringLiteral("快速工单录入"), QStringLiteral("list-quick-orders.qzr"), Rows::Detail,
         {text("状态", "State", 14), date("进厂日期", "Intime"), text("车牌号码", "VIN", 24),
          text("电脑单号", "BillNo", 30), money("金额", "TotalAmount", 24), money("已收", "Received", 24),
          money("挂账", "NoReceiv", 24), money("不收零头", "DecAmount", 24)},
         {count("台数"), sum("金额"), sum("已收"), sum("挂账")}},
        {QStringLiteral("特殊工单"), QStringLiteral("list-special-orders.qzr"), Rows::Detail,
         {text("状态", "State", 14), date("进厂日期", "Intime"), text("车牌号码", "VIN", 22),
          text("客户名称", "CName", 34), text("电脑单号", "BillNo", 28), money("工时", "TimesAmount"),
          money("产品", "PartsAmount"), money("金额", "TotalAmount")},
         kReceptionTotals},
        {QStringLiteral("美容派工"), QStringLiteral("list-dispatch.qzr"), Rows::Detail,
         {text("状态", "State", 14), date("进厂日期", "Intime"), date("出厂日期", "OutTime"),
          text("车牌号码", "VIN", 22), text("客户名称", "CName", 34), text("维修单号", "BillNo", 28),
          money("工时费", "TimesAmount"), text("店号", "ShopNo", 14)},
         {count("台数"), sum("工时费")}},
        {QStringLiteral("购货管理"), QStringLiteral("list-purchases.qzr"), Rows::Detail,
         {text("状态", "State", 14), text("购货单号", "BillNo", 28), date("购货日期", "BillDate"),
          text("供应商名称", "SName", 38), text("购货员", "Charger", 18), money("总金额", "TotalAmount"),
          money("已付", "Payed"), text("说明", "Remark", 26)},
         {sum("金额"), sum("已付"), sum("挂账")}},
        {QStringLiteral("采购退货"), QStringLiteral("list-purchase-returns.qzr"), Rows::Detail,
         {text("状态", "State", 14), text("单号", "BillNo", 28), date("日期", "BillDate"),
          text("供应商名称", "SName", 38), text("购货员", "Charger", 18), money("总金额", "TotalAmount"),
          money("已退", "Payed"), text("说明", "Remark", 26)},
         {sum("金额"), sum("已退"), sum("未退")}},
        {QStringLiteral("销售管理"), QStringLiteral("list-sales.qzr"), Rows::Detail,
         {text("状态", "State", 14), text("单号", "BillNo", 28), date("日期", "BillDate"),
          text("客户名称", "CName", 38), text("业务员", "Charger", 18), money("已收", "Payed"),
          money("总金额", "TotalAmount"), text("说明", "Remark", 26)},
         {sum("金额"), sum("已收", "已付"), sum("挂账")}},
        {QStringLiteral("销售退货"), QStringLiteral("list-sales-returns.qzr"), Rows::Detail,
         {text("状态", "State", 14), text("单号", "BillNo", 28), date("日期", "BillDate"),
          text("客户名称", "CName", 38), text("业务员", "Charger", 18), money("总金额", "TotalAmount"),
          money("已退", "Payed"), text("说明", "Remark", 26)},
         {sum("金额"), sum("已退"), sum("未退")}},
        {QStringLiteral("盘点管理"), QStringLiteral("list-stocktaking.qzr"), Rows::Detail,
         {text("状态", "State", 14), text("盘点单号", "BillNo", 30), date("盘点日期", "BillDate"),
          money("盈亏数量", "TotalQuantity"), money("盈亏金额", "TotalAmount", 24), text("盘点人", "Charger", 22),
          text("说明", "Remark", 52)},
         {sum("盈亏金额")}},
        {QStringLiteral("调拨管理"), QStringLiteral("list-transfers.qzr"), Rows::Detail,
         {text("状态", "State", 14), text("单号", "BillNo", 30), date("日期", "BillDate"),
          text("手工单号", "ReBillNo", 28), text("经办人", "Charger", 22), money("总金额", "TotalAmount", 24),
          text("说明", "Remark", 46)},
         {sum("金额")}},
        {QStringLiteral("支付凭证管理"), QStringLiteral("list-pay-vouchers.qzr"), Rows::Detail,
         {date("日期", "BillDate"), text("单号", "BillNo", 28), text("类别", "Billtype", 22),
          text("说明", "Remark", 50), money("金额", "TotalAmount", 24), text("状态", "State", 14),
          text("经手人", "Charger", 26)},
         {sum("金额")}},
        {QStringLiteral("其他收支"), QStringLiteral("list-day-account.qzr"), Rows::Detail,
         {date("日期", "BillDate"), text("摘要", "Remark", 52), text("收/支", "JD", 12), text("类型", "BillType", 22),
          text("经手人", "Charger", 22), money("收入", "JAmount", 24), money("支出", "DAmount", 24),
          text("店号", "ShopNo", 12)},
         {sum("收入"), sum("支出")}},
        {QStringLiteral("期初库存"), QStringLiteral("list-opening-stock.qzr"), Rows::Detail,
         {text("配件编号", "ItemCode", 24), text("配件名称", "ItemName", 40), text("车型", "Model", 22),
          money("数量", "Qty", 18), money("成本价", "Costprice", 20), text("单位", "UnitCode", 12),
          money("金额", "Amount"), text("仓库名称", "StorageName", 30)},
         {sum("数量"), sum("金额")}},
        // Costs stay off the stock list's paper: an operator may not see them.
        {QStringLiteral("库存管理"), QStringLiteral("list-stock.qzr"), Rows::Detail,
         {text("材料编号", "ItemCode", 26), text("材料名称", "ItemName", 46), text("车型", "Model", 26),
          money("库存数", "Qty", 20), text("单位", "UnitCode", 14), text("货位", "Location", 22),
          text("仓库名称", "StorageName", 36)},
         {sum("总数")}},
        {QStringLiteral("工具库存"), QStringLiteral("list-tools.qzr"), Rows::Detail,
         {text("工具编号", "TCode", 26), text("工具名称", "TName", 44), text("型号", "Type", 24),
          text("品牌", "Sign", 22), text("单位", "UnitCode", 12), money("库存数量", "Qty", 20),
          money("借出数量", "BQty", 20), money("单价", "Price", 20)},
         {sum("库存数量", "总数"), sum("库存金额", "金额"), sum("总金额")}},
        {QStringLiteral("材料档案"), QStringLiteral("list-materials.qzr"), Rows::Detail,
         {text("材料编号", "ItemCode", 26), text("材料名称", "ItemName", 46), text("车型", "Model", 26),
          text("单位", "UnitCode", 14), money("销售价", "Price"), text("分类名称", "SortName", 30),
          text("货位", "Location", 24)},
         {}},
        {QStringLiteral("会员卡类型"), QStringLiteral("list-card-types.qzr"), Rows::Detail,
         {text("卡类型", "CardType", 40), money("预放金额", "Amount", 26), money("项目折扣", "XZhe"),
          money("产品折扣", "CZhe"), text("说明", "Remark", 80)},
         {sum("金额")}},
        {QStringLiteral("车辆年季审"), QStringLiteral("list-inspections.qzr"), Rows::Detail,
         {text("车牌号码", "VIN", 24), text("客户名称", "CName", 34), text("类型", "CheckType", 18),
          date("开始日期", "BeginDate"), date("结束日期", "EndDate"), date("下次审日期", "CheckDate"),
          text("负责人", "Checker", 20), text("备注", "Remark", 26)},
         {}},
        {QStringLiteral("客户档案"), QStringLiteral("list-customers.qzr"), Rows::Master,
         {text("客户编号", "CCode", 24), text("客户名称", "CName", 40), text("客户类型", "ClientType", 20),
          text("联系人", "Linkmen", 20), text("电话", "Tel", 26), text("手机", "HTel", 26), text("地址", "Addr", 34)},
         {}},
        {QStringLiteral("电话本"), QStringLiteral("list-phone-book.qzr"), Rows::Master,
         {text("客户名称", "CName", 60), text("联系人", "Linkmen", 40), text("电话", "Tel", 45),
          text("手机", "HTel", 45)},
         {}},
        {QStringLiteral("车辆档案"), QStringLiteral("list-vehicles.qzr"), Rows::Master,
         {text("车牌号", "VIN", 24), text("客户编号", "CCode", 22), text("客户名称", "CName", 36),
          text("车型", "Model", 30), text("电话", "Tel", 26), text("手机", "HTel", 26), text("卡号", "CardNo", 26)},
         {}},
        {QStringLiteral("员工档案"), QStringLiteral("list-staff.qzr"), Rows::Master,
         {text("员工姓名", "MainWorker", 30), text("性别", "Sex", 12), text("员工类型", "Workertype", 26),
          text("电话", "Tel", 30), text("地址", "Addr", 56), date("进厂日期", "InDate")},
         {}},
        {QStringLiteral("美容项目"), QStringLiteral("list-service-items.qzr"), Rows::Master,
         {text("项目编码", "SItemCode", 26), text("项目名称", "SItemName", 54), text("项目分类", "Servicetype", 30),
          text("计费方式", "TimeType", 22), money("标准工时", "CTime", 18), money("标准价", "TimeAmount")},
         {}},
        {QStringLiteral("仓库档案"), QStringLiteral("list-storages.qzr"), Rows::Master,
         {text("仓库编码", "StorageNo", 40), text("仓库名称", "StorageName", 70), text("说明", "Remark", 80)},
         {}},
        {QStringLiteral("供应商档案"), QStringLiteral("list-suppliers.qzr"), Rows::Master,
         {text("供应商编号", "SCode", 24), text("供应商名称", "SName", 50), text("联系人", "Linkmen", 22),
          text("电话", "Tel", 28), text("地址", "Addr", 66)},
         {}},
        {QStringLiteral("会员卡管理"), QStringLiteral("list-cards.qzr"), Rows::Master,
         {text("状态", "State", 14), text("卡号", "CardNo", 28), text("客户名称", "CName", 34),
          text("类型", "CardType", 24), money("卡余额", "Amount"), money("积分", "AddVal", 20),
          date("开始日期", "BeginDate"), date("结束日期", "EndDate")},
         {}},
        {QStringLiteral("会员卡查询"), QStringLiteral("list-card-query.qzr"), Rows::Master,
         {text("状态", "State", 14), text("卡号", "CardNo", 28), text("持卡人", "CName", 34),
          text("类型", "CardType", 24), money("金额", "Amount"), date("开始日期", "BeginDate"),
          date("结束日期", "EndDate"), text("电话", "Tel", 24)},
         {}},
        {QStringLiteral("会员卡充值"), QStringLiteral("list-card-recharges.qzr"), Rows::Master,
         {date("日期", "BillDate"), text("会员卡号", "CardNo", 28), text("持卡人", "CName", 34),
          money("原卡余", "Balance"), money("本次充值", "Amount"), text("卡类型", "CardType", 24),
          text("备注", "Remark", 38)},
         {}},
        {QStringLiteral("积分换礼"), QStringLiteral("list-points-gifts.qzr"), Rows::Master,
         {date("日期", "BillDate"), text("会员卡号", "CardNo", 28), text("持卡人", "CName", 30),
          money("扣减积分", "DecVal", 20), text("项目名称", "SItemName", 40), text("赠送类型", "ZsType", 22),
          text("备注", "Remark", 28)},
         {}},
        {QStringLiteral("赠送礼品设置"), QStringLiteral("list-gift-catalogue.qzr"), Rows::Master,
         {text("赠送编码", "SItemCode", 30), text("赠送名称", "SItemName", 60), money("积分值", "DecVal", 24),
          money("价值", "Price", 24), text("备注", "Remark", 52)},
         {}},
        {QStringLiteral("服务套餐"), QStringLiteral("list-packages.qzr"), Rows::Master,
         {text("套餐编码", "MultiCode", 40), text("套餐名称", "MultiName", 70), text("说明", "remark", 80)},
         {}},
        {QStringLiteral("快速美容项目"), QStringLiteral("list-item-sets.qzr"), Rows::Master,
         {text("项目名称", "SItemqsCode", 90), text("说明", "remark", 100)},
         {}},
        // The statement as its window shows it: heading and separator rows
        // print no amount.
        {QStringLiteral("财务统计"), QStringLiteral("list-finance-summary.qzr"), Rows::Master,
         {text("说明", "Remark", 120), money("金额", "Value", 50)},
         {}},
    };
    return all;
}

// The value a list cell prints.
QString cellExpression(const ListColumn &c)
{
    // A date column such as Intime becomes FORMATDATETIME(Intime,'yyyy-mm-dd'); other kinds are
    // the bare field, and a figure gets its format from the item's mask instead.
    return c.cell == Cell::Date ? QStringLiteral("FORMATDATETIME(%1,'yyyy-mm-dd')").arg(c.field) : c.field;
}

// Follows the same steps as build, but the title holds a caption only, line items are called "Row"
// plus field, and the summary is a row of totals in place of one amount and a remark.
void buildList(const ListLayout &layout, Report &r)
{
    const bool withTotals = !layout.totals.isEmpty();
    startReport(r, layout.reportClass, QPageSize(QPageSize::A4), QMarginsF(10, 15, 10, 15),
                layout.rows == Rows::Detail ? QStringLiteral("DltDataset1") : QStringLiteral("Mstdataset"));
    double width = 0;
    for (const ListColumn &c : layout.columns)
        width += c.widthMm;
    // The band is 2 mm higher than its caption, which leaves a small gap above the column
    // headings.
    titleBand(r, 12, QStringLiteral("ListTitle"), layout.reportClass, width, 10, 16);

    ReportBand *head = r.addBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeader"));
    head->heightMm = 7;
    ReportBand *detail = r.addBand(BandKind::Detail, QStringLiteral("Detail"));
    detail->heightMm = 7;
    double x = 0;
    for (const ListColumn &c : layout.columns) {
        // Both item names use the bare field, also for a date whose expression is wrapped in a
        // function call, so the names stay plain.
        auto *h = label(head, QStringLiteral("Head") + c.field, c.title, QRectF(x, 0, c.widthMm, 7),
                        ReportAlign::Center);
        h->frame = boxed();
        h->paddingMm = kCellPaddingMm;
        // A date counts as text here: its expression already yields the finished string, so it is
        // left aligned and gets no mask.
        const bool number = c.cell == Cell::Money;
        auto *v = expr(detail, QStringLiteral("Row") + c.field, cellExpression(c), QRectF(x, 0, c.widthMm, 7),
                       number ? ReportAlign::Right : ReportAlign::Left, number ? QStringLiteral("0.00") : QString());
        v->frame = boxed();
        v->paddingMm = kCellPaddingMm;
        // Set on every cell of the row, as in build, so that the boxes grow together when one text
        // wraps.
        v->autoStretch = true;
        x += c.widthMm;
    }

    // Without this test a list with no totals would still get an empty band of 2 mm.
    if (withTotals) {
        // The totals side by side, as many to a line as the width holds.
        constexpr double kLabel = 16, kValue = 28, kLine = 6;
        // A caption and its value take 44 mm, so a table of 186 mm holds four pairs (186 / 44 =
        // 4.2, cut to 4). The lower bound of 1 keeps a table narrower than 44 mm from causing a
        // division by zero below.
        const int perLine = qMax(1, int(width / (kLabel + kValue)));
        // Rounds up: six totals at four to a line give (6 + 3) / 4 = 2 lines, and the band becomes
        // 2 + 6 * 2 = 14 mm high.
        const int lines = int((layout.totals.size() + perLine - 1) / perLine);
        ReportBand *summary = r.addBand(BandKind::Summary, QStringLiteral("Summary"));
        summary->heightMm = 2 + kLine * lines;
        for (int i = 0; i < layout.totals.size(); ++i) {
            const ListTotal &t = layout.totals.at(i);
            // i / perLine is meant as a whole-number division, giving the line. With four to a
            // line, i = 5 is the second pair of the second line, at x 44 and y 8. The value is 2
            // mm narrower than its share, so a right-aligned figure does not touch the next
            // caption.
            const LabelledPlace at{(i % perLine) * (kLabel + kValue), 2 + (i / perLine) * kLine, kLabel, kValue - 2, 5};
            // The field is named with its data set because these lists take their rows from
            // DltDataset1 and their totals from Mstdataset. Items are numbered from 1 by position,
            // so reordering the totals of an entry changes which figure Total1 is.
            labelled(summary, QStringLiteral("TotalLabel%1").arg(i + 1), t.caption + QStringLiteral("："),
                     QStringLiteral("Total%1").arg(i + 1), QStringLiteral("Mstdataset.") + t.field, at,
                     ReportAlign::Right, t.money ? QStringLiteral("0.00") : QString());
        }
    }

    ReportBand *footer = r.addBand(BandKind::PageFooter, QStringLiteral("PageFooter"));
    footer->heightMm = 8;
    expr(footer, QStringLiteral("PageNumber"), QStringLiteral("'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"),
         QRectF(0, 2, width, 5), ReportAlign::Center);
}

// One caption and value on a slip. The two flags act apart: money sets alignment and mask, date
// wraps the field in a format call. No entry sets both.
struct TicketLine {
    QString caption;
    QString field;
    bool money;
    bool date;
};

// A slip is looked up by fileName; title is both the report's title and the caption printed at the
// top.
struct Ticket {
    QString fileName;
    QString title;
    QList<TicketLine> lines;
};

// The slips, whose order is also that of ticketTemplateFiles(). Lines print from top to bottom as
// they are listed, and the field ends the item names, so it may appear once per slip.
const QList<Ticket> &tickets()
{
    static const QList<Ticket> all = {
        {QStringLiteral("CardAddRpt.qzr"), QStringLiteral("会员卡充值"),
         {{QStringLiteral("会员卡号："), QStringLiteral("CardNo"), false, false},
          {QStringLiteral("持卡人："), QStringLiteral("CName"), false, false},
          {QStringLiteral("卡类型："), QStringLiteral("CardType"), false, false},
          {QStringLiteral("原卡余："), QStringLiteral("Balance"), true, false},
          {QStringLiteral("本次充值："), QStringLiteral("Amount"), true, false},
          {QStringLiteral("充值日期："), QStringLiteral("BillDate"), false, true},
          {QStringLiteral("备注："), QStringLiteral("Remark"), false, false}}},
        {QStringLiteral("CardZsItem.qzr"), QStringLiteral("积分送礼"),
         {{QStringLiteral("会员卡号："), QStringLiteral("CardNo"), false, false},
          {QStringLiteral("持卡人："), QStringLiteral("CName"), false, false},
          {QStringLiteral("卡积分："), QStringLiteral("Addval"), true, false},
          {QStringLiteral("扣减积分："), QStringLiteral("DecVal"), true, false},
          {QStringLiteral("赠送编码："), QStringLiteral("SItemCode"), false, false},
          {QStringLiteral("赠送名称："), QStringLiteral("SItemName"), false, false},
          {QStringLiteral("赠送类型："), QStringLiteral("ZsType"), false, false},
          {QStringLiteral("日期："), QStringLiteral("BillDate"), false, true}}},
    };
    return all;
}

void buildTicket(const Ticket &t, Report &r)
{
    // The paper is 80 mm wide with margins of 5 on both sides, which leaves 70. Changing the paper
    // or the margins below means changing this too.
    const double width = 70;
    // A page size of its own, 80 by 140 mm. The margins leave 130 mm of height, and the longest
    // slip needs 10 for the title and 8 * 6 = 48 for its lines.
    startReport(r, t.title, QPageSize(QSizeF(80, 140), QPageSize::Millimeter, QStringLiteral("Ticket")),
                QMarginsF(5, 5, 5, 5), QStringLiteral("Mstdataset"));
    titleBand(r, 10, QStringLiteral("TicketTitle"), t.title, width, 8, 12);
    // All lines sit in this one band, so a single row of Mstdataset fills a whole slip.
    ReportBand *detail = r.addBand(BandKind::Detail, QStringLiteral("Detail"));
    // Must match the step of y below: seven lines make 42 mm.
    detail->heightMm = 6.0 * t.lines.size();
    double y = 0;
    for (const TicketLine &l : t.lines) {
        const QString e = l.date ? QStringLiteral("FORMATDATETIME(%1,'yyyy-mm-dd')").arg(l.field) : l.field;
        // Caption 22 and value 48 fill the 70 mm. Each box is 5 high and the next starts 6 lower,
        // which leaves 1 mm between the lines.
        labelled(detail, QStringLiteral("Label") + l.field, l.caption, QStringLiteral("Value") + l.field, e,
                 {0, y, 22, width - 22, 5}, l.money ? ReportAlign::Right : ReportAlign::Left,
                 l.money ? QStringLiteral("0.00") : QString());
        y += 6;
    }
}

// Builds `report` from the entry of `all` whose `key` is `wanted`; false
// when no entry is.
template <class Entry, class Build>
bool buildEntry(const QList<Entry> &all, QString Entry::*key, const QString &wanted, Report &report, Build build)
{
    // key is a pointer to the member compared, so one loop serves tables keyed by class and by
    // file name. The comparison is exact, letter case included, and the first match wins. Without
    // a match build is not called and the report stays as it was.
    for (const Entry &e : all)
        if (e.*key == wanted) {
            build(e, report);
            return true;
        }
    return false;
}

} // namespace

const QStringList &ticketTemplateFiles()
{
    // Filled once, on the first call; the reference handed out stays valid until the program ends.
    static const QStringList files = [] {
        QStringList out;
        for (const Ticket &t : tickets())
            out << t.fileName;
        return out;
    }();
    return files;
}

bool buildTicketTemplate(const QString &fileName, Report &report)
{
    // Slips are found by file name with its ending, for example CardAddRpt.qzr, and not by a
    // report class as bills and lists are.
    return buildEntry(tickets(), &Ticket::fileName, fileName, report, buildTicket);
}

QString StandardTemplateKind::templateName() const
{
    // For the class 入库单 this gives 标准入库单.
    return QStringLiteral("标准") + reportClass;
}

const QList<StandardTemplateKind> &standardTemplateKinds()
{
    // Derived from layouts(), so a bill added there appears here by itself; only its file name has
    // to come from fileNames().
    static const QList<StandardTemplateKind> kinds = [] {
        QList<StandardTemplateKind> out;
        for (const Layout &l : layouts())
            out << StandardTemplateKind{l.reportClass, fileNames().value(l.reportClass)};
        return out;
    }();
    return kinds;
}

bool buildStandardTemplate(const QString &reportClass, Report &report)
{
    // Knows the bills only. The class of a list window answers false here and has to go to
    // buildListTemplate.
    return buildEntry(layouts(), &Layout::reportClass, reportClass, report, build);
}

const QList<StandardTemplateKind> &listTemplateKinds()
{
    // Class and file name come from the same entry, so the two cannot drift apart as they could
    // with a separate table.
    static const QList<StandardTemplateKind> kinds = [] {
        QList<StandardTemplateKind> out;
        for (const ListLayout &l : listLayouts())
            out << StandardTemplateKind{l.reportClass, l.fileName};
        return out;
    }();
    return kinds;
}

bool buildListTemplate(const QString &reportClass, Report &report)
{
    // The report is changed only when the class is found, so on false the caller still has what it
    // passed in.
    return buildEntry(listLayouts(), &ListLayout::reportClass, reportClass, report, buildList);
}

QList<StandardTemplateKind> shippedTemplateKinds()
{
    // A new list on each call, bills first and then lists. The slips are not part of it; they are
    // listed by ticketTemplateFiles().
    return standardTemplateKinds() + listTemplateKinds();
}

} // namespace qz
