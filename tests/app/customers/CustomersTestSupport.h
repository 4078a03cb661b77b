#pragma once

// Small helpers of the customer tests: a column read as one text (sorted
// or in order) and a unit of work answered as its message.

#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "app/documents/ShownRow.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <functional>

namespace qz::test {

// The values of the first column, sorted and joined by ",".
inline QString sortedColumn(Database &db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    SqlQuery q(db, sql);
    q.exec(values);
    while (q.next())
        out << q.value(0).toString();
    out.sort();
    return out.join(QLatin1Char(','));
}

// The values of the first column in the order the statement gives them.
inline QString orderedColumn(Database &db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    SqlQuery q(db, sql);
    q.exec(values);
    while (q.next())
        out << q.value(0).toString();
    return out.join(QLatin1Char(','));
}

// Runs `step` in one unit of work and answers what a window would show:
// the refusal's message, "存盘失败！" for any other failure, "" once it
// committed.
inline QString unitMessage(Database &db, const std::function<void(Transaction &)> &step)
{
    try {
        Transaction tx(db);
        step(tx);
        tx.commit();
    } catch (const CustomerError &e) {
        return e.message();
    } catch (const CardError &e) {
        return e.message();
    } catch (const ValueRefused &e) {
        return e.message();
    } catch (const RowChangedElsewhere &e) {
        return e.message();
    } catch (const std::exception &) {
        return QStringLiteral("存盘失败！");
    }
    return QString();
}

} // namespace qz::test
