#pragma once

// The series of the grid chart window, built from a data set's columns
// without widgets: 方式一 charts every record, 方式二 compares columns of one
// row or of the column totals.

#include "platform/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qz {

class TDataSet;

enum class GridChartType { Bar, Line, Pie };

// "柱形", "线形", "饼形"; false for any other text.
bool gridChartTypeOf(const QString &text, GridChartType *type);

struct GridChartColumn {
    QString caption;
    QString field;
    bool numeric = false;
};

struct GridChartPoint {
    QString label;
    Money value;
    bool operator==(const GridChartPoint &o) const = default;
};

struct GridChartSeries {
    QString title;
    GridChartType type = GridChartType::Bar;
    QList<GridChartPoint> points;
};

// The series made, or the message to show instead (empty when none).
struct GridChartResult {
    QList<GridChartSeries> series;
    QString message;
    // False when the chart type was not one of the three: nothing happens.
    bool acted = true;
};

class GridChartData {
public:
    GridChartData(TDataSet *dataSet, QList<GridChartColumn> columns);

    // Titles for the X list (all columns) and the Y lists (numeric ones).
    QStringList xCaptions() const;
    QStringList yCaptions() const;

    // 方式一: one series per checked Y column over all records, labelled by
    // the X column. No X: "请设置X坐标字段"; no series: "请设置Y坐标字段".
    GridChartResult byRecords(const QString &xCaption, const QStringList &checkedY, const QString &typeText) const;
    // 方式二: one point per checked column, from "最后一行", "当前行" or
    // "合计". Nothing checked: "请选择比较字段".
    GridChartResult compare(const QStringList &checked, const QString &typeText, const QString &dataText) const;

    const QList<GridChartColumn> &columns() const { return m_columns; }

private:
    TDataSet *m_data;
    QList<GridChartColumn> m_columns;
    const GridChartColumn *byCaption(const QString &caption) const;
};

} // namespace qz
