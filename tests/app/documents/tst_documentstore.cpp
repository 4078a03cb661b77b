#include "app/documents/DocumentError.h"
#include "app/documents/DocumentPayments.h"
#include "app/documents/DocumentStore.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestDocumentStore : public QObject {
    Q_OBJECT
private slots:
    void saveRenumberRemove_data() { addEngineRows(); }
    void saveRenumberRemove();
    void numberTakesTheProgramsDate_data() { addEngineRows(); }
    void numberTakesTheProgramsDate();
    void drawnNumberTakenInOtherCase_data() { addEngineRows(); }
    void drawnNumberTakenInOtherCase();
    void failureNamesUnreachableServer_data();
    void failureNamesUnreachableServer();
    void failureNamesStorageCause_data();
    void failureNamesStorageCause();
};

namespace {

// A numbered document of a module without a booking of its own.
DocumentKind plainKind()
{
    DocumentKind k;
    k.caption = QStringLiteral("入库单");
    k.prefix = QStringLiteral("GJ");
    k.headTable = QStringLiteral("t_InMst");
    k.lineTable = QStringLiteral("t_Indlt");
    k.paymentTable = QStringLiteral("t_Indlt1");
    return k;
}

NumberedDocument plainDocument(const QString &billNo)
{
    NumberedDocument doc;
    doc.head = {{QStringLiteral("BillNo"), billNo}, {QStringLiteral("Charger"), QStringLiteral("张三")}};
    for (int i = 1; i <= 2; ++i)
        doc.lines << DocumentRecord{{QStringLiteral("ItemIndex"), i},
                                    {QStringLiteral("ItemCode"), QStringLiteral("M%1").arg(i)},
                                    {QStringLiteral("Amount"), Money::fromRaw(51000 + i * 1000).toVariant()}};
    return doc;
}

int count(Database &db, const QString &table, const QString &billNo)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillNo = ?").arg(table), {billNo}).toInt();
}

} // namespace

// The store alone: a new document draws the day's number and carries the
// shop; the module's booking sees the stored and the new number; a re-save
// under a typed number keeps the document's ID and moves its payments; a
// delete takes everything, and a second delete hears "此单已被删除!".
void TestDocumentStore::saveRenumberRemove()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    DocumentStore store(db, {QStringLiteral("S1"), [] { return QDate(2024, 1, 5); }});
    const DocumentKind kind = plainKind();
    QStringList booked;
    const auto book = [&](Transaction &, const WrittenHead &w, QList<DocumentRecord> &lines) {
        booked << w.storedBillNo + QLatin1Char('>') + w.billNo + QLatin1Char(' ') + lines.at(1).text(QStringLiteral("Amount"));
    };

    DocumentSaveResult saved;
    {
        Transaction t(db);
        saved = store.save(t, kind, plainDocument(newBillNo()), book);
        t.commit();
    }
    QCOMPARE(saved.billNo, QStringLiteral("GJ240105001"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ShopNo FROM t_InMst WHERE ID = ?"), {saved.headId}).toString(),
             QStringLiteral("S1"));
    QCOMPARE(count(db, kind.lineTable, saved.billNo), 2);
    DocumentPayments(db).record(kind, saved.billNo, saved.headId, {QDate(2024, 1, 5), Money::fromRaw(51000), {}, {}, {}});

    NumberedDocument again = plainDocument(QStringLiteral("GJ-T1"));
    again.openBillNo = saved.billNo;
    again.openHeadId = saved.headId;
    DocumentSaveResult renamed;
    {
        Transaction t(db);
        renamed = store.save(t, kind, again, book);
        t.commit();
    }
    QCOMPARE(renamed.billNo, QStringLiteral("GJ-T1"));
    QCOMPARE(renamed.headId, saved.headId);
    QCOMPARE(renamed.payed, Money::fromRaw(51000));
    QCOMPARE(count(db, kind.paymentTable, QStringLiteral("GJ-T1")), 1);
    QCOMPARE(count(db, kind.lineTable, saved.billNo), 0);
    QCOMPARE(booked, (QStringList{QStringLiteral(">GJ240105001 5.3000"), QStringLiteral("GJ240105001>GJ-T1 5.3000")}));

    QStringList takenBack;
    const auto takeBack = [&](Transaction &, const QString &number) { takenBack << number; };
    {
        Transaction t(db);
        store.remove(t, kind, saved.billNo, saved.headId, takeBack); // loaded as GJ240105001, renumbered since
        t.commit();
    }
    QCOMPARE(takenBack, QStringList{QStringLiteral("GJ-T1")});
    for (const QString &table : {kind.headTable, kind.lineTable, kind.paymentTable})
        QCOMPARE(count(db, table, QStringLiteral("GJ-T1")), 0);
    Transaction t(db);
    try {
        store.remove(t, kind, saved.billNo, saved.headId, takeBack);
        QFAIL("deleting a deleted document looked like success");
    } catch (const DocumentError &e) {
        QCOMPARE(e.kind(), DocumentError::Kind::Deleted);
        QCOMPARE(e.message(), QStringLiteral("此单已被删除!"));
    }
    QCOMPARE(takenBack.size(), 1);
    QVERIFY(t.failed());
}

// A store given no date of its own numbers by the program's clock.
void TestDocumentStore::numberTakesTheProgramsDate()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    const FixedClock clock(QDate(2030, 7, 14));
    DocumentStore store(s.db(), {QStringLiteral("S1"), {}});
    Transaction t(s.db());
    const DocumentSaveResult saved = store.save(t, plainKind(), plainDocument(newBillNo()),
                                                [](Transaction &, const WrittenHead &, QList<DocumentRecord> &) {});
    t.commit();
    QCOMPARE(saved.billNo, QStringLiteral("GJ300714001"));
}

// A number the day's look-up does not count (stored in other letter case)
// is taken all the same: the head's insert skips it without failing the
// unit, the next number is written, and the document carries that head's ID.
void TestDocumentStore::drawnNumberTakenInOtherCase()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    db.exec(QStringLiteral("INSERT INTO t_InMst (BillNo, ShopNo) VALUES ('gj240105001', 'S1')"));
    DocumentStore store(db, {QStringLiteral("S1"), [] { return QDate(2024, 1, 5); }});
    Transaction t(db);
    const DocumentSaveResult saved = store.save(t, plainKind(), plainDocument(newBillNo()),
                                                [](Transaction &, const WrittenHead &, QList<DocumentRecord> &) {});
    QVERIFY(!t.failed());
    t.commit();
    QCOMPARE(saved.billNo, QStringLiteral("GJ240105002"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT BillNo FROM t_InMst WHERE ID = ?"), {saved.headId}).toString(),
             QStringLiteral("GJ240105002"));
    QCOMPARE(count(db, plainKind().lineTable, QStringLiteral("GJ240105002")), 2);
}

// A save's failure tells a server that cannot be reached from a refused
// document, through the save's own wrapping (inside the unit, or before it
// while beginning) to the text the window shows; the embedded engine has
// no server to name.
void TestDocumentStore::failureNamesUnreachableServer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("inUnit");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("named");
    const int lost = int(DbError::Kind::Connection);
    const int refused = int(DbError::Kind::Statement);
    QTest::newRow("connection lost inside the unit") << lost << true << "db.example:5432" << true;
    QTest::newRow("no connection to begin with") << lost << false << "db.example:5432" << true;
    QTest::newRow("statement refused") << refused << true << "db.example:5432" << false;
    QTest::newRow("constraint refused before the unit") << int(DbError::Kind::Constraint) << false << "db.example:5432"
                                                           << false;
    QTest::newRow("embedded engine") << lost << true << "" << false;
}

void TestDocumentStore::failureNamesUnreachableServer()
{
    QFETCH(int, kind);
    QFETCH(bool, inUnit);
    QFETCH(QString, server);
    QFETCH(bool, named);
    const ServerConfig kept = appSession().server;
    const auto restore = qScopeGuard([kept] { appSession().server = kept; });
    appSession().server.name = server;
    const DbError cause(DbError::Kind(kind), QStringLiteral("driver text"));
    QString shown;
    try {
        if (inUnit)
            reportFailuresAs(DocumentError::Kind::SaveFailed, QStringLiteral("存盘失败！"), [&] { throw cause; });
        else
            throw cause;
    } catch (const std::exception &e) {
        shown = saveFailureText(e);
    }
    QCOMPARE(shown, named ? QStringLiteral("存盘失败！\n") + ServerConnectionMessage() : QStringLiteral("存盘失败！"));
}

// A save that failed for a full disk or a set that cannot be written says
// so after "存盘失败！", however the failure reached the window and on
// either engine's words; a refusal and any other failure keep their texts.
// (Without a data module no file is named; the voucher window's test names
// it.)
void TestDocumentStore::failureNamesStorageCause_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<bool>("inUnit");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("shown");
    const QString full = QStringLiteral("存盘失败！\n磁盘已满,没有剩余空间");
    const QString readOnly = QStringLiteral("存盘失败！\n文件不能写入(只读或没有写入权限)");
    QTest::newRow("embedded full, in the unit") << "database or disk is full 无法获取行" << true << 0 << full;
    QTest::newRow("embedded full, at commit") << "database or disk is full 无法提交事务" << false << 0 << full;
    QTest::newRow("server full") << "ERROR:  could not extend file \"base/16384/2619\": No space left on device"
                                 << true << 0 << full;
    QTest::newRow("embedded read-only") << "attempt to write a readonly database 无法执行语句" << true << 0
                                        << readOnly;
    QTest::newRow("other failure") << "disk I/O error" << true << 0 << "存盘失败！";
    QTest::newRow("refusal keeps its text") << "database or disk is full" << true
                                            << int(DocumentError::Kind::Exists) << "此单已存在!";
}

void TestDocumentStore::failureNamesStorageCause()
{
    QFETCH(QString, driverText);
    QFETCH(bool, inUnit);
    QFETCH(int, refusal);
    QFETCH(QString, shown);
    const DbError cause(DbError::Kind::Statement, driverText);
    QString said;
    try {
        if (refusal)
            throw DocumentError(DocumentError::Kind(refusal), QStringLiteral("此单已存在!"), driverText);
        if (inUnit)
            reportFailuresAs(DocumentError::Kind::SaveFailed, QStringLiteral("存盘失败！"), [&] { throw cause; });
        else
            throw cause;
    } catch (const std::exception &e) {
        said = saveFailureText(e);
    }
    QCOMPARE(said, shown);
}

QTEST_GUILESS_MAIN(TestDocumentStore)
#include "tst_documentstore.moc"
