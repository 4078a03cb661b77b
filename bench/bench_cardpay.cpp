// A card payment through CardLedger::pay (card row locked, rules checked,
// relative update, one unit of work) against a raw prepared
// "UPDATE t_Card SET Amount = Amount - ?" in its own transaction. Target:
// the ledger at >= 0.5 of the raw rate, on SQLite and, when QZ_TEST_PGHOST
// names a server, on PostgreSQL.

#include "EnginePairMain.h"
#include "app/customers/CardLedger.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace qz;

namespace {

// One card holding enough for every payment of a run.
std::unique_ptr<test::ScratchDatabase> makeCard(const std::string &engine)
{
    auto s = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    s->db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, Amount, State) VALUES ('C1', ?, '使用')"),
                 {Money::fromUnits(1000000000).toVariant()});
    return s;
}

const Money kPayment = Money::fromRaw(10300); // 1.03

void ledgerPay(benchmark::State &state, const std::string &engine)
{
    auto set = makeCard(engine);
    CardLedger ledger(set->db());
    for (auto _ : state) {
        Transaction tx(set->db());
        ledger.pay(tx, QStringLiteral("C1"), kPayment);
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

void rawUpdate(benchmark::State &state, const std::string &engine)
{
    auto set = makeCard(engine);
    Database &db = set->db();
    SqlQuery pay(db, QStringLiteral("UPDATE t_Card SET Amount = Amount - ? WHERE CardNo = ?"));
    for (auto _ : state) {
        Transaction tx(db);
        pay.exec({kPayment.toVariant(), QStringLiteral("C1")});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runEnginePairs(argc, argv, "ledger", ledgerPay, "raw", rawUpdate,
                                 [](const std::string &e, double ledger, double raw) {
                                     std::printf("%-9s ledger %.0f payments/s, raw %.0f payments/s, ratio %.2f (target >= 0.50)\n",
                                                 e.c_str(), 1e6 / ledger, 1e6 / raw, raw / ledger);
                                 });
}
