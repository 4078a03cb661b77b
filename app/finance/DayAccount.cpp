/*
 * Writes and deletes rows of t_DayAccount inside the caller's transaction. Both save() forms first
 * clear the amount that does not belong to the row's kind, then have the values checked against
 * the column limits. An edit also locks the stored row, compares it with what the operator was
 * shown and writes just the differences; a delete looks only at the row's shop.
 */
#include "app/finance/DayAccount.h"

#include "app/documents/DocumentHead.h"
#include "app/documents/StoredRow.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/DbError.h"

#include <algorithm>

namespace qz {

DayAccountEntry DayAccountRule::newEntry(const QDate &listDate)
{
    DayAccountEntry e;
    e.jd = income();
    e.billDate = QDateTime(listDate, QTime(0, 0));
    return e;
}

// Anything that is not 支出 after trimming, even an empty kind, counts as income. With 支出, 收入 50 and
// 支出 80, the 50 is cleared and the 80 stays.
void DayAccountRule::normalise(DayAccountEntry &e)
{
    if (e.jd.trimmed() == expense())
        e.jAmount = Money();
    else
        e.dAmount = Money();
}

QString DayAccountService::storedShop(const QVariant &id)
{
    bool found = false;
    // The found flag tells a deleted row from one whose ShopNo is null, which comes back as an
    // empty text. The forUpdate() suffix asks for the row to be held between this check and the
    // delete.
    const QVariant shop = m_db.scalar(QStringLiteral("SELECT ShopNo FROM t_DayAccount WHERE ID = ?%1").arg(m_db.dialect().forUpdate()),
                                      {id}, &found);
    if (!found)
        throw DayAccountError(QStringLiteral("此记录已被删除!"));
    return shop.toString();
}

namespace {

// The order matters: checkedValues() lists values and captions in it, the INSERT repeats it, and
// the edit pairs names and values by index.
const QStringList kColumns{QStringLiteral("BillDate"), QStringLiteral("Remark"),  QStringLiteral("JD"),
                           QStringLiteral("BillType"), QStringLiteral("Charger"), QStringLiteral("JAmount"),
                           QStringLiteral("DAmount")};
// 收支 and the amounts it keeps: changed here, all three must be as shown.
const QStringList kKindAndAmounts{QStringLiteral("JD"), QStringLiteral("JAmount"), QStringLiteral("DAmount")};

} // namespace

QVariantList DayAccountService::checkedValues(const DayAccountEntry &e)
{
    return ColumnLimits::of(m_db, QStringLiteral("t_DayAccount"))
        .checked(kColumns,
                 {e.billDate, e.remark, e.jd, e.billType, e.charger, e.jAmount.toVariant(), e.dAmount.toVariant()},
                 {QString(), QStringLiteral("摘要"), QStringLiteral("收支"), QStringLiteral("收支类别"),
                  QStringLiteral("经手人"), QStringLiteral("收入"), QStringLiteral("支出")});
}

ShownRow DayAccountService::shownRow(const DayAccountEntry &shown, const DayAccountEntry &edited)
{
    ShownRow row;
    row.add(QStringLiteral("BillDate"), shown.billDate, edited.billDate)
        .add(QStringLiteral("Remark"), shown.remark, edited.remark)
        .add(QStringLiteral("JD"), shown.jd, edited.jd)
        .add(QStringLiteral("BillType"), shown.billType, edited.billType)
        .add(QStringLiteral("Charger"), shown.charger, edited.charger)
        .add(QStringLiteral("JAmount"), shown.jAmount, edited.jAmount)
        .add(QStringLiteral("DAmount"), shown.dAmount, edited.dAmount);
    return row;
}

QVariant DayAccountService::save(Transaction &tx, DayAccountEntry e)
{
    WorkScope work(tx, m_db);
    // An entry with an ID would be inserted a second time here; edits go through the overload that
    // takes the shown row.
    if (e.id.isValid() && !e.id.isNull())
        throw DbError(DbError::Kind::Usage, QStringLiteral("收支 %1 已保存: 修改须带上显示的内容").arg(e.id.toString()));
    if (!e.billDate.isValid())
        throw DayAccountError(noDateMessage());
    DayAccountRule::normalise(e);
    QVariantList values = checkedValues(e);
    // The shop comes last, to match the eighth column of the INSERT.
    values << m_shopNo;
    SqlQuery q(m_db, QStringLiteral("INSERT INTO t_DayAccount (BillDate, Remark, JD, BillType, Charger, JAmount, DAmount, "
                                    "ShopNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    q.exec(values);
    return q.next() ? q.value(0) : QVariant();
}

void DayAccountService::save(Transaction &tx, const DayAccountEntry &shown, DayAccountEntry e)
{
    WorkScope work(tx, m_db);
    if (!e.billDate.isValid())
        throw DayAccountError(noDateMessage());
    // This has to precede the comparison, so that an amount cleared by a switch of kind counts as
    // changed and gets written.
    DayAccountRule::normalise(e);
    const ShownRow row = shownRow(shown, e);
    const std::optional<QVariantMap> stored = lockStoredRow(m_db, QStringLiteral("t_DayAccount"), shown.id);
    // A missing row passes this test and is left to requireAsShown() to refuse, which is also why
    // *stored can be read further down.
    if (stored && isOtherShop(storedValue(*stored, QStringLiteral("ShopNo")).toString(), m_shopNo))
        throw DayAccountError(QStringLiteral("非本店数据,不能修改!"));
    row.requireAsShown(stored, ShownRow::Check::ChangedColumns);
    const QStringList changed = row.changedColumns();
    // Checking changed columns alone would miss a mixed edit. If the operator corrects 收入 from 100
    // to 120 while another counter turns the row into 支出, JD is not among the changed columns, and
    // the row would end up as an expense with an income amount.
    if (std::any_of(kKindAndAmounts.begin(), kKindAndAmounts.end(), [&](const QString &c) { return changed.contains(c); })) {
        QStringList elsewhere;
        for (const QString &c : row.changedElsewhere(*stored, ShownRow::Check::WholeRow))
            if (kKindAndAmounts.contains(c))
                elsewhere << c;
        if (!elsewhere.isEmpty())
            throw RowChangedElsewhere(elsewhere);
    }
    // The fields the operator changed; every save stamps the current shop.
    const QVariantList values = checkedValues(e);
    StoredRowUpdate update;
    for (int i = 0; i < kColumns.size(); ++i)
        if (changed.contains(kColumns.at(i)))
            update.set(kColumns.at(i), values.at(i));
    update.set(QStringLiteral("ShopNo"), m_shopNo);
    update.run(m_db, QStringLiteral("t_DayAccount"), shown.id);
}

void DayAccountService::remove(Transaction &tx, const QVariant &id)
{
    WorkScope work(tx, m_db);
    if (isOtherShop(storedShop(id), m_shopNo))
        throw DayAccountError(QStringLiteral("非本店数据,不能删除!"));
    m_db.exec(QStringLiteral("DELETE FROM t_DayAccount WHERE ID = ?"), {id});
}

} // namespace qz
