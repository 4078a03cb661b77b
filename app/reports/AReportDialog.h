#pragma once

#include "app/reports/ReportTemplateStore.h"
#include "app/shell/widgets/ABase.h"

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz {

class Report;
class ReportDocument;
class TADOConnection;
class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// "打印窗体": the report templates a window has made for itself (its
// caption is the list), and the steps on them: add, rename, delete and
// design (after 编辑), preview and print over the data sets the window
// handed in. The list is a query of the rows without their templates; a
// template is read only for the row being designed, previewed or printed.
class TFrmAReportDlg : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAReportDlg(QWidget *owner = nullptr);
    ~TFrmAReportDlg() override;

    // Points the dialog at the list of `reportClass` over the account set
    // and binds the data sets (master, details 1-4; null ones skipped).
    // False when the list could not be read (the error was shown).
    bool Open(TADOConnection *connection, const QString &reportClass, const QList<TDataSet *> &dataSets);
    // Prints the template of that name at once; an unknown name says so.
    bool PrintByName(const QString &name);

    QString reportClass() const { return m_class; }
    TQZADOQuery *list() const { return m_list; }
    TQZDBGrid *grid() const { return m_grid; }
    // The row editor under the list (增加/修改): name and type.
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QComboBox *typeBox() const { return m_typeBox; }
    bool isEditingRow() const { return m_editing != Editing::None; }

    // The current row, nothing on an empty list.
    std::optional<ReportTemplateRow> currentRow() const;

    // The steps of the buttons.
    void enableEditing();  // 编辑
    void addRow();         // 增加
    void modifyRow();      // 修改
    bool commitRow();      // Enter in the row editor
    void cancelRow();      // Esc in the row editor
    void deleteRow();      // 删除
    void design();         // 设计
    void preview();        // 打印预览
    void print();          // 打印

    // What preview, print and design do with a loaded template; the
    // defaults open the preview window, the print dialog and the designer.
    // Tests put their own in.
    std::function<void(Report &report, const QString &title)> previewHandler;
    std::function<bool(const ReportDocument &doc, const QString &title)> printHandler;
    // Runs the designer; `save` stores the design into the row and answers
    // whether it was stored.
    std::function<void(Report &report, const std::function<bool(const Report &)> &save)> designHandler;

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    enum class Editing { None, Adding, Modifying };
    TADOConnection *m_connection = nullptr;
    QString m_class;
    QList<TDataSet *> m_dataSets;
    TQZADOQuery *m_list;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QPushButton *m_add, *m_modify, *m_delete, *m_design, *m_preview, *m_print, *m_close, *m_editState;
    QLineEdit *m_nameEdit;
    QComboBox *m_typeBox;
    QLabel *m_hint;
    bool m_editEnabled = false;
    Editing m_editing = Editing::None;

    Database &db() const;
    bool reload(qint64 currentId = 0);
    void updateButtons();
    // The current standard row's template loaded into `report` with the
    // data sets bound; false (and said why) otherwise.
    bool loadCurrent(Report &report, ReportTemplateRow *row = nullptr, int *revision = nullptr);
    bool printReport(Report &report, const QString &title);
    bool saveDesign(const Report &report, ReportTemplateRow &row, int &revision);
    void showError(const QString &text);
};

// Registers "TFrmAReportDlg" with the form factory and installs it as the
// report dialog that PrintReport opens.
void RegisterReportWindows();

} // namespace qz
