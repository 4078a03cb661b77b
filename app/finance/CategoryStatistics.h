#pragma once

#include "app/shell/BoundStatement.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace qz {

class Dialect;

// The comparisons a filter of the category statistics offers, in the
// order of its list.
QStringList categoryComparisons();

// One comparison of a column with a typed value, bound; the value is
// compared by the code rule and a LIKE pattern escapes %, _ and \ of the
// typed text. An empty or unknown comparison is 等于.
BoundStatement BuildOperatorCondition(const Dialect &dialect, const QString &column, const QString &value,
                                      const QString &comparison);

struct CategoryFilter {
    QString column;     // VIN, CCode, LinkMen, Model
    QString value;      // empty: no condition
    QString comparison; // a caption of categoryComparisons(), or empty
};

// The settlement bills counted and summed by any of 单位, 送修人, 车牌 and
// 车型 ("分类统计").
class CategoryStatistics {
public:
    explicit CategoryStatistics(const Dialect &dialect) : m_dialect(dialect) {}

    // The grouping fields offered, in order, with their columns.
    static QList<QPair<QString, QString>> groupingFields();
    static QString noGroupingMessage() { return QStringLiteral("请选择分类字段"); }

    // The conditions in order: the filters with a value (VIN, CCode,
    // LinkMen), the entry-date range in whole days, then the Model filter.
    // Every condition counts, however long the text.
    BoundStatement where(const QList<CategoryFilter> &filters, const std::optional<QPair<QDate, QDate>> &inDates) const;
    // The statistic grouped by the ticked fields (their captions); throws
    // std::invalid_argument with noGroupingMessage() when none is ticked.
    BoundStatement statement(const QStringList &groupCaptions, const QList<CategoryFilter> &filters,
                             const std::optional<QPair<QDate, QDate>> &inDates) const;

private:
    const Dialect &m_dialect;
};

} // namespace qz
