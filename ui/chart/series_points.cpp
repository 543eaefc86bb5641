#include "series_points.h"

#include "block_extents.h"

namespace zelvora {

std::size_t SeriesPoints::FirstFrom(double key) const {
    return FirstWhere(0, count, [&](std::size_t i) { return Key(i) >= key; });
}

std::size_t SeriesPoints::FirstBeyond(double key) const {
    return FirstWhere(0, count, [&](std::size_t i) { return Key(i) > key; });
}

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
    if (expandedRange && first > 0) --first;
    return static_cast<int>(first);
}

int SeriesPointsInterface::findEnd(double sortKey, bool expandedRange) const {
    std::size_t end = Points().FirstBeyond(sortKey);
    if (expandedRange && end < Points().count) ++end;
    return static_cast<int>(end);
}

} // namespace zelvora
