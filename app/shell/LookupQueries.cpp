/*
 * Turns a field name into the SELECT text that fills a lookup list. Data fields, plain edits and
 * staff pickers each have a function of their own, so one name can lead to different tables
 * depending on which is asked. Names are normalised by one shared helper, and an unknown name
 * yields an empty string. Nothing is executed here; the finished text can be passed to
 * lookupShowsTitles, which decides on the title row from the wording alone.
 */
#include "app/shell/LookupQueries.h"

#include <QHash>

namespace qz {

namespace {

// Table keys must be written in lower case without outer blanks, or no name can match them: " VIN
// " becomes "vin".
QString key(const QString &name)
{
    return name.trimmed().toLower();
}

// Shared by five data fields and by staffLookupQuery, so a changed column shows in all of them.
const QString kStaff = QStringLiteral("Select Mainworker as \"员工姓名\", Sex as \"性别\", Tel as \"电话\" from t_MainWorker ");
const QString kServiceItems =
    QStringLiteral("Select SItemName as \"项目名称\", SItemCode as \"项目编号\", TimeAmount as \"工时费\" From tServiceItem ");

} // namespace

// Only billtype looks at the data set name. The businessno text already has its own Where, so a
// further condition would have to be joined with And.
QString fieldLookupQuery(const QString &fieldName, const QString &dataSetName)
{
    static const QHash<QString, QString> queries = {
        {QStringLiteral("cardtype"), QStringLiteral("Select CardType as \"卡类型\" from t_Cardtype ")},
        {QStringLiteral("vin"),
         QStringLiteral("Select VIN as \"车号\", Model as \"车型\", Driver as \"司机\", Remark as \"备注\" from tVehicle ")},
        {QStringLiteral("ccode"), QStringLiteral("Select CCode as \"客户编号\", CName as \"客户名称\" from t_Client ")},
        {QStringLiteral("scode"), QStringLiteral("Select SCode from t_inMst ")},
        {QStringLiteral("model"), QStringLiteral("Select Model as \"车型\", Remark as \"备注\" from t_Model ")},
        {QStringLiteral("mainworker"), QStringLiteral("Select Mainworker, Remark from t_MainWorker ")},
        {QStringLiteral("charger"), kStaff},
        {QStringLiteral("checker"), kStaff},
        {QStringLiteral("biller"), kStaff},
        {QStringLiteral("settler"), kStaff},
        {QStringLiteral("receiver"), kStaff},
        {QStringLiteral("sitemcode"), kServiceItems},
        {QStringLiteral("itemcode"), QStringLiteral("Select ItemCode as \"材料编号\", Itemname as \"材料名称\", Qty as "
                                                    "\"数量\", price as \"销售价\" from t_stock ")},
        {QStringLiteral("itemname"), QStringLiteral("Select Itemname as \"材料名称\", ItemCode as \"材料编号\", Qty as "
                                                    "\"数量\", price as \"销售价\" from t_stock ")},
        {QStringLiteral("businessno"), QStringLiteral("Select BillNo as \"单号\", SCode as \"进货单位\", TotalAmount as "
                                                      "\"金额\" from t_inMst where BNo='' or BNo is Null")},
        {QStringLiteral("cardno"), QStringLiteral("Select distinct CardNo from t_Card ")},
        {QStringLiteral("clienttype"), QStringLiteral("Select ClientType as \"客户类型\" from t_ClientType ")},
        {QStringLiteral("suppliertype"), QStringLiteral("Select SupplierType as \"供应商类型\" from t_SupplierType ")},
        {QStringLiteral("misinfo"), QStringLiteral("Select MisInfo as \"送修原因\" from t_MisInfo ")},
        {QStringLiteral("servicetype"), QStringLiteral("Select ServiceType as \"项目分类\" from tServiceType ")},
        {QStringLiteral("workertype"), QStringLiteral("Select WorkerType as \"员工类型\", Remark as \"备注\" from tWorkerType ")},
        {QStringLiteral("clientevent"), QStringLiteral("Select distinct ClientEvent from t_ReceptionMst")},
    };
    const QString k = key(fieldName);
    // Kept out of the table because the answer depends on the data set, whose name is compared
    // exactly: "qrymain" gets no list.
    if (k == QLatin1String("billtype"))
        return dataSetName == QLatin1String("QryMain") ? QStringLiteral("Select distinct BillType from t_DayAccount")
                                                       : QString();
    return queries.value(k);
}

// Independent of the data-field table: vin reads t_VINPre here but tVehicle there. Only sitemcode
// has aliases here, so it alone gets a title row.
QString editLookupQuery(const QString &fieldName)
{
    static const QHash<QString, QString> queries = {
        {QStringLiteral("vin"), QStringLiteral("Select VIN, Remark from t_VINPre ")},
        {QStringLiteral("scode"), QStringLiteral("Select SCode from t_inMst ")},
        {QStringLiteral("model"), QStringLiteral("Select Model, Remark from t_Model ")},
        {QStringLiteral("mainworker"), QStringLiteral("Select Mainworker, Remark from t_MainWorker ")},
        {QStringLiteral("receiver"), QStringLiteral("Select Receiver, Remark from t_Receiver ")},
        {QStringLiteral("servicetype"), QStringLiteral("Select ServiceType from tServiceType ")},
        {QStringLiteral("sitemcode"), kServiceItems},
        {QStringLiteral("itemcode"), QStringLiteral("Select distinct ItemCode, Itemname from t_Receptiondlt2 ")},
        {QStringLiteral("itemname"), QStringLiteral("Select distinct Itemname, ItemCode from t_Receptiondlt2 ")},
        {QStringLiteral("ccode"), QStringLiteral("Select distinct CCode from t_ReceptionMst")},
        {QStringLiteral("settler"), QStringLiteral("Select distinct Settler from t_ReceptionMst")},
        {QStringLiteral("yearqty"), QStringLiteral("Select distinct YearQty from t_ReceptionMst")},
    };
    return queries.value(key(fieldName));
}

// The kind scode means staff here, whereas both functions above read SCode from t_inMst for it.
QString staffLookupQuery(const QString &kind)
{
    const QString k = key(kind);
    if (k == QLatin1String("scode"))
        return QStringLiteral("Select MainWorker as \"领料人\", Sex as \"性别\", Tel as \"电话\" from t_MainWorker ");
    if (k == QLatin1String("mainworker"))
        return kStaff;
    return {};
}

bool lookupShowsTitles(const QString &query)
{
    // A plain text search, so one alias is enough, and it needs a blank on both sides. "Select
    // CardType as ..." matches at 15 and gives true; without a match, or for an empty query,
    // indexOf returns -1 and the result is false.
    return query.indexOf(QStringLiteral(" as "), 1, Qt::CaseInsensitive) > 0;
}

} // namespace qz
