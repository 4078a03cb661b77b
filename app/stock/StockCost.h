#pragma once

#include "platform/Money.h"

#include <optional>

namespace qz {

// The moving-average arithmetic of one stock row, without a database.
// Quantities and costs are four-decimal values; the average is computed
// exactly and only its result is rounded (RoundCost: two decimals, a tie
// going to the even neighbour).
//
// The average never goes negative and never leaves the prices that made
// it. The weighted average (old cost x old qty +/- the movement's value) /
// new qty is taken while the quantity is above zero before and after the
// movement and the result lies in [0, the larger of the old average and
// the movement's price]. Otherwise:
//  - the quantity after the movement is at or below zero: the cost stays;
//  - the quantity before an incoming movement was at or below zero: the
//    average is the movement's own price (the stock held no value to weigh);
//  - an outgoing movement at its own price (a purchase return, a purchase
//    taken back) that would leave a negative value or a cost outside that
//    range: the goods left at the average, and the rest keeps it.
// A price below zero never becomes an average.

// Quantity and moving-average cost of one t_Stock row. `exists` false
// stands for a row that is not there yet: the first rule that touches it
// creates it with the rule's own starting values.
struct StockBalance {
    Money qty;
    Money costPrice;
    bool exists = true;

    friend bool operator==(const StockBalance &, const StockBalance &) = default;
};

// What one movement did to a row's average: the cost before and after it.
// The stock journal keeps it with the movement, so taking the movement back
// can restore exactly what it changed.
struct CostTrail {
    Money before, after;

    friend bool operator==(const CostTrail &, const CostTrail &) = default;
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
    // Whether sum / qty lies in [0, upper]; qty > 0.
    bool perUnitWithin(Money qty, Money upper) const;

private:
    __int128 m_sum = 0; // in 1e-8 units
};

// Goods in: q at cost c. A missing row starts at q @ c; otherwise the
// quantity grows by q and the cost follows the rule above.
StockBalance StockIn(StockBalance row, Money q, Money c);
// Goods out: q leave at cost c (not at the average). A missing row starts
// at -q @ c; otherwise the quantity drops by q and the cost follows the
// rule above.
StockBalance StockOut(StockBalance row, Money q, Money c);
// Quantity only: dq is added; a missing row starts with newRowCost; the
// cost of an existing row never changes.
StockBalance StockAddQty(StockBalance row, Money dq, Money newRowCost);
// Goods in by value: the quantity moves by dq and the row's value by dv
// (opening stock), the movement's price being dv / dq (newRowCost when dq
// is zero). A missing row starts at dq @ RoundCost(dv / dq), or at
// newRowCost when dq is zero; an existing row's cost follows the rule above.
StockBalance StockValueIn(StockBalance row, Money dq, Money dv, Money newRowCost);

// Takes back a movement of q at cost c: goodsIn true brings the goods back
// in (an outgoing movement taken back), false takes them out again. The
// quantity moves back by exactly q. While the row's average is still the
// one the movement left (trail.after; quantity-only movements such as sales
// never change it), it returns to trail.before. When a later movement has
// changed the average since, the opposite rule runs at the price the
// movement moved the value at: its own price, or the old average where it
// had left the average unchanged. Without a trail (a row written before
// trails were kept) the opposite rule runs at c.
StockBalance StockTakeBack(StockBalance row, bool goodsIn, Money q, Money c, const std::optional<CostTrail> &trail);
// The same for a movement by value (opening stock) of dq units worth dv:
// the quantity moves back by dq; the average returns to trail.before while
// it is still trail.after, else the value moves back by dv (by dq at the
// old average where the movement had left the average unchanged) under
// the rule above.
StockBalance StockValueTakeBack(StockBalance row, Money dq, Money dv, const std::optional<CostTrail> &trail);

} // namespace qz
