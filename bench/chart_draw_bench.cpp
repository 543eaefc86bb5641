// The field chart's draw times at many records (1,000,000 by default, or
// the first argument): line and bars, record-number axis and time axis. For
// each case the median of five runs (or the second argument) of
//   first draw  a new chart draws the field,
//   redraw      the same chart draws it again (another field, style or load),
//   one more    a record was appended and the chart draws again,
//   appended    a record was appended and the chart adds it (PlotAppended),
//   pan         the view moves by a tenth and the chart repaints,
//   zoom        the view narrows to a tenth around its middle and repaints,
//   hover       the record under the pointer is looked up (full view, middle).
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

using namespace zelvora;

namespace {

constexpr int kField = 9; // Battery Volt TX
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

void Measure(TelemetryState& state, bool bars, bool timeAxis, CaseTimes& times) {
    FieldChart chart;
    chart.resize(kChartWidth, kChartHeight);
    chart.show();
    QApplication::processEvents();
    chart.SetTimeAxis(timeAxis);
    times.first.push_back(Milliseconds([&] { chart.PlotField(state, kField, bars); }));
    times.redraw.push_back(Milliseconds([&] { chart.PlotField(state, kField, bars); }));
    // Each case that adds a record adds one more to the history: two a round.
    AddRecord(state);
    times.oneMore.push_back(Milliseconds([&] { chart.PlotField(state, kField, bars); }));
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
    std::printf("%-18s %11s %8s %9s %9s %7s %7s %7s\n", "case", "first draw", "redraw", "one more", "appended", "pan",
                "zoom", "hover");
    for (const bool timeAxis : {false, true}) {
        for (const bool bars : {false, true}) {
            CaseTimes times;
            for (int run = 0; run < runs; ++run) Measure(*state, bars, timeAxis, times);
            const std::string name = std::string(bars ? "bars" : "line") + (timeAxis ? ", time axis" : ", index axis");
            std::printf("%-18s %11.1f %8.1f %9.1f %9.1f %7.1f %7.1f %7.2f\n", name.c_str(), Median(times.first),
                        Median(times.redraw), Median(times.oneMore), Median(times.appended), Median(times.pan),
                        Median(times.zoom), Median(times.hover));
            std::fflush(stdout);
        }
    }
    return 0;
}
