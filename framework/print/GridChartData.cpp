/*
 * Turns the records of a data set into chart series, either one series per chosen column or one
 * series comparing several columns. Callers pass captions, which are resolved to columns and then
 * to fields; captions that match no column are skipped. Both builders move the data set's own
 * cursor, so a KeepPosition guard restores the record and the controls on every way out. The data
 * set is borrowed and must outlive the object.
 */
#include "framework/print/GridChartData.h"

#include "platform/CodeRule.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

namespace qz {

namespace {

Money valueOf(TField *f)
{
    // A missing field, a null and a value that does not convert all give the default Money, so
    // each record still yields a point.
    if (!f || f->IsNull())
        return Money();
    bool ok = false;
    const Money m = Money::fromVariant(f->Value(), &ok);
    return ok ? m : Money();
}

// Puts the data set back on the record it was on, with its controls on.
struct KeepPosition {
    TDataSet *ds;
    TBookmark mark;
    explicit KeepPosition(TDataSet *d) : ds(d), mark(d->GetBookmark()) { ds->DisableControls(); }
    ~KeepPosition()
    {
        // An exception leaving a destructor would end the program, so a failed return to the
        // bookmark is swallowed and the controls are still enabled again.
        try {
            ds->GotoBookmark(mark);
        } catch (...) {
        }
        ds->EnableControls();
    }
};

} // namespace

bool gridChartTypeOf(const QString &text, GridChartType *type)
{
    if (text == QStringLiteral("柱形"))
        *type = GridChartType::Bar;
    else if (text == QStringLiteral("线形"))
        *type = GridChartType::Line;
    else if (text == QStringLiteral("饼形"))
        *type = GridChartType::Pie;
    else
        return false;
    // On false, *type is left unset, so callers must test the result before using it.
    return true;
}

GridChartData::GridChartData(TDataSet *dataSet, QList<GridChartColumn> columns)
    : m_data(dataSet), m_columns(std::move(columns))
{
}

QStringList GridChartData::xCaptions() const
{
    QStringList out;
    for (const GridChartColumn &c : m_columns)
        out << c.caption;
    return out;
}

QStringList GridChartData::yCaptions() const
{
    QStringList out;
    for (const GridChartColumn &c : m_columns)
        if (c.numeric)
            out << c.caption;
    return out;
}

const GridChartColumn *GridChartData::byCaption(const QString &caption) const
{
    // With duplicate captions the first column wins. The pointer refers into m_columns and is not
    // owned by the caller.
    for (const GridChartColumn &c : m_columns)
        if (sameCode(c.caption, caption))
            return &c;
    return nullptr;
}

GridChartResult GridChartData::byRecords(const QString &xCaption, const QStringList &checkedY,
                                         const QString &typeText) const
{
    GridChartResult r;
    if (xCaption.isEmpty()) {
        r.message = QStringLiteral("请设置X坐标字段");
        return r;
    }
    GridChartType type;
    if (!gridChartTypeOf(typeText, &type)) {
        r.acted = false;
        return r;
    }
    const GridChartColumn *x = byCaption(xCaption);
    QList<std::pair<const GridChartColumn *, TField *>> ys;
    for (const QString &caption : checkedY) {
        const GridChartColumn *y = byCaption(caption);
        if (!y)
            continue;
        GridChartSeries s;
        s.title = y->caption;
        s.type = type;
        r.series << s;
        // Appended together with the series, so ys[i] belongs to r.series[i] even when captions
        // were skipped: A, unknown, B gives indexes 0 and 1. The field is null on a closed data
        // set.
        ys << std::pair{y, m_data && m_data->Active() ? m_data->FindField(y->field) : nullptr};
    }
    if (r.series.isEmpty()) {
        r.message = QStringLiteral("请设置Y坐标字段");
        return r;
    }
    // Without open data the titled series are returned with no points. This must come before the
    // guard, which dereferences the data set.
    if (!m_data || !m_data->Active())
        return r;
    KeepPosition keep(m_data);
    TField *xf = x ? m_data->FindField(x->field) : nullptr;
    for (m_data->First(); !m_data->Eof(); m_data->Next()) {
        const QString label = xf ? xf->DisplayText() : QString();
        for (qsizetype i = 0; i < ys.size(); ++i)
            r.series[i].points << GridChartPoint{label, valueOf(ys[i].second)};
    }
    return r;
}

GridChartResult GridChartData::compare(const QStringList &checked, const QString &typeText,
                                       const QString &dataText) const
{
    GridChartResult r;
    GridChartType type;
    if (!gridChartTypeOf(typeText, &type)) {
        r.acted = false;
        return r;
    }
    if (checked.isEmpty()) {
        r.message = QStringLiteral("请选择比较字段");
        return r;
    }
    GridChartSeries s;
    s.type = type;
    if (m_data && m_data->Active()) {
        KeepPosition keep(m_data);
        for (const QString &caption : checked) {
            const GridChartColumn *c = byCaption(caption);
            if (!c)
                continue;
            TField *f = m_data->FindField(c->field);
            Money value;
            if (dataText == QStringLiteral("合计")) {
                for (m_data->First(); !m_data->Eof(); m_data->Next())
                    value += valueOf(f);
            } else if (dataText == QStringLiteral("当前行")) {
                // keep.mark was taken on entry, so this is the record that was current when the
                // caller asked.
                m_data->GotoBookmark(keep.mark);
                value = valueOf(f);
            } else {
                // Any text other than the two above, not just "最后一行", reads the last record.
                m_data->Last();
                value = valueOf(f);
            }
            s.points << GridChartPoint{c->caption, value};
        }
    }
    // Added even without points, so a closed data set gives one empty series and no message.
    r.series << s;
    return r;
}

} // namespace qz
