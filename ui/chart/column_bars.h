// Bars that stay quick at any number of rows. With fewer than two bars in
// view to a pixel column on average (every chart of up to a thousand rows in
// the window) they are QCustomPlot's bars, drawn and hit as always. With
// more, a bar chart of that many bars is, pixel by pixel, the span from the
// base to the lowest and the highest bar that covers each column: that
// envelope is drawn as one filled shape per run of columns (columns without
// records, such as the time between passes, stay empty), and the bar under
// the pointer is found by binary search over the sorted keys rather than by
// testing every bar. A pair's two series take turns in the pixel columns.
#pragma once

#include <algorithm>
#include <limits>
#include <qcustomplot.h>
#include <vector>

#include "block_extents.h"
#include "pixel_column_spans.h"

namespace zelvora {

class ColumnBars : public QCPBars {
    Q_OBJECT
public:
    ColumnBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {}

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

    // The records in view, [begin, end), by binary search.
    void VisibleRange(QCPBarsDataContainer::const_iterator& begin, QCPBarsDataContainer::const_iterator& end) const;
    // The bars' extent per block, for drawing columns.
    mutable BlockExtents extents_{false};
};

// The pixel column in which a point at `key` is drawn while a plottable
// draws columns: the same rule for drawing and for finding the point again.
int PixelColumnOf(const QCPAxis& keyAxis, double key);

// Whether `points` points over `pixels` pixels of the key axis are drawn per
// pixel column: two or more to a column on average, the rule QCustomPlot's
// adaptive sampling of lines follows.
bool IsDense(qsizetype points, double pixels);

} // namespace zelvora
