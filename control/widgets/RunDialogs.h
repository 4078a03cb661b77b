#pragma once

// The two small windows of a rule's run: the condition dialog "请输入条件值"
// and the progress window "正在处理数据，请稍等...", and the run's window
// side that shows them (messages go through the message service).

#include "control/engine/QueryRunner.h"
#include "framework/data/widgets/Base.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace qz {

// The values of the conditions (wizard rules: field, comparison and value;
// SQL rules: parameter and value). 确定 or F12 take the typed values,
// 取消 or Esc leave them.
class TFrmSetCondition : public TFrmBase {
    Q_OBJECT
public:
    TFrmSetCondition(const QList<ConditionRow> &rows, bool showOperators, QWidget *parent = nullptr);
    // The rows with the values as typed.
    QList<ConditionRow> rows() const;
    QTableWidget *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    QList<ConditionRow> m_rows;
    QTableWidget *m_grid;
    QPushButton *m_ok;
};

// Always on top while a statement runs; the bar is busy in the animation modes.
class TFrmMsgProcess : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmMsgProcess(QWidget *parent = nullptr);
    // Modes: 1 the bar alone; 2 to 6 a busy bar (the animations of the old
    // program: finding, copying, recycling); others the bar.
    void setProgress(const QString &text, int maximum, int position, int mode);
    QLabel *label() const { return m_label; }
    QProgressBar *bar() const { return m_bar; }
    // While a statement runs: "已读取 n 行" and the button 取消 show.
    void showRowsRead(qint64 rows);
    QLabel *rowsLabel() const { return m_rows; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool cancelled() const { return m_cancelled; }

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    QLabel *m_rows;
    QPushButton *m_cancel;
    bool m_cancelled = false;
};

class WidgetRunUi : public QueryRunUi {
public:
    explicit WidgetRunUi(QWidget *parent = nullptr) : m_parent(parent) {}
    ~WidgetRunUi() override;
    bool inputConditionValues(QList<ConditionRow> &rows, bool showOperators) override;
    void showProgress(const QString &text, int maximum, int position, int mode) override;
    void closeProgress() override;
    void showMessage(const QString &text) override;
    bool keepRunning(qint64 rowsRead) override;
    // The progress window while one is shown (at most one at a time).
    TFrmMsgProcess *progressWindow() const { return m_progress; }

private:
    QWidget *m_parent;
    QPointer<TFrmMsgProcess> m_progress;
};

} // namespace qz
