// The points of one chart series, read in place from the columns the chart
// keeps: its field's value per row, and on the time axis the rows in time
// order with their reception times. Every series of a frame kind shares the
// kind's keys, so a drawing of a million records holds no copy of them per
// series; the plottables read point i as Key(i) and Value(i).
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <qcustomplot.h>

#include "block_extents.h"
#include "row_times.h"

namespace zelvora {

struct SeriesPoints {
    const double* values = nullptr;  // row r's value at [r - 1]
    const int* order = nullptr;      // the rows in point order; none: point i is row i + 1
    const RowTimes* times = nullptr; // time axis: the rows' reception times are the keys
    std::size_t count = 0;

    // Record axis: row i + 1; time axis: its reception time.
    double Key(std::size_t i) const {
        const int row = order ? order[i] : static_cast<int>(i + 1);
        return times ? times->Seconds(row) : static_cast<double>(row);
    }
    double Value(std::size_t i) const { return Values()(i); }
    OrderedValues Values() const { return {values, order, count}; }
    // The first point whose key is at least `key` (QCustomPlot's findBegin
    // without widening), and the first whose key is beyond it (findEnd).
    std::size_t FirstFrom(double key) const;
    std::size_t FirstBeyond(double key) const;
    // The range of the keys in `domain`, of every point or only of those with
    // a finite value; found is false when there is none. What a plottable's
    // getKeyRange answers.
    QCPRange KeyRange(bool& found, QCP::SignDomain domain, bool finiteValuesOnly) const;
    // The extent of the finite values in `domain` of the points with keys in
    // `keys` (all points for QCPRange()). What a plottable's getValueRange reads.
    ValueSpan FiniteValues(QCP::SignDomain domain, const QCPRange& keys) const;
};

// Writes into `details` (a QCPDataSelection of one point, as QCustomPlot's
// hit tests leave it) the index among all points of the point found among
// those held: `indexOf(held)`.
template <class IndexOf>
void NameHitAmongAll(QVariant* details, IndexOf indexOf) {
    if (!details || !details->canConvert<QCPDataSelection>()) return;
    const QCPDataSelection held = details->value<QCPDataSelection>();
    if (held.isEmpty()) return;
    const int index = static_cast<int>(indexOf(held.dataRange().begin()));
    details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
}

// What QCustomPlot and the chart ask a plottable about its points, answered
// from all of them, although the plottable's own container holds only those
// near the view.
class SeriesPointsInterface : public QCPPlottableInterface1D {
public:
    explicit SeriesPointsInterface(const QCPAbstractPlottable& plottable) : plottable_(plottable) {}
    void SetPoints(const SeriesPoints* points) { points_ = points; }
    const SeriesPoints& Points() const { return points_ ? *points_ : empty_; }

    int dataCount() const override { return static_cast<int>(Points().count); }
    double dataMainKey(int index) const override { return Points().Key(static_cast<std::size_t>(index)); }
    double dataSortKey(int index) const override { return dataMainKey(index); }
    // A value that is not finite is a gap, NaN: a line breaks there, a bar is missing.
    double dataMainValue(int index) const override {
        const double value = Points().Value(static_cast<std::size_t>(index));
        return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
    }
    QCPRange dataValueRange(int index) const override { return QCPRange(dataMainValue(index), dataMainValue(index)); }
    QPointF dataPixelPosition(int index) const override;
    bool sortKeyIsMainKey() const override { return true; }
    QCPDataSelection selectTestRect(const QRectF&, bool) const override { return QCPDataSelection(); }
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;

private:
    const QCPAbstractPlottable& plottable_;
    const SeriesPoints* points_ = nullptr;
    SeriesPoints empty_;
};

} // namespace zelvora
