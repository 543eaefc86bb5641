// A line that stays quick at any number of rows. While each point has two
// pixel columns or more to itself (every chart of up to a thousand rows in
// the window) it is QCustomPlot's line, drawn and hit as always. With more
// points in view, a heavy line through them is, pixel column by pixel column,
// the span of the values it passes through there, widened by the pen: that
// is filled as one rectangle per column (columns the line does not cross,
// such as a gap, stay empty; a value alone between gaps keeps a dot as wide
// as the pen), and the point under the pointer is found by binary search over
// the sorted keys rather than by testing every point. Points too far apart
// (a silence much longer than the usual spacing) are not joined in either case.
// The points are read in place from the chart's columns; QCPGraph's own
// container holds only the few near the view while it draws them itself.
#pragma once

#include <limits>
#include <qcustomplot.h>

#include "block_extents.h"
#include "series_points.h"

namespace zelvora {

class SampledLine : public QCPGraph {
    Q_OBJECT
public:
    SampledLine(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // The points drawn, read at each drawing. Between drawings they may grow
    // by points appended behind; any other change needs a new line. A value
    // that is not finite is a gap.
    void SetPoints(const SeriesPoints* points) { interface_.SetPoints(points); }
    // All points, not only those QCPGraph holds at the moment.
    QCPPlottableInterface1D* interface1D() override { return &interface_; }
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

    // Whether the points now in view are drawn as pixel columns.
    bool SamplesColumns() const;

    // Two points further apart than `keys` are not joined, so that a long
    // silence (the time between passes) shows as a gap; infinity joins all.
    void SetLongestJoin(double keys) { longestJoin_ = keys; }
    double LongestJoin() const { return longestJoin_; }

    // As QCPGraph; while drawing columns, the hit point is the nearest of
    // those in the pointer's pixel columns (within the selection tolerance),
    // and the pointer is on the line anywhere within their value span.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;
    // As QCPGraph, with a gap (a NaN point) where two points are too far apart to be joined.
    void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override;

private:
    // The chart's one layout (rows from left to right on linear axes), a plain line.
    bool DrawsColumns() const;
    const SeriesPoints& Points() const { return interface_.Points(); }
    // Hands QCPGraph the points of the view, of the selection tolerance
    // beyond it and one more either side, all its own drawing and hit test
    // read; gives the first one's index.
    std::size_t HoldPointsInView() const;
    double SelectInColumns(const QPointF& pos, QVariant* details) const;

    double longestJoin_ = std::numeric_limits<double>::infinity();
    SeriesPointsInterface interface_{*this};
    // The values' extent per block of points, for drawing columns and
    // finding the point under the pointer; gaps do not count.
    mutable BlockExtents extents_{true};
};

} // namespace zelvora
