// Plain rules of the field chart's view: row labels, label steps and the
// value range. No widget needed, so they are easy to check on their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "block_extents.h"

namespace zelvora {

// Characters 12..19 (from 1) of a reception time text, the time of day
// hh:mm:ss; what there is of them for a shorter text.
inline constexpr std::size_t kRowLabelFirst = 11; // character 12 counted from 1
inline constexpr std::size_t kRowLabelLength = 8;
std::string RowLabelOf(std::string_view rxTime);

// Rows 1, 1 + step, 1 + 2 step, ... that lie in [firstRow, lastRow].
std::vector<int> TickRows(int firstRow, int lastRow, int step);

// Lower and upper end of the value axis over the finite values of all
// series (NaN and infinities are gaps and must not stretch the axis), with a
// small margin; zero is included for bars, which grow from it, and so are
// the finite `marks` (limit lines). {0, 1} when there is no finite value.
std::pair<double, double> ValueAxisRange(const std::vector<std::vector<double>>& series, bool includeZero,
                                         const std::vector<double>& marks = {});
// The same over columns held elsewhere: one axis of a chart takes some of its series.
std::pair<double, double> ValueAxisRange(const std::vector<const std::vector<double>*>& series, bool includeZero,
                                         const std::vector<double>& marks = {});
// The same from the series' extents over their finite values, kept while they
// grow, so that a drawing of a million rows does not read them all again.
std::pair<double, double> ValueAxisRange(const std::vector<ValueSpan>& extents, bool includeZero,
                                         const std::vector<double>& marks = {});
// The extent of the finite values among `values`, grown by them.
void WidenToFinite(ValueSpan& extent, const double* values, std::size_t count);

} // namespace zelvora
