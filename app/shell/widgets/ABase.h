#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QFrame;
class QKeyEvent;
class QToolButton;
class QVBoxLayout;

namespace qz {

class TDataSet;

// The report dialog over the report templates kept in the account set
// (ReportClass, owner, report name, master and up to four detail data sets,
// none where not given). The printing subsystem installs it; until then
// PrintReport says that printing is not installed.
using ReportDialogFn = std::function<void(const QString &reportClass, QWidget *owner, const QString &reportName,
                                          const QList<TDataSet *> &dataSets)>;
void SetReportDialog(ReportDialogFn fn);

// The base of the application's dialogs: key preview (the form sees every
// key before its controls), font 宋体 at 12 pixels, centred on the screen,
// 638 × 450 by default, and the tool panel `pnlleft` on the left edge.
// Descendants put their command buttons on the panel (addCommandButton) and
// their controls into client(). A window made for one use
// (the registry's dialogs, the main form's list windows) frees itself when it
// closes; a dialog on the stack is freed with its scope.
class TFrmABase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmABase(QWidget *parent = nullptr);

    QFrame *pnlleft() const { return m_pnlleft; }
    QWidget *client() const { return m_client; }

    // A command button on pnlleft, below those added before. Every command
    // button shows its whole caption: the panel keeps its designed width
    // where the captions fit and grows to its widest button where they do
    // not, and all its buttons take the panel's width.
    QToolButton *addCommandButton(const QString &caption);

    // Hands the window's data to the report dialog: ReportClass is the
    // caller's caption, Master the head data set, Detail1..4 the line data
    // sets (nullptr where there is none). Returns when the dialog has closed.
    void PrintReport(const QString &reportClass, TDataSet *master, TDataSet *detail1 = nullptr,
                     TDataSet *detail2 = nullptr, TDataSet *detail3 = nullptr, TDataSet *detail4 = nullptr);

protected:
    // The command column of pnlleft: the buttons addCommandButton placed,
    // then a stretch; a descendant may add a button below the stretch.
    QVBoxLayout *commandColumn();
    // A command button of pnlleft not yet placed in the column.
    QToolButton *newCommandButton(const QString &caption);

    // The key handler of the form, called before the focused control sees
    // the key; true eats it. The base does nothing.
    virtual bool FormKeyDown(QKeyEvent *event);
    // Moves the focus on, as Enter does in the dialogs.
    void focusNextControl(bool forward = true);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QFrame *m_pnlleft;
    QWidget *m_client;
    QVBoxLayout *m_commandColumn = nullptr;
    int m_commandButtons = 0;
    bool m_centred = false;
};

// Enter or Return.
bool isEnterKey(const QKeyEvent *event);

} // namespace qz
