/*
 * Answers QCustomPlot's questions about a series from the shared columns. Key searches go through
 * FirstWhere over all points, range queries scan the points, and the 1D interface maps
 * QCustomPlot's int indices straight onto point indices.
 */
#include "series_points.h"

#include <algorithm>
#include <cmath>

#include "block_extents.h"

namespace zelvora {

// The first index in [0, count) whose key is at least `key`; count when there is none.
std::size_t SeriesPoints::FirstFrom(double key) const {
    return FirstWhere(0, count, [&](std::size_t i) { return Key(i) >= key; });
}

// As FirstFrom but strict, so points with a key equal to `key` come before the result.
std::size_t SeriesPoints::FirstBeyond(double key) const {
    return FirstWhere(0, count, [&](std::size_t i) { return Key(i) > key; });
}

// Points dropped by the sign domain or, when asked, by a non-finite value add nothing; found is
// false if none added a key.
QCPRange SeriesPoints::KeyRange(bool& found, QCP::SignDomain domain, bool finiteValuesOnly) const {
    ValueSpan keys;
    for (std::size_t i = 0; i < count; ++i) {
        const double key = Key(i);
        if ((finiteValuesOnly && !std::isfinite(Value(i))) || (domain == QCP::sdPositive && key <= 0) ||
            (domain == QCP::sdNegative && key >= 0))
            continue;
        keys.low = std::min(keys.low, key);
        keys.high = std::max(keys.high, key);
    }
    found = !keys.Empty();
    return found ? QCPRange(keys.low, keys.high) : QCPRange();
}

ValueSpan SeriesPoints::FiniteValues(QCP::SignDomain domain, const QCPRange& keys) const {
    // QCPRange() is [0, 0], so a request for exactly that range also reads every point.
    const bool allKeys = keys == QCPRange();
    const std::size_t first = allKeys ? 0 : FirstFrom(keys.lower);
    const std::size_t end = allKeys ? count : FirstBeyond(keys.upper);
    ValueSpan span;
    for (std::size_t i = first; i < end; ++i) {
        const double value = Value(i);
        if (!std::isfinite(value) || (domain == QCP::sdPositive && value <= 0) || (domain == QCP::sdNegative && value >= 0))
            continue;
        span.low = std::min(span.low, value);
        span.high = std::max(span.high, value);
    }
    return span;
}

// Without both axes the position is (0, 0); with a vertical key axis the key becomes the y pixel.
QPointF SeriesPointsInterface::dataPixelPosition(int index) const {
    const QCPAxis* keyAxis = plottable_.keyAxis();
    const QCPAxis* valueAxis = plottable_.valueAxis();
    if (!keyAxis || !valueAxis) return {};
    const double key = keyAxis->coordToPixel(dataMainKey(index));
    const double value = valueAxis->coordToPixel(dataMainValue(index));
    return keyAxis->orientation() == Qt::Horizontal ? QPointF(key, value) : QPointF(value, key);
}

int SeriesPointsInterface::findBegin(double sortKey, bool expandedRange) const {
    std::size_t first = Points().FirstFrom(sortKey);
    // Widened by one point before the view, so the line still reaches in from off the edge.
    if (expandedRange && first > 0) --first;
    return static_cast<int>(first);
}

int SeriesPointsInterface::findEnd(double sortKey, bool expandedRange) const {
    std::size_t end = Points().FirstBeyond(sortKey);
    // The end is exclusive; widening takes one more point past the view, never beyond count.
    if (expandedRange && end < Points().count) ++end;
    return static_cast<int>(end);
}

} // namespace zelvora
