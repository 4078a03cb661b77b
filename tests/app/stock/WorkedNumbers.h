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
};

inline const QList<WorkedCase> &workedCases()
{
    static const QList<WorkedCase> cases = {
        {"first purchase creates the row", "", "", "in", "5", "12", "5.0000@12.0000"},
        {"in 5@12 into 10@10", "10", "10", "in", "5", "12", "15.0000@10.6700"},
        {"in 5@12 into -2@10", "-2", "10", "in", "5", "12", "3.0000@13.3300"},
        {"in to exactly zero keeps cost", "-5", "10", "in", "5", "12", "0.0000@10.0000"},
        {"out 2@8 leaves at line cost", "10", "10", "out", "2", "8", "8.0000@10.5000"},
        {"out to zero keeps cost", "10", "10", "out", "10", "8", "0.0000@10.0000"},
        {"out below zero keeps cost", "10", "10", "out", "12", "8", "-2.0000@10.0000"},
        {"out of a missing row", "", "", "out", "4", "30", "-4.0000@30.0000"},
        {"delete of purchase 10@12 from 15@10.67", "15", "10.67", "out", "10", "12", "5.0000@8.0100"},
        {"return 2@12 from 10@10", "10", "10", "out", "2", "12", "8.0000@9.5000"},
        {"return deleted again", "8", "9.5", "in", "2", "12", "10.0000@10.0000"},
        {"transfer into 6@36", "6", "36", "in", "4", "30", "10.0000@33.6000"},
        {"transfer deleted from 10@33.6", "10", "33.6", "out", "4", "30", "6.0000@36.0000"},
        {"tie 10.625 goes to even", "2", "10", "in", "2", "11.25", "4.0000@10.6200"},
        {"tie 10.375 goes to even", "8", "10", "in", "8", "10.75", "16.0000@10.3800"},
        {"exact 0.155 (double says 0.15)", "2", "0.15", "in", "2", "0.16", "4.0000@0.1600"},
        {"exact 0.145", "2", "0.14", "in", "2", "0.15", "4.0000@0.1400"},
        {"fractional quantities", "0.5", "10", "in", "0.25", "13", "0.7500@11.0000"},
        {"add quantity keeps cost", "8", "40", "add", "-2", "0", "6.0000@40.0000"},
        {"sale from a missing row", "", "", "add", "-3", "0", "-3.0000@0.0000"},
        {"count into a missing row", "", "", "add", "5", "12", "5.0000@12.0000"},
    };
    return cases;
}

} // namespace qz::test
