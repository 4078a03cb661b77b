#pragma once

// The pick window "报表数据结果" of the exports ShowResultSQL and
// ShowResultDataset: the rows of a caller's statement or data set; a double
// click picks the value of the key column of that row (the last double
// click wins). A caller's statement is shown read-only; only a caller's own
// data set may be edited there.

#include "framework/data/widgets/Base.h"

#include <memory>

namespace qz {

class TADOConnection;
class TDataSet;
class TDataSource;
class TQZDBGrid;

class TFrmShowResult : public TFrmBase {
    Q_OBJECT
public:
    TFrmShowResult(TDataSet &rows, const QString &keyField, bool editable, QWidget *parent = nullptr);
    ~TFrmShowResult() override;
    TQZDBGrid *grid() const { return m_grid; }
    // Takes the key column's value of the current row (the double click).
    void PickCurrent();
    QString picked() const { return m_picked; }

private:
    TDataSet &m_rows;
    QString m_keyField;
    QString m_picked;
    std::unique_ptr<TDataSource> m_source;
    TQZDBGrid *m_grid;
};

// Without rows the value is left as it was; otherwise it becomes the value
// picked, empty when the window closed without a pick. A failing statement
// raises to the caller.
bool PickFromStatement(TADOConnection &connection, const QString &sql, const QString &keyField, QString &value,
                       QWidget *parent);
bool PickFromDataSet(TDataSet &dataSet, const QString &keyField, QString &value, QWidget *parent);

} // namespace qz
