#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qz {

class Dialect;

// A statistic's period and shop. Dates cover whole days: a row counts from
// midnight of the first day up to (not including) midnight after the last,
// so a row stamped late on the last day counts. An empty shop is every shop.
struct Period {
    QDate from, to;
    QString shopNo;

    bool hasShop() const { return !shopNo.trimmed().isEmpty(); }
};

// A period whose first day lies after its last holds no day: the reports
// give it no rows (sums of nothing), the same on both engines, and the
// statistics windows refuse it before they query.
inline bool isReversedPeriod(const QDate &from, const QDate &to)
{
    return from.isValid() && to.isValid() && from > to;
}
// What the windows say to a reversed period.
QString reversedPeriodMessage();

// Pieces of a WHERE clause with the values they bind, in order.
class Conditions {
public:
    explicit Conditions(const Dialect &dialect) : m_dialect(dialect) {}

    void add(const QString &sql, const QVariantList &values = {});
    // column >= from AND column < the day after `to`.
    void addDays(const QString &column, const QDate &from, const QDate &to);
    // The shop by the code rule; nothing for an empty shop.
    void addShop(const QString &column, const QString &shopNo);
    void addPeriod(const Period &p, const QString &dateColumn, const QString &shopColumn);

    bool isEmpty() const { return m_parts.isEmpty(); }
    // "a AND b ..." (empty without conditions).
    QString joined() const { return m_parts.join(QStringLiteral(" AND ")); }
    // " WHERE a AND b ..." (empty without conditions).
    QString where() const;
    const QVariantList &values() const { return m_values; }

private:
    const Dialect &m_dialect;
    QStringList m_parts;
    QVariantList m_values;
};

// The whole-day bounds as they are bound.
QVariant dayStart(const QDate &d);

} // namespace qz
