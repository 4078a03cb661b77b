/*
 * Builds the SQL and bound values for the customer, vehicle and model pickers and for a plate's
 * bill history, and leaves running them to the caller. The searches collect conditions and values
 * side by side, then join them into one statement. The history heads carry a computed open amount,
 * which historyColour turns into a colour. The pick rules say which fields of a chosen row are
 * copied.
 */
#include "app/customers/CustomerQueries.h"

#include "platform/Dialect.h"
#include "platform/Money.h"

namespace qz {

namespace {

// "Contains" on each filled box, joined by AND.
void addContains(QStringList &conditions, QVariantList &values, const QString &column, const QString &typed,
                 const Dialect &d)
{
    // An empty box adds neither a condition nor a value. The two lists must grow together, because
    // placeholders are matched to values by position.
    if (typed.isEmpty())
        return;
    conditions << d.likeNoCase(column, QStringLiteral("?"));
    values << Dialect::containsPattern(typed);
}

// With no conditions the select stays without a WHERE and lists the whole table.
BoundStatement withConditions(const QString &select, const QStringList &conditions, const QVariantList &values)
{
    BoundStatement out{select, values};
    if (!conditions.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return out;
}

} // namespace

// A mode other than 1 or 2 drops the text, so the picker opens unfiltered.
VehicleFilter VehicleFilter::forMode(const QString &text, int mode)
{
    VehicleFilter f;
    if (mode == 1)
        f.vin = text;
    else if (mode == 2)
        f.code = text;
    return f;
}

BoundStatement clientSearch(const QString &code, const QString &name, const QString &linker, const Dialect &d)
{
    QStringList conditions;
    QVariantList values;
    addContains(conditions, values, QStringLiteral("CCode"), code, d);
    addContains(conditions, values, QStringLiteral("CName"), name, d);
    addContains(conditions, values, QStringLiteral("LinkMen"), linker, d);
    return withConditions(QStringLiteral("SELECT * FROM t_Client"), conditions, values);
}

BoundStatement vehicleSearch(const VehicleFilter &f, const Dialect &d)
{
    QStringList conditions;
    QVariantList values;
    addContains(conditions, values, QStringLiteral("VIN"), f.vin, d);
    addContains(conditions, values, QStringLiteral("MarkNo"), f.markNo, d);
    // Added by hand because addContains would match part of a number; the comparison is a plain
    // equals, so the database's own rules decide about case.
    if (!f.engineNo.isEmpty()) {
        conditions << QStringLiteral("EngineNo = ?");
        values << f.engineNo;
    }
    addContains(conditions, values, QStringLiteral("CCode"), f.code, d);
    addContains(conditions, values, QStringLiteral("CName"), f.name, d);
    addContains(conditions, values, QStringLiteral("LinkMen"), f.linker, d);
    return withConditions(QStringLiteral("SELECT * FROM tVehicle"), conditions, values);
}

BoundStatement modelSearch(const QString &text, const Dialect &d)
{
    if (text.isEmpty())
        return {QStringLiteral("SELECT * FROM t_Model"), {}};
    const QString contains = Dialect::containsPattern(text);
    const QString prefix = Dialect::prefixPattern(text);
    const QString p = QStringLiteral("?");
    // The brackets keep the ORs together should a condition be added after them. The values follow
    // the order of the placeholders: the contains pattern for Model, then the prefix pattern for
    // PY, WB and WBH.
    return {QStringLiteral("SELECT * FROM t_Model WHERE (%1 OR %2 OR %3 OR %4)")
                .arg(d.likeNoCase(QStringLiteral("Model"), p), d.likeNoCase(QStringLiteral("PY"), p),
                     d.likeNoCase(QStringLiteral("WB"), p), d.likeNoCase(QStringLiteral("WBH"), p)),
            {contains, prefix, prefix, prefix}};
}

PickCopyRule clientPickRule()
{
    return {{QStringLiteral("CCode"), QStringLiteral("CName"), QStringLiteral("LinkMen"), QStringLiteral("Tel"),
             QStringLiteral("HTel"), QStringLiteral("Addr"), QStringLiteral("CardNo"), QStringLiteral("ClientType")},
            {},
            false};
}

// The empty first list names no particular fields, and the second holds the ones left out, so the
// vehicle row's own ID does not reach the caller's record.
PickCopyRule vehiclePickRule()
{
    return {{}, {QStringLiteral("ID"), QStringLiteral("REMARK")}, false};
}

PickCopyRule modelPickRule()
{
    return {{QStringLiteral("Model")}, {}, false};
}

// A bill of 500 with 300 received and 50 deducted gives NoReceiv 150. COALESCE is needed because
// one NULL would make the whole difference NULL. BillNo settles the order of bills with the same
// date.
BoundStatement historyBills(const QString &plate, const Dialect &d)
{
    return {QStringLiteral("SELECT m.*, %1 AS NoReceiv FROM t_ReceptionMst m WHERE %2 ORDER BY m.BillDate DESC, m.BillNo DESC")
                .arg(Dialect::money(QStringLiteral("COALESCE(m.TotalAmount, 0) - COALESCE(m.Received, 0) - "
                                                   "COALESCE(m.DecAmount, 0)")),
                     d.equalsNoCase(QStringLiteral("m.VIN"), QStringLiteral("?"))),
            {plate.trimmed()}};
}

namespace {

// The plate and date stand on the bill head, so lines are joined to it by BillNo, and a line
// without a head does not appear. Within a bill the lines keep their ItemIndex order.
BoundStatement historyLines(const QString &table, const QString &plate, const Dialect &d)
{
    return {QStringLiteral("SELECT a.*, b.BillDate FROM %1 a JOIN t_ReceptionMst b ON a.BillNo = b.BillNo WHERE %2 "
                           "ORDER BY b.BillDate DESC, b.BillNo DESC, a.ItemIndex")
                .arg(table, d.equalsNoCase(QStringLiteral("b.VIN"), QStringLiteral("?"))),
            {plate.trimmed()}};
}

} // namespace

BoundStatement historyServiceLines(const QString &plate, const Dialect &d)
{
    return historyLines(QStringLiteral("t_ReceptionDlt"), plate, d);
}

BoundStatement historyMaterialLines(const QString &plate, const Dialect &d)
{
    return historyLines(QStringLiteral("t_ReceptionDlt2"), plate, d);
}

// An open amount of 150 shows red; a bill paid in full, at 0, or overpaid, at -20, shows blue.
HistoryColour historyColour(const QVariant &noReceiv)
{
    if (noReceiv.isNull())
        return HistoryColour::Blue;
    return Money::fromVariant(noReceiv) > Money() ? HistoryColour::Red : HistoryColour::Blue;
}

} // namespace qz
