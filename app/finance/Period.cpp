/*
 * Collects the pieces of a WHERE clause together with the values they bind, so that placeholders
 * and values stay in the same order.
 */
#include "app/finance/Period.h"

#include "platform/Dialect.h"

#include <QDateTime>

namespace qz {

QString reversedPeriodMessage()
{
    return QStringLiteral("开始日期不能晚于结束日期!");
}

QVariant dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

// `sql` must hold as many "?" as there are values; one too many or too few shifts every later
// binding.
void Conditions::add(const QString &sql, const QVariantList &values)
{
    m_parts << sql;
    m_values << values;
}

void Conditions::addDays(const QString &column, const QDate &from, const QDate &to)
{
    // With `to` = 31 July the upper bound is 1 August 00:00, exclusive, so a row stamped 31 July
    // 23:59 counts.
    add(QStringLiteral("%1 >= ? AND %1 < ?").arg(column), {dayStart(from), dayStart(to.addDays(1))});
}

void Conditions::addShop(const QString &column, const QString &shopNo)
{
    const QString shop = shopNo.trimmed();
    if (!shop.isEmpty())
        add(m_dialect.equalsNoCase(column, QStringLiteral("?")), {shop});
}

void Conditions::addPeriod(const Period &p, const QString &dateColumn, const QString &shopColumn)
{
    addDays(dateColumn, p.from, p.to);
    addShop(shopColumn, p.shopNo);
}

QString Conditions::where() const
{
    return m_parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + joined();
}

} // namespace qz
