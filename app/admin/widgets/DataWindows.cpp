/*
 * Provides two dialogs that change the account set in bulk, one clearing data and one copying data
 * in from an older set. Each does its writing inside a single runUnit on AccountDatabase and
 * reports progress through its bar. The upgrade needs its source chosen first: a backup is
 * restored into a temporary set, while an Access file is only opened as a trial, and each success
 * sets a ready flag that upgradeClick tests. The temporary set belongs to the dialog, which drops
 * it after the upgrade, when another backup is picked, or on destruction.
 */
#include "app/admin/widgets/DataWindows.h"

#include "app/admin/DataClearing.h"
#include "app/admin/DataUpgrade.h"
#include "app/admin/MdbExport.h"
#include "app/admin/widgets/BackupCommands.h"
#include "app/shell/AccountStore.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/ShowProcMess.h"
#include "platform/Database.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// Ties the wait cursor to a scope, so that early returns and exceptions restore it as well. Qt
// stacks override cursors, so each set needs exactly one restore.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The caption doubles as the object name, so changing a caption also changes the name the button
// is found by.
QPushButton *pushButton(QWidget *parent, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    return b;
}

// The temporary set a backup is restored into for the upgrade.
const QString kTemporarySet = QStringLiteral("udbtmp");

} // namespace

TFrmClearData::TFrmClearData(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmClearData"));
    setWindowTitle(QStringLiteral("清理数据"));
    auto *col = new QVBoxLayout(client());
    col->addWidget(new QLabel(QStringLiteral("注意：  清理数据前请先备份数据。"), client()));
    m_pages = new QTabWidget(client());
    auto *all = new QWidget(m_pages);
    auto *allCol = new QVBoxLayout(all);
    allCol->addWidget(new QLabel(QStringLiteral("清理全部数据资料(包括基础资料和业务数据)"), all));
    allCol->addWidget(new QLabel(QStringLiteral("基础资料包括以下:"), all));
    auto *grid = new QGridLayout;
    for (int b = 0; b < DataClearing::BoxCount; ++b) {
        auto *box = new QCheckBox(DataClearing::boxCaption(DataClearing::Box(b)), all);
        box->setObjectName(DataClearing::boxCaption(DataClearing::Box(b)));
        // Three boxes to a row: box 4 lands in row 1, column 1, counting from 0.
        grid->addWidget(box, b / 3, b % 3);
        // Boxes are appended in enum order, so a position in m_boxes is also the DataClearing::Box
        // value; confirmClick relies on this to turn ticks back into boxes.
        m_boxes << box;
    }
    allCol->addLayout(grid);
    allCol->addStretch();
    // This page must stay the first tab, since confirmClick recognises it by index 0.
    m_pages->addTab(all, QStringLiteral("清理全部数据"));
    auto *business = new QWidget(m_pages);
    auto *businessCol = new QVBoxLayout(business);
    businessCol->addWidget(new QLabel(QStringLiteral("清理全部业务数据(仅业务数据,不包括基础资料数据)"), business));
    businessCol->addStretch();
    m_pages->addTab(business, QStringLiteral("清理业务数据"));
    col->addWidget(m_pages);
    m_bar = new QProgressBar(client());
    m_bar->setRange(0, 100);
    m_bar->hide();
    col->addWidget(m_bar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = pushButton(client(), QStringLiteral("确定"));
    auto *cancel = pushButton(client(), QStringLiteral("取消"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    col->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrmClearData::confirmClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmClearData::confirmClick()
{
    const bool all = m_pages->currentIndex() == 0;
    if (all && !askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要清除所有的数据。"), false))
        return;
    // Set after the question, so the wait cursor does not cover the box the user has to answer.
    WaitCursor wait;
    m_bar->setValue(0);
    m_bar->show();
    try {
        Database &db = AccountDatabase();
        // The clearing runs on the window's thread, so events are processed here to let the bar
        // repaint. User input is held back meanwhile, so a second click on 确定 cannot start another
        // clearing inside this one.
        DataClearing clearing(db, [this](int p) {
            m_bar->setValue(p);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // Collected before the unit starts, so the unit works from a fixed list; clearBusiness
        // does not use the ticks.
        QList<DataClearing::Box> ticked;
        for (int b = 0; b < m_boxes.size(); ++b)
            if (m_boxes[b]->isChecked())
                ticked << DataClearing::Box(b);
        runUnit(db, [&](Transaction &tx) {
            if (all)
                clearing.clearAll(tx, ticked);
            else
                clearing.clearBusiness(tx);
        });
    } catch (const std::exception &e) {
        // The cause goes to the log only; the user gets the short text, and the dialog stays open
        // for another try.
        qWarning("clearing failed: %s", e.what());
        m_bar->hide();
        ShowInfo(QStringLiteral("清理不成功!"));
        return;
    }
    ShowInfo(QStringLiteral("清理成功!"));
    accept();
}

// ------------------------------------------------------------------ upgrade

TFrmUpData::TFrmUpData(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmUpData"));
    setWindowTitle(QStringLiteral("升级数据"));
    auto *col = new QVBoxLayout(client());
    col->addWidget(new QLabel(QStringLiteral("请输入要升级的原数据库路径:"), client()));
    m_fromBackup = new QRadioButton(QStringLiteral("从Sql Server版升级"), client());
    m_fromBackup->setObjectName(QStringLiteral("从Sql Server版升级"));
    // The two radio buttons share a parent and so exclude each other; this makes the backup the
    // starting choice. The 2010 tick is independent and applies to either source.
    m_fromBackup->setChecked(true);
    m_fromAccess = new QRadioButton(QStringLiteral("从Access版升级"), client());
    m_fromAccess->setObjectName(QStringLiteral("从Access版升级"));
    m_from2010 = new QCheckBox(QStringLiteral("从2010版及以前版本升级"), client());
    m_from2010->setObjectName(QStringLiteral("从2010版及以前版本升级"));
    col->addWidget(m_fromBackup);
    col->addWidget(m_fromAccess);
    col->addWidget(m_from2010);
    // Builds one file row with its note. edit is a reference to the member pointer, so the new
    // line edit ends up in m_backupFile or m_accessFile, where FormKeyDown and the choose methods
    // find it.
    const auto fileGroup = [this, col](const QString &title, const QString &note, QLineEdit *&edit,
                                       void (TFrmUpData::*choose)()) {
        auto *group = new QGroupBox(title, client());
        auto *g = new QVBoxLayout(group);
        auto *row = new QHBoxLayout;
        edit = new QLineEdit(group);
        edit->setAccessibleName(title);
        auto *pick = new QToolButton(group);
        pick->setText(QStringLiteral("..."));
        pick->setToolTip(QStringLiteral("点击按钮或按+/F5键选择设定数据"));
        pick->setAccessibleName(title);
        connect(pick, &QToolButton::clicked, this, choose);
        row->addWidget(edit);
        row->addWidget(pick);
        g->addLayout(row);
        g->addWidget(new QLabel(note, group));
        col->addWidget(group);
    };
    fileGroup(QStringLiteral("备份文件"), QStringLiteral("注意:请先选择要升级的旧备份数据,然后点击数据升级!"), m_backupFile,
              &TFrmUpData::chooseBackupClick);
    fileGroup(QStringLiteral("Access文件"), QStringLiteral("注意:请先选择要升级的旧数据,然后点击数据升级!"), m_accessFile,
              &TFrmUpData::chooseAccessClick);
    m_bar = new QProgressBar(client());
    m_bar->hide();
    col->addWidget(m_bar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *run = pushButton(client(), QStringLiteral("数据升级"));
    auto *quit = pushButton(client(), QStringLiteral("退出"));
    buttons->addWidget(run);
    buttons->addWidget(quit);
    col->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &TFrmUpData::upgradeClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

// Covers leaving the dialog without a finished upgrade, when the temporary set would otherwise
// stay behind.
TFrmUpData::~TFrmUpData()
{
    dropTemporarySet();
}

// Does nothing unless this dialog has a temporary set, so it may be called at any point. Failures
// are logged and not thrown, which lets the destructor and the error handlers call it.
void TFrmUpData::dropTemporarySet()
{
    if (!m_backupReady)
        return;
    // Cleared before the attempt, so a drop that fails is not repeated by the destructor, and the
    // upgrade cannot start on a set that may be half gone.
    m_backupReady = false;
    try {
        AccountStore::create(appSession().server)->dropCreated(kTemporarySet);
    } catch (const std::exception &e) {
        qWarning("temporary set not removed: %s", e.what());
    }
}

// Checks the chosen backup and restores it into the temporary set. m_backupReady stays true only
// when the restore succeeds.
void TFrmUpData::chooseBackupClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择备份文件"), BackupFolder(),
                                                      QStringLiteral("Bak file (*.bak)"));
    if (file.isEmpty())
        return;
    // The set of an earlier choice goes first. If the new file is then refused, nothing is ready
    // and upgradeClick asks for a backup again.
    dropTemporarySet();
    TFrmShowProcMess progress(QStringLiteral("正在读取文件，请梢候... ..."), this);
    progress.bar()->hide();
    progress.show();
    progress.setPosition(0);
    m_backupFile->setText(file);
    auto store = AccountStore::create(appSession().server);
    // Checked before any set is created, so a bad file needs no clean-up.
    if (!store->validateBackup(file)) {
        progress.close();
        ShowInfo(QStringLiteral("选择的文件无效,请检查!"));
        return;
    }
    try {
        // The backup becomes the temporary set the upgrade copies from.
        if (!store->exists(kTemporarySet))
            store->createFromTemplate(kTemporarySet);
        // Set before the restore, not after it: dropTemporarySet acts only when the flag is true,
        // so a failed restore can still be cleaned up below. A set already there under this name
        // is reused and from here on dropped like a new one.
        m_backupReady = true;
        // The temporary set was made for this backup, whichever set it is of.
        store->restore(kTemporarySet, file, [](const SetOrigin &, const SetOrigin &) { return true; });
    } catch (const BackupRefused &e) {
        progress.close();
        dropTemporarySet();
        ShowInfo(QStringLiteral("选择的文件无效,请检查!") + QLatin1Char('\n') + e.message());
    } catch (const std::exception &e) {
        progress.close();
        // If creating the set failed, the flag is still false and this call does nothing.
        dropTemporarySet();
        ShowInfo(QString::fromUtf8(e.what()));
    }
}

void TFrmUpData::chooseAccessClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择数据库"), QString(),
                                                      QStringLiteral("Access file (*.mdb)"));
    if (file.isEmpty())
        return;
    m_accessFile->setText(file);
    try {
        // Listing the tables is only a trial of the file; the result is discarded, and
        // upgradeClick opens its own source later.
        MdbFileSource(file).tables();
        m_accessReady = true;
    } catch (const std::exception &e) {
        // Withdraws an earlier good choice too, because the box now shows the file that failed.
        m_accessReady = false;
        ShowInfo(QString::fromUtf8(e.what()));
    }
}

// The base class gets the key first. F5 and + then open the chooser of whichever file box has the
// focus; with the focus elsewhere the key is passed on as not handled.
bool TFrmUpData::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABase::FormKeyDown(event))
        return true;
    if (event->key() != Qt::Key_F5 && event->key() != Qt::Key_Plus)
        return false;
    if (m_backupFile->hasFocus()) {
        chooseBackupClick();
        return true;
    }
    if (m_accessFile->hasFocus()) {
        chooseAccessClick();
        return true;
    }
    return false;
}

void TFrmUpData::upgradeClick()
{
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要升级。"), false))
        return;
    const bool access = m_fromAccess->isChecked();
    // Only the source selected now has to be ready: a restored backup does not help when Access is
    // ticked, nor the reverse.
    if (!access && !m_backupReady) {
        ShowPlainMessage(QStringLiteral("请选择右边的原备份数据库"));
        return;
    }
    if (access && !m_accessReady) {
        ShowPlainMessage(QStringLiteral("请设置右边的原账套数据库"));
        return;
    }
    WaitCursor wait;
    m_bar->show();
    try {
        Database &db = AccountDatabase();
        DataUpgrade upgrade(db, access ? DataUpgrade::From::Access : DataUpgrade::From::Backup, m_from2010->isChecked(),
                            [this](int position, int count) {
                                // The maximum goes first because QProgressBar ignores a value
                                // outside its range.
                                m_bar->setMaximum(count);
                                m_bar->setValue(position);
                                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                            });
        // Run again after a conflict, it reads its source again from the start.
        runUnit(db, [&](Transaction &tx) {
            if (access) {
                MdbFileSource source(m_accessFile->text());
                upgrade.run(tx, source);
            } else {
                // Declared before the source that reads from it, so it is destroyed after it. Both
                // end with the unit, before dropTemporarySet removes the set they use.
                Database old;
                openAccountDatabase(old, appSession().server.requireAccountParams(kTemporarySet));
                DatabaseSource source(old);
                upgrade.run(tx, source);
            }
        });
    } catch (const EDatabaseError &e) {
        // The temporary set and its flag are kept on failure, so the user can press 数据升级 again
        // without choosing the backup anew.
        m_bar->hide();
        ShowDatabaseFailure(e);
        return;
    } catch (const std::exception &e) {
        m_bar->hide();
        ShowInfo(QString::fromUtf8(e.what()));
        return;
    }
    // Dropped before the program is told to end; the destructor then finds the flag cleared. After
    // an Access upgrade this matters only if a backup had been chosen as well.
    dropTemporarySet();
    ShowInfo(QStringLiteral("升级成功,请重新进入系统!"));
    QCoreApplication::exit(0);
}

} // namespace qz
