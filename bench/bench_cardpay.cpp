// A card payment through CardLedger::pay (card row locked, rules checked,
// relative update, one unit of work) against a raw prepared
// "UPDATE t_Card SET Amount = Amount - ?" in its own transaction, found by
// the same indexed card-number key the ledger uses, over 100,000 cards
// paid in turn. Target: the ledger at >= 0.5 of the raw rate, on SQLite
// and, when QZ_TEST_PGHOST names a server, on PostgreSQL.

#include "EnginePairMain.h"
#include "GeneratedRowsBench.h"
#include "app/customers/CardLedger.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace qz;

namespace {

const int kCards = qz::bench::sized(100000, 100);

// Cards C1 .. C<kCards>, each holding enough for every payment of a run.
void fillCards(Database &db)
{
    db.exec(bench::numbersUpTo(kCards) +
            QStringLiteral("INSERT INTO t_Card (CardNo, Amount, State) SELECT %1, 1000000000, '使用' FROM n")
                .arg(db.dialect().concat({QStringLiteral("'C'"), QStringLiteral("i")})));
    db.exec(db.dialect().isSQLite() ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE t_Card"));
}

bench::GeneratedSets g_cards(fillCards);

const Money kPayment = Money::fromRaw(10300); // 1.03

// The cards in turn, spread over the table.
QString cardOf(qlonglong n)
{
    return QStringLiteral("C%1").arg(n * 7919 % kCards + 1);
}

void ledgerPay(benchmark::State &state, const std::string &engine)
{
    Database &db = g_cards.of(engine);
    CardLedger ledger(db);
    qlonglong n = 0;
    for (auto _ : state) {
        Transaction tx(db);
        ledger.pay(tx, cardOf(++n), kPayment);
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

// The card found by the key the ledger's look-up uses (the code rule's
// key, which the unique index on t_Card holds).
void rawUpdate(benchmark::State &state, const std::string &engine)
{
    Database &db = g_cards.of(engine);
    SqlQuery pay(db, QStringLiteral("UPDATE t_Card SET Amount = Amount - ? WHERE %1")
                         .arg(db.dialect().equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?"))));
    qlonglong n = 0;
    for (auto _ : state) {
        Transaction tx(db);
        pay.exec({kPayment.toVariant(), cardOf(++n)});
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
                                 },
                                 [] { g_cards.clear(); });
}
