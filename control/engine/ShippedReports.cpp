/*
 * Builds the stock report rules in code. ShippedReports() lists each report with its texts, a file
 * name and a function that fills a rule; those functions differ in statement, condition and totals
 * and leave the filling to sqlRule().
 */
#include "control/engine/ShippedReports.h"

#include "control/engine/QueryControl.h"

namespace qz {

namespace {

// Portable SQL: the columns are named in double quotes, the one value is
// bound through the placeholder's fragment; without a value the fragment
// drops out and every row is listed.
void sqlRule(TQZQueryControl &rule, const QString &sql, const QString &placeholder, const QString &caption,
             const QString &fragment, const QStringList &totals)
{
    // The condition and totals below are appended, so what the rule held before has to go first.
    rule.ClearRule();
    // 1 marks a rule that runs its own statement; the wizard then follows its SQL path.
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = sql;
    TConditionSQLSection *p = rule.SQLConditions()->Add();
    // Must match the name after the colon in the statement, which marks where the fragment goes.
    p->FieldName = placeholder;
    p->CFieldName = caption;
    p->FieldType = QStringLiteral("VarChar");
    p->ParName = fragment;
    for (const QString &column : totals) {
        TSumFieldSection *t = rule.SumFieldSections()->Add();
        t->FieldName = column;
        t->FieldValue = QStringLiteral("合计");
    }
}

// Ends before the WHERE, so each bill report adds its own condition and order.
const QString BillColumns = QStringLiteral(
    "SELECT BillNo AS \"电脑单号\", BillDate AS \"日期\", State AS \"状态\", VIN AS \"车牌号\",\n"
    "  CCode AS \"客户编号\", CName AS \"客户名称\", MainWorker AS \"主修员\",\n"
    "  TimesAmount AS \"工时\", PartsAmount AS \"材料\", TotalAmount AS \"金额\", Received AS \"已收\",\n"
    "  Remark AS \"说明\"\n"
    "FROM t_ReceptionMst\n");
// Totals go by the quoted result names above, not by the table's columns, so renaming one there
// means renaming it here.
const QStringList BillTotals{QStringLiteral("工时"), QStringLiteral("材料"), QStringLiteral("金额"),
                             QStringLiteral("已收")};

void billsOfVehicle(TQZQueryControl &rule)
{
    // "WHERE 1 = 1" keeps the statement valid both ways: with a value the fragment's AND continues
    // it, and without one the condition stands alone.
    sqlRule(rule, BillColumns + QStringLiteral("WHERE 1 = 1 :qqVIN\nORDER BY BillDate, BillNo"), QStringLiteral("qqVIN"),
            QStringLiteral("车牌号"), QStringLiteral("AND {CODEKEY(VIN)} = {CODEKEY(:VIN)}"), BillTotals);
}

void billsOfCustomer(TQZQueryControl &rule)
{
    sqlRule(rule, BillColumns + QStringLiteral("WHERE 1 = 1 :qqCCode\nORDER BY BillDate, BillNo"),
            QStringLiteral("qqCCode"), QStringLiteral("客户编号"), QStringLiteral("AND {CODEKEY(CCode)} = {CODEKEY(:CCode)}"), BillTotals);
}

// The vehicle is stored with the bill, hence the join and the b.VIN in the fragment. A bill with
// three service lines gives three rows, and one without any does not appear.
void serviceLinesOfVehicle(TQZQueryControl &rule)
{
    sqlRule(rule,
            QStringLiteral("SELECT b.BillDate AS \"日期\", a.BillNo AS \"电脑单号\", a.SItemCode AS \"项目编号\",\n"
                           "  a.SItemName AS \"项目名称\", a.TimePrice AS \"工时费\", a.discount AS \"折扣\",\n"
                           "  a.TimeAmount AS \"金额\", a.PayType AS \"付款方式\", a.Remark AS \"说明\"\n"
                           "FROM t_ReceptionDlt a JOIN t_ReceptionMst b ON a.BillNo = b.BillNo\n"
                           "WHERE 1 = 1 :qqVIN\nORDER BY b.BillDate, a.BillNo, a.ItemIndex"),
            QStringLiteral("qqVIN"), QStringLiteral("车牌号"), QStringLiteral("AND {CODEKEY(b.VIN)} = {CODEKEY(:VIN)}"),
            {QStringLiteral("金额")});
}

// Built like the service report but on the material lines, with the quantity totalled beside the
// amount.
void materialLinesOfVehicle(TQZQueryControl &rule)
{
    sqlRule(rule,
            QStringLiteral("SELECT b.BillDate AS \"日期\", a.BillNo AS \"电脑单号\", a.ItemCode AS \"材料编号\",\n"
                           "  a.ItemName AS \"材料名称\", a.Model AS \"规格\", a.Qty AS \"数量\", a.UnitCode AS \"单位\",\n"
                           "  a.Price AS \"价格\", a.discount AS \"折扣\", a.Amount AS \"金额\", a.PayType AS \"付款方式\"\n"
                           "FROM t_ReceptionDlt2 a JOIN t_ReceptionMst b ON a.BillNo = b.BillNo\n"
                           "WHERE 1 = 1 :qqVIN\nORDER BY b.BillDate, a.BillNo, a.ItemIndex"),
            QStringLiteral("qqVIN"), QStringLiteral("车牌号"), QStringLiteral("AND {CODEKEY(b.VIN)} = {CODEKEY(:VIN)}"),
            {QStringLiteral("数量"), QStringLiteral("金额")});
}

} // namespace

const QList<ShippedReport> &ShippedReports()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. An entry holds only the address of its function; no rule is filled until a
    // caller runs it.
    static const QList<ShippedReport> reports{
        {QStringLiteral("美容历史工单别"), QStringLiteral("一辆车的历次工单"), QStringLiteral("history-bills.qze"),
         &billsOfVehicle},
        {QStringLiteral("美容历史项目别"), QStringLiteral("一辆车历次工单的美容项目"),
         QStringLiteral("history-services.qze"), &serviceLinesOfVehicle},
        {QStringLiteral("美容历史材料别"), QStringLiteral("一辆车历次工单的材料"),
         QStringLiteral("history-materials.qze"), &materialLinesOfVehicle},
        {QStringLiteral("美容历史单位别"), QStringLiteral("一个客户的历次工单"), QStringLiteral("history-customer.qze"),
         &billsOfCustomer},
    };
    return reports;
}

} // namespace qz
