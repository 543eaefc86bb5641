// The chart of fields chosen one by one: units in the legend, the value axes
// the units take, records of both frame kinds on one time axis, the keys and
// time range the chart hands to others, and a plain drawing after it.
#include <QApplication>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <qcustomplot.h>
#include <set>

#include "chart_test_support.h"
#include "core/field_table.h"
#include "core/telemetry_state.h"
#include "tests/support/made_records.h"
#include "ui/chart/field_chart.h"
#include "ui/chart/sampled_line.h"

using namespace zelvora;
using zelvora::testing::PlotOf;
using zelvora::testing::ShowAtWindowSize;

namespace {

constexpr std::int64_t kStart = 1595340000000; // 21.07.2020 14:00:00.000 UTC

// "dd.mm.yyyy hh:mm:ss.mmm" of a time `millis` after 14:00:00.000.
std::string KissTime(std::int64_t millis) {
    char text[32];
    const std::int64_t seconds = millis / 1000;
    std::snprintf(text, sizeof text, "21.07.2020 %02d:%02d:%02d.%03d", static_cast<int>(14 + seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60), static_cast<int>(millis % 1000));
    return text;
}

// Value of field f in record n: unique per field and record, so a mix-up shows.
double ValueOf(int field, int record) { return field * 100.0 + record; }

// STM32 records a second apart from 14:00:00, AVR records a second apart
// from 14:00:00.500: the two kinds' times interleave.
void AddRows(TelemetryState& state, FrameKind kind, int count) {
    for (int n = state.Count(kind) + 1; n <= count; ++n) {
        const std::int64_t millis = (n - 1) * 1000 + (kind == FrameKind::Avr ? 500 : 0);
        TelemetryRecord& record = zelvora::testing::AddRecord(state, kind, KissTime(millis));
        for (int f = 0; f < kFieldCount; ++f) record.values[f] = ValueOf(f, n);
    }
}

std::unique_ptr<TelemetryState> MakeState(int stmCount, int avrCount) {
    auto state = std::make_unique<TelemetryState>();
    state->SetMaxRecords(0);
    AddRows(*state, FrameKind::Stm, stmCount);
    AddRows(*state, FrameKind::Avr, avrCount);
    return state;
}

std::vector<double> KeysOf(const FieldChart& chart, int series) {
    std::vector<double> keys;
    auto* plottable = PlotOf(chart)->plottable(series);
    for (int i = 0; i < plottable->interface1D()->dataCount(); ++i) keys.push_back(plottable->interface1D()->dataMainKey(i));
    return keys;
}

double Seconds(std::int64_t millisAfterStart) { return static_cast<double>(kStart + millisAfterStart) / 1000.0; }

// Three fields of one unit, so that they share the value axis.
const std::vector<int> kVolts = {7, 9, 11};

// Many STM32 records half a second apart (a hundred to a pixel column) of the three volt fields,
// each a wave of its own with single-record spikes inside pixel columns: up
// to 150 and down to -50 in each field, at records of its own, so that every
// field spans the same values and the axis is the same with one or three.
std::unique_ptr<TelemetryState> MakeSpikyState(int count) {
    auto state = std::make_unique<TelemetryState>();
    state->SetMaxRecords(0);
    for (int n = 1; n <= count; ++n) {
        TelemetryRecord& record = zelvora::testing::AddRecord(*state, FrameKind::Stm, KissTime((n - 1) * 500));
        for (std::size_t s = 0; s < kVolts.size(); ++s) {
            double value = 50.0 + 30.0 * std::sin(n / (40.0 + 15.0 * static_cast<double>(s)));
            const int phase = n + 97 * static_cast<int>(s);
            if (phase % 6011 == 0) value = 150.0;
            if (phase % 7333 == 0) value = -50.0;
            if (n == 1000 + 3 * static_cast<int>(s)) value = std::numeric_limits<double>::quiet_NaN(); // a gap
            record.values[static_cast<std::size_t>(kVolts[s])] = value;
        }
    }
    return state;
}

// The pixels of the plot's axis rect that series `series` paints, drawn alone.
QImage SeriesPixels(FieldChart& chart, int series) {
    QCustomPlot* plot = PlotOf(chart);
    for (int i = 0; i < plot->plottableCount(); ++i) plot->plottable(i)->setVisible(i == series);
    plot->replot();
    const QImage image = plot->toPixmap().toImage().copy(plot->axisRect()->rect());
    for (int i = 0; i < plot->plottableCount(); ++i) plot->plottable(i)->setVisible(true);
    const QRgb color = chart.SeriesColor(series).rgb();
    QImage mask(image.size(), QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) mask.setPixel(x, y, 1);
    return mask;
}

// Whether the mask holds a pixel within `reach` of the point's pixel.
bool Painted(const QImage& mask, QPointF pixel, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint at(static_cast<int>(pixel.x()) + dx, static_cast<int>(pixel.y()) + dy);
            if (mask.valid(at) && mask.pixelIndex(at) == 1) return true;
        }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class FieldSetTest : public QObject {
    Q_OBJECT
private slots:
    void unitsShareOrSplitTheValueAxes_data();
    void unitsShareOrSplitTheValueAxes();
    void bothFrameKindsStandOnTheirOwnTimes();
    void appendedRecordsOfBothKindsJoinTheirSeries();
    void aPlainDrawingAfterChosenFieldsIsAsBefore();
    void eightFieldsAtMostEachInItsOwnColour();
    void keysAndVisibleTimeRange();
    void threeFieldsDrawEachSeriesAsOneFieldDoes_data();
    void threeFieldsDrawEachSeriesAsOneFieldDoes();
    void appendedSpikesShowInEverySeries();
};

void FieldSetTest::unitsShareOrSplitTheValueAxes_data() {
    QTest::addColumn<std::vector<int>>("fields");
    QTest::addColumn<QStringList>("legend");
    QTest::addColumn<QString>("leftLabel");
    QTest::addColumn<QString>("rightLabel");
    QTest::newRow("one unit") << std::vector<int>{9, 11} << QStringList{"Battery Volt TX (V)", "Battery Volt RX (V)"}
                              << "" << "";
    QTest::newRow("two units") << std::vector<int>{9, 8, 11}
                               << QStringList{"Battery Volt TX (V)", "Battery Curr TX (mA, right axis)", "Battery Volt RX (V)"}
                               << "V" << "mA";
    QTest::newRow("a third unit joins the right axis")
        << std::vector<int>{9, 8, 12}
        << QStringList{"Battery Volt TX (V)", "Battery Curr TX (mA, right axis)", "STM32 Temp (C, right axis)"} << "V"
        << "mA, C";
    QTest::newRow("no unit first") << std::vector<int>{0, 9} << QStringList{"ID", "Battery Volt TX (V, right axis)"}
                                   << "no unit" << "V";
    QTest::newRow("no unit second") << std::vector<int>{9, 0} << QStringList{"Battery Volt TX (V)", "ID (right axis)"}
                                    << "V" << "no unit";
}

void FieldSetTest::unitsShareOrSplitTheValueAxes() {
    QFETCH(std::vector<int>, fields);
    QFETCH(QStringList, legend);
    QFETCH(QString, leftLabel);
    QFETCH(QString, rightLabel);
    const auto state = MakeState(20, 0);
    for (const bool bars : {false, true}) {
        FieldChart chart;
        chart.PlotFields(*state, fields, bars);
        QCOMPARE(chart.SeriesCount(), static_cast<int>(fields.size()));
        QCOMPARE(chart.LegendTexts(), legend);
        QCOMPARE(chart.HasRightAxis(), !rightLabel.isEmpty());
        QCOMPARE(chart.RightAxisLabel(), rightLabel);
        QCOMPARE(chart.LeftAxisLabel(), leftLabel);
        QCustomPlot* plot = PlotOf(chart);
        QCOMPARE(plot->yAxis2->visible(), !rightLabel.isEmpty());
        // Each series on the axis its legend names, and that axis reaches over its values.
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            const bool right = legend[s].endsWith("right axis)");
            QCOMPARE(chart.SeriesOnRightAxis(s), right);
            QCPAxis* axis = plot->plottable(s)->valueAxis();
            QCOMPARE(axis, right ? plot->yAxis2 : plot->yAxis);
            const std::vector<double> values = chart.SeriesValues(s);
            QCOMPARE(values.size(), std::size_t{20});
            for (int n = 1; n <= 20; ++n) QCOMPARE(values[static_cast<std::size_t>(n - 1)], ValueOf(fields[static_cast<std::size_t>(s)], n));
            QVERIFY(axis->range().contains(values.front()) && axis->range().contains(values.back()));
        }
    }
}

void FieldSetTest::bothFrameKindsStandOnTheirOwnTimes() {
    const auto state = MakeState(6, 4);
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.SetTimeAxis(false); // the switch says record numbers; two kinds need times
    for (const bool bars : {false, true}) {
        chart.PlotFields(*state, {9, 39}, bars);
        QVERIFY(chart.TimeAxisInUse());
        QVERIFY(!chart.TimeAxis());
        std::vector<double> stmKeys, avrKeys;
        for (int n = 0; n < 6; ++n) stmKeys.push_back(Seconds(n * 1000));
        for (int n = 0; n < 4; ++n) avrKeys.push_back(Seconds(n * 1000 + 500));
        const std::vector<double> seenStm = KeysOf(chart, 0);
        const std::vector<double> seenAvr = KeysOf(chart, 1);
        QCOMPARE(seenStm.size(), stmKeys.size());
        QCOMPARE(seenAvr.size(), avrKeys.size());
        // Bars of several series stand beside each other: their keys are the times, the group shifts only the drawing.
        for (std::size_t i = 0; i < stmKeys.size(); ++i) QCOMPARE(seenStm[i], stmKeys[i]);
        for (std::size_t i = 0; i < avrKeys.size(); ++i) QCOMPARE(seenAvr[i], avrKeys[i]);
        QCOMPARE(chart.SeriesValues(1), (std::vector<double>{3901, 3902, 3903, 3904}));
    }
    // Hovering names whose record it is: both kinds count from 1.
    chart.PlotFields(*state, {9, 39}, false);
    QCustomPlot* plot = PlotOf(chart);
    plot->replot();
    const QPoint avrPoint(qRound(plot->xAxis->coordToPixel(Seconds(2500))), qRound(plot->yAxis2->coordToPixel(3903)));
    QHelpEvent help(QEvent::ToolTip, avrPoint, plot->mapToGlobal(avrPoint));
    QApplication::sendEvent(plot, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("AVR record 3\n21.07.2020 14:00:02.500\nRuntime: 3903 ms"));
    QToolTip::hideText();
    // Back to one kind: the switch decides again.
    chart.PlotFields(*state, {9, 8}, false);
    QVERIFY(!chart.TimeAxisInUse());
    QCOMPARE(chart.RowCount(), 6);
}

void FieldSetTest::appendedRecordsOfBothKindsJoinTheirSeries() {
    const auto state = MakeState(5, 3);
    FieldChart chart;
    chart.PlotFields(*state, {39, 9, 8}, false);
    AddRows(*state, FrameKind::Stm, 8);
    AddRows(*state, FrameKind::Avr, 7);
    chart.PlotAppended(*state);
    FieldChart fresh;
    fresh.PlotFields(*state, {39, 9, 8}, false);
    QCOMPARE(chart.SeriesCount(), 3);
    for (int s = 0; s < 3; ++s) {
        QCOMPARE(KeysOf(chart, s), KeysOf(fresh, s));
        QCOMPARE(chart.SeriesValues(s), fresh.SeriesValues(s));
    }
    QCOMPARE(KeysOf(chart, 0).size(), std::size_t{7});
    QCOMPARE(KeysOf(chart, 1).size(), std::size_t{8});
    QCOMPARE(chart.LegendTexts(), fresh.LegendTexts());
}

void FieldSetTest::aPlainDrawingAfterChosenFieldsIsAsBefore() {
    const auto state = MakeState(12, 0);
    FieldChart chart;
    FieldChart plain;
    plain.PlotField(*state, 9, true);
    chart.PlotFields(*state, {9, 8, 12}, true);
    chart.PlotField(*state, 9, true);
    QCOMPARE(chart.SeriesCount(), 1);
    QCOMPARE(chart.LegendTexts(), QStringList{"Battery Volt TX"});
    QVERIFY(!chart.HasRightAxis());
    QCOMPARE(chart.LeftAxisLabel(), QString());
    QCOMPARE(chart.SeriesColor(0), plain.SeriesColor(0));
    QCOMPARE(KeysOf(chart, 0), KeysOf(plain, 0));
    QCOMPARE(PlotOf(chart)->yAxis->range(), PlotOf(plain)->yAxis->range());
    // The same field chosen alone keeps its unit in the legend.
    chart.PlotFields(*state, {9}, true);
    QCOMPARE(chart.LegendTexts(), QStringList{"Battery Volt TX (V)"});
    // The pair is the pair of today.
    chart.PlotFieldPair(*state, 9, 11);
    QCOMPARE(chart.LegendTexts(), (QStringList{"Battery Volt TX", "Battery Volt RX"}));
    QVERIFY(!chart.HasRightAxis());
}

void FieldSetTest::eightFieldsAtMostEachInItsOwnColour() {
    const auto state = MakeState(10, 0);
    FieldChart chart;
    chart.PlotFields(*state, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false);
    QCOMPARE(chart.SeriesCount(), kMaxChartFields);
    QCOMPARE(chart.ChartFieldKeys().back(), std::string("voltage_3v3")); // the ninth left out
    std::set<QRgb> colours;
    for (int s = 0; s < chart.SeriesCount(); ++s) colours.insert(chart.SeriesColor(s).rgb());
    QCOMPARE(colours.size(), std::size_t{kMaxChartFields});
    // None is mistaken for a limit line.
    QVERIFY(!colours.count(kChartLimitRedColor.rgb()) && !colours.count(kChartLimitYellowColor.rgb()));
}

void FieldSetTest::keysAndVisibleTimeRange() {
    const auto state = MakeState(10, 10);
    FieldChart chart;
    QVERIFY(!chart.VisibleTimeRange());
    QVERIFY(chart.ChartFieldKeys().empty());
    QVERIFY(ShowAtWindowSize(chart));
    chart.PlotFields(*state, {9, 8}, false);
    QCOMPARE(chart.ChartFieldKeys(), (std::vector<std::string>{"battery_voltage_tx", "battery_current_tx"}));
    // Record numbers on the axis: no times to give.
    QVERIFY(!chart.VisibleTimeRange());
    // Both kinds: the time axis, whatever the switch; the view holds every record.
    chart.PlotFields(*state, {9, 39}, false);
    auto range = chart.VisibleTimeRange();
    QVERIFY(range);
    QVERIFY(range->first < Seconds(0) && range->second > Seconds(9500));
    PlotOf(chart)->xAxis->setRange(Seconds(3000), Seconds(8250));
    range = chart.VisibleTimeRange();
    QVERIFY(range);
    QCOMPARE(range->first, Seconds(3000));
    QCOMPARE(range->second, Seconds(8250));
    QCOMPARE(chart.ChartFieldKeys(), (std::vector<std::string>{"battery_voltage_tx", "runtime"}));
}

void FieldSetTest::threeFieldsDrawEachSeriesAsOneFieldDoes_data() {
    QTest::addColumn<bool>("timeAxis");
    QTest::newRow("record axis") << false;
    QTest::newRow("time axis") << true;
}

// Each series of a chart of three fields is drawn pixel for pixel as a chart
// of that field alone draws it, spikes within one pixel column included.
void FieldSetTest::threeFieldsDrawEachSeriesAsOneFieldDoes() {
    QFETCH(bool, timeAxis);
    const auto state = MakeSpikyState(60000);
    FieldChart three;
    QVERIFY(ShowAtWindowSize(three));
    three.SetTimeAxis(timeAxis);
    three.PlotFields(*state, kVolts, false);
    QVERIFY(!three.HasRightAxis());
    for (std::size_t s = 0; s < kVolts.size(); ++s) {
        FieldChart one;
        QVERIFY(ShowAtWindowSize(one));
        one.SetTimeAxis(timeAxis);
        one.PlotFields(*state, {kVolts[s]}, false);
        // The same axes, so that the same values land on the same pixels.
        QCOMPARE(PlotOf(one)->axisRect()->rect(), PlotOf(three)->axisRect()->rect());
        QCOMPARE(PlotOf(one)->yAxis->range(), PlotOf(three)->yAxis->range());
        QCOMPARE(PlotOf(one)->xAxis->range(), PlotOf(three)->xAxis->range());
        auto* line = qobject_cast<SampledLine*>(PlotOf(three)->plottable(static_cast<int>(s)));
        QVERIFY(line && line->SamplesColumns());
        const QImage alone = SeriesPixels(one, 0);
        const QImage together = SeriesPixels(three, static_cast<int>(s));
        QCOMPARE(together, alone);
        // Every spike reaches its pixel.
        QCustomPlot* plot = PlotOf(three);
        const QPoint origin = plot->axisRect()->topLeft();
        int spikes = 0;
        const QCPPlottableInterface1D& points = *line->interface1D();
        for (int i = 0; i < points.dataCount(); ++i) {
            const double key = points.dataMainKey(i), value = points.dataMainValue(i);
            if (value != 150.0 && value != -50.0) continue;
            ++spikes;
            const QPointF pixel = line->coordsToPixels(key, value) - origin;
            QVERIFY2(Painted(together, pixel), qPrintable(QString("spike at %1").arg(key)));
        }
        QVERIFY(spikes > 10);
    }
}

// Records appended to a chart of three fields at many rows, each with a
// value beyond all before, show in every series as in a chart drawn anew.
void FieldSetTest::appendedSpikesShowInEverySeries() {
    for (const bool bars : {false, true}) {
        const auto state = MakeSpikyState(5000);
        FieldChart chart;
        QVERIFY(ShowAtWindowSize(chart));
        chart.PlotFields(*state, kVolts, bars);
        const QCPRange before = PlotOf(chart)->yAxis->range();
        for (int n = 0; n < 3; ++n) {
            TelemetryRecord& record = zelvora::testing::AddRecord(*state, FrameKind::Stm, KissTime((5000 + n) * 500));
            for (std::size_t s = 0; s < kVolts.size(); ++s)
                record.values[static_cast<std::size_t>(kVolts[s])] = s == static_cast<std::size_t>(n) ? 400.0 : 50.0;
        }
        chart.PlotAppended(*state);
        QVERIFY(PlotOf(chart)->yAxis->range().upper > 400.0);
        QVERIFY(before.upper < 400.0);
        FieldChart fresh;
        QVERIFY(ShowAtWindowSize(fresh));
        fresh.PlotFields(*state, kVolts, bars);
        QCOMPARE(PlotOf(chart)->yAxis->range(), PlotOf(fresh)->yAxis->range());
        QCOMPARE(PlotOf(chart)->xAxis->range(), PlotOf(fresh)->xAxis->range());
        for (int s = 0; s < static_cast<int>(kVolts.size()); ++s) {
            const QImage seen = SeriesPixels(chart, s);
            QCOMPARE(seen, SeriesPixels(fresh, s));
            // The series' own spike, in the last columns, near the top.
            QCustomPlot* plot = PlotOf(chart);
            const QPointF spike(plot->xAxis->coordToPixel(5001 + s), plot->yAxis->coordToPixel(400.0));
            QVERIFY2(Painted(seen, spike - plot->axisRect()->topLeft(), 3), qPrintable(QString("series %1").arg(s)));
        }
    }
}

QTEST_MAIN(FieldSetTest)
#include "chart_field_set_test.moc"
