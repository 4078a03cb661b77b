#include "app/admin/widgets/AdminRegistration.h"
#include "app/admin/widgets/BackupCommands.h"
#include "app/front/widgets/QuickSpecialWindows.h"
#include "app/front/widgets/ReceiptDialog.h"
#include "app/shell/AccountStore.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "platform/AdoConnection.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "app/shell/widgets/ShowProcMess.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/support/StorageLimits.h"
#include "db/Schema.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace qz;
using namespace qz::test;

// The commands 备份数据, 恢复数据, 压缩数据 and the backup on exit, as the
// menu runs them: questions, files chosen, messages, and the connection of
// the program open again afterwards.
class TestBackupCommands : public QObject {
    Q_OBJECT
private slots:
    void everyEntryIsRegistered();
    void backup_data();
    void backup();
    void backupOutOfRoomNamesCause_data();
    void backupOutOfRoomNamesCause();
    void backupRefusedByServerNamesServer_data();
    void backupRefusedByServerNamesServer();
    // Before any restore that succeeds: the program's exit it asks for ends
    // every modal dialog's loop after it, 收款's too.
    void openListOutlivesTheCommand_data();
    void openListOutlivesTheCommand();
    void restore_data();
    void restore();
    void restoreOutOfRoomBlamesNoBackup_data();
    void restoreOutOfRoomBlamesNoBackup();
    void restoreWithLogShortOfTemporaryRoom_data();
    void restoreWithLogShortOfTemporaryRoom();
    void anotherSetsBackupAsks_data();
    void anotherSetsBackupAsks();
    void restoreShowsProgressAndCancels_data() { addEngineRows(); }
    void restoreShowsProgressAndCancels();
    void shrinkSaysWhenDone_data() { addEngineRows(); }
    void shrinkSaysWhenDone();
    void exitBackup_data();
    void exitBackup();
};

namespace {

const QString kSet = QStringLiteral("Qel001");

struct CommandFixture {
    explicit CommandFixture(const QString &engine) : shell(engine), store(AccountStore::create(shell.config))
    {
        store->createFromTemplate(kSet);
        appSession().accountDBName = kSet;
        dm = std::make_unique<TdmdataUnit>(shell.config.requireAccountParams(kSet), std::nullopt);
        addOperator(QStringLiteral("Before"));
    }
    ~CommandFixture() { SetBackupFileChooser({}); }
    void choose(const QString &file)
    {
        SetBackupFileChooser([this, file](QWidget *, bool save, const QString &title, const QString &folder,
                                          const QString &proposed) {
            asked << QStringLiteral("%1|%2|%3").arg(save ? QStringLiteral("save") : QStringLiteral("open"), title,
                                                    proposed);
            shownFolder = folder;
            return file;
        });
    }
    void addOperator(const QString &code)
    {
        Database db;
        openAccountDatabase(db, shell.config.requireAccountParams(kSet));
        db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, ShopNo) VALUES (?, '01')"), {code});
    }
    bool holds(const QString &code)
    {
        Database db;
        openAccountDatabase(db, shell.config.requireAccountParams(kSet));
        bool found = false;
        db.scalar(QStringLiteral("SELECT 1 FROM t_UserDB WHERE UserCode = ?"), {code}, &found);
        return found;
    }
    bool connected() const { return dm->ADOConnection->Connected(); }
    QString file(const QString &name) const { return shell.app.file(name); }

    ShellFixture shell;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<TdmdataUnit> dm;
    ScriptedMessages messages;
    QStringList asked;
    QString shownFolder;
};

} // namespace

void TestBackupCommands::everyEntryIsRegistered()
{
    RegisterAdminWindows();
    for (const char *c : {"TFrmRightSet", "TFrmSystemSetup", "TFrmAShareBase", "TFrmClearData", "TFrmUpData", "TFrmAlerk",
                          "Taboutform", "TFrmBackupExit"})
        QVERIFY2(IsWindowClassRegistered(QLatin1String(c)), c);
    for (const QString &c : {QStringLiteral("备份数据"), QStringLiteral("恢复数据"), QStringLiteral("压缩数据")})
        QVERIFY(IsCommandRegistered(c));
}

void TestBackupCommands::backup_data()
{
    addEngineColumn();
    QTest::addColumn<int>("question");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QStringList>("said");
    for (const QString &e : engines()) {
        engineRow(e, "written") << int(MsgOk) << true << QStringList{"是否确定备份数据？", "备份成功！"};
        // A cancelled save dialog says nothing more.
        engineRow(e, "dialog cancelled") << int(MsgOk) << false << QStringList{"是否确定备份数据？"};
        engineRow(e, "question cancelled") << int(MsgCancel) << true << QStringList{"是否确定备份数据？"};
    }
}

void TestBackupCommands::backup()
{
    QFETCH(QString, engine);
    QFETCH(int, question);
    QFETCH(bool, chosen);
    QFETCH(QStringList, said);
    FixedClock clock(QDate(2011, 5, 3));
    CommandFixture f(engine);
    const QString file = f.file(QStringLiteral("Backup/YY110503.bak"));
    f.choose(chosen ? file : QString());
    f.messages.answer(question);
    RunBackupCommand(nullptr);
    QCOMPARE(f.messages.texts(), said);
    QVERIFY(f.connected());
    QCOMPARE(QFileInfo::exists(file), chosen && question == MsgOk);
    if (question == MsgOk)
        QCOMPARE(f.asked, QStringList({QStringLiteral("save|备份数据|YY110503.bak")}));
    if (QFileInfo::exists(file))
        QVERIFY(f.store->validateBackup(file));
}

void TestBackupCommands::backupOutOfRoomNamesCause_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("onExit");
    // "limit": the process writes no file past `bytes`; "full": the Backup
    // folder is a disk of `bytes`. 0: half of what the backup takes (a
    // limit past the room a probe of the folder asks for).
    QTest::addColumn<QString>("room");
    QTest::addColumn<qint64>("bytes");
    for (const QString &e : engines()) {
        engineRow(e, "备份数据, file-size limit") << false << "limit" << qint64(48 * 1024);
        engineRow(e, "备份退出, file-size limit") << true << "limit" << qint64(48 * 1024);
        engineRow(e, "file-size limit past a probe") << false << "limit" << qint64(0);
        engineRow(e, "备份数据, disk full") << false << "full" << qint64(48 * 1024);
        engineRow(e, "备份退出, disk full") << true << "full" << qint64(48 * 1024);
    }
}

// A backup that runs out of room, or past the size its folder allows for
// a file, says "备份失败！" with the cause and the folder, leaves no file
// (not even a part of one) and the program's connection open; the exit
// dialog stays open. On both engines the backup file is written here
// (pg_dump's too).
void TestBackupCommands::backupOutOfRoomNamesCause()
{
    QFETCH(QString, engine);
    QFETCH(bool, onExit);
    QFETCH(QString, room);
    QFETCH(qint64, bytes);
    CommandFixture f(engine);
    const QString file = f.file(QStringLiteral("Backup/full.bak"));
    const QString folder = QFileInfo(file).absolutePath();
    if (bytes == 0) {
        f.store->backup(kSet, file);
        bytes = QFileInfo(file).size() / 2;
        QVERIFY(QFile::remove(file));
        // More than a probe of the folder writes (a limit it does not meet).
        QVERIFY2(bytes > 96 * 1024, qPrintable(QString::number(bytes)));
    }
    std::unique_ptr<SmallDisk> disk;
    if (room == QLatin1String("full")) {
        disk = std::make_unique<SmallDisk>(folder, bytes);
        if (!disk->whyNot().isEmpty())
            QSKIP(qPrintable(disk->whyNot()));
    }
    f.choose(file);
    f.messages.answer(MsgOk);
    std::unique_ptr<TFrmBackupExit> dialog;
    {
        // Room for much less than the set (the set's own journals, made
        // before, stay within it).
        std::unique_ptr<FileSizeLimit> limit;
        if (room == QLatin1String("limit"))
            limit = std::make_unique<FileSizeLimit>(bytes);
        if (onExit) {
            dialog = std::make_unique<TFrmBackupExit>();
            dialog->backupAndExit();
        } else {
            RunBackupCommand(nullptr);
        }
    }
    const QString said = room == QLatin1String("full")
                             ? QStringLiteral("备份失败！\n“%1”所在的磁盘已满,没有剩余空间").arg(folder)
                             : QStringLiteral("备份失败！\n文件太大,超出了“%1”允许的文件大小").arg(folder);
    QCOMPARE(f.messages.texts().last(), said);
    if (onExit)
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (!onExit)
        QVERIFY(f.connected());
}

void TestBackupCommands::backupRefusedByServerNamesServer_data()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    addEngineColumn();
    QTest::addColumn<QString>("refusal");
    for (const QString &e : engines()) {
        if (engineOf(e) == Engine::SQLite)
            continue;
        // The folder of the server's socket may not be entered by the
        // account pg_dump runs as ("Permission denied").
        engineRow(e, "socket folder refused") << "socket";
        engineRow(e, "login refused") << "login";
    }
}

// pg_dump kept from the server (its socket, the login) is told as the
// server's or the login's matter, naming the server; the backup's folder,
// which can be written, is not blamed, and nothing is left in it.
void TestBackupCommands::backupRefusedByServerNamesServer()
{
    QFETCH(QString, engine);
    QFETCH(QString, refusal);
    CommandFixture f(engine);
    const QString file = f.file(QStringLiteral("Backup/YY.bak"));
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(folder);
    QTemporaryDir socketDir;
    std::unique_ptr<ProgramsBoundByModes> bound;
    if (refusal == QLatin1String("socket")) {
        bound = std::make_unique<ProgramsBoundByModes>();
        if (!bound->whyNot().isEmpty())
            QSKIP(qPrintable(bound->whyNot()));
    }
    ServerConfig &server = appSession().server;
    const ServerConfig kept = server;
    const auto back = qScopeGuard([&] {
        server = kept;
        QFile::setPermissions(socketDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QString host = server.host();
    if (refusal == QLatin1String("socket")) {
        // The same server, reached through a folder only its owner may
        // enter, as a socket folder of the server's own group.
        const QString socket = QStringLiteral(".s.PGSQL.%1").arg(test::postgresParams().port);
        QVERIFY(QFile::link(QDir(server.host()).filePath(socket), QDir(socketDir.path()).filePath(socket)));
        QVERIFY(QFile::setPermissions(socketDir.path(), {}));
        host = socketDir.path();
        server.name = host + QLatin1Char(':') + QString::number(kept.port());
    } else {
        server.userId = QStringLiteral("nobody_here");
    }
    f.choose(file);
    f.messages.answer(MsgOk);
    RunBackupCommand(nullptr);
    QCOMPARE(f.messages.texts().last(),
             QStringLiteral("备份失败！\n不能连接或登录数据库服务器 %1:连接或登录被拒绝").arg(host));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(f.connected());
}

void TestBackupCommands::restore_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("said");
    const QString question = QStringLiteral("恢复前,用户不能进行任何操作,\r\r是否现在恢复数据？");
    for (const QString &e : engines()) {
        // The success names where the replaced set was kept.
        engineRow(e, "restored") << "good" << QStringList{question, "恢复成功,请重新进入系统！\n原帐套已保留为 %1"};
        // The message says why the set was not replaced.
        engineRow(e, "not a backup") << "invalid"
                                     << QStringList{question, "选择的文件无效,请检查!\n不是完整的帐套备份,或文件已损坏"};
        engineRow(e, "dialog cancelled") << "none" << QStringList{question};
        if (engineOf(e) == Engine::SQLite)
            engineRow(e, "set held by another counter")
                << "held" << QStringList{question, "恢复失败！请确认无人正在使用帐套\n帐套正在使用"};
    }
}

void TestBackupCommands::restore()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QStringList, said);
    CommandFixture f(engine);
    const QString file = f.file(QStringLiteral("Backup/YY.bak"));
    f.store->backup(kSet, file);
    f.addOperator(QStringLiteral("After"));
    if (kind == QLatin1String("invalid")) {
        QFile bad(file);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no backup");
    }
    f.choose(kind == QLatin1String("none") ? QString() : file);
    std::unique_ptr<Database> other;
    if (kind == QLatin1String("held")) {
        other = std::make_unique<Database>();
        openAccountDatabase(*other, f.shell.config.requireAccountParams(kSet));
    }
    f.messages.answer(MsgOk);
    RunRestoreCommand(nullptr);
    if (kind == QLatin1String("good")) {
        const QStringList kept = f.store->keptSets(kSet);
        QCOMPARE(kept.size(), 1);
        said.last() = said.last().arg(kept.first());
    }
    QCOMPARE(f.messages.texts(), said);
    other.reset();
    // Only a restore that worked takes the set back; otherwise the program
    // goes on in the set as it was.
    QCOMPARE(f.holds(QStringLiteral("After")), kind != QLatin1String("good"));
    QVERIFY(f.holds(QStringLiteral("Before")));
    if (kind != QLatin1String("good"))
        QVERIFY(f.connected());
}

void TestBackupCommands::restoreOutOfRoomBlamesNoBackup_data()
{
    // The set made beside the live one may grow to so many pages more than
    // its tables and indexes need (negative: not even those fit).
    QTest::addColumn<int>("pagesForRows");
    QTest::newRow("no room for the tables") << -1;
    QTest::newRow("no room for the rows") << 1;
}

// A restore whose new set runs out of room tells the full disk and names
// the Data folder, says that the backup is readable, and blames neither the
// backup nor another counter; the live set stays as it was and nothing of
// the restore is left. The embedded engine only: a database server's disk
// cannot be filled from here.
void TestBackupCommands::restoreOutOfRoomBlamesNoBackup()
{
    QFETCH(int, pagesForRows);
    CommandFixture f(QStringLiteral("sqlite"));
    {
        // Rows that fill many pages.
        Database db;
        openAccountDatabase(db, f.shell.config.requireAccountParams(kSet));
        Transaction t(db);
        for (int i = 0; i < 300; ++i)
            db.exec(QStringLiteral("INSERT INTO t_Model (Model, Remark) VALUES (?, ?)"),
                    {QStringLiteral("M%1").arg(i), QString(150, QLatin1Char('x'))});
        t.commit();
    }
    const QString file = f.file(QStringLiteral("Backup/YY.bak"));
    f.store->backup(kSet, file);
    f.addOperator(QStringLiteral("After"));
    // The pages of the program's own tables, as a restore makes them.
    int schemaPages = 0;
    {
        QTemporaryDir dir;
        Database empty;
        ConnectionParams p;
        p.database = dir.filePath(QStringLiteral("schema.db"));
        empty.open(p);
        Transaction t(empty);
        schema::createAccountTables(t);
        t.commit();
        schemaPages = empty.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    }
    f.choose(file);
    f.messages.answer(MsgOk);
    {
        const PageLimitOnNewConnections full(schemaPages + pagesForRows);
        RunRestoreCommand(nullptr);
    }
    const QString data = QFileInfo(ServerConfig::embeddedFile(kSet)).absolutePath();
    QCOMPARE(f.messages.texts(),
             (QStringList{QStringLiteral("恢复前,用户不能进行任何操作,\r\r是否现在恢复数据？"),
                          QStringLiteral("恢复失败！\n“%1”所在的磁盘已满,没有剩余空间\n所选的备份文件可以读取,当前帐套没有改动。")
                              .arg(data)}));
    QVERIFY(f.connected());
    QVERIFY(f.holds(QStringLiteral("After")));
    QVERIFY(f.store->keptSets(kSet).isEmpty());
    const QFileInfo set(ServerConfig::embeddedFile(kSet));
    QCOMPARE(set.dir().entryList({set.fileName() + QStringLiteral(".*")}, QDir::Files), QStringList());
    QVERIFY(f.store->validateBackup(file));
}

void TestBackupCommands::restoreWithLogShortOfTemporaryRoom_data()
{
    QTest::addColumn<QString>("room");
    QTest::newRow("temporary disk full") << "full";
    QTest::newRow("file-size limit") << "limit";
}

// A backup chosen with its write-ahead log beside it is made one file in
// the temporary folder first. When that folder runs out of room while the
// log goes in, the restore names the temporary folder and the cause, says
// that the backup can be read and blames neither the backup nor another
// counter; the set stays as it was and nothing of the restore is left.
// With room the same file restores. (The embedded engine's own log.)
void TestBackupCommands::restoreWithLogShortOfTemporaryRoom()
{
    QFETCH(QString, room);
    CommandFixture f(QStringLiteral("sqlite"));
    const QString made = f.file(QStringLiteral("Backup/made.bak"));
    f.store->backup(kSet, made);
    const QString file = f.file(QStringLiteral("Copied/YY.bak"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // Rows that fill many pages, committed into the log only, and the
        // backup copied with its log as a file manager would.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(made).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const auto close = qScopeGuard([db] { sqlite3_close(db); });
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_stmt *insert = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO t_Model (Model, Remark) VALUES (?, ?)", -1, &insert, nullptr),
                 SQLITE_OK);
        const QByteArray remark(150, 'x');
        for (int i = 0; i < 3000; ++i) {
            const QByteArray model = "M" + QByteArray::number(i);
            sqlite3_bind_text(insert, 1, model.constData(), int(model.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, remark.constData(), int(remark.size()), SQLITE_STATIC);
            QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        QCOMPARE(sqlite3_exec(db, "INSERT INTO t_UserDB (UserCode, ShopNo) VALUES ('InLog', '01'); COMMIT", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(QFile::copy(made, file));
        QVERIFY(QFile::copy(made + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
    }
    f.addOperator(QStringLiteral("After"));
    const qint64 backupBytes = QFileInfo(file).size();
    const qint64 logBytes = QFileInfo(file + QStringLiteral("-wal")).size();
    const auto pages = [](qint64 bytes) { return (bytes + 4095) / 4096 * 4096; };

    // The temporary folder: a disk with room for both copies and the log's
    // index, not for the pages the log adds to the file.
    QTemporaryDir tempParent;
    const QString temp = tempParent.filePath(QStringLiteral("temp"));
    QDir().mkpath(temp);
    std::unique_ptr<SmallDisk> disk;
    if (room == QLatin1String("full")) {
        disk = std::make_unique<SmallDisk>(temp, pages(backupBytes) + pages(logBytes) + 64 * 1024);
        if (!disk->whyNot().isEmpty())
            QSKIP(qPrintable(disk->whyNot()));
    }
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto tmpBack = qScopeGuard([&] { qputenv("TMPDIR", tmpBefore); });

    f.choose(file);
    f.messages.answer(MsgOk);
    {
        // Each copy fits, the file the log makes of them does not.
        std::unique_ptr<FileSizeLimit> limit;
        if (room == QLatin1String("limit"))
            limit = std::make_unique<FileSizeLimit>(qMax(backupBytes, logBytes) + 64 * 1024);
        RunRestoreCommand(nullptr);
    }
    const QString cause = room == QLatin1String("full")
                              ? QStringLiteral("“%1”所在的磁盘已满,没有剩余空间").arg(temp)
                              : QStringLiteral("文件太大,超出了“%1”允许的文件大小").arg(temp);
    QCOMPARE(f.messages.texts(),
             (QStringList{QStringLiteral("恢复前,用户不能进行任何操作,\r\r是否现在恢复数据？"),
                          QStringLiteral("恢复失败！\n%1\n所选的备份文件可以读取,当前帐套没有改动。").arg(cause)}));
    QVERIFY(f.connected());
    QVERIFY(f.holds(QStringLiteral("After")));
    QVERIFY(!f.holds(QStringLiteral("InLog")));
    QVERIFY(f.store->keptSets(kSet).isEmpty());
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    const QFileInfo set(ServerConfig::embeddedFile(kSet));
    QCOMPARE(set.dir().entryList({set.fileName() + QStringLiteral(".*")}, QDir::Files), QStringList());

    // With room the same file restores, the log's rows with it.
    disk.reset();
    f.messages.clear();
    f.messages.answer(MsgOk);
    RunRestoreCommand(nullptr);
    QVERIFY2(f.messages.texts().last().startsWith(QStringLiteral("恢复成功,请重新进入系统！")),
             qPrintable(f.messages.texts().join(QLatin1Char('/'))));
    QVERIFY(f.holds(QStringLiteral("InLog")));
}

void TestBackupCommands::anotherSetsBackupAsks_data()
{
    addEngineColumn();
    QTest::addColumn<int>("answer");
    for (const QString &e : engines()) {
        engineRow(e, "no keeps the set") << int(MsgNo);
        engineRow(e, "yes restores") << int(MsgYes);
    }
}

// A backup of another account set replaces this one only when the user says
// so; the question defaults to 否.
void TestBackupCommands::anotherSetsBackupAsks()
{
    QFETCH(QString, engine);
    QFETCH(int, answer);
    FixedClock clock(QDateTime(QDate(2011, 5, 3), QTime(9, 15, 30)));
    CommandFixture f(engine);
    const QString file = f.file(QStringLiteral("Backup/other.bak"));
    {
        const QString other = QStringLiteral("Qel002");
        Clock::set(QDateTime(QDate(2012, 6, 4), QTime(10, 20, 5)));
        f.store->createFromTemplate(other);
        Database db;
        openAccountDatabase(db, f.shell.config.requireAccountParams(other));
        db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, ShopNo) VALUES (?, '01')"), {QStringLiteral("Other")});
        db.close();
        f.store->backup(other, file);
    }
    f.choose(file);
    f.messages.answer(MsgOk);
    f.messages.answer(answer);
    RunRestoreCommand(nullptr);
    const QList<MessageRequest> &asked = f.messages.requests();
    QVERIFY(asked.size() >= 2);
    // Each set named with the day it was made.
    QCOMPARE(asked[1].text, QStringLiteral("所选备份来自另一个帐套(Qel002，建于 2012-06-04 10:20)，"
                                           "不是当前帐套(Qel001，建于 2011-05-03 09:15)的备份。\n\n"
                                           "是否仍用它替换当前帐套？"));
    QCOMPARE(asked[1].defaultButton, int(MsgNo));
    QCOMPARE(f.holds(QStringLiteral("Other")), answer == MsgYes);
    QCOMPARE(f.holds(QStringLiteral("Before")), answer != MsgYes);
    if (answer == MsgNo) {
        QCOMPARE(asked.size(), 2); // nothing more is said
        QVERIFY(f.connected());
        QVERIFY(f.store->keptSets(kSet).isEmpty());
    } else {
        QVERIFY(f.messages.texts().last().startsWith(QStringLiteral("恢复成功,请重新进入系统！")));
    }
}

// 恢复数据 runs off the window's thread: its window counts the rows
// brought in and the operators converted, and its 取消 stops it with the
// set as it was, nothing of the restore left and nothing more said.
void TestBackupCommands::restoreShowsProgressAndCancels()
{
    QFETCH(QString, engine);
    CommandFixture f(engine);
    // What the restore leaves among the temporary files is seen here.
    PrivateTempFolder temp;
    {
        // Operators an older program kept with text passwords.
        Database db;
        db.open(f.shell.config.requireAccountParams(kSet));
        addTextPasswordOperators(db, 200);
    }
    const QString file = f.file(QStringLiteral("Backup/YY.bak"));
    f.store->backup(kSet, file);
    f.addOperator(QStringLiteral("After"));
    f.choose(file);
    f.messages.answer(MsgOk);
    // Slow enough hashing that 取消 comes while it runs.
    const int iterations = PasswordHash::iterations();
    PasswordHash::setIterationsForTesting(20000);
    const auto iterationsBack = qScopeGuard([iterations] { PasswordHash::setIterationsForTesting(iterations); });

    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<TFrmShowProcMess *>(w);
            if (!window || !window->isVisible())
                continue;
            const QString text = window->label()->text();
            if (shown.isEmpty() || shown.last() != text)
                shown << text;
            if (text.contains(QStringLiteral("已转换")))
                window->findChild<QPushButton *>(QStringLiteral("取消"))->click();
        }
    });
    watch.start(5);
    RunRestoreCommand(nullptr);
    watch.stop();

    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.first().startsWith(QStringLiteral("正在恢复数据，请梢候... ...\n已载入 ")), qPrintable(shown.first()));
    static const QRegularExpression counts(QStringLiteral("已载入 [1-9]\\d* 行，已转换 [1-9]\\d* 个操作员的口令$"));
    QVERIFY2(counts.match(shown.last()).hasMatch(), qPrintable(shown.join(QLatin1Char('/'))));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("恢复前,用户不能进行任何操作,\r\r是否现在恢复数据？")});
    QVERIFY(f.connected());
    QVERIFY(f.holds(QStringLiteral("After")));
    QVERIFY(f.store->keptSets(kSet).isEmpty());
    QCOMPARE(temp.left(), QStringList());
    if (f.shell.config.isEmbedded()) {
        const QFileInfo set(ServerConfig::embeddedFile(kSet));
        QCOMPARE(set.dir().entryList({set.fileName() + QStringLiteral(".*")}, QDir::Files), QStringList());
    } else {
        QVERIFY(!f.store->exists(kSet + QStringLiteral("_restoring")));
    }
}

void TestBackupCommands::shrinkSaysWhenDone()
{
    QFETCH(QString, engine);
    CommandFixture f(engine);
    RunShrinkCommand(nullptr);
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("压缩数据完成！")});
    QVERIFY(f.holds(QStringLiteral("Before")));
}

void TestBackupCommands::exitBackup_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("chosen");
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" written"))) << e << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" dialog cancelled"))) << e << false;
    }
}

// 备份退出 closes the dialog after the backup, or without one when the
// save dialog is cancelled; no message either way.
void TestBackupCommands::exitBackup()
{
    QFETCH(QString, engine);
    QFETCH(bool, chosen);
    CommandFixture f(engine);
    const QString file = f.file(QStringLiteral("Backup/exit.bak"));
    f.choose(chosen ? file : QString());
    TFrmBackupExit dialog;
    dialog.backupAndExit();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.messages.texts(), QStringList());
    QCOMPARE(QFileInfo::exists(file), chosen);
}

void TestBackupCommands::openListOutlivesTheCommand_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("command");
    for (const QString &e : engines()) {
        engineRow(e, "backup written") << "backup";
        engineRow(e, "backup failed") << "backup failed";
        engineRow(e, "backup dialog cancelled") << "backup cancelled";
        engineRow(e, "restore declined") << "restore declined";
        engineRow(e, "restore of a bad file") << "restore invalid";
    }
}

// The connection closed for 备份数据 or 恢复数据 and opened again: the list
// open meanwhile (快速工单录入) shows the day as stored now, its rows
// formatted as before, on the bill that was current, with the column
// widths it had; and 收款 takes that bill.
void TestBackupCommands::openListOutlivesTheCommand()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    FixedClock clock(QDate(2024, 3, 9));
    CommandFixture f(engine);
    const auto addBill = [&](const QString &billNo, const QDate &day) {
        Database db;
        openAccountDatabase(db, f.shell.config.requireAccountParams(kSet));
        db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, INtime, ShopNo, TotalAmount, Received) "
                               "VALUES (?, ?, '01', ?, 0)"),
                {billNo, QDateTime(day, QTime(0, 0)), Money::parse(QStringLiteral("10.3"))->toVariant()});
    };
    {
        Database db;
        openAccountDatabase(db, f.shell.config.requireAccountParams(kSet));
        for (const char *right : {"快速工单录入-查询", "快速工单录入-收款"})
            db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES ('u1', ?, ?, '01')"),
                    {PasswordHash::make(QString()), QString::fromUtf8(right)});
    }
    for (const char *bill : {"KX240309001", "KX240309002", "KX240309003"})
        addBill(QLatin1String(bill), QDate(2024, 3, 9));
    addBill(QStringLiteral("KX240308001"), QDate(2024, 3, 8));
    appSession().currentUserCode = QStringLiteral("u1");
    appSession().currentShopNo = QStringLiteral("01");
    TFrmDayInQs list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 3);
    QVERIFY(list.QryMain()->Locate(QStringLiteral("BillNo"), QStringLiteral("KX240309002")));
    TQZColumn *total = FindColumnByFieldName(list.grid(), QStringLiteral("TotalAmount"));
    QVERIFY(total);
    total->SetWidth(123);
    // A bill before the current one, stored meanwhile.
    addBill(QStringLiteral("KX240309000"), QDate(2024, 3, 9));

    const QString file = f.file(QStringLiteral("Backup/list.bak"));
    f.messages.answer(MsgOk);
    if (command.startsWith(QLatin1String("backup"))) {
        f.choose(command == QLatin1String("backup cancelled") ? QString() : file);
        std::unique_ptr<FileSizeLimit> full;
        if (command == QLatin1String("backup failed"))
            full = std::make_unique<FileSizeLimit>(48 * 1024);
        RunBackupCommand(nullptr);
    } else {
        if (command == QLatin1String("restore declined")) {
            // A backup of another set, and 否 to replacing this one with it.
            const QString other = QStringLiteral("Qel002");
            Clock::set(QDateTime(QDate(2012, 6, 4), QTime(10, 20, 5)));
            f.store->createFromTemplate(other);
            Clock::set(QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
            f.store->backup(other, file);
            f.messages.answer(MsgNo);
        } else {
            QFile bad(file);
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("no backup");
        }
        f.choose(file);
        RunRestoreCommand(nullptr);
    }
    QVERIFY(f.connected());
    TQZADOQuery *q = list.QryMain();
    QVERIFY(q->Active());
    QCOMPARE(q->RecordCount(), 4);
    QCOMPARE(list.current(QStringLiteral("BillNo")), QStringLiteral("KX240309002"));
    QCOMPARE(q->FieldByName(QStringLiteral("TotalAmount"))->DisplayText(), QStringLiteral("10.30"));
    QCOMPARE(total, FindColumnByFieldName(list.grid(), QStringLiteral("TotalAmount")));
    QCOMPARE(total->Width(), 123);

    f.messages.clear();
    QString receiptFor;
    whenShown<TFrmReceivRecord>([&](TFrmReceivRecord *d) {
        receiptFor = d->property("BillNo").toString();
        d->reject();
    });
    list.BtnReceiveClick();
    QCOMPARE(receiptFor, QStringLiteral("KX240309002"));
    QCOMPARE(f.messages.texts(), QStringList());
}

QTEST_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
