// Shared by the chart tests.
#pragma once

#include <QtTest>
#include <memory>

#include <qcustomplot.h>
#include "ui/chart/field_chart.h"

namespace zelvora::testing {

// The chart's plot as a user meets it: its child widget, found by name.
inline QCustomPlot* PlotOf(const FieldChart& chart) {
    auto* plot = chart.findChild<QCustomPlot*>(kChartPlotName);
    if (!plot) qFatal("the chart has no plot %s", kChartPlotName);
    return plot;
}
inline QCustomPlot* PlotOf(const FieldChart* chart) { return PlotOf(*chart); }
inline QCustomPlot* PlotOf(const std::unique_ptr<FieldChart>& chart) { return PlotOf(*chart); }

// Shows the chart at its size in the window, so that its axes and bars lay
// out as they do there; false when the window system never exposed it.
inline bool ShowAtWindowSize(FieldChart& chart) {
    chart.resize(673, 273);
    chart.show();
    return QTest::qWaitForWindowExposed(&chart);
}

} // namespace zelvora::testing
