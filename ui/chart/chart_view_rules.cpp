/*
 * Works out the field chart's view rules without a widget: the step between row labels, the
 * time-of-day label cut from a reception time, which rows carry ticks, and the value axis's ends.
 * The three ValueAxisRange overloads narrow into one. Series vectors become pointer columns, and
 * columns become per-series extents through WidenToFinite. The extent overload then merges the
 * extents, adds the marks and applies the zero and margin rules.
 */
#include "chart_view_rules.h"

#include <algorithm>
#include <cmath>

#include "field_chart.h"

namespace zelvora {

// rows / 40 rounded to the nearest whole number, with ties going to the even one; 0 at up to 40
// rows. For example, 61 gives 2, 100 gives 2 and 140 gives 4.
int LabelStepForRows(int rows) {
    constexpr int kRowsPerLabel = 40;
    if (rows <= kRowsPerLabel) return 0;
    const int quotient = rows / kRowsPerLabel;
    const int twiceRemainder = 2 * (rows % kRowsPerLabel);
    if (twiceRemainder > kRowsPerLabel) return quotient + 1;
    if (twiceRemainder == kRowsPerLabel) return quotient % 2 == 0 ? quotient : quotient + 1;
    return quotient;
}

std::string RowLabelOf(std::string_view rxTime) {
    // A text too short to reach the label's first character has no label; a text shorter than the
    // full label gives what there is.
    if (rxTime.size() <= kRowLabelFirst) return {};
    return std::string(rxTime.substr(kRowLabelFirst, kRowLabelLength));
}

std::vector<int> TickRows(int firstRow, int lastRow, int step) {
    std::vector<int> rows;
    if (step < 1) step = 1;
    int row = 1;
    // Moves up to the first row of the form 1 + k·step that is not below firstRow. For example,
    // firstRow 10 with step 4 gives (9+3)/4·4 = 12, so row 13.
    if (firstRow > 1) row += ((firstRow - 1 + step - 1) / step) * step;
    for (; row <= lastRow; row += step) rows.push_back(row);
    return rows;
}

std::pair<double, double> ValueAxisRange(const std::vector<std::vector<double>>& series, bool includeZero,
                                         const std::vector<double>& marks) {
    std::vector<const std::vector<double>*> columns;
    columns.reserve(series.size());
    for (const auto& values : series) columns.push_back(&values);
    return ValueAxisRange(columns, includeZero, marks);
}

std::pair<double, double> ValueAxisRange(const std::vector<const std::vector<double>*>& series, bool includeZero,
                                         const std::vector<double>& marks) {
    std::vector<ValueSpan> extents(series.size());
    for (std::size_t s = 0; s < series.size(); ++s) WidenToFinite(extents[s], series[s]->data(), series[s]->size());
    return ValueAxisRange(extents, includeZero, marks);
}

void WidenToFinite(ValueSpan& extent, const double* values, std::size_t count) {
    extent = SpanOf<true>(values, count, extent);
}

std::pair<double, double> ValueAxisRange(const std::vector<ValueSpan>& extents, bool includeZero,
                                         const std::vector<double>& marks) {
    ValueSpan all;
    for (const ValueSpan& extent : extents) {
        // Empty extents are skipped, so a series without finite values does not stretch the axis.
        if (extent.Empty()) continue;
        all.low = std::min(all.low, extent.low);
        all.high = std::max(all.high, extent.high);
    }
    WidenToFinite(all, marks.data(), marks.size());
    if (all.Empty()) return {0.0, 1.0};
    double lower = all.low;
    double upper = all.high;
    if (includeZero) {
        lower = std::min(lower, 0.0);
        upper = std::max(upper, 0.0);
    }
    const double span = upper - lower;
    if (!std::isfinite(span)) return {lower, upper}; // values near the largest double: no room for a margin
    if (span == 0.0) {
        // A flat series: open the axis around the value so it is not drawn on the edge.
        const double half = upper != 0.0 ? std::abs(upper) * 0.1 : 1.0;
        return {lower - half, upper + half};
    }
    // For example, bars from 0 to 100 give {0, 105}.
    const double margin = span * 0.05;
    // Bars stand on zero: no margin below (or above) a zero end.
    if (!(includeZero && lower == 0.0)) lower -= margin;
    if (!(includeZero && upper == 0.0)) upper += margin;
    return {lower, upper};
}

} // namespace zelvora
