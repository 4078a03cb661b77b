/*
 * Turns filter texts and ticked fields into one grouped SELECT over t_ReceptionMst and hands it
 * back without running it. statement() picks the grouping columns and takes its WHERE from
 * where(), which has BuildOperatorCondition() write each filter. Values meet their ? marks by
 * position, so conditions and values have to be added together and in the same order.
 */
#include "app/finance/CategoryStatistics.h"

#include "app/finance/Period.h"
#include "platform/Dialect.h"

namespace qz {

QStringList categoryComparisons()
{
    return {QStringLiteral("等于"),   QStringLiteral("前字符为"),   QStringLiteral("后字符为"),
            QStringLiteral("包含于"), QStringLiteral("不包含"),     QStringLiteral("左边不等于"),
            QStringLiteral("右边不等于"), QStringLiteral("不等于")};
}

// The typed text goes into the bound values only, while the column is put into the SQL as it
// stands, so callers must pass a real column name. For 前字符为 and the text AB the pattern is AB%,
// for 后字符为 %AB and for 包含于 %AB%; the negative forms wrap the same test in NOT.
BoundStatement BuildOperatorCondition(const Dialect &dialect, const QString &column, const QString &value,
                                      const QString &comparison)
{
    const QString like = dialect.likeNoCase(column, QStringLiteral("?"));
    const QString escaped = Dialect::escapeLike(value);
    const QString c = comparison.trimmed();
    if (c == QStringLiteral("前字符为"))
        return {like, {escaped + QLatin1Char('%')}};
    if (c == QStringLiteral("后字符为"))
        return {like, {QLatin1Char('%') + escaped}};
    if (c == QStringLiteral("包含于"))
        return {like, {QLatin1Char('%') + escaped + QLatin1Char('%')}};
    if (c == QStringLiteral("不包含"))
        return {QStringLiteral("NOT (%1)").arg(like), {QLatin1Char('%') + escaped + QLatin1Char('%')}};
    if (c == QStringLiteral("左边不等于"))
        return {QStringLiteral("NOT (%1)").arg(like), {escaped + QLatin1Char('%')}};
    if (c == QStringLiteral("右边不等于"))
        return {QStringLiteral("NOT (%1)").arg(like), {QLatin1Char('%') + escaped}};
    // Equality knows no wildcards, so the text is bound unescaped; the escaped form would not
    // match a stored value that contains % or _.
    if (c == QStringLiteral("不等于"))
        return {QStringLiteral("NOT (%1)").arg(dialect.equalsNoCase(column, QStringLiteral("?"))), {value}};
    return {dialect.equalsNoCase(column, QStringLiteral("?")), {value}};
}

QList<QPair<QString, QString>> CategoryStatistics::groupingFields()
{
    return {{QStringLiteral("单位"), QStringLiteral("CCode")},
            {QStringLiteral("送修人"), QStringLiteral("LinkMen")},
            {QStringLiteral("车牌"), QStringLiteral("VIN")},
            {QStringLiteral("车型"), QStringLiteral("Model")}};
}

BoundStatement CategoryStatistics::where(const QList<CategoryFilter> &filters,
                                         const std::optional<QPair<QDate, QDate>> &inDates) const
{
    Conditions c(m_dialect);
    const auto addFilter = [&](const CategoryFilter &f) {
        // Only an empty text drops the filter; a text of blanks still makes a condition.
        if (f.value.isEmpty())
            return;
        const BoundStatement b = BuildOperatorCondition(m_dialect, f.column, f.value, f.comparison);
        c.add(b.sql, b.values);
    };
    const auto isModel = [](const CategoryFilter &f) { return f.column.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0; };
    for (const CategoryFilter &f : filters)
        if (!isModel(f))
            addFilter(f);
    if (inDates)
        c.addDays(QStringLiteral("InTime"), inDates->first, inDates->second);
    for (const CategoryFilter &f : filters)
        if (isModel(f))
            addFilter(f);
    return {c.where(), c.values()};
}

BoundStatement CategoryStatistics::statement(const QStringList &groupCaptions, const QList<CategoryFilter> &filters,
                                             const std::optional<QPair<QDate, QDate>> &inDates) const
{
    QStringList select, group;
    // Walking the offered fields instead of the ticked captions fixes the column order and keeps
    // unknown or repeated captions out of the SQL: 车型 ticked before 单位 still gives CCode, Model.
    for (const auto &[caption, column] : groupingFields()) {
        if (!groupCaptions.contains(caption))
            continue;
        group << column;
        select << QStringLiteral("%1 AS %2").arg(column, m_dialect.quoteIdentifier(caption));
    }
    if (group.isEmpty())
        throw std::invalid_argument(noGroupingMessage().toStdString());
    const BoundStatement w = where(filters, inDates);
    const auto m = [](const QString &e) { return Dialect::money(QStringLiteral("SUM(%1)").arg(e)); };
    // The first arg() call fills %1 to %9 together and leaves %10 to the second. Typed text cannot
    // disturb that second pass, because the WHERE text holds ? marks in its place.
    const QString sql =
        QStringLiteral("SELECT %1, COUNT(*) AS %2, %3 AS %4, %5 AS %6, %7 AS %8 FROM t_ReceptionMst%9 GROUP BY %10")
            .arg(select.join(QStringLiteral(", ")), m_dialect.quoteIdentifier(QStringLiteral("台次")),
                 m(QStringLiteral("TotalAmount")), m_dialect.quoteIdentifier(QStringLiteral("金额")),
                 m(QStringLiteral("PartsAmount")), m_dialect.quoteIdentifier(QStringLiteral("材料金额")),
                 m(QStringLiteral("TimesAmount")), m_dialect.quoteIdentifier(QStringLiteral("工时金额")), w.sql)
            .arg(group.join(QStringLiteral(", ")));
    return {sql, w.values};
}

} // namespace qz
