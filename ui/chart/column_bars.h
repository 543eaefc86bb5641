// Bars that stay quick at any number of rows. With fewer than two bars in
// view to a pixel column on average (every chart of up to a thousand rows in
// the window) they are QCustomPlot's bars, drawn and hit as always. With
// more, a bar chart of that many bars is, pixel by pixel, the span from the
// base to the lowest and the highest bar that covers each column: that
// envelope is drawn as one filled shape per run of columns (columns without
// records, such as the time between passes, stay empty), and the bar under
// the pointer is found by binary search over the sorted keys rather than by
// testing every bar.
#pragma once

#include <qcustomplot.h>

namespace zelvora {

class ColumnBars : public QCPBars {
    Q_OBJECT
public:
    ColumnBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {}

    // Whether the bars now in view are drawn as column envelopes.
    bool DrawsColumns() const;

    // As QCPBars; while drawing columns, the hit bar is one in the pointer's
    // pixel column that reaches the pointer, the one whose end lies nearest to it.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    // The records in view, [begin, end), by binary search.
    void VisibleRange(QCPBarsDataContainer::const_iterator& begin, QCPBarsDataContainer::const_iterator& end) const;
};

// The pixel column in which a point at `key` is drawn while a plottable
// draws columns: the same rule for drawing and for finding the point again.
int PixelColumnOf(const QCPAxis& keyAxis, double key);

// Whether `points` points over `pixels` pixels of the key axis are drawn per
// pixel column: two or more to a column on average, the rule QCustomPlot's
// adaptive sampling of lines follows.
bool IsDense(qsizetype points, double pixels);

} // namespace zelvora
