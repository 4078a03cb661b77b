#pragma once

#include <QList>
#include <QString>

namespace qz {

// A command caption of the main menu and desktop, the window class it opens
// and the object name that window gets (the name by which an open window is
// found again and brought forward).
struct CommandDef {
    QString caption;
    QString className;
    QString objectName;
};

// Every command the dispatcher knows, in menu order.
const QList<CommandDef> &commandTable();
// The entry of a caption, or nullptr for a caption that opens nothing.
const CommandDef *findCommand(const QString &caption);

// What a main-menu item does once its right is granted.
enum class MenuAction {
    Dispatch,    // open the caption's list window through the dispatcher
    OpenChild,   // open a named list window (className/objectName below)
    Modal,       // show a dialog modally (className below)
    CloseMain,   // close the main form
    ChangeUser,  // run the login again
    ReportSetup, // the report library's rule editor
    Shrink,      // compact the account set
    Backup,
    Restore,
    Help,        // open the help file
    WebPage,     // open a support page
    About,
};

struct MenuItemDef {
    QString menu;           // top-level menu caption
    QString caption;        // item caption
    QString rightModule;    // empty: no rights check
    QString rightOperation;
    MenuAction action = MenuAction::Dispatch;
    QString className;      // OpenChild / Modal
    QString objectName;     // OpenChild
    bool visible = true;
    int imageIndex = -1;    // picture in the main menu's image list; -1 none
};

// The picture of the report-centre items that BuildReportMenu appends.
inline constexpr int ReportMenuImageIndex = 24;
// How many pictures the main menu's image list holds.
inline constexpr int MainMenuImageCount = 25;
// The picture of a fixed item's caption (-1 for none).
int mainMenuImageIndex(const QString &caption);

// The top-level menus in order.
QStringList mainMenus();
// Every item of the main menu in order (report-centre items come from the
// stored rules and are appended at run time after 报表设置 and a separator).
const QList<MenuItemDef> &mainMenuItems();

// The module of the rights check that menus and the desktop use.
inline QString mainRightModule() { return QStringLiteral("主"); }

// Captions of report-centre items may carry an accelerator "日报(&D)"; the
// report run is the name before "(&".
QString reportNameOfCaption(const QString &caption);

} // namespace qz
