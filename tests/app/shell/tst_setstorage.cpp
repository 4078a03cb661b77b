#include "app/shell/AccountSets.h"
#include "app/shell/ServerConfig.h"
#include "app/shell/widgets/NewAccount.h"
#include "app/shell/widgets/SetAccount.h"
#include "platform/MessageService.h"
#include "ShellTestSupport.h"
#include "tests/support/StorageLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace qz;
using namespace qz::test;

// An account set is worked in only when it can be written: at 帐套选择 a
// set whose file, journals or folder cannot be written, or whose disk is
// full, is named with the cause and the selection stays open. The set's
// journals keep the set's own mode. 新建 on a Data disk without room says
// so, naming the folder, and leaves nothing half made.
class TestSetStorage : public QObject {
    Q_OBJECT
private slots:
    void selectionRefusesUnwritableSet_data();
    void selectionRefusesUnwritableSet();
    void journalsKeepSetMode_data();
    void journalsKeepSetMode();
    void newSetWithoutRoomNamesFolder_data();
    void newSetWithoutRoomNamesFolder();
};

namespace {

const QString kSet = QStringLiteral("Qel001");
const QString kAcct = QStringLiteral("一号店");

int modeOf(const QString &file)
{
    struct stat st;
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void setMode(const QString &file, int mode)
{
    QVERIFY2(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0, qPrintable(file));
}

} // namespace

void TestSetStorage::selectionRefusesUnwritableSet_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("fault");
    // What the message names after the set's name; empty: the set is chosen.
    QTest::addColumn<QString>("cause");
    const QString notWritable = QStringLiteral("“%1”不能写入(只读或没有写入权限)");
    const QString full = QStringLiteral("“%1”所在的磁盘已满,没有剩余空间");
    for (const QString &e : engines()) {
        engineRow(e, "room and rights") << "" << "";
        if (engineOf(e) != Engine::SQLite)
            continue;
        engineRow(e, "set file read-only") << "set file" << notWritable;
        engineRow(e, "Data folder read-only") << "folder" << notWritable;
        // The engine's journal beside the set, left read-only by an
        // earlier opening: the program's own, given the set's mode again.
        engineRow(e, "journal left read-only") << "journal" << "";
        // A file-size limit below what a save needs at the least: the
        // folder takes no file that large, whatever room its disk has.
        engineRow(e, "file-size limit") << "limit" << "文件太大,超出了“%1”允许的文件大小";
        engineRow(e, "disk full") << "full" << full;
    }
}

void TestSetStorage::selectionRefusesUnwritableSet()
{
    QFETCH(QString, engine);
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    ShellFixture f(engine);
    const QString file = ServerConfig::embeddedFile(kSet);
    const QString folder = QFileInfo(file).absolutePath();
    std::unique_ptr<SmallDisk> disk;
    if (fault == QLatin1String("full")) {
        // The Data folder on a disk of its own, filled up below.
        disk = std::make_unique<SmallDisk>(folder, 8 * 1024 * 1024);
        if (!disk->whyNot().isEmpty())
            QSKIP(qPrintable(disk->whyNot()));
    }
    makeAccountSetWithOperator(f.config, kSet, kAcct, {QStringLiteral("u1"), QString(), QString(), QStringLiteral("01")});
    const QString filler = QDir(folder).filePath(QStringLiteral("filler"));
    QString named;
    std::unique_ptr<Database> earlier;
    if (fault == QLatin1String("journal")) {
        // Another counter works in the set: its journals lie beside it.
        earlier = std::make_unique<Database>();
        earlier->open(f.config.requireAccountParams(kSet));
        earlier->exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, ShopNo) VALUES ('u2', '01')"));
        setMode(file + QStringLiteral("-wal"), 0444);
    }
    ScriptedMessages messages;
    TFrmSetAccount w(f.config);
    w.show();
    QCOMPARE(messages.texts(), QStringList());
    {
        std::unique_ptr<FileModesBind> modesBind;
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == QLatin1String("set file") || fault == QLatin1String("folder")) {
            const QString why = FileModesBind::whyModesDoNotBind(f.app.path());
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
            named = fault == QLatin1String("folder") ? folder : file;
            setMode(named, fault == QLatin1String("folder") ? 0555 : 0444);
            modesBind = std::make_unique<FileModesBind>();
        } else if (fault == QLatin1String("limit")) {
            // Less than the room a save needs at the least.
            limit = std::make_unique<FileSizeLimit>(16 * 1024);
            named = folder;
        } else if (fault == QLatin1String("full")) {
            // Not a byte of room left.
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(64 * 1024, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
            named = folder;
        }
        const auto modesBack = qScopeGuard([&] {
            modesBind.reset();
            limit.reset();
            QFile::remove(filler);
            if (fault == QLatin1String("folder"))
                setMode(folder, 0700);
            else if (fault == QLatin1String("set file"))
                setMode(file, 0600);
        });
        w.BtnOk->click();
    }
    if (cause.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(w.confirmed());
        QCOMPARE(appSession().accountDBName, kSet);
        if (fault == QLatin1String("journal"))
            QCOMPARE(modeOf(file + QStringLiteral("-wal")), 0600);
        return;
    }
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("帐套“%1”不能使用:\n").arg(kAcct) + cause.arg(named)});
    QCOMPARE(messages.last().caption, QStringLiteral("信息"));
    // Back at 帐套选择: nothing chosen, the window open for another choice.
    QVERIFY(!w.confirmed());
    QVERIFY(w.isVisible());
    QVERIFY(appSession().accountDBName.isEmpty());
    // Once the cause is gone the same set is chosen.
    messages.clear();
    w.BtnOk->click();
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(w.confirmed());
}

void TestSetStorage::newSetWithoutRoomNamesFolder_data()
{
    QTest::addColumn<QString>("room");
    // The embedded engine's Data folder; a database server's disk cannot be
    // filled from here.
    QTest::newRow("Data disk full") << "full";
    QTest::newRow("file-size limit below the template") << "limit";
}

// 创建 of 新建帐套 where the Data folder has no room for the set says why,
// naming the folder (not the template it copies), and leaves neither a
// file nor a catalogue row; once there is room the same set is made.
void TestSetStorage::newSetWithoutRoomNamesFolder()
{
    QFETCH(QString, room);
    ShellFixture f(QStringLiteral("sqlite"));
    const QString data = QFileInfo(ServerConfig::embeddedFile(kSet)).absolutePath();
    std::unique_ptr<SmallDisk> disk;
    if (room == QLatin1String("full")) {
        // Room for the catalogue, not for a set.
        disk = std::make_unique<SmallDisk>(data, 256 * 1024);
        if (!disk->whyNot().isEmpty())
            QSKIP(qPrintable(disk->whyNot()));
    }
    AccountSets sets(f.config);
    sets.open();
    const QStringList before = QDir(data).entryList(QDir::Files | QDir::Hidden);
    TFrmNewAccount window(sets, kSet, kAcct);
    window.EditUserId->setText(f.config.userId);
    window.EditPassword->setText(f.config.password);
    ScriptedMessages messages;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (room == QLatin1String("limit"))
            limit = std::make_unique<FileSizeLimit>(QFileInfo(f.app.file(QStringLiteral("Ruzidevud.db"))).size() / 2);
        window.BtnCreate->click();
    }
    const QString cause = room == QLatin1String("full") ? QStringLiteral("“%1”所在的磁盘已满,没有剩余空间").arg(data)
                                                        : QStringLiteral("文件太大,超出了“%1”允许的文件大小").arg(data);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("创建不成功!\n") + cause});
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QVERIFY(sets.rows().isEmpty());
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden), before);
    if (disk)
        return;
    messages.clear();
    window.BtnCreate->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("创建成功!")});
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(sets.rows().size(), 1);
}

void TestSetStorage::journalsKeepSetMode_data()
{
    QTest::addColumn<bool>("setReadOnly");
    QTest::newRow("journals left read-only") << false;
    QTest::newRow("set made read-only") << true;
}

// Opening a set gives its -wal and -shm the set's 0600, whatever an
// earlier opening or the set file's own mode left them at.
void TestSetStorage::journalsKeepSetMode()
{
    QFETCH(bool, setReadOnly);
    ShellFixture f(QStringLiteral("sqlite"));
    makeAccountSetWithOperator(f.config, kSet, kAcct, {QStringLiteral("u1"), QString(), QString(), QStringLiteral("01")});
    const QString file = ServerConfig::embeddedFile(kSet);
    const QStringList journals{file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
    std::unique_ptr<Database> earlier;
    if (setReadOnly) {
        // Only the superuser works in a set of mode 0444; for everybody
        // else selection refuses it before it is opened.
        if (::geteuid() != 0)
            QSKIP("a set of mode 0444 is opened for work by the superuser only");
        for (const QString &j : journals)
            QFile::remove(j);
        setMode(file, 0444);
    } else {
        // Another connection holds the journals open while their mode is
        // taken.
        earlier = std::make_unique<Database>();
        earlier->open(f.config.requireAccountParams(kSet));
        earlier->exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, ShopNo) VALUES ('u2', '01')"));
        for (const QString &j : journals) {
            QVERIFY(QFileInfo::exists(j));
            setMode(j, 0444);
        }
    }
    const auto back = qScopeGuard([&] { setMode(file, 0600); });
    Database db;
    openAccountDatabase(db, f.config.requireAccountParams(kSet));
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, ShopNo) VALUES ('u3', '01')"));
    for (const QString &j : journals)
        QCOMPARE(modeOf(j), 0600);
}

QTEST_MAIN(TestSetStorage)
#include "tst_setstorage.moc"
