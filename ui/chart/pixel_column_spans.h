// The lowest and highest value that points reach in each pixel column of a
// plot rect, for plottables that draw a million points as one span per
// column. Points come in key order, so the span of the column now being read
// is held apart and written only when the next column begins: most points
// touch that one span alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace zelvora {

template <typename Value>
class PixelColumnSpans {
public:
    struct Span {
        Value low = std::numeric_limits<Value>::infinity();
        Value high = -std::numeric_limits<Value>::infinity();
        bool Empty() const { return low > high; }
    };

    // Columns left..right (pixels, both included).
    PixelColumnSpans(int left, int right) : left_(left), right_(right), spans_(static_cast<std::size_t>(right - left + 1)) {}

    // The column of pixel x: one of the rect, or the one just left or right
    // of it for any x beyond (a cast alone would round towards 0).
    int ColumnOf(double x) const { return x < left_ ? left_ - 1 : x > right_ + 1 ? right_ + 1 : static_cast<int>(x); }

    // The next point in key order, in `column`: it becomes the column being read.
    void Add(int column, Value value) {
        if (column != current_) {
            Store(current_, held_);
            current_ = column;
            held_ = Span{};
        }
        held_.low = std::min(held_.low, value);
        held_.high = std::max(held_.high, value);
    }
    // Something that reaches a column besides its point's own (a wide bar, a
    // line crossing into the next column).
    void Widen(int column, Value low, Value high) {
        if (column == current_) {
            held_.low = std::min(held_.low, low);
            held_.high = std::max(held_.high, high);
        } else {
            Store(column, Span{low, high});
        }
    }
    // Writes the held span: call once after the last point.
    void Finish() {
        Store(current_, held_);
        current_ = left_ - 1;
        held_ = Span{};
    }

    // Spans of the columns left..right, [0] for `left`.
    const std::vector<Span>& Spans() const { return spans_; }

private:
    void Store(int column, const Span& span) {
        if (column < left_ || column > right_ || span.Empty()) return;
        Span& stored = spans_[static_cast<std::size_t>(column - left_)];
        stored.low = std::min(stored.low, span.low);
        stored.high = std::max(stored.high, span.high);
    }

    int left_;
    int right_;
    std::vector<Span> spans_;
    int current_ = left_ - 1;
    Span held_;
};

} // namespace zelvora
