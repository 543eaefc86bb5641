// The field chart's draw times at many records (1,000,000 by default, or
// the first argument): line and bars, record-number axis and time axis, one
// field and three fields on two value axes; and the X-Y plot of two fields.
// For each case the median of five runs (or the second argument) of
//   first draw  a new chart draws the field,
//   redraw      the same chart draws it again (another field, style or load),
//   one more    a record was appended and the chart draws again,
//   appended    a record was appended and the chart adds it (PlotAppended),
//   pan         the view moves by a tenth and the chart repaints,
//   zoom        the view narrows to a tenth around its middle and repaints,
//   hover       the record under the pointer is looked up (full view, middle).
// The three-field and X-Y cases end with their ratios to the one-field case
// of the same run (line, record-number axis for the X-Y plot).
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen zelvora-chart-bench [RECORDS [RUNS]]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <qcustomplot.h>
#include <vector>

#include "core/telemetry_state.h"
#include "core/time_text.h"
#include "ui/chart/field_chart.h"
#include "ui/chart/xy_plot.h"

using namespace zelvora;

namespace {

constexpr int kField = 9; // Battery Volt TX
// Three fields, two units: volts on the left, milliamperes and degrees on the right.
const std::vector<int> kThreeFields = {9, 8, 12};
constexpr int kXyX = 25, kXyY = 26; // the RSSI fields
constexpr int kChartWidth = 673, kChartHeight = 273; // the chart's place in the window

// Passes of 600 records a second apart, one every 100 minutes: a history of
// several weeks with the gaps between passes a time axis shows. The records
// are made as a load makes them, so the engine notes their reception times.
void AddRecord(TelemetryState& state);

std::unique_ptr<TelemetryState> MakeHistory(int records) {
    auto state = std::make_unique<TelemetryState>();
    state->SetMaxRecords(0);
    for (int n = 1; n <= records; ++n) AddRecord(*state);
    return state;
}

// The history's next record.
void AddRecord(TelemetryState& state) {
    constexpr std::uint64_t start = 1595324462250ULL; // 21.07.2020 09:41:02.250
    const int n = state.Count(FrameKind::Stm) + 1;
    const std::uint64_t pass = static_cast<std::uint64_t>(n - 1) / 600;
    const std::uint64_t millis = start + pass * 6'000'000 + static_cast<std::uint64_t>(n - 1) % 600 * 1000;
    state.SetRxTimeText(TimeTextFromMillis(millis));
    TelemetryRecord* record = state.NewRecord(FrameKind::Stm);
    record->values[kField] = 7.4 + 0.6 * std::sin(n / 9000.0) + 0.05 * std::sin(n * 1.7);
    record->values[8] = 120.0 + 40.0 * std::sin(n / 700.0) + 5.0 * std::sin(n * 2.3);
    record->values[12] = 21.0 + 6.0 * std::sin(n / 40000.0);
    // Two received strengths that go together, with some spread: a cloud, not a line.
    const double strength = 2000.0 + 1500.0 * std::sin(n / 300.0);
    record->values[kXyX] = std::round(strength + 200.0 * std::sin(n * 0.77));
    record->values[kXyY] = std::round(0.8 * strength + 250.0 * std::sin(n * 1.31));
}

double Milliseconds(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct CaseTimes {
    std::vector<double> first, redraw, oneMore, appended, pan, zoom, hover;
};

void Measure(TelemetryState& state, bool bars, bool timeAxis, const std::vector<int>& fields, CaseTimes& times) {
    FieldChart chart;
    chart.resize(kChartWidth, kChartHeight);
    chart.show();
    QApplication::processEvents();
    chart.SetTimeAxis(timeAxis);
    const auto draw = [&] {
        if (fields.size() == 1) chart.PlotField(state, fields.front(), bars);
        else chart.PlotFields(state, fields, bars);
    };
    times.first.push_back(Milliseconds(draw));
    times.redraw.push_back(Milliseconds(draw));
    // Each case that adds a record adds one more to the history: two a round.
    AddRecord(state);
    times.oneMore.push_back(Milliseconds(draw));
    AddRecord(state);
    times.appended.push_back(Milliseconds([&] { chart.PlotAppended(state); }));
    QCustomPlot* plot = chart.findChild<QCustomPlot*>(kChartPlotName);
    const QPoint middle = plot->axisRect()->rect().center();
    int index = -1;
    times.hover.push_back(Milliseconds([&] { plot->plottableAt(middle, false, &index); }));
    QCPAxis* axis = plot->xAxis;
    const QCPRange full = axis->range();
    times.pan.push_back(Milliseconds([&] {
        axis->setRange(full.lower - full.size() / 10, full.upper - full.size() / 10);
        plot->replot();
    }));
    times.zoom.push_back(Milliseconds([&] {
        axis->setRange(full.center() - full.size() / 20, full.center() + full.size() / 20);
        plot->replot();
    }));
}

// The X-Y plot: first draw, the same fields drawn again, pan, zoom and hover
// (the point nearest the middle of the plot).
void MeasureXy(const TelemetryState& state, CaseTimes& times) {
    XyPlot plot;
    plot.resize(kChartWidth, kChartHeight);
    plot.show();
    QApplication::processEvents();
    times.first.push_back(Milliseconds([&] { plot.PlotFields(state, kXyX, kXyY); }));
    times.redraw.push_back(Milliseconds([&] { plot.PlotFields(state, kXyX, kXyY); }));
    auto* custom = plot.findChild<QCustomPlot*>(kXyPlotName);
    const QPoint middle = custom->axisRect()->rect().center();
    times.hover.push_back(Milliseconds([&] { plot.PointToolTip(custom->mapTo(&plot, middle)); }));
    QCPAxis* x = custom->xAxis;
    QCPAxis* y = custom->yAxis;
    const QCPRange fullX = x->range();
    const QCPRange fullY = y->range();
    times.pan.push_back(Milliseconds([&] {
        x->setRange(fullX.lower - fullX.size() / 10, fullX.upper - fullX.size() / 10);
        custom->replot();
    }));
    times.zoom.push_back(Milliseconds([&] {
        x->setRange(fullX.center() - fullX.size() / 20, fullX.center() + fullX.size() / 20);
        y->setRange(fullY.center() - fullY.size() / 20, fullY.center() + fullY.size() / 20);
        custom->replot();
    }));
}

struct Medians {
    double first, redraw, oneMore, appended, pan, zoom, hover;
};

Medians MediansOf(const CaseTimes& times) {
    const auto median = [](const std::vector<double>& values) { return values.empty() ? 0.0 : Median(values); };
    return {median(times.first), median(times.redraw), median(times.oneMore), median(times.appended),
            median(times.pan),   median(times.zoom),   median(times.hover)};
}

void PrintRow(const std::string& name, const Medians& m) {
    std::printf("%-26s %11.1f %8.1f %9.1f %9.1f %7.1f %7.1f %7.2f\n", name.c_str(), m.first, m.redraw, m.oneMore,
                m.appended, m.pan, m.zoom, m.hover);
    std::fflush(stdout);
}

void PrintRatio(const std::string& name, const Medians& m, const Medians& base) {
    const auto ratio = [](double value, double against) { return against > 0.0 ? value / against : 0.0; };
    std::printf("%-26s %11.2f %8.2f %9.2f %9.2f %7.2f %7.2f %7.2f\n", name.c_str(), ratio(m.first, base.first),
                ratio(m.redraw, base.redraw), ratio(m.oneMore, base.oneMore), ratio(m.appended, base.appended),
                ratio(m.pan, base.pan), ratio(m.zoom, base.zoom), ratio(m.hover, base.hover));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (records <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: zelvora-chart-bench [RECORDS [RUNS]]\n");
        return 2;
    }
    const auto state = MakeHistory(records);
    std::printf("Field chart at %d records, %dx%d pixels: median of %d runs in ms\n", records, kChartWidth,
                kChartHeight, runs);
    std::printf("%-26s %11s %8s %9s %9s %7s %7s %7s\n", "case", "first draw", "redraw", "one more", "appended", "pan",
                "zoom", "hover");
    // Cases 0..3 one field, 4..7 three fields, in the same order of style and axis.
    std::vector<std::pair<std::string, Medians>> rows;
    for (const auto& fields : {std::vector<int>{kField}, kThreeFields}) {
        for (const bool timeAxis : {false, true}) {
            for (const bool bars : {false, true}) {
                CaseTimes times;
                for (int run = 0; run < runs; ++run) Measure(*state, bars, timeAxis, fields, times);
                const std::string name = std::string(fields.size() == 1 ? "" : "3 fields, ") + (bars ? "bars" : "line") +
                                         (timeAxis ? ", time axis" : ", index axis");
                rows.emplace_back(name, MediansOf(times));
                PrintRow(name, rows.back().second);
            }
        }
    }
    CaseTimes xyTimes;
    for (int run = 0; run < runs; ++run) MeasureXy(*state, xyTimes);
    const Medians xy = MediansOf(xyTimes);
    PrintRow("X-Y plot", xy); // no records are added to it: those columns stay 0
    std::printf("\nRatios to the one-field case of the same style and axis (X-Y: to line, index axis)\n");
    for (std::size_t i = 4; i < rows.size(); ++i) PrintRatio(rows[i].first, rows[i].second, rows[i - 4].second);
    PrintRatio("X-Y plot", xy, rows[0].second);
    return 0;
}
