// The stock picker's search against the same statement run by hand, on
// SQLite and (when QZ_TEST_PGHOST names a server) PostgreSQL, wall time.
// 100,000 materials with input codes and categories; stock rows in three
// warehouses of two shops. The picker side builds the condition and the
// statement and opens the result the grid shows (at most 3000 rows); the
// baseline runs the same statement and values through a prepared SqlQuery
// and reads every value. Target: <= 2 for each search.

#include "WindowQueryBench.h"
#include "app/stock/StockPickerQuery.h"
#include "platform/Money.h"

using namespace qz;

namespace {

const int kMaterials = qz::bench::sized(100000, 1000); // a multiple of the fill batch

const char *const kNames[] = {"机油", "滤芯", "刹车片", "火花塞", "雨刮", "轮胎", "电瓶", "灯泡"};
const char *const kCodes[] = {"JY", "LX", "SCP", "HHS", "YG", "LT", "DP", "DP"};

void fill(Database &db)
{
    constexpr int kBatch = 200;
    SqlQuery material(db, QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model, UnitCode, Price, CostPrice, "
                                         "Location, SortKey, PY, WB, WBH) VALUES ") + bench::placeholderRows(11, kBatch));
    SqlQuery stock(db, QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, Qty, CostPrice, Price) VALUES ") +
                           bench::placeholderRows(6, 2 * kBatch));
    QVariantList materials, stocks;
    for (int i = 0; i < kMaterials; ++i) {
        const int kind = i % 8;
        const QString code = QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0'));
        const QString py = QString::fromLatin1(kCodes[kind]) + QString::number(i % 97);
        materials << code << QString::fromUtf8(kNames[kind]) + QString::number(i) << QStringLiteral("车型%1").arg(i % 50)
                  << QStringLiteral("个") << Money::fromRaw(103000 + i).toVariant() << Money::fromRaw(51000 + i).toVariant()
                  << QStringLiteral("A%1").arg(i % 20)
                  << QStringLiteral("00%1%2").arg(1 + kind, 2, 10, QLatin1Char('0')).arg(1 + i % 9, 2, 10, QLatin1Char('0'))
                  << py << py << py;
        for (const char *shop : {"S1", "S2"})
            stocks << code << QStringLiteral("W%1").arg(1 + i % 3) << QString::fromLatin1(shop)
                   << Money::fromRaw(51000 + i % 1000).toVariant() << Money::fromRaw(51000).toVariant()
                   << Money::fromRaw(103000).toVariant();
        if ((i + 1) % kBatch == 0) {
            material.exec(materials);
            stock.exec(stocks);
            materials.clear();
            stocks.clear();
        }
    }
}

struct Search {
    const char *name;
    const char *text;
    const char *storage;
};

const Search kSearches[] = {
    {"code_fragment", "0123", ""},       {"code_fragment_wh", "0123", "W2"},
    {"name_fragment", "刹车", ""},       {"name_fragment_wh", "刹车", "W2"},
    {"input_code", "hhs", ""},           {"input_code_wh", "hhs", "W2"},
    {"empty_filter", "", ""},            {"empty_filter_wh", "", "W2"},
};

BoundStatement statementOf(const Search &s, const Dialect &dialect)
{
    return stockPickerStatement({QString::fromUtf8(s.text), QString(), QString(), QString(), QString()}, QString(),
                                QStringLiteral("S1"), QString::fromLatin1(s.storage), dialect);
}

} // namespace

int main(int argc, char **argv)
{
    bench::FilledConnections sets(fill);
    std::vector<bench::WindowCase> cases;
    for (const Search &s : kSearches)
        cases.push_back({s.name, "picker search " + std::string(s.name)});
    return bench::runWindowAgainstPrepared(argc, argv, sets, cases, "picker", [](std::size_t c, const Dialect &dialect) {
        return std::vector<BoundStatement>{statementOf(kSearches[c], dialect)};
    });
}
