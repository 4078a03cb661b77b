#pragma once

#include "framework/print/ReportModel.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace qz {

// The designer's edits of a report template, without a window: page
// setup, bands added, sized and removed, items placed, moved, sized and
// removed on a 1 mm grid, the property table of a band or item, and undo
// of each edit. Items are addressed by band name and index in the band.
class ReportDesignModel {
public:
    static constexpr double GridMm = 1.0;
    static constexpr double MinBandMm = 2.0;
    static constexpr double MinItemMm = 1.0;

    explicit ReportDesignModel(Report &report);

    Report &report() { return m_report; }
    const Report &report() const { return m_report; }
    static double snap(double mm);

    void setPage(const QPageSize &size, QPageLayout::Orientation orientation, const QMarginsF &marginsMm);

    // A band of that kind with a new name ("Detail1" …), 10 mm high.
    ReportBand *addBand(BandKind kind);
    // Removes the band and every reference other bands make to it.
    bool removeBand(const QString &name);
    // Snapped to the grid, at least MinBandMm.
    bool setBandHeight(const QString &name, double heightMm);

    // New items at a snapped position with a default size; nullptr when
    // the band does not exist.
    ReportLabel *addLabel(const QString &band, QPointF posMm, const QString &caption);
    // A field of one of the report's data-set links ("Mstdataset.BillNo").
    ReportDataText *addField(const QString &band, QPointF posMm, const QString &linkDotField);
    ReportExprItem *addExpression(const QString &band, QPointF posMm, const QString &expression);
    ReportLine *addLine(const QString &band, QPointF posMm);
    ReportShape *addShape(const QString &band, QPointF posMm);

    ReportItem *item(const QString &band, int index) const;
    // Moves by whole grid steps; the item stays inside its band's top and
    // left edges. False when there is no such item or nothing moved.
    bool moveItem(const QString &band, int index, double dxMm, double dyMm);
    // Sizes by grid steps, at least MinItemMm wide and high.
    bool resizeItem(const QString &band, int index, double dwMm, double dhMm);
    bool removeItem(const QString &band, int index);

    // The property table: a band's (index -1) or an item's properties as
    // key, caption and value.
    struct Property {
        QString key;
        QString caption;
        QVariant value;
    };
    QList<Property> properties(const QString &band, int index = -1) const;
    // False when the key is not a property of the target or the value
    // does not fit it (nothing changes then).
    bool setProperty(const QString &band, int index, const QString &key, const QVariant &value);

    // Replaces the design with a saved template (a file opened in the
    // designer); a damaged one changes nothing and says why.
    bool loadTemplate(const QByteArray &bytes, QString *error = nullptr);

    bool canUndo() const { return !m_undo.empty(); }
    // Puts the report back as it was before the last edit.
    bool undo();
    // Whether anything changed since setSaved().
    bool isModified() const { return m_modified; }
    void setSaved() { m_modified = false; }

    // "link.Field" of every field of the data sets bound to the report.
    QStringList fieldList() const;
    // Name and description of every function an expression may call.
    static QList<QPair<QString, QString>> functionList();
    static QString bandKindCaption(BandKind kind);

private:
    Report &m_report;
    std::vector<QByteArray> m_undo;
    bool m_modified = false;

    void remember();
    void changed() { m_modified = true; }
    QString newItemName(const QString &prefix) const;
    template <class T> T *addItem(const QString &band, QPointF posMm, const QSizeF &sizeMm, const QString &prefix);
};

} // namespace qz
