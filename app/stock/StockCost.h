#pragma once

#include "platform/Money.h"

namespace qz {

// The moving-average arithmetic of one stock row, without a database.
// Quantities and costs are four-decimal values; the average is computed
// exactly and only its result is rounded (RoundCost: two decimals, a tie
// going to the even neighbour).

// Quantity and moving-average cost of one t_Stock row. `exists` false
// stands for a row that is not there yet: the first rule that touches it
// creates it with the rule's own starting values.
struct StockBalance {
    Money qty;
    Money costPrice;
    bool exists = true;

    friend bool operator==(const StockBalance &, const StockBalance &) = default;
};

// x rounded to two decimals, half to even.
Money RoundCost(Money x);

// An exact running sum of amounts and price x quantity products (eight
// decimals, no rounding on the way), divided once at the end.
class CostSum {
public:
    CostSum &addProduct(Money price, Money qty);
    CostSum &subProduct(Money price, Money qty);
    CostSum &addAmount(Money amount);
    // The sum divided by qty, rounded like RoundCost. qty must not be zero.
    Money perUnit(Money qty) const;

private:
    __int128 m_sum = 0; // in 1e-8 units
};

// Goods in: q at cost c. A missing row starts at q @ c; otherwise the
// quantity grows by q and, only while the new quantity is above zero, the
// cost becomes RoundCost((cost x old qty + c x q) / new qty).
StockBalance StockIn(StockBalance row, Money q, Money c);
// Goods out: q leave at cost c (not at the average). A missing row starts
// at -q @ c; otherwise the quantity drops by q and, only while the new
// quantity is above zero, the cost becomes RoundCost((cost x old qty - c x q) / new qty).
StockBalance StockOut(StockBalance row, Money q, Money c);
// Quantity only: dq is added; a missing row starts with newRowCost; the
// cost of an existing row never changes.
StockBalance StockAddQty(StockBalance row, Money dq, Money newRowCost);
// Goods in by value: the quantity moves by dq and the row's value by dv
// (opening stock). A missing row starts at dq @ RoundCost(dv / dq), or at
// newRowCost when dq is zero; an existing row's cost becomes
// RoundCost((cost x old qty + dv) / new qty) only while the new quantity is
// above zero, else it stays.
StockBalance StockValueIn(StockBalance row, Money dq, Money dv, Money newRowCost);

} // namespace qz
