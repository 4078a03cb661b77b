/*
 * Keeps the tool stock and its lending, returning and scrapping. t_ToolStk holds each tool with
 * Qty on hand and BQty lent out, t_ToolBorr holds the loans with their returned RQty, and
 * t_Toolrjt holds the scrapped quantities. A loan moves quantity from Qty to BQty, a return moves
 * it back, and a scrap only lowers Qty. Loans and scraps refer to a tool by code and shop rather
 * than by ID, which is why a code change has to rewrite all three tables. The writing methods run
 * in the caller's transaction, and those that change an existing tool lock its row before deciding
 * anything.
 */
#include "app/stock/ToolLedger.h"

#include "app/documents/DocumentNumbers.h"
#include "app/documents/StoredRow.h"
#include "app/stock/MasterError.h"
#include "app/stock/StockBillListQuery.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/DbError.h"

#include <QSqlQuery>

namespace qz {

namespace {

const QString kNotFound = QStringLiteral("此编号不存在,请重新录入!");
// The State of a loan that still has quantity out. applyLoan writes it, and applyReturn keeps it
// until the whole quantity is back.
const QString kOpen = QStringLiteral("未还");

// An invalid date becomes a null variant, so the column is stored as NULL; a valid one is stored
// as midnight of that day.
QVariant dateValue(const QDate &d)
{
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

// The relative sum, rounded in SQL (SQLite would add doubles).
QString plus(const QString &column)
{
    // Used for additions and subtractions alike: to subtract, the caller binds a negative amount.
    // Each call contributes one placeholder, so two columns in one UPDATE need two values in the
    // order of the calls. Adding to the column itself works on the value in the database, not on
    // one read earlier.
    return column + QStringLiteral(" = ") + Dialect::money(column + QStringLiteral(" + CAST(? AS NUMERIC(19,4))"));
}

// The condition's clauses after its WHERE, or empty.
QString clausesOf(const QueryCondition &c)
{
    // Cuts the leading keyword so that the clauses can be joined with a list's own condition:
    // "where Qty > 1" becomes "Qty > 1". The six characters are "where" and its space.
    QString t = c.whereClause().trimmed();
    if (t.startsWith(QLatin1String("where "), Qt::CaseInsensitive))
        t = t.mid(6);
    return t;
}

BillListStatements filtered(const QString &table, const QList<BillListTotal> &totals, const QString &own,
                            const QueryCondition &c)
{
    // The user's clauses are put in brackets because they may contain OR. Without them, "own AND x
    // OR y" would let rows that meet only y past the list's own condition.
    const QString clauses = clausesOf(c);
    QStringList parts;
    if (!own.isEmpty())
        parts << own;
    if (!clauses.isEmpty())
        parts << QLatin1Char('(') + clauses + QLatin1Char(')');
    // The own condition is fixed text without placeholders, so values are bound only when the
    // user's clauses are present.
    return BillListQuery(table, totals)
        .forCondition(parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")),
                      clauses.isEmpty() ? QVariantList() : c.values);
}

} // namespace

QList<BillListTotal> toolListTotals(ToolList list)
{
    // The lending and returns lists carry no totals.
    if (list != ToolList::Stock)
        return {};
    // For a tool with 3 on hand, 2 lent and a price of 10, these give 30, 3 and 50: the last one
    // also counts what is out on loan.
    return {{QStringLiteral("金额"), QStringLiteral("Qty * Price"), QStringLiteral("库存金额")},
            {QStringLiteral("总数"), QStringLiteral("Qty"), QStringLiteral("库存数量")},
            {QStringLiteral("总金额"), QStringLiteral("(Qty + BQty) * Price")}};
}

BillListStatements toolListStatements(ToolList list, const QueryCondition &condition)
{
    // Lending offers tools with something on hand, and Returns offers loans with something still
    // out. Rounding through Dialect::money before the comparison keeps out a tiny remainder of
    // double arithmetic, which would otherwise list a loan that is fully returned. Stock leaves
    // the switch and is listed without a condition of its own, so tools at zero appear as well.
    switch (list) {
    case ToolList::Lending:
        return filtered(QStringLiteral("t_ToolStk"), {}, Dialect::money(QStringLiteral("Qty")) + QStringLiteral(" > 0"),
                        condition);
    case ToolList::Returns:
        return filtered(QStringLiteral("t_ToolBorr"), {},
                        Dialect::money(QStringLiteral("Qty - RQty")) + QStringLiteral(" > 0"), condition);
    case ToolList::Stock:
        break;
    }
    return filtered(QStringLiteral("t_ToolStk"), toolListTotals(list), QString(), condition);
}

BoundStatement toolListStatement(ToolList list, const QueryCondition &condition)
{
    return toolListStatements(list, condition).main;
}

BoundStatement toolTotalsStatement(const QueryCondition &condition)
{
    return toolListStatements(ToolList::Stock, condition).totals;
}

// The locked tool: its ID for the updates and its code as stored. Loan and scrap rows take this
// code instead of the typed one, so they carry the same spelling as the tool.
struct ToolLedger::Tool {
    qlonglong id = -1;
    QString code;
};

ToolLedger::ToolLedger(Database &db, QString currentShop) : m_db(db), m_shop(std::move(currentShop)) {}

// Looks for the code within the current shop only, so two shops may use the same one. The row with
// excludeId is skipped, since a tool being edited would otherwise count as its own duplicate.
bool ToolLedger::codeTaken(const QString &code, qlonglong excludeId)
{
    const Dialect &d = m_db.dialect();
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_ToolStk WHERE ") +
                           d.equalsNoCase(QStringLiteral("TCode"), QStringLiteral("?")) + QStringLiteral(" AND ") +
                           d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")) + QStringLiteral(" AND ID <> ?"),
                       {storedCode(code), m_shop, excludeId})
               .toInt() > 0;
}

namespace {

const QString kDuplicate = QStringLiteral("此编号已经存在请重新录入!");

// The same rule as dateValue, but typed as QDateTime for the comparison in shownTool.
QDateTime dayOf(const QDate &d)
{
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// The tool's columns as written, each checked as every write checks it.
QList<QPair<QString, QVariant>> toolValues(Database &db, const ToolRecord &t)
{
    // Both saves write from this list. The edit picks its columns by asking the ShownRow about
    // each name, so the names here must match those in shownTool. ShopNo is left out because each
    // save adds the current shop itself.
    const ColumnLimits &limits = ColumnLimits::of(db, QStringLiteral("t_ToolStk"));
    const auto text = [&](const char *column, const QString &value) {
        const QString name = QString::fromLatin1(column);
        return qMakePair(name, limits.check(name, value));
    };
    const auto number = [&](const char *column, Money value) {
        const QString name = QString::fromLatin1(column);
        return qMakePair(name, limits.check(name, value.toVariant()));
    };
    return {text("TCode", storedCode(t.tCode)), text("TName", t.tName),
            text("Type", t.type),               text("Supplier", t.supplier),
            text("Sign", t.sign),               text("UnitCode", storedCode(t.unitCode)),
            number("Qty", t.qty),               number("BQty", t.bQty),
            number("Price", t.price),           text("Charger", t.charger),
            qMakePair(QStringLiteral("InDate"), dateValue(t.inDate)), text("Remark", t.remark)};
}

} // namespace

ShownRow ToolLedger::shownTool(const ToolAsRead &read, const ToolRecord &edited)
{
    // Pairs each column's value as loaded with its value as edited, which is how the save later
    // tells what the operator changed. Codes go through storedCode on both sides, so a difference
    // that it removes does not count as a change.
    const ToolRecord &loaded = read.shown;
    ShownRow row;
    row.asRead(read.row);
    row.add(QStringLiteral("TCode"), storedCode(loaded.tCode), storedCode(edited.tCode))
        .add(QStringLiteral("TName"), loaded.tName, edited.tName)
        .add(QStringLiteral("Type"), loaded.type, edited.type)
        .add(QStringLiteral("Supplier"), loaded.supplier, edited.supplier)
        .add(QStringLiteral("Sign"), loaded.sign, edited.sign)
        .add(QStringLiteral("UnitCode"), storedCode(loaded.unitCode), storedCode(edited.unitCode))
        .add(QStringLiteral("Qty"), loaded.qty, edited.qty)
        .add(QStringLiteral("BQty"), loaded.bQty, edited.bQty)
        .add(QStringLiteral("Price"), loaded.price, edited.price)
        .add(QStringLiteral("Charger"), loaded.charger, edited.charger)
        .add(QStringLiteral("InDate"), dayOf(loaded.inDate), dayOf(edited.inDate))
        .add(QStringLiteral("Remark"), loaded.remark, edited.remark);
    return row;
}

qlonglong ToolLedger::saveTool(Transaction &tx, const ToolRecord &t)
{
    // Inserts a new tool. The code and quantity checks come before the insert so that the operator
    // gets a specific message.
    WorkScope work(tx, m_db);
    const QString code = storedCode(t.tCode);
    if (code.isEmpty())
        throw MasterError(QStringLiteral("请录入编号!"));
    if (codeTaken(code))
        throw MasterError(kDuplicate);
    if (t.qty.isNegative() || t.bQty.isNegative())
        throw MasterError(QStringLiteral("数量不能小于0!"));
    // Columns and values are collected side by side from the same pairs, so their order always
    // agrees. The twelve tool columns and ShopNo make thirteen, hence twelve "?," and a final "?".
    QStringList columns;
    QVariantList values;
    for (const auto &[column, value] : toolValues(m_db, t)) {
        columns << column;
        values << value;
    }
    columns << QStringLiteral("ShopNo");
    values << m_shop;
    const QString marks = QStringLiteral("?,").repeated(columns.size() - 1) + QLatin1Char('?');
    // Another writer can insert the same code between codeTaken and this statement. The constraint
    // error that follows is turned into the same duplicate message, while other database errors
    // pass through unchanged. The savepoint is released only after the insert has succeeded.
    try {
        Savepoint sp(tx);
        m_db.exec(QStringLiteral("INSERT INTO t_ToolStk (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), marks),
                  values);
        sp.release();
    } catch (const DbError &e) {
        if (e.isConstraint())
            throw MasterError(kDuplicate);
        throw;
    }
    // The new row is found again by code and shop, the pair that was just checked to be unused.
    return m_db.scalar(QStringLiteral("SELECT ID FROM t_ToolStk WHERE ") +
                           m_db.dialect().equalsNoCase(QStringLiteral("TCode"), QStringLiteral("?")) + QStringLiteral(" AND ") +
                           m_db.dialect().equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")),
                       {code, m_shop})
        .toLongLong();
}

std::optional<QVariantMap> ToolLedger::storedTool(qlonglong id)
{
    return readStoredRow(m_db, QStringLiteral("t_ToolStk"), id);
}

QVariantMap ToolLedger::saveTool(Transaction &tx, qlonglong id, const ToolAsRead &read, const ToolRecord &edited)
{
    // Saves an edit against the row as the operator saw it. The stored row is locked first, then
    // the shop is checked, then requireAsShown compares the row with what was shown, and only
    // after that are the edited values examined.
    WorkScope work(tx, m_db);
    const ShownRow row = shownTool(read, edited);
    const std::optional<QVariantMap> stored = lockStoredRow(m_db, QStringLiteral("t_ToolStk"), id);
    // A missing row is not refused here; requireAsShown receives the empty optional and deals with
    // it.
    if (stored) {
        const QString shop = storedValue(*stored, QStringLiteral("ShopNo")).toString();
        if (!shop.trimmed().isEmpty() && !sameCode(shop, m_shop))
            throw MasterError(QStringLiteral("非本店数据,不能修改"));
    }
    row.requireAsShown(stored, ShownRow::Check::ChangedColumns);
    const QString code = storedCode(edited.tCode);
    // Checked only when the code was changed, so a tool whose stored code would fail today can
    // still have its other columns edited. The row's own ID is excluded from the duplicate search.
    if (row.changed(QStringLiteral("TCode"))) {
        if (code.isEmpty())
            throw MasterError(QStringLiteral("请录入编号!"));
        if (codeTaken(code, id))
            throw MasterError(kDuplicate);
    }
    // The same holds for quantities: a stored negative value blocks the save only if the operator
    // edited that very quantity and left it below zero.
    if ((row.changed(QStringLiteral("Qty")) && edited.qty.isNegative()) ||
        (row.changed(QStringLiteral("BQty")) && edited.bQty.isNegative()))
        throw MasterError(QStringLiteral("数量不能小于0!"));
    // The columns the operator changed; every save stamps the current shop.
    StoredRowUpdate update;
    for (const auto &[column, value] : toolValues(m_db, edited))
        if (row.changed(column))
            update.set(column, value);
    // A tool with a blank shop passes the shop check above and belongs to the current shop from
    // this save on. It also means that the update has at least one column even when nothing was
    // edited.
    update.set(QStringLiteral("ShopNo"), m_shop);
    // As with the insert, the unique code can still be lost to another writer after codeTaken, so
    // a constraint error is reported as a duplicate.
    try {
        Savepoint sp(tx);
        update.run(m_db, QStringLiteral("t_ToolStk"), id);
        sp.release();
    } catch (const DbError &e) {
        if (e.isConstraint())
            throw MasterError(kDuplicate);
        throw;
    }
    // As the engine hands the written values back (a date's day, a code
    // trimmed), for the editor's next save; the row is this unit's already.
    return storedTool(id).value_or(QVariantMap());
}

void ToolLedger::deleteTool(Transaction &tx, qlonglong id)
{
    // Deletes a tool unless some of it is still lent out. The row is locked before the loans are
    // counted; applyLoan needs the same lock, so where the dialect locks rows, no loan can be
    // added in between.
    WorkScope work(tx, m_db);
    SqlQuery q(m_db, QStringLiteral("SELECT TCode, ShopNo, BQty FROM t_ToolStk WHERE ID = ?") + m_db.dialect().forUpdate());
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({id});
    // A row that is already gone counts as deleted, so this returns without an error, unlike
    // changeCode.
    if (!q.next())
        return;
    const QString code = q.value(0).toString(), shop = q.value(1).toString();
    const Money bQty = Money::fromVariant(q.value(2));
    // Ends the open read before further statements run on the connection; the values needed were
    // copied out above.
    q.raw().finish();
    if (!shop.trimmed().isEmpty() && !sameCode(shop, m_shop))
        throw MasterError(QStringLiteral("非本店数据,不能删除!"));
    const Dialect &d = m_db.dialect();
    // Loans are matched by code and shop, because t_ToolBorr has no reference to the tool's ID.
    const int open = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_ToolBorr WHERE ") +
                                     d.equalsNoCase(QStringLiteral("TCode"), QStringLiteral("?")) + QStringLiteral(" AND ") +
                                     d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")) + QStringLiteral(" AND ") +
                                     Dialect::money(QStringLiteral("Qty - RQty")) + QStringLiteral(" > 0"),
                                 {code, m_shop})
                         .toInt();
    // Either sign of a loan is enough to refuse: the tool's own lent quantity or a loan row with
    // something outstanding. The two are kept in different tables and are not assumed to agree.
    if (bQty > Money() || open > 0)
        throw MasterError(QStringLiteral("此工具还有借出未还,不能删除!"));
    m_db.exec(QStringLiteral("DELETE FROM t_ToolStk WHERE ID = ?"), {id});
}

void ToolLedger::changeCode(Transaction &tx, qlonglong id, const QString &newCode)
{
    // Renames a tool together with its loan and scrap rows. All three updates belong to the
    // caller's one transaction; if only some took effect, open loans would no longer find their
    // tool in applyReturn.
    WorkScope work(tx, m_db);
    const QString code = storedCode(newCode);
    if (code.isEmpty())
        throw MasterError(QStringLiteral("编号不能为空！"));
    SqlQuery q(m_db, QStringLiteral("SELECT TCode, ShopNo FROM t_ToolStk WHERE ID = ?") + m_db.dialect().forUpdate());
    q.exec({id});
    if (!q.next())
        throw MasterError(QStringLiteral("此记录已被删除!"));
    // The old code has to be taken from the locked row before anything is written, since it is the
    // only key to the dependent rows.
    const QString old = q.value(0).toString(), shop = q.value(1).toString();
    q.raw().finish();
    if (!shop.trimmed().isEmpty() && !sameCode(shop, m_shop))
        throw MasterError(QStringLiteral("非本店数据,不能修改"));
    const Dialect &d = m_db.dialect();
    const QString byCode = d.equalsNoCase(QStringLiteral("TCode"), QStringLiteral("?"));
    // Unlike codeTaken, this search has no shop condition, so a code used in any shop is refused.
    // Excluding the row itself allows a change that the code rule treats as equal, such as a
    // different spelling of the same code.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_ToolStk WHERE ") + byCode + QStringLiteral(" AND ID <> ?"),
                    {code, id})
            .toInt() > 0)
        throw MasterError(QStringLiteral("此编号已经存在，请重新录入！"));
    const QVariant checked = ColumnLimits::of(m_db, QStringLiteral("t_ToolStk")).check(QStringLiteral("TCode"), code);
    // The dependent rows are limited to the current shop, because another shop may have its own
    // tool under the old code.
    const QString ofShop = byCode + QStringLiteral(" AND ") + d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"));
    m_db.exec(QStringLiteral("UPDATE t_ToolBorr SET TCode = ? WHERE ") + ofShop, {checked, old, m_shop});
    m_db.exec(QStringLiteral("UPDATE t_Toolrjt SET TCode = ? WHERE ") + ofShop, {checked, old, m_shop});
    m_db.exec(QStringLiteral("UPDATE t_ToolStk SET TCode = ? WHERE ID = ?"), {checked, id});
}

ToolLedger::Tool ToolLedger::lockTool(const QString &code)
{
    // The common first step of loan, return and scrap: finds the tool by code in the current shop
    // and locks it, or throws kNotFound. It must run inside the caller's transaction, as the lock
    // is meant to last until the following updates are done.
    const Dialect &d = m_db.dialect();
    SqlQuery q(m_db, QStringLiteral("SELECT ID, TCode FROM t_ToolStk WHERE ") +
                         d.equalsNoCase(QStringLiteral("TCode"), QStringLiteral("?")) + QStringLiteral(" AND ") +
                         d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?")) + d.forUpdate());
    q.exec({storedCode(code), m_shop});
    if (!q.next())
        throw MasterError(kNotFound);
    Tool t{q.value(0).toLongLong(), q.value(1).toString()};
    q.raw().finish();
    return t;
}

QString ToolLedger::applyLoan(Transaction &tx, const ToolLoan &loan)
{
    // Input that cannot be right is refused before any row is locked.
    if (storedCode(loan.tCode).isEmpty())
        throw MasterError(QStringLiteral("请录入编号!"));
    if (loan.qty <= Money())
        throw MasterError(QStringLiteral("借出数量必须大于0!"));
    WorkScope work(tx, m_db);
    const Tool tool = lockTool(loan.tCode);
    // With 5 on hand and 1 lent, a loan of 2 leaves 3 and 3, so the total of 6 is unchanged. The
    // negative amount is bound first because Qty comes first in the statement.
    m_db.exec(QStringLiteral("UPDATE t_ToolStk SET ") + plus(QStringLiteral("Qty")) + QStringLiteral(", ") +
                  plus(QStringLiteral("BQty")) + QStringLiteral(" WHERE ID = ?"),
              {(-loan.qty).toVariant(), loan.qty.toVariant(), tool.id});
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_ToolBorr"));
    // Follows the column order of the INSERT below after BillNo, which is put in front once a
    // number is known. The zero is RQty: nothing has been returned yet.
    const QVariantList values{tool.code,
                              limits.check(QStringLiteral("TName"), loan.tName),
                              limits.check(QStringLiteral("Type"), loan.type),
                              limits.check(QStringLiteral("Sign"), loan.sign),
                              limits.check(QStringLiteral("UnitCode"), loan.unitCode),
                              limits.check(QStringLiteral("Qty"), loan.qty.toVariant()),
                              Money().toVariant(),
                              dateValue(loan.bDate),
                              limits.check(QStringLiteral("BorrMan"), loan.borrMan),
                              limits.check(QStringLiteral("Remark"), loan.remark),
                              m_shop,
                              kOpen};
    // The lambda tells insertWithNewNumber whether the number it offered was usable. ON CONFLICT
    // DO NOTHING makes a number that is already taken yield zero inserted rows instead of an
    // error, so the transaction stays usable for another attempt.
    return DocumentNumbers(m_db).insertWithNewNumber(
        tx, QStringLiteral("JC"), QStringLiteral("t_ToolBorr"), Clock::today(), [&](const QString &number) {
            return m_db.execCount(QStringLiteral("INSERT INTO t_ToolBorr (BillNo, TCode, TName, Type, Sign, UnitCode, "
                                                 "Qty, RQty, BDate, BorrMan, Remark, ShopNo, State) "
                                                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT DO NOTHING"),
                                  QVariantList{number} + values) > 0;
        });
}

void ToolLedger::applyReturn(Transaction &tx, const ToolReturn &ret)
{
    // No quantity counts as zero, which is accepted: the date, person and remark can be saved
    // without anything coming back.
    const Money r = ret.qty.value_or(Money());
    if (r.isNegative())
        throw MasterError(QStringLiteral("归还数量不能小于0!"));
    WorkScope work(tx, m_db);
    // The loan is locked before its quantities are compared, so two returns of the same loan
    // cannot both use the same outstanding amount where the dialect locks rows.
    SqlQuery q(m_db, QStringLiteral("SELECT TCode, ShopNo, Qty, RQty FROM t_ToolBorr WHERE ID = ?") +
                         m_db.dialect().forUpdate());
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({ret.loanId});
    if (!q.next())
        throw MasterError(QStringLiteral("此单已被删除!"));
    const QString code = q.value(0).toString(), shop = q.value(1).toString();
    const Money lent = Money::fromVariant(q.value(2)), returned = Money::fromVariant(q.value(3));
    q.raw().finish();
    if (!shop.trimmed().isEmpty() && !sameCode(shop, m_shop))
        throw MasterError(QStringLiteral("非本店数据,不能操作"));
    // With 5 lent and 2 already returned, up to 3 is accepted and 4 is refused.
    if (r > lent - returned)
        throw MasterError(QStringLiteral("归还数量大于未还数量!"));
    // Looked up even for a return of zero, so the tool must still exist in the current shop under
    // the loan's code.
    const Tool tool = lockTool(code);
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_ToolBorr"));
    // The reverse of applyLoan: Qty rises and BQty falls by the same amount.
    if (!r.isZero())
        m_db.exec(QStringLiteral("UPDATE t_ToolStk SET ") + plus(QStringLiteral("Qty")) + QStringLiteral(", ") +
                      plus(QStringLiteral("BQty")) + QStringLiteral(" WHERE ID = ?"),
                  {r.toVariant(), (-r).toVariant(), tool.id});
    // Worked out from the locked values because the UPDATE below changes RQty itself. With 5 lent
    // and 2 returned, 3 more closes the loan while 1 more leaves it open. Saving a remark on a
    // settled loan with quantity zero keeps it closed.
    const bool closes = returned + r >= lent;
    m_db.exec(QStringLiteral("UPDATE t_ToolBorr SET ") + plus(QStringLiteral("RQty")) +
                  QStringLiteral(", RDate = ?, RetuMan = ?, Remark = ?, State = ? WHERE ID = ?"),
              {r.toVariant(), dateValue(ret.rDate), limits.check(QStringLiteral("RetuMan"), ret.retuMan),
               limits.check(QStringLiteral("Remark"), ret.remark), closes ? QStringLiteral("") : kOpen, ret.loanId});
}

void ToolLedger::applyScrap(Transaction &tx, const ToolScrap &scrap)
{
    // Takes scrapped tools out of the quantity on hand and records them in t_Toolrjt. BQty is not
    // touched, so tools out on loan have to be returned before they can be scrapped from Qty.
    if (storedCode(scrap.tCode).isEmpty())
        throw MasterError(QStringLiteral("请录入编号!"));
    if (scrap.qty <= Money())
        throw MasterError(QStringLiteral("报废数量必须大于0!"));
    WorkScope work(tx, m_db);
    const Tool tool = lockTool(scrap.tCode);
    // The stock is lowered relative to its stored value: 5 on hand and 2 scrapped leaves 3.
    m_db.exec(QStringLiteral("UPDATE t_ToolStk SET ") + plus(QStringLiteral("Qty")) + QStringLiteral(" WHERE ID = ?"),
              {(-scrap.qty).toVariant(), tool.id});
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_Toolrjt"));
    // The record takes its code from the locked tool and its shop from m_shop, the pair by which
    // changeCode later finds it.
    m_db.exec(QStringLiteral("INSERT INTO t_Toolrjt (TCode, TName, Type, Sign, UnitCode, Qty, RDate, Remark, ShopNo) "
                             "VALUES (?,?,?,?,?,?,?,?,?)"),
              {tool.code, limits.check(QStringLiteral("TName"), scrap.tName),
               limits.check(QStringLiteral("Type"), scrap.type), limits.check(QStringLiteral("Sign"), scrap.sign),
               limits.check(QStringLiteral("UnitCode"), scrap.unitCode), scrap.qty.toVariant(), dateValue(scrap.rDate),
               limits.check(QStringLiteral("Remark"), scrap.remark), m_shop});
}

} // namespace qz
