#pragma once

#include "app/shell/widgets/ABase.h"

#include <QString>
#include <functional>

namespace qz {

// Where a backup is written or read: the file chosen in a save or open
// dialog (title, folder, proposed name); empty when cancelled. Tests put
// their own in place of the dialogs.
using BackupFileChooser = std::function<QString(QWidget *owner, bool save, const QString &title,
                                                const QString &folder, const QString &proposed)>;
void SetBackupFileChooser(BackupFileChooser chooser);

// The Backup folder of the program folder, made when missing.
QString BackupFolder();

// The commands of 系统管理: 备份数据, 恢复数据 (a successful restore ends
// the program) and 压缩数据.
void RunBackupCommand(QWidget *owner);
void RunRestoreCommand(QWidget *owner);
void RunShrinkCommand(QWidget *owner);

// 备份数据, offered when the program ends: 备份退出 writes a backup (the
// dialog stays open when it fails), 直接退出 ends without one.
class TFrmBackupExit : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmBackupExit(QWidget *parent = nullptr);
    void backupAndExit();
};

} // namespace qz
