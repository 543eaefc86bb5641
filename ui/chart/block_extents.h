// The lowest and highest value of each block of a series' points, kept
// beside them, so that the span of a pixel column over a thousand points is
// read from a few dozen blocks and the two ends rather than from every point.
// Points are read through `value(i)`. Appended points extend the blocks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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

class BlockExtents {
public:
    // Points per block: a column of n points costs about 2 * kBlock + n / kBlock reads.
    static constexpr std::size_t kBlock = 32;

    explicit BlockExtents(bool finiteOnly) : finiteOnly_(finiteOnly) {}

    // Brings the blocks to points 0..count); the points the blocks were made
    // of must not have changed since, only more come behind them. Only whole
    // blocks are kept; the rest is read point by point.
    template <class Value>
    void Update(std::size_t count, Value value) {
        if (count < blocks_.size() * kBlock) blocks_.clear();
        for (std::size_t block = blocks_.size(); block < count / kBlock; ++block)
            blocks_.push_back(Scan(block * kBlock, (block + 1) * kBlock, value));
    }
    void Clear() { blocks_.clear(); }

    // The extent of points [first, last) of the last Update.
    template <class Value>
    ValueSpan Range(std::size_t first, std::size_t last, Value value) const {
        const std::size_t wholeFirst = (first + kBlock - 1) / kBlock;
        const std::size_t wholeLast = std::min(last / kBlock, blocks_.size());
        if (wholeFirst >= wholeLast) return Scan(first, last, value);
        ValueSpan span = Scan(first, wholeFirst * kBlock, value);
        for (std::size_t block = wholeFirst; block < wholeLast; ++block) Merge(span, blocks_[block]);
        Merge(span, Scan(wholeLast * kBlock, last, value));
        return span;
    }
    // Block b's extent (points b * kBlock up to the next block), for b below Blocks().
    std::size_t Blocks() const { return blocks_.size(); }
    const ValueSpan& Block(std::size_t b) const { return blocks_[b]; }

private:
    template <class Value>
    ValueSpan Scan(std::size_t first, std::size_t last, Value value) const {
        ValueSpan span;
        for (std::size_t i = first; i < last; ++i) {
            const double v = value(i);
            if (finiteOnly_ && !std::isfinite(v)) continue;
            // Comparisons with NaN are false: it never counts.
            if (v < span.low) span.low = v;
            if (v > span.high) span.high = v;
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
