// Two administration jobs against plain baselines measured in the same run
// (wall time: the engine's file work counts):
// - 生成拼音五笔码 over 100,000 stock rows against writing codes computed
//   beforehand with one prepared UPDATE in one transaction. Target: the
//   generation at >= 0.5 of the raw rate (raw time / generation time).
// - The backup of a 300,000-row embedded account set against copying the
//   same file while nobody works in it and syncing the copy to the disk, as
//   the backup syncs its own. Target: <= 2 x the copy's time.

#include "app/admin/SystemSetup.h"
#include "app/shell/AccountStore.h"
#include "bench/BenchReport.h"
#include "db/Schema.h"
#include "framework/controls/QzInputCodes.h"
#include "platform/Database.h"
#include "platform/PasswordHash.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

using namespace qz;

namespace {

const int kStockRows = qz::bench::sized(100000, 1000);
const int kBackupRows = qz::bench::sized(300000, 3000);

QString itemName(int i)
{
    static const QStringList words = {QStringLiteral("机油"), QStringLiteral("刹车片"), QStringLiteral("雨刮器"),
                                      QStringLiteral("火花塞"), QStringLiteral("空气滤芯"), QStringLiteral("轮胎")};
    return words[i % words.size()] + QStringLiteral(" %1型").arg(i);
}

// A set with the stock rows, names without codes; made once per run.
test::ScratchDatabase &stockSet()
{
    static std::unique_ptr<test::ScratchDatabase> set = [] {
        auto s = std::make_unique<test::ScratchDatabase>(QStringLiteral("sqlite"), true);
        Database &db = s->db();
        Transaction tx(db);
        SqlQuery ins(db, QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ItemName) VALUES (?, 'W1', ?)"));
        for (int i = 0; i < kStockRows; ++i)
            ins.exec({QStringLiteral("P%1").arg(i), itemName(i)});
        tx.commit();
        return s;
    }();
    return *set;
}

void generateCodes(benchmark::State &state)
{
    Database &db = stockSet().db();
    ImeDictionary::shared(); // read once, as in the program
    for (auto _ : state) {
        state.PauseTiming();
        db.exec(QStringLiteral("UPDATE t_Stock SET PY = NULL, WB = NULL, WBH = NULL"));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        state.ResumeTiming();
        Transaction tx(db);
        benchmark::DoNotOptimize(GenerateInputCodes(tx, db));
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kStockRows);
}

void rawCodeUpdate(benchmark::State &state)
{
    Database &db = stockSet().db();
    std::vector<std::pair<qlonglong, InputCodes>> codes;
    {
        SqlQuery q(db, QStringLiteral("SELECT ID, ItemName FROM t_Stock ORDER BY ID"));
        q.exec();
        while (q.next())
            codes.emplace_back(q.value(0).toLongLong(), ImeDictionary::shared().codes(q.value(1).toString()));
    }
    for (auto _ : state) {
        // From the same state as the generation: rows without codes.
        state.PauseTiming();
        db.exec(QStringLiteral("UPDATE t_Stock SET PY = NULL, WB = NULL, WBH = NULL"));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        state.ResumeTiming();
        Transaction tx(db);
        SqlQuery update(db, QStringLiteral("UPDATE t_Stock SET PY = ?, WBH = ?, WB = ? WHERE ID = ?"));
        for (const auto &[id, c] : codes)
            update.exec({c.py, c.wbh, c.wb, id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kStockRows);
}

// An embedded account set of 300,000 operator rows in a program folder of
// its own.
struct BackupFixture {
    BackupFixture()
    {
        config.linkMode = QStringLiteral("1");
        Database db;
        db.open(config.requireAccountParams(QStringLiteral("Bench")));
        {
            Transaction tx(db);
            schema::createAccountSet(tx);
            tx.commit();
        }
        // One stored password (hashed, as the program stores them) for every
        // row: a text password would be hashed row by row at the opening.
        const QString password = PasswordHash::make(QStringLiteral("pw"));
        Transaction tx(db);
        SqlQuery ins(db, QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo, Remark) VALUES (?,?,?,?,?)"));
        for (int i = 0; i < kBackupRows; ++i)
            ins.exec({QStringLiteral("U%1").arg(i), password, QStringLiteral("主-工单管理"),
                      QStringLiteral("01"), QStringLiteral("收银台 %1").arg(i)});
        tx.commit();
        // Idle: everything in the main file, as the copy needs it.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
        store = AccountStore::create(config);
    }
    test::TempAppDir app;
    ServerConfig config;
    std::unique_ptr<AccountStore> store;
};

BackupFixture &backupFixture()
{
    static BackupFixture f;
    return f;
}

void backupSet(benchmark::State &state)
{
    BackupFixture &f = backupFixture();
    const QString file = f.app.file(QStringLiteral("Backup/YY.bak"));
    for (auto _ : state)
        f.store->backup(QStringLiteral("Bench"), file);
}

void copySyncedFile(benchmark::State &state)
{
    BackupFixture &f = backupFixture();
    const QString source = ServerConfig::embeddedFile(QStringLiteral("Bench"));
    const QString file = f.app.file(QStringLiteral("Backup/copy.bak"));
    for (auto _ : state) {
        QFile::remove(file);
        QFile copy(file);
        if (!QFile::copy(source, file) || !copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
            state.SkipWithError("copy failed");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The program folder of the build holds the input-code dictionary.
    if (qEnvironmentVariableIsSet("QZ_BUILD_APP_DIR"))
        qputenv("QZ_APP_DIR", qgetenv("QZ_BUILD_APP_DIR"));
    benchmark::RegisterBenchmark("generateCodes/100000", generateCodes)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("rawCodeUpdate/100000", rawCodeUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("backup/300000", backupSet)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("copySynced/300000", copySyncedFile)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions the medians are compared.
    reporter.printRatio("input codes, raw / generation (target >= 0.50)", "rawCodeUpdate/100000/real_time",
                        "generateCodes/100000/real_time");
    reporter.printRatio("backup / synced copy (target <= 2.00)", "backup/300000/real_time",
                        "copySynced/300000/real_time");
    benchmark::Shutdown();
    return 0;
}
