#include "app/admin/widgets/BackupCommands.h"

#include "app/shell/AccountStore.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/StorageFailure.h"
#include "app/shell/widgets/ShowProcMess.h"
#include "framework/controls/QzFormUtils.h"
#include "platform/AdoConnection.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kFilter = QStringLiteral("Bak file (*.bak)");

BackupFileChooser &chooser()
{
    static BackupFileChooser c;
    return c;
}

QString chooseFile(QWidget *owner, bool save, const QString &title, const QString &proposed)
{
    const QString folder = BackupFolder();
    if (chooser())
        return chooser()(owner, save, title, folder, proposed);
    if (save)
        return QFileDialog::getSaveFileName(owner, title, QDir(folder).filePath(proposed), kFilter);
    return QFileDialog::getOpenFileName(owner, title, folder, kFilter);
}

TADOConnection *accountConnection()
{
    return dmdataUnit() ? dmdataUnit()->ADOConnection : nullptr;
}

// Closed while the set is backed up or replaced; the lists open on it keep
// their rows, columns and current row, and read them again when it reopens.
void closeAccountConnection()
{
    if (TADOConnection *c = accountConnection(); c && c->Connected())
        c->CloseKeepingDataSets();
}

void reopenAccountConnection()
{
    try {
        if (TADOConnection *c = accountConnection(); c && !c->Connected())
            c->Open();
    } catch (const EDatabaseError &e) {
        ShowDatabaseFailure(e);
    }
}

std::unique_ptr<AccountStore> store()
{
    return AccountStore::create(appSession().server);
}

// Writes the backup; the message of a failure ("备份失败！", with the
// cause when the disk is full or the folder cannot be written), or an
// empty one.
QString writeBackup(const QString &file, TFrmShowProcMess *progress)
{
    const QString failed = QStringLiteral("备份失败！");
    try {
        if (progress)
            progress->setPosition(10);
        store()->backup(appSession().accountDBName, file);
        if (progress)
            progress->setPosition(100);
        return {};
    } catch (const StorageFailure &e) {
        qWarning("backup failed: %s (%s)", qPrintable(e.message()), qPrintable(e.detail()));
        return failed + QLatin1Char('\n') + e.message();
    } catch (const std::exception &e) {
        qWarning("backup failed: %s", e.what());
        return failed;
    }
}

// Asks on the window's thread, where the one message service shows its
// boxes, and waits there for the answer.
bool askOnWindowThread(const std::function<bool()> &ask)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return ask();
    bool answer = false;
    QMetaObject::invokeMethod(app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

// Shows how far the restore has come under the window's own text.
void showCounts(TFrmShowProcMess &window, const QString &text, const RestoreProgress &progress)
{
    QString counts = QStringLiteral("已载入 %1 行").arg(progress.rowsCopied());
    if (progress.operatorsConverted() > 0)
        counts += QStringLiteral("，已转换 %1 个操作员的口令").arg(progress.operatorsConverted());
    window.label()->setText(text + QLatin1Char('\n') + counts);
}

// Restores the chosen backup on a thread of its own, the size of the file
// deciding how long it takes: this thread keeps the progress window up to
// date and answers its 取消 and the question the restore asks meanwhile.
// Returns where the replaced set is kept; throws what the restore threw.
QString restoreOffWindowThread(const QString &file, const OtherSetQuestion &confirm, QWidget *owner)
{
    const QString text = QStringLiteral("正在恢复数据，请梢候... ...");
    TFrmShowProcMess window(text, owner);
    window.setWindowModality(Qt::ApplicationModal);
    RestoreProgress progress;
    window.addCancel([&progress] { progress.cancel(); });
    window.bar()->setRange(0, 0); // how many rows the file holds is known only at its end
    showCounts(window, text, progress);
    window.show();

    QString kept;
    std::exception_ptr failure;
    const QString dbName = appSession().accountDBName;
    // The store is made and ended on the thread that uses its connections.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            kept = store()->restore(dbName, file, confirm, &progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&] { showCounts(window, text, progress); });
    tick.start(100);
    // Its end wakes this thread's wait for events. (No event loop of its
    // own: one asked to end with the program would not even start.)
    QObject::connect(worker.get(), &QThread::finished, &window, [] {});
    worker->start();
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
    return kept;
}

} // namespace

void SetBackupFileChooser(BackupFileChooser c)
{
    chooser() = std::move(c);
}

QString BackupFolder()
{
    const QString folder = AppFilePath(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    return folder;
}

void RunBackupCommand(QWidget *owner)
{
    if (!askOkCancel(QStringLiteral("提示！"), QStringLiteral("是否确定备份数据？"), true))
        return;
    closeAccountConnection();
    const QString file = chooseFile(owner, true, QStringLiteral("备份数据"),
                                    AccountStore::proposedBackupName(Clock::today()));
    if (!file.isEmpty()) {
        QString failure;
        {
            TFrmShowProcMess progress(QStringLiteral("正在备份数据，请梢候... ..."), owner);
            progress.show();
            failure = writeBackup(file, &progress);
        }
        ShowInfo(failure.isEmpty() ? QStringLiteral("备份成功！") : failure);
    }
    reopenAccountConnection();
}

void RunRestoreCommand(QWidget *owner)
{
    if (!askOkCancel(QStringLiteral("提示！"), QStringLiteral("恢复前,用户不能进行任何操作,\r\r是否现在恢复数据？"), true))
        return;
    const QString file = chooseFile(owner, false, QStringLiteral("选择备份文件"), {});
    if (file.isEmpty())
        return;
    closeAccountConnection();
    // A backup of another set replaces this one only when the user says so.
    const OtherSetQuestion confirm = [](const SetOrigin &backup, const SetOrigin &set) {
        return askOnWindowThread([&] {
            return askYesNo(QStringLiteral("提示！"),
                            otherSetText(backup, set) + QStringLiteral("\n\n是否仍用它替换当前帐套？"),
                            /*defaultNo=*/true);
        });
    };
    // Why the set was not replaced (it is as it was then), after the
    // message of the kind of failure.
    QString failure;
    QString kept;
    // No to the question, or 取消 pressed: the set is as it was, and
    // nothing more is said.
    bool calledOff = false;
    try {
        kept = restoreOffWindowThread(file, confirm, owner);
    } catch (const RestoreDeclined &) {
        calledOff = true;
    } catch (const RestoreCancelled &) {
        calledOff = true;
    } catch (const StorageFailure &e) {
        // The backup was read; the set made from it could not be written.
        // Nobody else is to blame, and the backup is not to be thrown away.
        qWarning("restore failed: %s (%s)", qPrintable(e.message()), qPrintable(e.detail()));
        failure = QStringLiteral("恢复失败！") + QLatin1Char('\n') + e.message() + QLatin1Char('\n')
                  + QStringLiteral("所选的备份文件可以读取,当前帐套没有改动。");
    } catch (const BackupRefused &e) {
        failure = QStringLiteral("选择的文件无效,请检查!") + QLatin1Char('\n') + e.message();
    } catch (const DbError &e) {
        qWarning("restore failed: %s", qPrintable(e.message()));
        failure = QStringLiteral("恢复失败！请确认无人正在使用帐套") + QLatin1Char('\n') + e.message();
    } catch (const std::exception &e) {
        qWarning("restore failed: %s", e.what());
        failure = QStringLiteral("恢复失败！请确认无人正在使用帐套") + QLatin1Char('\n') + QString::fromUtf8(e.what());
    }
    if (calledOff) {
        reopenAccountConnection();
        return;
    }
    if (!failure.isEmpty()) {
        ShowInfo(failure);
        reopenAccountConnection();
        return;
    }
    // Where the set it replaced is kept, for the day it is wanted back.
    ShowInfo(kept.isEmpty() ? QStringLiteral("恢复成功,请重新进入系统！")
                            : QStringLiteral("恢复成功,请重新进入系统！\n原帐套已保留为 %1").arg(kept));
    // The program ends without the exit question or the backup on exit.
    QCoreApplication::exit(0);
}

void RunShrinkCommand(QWidget *owner)
{
    QString failure;
    {
        TFrmShowProcMess progress(QStringLiteral("正在整理数据，请梢候... ..."), owner);
        progress.show();
        progress.setPosition(0);
        try {
            store()->shrink(appSession().accountDBName);
            progress.setPosition(60);
            progress.setPosition(100);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    // The progress window is gone either way; the cashier is told how it
    // ended (on the embedded engine the compaction is over in a blink).
    if (!failure.isEmpty())
        ShowInfo(QStringLiteral("压缩数据失败！") + QLatin1Char('\n') + failure);
    else
        ShowInfo(QStringLiteral("压缩数据完成！"));
}

TFrmBackupExit::TFrmBackupExit(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmBackupExit"));
    setWindowTitle(QStringLiteral("备份数据"));
    setStyleSheet(QStringLiteral("TFrmBackupExit { background: white; }"));
    pnlleft()->hide();
    auto *col = new QVBoxLayout(client());
    auto *group = new QGroupBox(QStringLiteral("备份提示"), client());
    auto *groupCol = new QVBoxLayout(group);
    auto *text = new QPlainTextEdit(group);
    text->setObjectName(QStringLiteral("BackupHint"));
    text->setReadOnly(true);
    text->setPlainText(QStringLiteral("    推荐退出此系统时备份当前数据,\n\n以防出现意外情况时,导致数据或账套\n\n"
                                      "被破坏或丢失,造成不可弥补的损失."));
    groupCol->addWidget(text);
    col->addWidget(group);
    auto *buttons = new QHBoxLayout;
    auto *backup = new QPushButton(QStringLiteral("备份退出"), client());
    backup->setObjectName(QStringLiteral("备份退出"));
    auto *plain = new QPushButton(QStringLiteral("直接退出"), client());
    plain->setObjectName(QStringLiteral("直接退出"));
    buttons->addStretch();
    buttons->addWidget(backup);
    buttons->addWidget(plain);
    col->addLayout(buttons);
    connect(backup, &QPushButton::clicked, this, &TFrmBackupExit::backupAndExit);
    connect(plain, &QPushButton::clicked, this, &QDialog::accept);
    resize(380, 260);
}

void TFrmBackupExit::backupAndExit()
{
    closeAccountConnection();
    const QString file = chooseFile(this, true, QStringLiteral("备份数据"), AccountStore::proposedBackupName(Clock::today()));
    if (const QString failure = file.isEmpty() ? QString() : writeBackup(file, nullptr); !failure.isEmpty()) {
        ShowInfo(failure);
        return;
    }
    accept();
}

} // namespace qz
