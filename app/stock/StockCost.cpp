#include "app/stock/StockCost.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qz {

namespace {

using i128 = __int128;

// num / den rounded half to even; den > 0.
i128 divHalfEven(i128 num, i128 den)
{
    const bool neg = num < 0;
    const i128 a = neg ? -num : num;
    i128 q = a / den;
    const i128 r = a % den;
    if (r * 2 > den || (r * 2 == den && (q & 1)))
        ++q;
    return neg ? -q : q;
}

// num / den rounded towards plus infinity; den > 0.
i128 divUp(i128 num, i128 den)
{
    const i128 q = num / den;
    return (num % den != 0 && num > 0) ? q + 1 : q;
}

Money fromRaw(i128 raw)
{
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min())
        throw MoneyOverflow("stock cost out of range");
    return Money::fromRaw(int64_t(raw));
}

// What a row nothing was in starts at: the movement's price, never below zero.
Money startingCost(Money price)
{
    return price.isNegative() ? Money() : price;
}

// The average of an existing row of qb @ cb after a movement of dq units
// whose value `sum` already holds (cb x qb +/- the movement's value).
// `start` is what the row takes when it held nothing; `upper` the largest
// price the movement brings.
Money averageAfter(Money qb, Money cb, Money dq, const CostSum &sum, Money start, Money upper)
{
    const Money qa = qb + dq;
    if (qa <= Money())
        return cb;
    if (qb <= Money())
        return start.isNegative() ? cb : start;
    if (!sum.perUnitWithin(qa, std::max(cb, upper)))
        return cb;
    return sum.perUnit(qa);
}

// dv / dq at four decimals: half to even, or rounded up for a bound.
Money unitPrice(Money dv, Money dq, bool up)
{
    i128 num = i128(dv.raw()) * Money::Unit;
    i128 den = dq.raw();
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return fromRaw(up ? divUp(num, den) : divHalfEven(num, den));
}

} // namespace

Money RoundCost(Money x)
{
    return x.rounded(2, Money::Rounding::HalfEven);
}

CostSum &CostSum::addProduct(Money price, Money qty)
{
    m_sum += i128(price.raw()) * qty.raw();
    return *this;
}

CostSum &CostSum::subProduct(Money price, Money qty)
{
    m_sum -= i128(price.raw()) * qty.raw();
    return *this;
}

CostSum &CostSum::addAmount(Money amount)
{
    m_sum += i128(amount.raw()) * Money::Unit;
    return *this;
}

Money CostSum::perUnit(Money qty) const
{
    if (qty.isZero())
        throw std::domain_error("cost per unit of a zero quantity");
    // m_sum is value x 1e8, qty.raw() is qty x 1e4: value / qty in cents is
    // m_sum / (qty.raw() x 100).
    i128 num = m_sum;
    i128 den = i128(qty.raw()) * 100;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return fromRaw(divHalfEven(num, den) * 100);
}

bool CostSum::perUnitWithin(Money qty, Money upper) const
{
    // Both sides in 1e-8 units: no division, no rounding.
    return m_sum >= 0 && m_sum <= i128(upper.raw()) * qty.raw();
}

StockBalance StockIn(StockBalance row, Money q, Money c)
{
    if (!row.exists)
        return {q, startingCost(c), true};
    const CostSum sum = CostSum().addProduct(row.costPrice, row.qty).addProduct(c, q);
    row.costPrice = averageAfter(row.qty, row.costPrice, q, sum, c, c);
    row.qty = row.qty + q;
    return row;
}

StockBalance StockOut(StockBalance row, Money q, Money c)
{
    if (!row.exists)
        return {-q, startingCost(c), true};
    const CostSum sum = CostSum().addProduct(row.costPrice, row.qty).subProduct(c, q);
    row.costPrice = averageAfter(row.qty, row.costPrice, -q, sum, c, c);
    row.qty = row.qty - q;
    return row;
}

StockBalance StockAddQty(StockBalance row, Money dq, Money newRowCost)
{
    if (!row.exists)
        return {dq, newRowCost, true};
    row.qty = row.qty + dq;
    return row;
}

StockBalance StockValueIn(StockBalance row, Money dq, Money dv, Money newRowCost)
{
    const Money start = dq.isZero() ? newRowCost : RoundCost(unitPrice(dv, dq, false));
    if (!row.exists)
        return {dq, startingCost(start), true};
    const Money upper = dq.isZero() ? newRowCost : unitPrice(dv, dq, true);
    const CostSum sum = CostSum().addProduct(row.costPrice, row.qty).addAmount(dv);
    row.costPrice = averageAfter(row.qty, row.costPrice, dq, sum, start, upper);
    row.qty = row.qty + dq;
    return row;
}

StockBalance StockTakeBack(StockBalance row, bool goodsIn, Money q, Money c, const std::optional<CostTrail> &trail)
{
    if (row.exists && trail && row.costPrice == trail->after) {
        row.qty = goodsIn ? row.qty + q : row.qty - q;
        row.costPrice = trail->before;
        return row;
    }
    // A movement that left the average where it was moved the value at it.
    const Money price = trail && trail->before == trail->after ? trail->before : c;
    return goodsIn ? StockIn(row, q, price) : StockOut(row, q, price);
}

StockBalance StockValueTakeBack(StockBalance row, Money dq, Money dv, const std::optional<CostTrail> &trail)
{
    if (row.exists && trail && row.costPrice == trail->after) {
        row.qty = row.qty - dq;
        row.costPrice = trail->before;
        return row;
    }
    const Money value = trail && trail->before == trail->after ? dq.mul(trail->before) : dv;
    return StockValueIn(row, -dq, -value, row.costPrice);
}

} // namespace qz
