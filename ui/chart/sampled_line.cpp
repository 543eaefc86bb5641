#include "sampled_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "column_bars.h"
#include "pixel_column_spans.h"

namespace zelvora {

namespace {

bool IsGap(const QCPGraphData& point) { return !std::isfinite(point.value); }

} // namespace

SampledLine::SampledLine(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {
    setAdaptiveSampling(true);
}

bool SampledLine::SamplesColumns() const {
    const QCPAxis* keyAxis = mKeyAxis.data();
    if (!keyAxis || mDataContainer->isEmpty()) return false;
    const QCPRange range = keyAxis->range();
    const auto begin = mDataContainer->findBegin(range.lower, false);
    const auto end = mDataContainer->findEnd(range.upper, false);
    return IsDense(end - begin, keyAxis->axisRect()->width());
}

bool SampledLine::DrawsColumns() const {
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    if (!keyAxis || !valueAxis || keyAxis->orientation() != Qt::Horizontal || keyAxis->rangeReversed() ||
        keyAxis->scaleType() != QCPAxis::stLinear || valueAxis->scaleType() != QCPAxis::stLinear ||
        mLineStyle != lsLine || mPen.style() == Qt::NoPen)
        return false;
    // A plot too small for its axes (one not laid out yet, or with axes on both sides) has no columns.
    if (keyAxis->axisRect()->width() <= 0) return false;
    return SamplesColumns();
}

void SampledLine::draw(QCPPainter* painter) {
    if (!DrawsColumns()) {
        QCPGraph::draw(painter);
        return;
    }
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    const QRect rect = keyAxis->axisRect()->rect();
    const int left = rect.left();
    const int right = rect.right();
    // Top (low) and bottom (high) pixel rows, growing downwards, of the line in each column.
    PixelColumnSpans<float> spans(left, right);

    // Both axes are linear: a key's or a value's pixel is worked out here rather than per call.
    const QCPRange keys = keyAxis->range();
    const double pixelsPerKey = rect.width() / keys.size();
    const QCPRange values = valueAxis->range();
    const double pixelsPerValue = -rect.height() / values.size();
    const double valueOrigin = rect.bottom() + 1 - values.lower * pixelsPerValue;
    // One point beyond either edge, so that the line runs on to the edge.
    const auto begin = mDataContainer->findBegin(keys.lower, true);
    const auto end = mDataContainer->findEnd(keys.upper, true);
    const QCPGraphData* data = &*mDataContainer->constBegin();
    extents_.Update(data, static_cast<std::size_t>(mDataContainer->size()));
    const auto xOf = [&](std::size_t i) { return left + (data[i].key - keys.lower) * pixelsPerKey; };
    const auto yOf = [&](double value) { return valueOrigin + value * pixelsPerValue; };
    const auto columnOf = [&](std::size_t i) { return spans.ColumnOf(xOf(i)); };
    // Column by column: its points' values reach from the lowest to the
    // highest, read from the blocks; a segment from its last point to the
    // next column's first crosses each boundary between at a height of its own.
    const auto last = static_cast<std::size_t>(end - mDataContainer->constBegin());
    std::size_t i = static_cast<std::size_t>(begin - mDataContainer->constBegin());
    while (i < last) {
        const int column = columnOf(i);
        const std::size_t next = FirstWhere(i + 1, last, [&](std::size_t j) { return columnOf(j) != column; });
        const ValueSpan values = extents_.Range(data, i, next);
        if (!values.Empty()) {
            spans.Add(column, static_cast<float>(yOf(values.low)));
            spans.Add(column, static_cast<float>(yOf(values.high)));
        }
        i = next;
        if (i == last || IsGap(data[i - 1]) || IsGap(data[i]) || data[i].key - data[i - 1].key > longestJoin_) continue;
        const double lastX = xOf(i - 1), lastY = yOf(data[i - 1].value);
        const double x = xOf(i), y = yOf(data[i].value);
        const double slope = (y - lastY) / (x - lastX);
        for (int boundary = std::max(column + 1, left); boundary <= std::min(columnOf(i), right + 1); ++boundary) {
            const auto crossing = static_cast<float>(lastY + (boundary - lastX) * slope);
            spans.Widen(boundary - 1, crossing, crossing);
            spans.Widen(boundary, crossing, crossing);
        }
    }
    spans.Finish();

    // The pen widens each column's span by half its width up and down, and
    // to the columns either side as far as it reaches.
    const double penWidth = std::max(1.0, mPen.widthF());
    const int reach = (static_cast<int>(std::lround(penWidth)) - 1) / 2;
    const double half = penWidth / 2;
    painter->setAntialiasing(false); // whole pixels
    const QColor color = mPen.color();
    const std::vector<PixelColumnSpans<float>::Span>& rows = spans.Spans();
    const int columns = static_cast<int>(rows.size());
    for (int c = 0; c < columns; ++c) {
        float top = std::numeric_limits<float>::infinity();
        float bottom = -std::numeric_limits<float>::infinity();
        for (int n = std::max(0, c - reach); n <= std::min(columns - 1, c + reach); ++n) {
            top = std::min(top, rows[static_cast<std::size_t>(n)].low);
            bottom = std::max(bottom, rows[static_cast<std::size_t>(n)].high);
        }
        if (top > bottom) continue;
        // Pixel rows whose middle the widened span holds.
        const int first = std::max(rect.top(), static_cast<int>(std::ceil(top - half - 0.5)));
        const int last = std::min(rect.bottom(), static_cast<int>(std::floor(bottom + half - 0.5)));
        if (first <= last) painter->fillRect(QRect(left + c, first, 1, last - first + 1), color);
    }
}

void SampledLine::getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                                       const QCPGraphDataContainer::const_iterator& end) const {
    QCPGraph::getOptimizedLineData(lineData, begin, end);
    if (!std::isfinite(longestJoin_) || lineData->size() < 2) return;
    QVector<QCPGraphData> broken;
    broken.reserve(lineData->size());
    for (qsizetype i = 0; i < lineData->size(); ++i) {
        const QCPGraphData& point = (*lineData)[i];
        if (i > 0 && point.key - (*lineData)[i - 1].key > longestJoin_)
            broken.append(QCPGraphData(point.key, std::numeric_limits<double>::quiet_NaN()));
        broken.append(point);
    }
    lineData->swap(broken);
}

double SampledLine::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    if (!SamplesColumns()) return QCPGraph::selectTest(pos, onlySelectable, details);
    if ((onlySelectable && mSelectable == QCP::stNone) || !mKeyAxis->axisRect()->rect().contains(pos.toPoint()))
        return -1;
    // The points drawn in the pointer's columns, give or take the tolerance, by binary search.
    const double tolerance = mParentPlot->selectionTolerance();
    const auto begin = mDataContainer->findBegin(mKeyAxis->pixelToCoord(std::floor(pos.x()) - tolerance), false);
    const auto end = mDataContainer->findEnd(mKeyAxis->pixelToCoord(std::floor(pos.x()) + 1 + tolerance), false);
    auto nearest = end;
    double nearestDistance = std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity(); // pixels grow downwards
    double bottom = -std::numeric_limits<double>::infinity();
    const double column = std::floor(pos.x());
    for (auto it = begin; it != end; ++it) {
        if (IsGap(*it)) continue;
        const QPointF point = coordsToPixels(it->key, it->value);
        if (point.x() >= column - 1 && point.x() < column + 2) { // the pointer's column and its neighbours
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
        const double distance = std::hypot(point.x() - pos.x(), point.y() - pos.y());
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = it;
        }
    }
    if (nearest == end) return -1;
    // Within the span of the pointer's columns the line runs up and down through their values.
    const double distance = pos.y() >= top && pos.y() <= bottom ? 0.0 : nearestDistance;
    if (distance > tolerance) return -1;
    if (details) {
        const int index = static_cast<int>(nearest - mDataContainer->constBegin());
        details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    }
    return distance;
}

} // namespace zelvora
