#pragma once

// The windows of the report library: the result window "报表数据结果" that
// shows a run's rows (ReportWindows.cpp), and the report manager "报表管理"
// over the rule table with its caption renaming (QueryManagerWindow.cpp).
// Buttons whose service is not part of this program yet (the spreadsheet
// export, charts without a chart hook) are hidden.

#include "control/engine/FieldCaptionRename.h"
#include "control/engine/QueryControl.h"
#include "control/engine/RuleLibrary.h"
#include "framework/data/QzMemTable.h"
#include "control/widgets/ResultWindowBase.h"
#include "framework/data/widgets/Base.h"
#include "framework/print/GridPrint.h"
#include "platform/AdoQuery.h"

#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace qz {

class TADOConnection;
class TDataSource;
class TQZCustomDBGrid;
class TQZDBGrid;

// Where the result window sends its grid to print: PrintDBGrid unless
// replaced (the tests watch the call instead of a printer).
using ResultPrinter = std::function<void(TQZCustomDBGrid *grid, const GridPrintSettings &settings,
                                         const QString &title1, const QString &title2, const QString &footExpr,
                                         bool preview)>;

// The result window's paper list: A4 portrait, margins 20 mm top and
// bottom, 15 mm left and right, grid lines, title 1 in 19-pixel 宋体, title
// 2 in 16-pixel bold 宋体, the other texts in 12-pixel 宋体, the page number
// with "(续页)" under the grid, span pages turning to landscape, the last
// page's footer, no zoom and no page sums.
GridPrintSettings ResultPrintSettings();

// The drawing of a result row by its kind: headers (3) bold, one point
// smaller, on the button face; subtotals and the total (4) bold, one point
// smaller; data and blank rows as the grid draws them.
struct ResultRowStyle {
    bool bold = false;
    bool shaded = false;
    int pointDelta = 0;
};
ResultRowStyle ResultRowStyleOf(int kind);

// The layout file of a result window: one name for reading and writing,
// made from the report name by the grid's safe-name rule.
QString ResultLayoutFileName(const QString &reportName);

// Where a result window finds its rule row and data again (for 保存设置 and
// drill-downs); each window keeps its own.
struct ResultSource {
    TADOConnection *rules = nullptr; // the rule table's connection
    Database *data = nullptr;        // the data connection
    QString hostFolder;
    QString formName;
    QString reportName;
};

class TFrmReportData : public TResultWindowBase {
    Q_OBJECT
public:
    // Copies the run's rows of `run`; the caller's rule is left as it was.
    TFrmReportData(const QString &op, const TQZQueryControl &run, const ResultSource &source,
                   QWidget *parent = nullptr);
    ~TFrmReportData() override;

    TQZDBGrid *grid() const { return m_grid; }
    TQzMemTable &rows() { return m_table; }
    QLabel *conditionLabel() const { return m_condition; }
    QLabel *counterLabel() const { return m_counter; }
    // The reports the drill-down offers, in call order, without repeats.
    QStringList subReports() const;
    // The value a call passes from the current row; empty for a
    // Year/Month/Day receiver or a missing column (then *missing is set).
    QString CallValue(const TCallSection &call, bool *missing = nullptr) const;
    // Runs a called report over this window (nothing when it is not there).
    void RunSubReport(const QString &formName, const QString &reportName);
    // 保存设置: the columns' widths and visibility into the own rule, saved.
    bool SaveDisplaySettings();
    // 设置 > 财务线设置.
    void SelectGridFields();
    TQZQueryControl &ownRule() { return m_editor; }
    void updateCounter();
    // The page title read from tAccount when the window was made.
    QString pageTitle() const { return m_pageTitle; }
    // 预览 (F9) and 打印 (F10) on ResultPrintSettings: page title, report
    // name and the two foot lines (condition summary, print time and
    // operator).
    void PrintResult(bool preview) override;
    void setPrinter(ResultPrinter printer) { m_printer = std::move(printer); }

    // Shows a run modally (the export ShowReportData and drill-downs).
    static void Show(const QString &op, const TQZQueryControl &run, const ResultSource &source,
                     QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpColumns(const TQZQueryControl &run);
    void exportToWord();
    void exportToExcel();
    // The rule row's ReportMemo: the footnote of the exports.
    QString reportMemo() const;

    QString m_op;
    ResultSource m_source;
    TQZQueryControl m_editor;  // the own rule, written back by 保存设置
    TADOQuery m_ruleRow;       // its row
    TQzMemTable m_table;
    std::unique_ptr<TDataSource> m_dataSource;
    TQZDBGrid *m_grid = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_condition = nullptr;
    QLabel *m_counter = nullptr;
    QMenu *m_drillMenu = nullptr;
    QString m_conditionSummary;
    QString m_pageTitle;
    ResultPrinter m_printer;
};

// The money-column dialog "设置货币财务线显示列": the numeric columns by
// title, ticked when drawn as digit cells; 确定 writes the ticks into the
// rule's display settings (found or added by field name).
class TFrmSetField : public TFrmBase {
    Q_OBJECT
public:
    TFrmSetField(TQZDBGrid *grid, TQZQueryControl &rule, QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    void setAll(bool on);
    void apply();

private:
    TQZDBGrid *m_grid;
    TQZQueryControl &m_rule;
    QListWidget *m_list;
};

// "批修改字段显示名称": the batch rename of the report manager. The field
// to rename is found by its name in the database (原字段名称) or by the name
// it shows now (原显示名称); 新显示名称 is the name it shows from now on.
// 确定 checks that both are filled in and closes; the manager renames.
class TFrmChangCFieldName : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmChangCFieldName(QWidget *parent = nullptr);
    CaptionMatch match() const;
    void setMatch(CaptionMatch match);
    QLineEdit *oldNameEdit() const { return m_old; }
    QLineEdit *newNameEdit() const { return m_new; }
    QString oldName() const;
    QString newName() const;

public slots:
    void accept() override;

private:
    QRadioButton *m_byField;
    QRadioButton *m_byCaption;
    QLineEdit *m_old;
    QLineEdit *m_new;
};

// The report manager over the rule table.
class TFrmOpenQuery : public TFrmBase {
    Q_OBJECT
public:
    TFrmOpenQuery(TADOConnection &rules, TADOConnection &data, const QString &hostFolder, QWidget *parent = nullptr);
    ~TFrmOpenQuery() override;

    void setOperator(const QString &op) { m_op = op; }
    void setFormName(const QString &form) { m_formName = form; }
    void setFixedGroup(const QString &group) { m_fixedGroup = group; }
    void setValues(const QStringList &values) { m_values = values; }
    // Fills the groups and lists the rows as the window's start-up does.
    void Prepare();
    // Lists the one rule of form and report (the hidden manager's run).
    void SelectRule(const QString &reportName);
    TADOQuery &ruleQuery() { return m_query; }
    QComboBox *groupBox() const { return m_groups; }
    // The rules listed: 序号 and 报表名称, edited in place.
    TQZDBGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &caption) const;

    // 查询 (F9): the current rule with the caller's values, run and shown.
    bool RunCurrent();
    // 设定: with the design password, the current rule goes to `wizard`;
    // it is saved only when the wizard was confirmed and a row is current.
    // Without rows the wizard still opens on an empty rule, which is not kept.
    bool DesignCurrent(const QString &password, const std::function<bool(TQZQueryControl &)> &wizard);
    // The wizard window on a rule, the dictionary of `dictionary`.
    static bool RunWizard(TQZQueryControl &rule, Database *dictionary, QWidget *parent);
    // 增加: a new row at the end of the list, its name edited in the grid;
    // it is stored when it is posted with a name of its own.
    void AddRule();
    // 删除 (asks), 导出, 导入.
    void DeleteRule();
    bool ExportCurrent(const QString &fileName);
    // The sample picture of the current rule from a file (double click on
    // the picture); false without a row or for a file that is no picture.
    bool SetPicture(const QString &fileName);
    bool ImportFile(const QString &fileName);
    // 批改显示名称: the batch rename dialog, then the rename in the rules
    // listed, with what it did said.
    void RenameCaptions();
    // The rename itself over the rules listed; false (and said why) when
    // nothing could be written.
    bool RenameCaptions(CaptionMatch match, const QString &name, const QString &newCaption);

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listGroup();
    void refreshList();
    void showCurrent();
    void saveDetails();
    // A new row's form, group and position; a row's name checked before it
    // is stored.
    void newRow();
    void checkRow();
    // After a row named anew (added, renamed) is stored: the administrator's
    // right to run it.
    void grantNamedRow();
    // Stores a row added or edited in the grid; false when it was refused
    // (the message said why).
    bool postPending();

    RuleTable m_table;
    TADOConnection &m_data;
    QString m_hostFolder, m_op, m_formName, m_fixedGroup;
    QStringList m_values;
    TADOQuery m_query;
    TDataSource *m_source = nullptr;
    TQZQueryControl m_rule;
    QComboBox *m_groups = nullptr;
    TQZDBGrid *m_grid = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_picture = nullptr;
    bool m_filling = false;
    bool m_namedAnew = false; // the row being stored has a name it had not
};

} // namespace qz
