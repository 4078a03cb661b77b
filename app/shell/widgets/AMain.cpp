/*
 * Builds the main window from a table of menu definitions and sends each triggered item through
 * runMenuItem, which tests the server, then the operator's right, then opens a child window,
 * dialog or registered command. Windows are made by class name through the window registry, and a
 * child's object name decides whether it is already open. The menus, actions and panels are filled
 * during construction and looked up later by caption or index. The first showing runs the login
 * and only then builds the report menu. m_terminating, set by a login without an operator or by a
 * confirmed exit, makes closeEvent skip its question.
 */
#include "app/shell/widgets/AMain.h"

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/ADesktop.h"
#include "app/shell/widgets/MainMenuImages.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzXPMenu.h"
#include "platform/AdoConnection.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/DbError.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QUrl>

namespace qz {

namespace {

TFrmAMain *s_instance = nullptr;

// Property holding the code of the operator who opened a child window. OpenChildForm writes it and
// ChangeUser reads it to pick the windows to close.
const char *kOpenedBy = "qzOpenedBy";

QString helpFile()
{
    return AppFilePath(QStringLiteral("Qelmrhelp.chm"));
}

// Empty while there is no data module. The report calls pass this one text twice, for the rules
// and for the data.
QString connection()
{
    return dmdataUnit() ? dmdataUnit()->connectionText() : QString();
}

} // namespace

QString businessDateText(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

TFrmAMain::TFrmAMain(QWidget *parent) : QMainWindow(parent)
{
    s_instance = this;
    setObjectName(QStringLiteral("FrmAMain"));
    setWindowTitle(applicationTitle());
    // RunAccountProgram owns the form through a unique_ptr and still uses it after the message
    // loop, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setBackground(QColor(216, 250, 252));
    setCentralWidget(m_mdi);
    // Only stored here: the login runs in FormShowFirst, so setLoginRunner can still replace it
    // between construction and the first showing.
    m_runLogin = [] { ShowRegisteredDialog(QStringLiteral("TFrmALogin"), nullptr); };
    buildMenus();
    buildStatusBar();
    m_xpMenu = new TQZXPMenu(this);
    m_xpMenu->Font = QFont(QStringLiteral("宋体"), 9);
    m_xpMenu->IconWidth = 24;
    m_xpMenu->DrawSelect = true;
    m_xpMenu->UseSystemColors = true;
    m_xpMenu->SetControlUseTrueXPStyle(true);
    m_xpMenu->SetActive(true);
    loadAccountState();
}

TFrmAMain::~TFrmAMain()
{
    // A form made later has already put itself into s_instance, and destroying an older one must
    // not clear that.
    if (s_instance == this)
        s_instance = nullptr;
}

TFrmAMain *TFrmAMain::instance()
{
    return s_instance;
}

void TFrmAMain::loadAccountState()
{
    // Read outside the try, so the reminder setting is taken even when the account set fails. If
    // LoadOptionsRow throws, ExpireDateCards is skipped too, and construction goes on after the
    // message.
    appOptions().ShowDailyReminder = ReadShowDailyReminder();
    try {
        Database &db = AccountDatabase();
        LoadOptionsRow(db, appOptions());
        ExpireDateCards(db, Clock::today());
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

void TFrmAMain::buildMenus()
{
    // The menus come first because each item looks up its own by caption. An item naming a menu
    // that is not in mainMenus() would get a null pointer below.
    for (const QString &caption : mainMenus()) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(caption);
        m_menus.insert(caption, menu);
    }
    for (const MenuItemDef &item : mainMenuItems()) {
        QMenu *menu = m_menus.value(item.menu);
        QAction *a = menu->addAction(item.caption);
        a->setObjectName(item.caption);
        a->setVisible(item.visible);
        a->setIcon(mainMenuIcon(item.imageIndex));
        // The item is captured by value, since the handler outlives this loop and its reference.
        connect(a, &QAction::triggered, this, [this, item] { runMenuItem(item); });
        // The caption is the key for actionOf and refreshCommandStates, so captions must be unique
        // across all menus: a duplicate would replace the earlier action here.
        m_actions.insert(item.caption, a);
        if (item.action == MenuAction::ReportSetup)
            menu->addSeparator();
    }
    refreshCommandStates();
}

void TFrmAMain::buildStatusBar()
{
    // Width 0 marks the panel that stretches: the first three take 250 + 200 + 220 = 670 pixels
    // and the last gets the rest of the bar.
    const int widths[] = {250, 200, 220, 0};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (widths[i]) {
            panel->setFixedWidth(widths[i]);
            panel->setAlignment(Qt::AlignCenter);
        }
        statusBar()->addWidget(panel, widths[i] ? 0 : 1);
        m_panels << panel;
    }
    m_panels[0]->setText(applicationTitle());
    // Panels 1 and 2 stay empty until FormShowFirst knows the operator and the account set.
    m_panels[3]->setText(QStringLiteral("业务日期:") + businessDateText(Clock::today()) + QLatin1Char(' '));
}

bool TFrmAMain::isAvailable(const MenuItemDef &item) const
{
    // There is no default case, so an action added to MenuAction without a branch here falls
    // through to false and its item stays disabled.
    switch (item.action) {
    case MenuAction::Dispatch: {
        // A dispatched command needs both an entry in the command table and a registered class for
        // its window.
        const CommandDef *c = findCommand(item.caption);
        return c && IsWindowClassRegistered(c->className);
    }
    case MenuAction::OpenChild:
    case MenuAction::Modal:
        return IsWindowClassRegistered(item.className);
    case MenuAction::Shrink:
    case MenuAction::Backup:
    case MenuAction::Restore:
        return IsCommandRegistered(item.caption);
    case MenuAction::Help:
        return QFileInfo::exists(helpFile());
    case MenuAction::WebPage:
        return false; // no support pages configured for this installation
    case MenuAction::About:
        return IsWindowClassRegistered(QStringLiteral("Taboutform"));
    case MenuAction::CloseMain:
    case MenuAction::ChangeUser:
    case MenuAction::ReportSetup:
        return true;
    }
    return false;
}

void TFrmAMain::refreshCommandStates()
{
    for (const MenuItemDef &item : mainMenuItems())
        if (QAction *a = m_actions.value(item.caption))
            a->setEnabled(isAvailable(item));
    // The desktop does not exist yet when buildMenus makes the first call.
    if (m_desktop)
        m_desktop->refreshButtonStates();
}

namespace {

// Commands that never touch the database: they run while the server is
// away (leaving above all).
bool needsServer(MenuAction action)
{
    // Lists the exceptions, so a newly added action counts as needing the server until it is named
    // here.
    return action != MenuAction::CloseMain && action != MenuAction::Help && action != MenuAction::WebPage;
}

} // namespace

void TFrmAMain::runMenuItem(const MenuItemDef &item)
{
    // A server lost since the last command is reached again first.
    if (needsServer(item.action) && !EnsureServerConnection())
        return;
    // An empty rightModule means that the item needs no right. A refused right ends the command
    // before any window is made.
    if (!item.rightModule.isEmpty() && !CheckShellRight(item.rightModule, item.rightOperation, true))
        return;
    switch (item.action) {
    case MenuAction::Dispatch:
        OpenCommand(item.caption);
        break;
    case MenuAction::OpenChild:
        OpenChildForm(item.className, item.objectName);
        break;
    case MenuAction::Modal:
        ShowRegisteredDialog(item.className, this);
        break;
    case MenuAction::CloseMain:
        // Goes through closeEvent, so the exit question is asked there and not here.
        close();
        break;
    case MenuAction::ChangeUser:
        ChangeUser();
        break;
    case MenuAction::ReportSetup:
        CallFindString(reportCentreFormName());
        break;
    case MenuAction::Shrink:
    case MenuAction::Backup:
    case MenuAction::Restore:
        RunRegisteredCommand(item.caption, this);
        break;
    case MenuAction::Help:
        QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile()));
        break;
    case MenuAction::WebPage:
        break;
    case MenuAction::About:
        ShowRegisteredDialog(QStringLiteral("Taboutform"), this);
        break;
    }
}

QMdiSubWindow *TFrmAMain::findChildForm(const QString &name) const
{
    // Creation order makes the oldest window win if two carry the same name.
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget() && sub->widget()->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return sub;
    return nullptr;
}

QWidget *TFrmAMain::OpenChildForm(const QString &className, const QString &name)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack, so each set needs one restore. The destructor does it on every way
    // out, including the early returns and an exception.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The name alone decides: className is not compared, and a window found here keeps the
    // operator code it was opened with.
    if (QMdiSubWindow *sub = findChildForm(name)) {
        m_mdi->setActiveSubWindow(sub);
        sub->showMaximized();
        sub->raise();
        return sub->widget();
    }
    QWidget *w = CreateRegisteredWindow(className, nullptr);
    if (!w)
        return nullptr;
    // This name is what findChildForm matches next time. Without it a second call would make a
    // second window.
    w->setObjectName(name);
    w->setProperty(kOpenedBy, appSession().currentUserCode);
    // Painting is held until the child is maximised, so its smaller first size does not flash up.
    // The return for an unregistered class comes earlier and cannot leave updates off.
    setUpdatesEnabled(false);
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    // Closing frees the window together with its content, so the next OpenChildForm makes a fresh
    // one. Pointers returned earlier are then dangling.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(w->windowTitle());
    sub->showMaximized();
    setUpdatesEnabled(true);
    m_mdi->setActiveSubWindow(sub);
    return w;
}

QWidget *TFrmAMain::OpenCommand(const QString &caption)
{
    // Repeats runMenuItem's test for callers that open a command directly.
    if (!EnsureServerConnection())
        return nullptr;
    const CommandDef *c = findCommand(caption);
    return c ? OpenChildForm(c->className, c->objectName) : nullptr;
}

bool TFrmAMain::CallFindString(const QString &formName)
{
    const QString cs = connection();
    // The qz:: is needed: inside the class the member of the same name hides the free function.
    return qz::CallFindString(cs, cs, appSession().currentUserCode, formName);
}

bool TFrmAMain::CallQueryString(const QString &formName, const QString &reportName)
{
    const QString cs = connection();
    return qz::CallQueryString(cs, cs, appSession().currentUserCode, formName, reportName);
}

void TFrmAMain::RunCenterReport(const QString &reportName)
{
    // The desktop's report buttons name reports a set may not keep: the
    // query library would run such a name silently.
    try {
        if (!ReportCentreHasRule(AccountDatabase(), reportName)) {
            inform(QString(), MissingCentreReportText(reportName));
            return;
        }
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
        return;
    }
    CallQueryString(reportCentreFormName(), reportName);
}

void TFrmAMain::ReportMenuItemClick(const QString &caption)
{
    if (!EnsureServerConnection())
        return;
    // The menu lists only the rules the set keeps: no look-up first.
    if (CheckShellRight(reportCentreFormName(), caption, true))
        CallQueryString(reportCentreFormName(), reportNameOfCaption(caption));
}

void TFrmAMain::BuildReportMenu()
{
    QMenu *menu = m_menus.value(reportCentreFormName());
    // Deleting an action also takes it out of the menu, so a rebuild replaces the stored reports
    // and leaves the fixed items alone. If reading the names fails, the list stays empty and only
    // the fixed items remain.
    for (QAction *a : std::as_const(m_reportActions))
        delete a;
    m_reportActions.clear();
    QStringList names;
    try {
        names = ReportCentreRuleNames(AccountDatabase());
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
    for (const QString &name : std::as_const(names)) {
        QAction *a = menu->addAction(name);
        a->setIcon(mainMenuIcon(ReportMenuImageIndex));
        connect(a, &QAction::triggered, this, [this, name] { ReportMenuItemClick(name); });
        m_reportActions << a;
    }
}

void TFrmAMain::showCurrentUser()
{
    m_panels[1]->setText(QStringLiteral("当前用户：") + appSession().currentUserCode);
}

void TFrmAMain::FormShowFirst()
{
    if (m_shown)
        return;
    // Set before the login, whose dialog handles events of its own: another show event arriving
    // meanwhile must not start a second login.
    m_shown = true;
    if (m_runLogin)
        m_runLogin();
    // No operator: the program ends (the start-up makes nothing further and
    // runs no message loop) without the exit question.
    if (appSession().currentUserCode.isEmpty())
        m_terminating = true;
    BuildReportMenu();
    showCurrentUser();
    m_panels[2]->setText(QStringLiteral("帐套名称:") + appSession().accountName);
}

void TFrmAMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The steps run inside the show event, so RunAccountProgram can ask loginFailed() as soon as
    // showMaximized() returns.
    FormShowFirst();
}

void TFrmAMain::ChangeUser()
{
    const QString previous = appSession().currentUserCode;
    if (m_runLogin)
        m_runLogin();
    // A login that leaves no operator puts the previous one back, and the comparison below then
    // closes nothing. At the first showing the same result ends the program instead.
    if (appSession().currentUserCode.isEmpty())
        appSession().currentUserCode = previous;
    // Windows opened under another operator's rights close with the change.
    if (!sameCode(appSession().currentUserCode, previous)) {
        // If operator 01 opened a window and 02 logs in, that window closes, while one marked 02
        // stays. Windows without the mark, such as the desktop, are left open. The list is a copy,
        // so closing while walking it does no harm.
        for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
            QWidget *w = sub->widget();
            if (w && w->property(kOpenedBy).isValid() &&
                !sameCode(w->property(kOpenedBy).toString(), appSession().currentUserCode))
                sub->close();
        }
    }
    showCurrentUser();
}

TFrmADesktop *TFrmAMain::ShowDesktop()
{
    if (m_desktop)
        return m_desktop;
    m_desktop = new TFrmADesktop(this);
    // Added directly and not through OpenChildForm, so it carries no operator mark and outlasts a
    // change of user.
    QMdiSubWindow *sub = m_mdi->addSubWindow(m_desktop, Qt::FramelessWindowHint);
    sub->showMaximized();
    return m_desktop;
}

QMenu *TFrmAMain::menuOf(const QString &caption) const
{
    return m_menus.value(caption);
}

QAction *TFrmAMain::actionOf(const QString &caption) const
{
    return m_actions.value(caption);
}

QLabel *TFrmAMain::statusPanel(int index) const
{
    // An index outside 0 to 3 gives nullptr.
    return m_panels.value(index);
}

QList<QWidget *> TFrmAMain::childForms() const
{
    QList<QWidget *> list;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            list << sub->widget();
    return list;
}

void TFrmAMain::closeEvent(QCloseEvent *event)
{
    // With m_terminating set, the question, the closing of the connection and the backup are all
    // skipped.
    if (!m_terminating) {
        const int answer = showMessage(QStringLiteral("提示！"), QStringLiteral("确定退出晨帆汽车美容快修管理系统？"),
                                       MsgKind::Confirmation, MsgYes | MsgNo);
        if (answer != MsgYes) {
            event->ignore();
            return;
        }
        // The backup needs the account set's server: while it is away the
        // backup is not offered (the program ends all the same).
        const bool backup = appOptions().BackupOnExit && AccountDatabaseReachable();
        // The connection is closed only after the reachability test above and before the backup
        // dialog opens. Keep this order.
        if (dmdataUnit())
            dmdataUnit()->ADOConnection->Close();
        if (backup)
            ShowRegisteredDialog(QStringLiteral("TFrmBackupExit"), this);
        // A further close event must not ask again or offer a second backup.
        m_terminating = true;
    }
    event->accept();
    // The application ends here, whatever other windows would say.
    QCoreApplication::exit(0);
}

} // namespace qz
