/*
 * Ties the administration windows and the backup commands to the text names they are registered
 * under, all in one call.
 */
#include "app/admin/widgets/AdminRegistration.h"

#include "app/admin/widgets/BackupCommands.h"
#include "app/admin/widgets/DataWindows.h"
#include "app/admin/widgets/ReminderWindows.h"
#include "app/admin/widgets/RightSet.h"
#include "app/admin/widgets/SetupWindows.h"
#include "app/shell/widgets/WindowRegistry.h"

namespace qz {

void RegisterAdminWindows()
{
    // Each name is spelled exactly like its class, so renaming a class means changing its text
    // here as well.
    RegisterWindowClass<TFrmRightSet>(QStringLiteral("TFrmRightSet"));
    RegisterWindowClass<TFrmSystemSetup>(QStringLiteral("TFrmSystemSetup"));
    RegisterWindowClass<TFrmAShareBase>(QStringLiteral("TFrmAShareBase"));
    RegisterWindowClass<TFrmClearData>(QStringLiteral("TFrmClearData"));
    RegisterWindowClass<TFrmUpData>(QStringLiteral("TFrmUpData"));
    RegisterWindowClass<TFrmAlerk>(QStringLiteral("TFrmAlerk"));
    RegisterWindowClass<Taboutform>(QStringLiteral("Taboutform"));
    RegisterWindowClass<TFrmBackupExit>(QStringLiteral("TFrmBackupExit"));
    // These three are plain functions taking the owner widget, registered as commands because they
    // have no window class of their own.
    RegisterCommand(QStringLiteral("备份数据"), RunBackupCommand);
    RegisterCommand(QStringLiteral("恢复数据"), RunRestoreCommand);
    RegisterCommand(QStringLiteral("压缩数据"), RunShrinkCommand);
}

} // namespace qz
