#include "app/stock/StockCost.h"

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

Money fromCents(i128 cents)
{
    const i128 raw = cents * 100;
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min())
        throw MoneyOverflow("stock cost out of range");
    return Money::fromRaw(int64_t(raw));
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
    return fromCents(divHalfEven(num, den));
}

StockBalance StockIn(StockBalance row, Money q, Money c)
{
    if (!row.exists)
        return {q, c, true};
    const Money oldQty = row.qty;
    row.qty = oldQty + q;
    if (row.qty > Money())
        row.costPrice = CostSum().addProduct(row.costPrice, oldQty).addProduct(c, q).perUnit(row.qty);
    return row;
}

StockBalance StockOut(StockBalance row, Money q, Money c)
{
    if (!row.exists)
        return {-q, c, true};
    const Money oldQty = row.qty;
    row.qty = oldQty - q;
    if (row.qty > Money())
        row.costPrice = CostSum().addProduct(row.costPrice, oldQty).subProduct(c, q).perUnit(row.qty);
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
    if (!row.exists)
        return {dq, dq.isZero() ? newRowCost : CostSum().addAmount(dv).perUnit(dq), true};
    const Money oldQty = row.qty;
    row.qty = oldQty + dq;
    if (row.qty > Money())
        row.costPrice = CostSum().addProduct(row.costPrice, oldQty).addAmount(dv).perUnit(row.qty);
    return row;
}

} // namespace qz
