// The incremental search of the selection dialog: one keystroke over a list
// of 50,000 rows, against a plain prefix scan of the same texts in a
// QStringList measured in the same run (target: at most 3 times it).
#include "GuiBenchMain.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/QZSelect.h"
#include "platform/AdoConnection.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

using namespace qz;

namespace {

const int Rows = qz::bench::sized(50000, 500);

QString nameOf(int i)
{
    return QStringLiteral("品名%1 机油").arg(i, 5, 10, QLatin1Char('0'));
}

// The typed texts: each finds a row somewhere in the list (and one none).
const QStringList &keystrokes()
{
    static const QStringList texts{QStringLiteral("品名0"), QStringLiteral("品名12"), QStringLiteral("品名250"),
                                   QStringLiteral("品名3750"), QStringLiteral("品名49999"), QStringLiteral("无此")};
    return texts;
}

// An account set with 50,000 materials and a structure listing them.
struct Setup {
    Setup() : scratch(QStringLiteral("sqlite"), true)
    {
        {
            Transaction tx(scratch.db());
            SqlQuery insert(scratch.db(), QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?)"));
            for (int i = 0; i < Rows; ++i)
                insert.exec({QStringLiteral("M%1").arg(i), nameOf(i)});
            scratch.db().exec(QStringLiteral("INSERT INTO tRctStr (RctCode) VALUES ('BMaterial')"));
            tx.commit();
        }
        conn.setParams(scratch.params());
        conn.Open();
        InstallDataModule(&conn, &conn);
        TQZRctStr s;
        for (const auto &[f, c] : {std::pair{"ItemName", "名称"}, {"ItemCode", "编号"}}) {
            TMstSection *sec = s.MstSections()->AddSection();
            sec->FieldName = QString::fromLatin1(f);
            sec->CFieldName = QString::fromUtf8(c);
        }
        s.SQLMstSQL = QStringLiteral("SELECT ItemName, ItemCode FROM tMaterial");
        s.SaveToTable(QStringLiteral("BMaterial"));
        dialog = std::make_unique<TFrmSelect>(nullptr, nullptr, QStringLiteral("BMaterial"), QStringLiteral("ItemCode"));
        dialog->Prepare();
        dialog->ChooseSearchField(QStringLiteral("名称"));
        dialog->SearchTextChanged(QStringLiteral("品")); // the texts are kept from here on
    }
    ~Setup()
    {
        dialog.reset();
        InstallDataModule(nullptr, nullptr);
    }
    test::ScratchDatabase scratch;
    TADOConnection conn;
    std::unique_ptr<TFrmSelect> dialog;
};

std::unique_ptr<Setup> g_setup;

Setup &setup()
{
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void BM_SelectKeystroke(benchmark::State &state)
{
    Setup &s = setup();
    int k = 0;
    for (auto _ : state) {
        s.dialog->SearchTextChanged(keystrokes().at(k));
        k = (k + 1) % int(keystrokes().size());
    }
    state.counters["rows"] = s.dialog->TblSelect()->RecordCount();
}
BENCHMARK(BM_SelectKeystroke)->Unit(benchmark::kMicrosecond);

// The same texts in a QStringList, scanned for the first that begins with
// the typed text.
void BM_BaselinePrefixScan(benchmark::State &state)
{
    QStringList names;
    for (int i = 0; i < Rows; ++i)
        names << nameOf(i);
    names.sort();
    int k = 0;
    for (auto _ : state) {
        const QString &typed = keystrokes().at(k);
        int found = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).startsWith(typed, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        benchmark::DoNotOptimize(found);
        k = (k + 1) % int(keystrokes().size());
    }
}
BENCHMARK(BM_BaselinePrefixScan)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return qz::bench::runGuiBenchmarks(argc, argv, [](const qz::bench::RatioReporter &reporter) {
        reporter.printRatio("selection keystroke over 50,000 rows / plain prefix scan", "BM_SelectKeystroke",
                            "BM_BaselinePrefixScan", " (target <= 3)");
        g_setup.reset(); // the dialog goes before the application
    });
}
