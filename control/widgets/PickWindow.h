#pragma once

// The pick window "报表数据结果" of the exports ShowResultSQL and
// ShowResultDataset: the rows of a caller's statement or data set; a double
// click picks the value of the key column of that row (the last double
// click wins). A caller's statement is shown read-only; only a caller's own
// data set may be edited there. Its outputs are the result window's:
// 图表, Excel, Word, 预览 (F9), 打印 (F10), the font size and 退出 (Esc).

#include "control/widgets/ResultWindowBase.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace qz {

class TADOConnection;
class TDataSet;
class TDataSource;
class TQZCustomDBGrid;
class TQZDBGrid;

// Where the pick window sends its grid to print: PrintGrid unless replaced
// (the tests watch the call instead of a printer).
using PickPrinter = std::function<void(TQZCustomDBGrid *grid, const QString &title1, const QString &title2,
                                       const QString &footExpr, bool preview)>;

class TFrmShowResult : public TResultWindowBase {
    Q_OBJECT
public:
    TFrmShowResult(TDataSet &rows, const QString &keyField, bool editable, QWidget *parent = nullptr);
    ~TFrmShowResult() override;
    TQZDBGrid *grid() const { return m_grid; }
    // Takes the key column's value of the current row (the double click).
    void PickCurrent();
    QString picked() const { return m_picked; }

    QLabel *titleLabel() const { return m_title; }
    // The one-line total under the grid: the footer of prints and exports.
    QLineEdit *totalLine() const { return m_total; }
    // 预览 (F9) and 打印 (F10): no page title 1, the title label as page
    // title 2, the total line as footer.
    void PrintResult(bool preview) override;
    void setPrinter(PickPrinter printer) { m_printer = std::move(printer); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDataSet &m_rows;
    QString m_keyField;
    QString m_picked;
    std::unique_ptr<TDataSource> m_source;
    TQZDBGrid *m_grid;
    QLabel *m_title = nullptr;
    QLabel *m_condition = nullptr;
    QLineEdit *m_total = nullptr;
    PickPrinter m_printer;
};

// Without rows the value is left as it was; otherwise it becomes the value
// picked, empty when the window closed without a pick. A failing statement
// raises to the caller.
bool PickFromStatement(TADOConnection &connection, const QString &sql, const QString &keyField, QString &value,
                       QWidget *parent);
bool PickFromDataSet(TDataSet &dataSet, const QString &keyField, QString &value, QWidget *parent);

} // namespace qz
