/*
 * Turns the entries of a search page into an SQL condition with "?" placeholders and the list of
 * values to bind to them. A table built once describes the fields of each page; appendPage() walks
 * those fields, finds the user's entry by the field's label and picks the clause by the field's
 * kind. ConditionBuilder collects the clauses and values, which must stay in the same order
 * because the placeholders are positional. Page names are resolved through findPageName(), so its
 * list and the keys of the table have to agree.
 */
#include "app/shell/FindCondition.h"

#include "platform/Dialect.h"
#include "platform/Money.h"

#include <QMap>

namespace qz {

namespace {

using K = FindFieldKind;

// Leaves the kind at FindField's default; the name fields below change it afterwards. The lookup
// is carried along for users of the field table and plays no part in building the SQL here.
FindField text(const QString &label, const QString &column, const QString &lookup = {},
               FindOps ops = FindOps::All)
{
    FindField f;
    f.label = label;
    f.column = column;
    f.lookup = lookup;
    f.ops = ops;
    return f;
}

// The message is read only for the two range kinds, as the warning for bounds given the wrong way
// round. Other kinds can leave it out.
FindField ofKind(K kind, const QString &label, const QString &column, const QString &message = {})
{
    FindField f;
    f.kind = kind;
    f.label = label;
    f.column = column;
    f.message = message;
    return f;
}

// Sets no column, because each choice brings its own finished SQL clauses.
FindField choice(const QString &label, QList<FindChoice> choices)
{
    FindField f;
    f.kind = K::Choice;
    f.label = label;
    f.choices = std::move(choices);
    return f;
}

// The values offered come either from a fixed list or from a query; the calls below give one of
// the two. EqualOnly agrees with appendPage(), which compares a list field by equality whatever
// operator the entry carries.
FindField list(const QString &label, const QString &column, const QStringList &values, const QString &query = {})
{
    FindField f;
    f.kind = K::List;
    f.label = label;
    f.column = column;
    f.ops = FindOps::EqualOnly;
    f.listValues = values;
    f.listQuery = query;
    return f;
}

const QString kMileageMessage = QStringLiteral("里程数条件输入错误。左边数应小于等于右边数");

// Within a page the label is the key under which appendPage() finds the entry, so labels must be
// unique there, and renaming one means renaming it where the input is filled as well. The columns
// go into the SQL as written and must exist in the table the page searches.
QMap<QString, QList<FindField>> buildPages()
{
    QMap<QString, QList<FindField>> p;
    // Money compared in SQL is rounded to its four decimals first (SQLite
    // would see a bill paid in parts as a fraction of a cent unpaid).
    const QString outstanding = Dialect::money(QStringLiteral("totalAmount - Received - DecAmount"));
    // Used by the IN and Out pages. A bill of 100 with 60 paid gives 40 and counts as open; with
    // 100 paid it gives 0.
    const QString unpaid = Dialect::money(QStringLiteral("TotalAmount - Payed"));
    // The 已收款 and 挂账 choices look at the balance and not at IsSettle: 500 less 450 received and 50
    // deducted leaves 0, which is 已收款. 全部 has no clauses and so filters nothing. VIN is listed
    // twice with different operators, and when both fields are filled both conditions apply.
    p[QStringLiteral("Reception")] = {
        text(QStringLiteral("单号"), QStringLiteral("BillNo")),
        text(QStringLiteral("单号2"), QStringLiteral("ReBillNo")),
        text(QStringLiteral("车牌号码"), QStringLiteral("VIN"), QStringLiteral("VIN")),
        text(QStringLiteral("车主编号"), QStringLiteral("CCode"), QStringLiteral("CCode")),
        text(QStringLiteral("车主名称"), QStringLiteral("CName")),
        text(QStringLiteral("车牌前导"), QStringLiteral("VIN"), QStringLiteral("VIN"), FindOps::PrefixContains),
        text(QStringLiteral("普通电话"), QStringLiteral("Tel")),
        text(QStringLiteral("送修人"), QStringLiteral("linkMen")),
        text(QStringLiteral("主修"), QStringLiteral("MainWorker"), QStringLiteral("MainWorker")),
        text(QStringLiteral("接单"), QStringLiteral("Receiver"), QStringLiteral("Receiver")),
        text(QStringLiteral("手机"), QStringLiteral("HTel")),
        text(QStringLiteral("车架"), QStringLiteral("MarkNo")),
        text(QStringLiteral("引擎"), QStringLiteral("EngineNo")),
        ofKind(K::VoucherNo, QStringLiteral("凭证号"), QStringLiteral("BNo")),
        ofKind(K::DateRange, QStringLiteral("进厂日期"), QStringLiteral("InTime")),
        choice(QStringLiteral("结算"),
               {{QStringLiteral("未结算"), {QStringLiteral("(IsSettle = 0 OR IsSettle IS NULL)")}, {}},
                {QStringLiteral("已收款"), {outstanding + QStringLiteral(" <= 0")}, {}},
                {QStringLiteral("挂账"), {outstanding + QStringLiteral(" > 0")}, {}},
                {QStringLiteral("全部"), {}, {}}}),
        ofKind(K::ReceiptDate, QStringLiteral("收款日期"), QStringLiteral("ReceivTime")),
        text(QStringLiteral("车型"), QStringLiteral("Model"), QStringLiteral("Model")),
        text(QStringLiteral("年份"), QStringLiteral("YearQty"), QStringLiteral("YearQty")),
        ofKind(K::Range, QStringLiteral("工时费"), QStringLiteral("TimesAmount"),
               QStringLiteral("工时费条件输入错误。左边数应小于等于右边数")),
        ofKind(K::Range, QStringLiteral("产品费"), QStringLiteral("PartsAmount"),
               QStringLiteral("材料费条件输入错误。左边数应小于等于右边数")),
        ofKind(K::MileageRange, QStringLiteral("里程"), QStringLiteral("Mileage"), kMileageMessage),
        ofKind(K::Range, QStringLiteral("合计"), QStringLiteral("TotalAmount"),
               QStringLiteral("合计费条件输入错误。左边数应小于等于右边数")),
        text(QStringLiteral("服务类型"), QStringLiteral("Fwtype")),
    };
    p[QStringLiteral("Vehicle")] = {
        text(QStringLiteral("车型"), QStringLiteral("Model"), QStringLiteral("Model")),
        text(QStringLiteral("年份"), QStringLiteral("YearQty"), QStringLiteral("YearQty")),
        text(QStringLiteral("车牌号码"), QStringLiteral("VIN"), QStringLiteral("VIN")),
        text(QStringLiteral("客户编号"), QStringLiteral("CCode")),
        text(QStringLiteral("客户名称"), QStringLiteral("CName")),
        text(QStringLiteral("车牌前导"), QStringLiteral("VIN"), QStringLiteral("VIN"), FindOps::PrefixContains),
        text(QStringLiteral("普通电话"), QStringLiteral("Tel")),
        text(QStringLiteral("送修人"), QStringLiteral("linkMen")),
        text(QStringLiteral("手机"), QStringLiteral("HTel")),
        text(QStringLiteral("车架"), QStringLiteral("MarkNo")),
        text(QStringLiteral("引擎"), QStringLiteral("EngineNo")),
        ofKind(K::MileageRange, QStringLiteral("里程"), QStringLiteral("Mileage"), kMileageMessage),
    };
    // The clauses of one choice are joined with "and", so here 已付 comes down to a balance of
    // exactly 0 and 未付 to one above 0.
    p[QStringLiteral("IN")] = {
        text(QStringLiteral("单号"), QStringLiteral("BillNo")),
        text(QStringLiteral("凭证号"), QStringLiteral("ReBillNo")),
        text(QStringLiteral("备注"), QStringLiteral("Remark")),
        ofKind(K::DateRange, QStringLiteral("日期"), QStringLiteral("BillDate")),
        text(QStringLiteral("供应商"), QStringLiteral("Scode"), QStringLiteral("SCode")),
        choice(QStringLiteral("付款"),
               {{QStringLiteral("已付"),
                 {unpaid + QStringLiteral(" <= 0"), unpaid + QStringLiteral(" = 0")}, {}},
                {QStringLiteral("未付"),
                 {unpaid + QStringLiteral(" > 0"), unpaid + QStringLiteral(" <> 0")}, {}},
                {QStringLiteral("两者"), {}, {}}}),
    };
    p[QStringLiteral("Out")] = {
        text(QStringLiteral("单号"), QStringLiteral("BillNo")),
        text(QStringLiteral("凭证号"), QStringLiteral("ReBillNo")),
        ofKind(K::DateRange, QStringLiteral("日期"), QStringLiteral("BillDate")),
        text(QStringLiteral("客户"), QStringLiteral("Ccode"), QStringLiteral("CCode")),
        choice(QStringLiteral("收款"), {{QStringLiteral("已收"), {unpaid + QStringLiteral(" = 0")}, {}},
                                       {QStringLiteral("未收"), {unpaid + QStringLiteral(" <> 0")}, {}},
                                       {QStringLiteral("全部"), {}, {}}}),
    };
    // The last list of a choice holds the values for the "?" in its clauses, one for each
    // placeholder and in the same order.
    p[QStringLiteral("DayAccount")] = {
        text(QStringLiteral("经手人"), QStringLiteral("Charger")),
        text(QStringLiteral("摘要"), QStringLiteral("Remark")),
        choice(QStringLiteral("收/支"),
               {{QStringLiteral("全部"), {}, {}},
                {QStringLiteral("收入"), {QStringLiteral("JD = ?")}, {QStringLiteral("收入")}},
                {QStringLiteral("支出"), {QStringLiteral("JD = ?")}, {QStringLiteral("支出")}}}),
        text(QStringLiteral("收支类别"), QStringLiteral("BillType")),
        ofKind(K::DateRange, QStringLiteral("日期"), QStringLiteral("BillDate")),
    };
    // Starts as a text field and is switched to the Name kind, which also searches the columns PY,
    // WB and WBH. A page may use such a field only if its table has those columns.
    FindField stockName = text(QStringLiteral("配件名称"), QStringLiteral("ItemName"));
    stockName.kind = K::Name;
    p[QStringLiteral("Stock")] = {
        text(QStringLiteral("配件编号"), QStringLiteral("ItemCode")),
        stockName,
        text(QStringLiteral("车型"), QStringLiteral("Model")),
        text(QStringLiteral("货位"), QStringLiteral("location")),
        text(QStringLiteral("店号"), QStringLiteral("ShopNo")),
        text(QStringLiteral("仓库编码"), QStringLiteral("StorageNo")),
    };
    // The column given for 持卡人 is not read: the Holder kind always searches CName and CCode
    // together.
    p[QStringLiteral("Card")] = {
        text(QStringLiteral("会员卡号"), QStringLiteral("CardNo")),
        ofKind(K::Holder, QStringLiteral("持卡人"), QStringLiteral("CName")),
        list(QStringLiteral("会员类型"), QStringLiteral("CardType"), {}, QStringLiteral("SELECT CardType FROM t_Cardtype")),
        ofKind(K::DateRange, QStringLiteral("日期"), QStringLiteral("BillDate")),
    };
    // The card types' own columns (the card type list's 查询).
    p[QStringLiteral("CardType")] = {
        text(QStringLiteral("卡类型"), QStringLiteral("CardType")),
        ofKind(K::Range, QStringLiteral("预放金额"), QStringLiteral("Amount"),
               QStringLiteral("预放金额条件输入错误。左边数应小于等于右边数")),
        text(QStringLiteral("说明"), QStringLiteral("Remark")),
    };
    // Recharges and points bills: the columns their own tables have.
    p[QStringLiteral("CardAdd")] = {
        text(QStringLiteral("会员卡号"), QStringLiteral("CardNo")),
        text(QStringLiteral("持卡人"), QStringLiteral("CName")),
        list(QStringLiteral("卡类型"), QStringLiteral("CardType"), {}, QStringLiteral("SELECT CardType FROM t_Cardtype")),
        ofKind(K::DateRange, QStringLiteral("日期"), QStringLiteral("BillDate")),
        text(QStringLiteral("备注"), QStringLiteral("Remark")),
    };
    // 持卡人 is a plain text field on this page, so it searches CName alone, unlike the Holder field
    // of the Card page.
    p[QStringLiteral("CardZs")] = {
        text(QStringLiteral("会员卡号"), QStringLiteral("CardNo")),
        text(QStringLiteral("持卡人"), QStringLiteral("CName")),
        list(QStringLiteral("卡类型"), QStringLiteral("CardType"), {}, QStringLiteral("SELECT CardType FROM t_Cardtype")),
        ofKind(K::DateRange, QStringLiteral("日期"), QStringLiteral("BillDate")),
        text(QStringLiteral("赠送项目"), QStringLiteral("SItemCode")),
        text(QStringLiteral("赠送类型"), QStringLiteral("ZsType")),
    };
    // The list values are fixed here instead of queried, and they must equal the texts stored in
    // CheckType, apart from letter case.
    p[QStringLiteral("Check")] = {
        list(QStringLiteral("类型"), QStringLiteral("CheckType"), {QStringLiteral("年审"), QStringLiteral("季审")}),
        text(QStringLiteral("客户编号"), QStringLiteral("CCode")),
        text(QStringLiteral("客户名称"), QStringLiteral("CName")),
        text(QStringLiteral("车牌号"), QStringLiteral("Vin")),
    };
    // 车主名称 filters the code column, so the entry's value has to be the customer's code.
    p[QStringLiteral("OutStk")] = {
        text(QStringLiteral("单号"), QStringLiteral("BillNo")),
        text(QStringLiteral("维修单号"), QStringLiteral("ReBillNo")),
        ofKind(K::DateRange, QStringLiteral("日期"), QStringLiteral("BillDate")),
        text(QStringLiteral("车主名称"), QStringLiteral("Ccode"), QStringLiteral("CCode")),
        text(QStringLiteral("班组"), QStringLiteral("Class")),
    };
    p[QStringLiteral("ServiceItem")] = {
        text(QStringLiteral("项目编号"), QStringLiteral("SItemCode")),
        text(QStringLiteral("项目名称"), QStringLiteral("SItemName")),
    };
    p[QStringLiteral("Client")] = {
        text(QStringLiteral("客户编号"), QStringLiteral("CCode")),
        text(QStringLiteral("客户名称"), QStringLiteral("CName")),
        text(QStringLiteral("联系人"), QStringLiteral("Linkmen")),
        list(QStringLiteral("客户类型"), QStringLiteral("ClientType"), {}, QStringLiteral("SELECT ClientType FROM t_ClientType")),
    };
    p[QStringLiteral("Supplier")] = {
        text(QStringLiteral("供应商编号"), QStringLiteral("SCode")),
        text(QStringLiteral("供应商名称"), QStringLiteral("SName")),
        text(QStringLiteral("联系人"), QStringLiteral("Linkmen")),
        list(QStringLiteral("供应商类别"), QStringLiteral("SupplierType"), {},
             QStringLiteral("SELECT SupplierType FROM t_SupplierType")),
    };
    // Only the English name gets the Name kind on the Material page; 配件名称 there stays a plain
    // comparison with ItemName.
    FindField englishName = text(QStringLiteral("英文名称"), QStringLiteral("EItemName"));
    englishName.kind = K::Name;
    p[QStringLiteral("Material")] = {
        text(QStringLiteral("配件编码"), QStringLiteral("ItemCode")),
        text(QStringLiteral("配件名称"), QStringLiteral("ItemName")),
        englishName,
        text(QStringLiteral("车型"), QStringLiteral("Model")),
        text(QStringLiteral("货位"), QStringLiteral("Location")),
    };
    p[QStringLiteral("Mcheck")] = {
        text(QStringLiteral("单号"), QStringLiteral("BillNo")),
        text(QStringLiteral("说明"), QStringLiteral("Remark")),
    };
    p[QStringLiteral("ToolStk")] = {
        text(QStringLiteral("工具编号"), QStringLiteral("Tcode")),
        text(QStringLiteral("工具名称"), QStringLiteral("TName")),
    };
    return p;
}

// Built on the first call and kept for the rest of the run, which is why findPageFields() can hand
// out references into it.
const QMap<QString, QList<FindField>> &pages()
{
    static const QMap<QString, QList<FindField>> p = buildPages();
    return p;
}

// Collects the clauses of one page and their values.
class ConditionBuilder {
public:
    explicit ConditionBuilder(const Dialect &d) : m_d(d) {}

    // Clause and values go in together so that the n-th "?" of the joined text always meets the
    // n-th value. The elements of the list are appended one by one, not as a nested list.
    void add(const QString &clause, const QVariantList &values = {})
    {
        m_clauses << clause;
        m_values << values;
    }

    // One text comparison of a column with the operator's pattern.
    QString compare(const QString &column, FindOperator op, const QString &v, QVariantList &values) const
    {
        // Adds exactly one value for the one "?" in the text it returns. Callers can therefore run
        // several comparisons over the same list and keep placeholders and values matched.
        switch (op) {
        case FindOperator::Equal:
            values << v;
            return m_d.equalsNoCase(column, QStringLiteral("?"));
        case FindOperator::Prefix:
            values << Dialect::prefixPattern(v);
            break;
        case FindOperator::Suffix:
            // The typed text is escaped before the wildcard is put in front; the other way round
            // the wildcard itself would be escaped. "88" becomes "%88".
            values << QLatin1Char('%') + Dialect::escapeLike(v);
            break;
        case FindOperator::Contains:
            values << Dialect::containsPattern(v);
            break;
        }
        return m_d.likeNoCase(column, QStringLiteral("?"));
    }

    // Has two forms: with no clause the text is a bare "1" without the keyword, otherwise it
    // starts with " Where ". Whoever puts it into a statement must be ready for both.
    QueryCondition result() const
    {
        if (m_clauses.isEmpty())
            return {QStringLiteral("1"), {}};
        // Clauses are joined with "and", so one that contains "or" has to bring its own
        // parentheses.
        return {QStringLiteral(" Where ") + m_clauses.join(QStringLiteral(" and ")), m_values};
    }

private:
    const Dialect &m_d;
    QStringList m_clauses;
    QVariantList m_values;
};

// Text that does not parse throws FindInputError, which ends buildFindCondition() without a
// result. Surrounding blanks are accepted, but the message quotes the text as typed.
Money numberOf(const QString &text)
{
    const auto m = Money::parse(text.trimmed());
    if (!m)
        throw FindInputError(QStringLiteral("'%1' 不是有效的数值").arg(text));
    return *m;
}

// A day's start as date-time text: both engines compare it with their
// date-time columns without a time-zone shift.
QString dayStart(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace

// Holds the canonical spellings, and its order is the order in which several pages are combined. A
// page added to buildPages() but not here could not be found, since findPageName() would return an
// empty name for it.
QStringList findPageNames()
{
    return {QStringLiteral("Reception"), QStringLiteral("Vehicle"),  QStringLiteral("IN"),
            QStringLiteral("Out"),       QStringLiteral("DayAccount"), QStringLiteral("Stock"),
            QStringLiteral("Card"),      QStringLiteral("Check"),    QStringLiteral("OutStk"),
            QStringLiteral("ServiceItem"), QStringLiteral("Client"), QStringLiteral("Supplier"),
            QStringLiteral("Material"),  QStringLiteral("Mcheck"),   QStringLiteral("ToolStk"),
            QStringLiteral("CardType"),  QStringLiteral("CardAdd"),  QStringLiteral("CardZs")};
}

// Ignores letter case and surrounding blanks: " out " gives "Out". An unknown name gives an empty
// string.
QString findPageName(const QString &name)
{
    for (const QString &p : findPageNames())
        if (p.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return p;
    return {};
}

const QList<FindField> &findPageFields(const QString &page)
{
    // Static, so that the reference returned for an unknown page stays valid after the call.
    static const QList<FindField> none;
    auto it = pages().find(findPageName(page));
    return it == pages().end() ? none : *it;
}

// findOperatorOf() compares these captions letter for letter, so a caption changed here must be
// changed there too, or it would silently be taken for Equal.
QStringList findOperatorCaptions(FindOps ops)
{
    switch (ops) {
    case FindOps::PrefixContains:
        return {QStringLiteral("前字符为"), QStringLiteral("包含于")};
    case FindOps::EqualOnly:
        return {QStringLiteral("等于")};
    case FindOps::All:
        break;
    }
    return {QStringLiteral("等于"), QStringLiteral("前字符为"), QStringLiteral("后字符为"), QStringLiteral("包含于")};
}

FindOperator findOperatorOf(const QString &caption)
{
    if (caption == QStringLiteral("前字符为"))
        return FindOperator::Prefix;
    if (caption == QStringLiteral("后字符为"))
        return FindOperator::Suffix;
    if (caption == QStringLiteral("包含于"))
        return FindOperator::Contains;
    // Covers 等于 as well as an empty or unknown caption. The operators a field offers are not
    // consulted here, so a field without 等于 is also compared by equality when its entry has no
    // operator.
    return FindOperator::Equal;
}

namespace {

void appendPage(ConditionBuilder &b, const QString &page, const FindInput &input, QStringList *warnings)
{
    // The table's field order decides the clause order, not the order in which the user filled the
    // entries. An entry left empty or unchecked adds nothing.
    for (const FindField &f : findPageFields(page)) {
        const FindEntry e = input.value(f.label);
        const FindOperator op = findOperatorOf(e.op);
        QVariantList values;
        switch (f.kind) {
        case K::Text:
        case K::List:
            if (!e.value.isEmpty()) {
                const QString c = b.compare(f.column, f.kind == K::List ? FindOperator::Equal : op, e.value, values);
                b.add(c, values);
            }
            break;
        case K::Name:
            if (!e.value.isEmpty()) {
                // One typed value is searched in four columns, so it is bound four times, once per
                // comparison. The parentheses keep the "or" from reaching into the neighbouring
                // clauses.
                QStringList parts;
                for (const QString &col : {f.column, QStringLiteral("PY"), QStringLiteral("WB"), QStringLiteral("WBH")})
                    parts << b.compare(col, op, e.value, values);
                b.add(QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')'), values);
            }
            break;
        case K::Holder:
            if (!e.value.isEmpty()) {
                // Either the name or the code may match, with the same operator, and the value is
                // bound once for each.
                const QString name = b.compare(QStringLiteral("CName"), op, e.value, values);
                const QString code = b.compare(QStringLiteral("CCode"), op, e.value, values);
                b.add(QLatin1Char('(') + name + QStringLiteral(" or ") + code + QLatin1Char(')'), values);
            }
            break;
        case K::VoucherNo:
            if (!e.value.isEmpty()) {
                // Voucher numbers stand in the table t_ReceptionDlt3. Going through BillNo in a
                // subquery returns a bill once even when several of its rows there match.
                const QString c = b.compare(f.column, op, e.value, values);
                b.add(QStringLiteral("BillNo in (Select BillNo from t_ReceptionDlt3 where ") + c + QLatin1Char(')'),
                      values);
            }
            break;
        case K::Range:
        case K::MileageRange:
            // A range counts only when both ends are filled; with just one of them the field
            // filters nothing.
            if (!e.value.isEmpty() && !e.value2.isEmpty()) {
                const Money a = numberOf(e.value);
                const Money z = numberOf(e.value2);
                // Reversed bounds only give a warning and the clauses are still added: 500 to 100
                // asks for values of at least 500 and at most 100, which no row meets. The caller
                // decides whether to go on, and a caller that passes no list gets no warning.
                if (z < a && warnings)
                    *warnings << f.message;
                // Typed as a number, so the bound also compares with a
                // column of whole numbers (PostgreSQL would read the bound
                // as an integer and refuse its decimals).
                b.add(Dialect::money(f.column) + QStringLiteral(" >= CAST(? AS NUMERIC(19,4))"), {QVariant::fromValue(a)});
                b.add(Dialect::money(f.column) + QStringLiteral(" <= CAST(? AS NUMERIC(19,4))"), {QVariant::fromValue(z)});
                // Mileage is not converted between units, so the range is limited to rows recorded
                // in the chosen one. Any unit other than 英里 is taken as 公里.
                if (f.kind == K::MileageRange)
                    b.add(QStringLiteral("MileageUnit = ?"),
                          {e.unit == QStringLiteral("英里") ? QStringLiteral("英里") : QStringLiteral("公里")});
            }
            break;
        // From 2011-05-01 to 2011-05-03 becomes >= "2011-05-01 00:00:00" and < "2011-05-04
        // 00:00:00". A row of 23:59 on the last day is therefore found, and one of midnight after
        // it is not.
        case K::DateRange:
            // Whole days: from the first day's start to the end of the last.
            if (e.checked)
                b.add(f.column + QStringLiteral(" >= ? and ") + f.column + QStringLiteral(" < ?"),
                      {dayStart(e.from), dayStart(e.to.addDays(1))});
            break;
        // Both bounds stand in one subquery so that a single receipt has to meet them. With two
        // subqueries, a bill with one receipt before the period and one after it would match as
        // well. The field's own column is not read; the name is part of the SQL text.
        case K::ReceiptDate:
            if (e.checked)
                b.add(QStringLiteral("BillNo in (Select BillNo from t_ReceptionDlt3 where ReceivTime >= ? and "
                                     "ReceivTime < ?)"),
                      {dayStart(e.from), dayStart(e.to.addDays(1))});
            break;
        case K::Choice:
            // The entry's value is the caption of the chosen item. A choice without clauses, such
            // as 全部, and a caption that matches none both leave the condition unchanged.
            for (const FindChoice &c : f.choices)
                if (c.caption == e.value && !c.clauses.isEmpty())
                    b.add(c.clauses.join(QStringLiteral(" and ")), c.values);
            break;
        }
    }
}

} // namespace

// Warnings are appended to the caller's list, which is not cleared first, and the pointer may be
// null. A page name that is not known has no fields and so yields the unfiltered form "1".
QueryCondition buildFindCondition(const QString &page, const FindInput &input, const Dialect &dialect,
                                  QStringList *warnings)
{
    ConditionBuilder b(dialect);
    appendPage(b, page, input, warnings);
    return b.result();
}

// Combines the entries of several pages into one condition, where a row has to satisfy all of
// them.
QueryCondition buildFindCondition(const QHash<QString, FindInput> &pages, const Dialect &dialect,
                                  QStringList *warnings)
{
    ConditionBuilder b(dialect);
    // The outer loop follows the fixed page order because a QHash has no dependable one, so the
    // same input gives its pages in the same order. Keys are matched without regard to case, and
    // unknown keys are passed over. The parameter hides the function pages() here; the table is
    // reached through appendPage().
    for (const QString &page : findPageNames())
        for (auto it = pages.begin(); it != pages.end(); ++it)
            if (findPageName(it.key()) == page)
                appendPage(b, page, it.value(), warnings);
    return b.result();
}

} // namespace qz
