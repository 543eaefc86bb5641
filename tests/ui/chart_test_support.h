// Shared by the chart tests.
#pragma once

#include <QtTest>

#include "ui/chart/field_chart.h"

namespace zelvora::testing {

// Shows the chart at its size in the window, so that its axes and bars lay
// out as they do there; false when the window system never exposed it.
inline bool ShowAtWindowSize(FieldChart& chart) {
    chart.resize(673, 273);
    chart.show();
    return QTest::qWaitForWindowExposed(&chart);
}

} // namespace zelvora::testing
