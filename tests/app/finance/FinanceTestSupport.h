/*
 * Writes rows straight into the tables with SQL, so that a test decides each amount, time and shop
 * itself and no service or rule alters them. money() and at() turn short literals into bindable
 * values, and each add function uses them or takes their results to run one INSERT.
 */
#pragma once

// Fixture rows of the finance tests: bills, stock documents, receipts and
// journal rows, with amounts given as decimal texts.

#include "platform/Database.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

namespace qz::test {

// `text` has to be a valid decimal amount, because the result of parse() is dereferenced without a
// test.
inline QVariant money(const char *text)
{
    return Money::parse(QString::fromLatin1(text))->toVariant();
}

// Without h and min the time is midnight: at(2003, 7, 9) is 2003-07-09 00:00.
inline QVariant at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// A settlement bill entered (INtime, BillDate) at `when`.
inline void addBill(Database &db, const QString &no, const QVariant &when, const char *total, const char *received,
                    const char *dec, const char *cost, const QString &shop = QStringLiteral("01"),
                    const char *parts = "0", const char *times = "0")
{
    // A null `received` stores NULL, which differs from "0". The bound values follow the column
    // list, not the parameter order: parts and times come before shop here.
    db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, BillDate, INtime, TotalAmount, Received, DecAmount, "
                           "CostAmount, PartsAmount, TimesAmount, ShopNo) VALUES (?,?,?,?,?,?,?,?,?,?)"),
            {no, when, when, money(total), received ? money(received) : QVariant(), money(dec), money(cost),
             money(parts), money(times), shop});
}

inline void addReceipt(Database &db, const QString &table, const QString &billNo, const QVariant &when,
                       const char *amount, const QString &acctype, const QString &shop = QStringLiteral("01"))
{
    // Only t_ReceptionDlt3 is written with a ShopNo; for other tables `shop` is ignored. Table
    // names cannot be bound, so the name is put into the statement text.
    if (table.compare(QLatin1String("t_ReceptionDlt3"), Qt::CaseInsensitive) == 0)
        db.exec(QStringLiteral("INSERT INTO t_ReceptionDlt3 (BillNo, ReceivTime, Amount, acctype, ShopNo) VALUES (?,?,?,?,?)"),
                {billNo, when, money(amount), acctype, shop});
    else
        db.exec(QStringLiteral("INSERT INTO %1 (BillNo, ReceivTime, Amount, acctype) VALUES (?,?,?,?)").arg(table),
                {billNo, when, money(amount), acctype});
}

// A stock document head (t_InMst, t_InTMst, t_OutMst, t_OutTMst).
inline void addStockHead(Database &db, const QString &table, const QString &no, const QVariant &when, const char *total,
                         const char *cost = nullptr, const QString &shop = QStringLiteral("01"))
{
    // Without a cost the column is left out of the statement, so it takes the table's default
    // instead of an explicit NULL.
    if (cost)
        db.exec(QStringLiteral("INSERT INTO %1 (BillNo, BillDate, TotalAmount, CostAmount, ShopNo) VALUES (?,?,?,?,?)").arg(table),
                {no, when, money(total), money(cost), shop});
    else
        db.exec(QStringLiteral("INSERT INTO %1 (BillNo, BillDate, TotalAmount, ShopNo) VALUES (?,?,?,?)").arg(table),
                {no, when, money(total), shop});
}

inline void addDayAccount(Database &db, const QVariant &when, const QString &jd, const char *j, const char *d,
                          const QString &shop = QStringLiteral("01"))
{
    // Both amounts are stored as given, whatever `jd` says, so a fixture can hold a row that
    // DayAccountRule would have altered.
    db.exec(QStringLiteral("INSERT INTO t_DayAccount (BillDate, JD, JAmount, DAmount, ShopNo) VALUES (?,?,?,?,?)"),
            {when, jd, money(j), money(d), shop});
}

} // namespace qz::test
