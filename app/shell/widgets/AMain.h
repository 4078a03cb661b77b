#pragma once

#include "app/shell/MainMenuTree.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace qz {

class TFrmADesktop;
class TQZXPMenu;

// The program's MDI frame: the main menu, the four status-bar panels and the
// area in which the desktop and every list window open. Made once the data
// module is up: it loads the options row into the globals and stops expired
// date cards; its first showing runs the login (no operator: the program
// ends) and builds the report-centre menu from the stored rules. Commands
// pass the rights check and then open their window through OpenCommand /
// OpenChildForm, which brings an open window of the same name forward
// instead of making a second one. Closing asks first.
class TFrmAMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmAMain(QWidget *parent = nullptr);
    ~TFrmAMain() override;

    // The one main form while it lives (the desktop and list windows call it).
    static TFrmAMain *instance();

    // Shows the MDI child named `name` (compared without regard to case) or
    // makes one of the registered class; nullptr when the class is not
    // registered. No rights check: the callers make it.
    QWidget *OpenChildForm(const QString &className, const QString &name);
    // Opens the list window of a command caption; any other caption does
    // nothing.
    QWidget *OpenCommand(const QString &caption);
    // Runs one report of the report centre through the query library.
    void RunCenterReport(const QString &reportName);
    void ReportMenuItemClick(const QString &caption);
    void BuildReportMenu();
    // The report manager and one named report of the query library, with the
    // account-set connection for rules and data.
    bool CallFindString(const QString &formName);
    bool CallQueryString(const QString &formName, const QString &reportName);

    // 更换用户: the login again; the windows opened under the previous
    // operator close when another operator logs in.
    void ChangeUser();
    // The desktop behind the list windows (made once).
    TFrmADesktop *ShowDesktop();

    // The login dialog; by default the registered TFrmALogin.
    void setLoginRunner(std::function<void()> run) { m_runLogin = std::move(run); }
    // Runs the first showing's steps now if they have not run yet.
    void FormShowFirst();
    bool loginFailed() const { return m_terminating; }

    QMdiArea *mdiArea() const { return m_mdi; }
    // The painter that draws the menu bar, its drop-downs and popup menus.
    TQZXPMenu *xpMenu() const { return m_xpMenu; }
    QMenu *menuOf(const QString &caption) const;
    QAction *actionOf(const QString &caption) const;
    QLabel *statusPanel(int index) const;
    // MDI children in the order they were made (the desktop included).
    QList<QWidget *> childForms() const;
    // Enables the menu items whose window or command is installed.
    void refreshCommandStates();
    // Status panel 1 after a login.
    void showCurrentUser();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void loadAccountState();
    bool isAvailable(const MenuItemDef &item) const;
    void runMenuItem(const MenuItemDef &item);
    QMdiSubWindow *findChildForm(const QString &name) const;

    QMdiArea *m_mdi;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_reportActions;
    QList<QLabel *> m_panels;
    std::function<void()> m_runLogin;
    TFrmADesktop *m_desktop = nullptr;
    TQZXPMenu *m_xpMenu = nullptr;
    bool m_shown = false;
    bool m_terminating = false;
};

// The date text of status panel 3: "2011年5月3日".
QString businessDateText(const QDate &date);

} // namespace qz
