#include "sampled_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "column_bars.h"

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

void SampledLine::getOptimizedScatterData(QVector<QCPGraphData>* scatterData,
                                          QCPGraphDataContainer::const_iterator begin,
                                          QCPGraphDataContainer::const_iterator end) const {
    if (!IsDense(end - begin, mKeyAxis->axisRect()->width())) {
        QCPGraph::getOptimizedScatterData(scatterData, begin, end);
        return;
    }
    for (auto it = begin; it != end; ++it) {
        const bool gapBefore = it == mDataContainer->constBegin() || IsGap(*(it - 1));
        const bool gapAfter = it + 1 == mDataContainer->constEnd() || IsGap(*(it + 1));
        if (!IsGap(*it) && gapBefore && gapAfter) scatterData->append(*it);
    }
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
