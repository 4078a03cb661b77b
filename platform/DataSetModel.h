#pragma once

// Lets a Qt view show any data set: one row per record in the data set's
// current order (an insert shows as an extra row), one column per visible
// field. Rows are read on demand, so a view paints only what it shows.

#include "platform/DataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <memory>

namespace qz {

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSource *source, QObject *parent = nullptr);
    ~TDataSetModel() override;

    TDataSource *dataSource() const { return m_source; }
    // The field shown in a column (nullptr outside).
    TField *fieldAt(int column) const;
    int columnOf(const TField *field) const;
    // The text of the last refused edit (setData returned false).
    QString lastError() const { return m_lastError; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Moves to the row, puts the data set into edit mode and sets the field's
    // text (EditRole); a refused value leaves the record unchanged.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The data set's current record moved to another row.
    void currentRowChanged(int row);

private:
    class Link;
    friend class Link;
    void rebuildColumns();
    void reset();
    void recordChanged(TField *field);

    QPointer<TDataSource> m_source;
    std::unique_ptr<Link> m_link;
    QList<QPointer<TField>> m_columns;
    int m_lastRow = -1;
    QString m_lastError;
};

} // namespace qz
