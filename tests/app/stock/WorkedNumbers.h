#pragma once

// The worked numbers of the moving average, shared by the arithmetic test
// and the test that books them on stored rows of both engines.

#include <QList>

namespace qz::test {

struct WorkedCase {
    const char *name;
    const char *startQty; // empty: no row yet
    const char *startCost;
    const char *rule; // "in", "out" or "add"
    const char *q;
    const char *c; // the line's cost; "add": the cost a new row starts at
    const char *expected; // "qty@cost", four decimals each
    const char *back;     // the row once the movement is taken back again
};

// The average stays within [0, the larger of the old average and the
// movement's price]; where the weighted average would leave that range,
// or the stock held nothing, the cases say what happens instead. Taking a
// movement back right after it restores the row it found.
inline const QList<WorkedCase> &workedCases()
{
    static const QList<WorkedCase> cases = {
        {"first purchase creates the row", "", "", "in", "5", "12", "5.0000@12.0000", "0.0000@12.0000"},
        // (100 + 60) / 15 = 10.666...
        {"in 5@12 into 10@10", "10", "10", "in", "5", "12", "15.0000@10.6700", "10.0000@10.0000"},
        // The -20 of value of negative stock is not weighed: 12, not (-20 + 60) / 3 = 13.33.
        {"in 5@12 into -2@10", "-2", "10", "in", "5", "12", "3.0000@12.0000", "-2.0000@10.0000"},
        // Not (-120 + 200) / 2 = 40.
        {"in 10@20 into -8@15", "-8", "15", "in", "10", "20", "2.0000@20.0000", "-8.0000@15.0000"},
        {"in 4@20 into 0@15", "0", "15", "in", "4", "20", "4.0000@20.0000", "0.0000@15.0000"},
        {"in to exactly zero keeps cost", "-5", "10", "in", "5", "12", "0.0000@10.0000", "-5.0000@10.0000"},
        // (100 - 16) / 8 = 10.5 would lie above both 10 and 8: the goods left at the average.
        {"out 2@8 below the average", "10", "10", "out", "2", "8", "8.0000@10.0000", "10.0000@10.0000"},
        {"out to zero keeps cost", "10", "10", "out", "10", "8", "0.0000@10.0000", "10.0000@10.0000"},
        {"out below zero keeps cost", "10", "10", "out", "12", "8", "-2.0000@10.0000", "10.0000@10.0000"},
        {"out of a missing row", "", "", "out", "4", "30", "-4.0000@30.0000", "0.0000@30.0000"},
        // (160.05 - 120) / 5 = 8.01 lies in [0, 12].
        {"purchase 10@12 taken out of 15@10.67", "15", "10.67", "out", "10", "12", "5.0000@8.0100", "15.0000@10.6700"},
        // (100 - 24) / 8 = 9.5
        {"return 2@12 from 10@10", "10", "10", "out", "2", "12", "8.0000@9.5000", "10.0000@10.0000"},
        // (20 - 25) / 1 = -5: the value would be negative.
        {"return 1@25 from 2@10", "2", "10", "out", "1", "25", "1.0000@10.0000", "2.0000@10.0000"},
        // (100.001 - 99.9) / 0.0001 = 1010: the tiny remainder keeps 10.
        {"return leaves a tiny remainder", "10.0001", "10", "out", "10", "9.99", "0.0001@10.0000",
         "10.0001@10.0000"},
        // (10000.001 - 10005) / 0.0001 < 0.
        {"out above the average leaves a tiny remainder", "1000.0001", "10", "out", "1000", "10.005",
         "0.0001@10.0000", "1000.0001@10.0000"},
        {"return deleted again", "8", "9.5", "in", "2", "12", "10.0000@10.0000", "8.0000@9.5000"},
        {"transfer into 6@36", "6", "36", "in", "4", "30", "10.0000@33.6000", "6.0000@36.0000"},
        // (336 - 120) / 6 = 36 lies above 33.6 and 30.
        {"out 4@30 from 10@33.6", "10", "33.6", "out", "4", "30", "6.0000@33.6000", "10.0000@33.6000"},
        {"tie 10.625 goes to even", "2", "10", "in", "2", "11.25", "4.0000@10.6200", "2.0000@10.0000"},
        {"tie 10.375 goes to even", "8", "10", "in", "8", "10.75", "16.0000@10.3800", "8.0000@10.0000"},
        {"exact 0.155 (double says 0.15)", "2", "0.15", "in", "2", "0.16", "4.0000@0.1600", "2.0000@0.1500"},
        {"exact 0.145", "2", "0.14", "in", "2", "0.15", "4.0000@0.1400", "2.0000@0.1400"},
        {"fractional quantities", "0.5", "10", "in", "0.25", "13", "0.7500@11.0000", "0.5000@10.0000"},
        {"add quantity keeps cost", "8", "40", "add", "-2", "0", "6.0000@40.0000", "8.0000@40.0000"},
        {"sale from a missing row", "", "", "add", "-3", "0", "-3.0000@0.0000", "0.0000@0.0000"},
        {"count into a missing row", "", "", "add", "5", "12", "5.0000@12.0000", "0.0000@12.0000"},
    };
    return cases;
}

} // namespace qz::test
