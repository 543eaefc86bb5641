// The lowest and highest value of each block of a plottable's points, kept
// beside its data, so that the span of a pixel column over a thousand points
// is read from a few dozen blocks and the two ends rather than from every
// point. Points are read as `data[i].value` (QCPGraphData, QCPBarsData).
// Appended points extend the blocks; anything else builds them anew.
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

    // Brings the blocks to data[0..count). Only whole blocks are kept; the
    // rest is read point by point.
    template <class Data>
    void Update(const Data* data, std::size_t count) {
        const std::size_t covered = blocks_.size() * kBlock;
        // The same points with more behind them: only the new blocks are read.
        const bool extends = data == data_ && count >= covered &&
                             (covered == 0 || data[covered - 1].key == lastKey_);
        if (!extends) blocks_.clear();
        data_ = data;
        for (std::size_t block = blocks_.size(); block < count / kBlock; ++block)
            blocks_.push_back(Scan(data, block * kBlock, (block + 1) * kBlock));
        lastKey_ = blocks_.empty() ? 0.0 : data[blocks_.size() * kBlock - 1].key;
    }

    // The extent of data[first..last), the data of the last Update.
    template <class Data>
    ValueSpan Range(const Data* data, std::size_t first, std::size_t last) const {
        const std::size_t wholeFirst = (first + kBlock - 1) / kBlock;
        const std::size_t wholeLast = std::min(last / kBlock, blocks_.size());
        if (wholeFirst >= wholeLast) return Scan(data, first, last);
        ValueSpan span = Scan(data, first, wholeFirst * kBlock);
        for (std::size_t block = wholeFirst; block < wholeLast; ++block) Merge(span, blocks_[block]);
        Merge(span, Scan(data, wholeLast * kBlock, last));
        return span;
    }

private:
    template <class Data>
    ValueSpan Scan(const Data* data, std::size_t first, std::size_t last) const {
        ValueSpan span;
        for (std::size_t i = first; i < last; ++i) {
            const double value = data[i].value;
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
    const void* data_ = nullptr;
    double lastKey_ = 0.0;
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
