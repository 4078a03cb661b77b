// The template rows of tRctReport on both engines: numbering within a
// list, two counters adding at once (this test starts itself twice more as
// worker processes), blobs, design conflicts and damaged templates.

#include "app/reports/ReportTemplateStore.h"
#include "framework/print/ReportModel.h"
#include "framework/print/ReportTemplate.h"
#include "platform/ColumnLimits.h"
#include "tests/support/WorkerProcesses.h"

#include <QtTest>
#include <iostream>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kPerWorker = 60;
const QString kClass = QStringLiteral("入库单");

ReportTemplateRow addRow(Database &db, const QString &cls, const QString &name, const QByteArray &data = {})
{
    ReportTemplateStore store(db);
    Transaction tx(db);
    const ReportTemplateRow r = store.add(tx, cls, name, ReportTemplateStore::standardType(), data);
    tx.commit();
    return r;
}

QList<int> orders(Database &db, const QString &cls)
{
    QList<int> out;
    for (const ReportTemplateRow &r : ReportTemplateStore(db).list(cls))
        out << r.orderId;
    return out;
}

int runWorker(const QStringList &args)
{
    try {
        Database db;
        db.open(workerConnection(args));
        waitForGo(); // both workers start together
        for (int i = 0; i < kPerWorker; ++i)
            addRow(db, kClass, QStringLiteral("w%1-%2").arg(args.at(4)).arg(i));
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

class TestReportTemplateStore : public QObject {
    Q_OBJECT
private slots:
    void numbersAfterDelete_data() { addEngineRows(); }
    void numbersAfterDelete();
    void listsAreKeptApart_data() { addEngineRows(); }
    void listsAreKeptApart();
    void twoCountersAdding_data() { addEngineRows(); }
    void twoCountersAdding();
    void blobRoundTrip_data() { addEngineRows(); }
    void blobRoundTrip();
    void designConflict_data() { addEngineRows(); }
    void designConflict();
    void damagedBlob_data();
    void damagedBlob();
    void refusals_data() { addEngineRows(); }
    void refusals();
    void standardTemplatesInNewSet_data() { addEngineRows(); }
    void standardTemplatesInNewSet();
};

// Add, delete, add: the new row takes the largest number + 1, so it never
// meets a number still in the list (the row count + 1 would be 2 here, the
// number of the remaining row).
void TestReportTemplateStore::numbersAfterDelete()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    const QString cls = QStringLiteral("测试单");
    const ReportTemplateRow a = addRow(s.db(), cls, QStringLiteral("一"));
    addRow(s.db(), cls, QStringLiteral("二"));
    QCOMPARE(orders(s.db(), cls), (QList<int>{1, 2}));
    {
        Transaction tx(s.db());
        ReportTemplateStore(s.db()).remove(tx, a.id);
        tx.commit();
    }
    const ReportTemplateRow c = addRow(s.db(), cls, QStringLiteral("三"));
    QCOMPARE(c.orderId, 3);
    QCOMPARE(c.type, ReportTemplateStore::standardType());
    QCOMPARE(c.reportClass, cls);
    QCOMPARE(orders(s.db(), cls), (QList<int>{2, 3}));
    // Deleting a row that is gone says so and changes nothing.
    Transaction tx(s.db());
    QVERIFY_THROWS_EXCEPTION(ReportTemplateError, ReportTemplateStore(s.db()).remove(tx, a.id));
}

// Each window has its own list; the caption matches without regard to
// ASCII letter case and trailing blanks, as the old server compared.
void TestReportTemplateStore::listsAreKeptApart()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    addRow(s.db(), QStringLiteral("Bill A"), QStringLiteral("x"));
    addRow(s.db(), QStringLiteral("bill a "), QStringLiteral("y"));
    addRow(s.db(), QStringLiteral("Bill B"), QStringLiteral("z"));
    QCOMPARE(orders(s.db(), QStringLiteral("BILL A")), (QList<int>{1, 2}));
    QCOMPARE(orders(s.db(), QStringLiteral("Bill B")), (QList<int>{1}));
    QVERIFY(ReportTemplateStore(s.db()).findByName(QStringLiteral("bill a"), QStringLiteral("y")));
    QVERIFY(!ReportTemplateStore(s.db()).findByName(QStringLiteral("Bill B"), QStringLiteral("y")));
}

void TestReportTemplateStore::twoCountersAdding()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    const QString failed = runWorkers(this, engine, s, 2, 120000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The standard template of the set is number 1; every added row got a
    // number of its own after it.
    QList<int> expected;
    for (int i = 1; i <= 2 * kPerWorker + 1; ++i)
        expected << i;
    QCOMPARE(orders(s.db(), kClass), expected);
}

void TestReportTemplateStore::blobRoundTrip()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Report report;
    report.title = QStringLiteral("入库单");
    ReportBand *b = report.addBand(BandKind::Title, QStringLiteral("Title"));
    b->add<ReportLabel>(QStringLiteral("L"), QRectF(1, 1, 20, 5))->caption = QStringLiteral("单号");
    QByteArray bytes = reporttemplate::save(report);
    // Every byte value survives, NUL included.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    const ReportTemplateRow r = addRow(s.db(), QStringLiteral("测试单"), QStringLiteral("一"), bytes);
    int revision = -1;
    QCOMPARE(ReportTemplateStore(s.db()).data(r.id, &revision), bytes);
    QCOMPARE(revision, 0);
    // A row added without a design reads back empty, not null.
    const ReportTemplateRow e = addRow(s.db(), QStringLiteral("测试单"), QStringLiteral("二"));
    QVERIFY(ReportTemplateStore(s.db()).data(e.id).isEmpty());
}

// A design saved after another counter saved the same template is refused;
// the other counter's design stays.
void TestReportTemplateStore::designConflict()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    auto other = s.connectAgain();
    const ReportTemplateRow r = addRow(s.db(), QStringLiteral("测试单"), QStringLiteral("一"), "v0");
    int mine = -1, theirs = -1;
    ReportTemplateStore(s.db()).data(r.id, &mine);
    ReportTemplateStore(*other).data(r.id, &theirs);
    {
        Transaction tx(*other);
        QCOMPARE(ReportTemplateStore(*other).saveData(tx, r.id, "theirs", theirs), theirs + 1);
        tx.commit();
    }
    {
        Transaction tx(s.db());
        try {
            ReportTemplateStore(s.db()).saveData(tx, r.id, "mine", mine);
            QFAIL("a stale design was saved");
        } catch (const ReportTemplateError &e) {
            QCOMPARE(e.kind(), ReportTemplateError::Kind::Conflict);
        }
    }
    int now = -1;
    QCOMPARE(ReportTemplateStore(s.db()).data(r.id, &now), QByteArray("theirs"));
    QCOMPARE(now, 1);
    // Saving from the current revision goes through.
    Transaction tx(s.db());
    QCOMPARE(ReportTemplateStore(s.db()).saveData(tx, r.id, "mine", now), 2);
    tx.commit();
    QCOMPARE(ReportTemplateStore(s.db()).data(r.id), QByteArray("mine"));
}

void TestReportTemplateStore::damagedBlob_data()
{
    addEngineColumn();
    QTest::addColumn<int>("damage");
    for (const QString &engine : engines()) {
        QTest::newRow(qPrintable(engine + "/cut")) << engine << 0;
        QTest::newRow(qPrintable(engine + "/changed byte")) << engine << 1;
        QTest::newRow(qPrintable(engine + "/not a template")) << engine << 2;
    }
}

// A damaged template read from its row loads nothing and says why.
void TestReportTemplateStore::damagedBlob()
{
    QFETCH(QString, engine);
    QFETCH(int, damage);
    ScratchDatabase s(engine, true);
    const ReportTemplateRow std = ReportTemplateStore(s.db()).list(kClass).value(0);
    QByteArray bytes = ReportTemplateStore(s.db()).data(std.id);
    switch (damage) {
    case 0: bytes.chop(bytes.size() / 2); break;
    case 1: bytes.replace(QByteArray("BillNo"), QByteArray("BillNa")); break;
    default: bytes = QByteArray("\x89PNG\r\n\x1a\n", 8); break;
    }
    {
        Transaction tx(s.db());
        ReportTemplateStore(s.db()).saveData(tx, std.id, bytes, std.revision);
        tx.commit();
    }
    Report report;
    report.title = QStringLiteral("kept");
    QString why;
    QVERIFY(!reporttemplate::load(ReportTemplateStore(s.db()).data(std.id), report, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(report.bands.empty());
    QCOMPARE(report.title, QStringLiteral("kept"));
}

void TestReportTemplateStore::refusals()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    ReportTemplateStore store(s.db());
    const ReportTemplateRow r = addRow(s.db(), QStringLiteral("测试单"), QStringLiteral("一"));
    {
        Transaction tx(s.db());
        QVERIFY_THROWS_EXCEPTION(ReportTemplateError, store.add(tx, QStringLiteral("测试单"), QStringLiteral("x"),
                                                                QStringLiteral("别的")));
    }
    {
        Transaction tx(s.db());
        QVERIFY_THROWS_EXCEPTION(ValueRefused, store.update(tx, r.id, QString(101, QLatin1Char('x')),
                                                            ReportTemplateStore::standardType()));
    }
    {
        Transaction tx(s.db());
        QVERIFY_THROWS_EXCEPTION(ReportTemplateError, store.add(tx, QStringLiteral("  "), QStringLiteral("x")));
    }
    // Nothing of the refused steps is stored.
    QCOMPARE(store.list(QStringLiteral("测试单")).size(), 1);
    QCOMPARE(store.find(r.id)->name, QStringLiteral("一"));
}

// A new account set carries the standard template of each bill kind.
void TestReportTemplateStore::standardTemplatesInNewSet()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    ReportTemplateStore store(s.db());
    for (const QString &cls : {QStringLiteral("入库单"), QStringLiteral("采购退货单"), QStringLiteral("销售单"),
                               QStringLiteral("销售退货单"), QStringLiteral("盘点单"), QStringLiteral("调拨单")}) {
        const auto rows = store.list(cls);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().name, QStringLiteral("标准") + cls);
        Report report;
        QString why;
        QVERIFY2(reporttemplate::load(store.data(rows.first().id), report, &why), qPrintable(cls + why));
        QCOMPARE(report.title, cls);
    }
}

int main(int argc, char **argv)
{
    return workerTestMain<TestReportTemplateStore>(argc, argv, runWorker);
}

#include "tst_reporttemplatestore.moc"
