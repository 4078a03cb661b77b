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
    QString agentLabel = QStringLiteral("经手人：");
    QString agentField = QStringLiteral("Charger");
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

const QList<Layout> &layouts()
{
    static const QList<Layout> all = {
        {QStringLiteral("入库单"), QStringLiteral("供应商："), QStringLiteral("SName"), kGoodsColumns},
        {QStringLiteral("采购退货单"), QStringLiteral("供应商："), QStringLiteral("SName"), kGoodsColumns},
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
         QStringLiteral("车牌号："),
         QStringLiteral("VIN")},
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
        {QStringLiteral("美容结算单"), QStringLiteral("settlement-bill.qzr")},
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
    r.masterLink = QStringLiteral("DltDataset1");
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

    ReportBand *head = r.addBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeader"));
    head->heightMm = 7;
    ReportBand *detail = r.addBand(BandKind::Detail, QStringLiteral("Detail"));
    detail->heightMm = 6;
    double x = 0;
    for (const Column &c : layout.columns) {
        auto *h = label(head, QStringLiteral("Head") + c.field, c.title, QRectF(x, 0, c.widthMm, 7),
                        ReportAlign::Center);
        h->frame = boxed();
        auto *v = expr(detail, QStringLiteral("Line") + c.field, c.field, QRectF(x, 0, c.widthMm, 6),
                       c.number ? ReportAlign::Right : ReportAlign::Left, c.number ? QStringLiteral("0.00") : QString());
        v->frame = boxed();
        v->wordWrap = false;
        x += c.widthMm;
    }

    ReportBand *summary = r.addBand(BandKind::Summary, QStringLiteral("Summary"));
    summary->heightMm = 16;
    label(summary, QStringLiteral("TotalLabel"), QStringLiteral("合计金额："), QRectF(width - 70, 2, 22, 6));
    expr(summary, QStringLiteral("Total"), QStringLiteral("Mstdataset.TotalAmount"), QRectF(width - 48, 2, 48, 6),
         ReportAlign::Right, QStringLiteral("0.00"));
    label(summary, QStringLiteral("RemarkLabel"), QStringLiteral("备注："), QRectF(0, 9, 14, 6));
    expr(summary, QStringLiteral("Remark"), QStringLiteral("Mstdataset.Remark"), QRectF(14, 9, width - 14, 6));

    ReportBand *footer = r.addBand(BandKind::PageFooter, QStringLiteral("PageFooter"));
    footer->heightMm = 8;
    expr(footer, QStringLiteral("PageNumber"), QStringLiteral("'第 '+PAGENUM+' 页 共 '+PAGECOUNT+' 页'"),
         QRectF(0, 2, width, 5), ReportAlign::Center);
}

} // namespace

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
