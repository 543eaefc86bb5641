#include "column_bars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zelvora {

int PixelColumnOf(const QCPAxis& keyAxis, double key) { return static_cast<int>(std::floor(keyAxis.coordToPixel(key))); }

bool IsDense(qsizetype points, double pixels) { return static_cast<double>(points) >= 2.0 * pixels + 2.0; }

void ColumnBars::VisibleRange(std::size_t& begin, std::size_t& end) const {
    const QCPRange range = mKeyAxis->range();
    begin = Points().FirstFrom(range.lower);
    end = Points().FirstBeyond(range.upper);
}

void ColumnBars::HoldBarsInView() const {
    // A bar of a group stands at most its group's width from its key.
    const SeriesPoints& points = Points();
    const QCPRange range = mKeyAxis->range();
    const double reach = mWidthType == wtPlotCoords ? mWidth * shares_ : range.size();
    std::size_t first = points.FirstFrom(range.lower - reach);
    std::size_t end = points.FirstBeyond(range.upper + reach);
    if (first > 0) --first;
    if (end < points.count) ++end;
    QVector<QCPBarsData> held;
    held.reserve(static_cast<qsizetype>(end - first));
    heldIndex_.clear();
    for (std::size_t i = first; i < end; ++i) {
        const double value = points.Value(i);
        if (!std::isfinite(value)) continue;
        held.append(QCPBarsData(points.Key(i), value));
        heldIndex_.push_back(i);
    }
    mDataContainer->set(held, true);
}

QCPRange ColumnBars::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    // As QCPBars: the keys' range widened by half a bar.
    const QCPRange keys = Points().KeyRange(foundRange, inSignDomain, true);
    if (!foundRange || mWidthType != wtPlotCoords) return keys;
    return QCPRange(keys.lower - mWidth / 2, keys.upper + mWidth / 2);
}

QCPRange ColumnBars::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const {
    // As QCPBars: from the base to the bars' ends.
    const ValueSpan span = Points().FiniteValues(inSignDomain, inKeyRange);
    foundRange = true;
    return QCPRange(std::min(mBaseValue, span.low), std::max(mBaseValue, span.high));
}

bool ColumnBars::DrawsColumns() const {
    const QCPAxis* keyAxis = mKeyAxis.data();
    // The chart's one layout: rows from left to right on a linear axis.
    if (!keyAxis || !mValueAxis || keyAxis->orientation() != Qt::Horizontal || keyAxis->rangeReversed() ||
        keyAxis->scaleType() != QCPAxis::stLinear || Points().count == 0)
        return false;
    // A plot too small for its axes (one not laid out yet, or with axes on both sides) has no columns.
    if (keyAxis->axisRect()->width() <= 0) return false;
    std::size_t begin = 0, end = 0;
    VisibleRange(begin, end);
    return IsDense(static_cast<qsizetype>(end - begin), keyAxis->axisRect()->width());
}

void ColumnBars::draw(QCPPainter* painter) {
    if (!DrawsColumns()) {
        if (Points().count == 0 || !mKeyAxis) return;
        HoldBarsInView();
        QCPBars::draw(painter);
        return;
    }
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    const int left = keyAxis->axisRect()->left();
    const int right = keyAxis->axisRect()->right();
    PixelColumnSpans<double> spans(left, right);

    // Every bar in view widens the span of each column it covers. The axis
    // is linear, so a key's pixel is worked out here rather than per call.
    std::size_t begin = 0, last = 0;
    VisibleRange(begin, last);
    const QCPRange range = keyAxis->range();
    const double pixelsPerKey = keyAxis->axisRect()->width() / range.size();
    const double halfPixels = mWidthType == wtPlotCoords ? mWidth * pixelsPerKey / 2 : 0.0;
    const SeriesPoints& points = Points();
    const OrderedValues pointValues = points.Values();
    extents_.Update(pointValues);
    const auto xOf = [&](std::size_t i) { return left + (points.Key(i) - range.lower) * pixelsPerKey; };
    // A column's bars, those whose first column lies at or before it and whose
    // last at or after it, are neighbours in key order: their extent comes
    // from the blocks.
    std::size_t reaching = begin;
    std::size_t beyond = reaching;
    for (int column = left; column <= right && reaching < last; ++column) {
        reaching = FirstWhere(reaching, last, [&](std::size_t i) { return spans.ColumnOf(xOf(i) + halfPixels) >= column; });
        beyond = FirstWhere(std::max(beyond, reaching), last,
                            [&](std::size_t i) { return spans.ColumnOf(xOf(i) - halfPixels) > column; });
        const ValueSpan values = extents_.Range(pointValues, reaching, beyond);
        if (!values.Empty()) spans.Widen(column, values.low, values.high);
    }
    spans.Finish();
    const std::vector<ColumnSpan>& columns = spans.Spans();

    painter->setAntialiasing(false); // the shape's corners lie on whole pixels
    if (shares_ > 1) {
        DrawShare(painter, columns);
        return;
    }
    // One shape per run of columns: along the tops from left to right, back along the bottoms.
    painter->setPen(mPen);
    painter->setBrush(mBrush);
    QPolygonF shape;
    QVector<QPointF> bottoms;
    const auto drawRun = [&] {
        if (shape.isEmpty()) return;
        std::reverse(bottoms.begin(), bottoms.end());
        shape += bottoms;
        painter->drawPolygon(shape);
        shape.clear();
        bottoms.clear();
    };
    for (int column = left; column <= right; ++column) {
        const ColumnSpan& span = columns[static_cast<std::size_t>(column - left)];
        if (span.Empty()) {
            drawRun();
            continue;
        }
        const double top = std::round(valueAxis->coordToPixel(std::max(mBaseValue, span.high)));
        const double bottom = std::round(valueAxis->coordToPixel(std::min(mBaseValue, span.low)));
        shape << QPointF(column, top) << QPointF(column + 1, top);
        bottoms << QPointF(column, bottom) << QPointF(column + 1, bottom);
    }
    drawRun();
}

void ColumnBars::DrawShare(QCPPainter* painter, const std::vector<ColumnSpan>& columns) const {
    // Each group of `shares_` columns shows every series' span of the whole
    // group in a column of its own, the pair's bars side by side as at few
    // rows. Plain rectangles: an outline would reach into the next column.
    const QCPAxis* valueAxis = mValueAxis.data();
    const int left = mKeyAxis->axisRect()->left();
    const QColor color = mBrush.color();
    const auto count = static_cast<int>(columns.size());
    for (int group = 0; group + share_ < count; group += shares_) {
        ColumnSpan span;
        for (int c = group; c < std::min(count, group + shares_); ++c) {
            span.low = std::min(span.low, columns[static_cast<std::size_t>(c)].low);
            span.high = std::max(span.high, columns[static_cast<std::size_t>(c)].high);
        }
        if (span.Empty()) continue;
        const int top = static_cast<int>(std::round(valueAxis->coordToPixel(std::max(mBaseValue, span.high))));
        const int bottom = static_cast<int>(std::round(valueAxis->coordToPixel(std::min(mBaseValue, span.low))));
        painter->fillRect(QRect(left + group + share_, top, 1, bottom - top + 1), color);
    }
}

double ColumnBars::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    if (!mKeyAxis || !mValueAxis || Points().count == 0) return -1;
    if (!DrawsColumns()) {
        // QCPBars' own test over the bars it holds.
        HoldBarsInView();
        const double distance = QCPBars::selectTest(pos, onlySelectable, details);
        NameHitAmongAll(details, [this](int held) { return heldIndex_[static_cast<std::size_t>(held)]; });
        return distance;
    }
    if ((onlySelectable && mSelectable == QCP::stNone) || !mKeyAxis->axisRect()->rect().contains(pos.toPoint()))
        return -1;
    const QCPAxis* keyAxis = mKeyAxis.data();
    // The bars drawn in the pointer's column: keys whose bar covers it (or
    // its group, when columns are shared), found by binary search.
    const int column = static_cast<int>(std::floor(pos.x()));
    const int inGroup = (column - keyAxis->axisRect()->left()) % shares_;
    if (inGroup != share_) return -1;
    const int groupStart = column - inGroup;
    const double halfPixels =
        mWidthType == wtPlotCoords ? mWidth * keyAxis->axisRect()->width() / keyAxis->range().size() / 2 : 0.0;
    const SeriesPoints& points = Points();
    const std::size_t begin = points.FirstFrom(keyAxis->pixelToCoord(groupStart - halfPixels));
    const std::size_t end = points.FirstBeyond(keyAxis->pixelToCoord(groupStart + shares_ + halfPixels));
    const double pointer = mValueAxis->pixelToCoord(pos.y());
    std::size_t hit = end;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = begin; i < end; ++i) {
        const double value = points.Value(i);
        if (!std::isfinite(value) || pointer < std::min(mBaseValue, value) || pointer > std::max(mBaseValue, value)) continue;
        if (std::abs(value - pointer) < nearest) {
            nearest = std::abs(value - pointer);
            hit = i;
        }
    }
    if (hit == end) return -1;
    if (details) {
        const auto index = static_cast<int>(hit);
        details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    }
    return mParentPlot->selectionTolerance() * 0.99; // inside a bar, as QCPBars answers
}

} // namespace zelvora
