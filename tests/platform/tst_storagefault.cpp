/*
 * Checks how failures to store data are sorted into StorageFault values and turned into sentences
 * for the staff. A fault is obtained in three ways: from an errno number, from the text of an
 * engine or of pg_dump, and from probing the end of a real file. The first two and the wording are
 * plain tables, where a _data slot fills the rows and the slot of the same name runs once for each
 * row. The probe needs real files, so its row names a place and the slot builds that place in a
 * temporary folder.
 */
#include "platform/StorageFault.h"
#include "tests/support/StorageLimits.h"

#include <QtTest>

#include <cerrno>

using namespace qz;

// QFETCH and addColumn carry values in a QVariant, which needs the enum known to Qt's meta-type
// system. The macro specialises a Qt template, so it stands outside every namespace and spells out
// qz::.
Q_DECLARE_METATYPE(qz::StorageFault)

// The causes of a failed write the staff can act on, as the engines and the
// system word them, and the words the staff read.
class TestStorageFault : public QObject {
    Q_OBJECT
private slots:
    void ofErrno_data();
    void ofErrno();
    void ofEngineText_data();
    void ofEngineText();
    void text_data();
    void text();
    void fileEnd_data();
    void fileEnd();
};

void TestStorageFault::ofErrno_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<StorageFault>("fault");
    QTest::newRow("none") << 0 << StorageFault::None;
    QTest::newRow("no space") << int(ENOSPC) << StorageFault::DiskFull;
    // A used-up quota is told as a full disk, though the disk itself may still have room for other
    // accounts.
    QTest::newRow("quota") << int(EDQUOT) << StorageFault::DiskFull;
    // A FAT stick's 4 GB or the account's limit: the disk may have room.
    QTest::newRow("file size limit") << int(EFBIG) << StorageFault::FileTooLarge;
    QTest::newRow("read-only file system") << int(EROFS) << StorageFault::NotWritable;
    QTest::newRow("no access") << int(EACCES) << StorageFault::NotWritable;
    QTest::newRow("not permitted") << int(EPERM) << StorageFault::NotWritable;
    // An error number with no cause of its own becomes Other. None is kept for 0, so a real
    // failure is not taken for success.
    QTest::newRow("not found") << int(ENOENT) << StorageFault::Other;
}

void TestStorageFault::ofErrno()
{
    QFETCH(int, error);
    QFETCH(StorageFault, fault);
    QCOMPARE(storageFaultOfErrno(error), fault);
}

void TestStorageFault::ofEngineText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<StorageFault>("fault");
    // Empty text means no fault, while a text that matches no known cause is Other, as the last
    // rows show.
    QTest::newRow("empty") << QString() << StorageFault::None;
    // The engine's English words are followed by more text here, and in the next row they come
    // last, so the cause has to be found anywhere inside the message.
    QTest::newRow("sqlite full") << "database or disk is full 无法获取行" << StorageFault::DiskFull;
    QTest::newRow("postgres no space")
        << "ERROR:  could not extend file \"base/16384/2619\": No space left on device" << StorageFault::DiskFull;
    QTest::newRow("quota") << "write failed: Disk quota exceeded" << StorageFault::DiskFull;
    QTest::newRow("file size limit") << "pg_dump: error: could not write to output file: File too large"
                                     << StorageFault::FileTooLarge;
    QTest::newRow("sqlite read-only") << "attempt to write a readonly database 无法执行语句"
                                      << StorageFault::NotWritable;
    QTest::newRow("read-only file system") << "could not create file: Read-only file system"
                                           << StorageFault::NotWritable;
    // "Permission denied" alone does not settle the cause: here it concerns a file, in the next
    // rows a connection. The words around it decide between NotWritable and ServerRefused.
    QTest::newRow("system refusal") << "could not open file \"x.part\": Permission denied"
                                    << StorageFault::NotWritable;
    // pg_dump kept from the server by its socket's folder or by a login the
    // server refuses: no folder of the backup's to blame.
    QTest::newRow("pg_dump socket refused")
        << "pg_dump: error: connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: Permission denied\n"
           "\tIs the server running locally and accepting connections on that socket?"
        << StorageFault::ServerRefused;
    // This wording has no "connection to server", only "connection to database" and "could not
    // connect to server", so matching the newer phrase alone would miss it.
    QTest::newRow("older client, socket refused")
        << "pg_dump: [archiver (db)] connection to database \"shop\" failed: could not connect to server: "
           "Permission denied"
        << StorageFault::ServerRefused;
    QTest::newRow("password refused")
        << "pg_dump: error: connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  password "
           "authentication failed for user \"shop\""
        << StorageFault::ServerRefused;
    QTest::newRow("no password in the password file")
        << "pg_dump: error: connection to server at \"db\" (10.0.0.5), port 5432 failed: fe_sendauth: no password "
           "supplied"
        << StorageFault::ServerRefused;
    // It begins with "pg_dump: error:" and ends in "Permission denied" like the refused socket,
    // yet a file is at fault. The program's name therefore cannot serve as the sign of a refused
    // server.
    QTest::newRow("pg_dump output file refused") << "pg_dump: error: could not open output file \"/shop/Backup/YY.bak.part\": "
                                                    "Permission denied"
                                                 << StorageFault::NotWritable;
    // A privilege the server refused is no file that cannot be written.
    QTest::newRow("postgres privilege") << "ERROR:  permission denied for table t_userdb" << StorageFault::Other;
    // The text gives no cause, so it stays Other; fileEnd() covers how the cause is then looked
    // for in the file itself.
    QTest::newRow("sqlite i/o") << "disk I/O error" << StorageFault::Other;
    QTest::newRow("constraint") << "UNIQUE constraint failed: t_PayMst.BillNo" << StorageFault::Other;
}

void TestStorageFault::ofEngineText()
{
    QFETCH(QString, text);
    QFETCH(StorageFault, fault);
    QCOMPARE(storageFaultOfEngineText(text), fault);
}

void TestStorageFault::text_data()
{
    QTest::addColumn<StorageFault>("fault");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("said");
    QTest::newRow("full, place named") << StorageFault::DiskFull << "/shop/Data"
                                       << "“/shop/Data”所在的磁盘已满,没有剩余空间";
    // With no place given the sentence is worded without it, so that no empty quotation marks are
    // left in it.
    QTest::newRow("full, no place") << StorageFault::DiskFull << "" << "磁盘已满,没有剩余空间";
    QTest::newRow("not writable, place named") << StorageFault::NotWritable << "/shop/Data/Qel001.db"
                                               << "“/shop/Data/Qel001.db”不能写入(只读或没有写入权限)";
    QTest::newRow("not writable, no place") << StorageFault::NotWritable << ""
                                            << "文件不能写入(只读或没有写入权限)";
    QTest::newRow("too large, place named") << StorageFault::FileTooLarge << "/media/stick"
                                            << "文件太大,超出了“/media/stick”允许的文件大小";
    QTest::newRow("too large, no place") << StorageFault::FileTooLarge << ""
                                         << "文件太大,超出了所在位置允许的文件大小";
    // A server's name goes in as it is, without the quotation marks put around a path.
    QTest::newRow("server refused, named") << StorageFault::ServerRefused << "数据库服务器 db"
                                           << "不能连接或登录数据库服务器 db:连接或登录被拒绝";
    QTest::newRow("server refused, no place") << StorageFault::ServerRefused << ""
                                              << "不能连接或登录数据库服务器:连接或登录被拒绝";
    // For Other and None the answer is empty even when a place is given, so a caller has to have
    // words of its own for these.
    QTest::newRow("other says nothing") << StorageFault::Other << "/shop/Data" << "";
    QTest::newRow("none says nothing") << StorageFault::None << "/shop/Data" << "";
}

void TestStorageFault::text()
{
    QFETCH(StorageFault, fault);
    QFETCH(QString, where);
    QFETCH(QString, said);
    QCOMPARE(storageFaultText(fault, where), said);
}

void TestStorageFault::fileEnd_data()
{
    // The place is a keyword that fileEnd() compares to choose its setup, not a path; a new
    // keyword without a branch there behaves like "room".
    QTest::addColumn<QString>("place");
    QTest::addColumn<StorageFault>("fault");
    QTest::newRow("room") << "room" << StorageFault::None;
    QTest::newRow("at the size limit") << "limit" << StorageFault::FileTooLarge;
    QTest::newRow("disk full") << "full" << StorageFault::DiskFull;
    QTest::newRow("no such file") << "missing" << StorageFault::None;
}

// A write that failed with a bare "disk I/O error" is traced by growing
// the file it left by one byte: the file stays as it was.
void TestStorageFault::fileEnd()
{
    QFETCH(QString, place);
    QFETCH(StorageFault, fault);
    QTemporaryDir dir;
    QString folder = dir.path();
    // Declared after dir and so destroyed before it: the small disk lies inside the temporary
    // folder and has to be gone when that folder is removed.
    std::unique_ptr<test::SmallDisk> disk;
    const QByteArray bytes(8192, 'x');
    if (place == QLatin1String("full")) {
        folder = dir.filePath(QStringLiteral("disk"));
        // The disk gets the size of the file, 8192 bytes, so that writing the file uses up the
        // room and the probe's extra byte finds none.
        disk = std::make_unique<test::SmallDisk>(folder, bytes.size());
        // Where such a disk cannot be set up, the row is skipped with the reason instead of
        // failing.
        if (!disk->whyNot().isEmpty())
            QSKIP(qPrintable(disk->whyNot()));
    }
    const QString file = QDir(folder).filePath(QStringLiteral("part"));
    // The block closes the file, which writes out what QFile still buffers, before the probe looks
    // at its end.
    if (place != QLatin1String("missing")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    StorageFault found;
    {
        // The limit is lifted at the end of this block, before the results are checked. It is set
        // to 8192 only after the file has reached that length, so the file itself is written in
        // full and just the byte at offset 8192 is refused with EFBIG.
        std::unique_ptr<test::FileSizeLimit> limit;
        if (place == QLatin1String("limit"))
            limit = std::make_unique<test::FileSizeLimit>(bytes.size());
        found = probeFileEnd(file);
    }
    QCOMPARE(found, fault);
    if (place != QLatin1String("missing")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // In the "room" row the extra byte can be written, so finding 8192 bytes again and not
        // 8193 shows that the probe took it back.
        QCOMPARE(f.readAll(), bytes);
    }
}

QTEST_APPLESS_MAIN(TestStorageFault)
#include "tst_storagefault.moc"
