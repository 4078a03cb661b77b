/*
 * Connects a data set to Qt views in both directions. The link turns data set events into model
 * resets, row repaints or currentRowChanged, while reads go straight to the data set's view
 * methods and edits go through setData. The columns are a list of visible fields that stays fixed
 * between resets. m_lastRow is shared by scrolling and resets, so the row signal goes out only
 * when the row differs.
 */
#include "platform/DataSetModel.h"

#include "platform/DataSet.h"

namespace qz {

class TDataSetModel::Link : public TDataLink {
public:
    explicit Link(TDataSetModel *m) : model(m) {}
    TDataSetModel *model;

protected:
    void ActiveChanged() override { model->reset(); }
    void LayoutChanged() override { model->reset(); }
    void DataSetChanged() override { model->reset(); }
    void DataSetScrolled(int) override
    {
        // The row is asked for afresh instead of using the argument, so that an insert row is
        // counted as views count it.
        int row = DataSet() ? DataSet()->viewCurrentRow() : -1;
        if (row != model->m_lastRow) {
            model->m_lastRow = row;
            emit model->currentRowChanged(row);
        }
    }
    void EditingChanged() override { model->recordChanged(nullptr); }
    void RecordChanged(TField *field) override { model->recordChanged(field); }
};

TDataSetModel::TDataSetModel(TDataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_link(std::make_unique<Link>(this))
{
    rebuildColumns();
    m_link->setDataSource(source);
}

TDataSetModel::~TDataSetModel()
{
    // Detached while every member is still alive: m_columns is destroyed before m_link, so a late
    // callback from the link would reach a dead list.
    m_link->setDataSource(nullptr);
}

void TDataSetModel::rebuildColumns()
{
    m_columns.clear();
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    for (TField *f : ds->Fields())
        if (f->Visible())
            m_columns.append(f);
}

void TDataSetModel::reset()
{
    beginResetModel();
    // Done between begin and end, so views do not see the column count change outside a reset.
    rebuildColumns();
    endResetModel();
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    int row = ds ? ds->viewCurrentRow() : -1;
    if (row != m_lastRow) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

void TDataSetModel::recordChanged(TField *field)
{
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || m_columns.isEmpty())
        return;
    int row = ds->viewCurrentRow();
    if (row < 0)
        return;
    int col = field ? columnOf(field) : -1;
    if (field && col < 0)
        return;
    // Without a field the whole row is repainted: with 4 columns that is 0 to 3, while a field in
    // column 2 repaints only that cell.
    emit dataChanged(index(row, col < 0 ? 0 : col), index(row, col < 0 ? int(m_columns.size()) - 1 : col));
}

TField *TDataSetModel::fieldAt(int column) const
{
    // The entries are QPointers, so a field deleted since the last reset gives nullptr here, which
    // callers must expect.
    return column >= 0 && column < m_columns.size() ? m_columns[column].data() : nullptr;
}

int TDataSetModel::columnOf(const TField *field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == field)
            return i;
    return -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells in a table have no child rows.
    if (parent.isValid() || !m_source || !m_source->DataSet())
        return 0;
    return m_source->DataSet()->viewRowCount();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    TField *f = fieldAt(index.column());
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!f || !ds || !index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return ds->viewDisplayText(index.row(), f);
    case Qt::EditRole:
        return ds->viewValue(index.row(), f);
    case Qt::TextAlignmentRole:
        switch (f->Alignment()) {
        case TAlignment::taRightJustify: return int(Qt::AlignRight | Qt::AlignVCenter);
        case TAlignment::taCenter: return int(Qt::AlignCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return QVariant();
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        TField *f = fieldAt(section);
        return f ? QVariant(f->DisplayLabel()) : QVariant();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    TField *f = fieldAt(index.column());
    if (f && f->CanModify() && !(m_link && m_link->ReadOnly()))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *f = fieldAt(index.column());
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (role != Qt::EditRole || !f || !ds)
        return false;
    m_lastError.clear();
    try {
        // Moving comes first, since Edit works on the current record. For the row already being
        // edited the move does nothing, so several cells can be changed within one edit.
        ds->viewSetCurrentRow(index.row());
        ds->Edit();
        f->setText(value.toString());
        return true;
    } catch (const EDatabaseError &e) {
        // Caught before std::exception, its base, to keep the original QString instead of
        // converting what() back from bytes. An EAbort lands in the handler below and also makes
        // setData return false.
        m_lastError = e.message();
    } catch (const std::exception &e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

} // namespace qz
