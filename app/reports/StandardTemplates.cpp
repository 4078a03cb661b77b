#include "app/reports/StandardTemplates.h"

#include "framework/print/ReportModel.h"

namespace qz {

namespace {

struct Column {
    QString title;
    QString field;
    double widthMm;
    bool number; // right aligned, two decimals
};

struct Layout {
    QString reportClass;
    QString partyLabel; // empty: the bill names no party
    QString partyField;
    QList<Column> columns;
    // The lines are the master data set (a bill without a head, such as the
    // opening stock): the title names the warehouse instead of a number.
    bool linesAreMaster = false;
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
    QList<Column> columns = kGoodsColumns;
    for (Column &c : columns)
        if (c.field == QLatin1String("Price"))
            c.field = QStringLiteral("CostPrice");
    return columns;
}();

const QList<Layout> &layouts()
{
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
        // The settlement bill prints its merged lines: service lines beside
        // material lines (the material columns carry "O_").
        {QStringLiteral("美容结算单"), QStringLiteral("客户："), QStringLiteral("CName"),
         {{QStringLiteral("项目名称"), QStringLiteral("SItemName"), 40, false},
          {QStringLiteral("结算方式"), QStringLiteral("PayType"), 16, false},
          {QStringLiteral("工时费"), QStringLiteral("TimeAmount"), 22, true},
          {QStringLiteral("材料名称"), QStringLiteral("O_ItemName"), 40, false},
          {QStringLiteral("数量"), QStringLiteral("O_Qty"), 16, true},
          {QStringLiteral("单价"), QStringLiteral("O_Price"), 20, true},
          {QStringLiteral("金额"), QStringLiteral("O_Amount"), 22, true}},
         false,
         QStringLiteral("车牌号："),
         QStringLiteral("VIN")},
        {QStringLiteral("特殊美容单"), QStringLiteral("客户："), QStringLiteral("CName"),
         {{QStringLiteral("项目名称"), QStringLiteral("SItemName"), 40, false},
          {QStringLiteral("结算方式"), QStringLiteral("PayType"), 16, false},
          {QStringLiteral("工时费"), QStringLiteral("TimeAmount"), 22, true},
          {QStringLiteral("配件名称"), QStringLiteral("O_ItemName"), 40, false},
          {QStringLiteral("数量"), QStringLiteral("O_Qty"), 16, true},
          {QStringLiteral("单价"), QStringLiteral("O_Price"), 20, true},
          {QStringLiteral("金额"), QStringLiteral("O_Amount"), 22, true}},
         false,
         QStringLiteral("车牌号："),
         QStringLiteral("VIN")},
        {QStringLiteral("快速美容结算单"), QStringLiteral("客户："), QStringLiteral("CName"),
         {{QStringLiteral("快速美容项目"), QStringLiteral("SItemQs"), 60, false},
          {QStringLiteral("会员卡号"), QStringLiteral("CardNo"), 34, false},
          {QStringLiteral("合计金额"), QStringLiteral("STimesAmount"), 30, true},
          {QStringLiteral("折扣"), QStringLiteral("XZhe"), 20, true},
          {QStringLiteral("折后价"), QStringLiteral("TimesAmount"), 36, true}},
         false,
         QStringLiteral("车牌号："),
         QStringLiteral("VIN"),
         true},
    };
    return all;
}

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

ReportFrame boxed()
{
    ReportFrame f;
    f.left = f.top = f.right = f.bottom = true;
    f.width = 0.5;
    return f;
}

ReportLabel *label(ReportBand *band, const QString &name, const QString &caption, const QRectF &mm,
                   ReportAlign align = ReportAlign::Left)
{
    auto *l = band->add<ReportLabel>(name, mm);
    l->caption = caption;
    l->alignment = align;
    l->autoSize = false;
    l->transparent = true;
    return l;
}

ReportExprItem *expr(ReportBand *band, const QString &name, const QString &expression, const QRectF &mm,
                     ReportAlign align = ReportAlign::Left, const QString &mask = QString())
{
    auto *e = band->add<ReportExprItem>(name, mm);
    e->expression = expression;
    e->alignment = align;
    e->mask = mask;
    e->autoSize = false;
    e->transparent = true;
    return e;
}

void build(const Layout &layout, Report &r)
{
    r.title = layout.reportClass;
    r.pageSize = QPageSize(QPageSize::A4);
    r.orientation = QPageLayout::Portrait;
    r.marginsMm = QMarginsF(10, 15, 10, 15);
    r.masterLink = layout.linesAreMaster ? QStringLiteral("Mstdataset")
                   : layout.headOnly     ? QString()
                                         : QStringLiteral("DltDataset1");
    r.bands.clear();
    double width = 0;
    for (const Column &c : layout.columns)
        width += c.widthMm;

    ReportBand *title = r.addBand(BandKind::Title, QStringLiteral("Title"));
    title->heightMm = 26;
    auto *caption = label(title, QStringLiteral("BillTitle"), layout.reportClass, QRectF(0, 0, width, 10),
                          ReportAlign::Center);
    caption->font.pointSize = 16;
    caption->font.bold = true;
    if (layout.linesAreMaster) {
        label(title, QStringLiteral("StorageLabel"), QStringLiteral("仓库："), QRectF(0, 13, 14, 5));
        expr(title, QStringLiteral("Storage"), QStringLiteral("Mstdataset.StorageName"), QRectF(14, 13, 60, 5));
    } else {
        label(title, QStringLiteral("BillNoLabel"), QStringLiteral("单号："), QRectF(0, 13, 14, 5));
        expr(title, QStringLiteral("BillNo"), QStringLiteral("Mstdataset.BillNo"), QRectF(14, 13, 50, 5));
        label(title, QStringLiteral("BillDateLabel"), QStringLiteral("日期："), QRectF(width - 60, 13, 14, 5));
        expr(title, QStringLiteral("BillDate"), QStringLiteral("FORMATDATETIME(Mstdataset.BillDate,'yyyy-mm-dd')"),
             QRectF(width - 46, 13, 46, 5));
        if (!layout.partyField.isEmpty()) {
            label(title, QStringLiteral("PartyLabel"), layout.partyLabel, QRectF(0, 19, 16, 5));
            expr(title, QStringLiteral("Party"), QStringLiteral("Mstdataset.") + layout.partyField,
                 QRectF(16, 19, 90, 5));
        }
        label(title, QStringLiteral("ChargerLabel"), layout.agentLabel, QRectF(width - 60, 19, 16, 5));
        expr(title, QStringLiteral("Charger"), QStringLiteral("Mstdataset.") + layout.agentField,
             QRectF(width - 44, 19, 44, 5));
    }

    ReportBand *head = r.addBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeader"));
    head->heightMm = 7;
    // A head-only bill prints its one row of values in the summary.
    ReportBand *summary = nullptr;
    ReportBand *detail = nullptr;
    if (layout.headOnly) {
        summary = r.addBand(BandKind::Summary, QStringLiteral("Summary"));
        summary->heightMm = 22;
        detail = summary;
    } else {
        detail = r.addBand(BandKind::Detail, QStringLiteral("Detail"));
        detail->heightMm = 6;
    }
    const QString source = layout.headOnly ? QStringLiteral("Mstdataset.") : QString();
    const double base = layout.headOnly ? 6 : 0;
    double x = 0;
    for (const Column &c : layout.columns) {
        auto *h = label(head, QStringLiteral("Head") + c.field, c.title, QRectF(x, 0, c.widthMm, 7),
                        ReportAlign::Center);
        h->frame = boxed();
        auto *v = expr(detail, QStringLiteral("Line") + c.field, source + c.field, QRectF(x, 0, c.widthMm, 6),
                       c.number ? ReportAlign::Right : ReportAlign::Left, c.number ? QStringLiteral("0.00") : QString());
        v->frame = boxed();
        v->wordWrap = false;
        x += c.widthMm;
    }

    if (!layout.linesAreMaster) {
        if (!summary) {
            summary = r.addBand(BandKind::Summary, QStringLiteral("Summary"));
            summary->heightMm = 16;
        }
        label(summary, QStringLiteral("TotalLabel"), QStringLiteral("合计金额："), QRectF(width - 70, base + 2, 22, 6));
        expr(summary, QStringLiteral("Total"), QStringLiteral("Mstdataset.TotalAmount"),
             QRectF(width - 48, base + 2, 48, 6), ReportAlign::Right, QStringLiteral("0.00"));
        label(summary, QStringLiteral("RemarkLabel"), QStringLiteral("备注："), QRectF(0, base + 9, 14, 6));
        expr(summary, QStringLiteral("Remark"),
             QStringLiteral("Mstdataset.") + (layout.headOnly ? QStringLiteral("Brief") : QStringLiteral("Remark")),
             QRectF(14, base + 9, width - 14, 6));
    }

    ReportBand *footer = r.addBand(BandKind::PageFooter, QStringLiteral("PageFooter"));
    footer->heightMm = 8;
    expr(footer, QStringLiteral("PageNumber"), QStringLiteral("'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"),
         QRectF(0, 2, width, 5), ReportAlign::Center);
}

struct TicketLine {
    QString caption;
    QString field;
    bool money;
    bool date;
};

struct Ticket {
    QString fileName;
    QString title;
    QList<TicketLine> lines;
};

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
    const double width = 70;
    r.title = t.title;
    r.pageSize = QPageSize(QSizeF(80, 140), QPageSize::Millimeter, QStringLiteral("Ticket"));
    r.orientation = QPageLayout::Portrait;
    r.marginsMm = QMarginsF(5, 5, 5, 5);
    r.masterLink = QStringLiteral("Mstdataset");
    r.bands.clear();
    ReportBand *title = r.addBand(BandKind::Title, QStringLiteral("Title"));
    title->heightMm = 10;
    auto *caption = label(title, QStringLiteral("TicketTitle"), t.title, QRectF(0, 0, width, 8), ReportAlign::Center);
    caption->font.pointSize = 12;
    caption->font.bold = true;
    ReportBand *detail = r.addBand(BandKind::Detail, QStringLiteral("Detail"));
    detail->heightMm = 6.0 * t.lines.size();
    double y = 0;
    for (const TicketLine &l : t.lines) {
        label(detail, QStringLiteral("Label") + l.field, l.caption, QRectF(0, y, 22, 5));
        const QString e = l.date ? QStringLiteral("FORMATDATETIME(%1,'yyyy-mm-dd')").arg(l.field) : l.field;
        expr(detail, QStringLiteral("Value") + l.field, e, QRectF(22, y, width - 22, 5),
             l.money ? ReportAlign::Right : ReportAlign::Left, l.money ? QStringLiteral("0.00") : QString());
        y += 6;
    }
}

} // namespace

const QStringList &ticketTemplateFiles()
{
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
    for (const Ticket &t : tickets())
        if (t.fileName == fileName) {
            buildTicket(t, report);
            return true;
        }
    return false;
}

QString StandardTemplateKind::templateName() const
{
    return QStringLiteral("标准") + reportClass;
}

const QList<StandardTemplateKind> &standardTemplateKinds()
{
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
    for (const Layout &l : layouts())
        if (l.reportClass == reportClass) {
            build(l, report);
            return true;
        }
    return false;
}

} // namespace qz
