#include "app/finance/DayAccount.h"

#include "app/documents/DocumentHead.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

DayAccountEntry DayAccountRule::newEntry(const QDate &listDate)
{
    DayAccountEntry e;
    e.jd = income();
    e.billDate = QDateTime(listDate, QTime(0, 0));
    return e;
}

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
    const QVariant shop = m_db.scalar(QStringLiteral("SELECT ShopNo FROM t_DayAccount WHERE ID = ?%1").arg(m_db.dialect().forUpdate()),
                                      {id}, &found);
    if (!found)
        throw DayAccountError(QStringLiteral("此记录已被删除!"));
    return shop.toString();
}

QVariant DayAccountService::save(Transaction &tx, DayAccountEntry e)
{
    WorkScope work(tx, m_db);
    if (!e.billDate.isValid())
        throw DayAccountError(noDateMessage());
    DayAccountRule::normalise(e);
    // Checked as every write checks its values.
    const QVariantList values = ColumnLimits::of(m_db, QStringLiteral("t_DayAccount"))
                                    .checked({QStringLiteral("BillDate"), QStringLiteral("Remark"), QStringLiteral("JD"),
                                              QStringLiteral("BillType"), QStringLiteral("Charger"),
                                              QStringLiteral("JAmount"), QStringLiteral("DAmount")},
                                             {e.billDate, e.remark, e.jd, e.billType, e.charger, e.jAmount.toVariant(),
                                              e.dAmount.toVariant(), m_shopNo},
                                             {QString(), QStringLiteral("摘要"), QStringLiteral("收支"),
                                              QStringLiteral("收支类别"), QStringLiteral("经手人"), QStringLiteral("收入"),
                                              QStringLiteral("支出")});
    if (e.id.isValid() && !e.id.isNull()) {
        if (isOtherShop(storedShop(e.id), m_shopNo))
            throw DayAccountError(QStringLiteral("非本店数据,不能修改!"));
        QVariantList v = values;
        v << e.id;
        m_db.exec(QStringLiteral("UPDATE t_DayAccount SET BillDate = ?, Remark = ?, JD = ?, BillType = ?, Charger = ?, "
                                 "JAmount = ?, DAmount = ?, ShopNo = ? WHERE ID = ?"),
                  v);
        return e.id;
    }
    SqlQuery q(m_db, QStringLiteral("INSERT INTO t_DayAccount (BillDate, Remark, JD, BillType, Charger, JAmount, DAmount, "
                                    "ShopNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    q.exec(values);
    return q.next() ? q.value(0) : QVariant();
}

void DayAccountService::remove(Transaction &tx, const QVariant &id)
{
    WorkScope work(tx, m_db);
    if (isOtherShop(storedShop(id), m_shopNo))
        throw DayAccountError(QStringLiteral("非本店数据,不能删除!"));
    m_db.exec(QStringLiteral("DELETE FROM t_DayAccount WHERE ID = ?"), {id});
}

} // namespace qz
