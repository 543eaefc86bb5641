#include "column_bars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zelvora {

int PixelColumnOf(const QCPAxis& keyAxis, double key) { return static_cast<int>(std::floor(keyAxis.coordToPixel(key))); }

bool IsDense(qsizetype points, double pixels) { return static_cast<double>(points) >= 2.0 * pixels + 2.0; }

void ColumnBars::VisibleRange(QCPBarsDataContainer::const_iterator& begin,
                              QCPBarsDataContainer::const_iterator& end) const {
    const QCPRange range = mKeyAxis->range();
    begin = mDataContainer->findBegin(range.lower, false);
    end = mDataContainer->findEnd(range.upper, false);
}

bool ColumnBars::DrawsColumns() const {
    const QCPAxis* keyAxis = mKeyAxis.data();
    // The chart's one layout: rows from left to right on a linear axis.
    if (!keyAxis || !mValueAxis || keyAxis->orientation() != Qt::Horizontal || keyAxis->rangeReversed() ||
        keyAxis->scaleType() != QCPAxis::stLinear || mDataContainer->isEmpty())
        return false;
    // A plot too small for its axes (one not laid out yet, or with axes on both sides) has no columns.
    if (keyAxis->axisRect()->width() <= 0) return false;
    QCPBarsDataContainer::const_iterator begin, end;
    VisibleRange(begin, end);
    return IsDense(end - begin, keyAxis->axisRect()->width());
}

void ColumnBars::draw(QCPPainter* painter) {
    if (!DrawsColumns()) {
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
    QCPBarsDataContainer::const_iterator begin, end;
    VisibleRange(begin, end);
    const QCPRange range = keyAxis->range();
    const double pixelsPerKey = keyAxis->axisRect()->width() / range.size();
    const double halfPixels = mWidthType == wtPlotCoords ? mWidth * pixelsPerKey / 2 : 0.0;
    const QCPBarsData* data = &*mDataContainer->constBegin();
    extents_.Update(data, static_cast<std::size_t>(mDataContainer->size()));
    const auto xOf = [&](std::size_t i) { return left + (data[i].key - range.lower) * pixelsPerKey; };
    // A column's bars, those whose first column lies at or before it and whose
    // last at or after it, are neighbours in key order: their extent comes
    // from the blocks.
    const auto last = static_cast<std::size_t>(end - mDataContainer->constBegin());
    std::size_t reaching = static_cast<std::size_t>(begin - mDataContainer->constBegin());
    std::size_t beyond = reaching;
    for (int column = left; column <= right && reaching < last; ++column) {
        reaching = FirstWhere(reaching, last, [&](std::size_t i) { return spans.ColumnOf(xOf(i) + halfPixels) >= column; });
        beyond = FirstWhere(std::max(beyond, reaching), last,
                            [&](std::size_t i) { return spans.ColumnOf(xOf(i) - halfPixels) > column; });
        const ValueSpan values = extents_.Range(data, reaching, beyond);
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
    if (!DrawsColumns()) return QCPBars::selectTest(pos, onlySelectable, details);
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
    const auto begin = mDataContainer->findBegin(keyAxis->pixelToCoord(groupStart - halfPixels), false);
    const auto end = mDataContainer->findEnd(keyAxis->pixelToCoord(groupStart + shares_ + halfPixels), false);
    const double pointer = mValueAxis->pixelToCoord(pos.y());
    auto hit = end;
    double nearest = std::numeric_limits<double>::infinity();
    for (auto it = begin; it != end; ++it) {
        if (pointer < std::min(mBaseValue, it->value) || pointer > std::max(mBaseValue, it->value)) continue;
        if (std::abs(it->value - pointer) < nearest) {
            nearest = std::abs(it->value - pointer);
            hit = it;
        }
    }
    if (hit == end) return -1;
    if (details) {
        const int index = static_cast<int>(hit - mDataContainer->constBegin());
        details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    }
    return mParentPlot->selectionTolerance() * 0.99; // inside a bar, as QCPBars answers
}

} // namespace zelvora
