// Bars that stay quick at any number of rows. With fewer than two bars in
// view to a pixel column on average (every chart of up to a thousand rows in
// the window) they are QCustomPlot's bars, drawn and hit as always. With
// more, a bar chart of that many bars is, pixel by pixel, the span from the
// base to the lowest and the highest bar that covers each column: that
// envelope is drawn as one filled shape per run of columns (columns without
// records, such as the time between passes, stay empty), and the bar under
// the pointer is found by binary search over the sorted keys rather than by
// testing every bar. A pair's two series take turns in the pixel columns.
// The bars are read in place from the chart's columns; QCPBars' own
// container holds only those near the view while it draws them itself.
#pragma once

#include <algorithm>
#include <limits>
#include <qcustomplot.h>
#include <vector>

#include "block_extents.h"
#include "pixel_column_spans.h"
#include "series_points.h"

namespace zelvora {

class ColumnBars : public QCPBars {
    Q_OBJECT
public:
    ColumnBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {}

    // The bars drawn, read at each drawing. Between drawings they may grow
    // by bars appended behind; any other change needs new bars. A value that
    // is not finite has no bar.
    void SetPoints(const SeriesPoints* points) { interface_.SetPoints(points); }
    // All bars, not only those QCPBars holds at the moment.
    QCPPlottableInterface1D* interface1D() override { return &interface_; }
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

    // Whether the bars now in view are drawn as column envelopes.
    bool DrawsColumns() const;
    // Series `share` of `shares` drawn side by side (a pair): while drawing
    // columns, each group of `shares` pixel columns gives this series its
    // `share`-th column, so that no series covers another.
    void ShareColumns(int share, int shares) {
        share_ = share;
        shares_ = std::max(1, shares);
    }

    // As QCPBars; while drawing columns, the hit bar is one in the pointer's
    // pixel column that reaches the pointer, the one whose end lies nearest to it.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    // The lowest and highest value that the bars of one pixel column reach.
    using ColumnSpan = PixelColumnSpans<double>::Span;
    void DrawShare(QCPPainter* painter, const std::vector<ColumnSpan>& columns) const;
    int share_ = 0;
    int shares_ = 1;

    const SeriesPoints& Points() const { return interface_.Points(); }
    // The records in view, [begin, end), by binary search.
    void VisibleRange(std::size_t& begin, std::size_t& end) const;
    // Hands QCPBars the bars that can reach into the view and one beyond
    // either side, all its own drawing and hit test read; `heldIndex_` tells
    // each one's index.
    void HoldBarsInView() const;

    SeriesPointsInterface interface_{*this};
    mutable std::vector<std::size_t> heldIndex_;
    // The bars' extent per block, for drawing columns.
    mutable BlockExtents extents_{true};
};

// The pixel column in which a point at `key` is drawn while a plottable
// draws columns: the same rule for drawing and for finding the point again.
int PixelColumnOf(const QCPAxis& keyAxis, double key);

// Whether `points` points over `pixels` pixels of the key axis are drawn per
// pixel column: two or more to a column on average, the rule QCustomPlot's
// adaptive sampling of lines follows.
bool IsDense(qsizetype points, double pixels);

} // namespace zelvora
