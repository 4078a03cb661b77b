/*
 * Loads and saves which workers share the service items of a bill, with their hours and
 * commission. A DispatchSheet keeps the rows per item under a normalised code, together with the
 * order in which items first appeared, and numbered() flattens this into one list. Saving runs in
 * the caller's transaction: it locks the bill, checks the shop, then replaces the stored rows with
 * those whose item is still on the bill.
 */
#include "app/front/DispatchService.h"

#include "app/documents/DocumentError.h"
#include "app/documents/DocumentHead.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSet>

namespace qz {

// Uses the same key as setRowsOf and load, so spellings that codeKey treats alike find the same
// rows. An unknown item gives an empty list.
QList<DispatchRow> DispatchSheet::rowsOf(const QString &itemCode) const
{
    const auto it = m_rows.find(codeKey(itemCode.trimmed()));
    return it == m_rows.end() ? QList<DispatchRow>() : it->second;
}

void DispatchSheet::setRowsOf(const QString &itemCode, const QList<DispatchRow> &rows)
{
    const QString key = codeKey(itemCode.trimmed());
    // An item keeps its first position when its rows are replaced. Setting an empty list keeps the
    // key but adds nothing to numbered().
    if (!m_order.contains(key))
        m_order << key;
    m_rows[key] = rows;
}

QList<DispatchSheet::Numbered> DispatchSheet::numbered() const
{
    QList<Numbered> out;
    // Items on the bill come first in line order, each once, followed by items that have rows but
    // no line. With lines A, B, A and two rows for A, one for B and one for C, the numbers are A 1
    // and 2, B 3, C 4.
    QList<QString> keys;
    for (const Line &l : lines)
        if (const QString k = codeKey(l.itemCode.trimmed()); !keys.contains(k))
            keys << k;
    for (const QString &k : m_order)
        if (!keys.contains(k))
            keys << k;
    for (const QString &k : keys) {
        const auto it = m_rows.find(k);
        if (it == m_rows.end())
            continue;
        // The first matching line supplies the code as written and the name. An item without a
        // line falls back to its key and has no name.
        QString code = k, name;
        for (const Line &l : lines)
            if (codeKey(l.itemCode.trimmed()) == k) {
                code = l.itemCode.trimmed();
                name = l.itemName;
                break;
            }
        for (const DispatchRow &r : it->second)
            out << Numbered{int(out.size()) + 1, code, name, r};
    }
    return out;
}

DispatchService::DispatchService(Database &db, QString shopNo)
    : m_db(db), m_shopNo(shopNo.isNull() ? QStringLiteral("") : std::move(shopNo))
{
}

DispatchSheet DispatchService::load(const QString &billNo)
{
    DispatchSheet sheet;
    const Dialect &d = m_db.dialect();
    SqlQuery head(m_db, QStringLiteral("SELECT BillNo, ShopNo FROM t_ReceptionMst WHERE %1")
                            .arg(d.equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?"))));
    head.exec({billNo.trimmed()});
    // An unknown bill gives a sheet without number, lines or rows, not an error.
    if (!head.next())
        return sheet;
    // The number as stored: the lines carry it.
    sheet.billNo = head.value(0).toString().trimmed();
    sheet.shopNo = head.value(1).toString().trimmed();
    // Ends the head query before further statements run on the same connection.
    head.raw().finish();
    SqlQuery lines(m_db, QStringLiteral("SELECT SItemCode, SItemName FROM t_ReceptionDlt WHERE BillNo = ? ORDER BY ItemIndex, ID"));
    lines.exec({sheet.billNo});
    while (lines.next())
        sheet.lines << DispatchSheet::Line{lines.value(0).toString().trimmed(), lines.value(1).toString()};
    SqlQuery rows(m_db, QStringLiteral("SELECT SItemCode, MainWorker, TimeQty, TimeAmount FROM t_Receptiondltpg "
                                       "WHERE BillNo = ? ORDER BY ItemIndex, ID"));
    // Has the driver hand over numerics as text, so hours and amounts reach Money without passing
    // through a double. It is set before the query is executed.
    rows.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    rows.exec({sheet.billNo});
    while (rows.next()) {
        const QString key = codeKey(rows.value(0).toString().trimmed());
        if (!sheet.m_order.contains(key))
            sheet.m_order << key;
        sheet.m_rows[key] << DispatchRow{rows.value(1).toString().trimmed(), Money::fromVariant(rows.value(2)),
                                         Money::fromVariant(rows.value(3))};
    }
    return sheet;
}

// The caller must roll back when this throws, because a value can be refused after the old rows
// have been deleted.
void DispatchService::save(Transaction &tx, const DispatchSheet &sheet)
{
    WorkScope work(tx, m_db);
    const Dialect &d = m_db.dialect();
    // Reads the bill with the dialect's locking clause, so that where it locks rows, two saves of
    // one bill follow each other. The stored spelling of the number is used from then on.
    SqlQuery lock(m_db, QStringLiteral("SELECT BillNo, ShopNo FROM t_ReceptionMst WHERE %1%2")
                            .arg(d.equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?")), d.forUpdate()));
    lock.exec({sheet.billNo.trimmed()});
    if (!lock.next())
        throw DocumentError(DocumentError::Kind::SaveFailed, QStringLiteral("存盘失败！"), QStringLiteral("no bill"));
    const QString billNo = lock.value(0).toString().trimmed();
    // Checked before the delete, so a bill of another shop is left untouched.
    if (isOtherShop(lock.value(1).toString().trimmed(), m_shopNo))
        throw DocumentError(DocumentError::Kind::OtherShop, QStringLiteral("非本店数据,不能派工!"));
    lock.raw().finish();
    // Only items that are still service lines of the stored bill.
    QSet<QString> items;
    SqlQuery lines(m_db, QStringLiteral("SELECT SItemCode FROM t_ReceptionDlt WHERE BillNo = ?"));
    lines.exec({billNo});
    while (lines.next())
        items << codeKey(lines.value(0).toString().trimmed());
    lines.raw().finish();
    // The rows are replaced as a whole, so an item without rows in the sheet ends up with none
    // stored.
    m_db.exec(QStringLiteral("DELETE FROM t_Receptiondltpg WHERE BillNo = ?"), {billNo});
    SqlQuery insert(m_db, QStringLiteral("INSERT INTO t_Receptiondltpg (BillNo, ItemIndex, SItemCode, SItemName, "
                                         "MainWorker, TimeQty, TimeAmount) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_Receptiondltpg"));
    // Counts only the rows written, not the sheet's own numbers: if the second of four rows is
    // skipped, the rest are stored as 1, 2 and 3.
    int index = 0;
    for (const DispatchSheet::Numbered &n : sheet.numbered()) {
        if (!items.contains(codeKey(n.itemCode)))
            continue;
        QVariantList values;
        try {
            // The column names, values and captions are matched by position, and their order is
            // also that of the INSERT after BillNo and ItemIndex. All three lists and the
            // statement must change together.
            values = limits.checked({QStringLiteral("SItemCode"), QStringLiteral("SItemName"), QStringLiteral("MainWorker"),
                                     QStringLiteral("TimeQty"), QStringLiteral("TimeAmount")},
                                    {n.itemCode, n.itemName, n.row.mainWorker, n.row.timeQty.toVariant(),
                                     n.row.timeAmount.toVariant()},
                                    {QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("员工姓名"),
                                     QStringLiteral("分配工时"), QStringLiteral("分配提成")});
        } catch (const ValueRefused &e) {
            throw DocumentError(DocumentError::Kind::BadValue, e.message());
        }
        insert.exec(QVariantList{billNo, ++index} + values);
    }
}

} // namespace qz
