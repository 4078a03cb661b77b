// Two counters at once: this test starts itself twice more as worker
// processes ("--worker"), which save and re-save purchase and sales
// documents on the same materials at the same time; afterwards the account
// set must hold every document whole, no number twice, and stock rows that
// agree with the journal, in quantity and in moving-average cost.

#include "app/documents/DocumentError.h"
#include "app/stock/StockDocumentService.h"
#include "app/stock/StockJournal.h"
#include "tests/app/stock/StockTestSupport.h"
#include "tests/support/WorkerProcesses.h"

#include <QtTest>
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <tuple>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kPerKind = 200; // each worker saves 200 purchases and 200 sales
constexpr int kWorkers = 2;
const QStringList kMaterials{"M1", "M2", "M3", "M4"};

// The lines of document i of a worker: three of the four materials, in an
// order that differs between the workers.
QList<LineDef> linesOf(int worker, int i, int version)
{
    QList<LineDef> lines;
    for (int k = 0; k < 3; ++k) {
        const int idx = worker == 1 ? (i + k) % 4 : (i + 3 - k) % 4;
        const Money qty = Money::fromUnits(1 + (i + k + version) % 5);
        const Money cost = Money::fromUnits(8 + (i + k) % 7) + Money::fromRaw(2500 * worker);
        lines << LineDef{kMaterials.at(idx), qty, cost, m("30")};
    }
    return lines;
}

// The writes one counter makes to the stock row of a material, in its
// order, as the journal rows of its documents book them: a save books its
// line of the material; the re-save takes that row back and books the new
// line's.
QList<QList<StockMove>> writesOf(int worker, const QString &code)
{
    auto entryOf = [&](int i, int version) -> std::optional<JournalEntry> {
        for (const LineDef &l : linesOf(worker, i, version)) {
            if (l.code != code)
                continue;
            JournalEntry e;
            e.itemCode = l.code;
            e.opType = i % 2 ? optype::salesOut() : optype::purchaseIn();
            e.qty = l.qty;
            e.price = l.cost; // the journal's price is the line's cost
            return e;
        }
        return std::nullopt;
    };
    QList<QList<StockMove>> out;
    for (int i = 0; i < 2 * kPerKind; ++i) {
        const auto saved = entryOf(i, 0);
        const auto resaved = entryOf(i, 1);
        if (!saved || !resaved)
            continue; // both versions hold the same materials
        out << QList<StockMove>{StockJournal::moveOf(*saved, false)};
        out << QList<StockMove>{StockJournal::moveOf(*saved, true), StockJournal::moveOf(*resaved, false)};
    }
    return out;
}

// The moves of one write; a move taking back the counter's last save uses
// what that save did to the average (its trail).
StockBalance apply(StockBalance row, const QList<StockMove> &moves, const CostTrail &trail)
{
    for (const StockMove &m : moves) {
        switch (m.rule) {
        case StockRule::In:
            row = m.takingBack ? StockTakeBack(row, true, m.qty, m.cost, trail) : StockIn(row, m.qty, m.cost);
            break;
        case StockRule::Out:
            row = m.takingBack ? StockTakeBack(row, false, m.qty, m.cost, trail) : StockOut(row, m.qty, m.cost);
            break;
        case StockRule::AddQty:
            row = StockAddQty(row, m.qty, m.cost);
            break;
        case StockRule::ValueIn:
            break;
        }
    }
    return row;
}

// Logs every write of a t_Stock row with the values before and after it,
// in the order the row's lock let the writers through.
void logStockWrites(Database &db)
{
    db.execScript(QStringLiteral("CREATE TABLE stock_log (Id {IDENTITY}, ItemCode VARCHAR(30), OldQty NUMERIC(19,4), "
                                 "OldCost NUMERIC(19,4), NewQty NUMERIC(19,4), NewCost NUMERIC(19,4));\n"));
    const QString values = QStringLiteral("INSERT INTO stock_log (ItemCode, OldQty, OldCost, NewQty, NewCost) "
                                          "VALUES (OLD.ItemCode, OLD.Qty, OLD.CostPrice, NEW.Qty, NEW.CostPrice);");
    if (db.dialect().isSQLite()) {
        db.exec(QStringLiteral("CREATE TRIGGER stock_log_write AFTER UPDATE ON t_Stock BEGIN %1 END").arg(values));
    } else {
        db.exec(QStringLiteral("CREATE FUNCTION stock_log_write() RETURNS trigger AS $$ BEGIN %1 RETURN NEW; END $$ "
                               "LANGUAGE plpgsql").arg(values));
        db.exec(QStringLiteral("CREATE TRIGGER stock_log_write AFTER UPDATE ON t_Stock FOR EACH ROW "
                               "EXECUTE FUNCTION stock_log_write()"));
    }
}

// The logged writes of a material's stock row must be the two counters'
// writes interleaved, each keeping the other's order: every write starts
// from what the one before left (no write lost) and gives what the
// moving-average rules give for the next document of one counter (no
// average taken from a stale row). Returns what is wrong, or nothing.
QString checkWrites(Database &db, const QString &code, StockBalance start, StockBalance now)
{
    const QList<QList<StockMove>> writes[] = {writesOf(1, code), writesOf(2, code)};
    // Where each counter stands, and what its last save did to the average.
    struct State {
        qsizetype at[2] = {0, 0};
        CostTrail trail[2];
        auto key() const
        {
            return std::tuple(at[0], at[1], trail[0].before.raw(), trail[0].after.raw(), trail[1].before.raw(),
                              trail[1].after.raw());
        }
        bool operator<(const State &o) const { return key() < o.key(); }
    };
    std::set<State> reached{State()};
    StockBalance last = start;
    int n = 0;
    SqlQuery q(db, QStringLiteral("SELECT OldQty, OldCost, NewQty, NewCost FROM stock_log WHERE ItemCode = ? ORDER BY Id"));
    q.exec({code});
    while (q.next()) {
        const StockBalance before{Money::fromVariant(q.value(0)), Money::fromVariant(q.value(1)), true};
        const StockBalance after{Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3)), true};
        const QString where = QStringLiteral("%1, write %2: %3@%4 -> %5@%6")
                                  .arg(code).arg(n).arg(before.qty.toString(), before.costPrice.toString(),
                                                        after.qty.toString(), after.costPrice.toString());
        if (!(before == last))
            return where + QStringLiteral(" does not start from ") + last.qty.toString() + QLatin1Char('@')
                + last.costPrice.toString();
        std::set<State> next;
        for (const State &state : reached)
            for (int c = 0; c < 2; ++c) {
                const qsizetype k = state.at[c];
                if (k >= writes[c].size() || !(apply(before, writes[c].at(k), state.trail[c]) == after))
                    continue;
                State moved = state;
                ++moved.at[c];
                if (writes[c].at(k).size() == 1) // a save: its re-save takes it back
                    moved.trail[c] = CostTrail{before.costPrice, after.costPrice};
                next.insert(moved);
            }
        if (next.empty())
            return where + QStringLiteral(" is no counter's next document");
        reached = std::move(next);
        last = after;
        ++n;
    }
    const bool allMade = std::any_of(reached.begin(), reached.end(), [&](const State &state) {
        return state.at[0] == writes[0].size() && state.at[1] == writes[1].size();
    });
    if (!allMade)
        return QStringLiteral("%1: %2 writes logged, %3 made").arg(code).arg(n).arg(writes[0].size() + writes[1].size());
    if (!(last == now))
        return QStringLiteral("%1: the row holds %2@%3, its writes give %4@%5")
            .arg(code, now.qty.toString(), now.costPrice.toString(), last.qty.toString(), last.costPrice.toString());
    return QString();
}

int runWorker(const QStringList &args)
{
    const int worker = workerNumber(args);
    Database db;
    db.open(workerConnection(args));
    StockDocumentService service(db, DocumentContext{QStringLiteral("S1"), {}});
    waitForGo(); // both workers start together
    try {
        for (int i = 0; i < 2 * kPerKind; ++i) {
            const StockDocKind &kind = i % 2 ? StockDocKind::salesOut() : StockDocKind::purchaseIn();
            const StockDocument doc = makeDocument(kind, linesOf(worker, i, 0));
            const DocumentSaveResult saved = service.save(kind, doc);
            StockDocument changed = storedAs(makeDocument(kind, linesOf(worker, i, 1)), saved);
            changed.head.set(QStringLiteral("Remark"), QStringLiteral("%1/%2").arg(worker).arg(i));
            service.save(kind, changed);
        }
    } catch (const DocumentError &e) {
        std::cerr << e.message().toStdString() << ' ' << e.detail().toStdString() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

class TestStockConcurrency : public QObject {
    Q_OBJECT
private slots:
    void twoCounters_data();
    void twoCounters();
};

void TestStockConcurrency::twoCounters_data()
{
    addEngineRows();
}

void TestStockConcurrency::twoCounters()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    for (const QString &code : kMaterials.mid(2))
        f.db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?)"), {code, code});
    const Money start = m("1000");
    for (const QString &code : kMaterials)
        f.setStock(code, QStringLiteral("W1"), start, m("10"));
    logStockWrites(f.db);

    const QString failed = runWorkers(this, engine, f.scratch, kWorkers, 300000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // No number twice, and every document of both counters is there.
    for (const QString &head : {QStringLiteral("t_InMst"), QStringLiteral("t_OutMst")}) {
        QCOMPARE(f.count(head), kWorkers * kPerKind);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BillNo) FROM %1").arg(head)).toInt(), kWorkers * kPerKind);
    }
    // Every document whole: three lines, three journal rows that moved
    // stock, with the lines' quantities.
    for (const StockDocKind *kind : {&StockDocKind::purchaseIn(), &StockDocKind::salesOut()}) {
        const QString qtyColumn = kind == &StockDocKind::purchaseIn() ? QStringLiteral("InQty") : QStringLiteral("OutQty");
        SqlQuery q(f.db, QStringLiteral("SELECT h.BillNo, "
                                        "(SELECT COUNT(*) FROM %2 l WHERE l.BillNo = h.BillNo), "
                                        "(SELECT COUNT(*) FROM tGsInOutDlt j WHERE j.billNo = h.BillNo AND j.StockMoved = 1), "
                                        "(SELECT COUNT(*) FROM %2 l JOIN tGsInOutDlt j ON j.billNo = l.BillNo "
                                        "  AND j.Itemcode = l.ItemCode AND j.%3 = l.Qty WHERE l.BillNo = h.BillNo) "
                                        "FROM %1 h")
                             .arg(kind->headTable, kind->lineTable, qtyColumn));
        q.exec();
        while (q.next()) {
            const QString where = q.value(0).toString();
            QVERIFY2(q.value(1).toInt() == 3 && q.value(2).toInt() == 3 && q.value(3).toInt() == 3, qPrintable(where));
        }
    }
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), kWorkers * 2 * kPerKind * 3);
    // ... and the lines are those of its re-save.
    for (const StockDocKind *kind : {&StockDocKind::purchaseIn(), &StockDocKind::salesOut()}) {
        std::map<QString, QStringList> stored; // by head Remark "worker/i"
        SqlQuery q(f.db, QStringLiteral("SELECT h.Remark, l.ItemCode, l.Qty FROM %1 h JOIN %2 l ON l.BillNo = h.BillNo "
                                        "ORDER BY h.BillNo, l.ItemIndex")
                             .arg(kind->headTable, kind->lineTable));
        q.exec();
        while (q.next())
            stored[q.value(0).toString()] << q.value(1).toString() + QLatin1Char(' ')
                                                 + Money::fromVariant(q.value(2)).toString();
        QCOMPARE(int(stored.size()), kWorkers * kPerKind);
        for (const auto &[key, lines] : stored) {
            QStringList expected;
            for (const LineDef &l : linesOf(key.section(QLatin1Char('/'), 0, 0).toInt(),
                                             key.section(QLatin1Char('/'), 1).toInt(), 1))
                expected << l.code + QLatin1Char(' ') + l.qty.toString();
            QCOMPARE(lines, expected);
        }
    }

    // Each stock row is its start plus what its journal says.
    std::map<QString, Money> expected;
    for (const QString &code : kMaterials)
        expected[code] = start;
    SqlQuery j(f.db, QStringLiteral("SELECT Itemcode, OpType, InQty, OutQty FROM tGsInOutDlt WHERE StockMoved = 1"));
    j.exec();
    while (j.next()) {
        if (j.value(1).toString() == optype::purchaseIn())
            expected[j.value(0).toString()] += Money::fromVariant(j.value(2));
        else
            expected[j.value(0).toString()] -= Money::fromVariant(j.value(3));
    }
    for (const QString &code : kMaterials)
        QCOMPARE(f.stock(code, QStringLiteral("W1"))->qty.toString(), expected[code].toString());
    QCOMPARE(f.count(QStringLiteral("t_Stock")), int(kMaterials.size()));
    // ... and its cost is what the moving average gives for those documents
    // in the order the counters booked them.
    for (const QString &code : kMaterials) {
        const QString wrong = checkWrites(f.db, code, StockBalance{start, m("10"), true}, *f.stock(code, QStringLiteral("W1")));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

int main(int argc, char **argv)
{
    return workerTestMain<TestStockConcurrency>(argc, argv, runWorker);
}

#include "tst_stockconcurrency.moc"
