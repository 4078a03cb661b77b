/*
 * Adds materials to tMaterial, checks and changes their codes, and recalculates the prices of
 * stock rows. A code is trimmed and compared without regard to letter case, and refusals are
 * thrown as MasterError with the text for the window. The writing methods work in the caller's
 * transaction and do their checking before the first write. materialCodeColumns lists where a code
 * is stored, and changeCode follows that list to carry a new code through the tables.
 */
#include "app/stock/MaterialMaster.h"

#include "app/stock/CategoryListQuery.h"
#include "app/stock/MasterError.h"
#include "framework/controls/QzInputCodes.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

namespace {

CodeColumn col(const char *table, const char *column)
{
    return CodeColumn{QString::fromLatin1(table), QString::fromLatin1(column)};
}

// The column of tMaterial a caller's name stands for (letter case ignored);
// empty when the table has no such column.
QString materialColumn(const QStringList &columns, const QString &name)
{
    for (const QString &c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0) // identifiers, not codes
            return c;
    return QString();
}

} // namespace

// changeCode rewrites exactly these columns, the material's own row included. A table that stores
// material codes but is not listed here would keep the old code after a change.
const QList<CodeColumn> &materialCodeColumns()
{
    static const QList<CodeColumn> columns{
        col("tMaterial", "ItemCode"),  col("t_Stock", "ItemCode"),         col("tGsInOutDlt", "Itemcode"),
        col("t_Receptiondlt2", "ItemCode"), col("t_Indlt", "ItemCode"),    col("t_InTdlt", "ItemCode"),
        col("t_Outdlt", "ItemCode"),   col("t_OutTdlt", "ItemCode"),       col("t_CheckDlt", "ItemCode"),
        col("t_FirstIn", "ItemCode"),  col("t_MultiItemdlt2", "ItemCode"), col("t_Movedlt", "ItemCode"),
    };
    return columns;
}

QStringList materialUnitCodes(Database &db)
{
    // NULL units are left out, empty ones are not, and the order is whatever the database returns.
    SqlQuery q(db, QStringLiteral("SELECT DISTINCT UnitCode FROM tMaterial WHERE UnitCode IS NOT NULL"));
    q.exec();
    QStringList units;
    while (q.next())
        units << q.value(0).toString();
    return units;
}

QueryCondition materialListCondition(const QueryCondition &find, const QString &categoryKey)
{
    return categoryListCondition(find, QStringLiteral("SortKey"), categoryKey);
}

void MaterialMaster::checkCode(const QString &code, EditMode mode, qint64 id)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        throw MasterError(QStringLiteral("此材料编号不能为空!"));
    ColumnLimits::of(m_db, QStringLiteral("tMaterial")).check(QStringLiteral("ItemCode"), trimmed, QStringLiteral("材料编号"));
    QString sql = QStringLiteral("SELECT COUNT(*) FROM tMaterial WHERE ") +
                  m_db.dialect().equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?"));
    QVariantList values{trimmed};
    // An edited row must not clash with itself, so its ID is excluded and saving an unchanged code
    // passes. For a new material `id` is ignored.
    if (mode == EditMode::Edit) {
        sql += QStringLiteral(" AND ID <> ?");
        values << id;
    }
    if (m_db.scalar(sql, values).toInt() > 0)
        throw MasterError(QStringLiteral("此材料编号已经存在请重新录入!"));
}

QVariantHash MaterialMaster::inputCodeColumns(const QString &name)
{
    QString py, wbh, wb;
    // The call fills its results in the order PY, WBH, WB; swapping the last two would store each
    // code in the other's column.
    GetInputCodes(name, py, wbh, wb);
    return {{QStringLiteral("PY"), py}, {QStringLiteral("WB"), wb}, {QStringLiteral("WBH"), wbh}};
}

// Works in two passes over the columns: the first refuses unknown names and picks out code and
// name, the second builds the INSERT. The hash is taken by value, so the input codes added in
// between do not reach the caller's copy. Returns the code as stored, trimmed.
QString MaterialMaster::add(Transaction &tx, QVariantHash columns)
{
    WorkScope work(tx, m_db);
    const QStringList known = m_db.columnNames(QStringLiteral("tMaterial"));
    QStringList names;
    QVariantList values;
    QString code, name;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString column = materialColumn(known, it.key());
        if (column.isEmpty())
            throw MasterError(QStringLiteral("材料档案没有字段 %1").arg(it.key()));
        // A given ID is dropped in both passes; the database numbers the new row.
        if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        if (column.compare(QLatin1String("ItemCode"), Qt::CaseInsensitive) == 0)
            code = it.value().toString().trimmed();
        if (column.compare(QLatin1String("ItemName"), Qt::CaseInsensitive) == 0)
            name = it.value().toString().trimmed();
    }
    // Without an ItemCode among the columns `code` is still empty here, and checkCode refuses it.
    checkCode(code, EditMode::New);
    // PY, WB and WBH are worked out from the trimmed name and replace values passed under those
    // same keys.
    columns.insert(inputCodeColumns(name));
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const QString column = materialColumn(known, it.key());
        // Keys that differ only in letter case mean one column, and an INSERT cannot name a column
        // twice, so the first met is kept. Unknown names were refused above; the table itself must
        // have the three input code columns.
        if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || names.contains(column))
            continue;
        // `names` and `values` grow together: position n of one belongs to position n of the
        // other.
        names << column;
        if (column.compare(QLatin1String("ItemCode"), Qt::CaseInsensitive) == 0)
            values << code;
        else if (column.compare(QLatin1String("ItemName"), Qt::CaseInsensitive) == 0)
            values << name;
        else
            values << it.value();
    }
    m_db.exec(QStringLiteral("INSERT INTO tMaterial (%1) VALUES (%2)")
                  .arg(names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
              ColumnLimits::of(m_db, QStringLiteral("tMaterial")).checked(names, values));
    return code;
}

// Counts rows, not quantities: a stock row with nothing left on it still makes the material used.
bool MaterialMaster::usedInStock(const QString &code)
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock WHERE ") +
                           m_db.dialect().equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")),
                       {code.trimmed()})
               .toInt() > 0;
}

// Adds up the lines of two tables only, not of the whole materialCodeColumns list; a table the
// database does not have counts as no lines.
int MaterialMaster::linesUsing(const QString &code)
{
    int count = 0;
    for (const CodeColumn &c : {col("t_Receptiondlt2", "ItemCode"), col("t_Indlt", "ItemCode")}) {
        if (!m_db.tableExists(c.table))
            continue;
        count += m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(c.table) +
                                 m_db.dialect().equalsNoCase(c.column, QStringLiteral("?")),
                             {code.trimmed()})
                     .toInt();
    }
    return count;
}

// All refusals come before the first UPDATE, so a refused change has touched no table. An old code
// that no row carries changes nothing and raises no error.
void MaterialMaster::changeCode(Transaction &tx, const QString &oldCode, const QString &newCode)
{
    WorkScope work(tx, m_db);
    const QString code = newCode.trimmed();
    if (code.isEmpty())
        throw MasterError(QStringLiteral("材料编号不能为空！"));
    // The new code as every table it goes into takes it.
    for (const CodeColumn &c : materialCodeColumns())
        ColumnLimits::of(m_db, c.table).check(c.column, code, QStringLiteral("材料编号"));
    const QString same = m_db.dialect().equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?"));
    // The material's own row is counted too, so a new code that differs from the old one only in
    // letter case is refused.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterial WHERE ") + same, {code}).toInt() > 0)
        throw MasterError(QStringLiteral("此编号材料已经存在，请重新录入！"));
    // Stock rows under the new code would meet the moved rows at the stock
    // key (or merge two materials' stock silently): refuse the whole change.
    if (usedInStock(code))
        throw MasterError(QStringLiteral("此编号已有库存记录，请重新录入！"));
    ColumnLimits::of(m_db, QStringLiteral("tMaterial")).check(QStringLiteral("ItemCode"), code);
    for (const CodeColumn &c : materialCodeColumns()) {
        if (!m_db.tableExists(c.table))
            continue;
        // The old code is matched without regard to case, so lines that store it as a01 and A01
        // both receive the new spelling.
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(c.table, c.column) +
                      m_db.dialect().equalsNoCase(c.column, QStringLiteral("?")),
                  {code, oldCode.trimmed()});
    }
}

int MaterialMaster::changePrices(Transaction &tx, const QString &shopNo, PriceBasis basis, const QString &factorText,
                                 const QueryCondition &materials)
{
    WorkScope work(tx, m_db);
    const std::optional<Money> factor = Money::parse(factorText.trimmed());
    // Tested before the basis, so an unreadable factor is refused even when no prices would
    // change.
    if (factorText.trimmed().isEmpty() || !factor)
        throw MasterError(QStringLiteral("请输入调价系数！"));
    if (basis == PriceBasis::None)
        return 0;

    const Dialect &d = m_db.dialect();
    // The shop's placeholder stands first in the statement, so its value must come before those of
    // the condition.
    QVariantList values{shopNo};
    values += materials.isEmpty() || materials.isCancelled() ? QVariantList() : materials.values;
    // The condition is written for tMaterial: it runs inside a sub-select
    // over tMaterial, where its column names mean the material's columns.
    QString materialWhere = materials.whereClause().trimmed();
    if (!materialWhere.isEmpty())
        materialWhere = QStringLiteral(" AND (") + materialWhere.mid(5) + QStringLiteral(")"); // after "Where"
    // EXISTS yields each stock row once, even if several materials matched its code; a join could
    // return it repeatedly and inflate the count.
    SqlQuery rows(m_db, QStringLiteral("SELECT s.ID, s.Price, s.CostPrice FROM t_Stock s WHERE ") +
                            d.equalsNoCase(QStringLiteral("s.ShopNo"), QStringLiteral("?")) +
                            QStringLiteral(" AND EXISTS (SELECT 1 FROM tMaterial WHERE ") +
                            d.equalsNoCase(QStringLiteral("tMaterial.ItemCode"), QStringLiteral("s.ItemCode")) +
                            materialWhere + QStringLiteral(")"));
    rows.exec(values);
    // New prices are gathered first and written after the reading is done, so no UPDATE runs in
    // the middle of the SELECT.
    QList<std::pair<QVariant, Money>> changes;
    while (rows.next()) {
        // Position 1 is s.Price and 2 is s.CostPrice in the SELECT above; None has already
        // returned.
        const Money base = Money::fromVariant(rows.value(basis == PriceBasis::Price ? 1 : 2));
        changes.append({rows.value(0), base.mul(*factor)});
    }
    SqlQuery update(m_db, QStringLiteral("UPDATE t_Stock SET Price = ? WHERE ID = ?"));
    for (const auto &[id, price] : changes)
        update.exec({price.toVariant(), id});
    return int(changes.size());
}

} // namespace qz
