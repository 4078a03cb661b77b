#pragma once

// Small fixtures of the front-office tests: a few service items and a
// reader for one column of a table.

#include "platform/Database.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

namespace qz::test {

inline Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

inline void addItem(Database &db, const QString &code, const QString &name, const QString &sortKey = QString(),
                    const QString &py = QString(), const char *price = "0")
{
    db.exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, Sortkey, Sortcode, SortName, PY, TimeAmount) "
                           "VALUES (?,?,?,?,?,?,?)"),
            {code, name, sortKey.isEmpty() ? QVariant() : QVariant(sortKey),
             sortKey.isEmpty() ? QVariant() : QVariant(QStringLiteral("C") + sortKey),
             sortKey.isEmpty() ? QVariant() : QVariant(QStringLiteral("分类") + sortKey),
             py.isEmpty() ? QVariant() : QVariant(py), m(price).toVariant()});
}

// One column of a table's rows in the given order, as text.
inline QStringList columnOf(Database &db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    SqlQuery q(db, sql);
    q.exec(values);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace qz::test
