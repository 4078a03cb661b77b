#include "platform/StorageFault.h"

#include <QtTest>

#include <cerrno>

using namespace qz;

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
};

void TestStorageFault::ofErrno_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<StorageFault>("fault");
    QTest::newRow("none") << 0 << StorageFault::None;
    QTest::newRow("no space") << int(ENOSPC) << StorageFault::DiskFull;
    QTest::newRow("quota") << int(EDQUOT) << StorageFault::DiskFull;
    QTest::newRow("file size limit") << int(EFBIG) << StorageFault::DiskFull;
    QTest::newRow("read-only file system") << int(EROFS) << StorageFault::NotWritable;
    QTest::newRow("no access") << int(EACCES) << StorageFault::NotWritable;
    QTest::newRow("not permitted") << int(EPERM) << StorageFault::NotWritable;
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
    QTest::newRow("empty") << QString() << StorageFault::None;
    QTest::newRow("sqlite full") << "database or disk is full 无法获取行" << StorageFault::DiskFull;
    QTest::newRow("postgres no space")
        << "ERROR:  could not extend file \"base/16384/2619\": No space left on device" << StorageFault::DiskFull;
    QTest::newRow("quota") << "write failed: Disk quota exceeded" << StorageFault::DiskFull;
    QTest::newRow("file size limit") << "pg_dump: error: could not write to output file: File too large"
                                     << StorageFault::DiskFull;
    QTest::newRow("sqlite read-only") << "attempt to write a readonly database 无法执行语句"
                                      << StorageFault::NotWritable;
    QTest::newRow("read-only file system") << "could not create file: Read-only file system"
                                           << StorageFault::NotWritable;
    QTest::newRow("system refusal") << "could not open file \"x.part\": Permission denied"
                                    << StorageFault::NotWritable;
    // A privilege the server refused is no file that cannot be written.
    QTest::newRow("postgres privilege") << "ERROR:  permission denied for table t_userdb" << StorageFault::Other;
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
    QTest::newRow("full, no place") << StorageFault::DiskFull << "" << "磁盘已满,没有剩余空间";
    QTest::newRow("not writable, place named") << StorageFault::NotWritable << "/shop/Data/Qel001.db"
                                               << "“/shop/Data/Qel001.db”不能写入(只读或没有写入权限)";
    QTest::newRow("not writable, no place") << StorageFault::NotWritable << ""
                                            << "文件不能写入(只读或没有写入权限)";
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

QTEST_APPLESS_MAIN(TestStorageFault)
#include "tst_storagefault.moc"
