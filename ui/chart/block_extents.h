// The lowest and highest value of each block of a series' points, kept
// beside them, so that the span of a pixel column over a thousand points is
// read from a few dozen blocks and the two ends rather than from every point.
// Appended points extend the blocks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace zelvora {

// The extent of some values; NaN never counts, and with finiteOnly neither
// do infinities (a line's gaps).
struct ValueSpan {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool Empty() const { return low > high; }
};

// The extent of values[0..count), grown from `span`. A drawing reads a
// million values: they are taken two at a time in vector registers, in four
// running extents side by side, so that neighbouring values do not wait for
// each other's comparison; no branch decides whether a value counts.
template <bool finiteOnly>
ValueSpan SpanOf(const double* values, std::size_t count, ValueSpan span = {}) {
    using Pair = double __attribute__((vector_size(16)));
    using PairMask = long long __attribute__((vector_size(16)));
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kLargest = std::numeric_limits<double>::max();
    const auto take = [](Pair value, Pair& low, Pair& high) {
        const Pair magnitude = reinterpret_cast<Pair>(reinterpret_cast<PairMask>(value) & 0x7fffffffffffffffLL);
        const PairMask counts = finiteOnly ? (magnitude <= kLargest) : (value == value);
        const Pair forLow = counts ? value : Pair{kInf, kInf};
        const Pair forHigh = counts ? value : Pair{-kInf, -kInf};
        low = forLow < low ? forLow : low;
        high = forHigh > high ? forHigh : high;
    };
    Pair low[4] = {{span.low, kInf}, {kInf, kInf}, {kInf, kInf}, {kInf, kInf}};
    Pair high[4] = {{span.high, -kInf}, {-kInf, -kInf}, {-kInf, -kInf}, {-kInf, -kInf}};
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (std::size_t k = 0; k < 4; ++k) {
            Pair value;
            std::memcpy(&value, values + i + 2 * k, sizeof value);
            take(value, low[k], high[k]);
        }
    }
    for (; i < count; ++i) take(Pair{values[i], values[i]}, low[0], high[0]);
    double lowest = kInf, highest = -kInf;
    for (std::size_t k = 0; k < 4; ++k) {
        lowest = std::min({lowest, low[k][0], low[k][1]});
        highest = std::max({highest, high[k][0], high[k][1]});
    }
    return {lowest, highest};
}

// A series' values as the blocks read them: values[i], or through an order
// of rows (values[order[i] - 1]) when the points are not in row order.
struct OrderedValues {
    const double* values = nullptr;
    const int* order = nullptr;
    std::size_t count = 0;
    double operator()(std::size_t i) const { return values[order ? static_cast<std::size_t>(order[i] - 1) : i]; }
};

class BlockExtents {
public:
    // Points per block: a column of n points costs about 2 * kBlock + n / kBlock reads.
    static constexpr std::size_t kBlock = 32;

    explicit BlockExtents(bool finiteOnly) : finiteOnly_(finiteOnly) {}

    // Brings the blocks to all the values; those the blocks were made of
    // must not have changed since, only more come behind them. Only whole
    // blocks are kept; the rest is read value by value.
    void Update(const OrderedValues& values) {
        if (values.count < blocks_.size() * kBlock) blocks_.clear();
        for (std::size_t block = blocks_.size(); block < values.count / kBlock; ++block)
            blocks_.push_back(Scan(values, block * kBlock, (block + 1) * kBlock));
    }

    // The extent of values [first, last) of the last Update.
    ValueSpan Range(const OrderedValues& values, std::size_t first, std::size_t last) const {
        const std::size_t wholeFirst = (first + kBlock - 1) / kBlock;
        const std::size_t wholeLast = std::min(last / kBlock, blocks_.size());
        if (wholeFirst >= wholeLast) return Scan(values, first, last);
        ValueSpan span = Scan(values, first, wholeFirst * kBlock);
        for (std::size_t block = wholeFirst; block < wholeLast; ++block) Merge(span, blocks_[block]);
        Merge(span, Scan(values, wholeLast * kBlock, last));
        return span;
    }

private:
    ValueSpan Scan(const OrderedValues& values, std::size_t first, std::size_t last) const {
        if (!values.order) {
            return finiteOnly_ ? SpanOf<true>(values.values + first, last - first)
                               : SpanOf<false>(values.values + first, last - first);
        }
        ValueSpan span;
        for (std::size_t i = first; i < last; ++i) {
            const double value = values(i);
            if (finiteOnly_ && !std::isfinite(value)) continue;
            // Comparisons with NaN are false: it never counts.
            if (value < span.low) span.low = value;
            if (value > span.high) span.high = value;
        }
        return span;
    }
    static void Merge(ValueSpan& span, const ValueSpan& other) {
        if (other.low < span.low) span.low = other.low;
        if (other.high > span.high) span.high = other.high;
    }

    bool finiteOnly_;
    std::vector<ValueSpan> blocks_;
};

// The first index in [first, last) whose `test` holds, for a test that holds
// from some index on: a gallop from `first`, then a binary search, so that a
// short step costs a few tests.
template <class Test>
std::size_t FirstWhere(std::size_t first, std::size_t last, Test test) {
    std::size_t low = first; // test fails before low
    std::size_t step = 1;
    std::size_t high = first;
    while (high < last && !test(high)) {
        low = high + 1;
        high = low + step - 1 < last ? low + step - 1 : last;
        step *= 2;
    }
    // test fails before low, holds at high (or high == last)
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (test(middle)) high = middle;
        else low = middle + 1;
    }
    return low;
}

} // namespace zelvora
