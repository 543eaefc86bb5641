// A line that stays quick at any number of rows: QCustomPlot's adaptive
// sampling draws each pixel column's records as the few points that show
// their span, and the point under the pointer is found by binary search
// over the sorted keys. While each point has two pixel columns or more to
// itself (every chart of up to a thousand rows in the window) the sampling
// leaves the points as they are and the line looks as it always has.
#pragma once

#include <qcustomplot.h>

namespace zelvora {

class SampledLine : public QCPGraph {
    Q_OBJECT
public:
    SampledLine(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Whether the points now in view are sampled per pixel column.
    bool SamplesColumns() const;

    // As QCPGraph; while sampling, the hit point is the nearest of those in
    // the pointer's pixel columns (within the selection tolerance), and the
    // pointer is on the line anywhere within their value span.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

protected:
    // While sampling, the line itself shows every column, and QCustomPlot's
    // dots (up to one per four pixels of a column's span) would cost more
    // than the line: only values that stand alone between gaps keep their
    // dot, which no line would show.
    void getOptimizedScatterData(QVector<QCPGraphData>* scatterData, QCPGraphDataContainer::const_iterator begin,
                                 QCPGraphDataContainer::const_iterator end) const override;
};

} // namespace zelvora
