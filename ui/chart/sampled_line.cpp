#include "sampled_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "column_bars.h"
#include "pixel_column_spans.h"

namespace zelvora {

namespace {

bool IsGap(double value) { return !std::isfinite(value); }

} // namespace

SampledLine::SampledLine(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {
    setAdaptiveSampling(true);
}

bool SampledLine::SamplesColumns() const {
    const QCPAxis* keyAxis = mKeyAxis.data();
    if (!keyAxis || Points().count == 0) return false;
    const QCPRange range = keyAxis->range();
    const std::size_t begin = Points().FirstFrom(range.lower);
    const std::size_t end = Points().FirstBeyond(range.upper);
    return IsDense(static_cast<qsizetype>(end - begin), keyAxis->axisRect()->width());
}

std::size_t SampledLine::HoldPointsInView() const {
    // The hit test looks as far as the selection tolerance beyond the view.
    const SeriesPoints& points = Points();
    const QCPRange range = mKeyAxis->range();
    const double margin = mParentPlot ? mParentPlot->selectionTolerance() : 0.0;
    const double below = mKeyAxis->pixelToCoord(mKeyAxis->coordToPixel(range.lower) - margin);
    const double above = mKeyAxis->pixelToCoord(mKeyAxis->coordToPixel(range.upper) + margin);
    std::size_t first = points.FirstFrom(std::min({range.lower, below, above}));
    std::size_t end = points.FirstBeyond(std::max({range.upper, below, above}));
    if (first > 0) --first;
    if (end < points.count) ++end;
    QVector<QCPGraphData> held;
    held.reserve(static_cast<qsizetype>(end - first));
    for (std::size_t i = first; i < end; ++i) {
        const double value = points.Value(i);
        held.append(QCPGraphData(points.Key(i), IsGap(value) ? std::numeric_limits<double>::quiet_NaN() : value));
    }
    mDataContainer->set(held, true);
    return first;
}

QCPRange SampledLine::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    return Points().KeyRange(foundRange, inSignDomain, false);
}

QCPRange SampledLine::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const {
    const ValueSpan span = Points().FiniteValues(inSignDomain, inKeyRange);
    foundRange = !span.Empty();
    return foundRange ? QCPRange(span.low, span.high) : QCPRange();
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
        if (Points().count == 0 || !mKeyAxis) return;
        HoldPointsInView();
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
    const SeriesPoints& points = Points();
    const OrderedValues pointValues = points.Values();
    extents_.Update(pointValues);
    const std::size_t begin = static_cast<std::size_t>(interface_.findBegin(keys.lower, true));
    const std::size_t last = static_cast<std::size_t>(interface_.findEnd(keys.upper, true));
    const auto xOf = [&](std::size_t i) { return left + (points.Key(i) - keys.lower) * pixelsPerKey; };
    const auto yOf = [&](double value) { return valueOrigin + value * pixelsPerValue; };
    const auto columnOf = [&](std::size_t i) { return spans.ColumnOf(xOf(i)); };
    // Column by column: its points' values reach from the lowest to the
    // highest, read from the blocks; a segment from its last point to the
    // next column's first crosses each boundary between at a height of its own.
    std::size_t i = begin;
    while (i < last) {
        const int column = columnOf(i);
        const std::size_t next = FirstWhere(i + 1, last, [&](std::size_t j) { return columnOf(j) != column; });
        const ValueSpan values = extents_.Range(pointValues, i, next);
        if (!values.Empty()) {
            spans.Add(column, static_cast<float>(yOf(values.low)));
            spans.Add(column, static_cast<float>(yOf(values.high)));
        }
        i = next;
        if (i == last) continue;
        const double lastValue = points.Value(i - 1), value = points.Value(i);
        if (IsGap(lastValue) || IsGap(value) || points.Key(i) - points.Key(i - 1) > longestJoin_) continue;
        const double lastX = xOf(i - 1), lastY = yOf(lastValue);
        const double x = xOf(i), y = yOf(value);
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
    if (!mKeyAxis || !mValueAxis || Points().count == 0) return -1;
    if (SamplesColumns()) {
        if ((onlySelectable && mSelectable == QCP::stNone) || !mKeyAxis->axisRect()->rect().contains(pos.toPoint()))
            return -1;
        return SelectInColumns(pos, details);
    }
    // QCPGraph's own test over the points it holds, whose indices start at `first`.
    const std::size_t first = HoldPointsInView();
    const double distance = QCPGraph::selectTest(pos, onlySelectable, details);
    NameHitAmongAll(details, [first](int held) { return first + static_cast<std::size_t>(held); });
    return distance;
}

double SampledLine::SelectInColumns(const QPointF& pos, QVariant* details) const {
    const SeriesPoints& points = Points();
    const OrderedValues pointValues = points.Values();
    extents_.Update(pointValues);
    const QCPAxis& keyAxis = *mKeyAxis;
    const QCPAxis& valueAxis = *mValueAxis;
    const auto xOf = [&](std::size_t i) { return keyAxis.coordToPixel(points.Key(i)); };
    // The points drawn in the pointer's columns, give or take the tolerance, by binary search.
    const double tolerance = mParentPlot->selectionTolerance();
    const double column = std::floor(pos.x());
    const std::size_t begin = points.FirstFrom(keyAxis.pixelToCoord(column - tolerance));
    const std::size_t end = points.FirstBeyond(keyAxis.pixelToCoord(column + 1 + tolerance));
    if (begin >= end) return -1;

    // Within the span of the pointer's column and its neighbours the line
    // runs up and down through their values.
    const std::size_t near = FirstWhere(begin, end, [&](std::size_t i) { return xOf(i) >= column - 1; });
    const std::size_t nearEnd = FirstWhere(near, end, [&](std::size_t i) { return xOf(i) >= column + 2; });
    const ValueSpan span = extents_.Range(pointValues, near, nearEnd);
    double top = std::numeric_limits<double>::infinity(); // pixels grow downwards
    double bottom = -std::numeric_limits<double>::infinity();
    if (!span.Empty()) {
        top = std::min(valueAxis.coordToPixel(span.low), valueAxis.coordToPixel(span.high));
        bottom = std::max(valueAxis.coordToPixel(span.low), valueAxis.coordToPixel(span.high));
    }

    // The nearest point: pieces of up to a block, nearest bound first, each
    // looked into only while it could hold a nearer point than found so far.
    struct Piece {
        std::size_t first, last;
        double bound; // squared pixels no point of the piece is nearer than
    };
    std::vector<Piece> pieces;
    const auto square = [](double d) { return d * d; };
    for (std::size_t first = begin; first < end;) {
        const std::size_t last = std::min(end, (first / BlockExtents::kBlock + 1) * BlockExtents::kBlock);
        const ValueSpan values = extents_.Range(pointValues, first, last);
        if (!values.Empty()) {
            const double left = xOf(first), right = xOf(last - 1);
            const double high = valueAxis.coordToPixel(values.high), low = valueAxis.coordToPixel(values.low);
            const double dx = pos.x() < left ? left - pos.x() : pos.x() > right ? pos.x() - right : 0.0;
            const double dy = pos.y() < std::min(high, low)   ? std::min(high, low) - pos.y()
                              : pos.y() > std::max(high, low) ? pos.y() - std::max(high, low)
                                                              : 0.0;
            pieces.push_back({first, last, square(dx) + square(dy)});
        }
        first = last;
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.bound < b.bound; });
    double nearest = std::numeric_limits<double>::infinity(); // squared
    std::size_t hit = end;
    for (const Piece& piece : pieces) {
        if (piece.bound > nearest) break;
        for (std::size_t i = piece.first; i < piece.last; ++i) {
            const double value = points.Value(i);
            if (IsGap(value)) continue;
            const double distance = square(xOf(i) - pos.x()) + square(valueAxis.coordToPixel(value) - pos.y());
            // As a scan in key order would: the first of equally near points.
            if (distance < nearest || (distance == nearest && i < hit)) {
                nearest = distance;
                hit = i;
            }
        }
    }
    if (hit == end) return -1;
    const double distance = pos.y() >= top && pos.y() <= bottom ? 0.0 : std::sqrt(nearest);
    if (distance > tolerance) return -1;
    if (details) {
        const int index = static_cast<int>(hit);
        details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    }
    return distance;
}

} // namespace zelvora
