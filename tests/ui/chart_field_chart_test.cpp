// The field chart: what one drawing puts into the chart (series, rows,
// values, row labels, category ticks, legend, style, colours), gaps for
// values that are not finite, and views that never outlive a drawing.
#include <QApplication>
#include <QDir>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <qcustomplot.h>

#include "core/field_table.h"
#include "core/telemetry_state.h"
#include "core/time_text.h"
#include "ui/chart/chart_view_rules.h"
#include "ui/chart/field_chart.h"
#include "chart_test_support.h"
#include "ui/chart/value_axis_labels.h"
#include "tests/support/made_records.h"

using namespace zelvora;
using zelvora::testing::PlotOf;
using zelvora::testing::ShowAtWindowSize;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// "dd.mm.yyyy hh:mm:ss.mmm", one second per record from 14:00:00.
std::string KissTime(int second) {
    char text[32];
    std::snprintf(text, sizeof text, "21.07.2020 %02d:%02d:%02d.250", 14 + second / 3600, second / 60 % 60,
                  second % 60);
    return text;
}

// Value of field f in record n: unique per field and record, so a mix-up shows.
double ValueOf(int field, int record) { return field * 1000.0 + record; }

// Changes record n of a kind (its time text, its values) before it is made.
using Shape = std::function<void(FrameKind kind, int n, std::string& rxTime, TelemetryRecord& record)>;

// Adds records to the kind's table up to `count`: record n has the values
// ValueOf (negated for AVR records) and the time KissTime(n) (5000 + n for
// AVR records), unless `shape` changes them.
void AddRows(TelemetryState& state, FrameKind kind, int count, const Shape& shape = {}) {
    for (int n = state.Count(kind) + 1; n <= count; ++n) {
        TelemetryRecord made;
        for (int f = 0; f < kFieldCount; ++f) made.values[f] = (kind == FrameKind::Stm ? 1 : -1) * ValueOf(f, n);
        std::string rxTime = KissTime(kind == FrameKind::Stm ? n : 5000 + n);
        if (shape) shape(kind, n, rxTime, made);
        TelemetryRecord& record = zelvora::testing::AddRecord(state, kind, rxTime);
        record.values = made.values;
    }
}

std::unique_ptr<TelemetryState> MakeState(int stmCount, int avrCount, const Shape& shape = {}) {
    auto state = std::make_unique<TelemetryState>();
    state->SetMaxRecords(0);
    AddRows(*state, FrameKind::Stm, stmCount, shape);
    AddRows(*state, FrameKind::Avr, avrCount, shape);
    return state;
}

QString Caption(int field) {
    const auto caption = kFields[static_cast<std::size_t>(field)].caption;
    return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
}

QString RowLabel(const std::string& rxTime) { return QString::fromStdString(RowLabelOf(rxTime)); }

QMap<double, QString> CategoryTicks(const FieldChart& chart) {
    auto ticker = qSharedPointerCast<QCPAxisTickerText>(PlotOf(chart)->xAxis->ticker());
    return ticker ? ticker->ticks() : QMap<double, QString>{};
}

// Every row's value, gaps (values not finite) as NaN.
QVector<double> PlottedValues(const FieldChart& chart, int series) {
    QVector<double> values;
    auto* plottable = PlotOf(chart)->plottable(series);
    for (int i = 0; i < plottable->interface1D()->dataCount(); ++i) values.append(plottable->interface1D()->dataMainValue(i));
    return values;
}

} // namespace

class FieldChartTest : public QObject {
    Q_OBJECT

private slots:
    void timeAxisPlacesRecordsAtTheirTimes();
    void timeAxisLineBreaksAtLongSilences_data();
    void timeAxisLineBreaksAtLongSilences();
    void timeAxisShowsFirstAndLastBarWhole_data();
    void appendedRecordsDrawAsAWholeDrawing_data();
    void appendedRecordsDrawAsAWholeDrawing();
    void timeAxisShowsFirstAndLastBarWhole();
    void aWideLabelOutOfViewStillTurnsTheLabels_data();
    void aWideLabelOutOfViewStillTurnsTheLabels();
    void singleFieldTakesItsTable_data();
    void singleFieldTakesItsTable();
    void avrFieldAfterStmOnlyLoadHasNoRows();
    void rowLabelsAreTheTimeOfDay_data();
    void rowLabelsAreTheTimeOfDay();
    void categoryTicks_data();
    void categoryTicks();
    void labelStepRoundsHalfToEven_data();
    void labelStepRoundsHalfToEven();
    void pairShowsBothFieldsLowerFirst_data();
    void pairShowsBothFieldsLowerFirst();
    void pairKeepsTheLineStyle();
    void styleSwitchRedrawsTheSingleField();
    void valueSpansCountWhatTheyShould();
    void nonFiniteValuesAreGapsAndDoNotStretchTheAxis_data();
    void nonFiniteValuesAreGapsAndDoNotStretchTheAxis();
    void emptyTableGivesEmptyAxes();
    void emptyTimeAxisShowsNoTicks_data();
    void emptyTimeAxisShowsNoTicks();
    void zoomAndPanStayInsideTheRows();
    void wheelZoomsAndDragPansTheRowsOnly();
    void doubleClickAndNewDrawingRestoreTheFullView();
    void hoveringABarShowsRecordTimeAndValue();
    void toolTipGivesDateTimeAndUnit_data();
    void toolTipGivesDateTimeAndUnit();
    void crowdedLabelsAreTurned();
    void turnedLabelsStandApart_data();
    void turnedLabelsStandApart();
    void labelsStandApartAtEveryRowCount();
    void emptyChartHasAxesOfTheFullWidth();
    void valueAxisLabels_data();
    void valueAxisLabels();
    void valueAxisLooksTheSameInEveryLocale();
    void savesPicturesOfThousandRecords();
};

void FieldChartTest::singleFieldTakesItsTable_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("bars");
    QTest::addColumn<int>("stmCount");
    QTest::addColumn<int>("avrCount");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("sign"); // avr test values are negated

    QTest::newRow("field 0 (ID), bars") << 0 << true << 12 << 5 << 12 << 1.0;
    QTest::newRow("field 30, last of the STM32 frame, line") << 30 << false << 12 << 5 << 12 << 1.0;
    QTest::newRow("field 31, first of the AVR frame, bars") << 31 << true << 12 << 5 << 5 << -1.0;
    QTest::newRow("field 44, line") << 44 << false << 3 << 1000 << 1000 << -1.0;
}

void FieldChartTest::singleFieldTakesItsTable() {
    QFETCH(int, field);
    QFETCH(bool, bars);
    QFETCH(int, stmCount);
    QFETCH(int, avrCount);
    QFETCH(int, rows);
    QFETCH(double, sign);

    const auto state = MakeState(stmCount, avrCount);
    FieldChart chart;
    chart.PlotField(*state, field, bars);

    QCOMPARE(chart.SeriesCount(), 1);
    QCOMPARE(chart.RowCount(), rows);
    QCOMPARE(chart.BarStyle(), bars);
    QCOMPARE(chart.LegendTexts(), QStringList{Caption(field)});

    std::vector<double> expected;
    QStringList labels;
    const FrameKind kind = sign > 0 ? FrameKind::Stm : FrameKind::Avr;
    for (int n = 1; n <= rows; ++n) {
        expected.push_back(sign * ValueOf(field, n));
        labels.append(RowLabel(state->Record(kind, n).rxTime));
    }
    QCOMPARE(chart.SeriesValues(0), expected);
    QCOMPARE(chart.RowLabels(), labels);
    QCOMPARE(PlottedValues(chart, 0), QVector<double>(expected.begin(), expected.end()));

    auto* plottable = PlotOf(chart)->plottable(0);
    if (bars) {
        QVERIFY(qobject_cast<QCPBars*>(plottable));
        QCOMPARE(chart.SeriesPenWidth(0), 1.0);
    } else {
        QVERIFY(qobject_cast<QCPGraph*>(plottable));
        QVERIFY2(chart.SeriesPenWidth(0) >= 3.0, "the line style draws a heavy line");
    }
    // Every row is a category at its own number.
    QCOMPARE(plottable->interface1D()->dataMainKey(0), 1.0);
    QCOMPARE(plottable->interface1D()->dataMainKey(rows - 1), double(rows));
}

void FieldChartTest::avrFieldAfterStmOnlyLoadHasNoRows() {
    const auto state = MakeState(250, 0);
    FieldChart chart;
    chart.PlotField(*state, 33, true);
    QCOMPARE(chart.RowCount(), 0);
    QCOMPARE(chart.SeriesCount(), 1);
    QCOMPARE(chart.LegendTexts(), QStringList{Caption(33)});
    QCOMPARE(PlotOf(chart)->plottable(0)->interface1D()->dataCount(), 0);
}

void FieldChartTest::rowLabelsAreTheTimeOfDay_data() {
    QTest::addColumn<QString>("rxTime");
    QTest::addColumn<QString>("label");
    QTest::newRow("KISS time stamp") << "21.07.2020 14:03:59.250" << "14:03:59";
    QTest::newRow("SatNOGS time") << "2020-07-21 14:03:59" << "14:03:59";
    QTest::newRow("before the first time stamp") << "00.00.0000 00:00:00.000" << "00:00:00";
    QTest::newRow("short text gives what there is") << "21.07.2020 14:0" << "14:0";
    QTest::newRow("eleven characters give nothing") << "21.07.2020 " << "";
    QTest::newRow("empty") << "" << "";
}

void FieldChartTest::rowLabelsAreTheTimeOfDay() {
    QFETCH(QString, rxTime);
    QFETCH(QString, label);
    auto state = MakeState(2, 0, [&](FrameKind, int n, std::string& time, TelemetryRecord&) {
        if (n == 2) time = rxTime.toStdString();
    });
    FieldChart chart;
    chart.PlotField(*state, 1, true);
    QCOMPARE(chart.RowLabels().value(1), label);
    QCOMPARE(CategoryTicks(chart).value(2.0), label);
}

void FieldChartTest::categoryTicks_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("step");
    QTest::newRow("40 rows: a label at every row") << 40 << 0;
    QTest::newRow("41 rows: every row") << 41 << 1;
    QTest::newRow("60 rows: every second row") << 60 << 2;
    QTest::newRow("100 rows: 2.5 rounds to 2") << 100 << 2;
    QTest::newRow("101 rows: every third row") << 101 << 3;
    QTest::newRow("140 rows: 3.5 rounds to 4") << 140 << 4;
    QTest::newRow("1000 rows: every 25th row") << 1000 << 25;
    QTest::newRow("1 row") << 1 << 0;
}

void FieldChartTest::categoryTicks() {
    QFETCH(int, rows);
    QFETCH(int, step);
    const auto state = MakeState(rows, 0);
    FieldChart chart;
    chart.resize(673, 273);
    chart.PlotField(*state, 9, true);

    QCOMPARE(chart.LabelStep(), step);
    QMap<double, QString> expected;
    for (int row = 1; row <= rows; row += std::max(step, 1)) expected.insert(row, RowLabel(state->Record(FrameKind::Stm, row).rxTime));
    QCOMPARE(CategoryTicks(chart), expected);
}

void FieldChartTest::labelStepRoundsHalfToEven_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("step");
    const QList<QPair<int, int>> cases{{0, 0},  {40, 0},  {41, 1},  {59, 1},   {60, 2},   {61, 2},  {99, 2},
                                       {100, 2}, {101, 3}, {140, 4}, {180, 4},  {220, 6},  {999, 25}, {1000, 25}};
    for (const auto& [rows, step] : cases) QTest::addRow("%d rows", rows) << rows << step;
}

void FieldChartTest::labelStepRoundsHalfToEven() {
    QFETCH(int, rows);
    QFETCH(int, step);
    QCOMPARE(LabelStepForRows(rows), step);
}

void FieldChartTest::pairShowsBothFieldsLowerFirst_data() {
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("first");
    QTest::newRow("12 clicked") << 12 << 13 << 12;
    QTest::newRow("13 clicked, passed higher first") << 13 << 12 << 12;
    QTest::newRow("8 and 10") << 8 << 10 << 8;
    QTest::newRow("25 and 26") << 25 << 26 << 25;
}

void FieldChartTest::pairShowsBothFieldsLowerFirst() {
    QFETCH(int, clicked);
    QFETCH(int, other);
    QFETCH(int, first);
    const int second = first == clicked ? other : clicked;
    const auto state = MakeState(70, 900); // a pair always takes the STM32 table
    FieldChart chart;
    chart.PlotField(*state, 1, true);
    chart.PlotFieldPair(*state, clicked, other);

    QCOMPARE(chart.SeriesCount(), 2);
    QCOMPARE(chart.RowCount(), 70);
    QCOMPARE(chart.LabelStep(), 2);
    QCOMPARE(chart.LegendTexts(), (QStringList{Caption(first), Caption(second)}));
    QCOMPARE(chart.SeriesValues(0).at(69), ValueOf(first, 70));
    QCOMPARE(chart.SeriesValues(1).at(0), ValueOf(second, 1));
    QCOMPARE(chart.SeriesColor(0), QColor(70, 130, 180));
    QCOMPARE(chart.SeriesColor(1), QColor(176, 48, 96));
    QVERIFY(qobject_cast<QCPBars*>(PlotOf(chart)->plottable(0)));
    QVERIFY(qobject_cast<QCPBars*>(PlotOf(chart)->plottable(1)));
    QCOMPARE(chart.SeriesPenWidth(0), 1.0);
    QCOMPARE(chart.SeriesPenWidth(1), 1.0);
    QVERIFY(chart.BarStyle());

    // Side by side in their row, and redrawing the pair does not pile up groups.
    auto* bars = qobject_cast<QCPBars*>(PlotOf(chart)->plottable(0));
    QVERIFY(bars->barsGroup());
    QCOMPARE(bars->barsGroup(), qobject_cast<QCPBars*>(PlotOf(chart)->plottable(1))->barsGroup());
    for (int i = 0; i < 5; ++i) chart.PlotFieldPair(*state, clicked, other);
    QCOMPARE(PlotOf(chart)->findChildren<QCPBarsGroup*>().size(), 1);
}

void FieldChartTest::pairKeepsTheLineStyle() {
    const auto state = MakeState(30, 0);
    FieldChart chart;
    chart.PlotField(*state, 4, false);
    chart.PlotFieldPair(*state, 9, 11);

    QVERIFY(!chart.BarStyle());
    QCOMPARE(chart.LegendTexts(), (QStringList{Caption(9), Caption(11)}));
    for (int series = 0; series < 2; ++series) {
        QVERIFY(qobject_cast<QCPGraph*>(PlotOf(chart)->plottable(series)));
        QVERIFY2(chart.SeriesPenWidth(series) >= 3.0, "both lines of a pair are heavy");
    }
    QCOMPARE(chart.SeriesColor(0), QColor(70, 130, 180));
    QCOMPARE(chart.SeriesColor(1), QColor(176, 48, 96));
}

void FieldChartTest::styleSwitchRedrawsTheSingleField() {
    const auto state = MakeState(30, 0);
    FieldChart chart;
    chart.PlotField(*state, 12, true);
    chart.PlotFieldPair(*state, 12, 13);

    // The switch only sets the style; the caller then draws the field selected last.
    chart.SetBarStyle(false);
    QCOMPARE(chart.SeriesCount(), 2);
    chart.PlotField(*state, 12, chart.BarStyle());
    QCOMPARE(chart.SeriesCount(), 1);
    QCOMPARE(chart.LegendTexts(), QStringList{Caption(12)});
    QVERIFY(qobject_cast<QCPGraph*>(PlotOf(chart)->plottable(0)));

    chart.SetBarStyle(true);
    chart.PlotField(*state, 12, chart.BarStyle());
    QVERIFY(qobject_cast<QCPBars*>(PlotOf(chart)->plottable(0)));
    QCOMPARE(chart.SeriesPenWidth(0), 1.0);
}

void FieldChartTest::nonFiniteValuesAreGapsAndDoNotStretchTheAxis_data() {
    QTest::addColumn<bool>("bars");
    QTest::newRow("bars") << true;
    QTest::newRow("line") << false;
}

// The extents the value axis and the pixel columns are read from are taken
// two values at a time in four running extents. Whatever the count and
// wherever a gap, an infinity or an extreme lies (in the body or the
// leftover values), they equal a plain look at each value; and the blocks
// of a series read through an order of rows give the extents of a plain look.
void FieldChartTest::valueSpansCountWhatTheyShould() {
    const double largest = std::numeric_limits<double>::max();
    const std::vector<double> odd = {kNaN, kInf, -kInf, largest, -largest, -0.0, 4.9e-324, -7.5};
    const auto plain = [](const std::vector<double>& values, std::size_t first, std::size_t last, bool finiteOnly) {
        ValueSpan span;
        for (std::size_t i = first; i < last; ++i) {
            const double value = values[i];
            if (std::isnan(value) || (finiteOnly && std::isinf(value))) continue;
            span.low = std::min(span.low, value);
            span.high = std::max(span.high, value);
        }
        return span;
    };
    const auto same = [](ValueSpan a, ValueSpan b) { return (a.Empty() && b.Empty()) || (a.low == b.low && a.high == b.high); };
    for (std::size_t count = 0; count <= 19; ++count) {
        for (std::size_t at = 0; at < std::max<std::size_t>(count, 1); ++at) {
            for (const double special : odd) {
                std::vector<double> values(count);
                for (std::size_t i = 0; i < count; ++i) values[i] = std::sin(static_cast<double>(i) * 1.7) * 3.0;
                if (at < count) values[at] = special;
                const QString where = QStringLiteral("%1 values, %2 at %3").arg(count).arg(special).arg(at);
                QVERIFY2(same(SpanOf<true>(values.data(), count), plain(values, 0, count, true)), qPrintable(where));
                QVERIFY2(same(SpanOf<false>(values.data(), count), plain(values, 0, count, false)), qPrintable(where));
            }
        }
    }

    // A series of 1000 values with gaps, in row order and through a reversed order.
    std::vector<double> rows(1000);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i % 97 == 5 ? kNaN : i % 89 == 3 ? kInf : std::cos(i * 0.37) * i;
    std::vector<int> reversed(rows.size());
    std::vector<double> reversedRows(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        reversed[i] = static_cast<int>(rows.size() - i);
        reversedRows[i] = rows[rows.size() - 1 - i];
    }
    for (const bool finiteOnly : {true, false}) {
        BlockExtents inOrder(finiteOnly), throughOrder(finiteOnly);
        inOrder.Update({rows.data(), nullptr, rows.size()});
        throughOrder.Update({rows.data(), reversed.data(), rows.size()});
        for (const auto& [first, last] : std::vector<std::pair<std::size_t, std::size_t>>{
                 {0, 1000}, {0, 0}, {3, 4}, {31, 33}, {32, 64}, {7, 999}, {500, 531}, {64, 1000}, {999, 1000}}) {
            const QString where = QStringLiteral("%1 to %2").arg(first).arg(last);
            QVERIFY2(same(inOrder.Range({rows.data(), nullptr, rows.size()}, first, last), plain(rows, first, last, finiteOnly)),
                     qPrintable(where));
            QVERIFY2(same(throughOrder.Range({rows.data(), reversed.data(), rows.size()}, first, last),
                          plain(reversedRows, first, last, finiteOnly)),
                     qPrintable(where));
        }
    }
}

void FieldChartTest::nonFiniteValuesAreGapsAndDoNotStretchTheAxis() {
    QFETCH(bool, bars);
    const std::vector<double> values{2.0, kNaN, 5.0, kInf, -kInf, 3.0};
    auto state = MakeState(0, 6, [&](FrameKind, int n, std::string&, TelemetryRecord& record) {
        record.values[34] = values[n - 1];
    });
    FieldChart chart;
    chart.PlotField(*state, 34, bars);

    const auto held = chart.SeriesValues(0);
    QCOMPARE(held.size(), values.size());
    QVERIFY(std::isnan(held[1]));
    QCOMPARE(held[3], kInf);
    QCOMPARE(held[4], -kInf);

    const QCPRange range = PlotOf(chart)->yAxis->range();
    QVERIFY(std::isfinite(range.lower) && std::isfinite(range.upper));
    QVERIFY(range.lower <= (bars ? 0.0 : 2.0));
    QVERIFY(range.upper >= 5.0);
    QVERIFY2(range.upper < 10.0 && range.lower > -5.0, "the axis spans the finite values only");

    const QVector<double> plotted = PlottedValues(chart, 0);
    QCOMPARE(plotted.size(), 6);
    for (int row : {1, 3, 4}) QVERIFY2(std::isnan(plotted[row]), "a gap");
    // Drawing copes with gaps, and a value between a gap and the end still shows.
    chart.resize(400, 200);
    PlotOf(chart)->replot();
    const QImage picture = chart.grab().toImage();
    QVERIFY(!picture.isNull());
    if (bars) {
        // No bar for a gap: the plot's background where a bar of 1 would reach.
        const double base = PlotOf(chart)->yAxis->coordToPixel(1.0);
        for (const double row : {2.0, 4.0, 5.0})
            QCOMPARE(picture.pixelColor(qRound(PlotOf(chart)->xAxis->coordToPixel(row)), qRound(base)), QColor(Qt::white));
        QVERIFY(picture.pixelColor(qRound(PlotOf(chart)->xAxis->coordToPixel(1.0)), qRound(base)) != QColor(Qt::white));
    } else {
        const QPoint lonePoint(qRound(PlotOf(chart)->xAxis->coordToPixel(6.0)), qRound(PlotOf(chart)->yAxis->coordToPixel(3.0)));
        QCOMPARE(picture.pixelColor(lonePoint), chart.SeriesColor(0));
    }
}

void FieldChartTest::emptyTableGivesEmptyAxes() {
    const auto state = MakeState(0, 0);
    FieldChart chart;
    chart.PlotField(*state, 5, false);
    QCOMPARE(chart.RowCount(), 0);
    QCOMPARE(chart.RowLabels(), QStringList{});
    QVERIFY(CategoryTicks(chart).isEmpty());
    QCOMPARE(chart.SeriesValues(0), std::vector<double>{});
    QCOMPARE(chart.LabelStep(), 0);
    const QCPRange range = PlotOf(chart)->yAxis->range();
    QVERIFY(std::isfinite(range.lower) && std::isfinite(range.upper) && range.lower < range.upper);

    chart.PlotFieldPair(*state, 8, 10);
    QCOMPARE(chart.SeriesCount(), 2);
    QCOMPARE(chart.RowCount(), 0);
    chart.resize(400, 200);
    QVERIFY(!chart.grab().isNull());
}

void FieldChartTest::emptyTimeAxisShowsNoTicks_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("readableTimes");
    QTest::newRow("before any drawing") << -1 << true;
    QTest::newRow("empty table") << 0 << true;
    QTest::newRow("no readable time") << 5 << false;
}

// Without a time to place, the time axis would count from 01.01.1970: the
// strip below the axis stays blank until a record with a time is drawn.
void FieldChartTest::emptyTimeAxisShowsNoTicks() {
    QFETCH(int, rows);
    QFETCH(bool, readableTimes);
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.SetTimeAxis(true);
    QCustomPlot* plot = PlotOf(chart);
    const auto inkBelowAxis = [&] {
        plot->replot();
        const QImage image = plot->grab().toImage();
        // Between the axis and the legend below it: where the tick labels stand.
        const QRect axis = plot->axisRect()->rect();
        int ink = 0;
        for (int y = axis.bottom() + 2; y <= plot->axisRect()->outerRect().bottom(); ++y)
            for (int x = axis.left(); x <= axis.right(); ++x) ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    const auto state = MakeState(std::max(rows, 0), 0, [&](FrameKind, int, std::string& time, TelemetryRecord&) {
        if (!readableTimes) time = "no time here";
    });
    if (rows >= 0) chart.PlotField(*state, 6, true);
    QCOMPARE(inkBelowAxis(), 0);
    for (const QString& label : plot->xAxis->tickVectorLabels()) QVERIFY2(!label.contains("1970"), qPrintable(label));

    const auto timed = MakeState(5, 0);
    chart.PlotField(*timed, 6, true);
    QVERIFY(inkBelowAxis() > 0);
    QVERIFY(plot->xAxis->tickVectorLabels().join(' ').contains("21.07.2020"));
}

void FieldChartTest::zoomAndPanStayInsideTheRows() {
    const auto state = MakeState(1000, 0);
    FieldChart chart;
    chart.resize(673, 273);
    chart.PlotField(*state, 9, true);
    QCPAxis* rows = PlotOf(chart)->xAxis;

    rows->setRange(-300, 5000);
    QCOMPARE(rows->range().lower, 0.5);
    QCOMPARE(rows->range().upper, 1000.5);

    rows->setRange(990, 1010); // pushed past the last row
    QCOMPARE(rows->range().upper, 1000.5);
    QCOMPARE(rows->range().size(), 20.0);

    // Zoomed to 20 rows the labels are at every row again; the drawing keeps its step.
    QCOMPARE(CategoryTicks(chart).size(), 20);
    QCOMPARE(CategoryTicks(chart).firstKey(), 981.0);
    QCOMPARE(chart.LabelStep(), 25);

    // The value axis does not move with the rows.
    const QCPRange values = PlotOf(chart)->yAxis->range();
    rows->setRange(100, 200);
    QCOMPARE(PlotOf(chart)->yAxis->range(), values);
}

void FieldChartTest::wheelZoomsAndDragPansTheRowsOnly() {
    const auto state = MakeState(1000, 0);
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.PlotField(*state, 9, true);
    PlotOf(chart)->replot();
    QCPAxis* rows = PlotOf(chart)->xAxis;
    const QCPRange values = PlotOf(chart)->yAxis->range();

    // Wheel forward over the middle of the rows: fewer rows in view, around the pointer.
    const QPoint middle = PlotOf(chart)->axisRect()->rect().center();
    const double rowUnderPointer = rows->pixelToCoord(middle.x());
    for (int notch = 0; notch < 10; ++notch) {
        QWheelEvent wheel(middle, PlotOf(chart)->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(PlotOf(chart), &wheel);
    }
    QVERIFY2(rows->range().size() < 500.0, qPrintable(QString::number(rows->range().size())));
    QVERIFY(rows->range().contains(rowUnderPointer));
    QCOMPARE(PlotOf(chart)->yAxis->range(), values);
    QVERIFY(CategoryTicks(chart).size() > 1);

    // Dragging to the left brings later rows into view; the value axis stays.
    PlotOf(chart)->replot();
    const QCPRange zoomed = rows->range();
    QTest::mousePress(PlotOf(chart), Qt::LeftButton, Qt::NoModifier, middle);
    QMouseEvent move(QEvent::MouseMove, middle - QPoint(200, 40), PlotOf(chart)->mapToGlobal(middle - QPoint(200, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(PlotOf(chart), &move);
    QTest::mouseRelease(PlotOf(chart), Qt::LeftButton, Qt::NoModifier, middle - QPoint(200, 40));
    QVERIFY2(rows->range().lower > zoomed.lower, qPrintable(QString::number(rows->range().lower)));
    QCOMPARE(rows->range().size(), zoomed.size());
    QCOMPARE(PlotOf(chart)->yAxis->range(), values);
}

void FieldChartTest::doubleClickAndNewDrawingRestoreTheFullView() {
    const auto state = MakeState(500, 0);
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.PlotField(*state, 9, true);
    QCPAxis* rows = PlotOf(chart)->xAxis;

    rows->setRange(100, 140);
    chart.PlotField(*state, 9, true);
    QCOMPARE(rows->range(), QCPRange(0.5, 500.5));
    QCOMPARE(CategoryTicks(chart).size(), 42); // 500 rows, every 12th: 1, 13, ..., 493

    rows->setRange(100, 140);
    chart.PlotFieldPair(*state, 8, 10);
    QCOMPARE(rows->range(), QCPRange(0.5, 500.5));

    rows->setRange(100, 140);
    const QPoint inside = PlotOf(chart)->axisRect()->rect().center();
    QTest::mouseDClick(PlotOf(chart), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(rows->range(), QCPRange(0.5, 500.5));
    QCOMPARE(CategoryTicks(chart).size(), 42);
}

void FieldChartTest::hoveringABarShowsRecordTimeAndValue() {
    auto state = MakeState(10, 0, [](FrameKind, int n, std::string&, TelemetryRecord& record) {
        record.values[6] = n == 7 ? 123.5 : 100.0;
    });
    FieldChart chart;
    chart.setToolTip(QStringLiteral("graphical value")); // the window's tool tip for the chart as a whole
    QVERIFY(ShowAtWindowSize(chart));
    chart.PlotField(*state, 6, true);
    PlotOf(chart)->replot();

    const auto hoverAt = [&](double row, double value) {
        const QPoint at(qRound(PlotOf(chart)->xAxis->coordToPixel(row)), qRound(PlotOf(chart)->yAxis->coordToPixel(value)));
        QHelpEvent help(QEvent::ToolTip, at, PlotOf(chart)->mapToGlobal(at));
        QApplication::sendEvent(PlotOf(chart), &help);
    };
    hoverAt(7.0, 50.0);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Record 7\n21.07.2020 14:00:07.250\n%1: 123.5 mA").arg(Caption(6)));

    // Above a bar there is no point: the chart's own tool tip shows.
    hoverAt(3.0, 115.0);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("graphical value"));

    // A line's point, in a pair: the tip names the series under the pointer.
    chart.PlotField(*state, 6, false);
    chart.PlotFieldPair(*state, 8, 10);
    PlotOf(chart)->replot();
    hoverAt(4.0, ValueOf(10, 4));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Record 4\n21.07.2020 14:00:04.250\n%1: %2 mA")
                                       .arg(Caption(10))
                                       .arg(ValueOf(10, 4)));
}

void FieldChartTest::toolTipGivesDateTimeAndUnit_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("timeAxis");
    QTest::addColumn<QString>("tip");
    QTest::newRow("current, record axis") << 6 << false
                                          << "Record 3\n21.07.2020 14:00:03.250\n3v3 Current: 6003 mA";
    QTest::newRow("voltage, time axis") << 9 << true
                                        << "Record 3\n21.07.2020 14:00:03.250\nBattery Volt TX: 9003 V";
    QTest::newRow("no unit: the value alone") << 1 << false << "Record 3\n21.07.2020 14:00:03.250\nConfig: 1003";
    QTest::newRow("AVR field with the micro sign")
        << 34 << false << QString::fromLatin1("Record 3\n21.07.2020 15:23:23.250\nCTCSS Detection: -34003 \xB5T");
}

void FieldChartTest::toolTipGivesDateTimeAndUnit() {
    QFETCH(int, field);
    QFETCH(bool, timeAxis);
    QFETCH(QString, tip);
    const auto state = MakeState(5, 5);
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.SetTimeAxis(timeAxis);
    chart.PlotField(*state, field, false);
    QCustomPlot* plot = PlotOf(chart);
    plot->replot();
    const TelemetryRecord& record = state->Record(kFields[static_cast<std::size_t>(field)].source, 3);
    const double key = timeAxis ? *EpochSecondsOfTimeText(record.rxTime) : 3.0;
    const QPoint at(qRound(plot->xAxis->coordToPixel(key)), qRound(plot->yAxis->coordToPixel(record.values[field])));
    QHelpEvent help(QEvent::ToolTip, at, plot->mapToGlobal(at));
    QApplication::sendEvent(plot, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
}

void FieldChartTest::crowdedLabelsAreTurned() {
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));

    chart.PlotField(*MakeState(8, 0), 1, true);
    PlotOf(chart)->replot();
    QCOMPARE(PlotOf(chart)->xAxis->tickLabelRotation(), 0.0);

    chart.PlotField(*MakeState(40, 0), 1, true);
    PlotOf(chart)->replot();
    QCOMPARE(PlotOf(chart)->xAxis->tickLabelRotation(), 90.0);
}

namespace {

// Where the value of row `key` lands in a picture of the whole chart.
QPoint PixelOf(const FieldChart& chart, double key, double value) {
    const QCustomPlot* plot = PlotOf(chart);
    const QPoint inPlot(qRound(plot->xAxis->coordToPixel(key)), qRound(plot->yAxis->coordToPixel(value)));
    return plot->mapTo(&chart, inPlot);
}

// Pixels of exactly `color` within `radius` of `centre`.
int PixelsOfColor(const QImage& image, QPoint centre, int radius, QColor color) {
    int found = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x)
            if (image.valid(x, y) && image.pixelColor(x, y) == color) ++found;
    return found;
}

// The same colour but for the rounding of antialiased sub-pixel bars.
bool Near(QColor seen, QColor expected) {
    return std::abs(seen.red() - expected.red()) <= 4 && std::abs(seen.green() - expected.green()) <= 4 &&
           std::abs(seen.blue() - expected.blue()) <= 4;
}

// Pixels darker than any series colour in `area`: text.
int TextPixels(const QImage& image, QRect area) {
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 60) ++found;
    return found;
}

// The legend entry of each series shows its caption and its colour.
void CheckLegend(const QImage& image, const FieldChart& chart) {
    const QCPLegend* legend = PlotOf(chart)->legend;
    QCOMPARE(legend->itemCount(), chart.SeriesCount());
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const QRect item(PlotOf(chart)->mapTo(&chart, legend->item(s)->outerRect().topLeft()),
                         legend->item(s)->outerRect().size());
        QVERIFY2(TextPixels(image, item) > 30, qPrintable(QStringLiteral("legend text of series %1").arg(s)));
        QVERIFY2(PixelsOfColor(image, item.center(), item.width(), chart.SeriesColor(s)) > 10,
                 qPrintable(QStringLiteral("legend colour of series %1").arg(s)));
    }
}

// Saves the chart as a person would look at it, and reads the file back.
QImage SaveAndRead(FieldChart& chart, const QString& name) {
    const QString path = QDir(QStringLiteral(ZELVORA_CHART_PICTURE_DIR)).filePath(name);
    if (!chart.grab().save(path)) return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Empty when neighbouring row labels, as the rectangles they are drawn in
// turned about their tick, stand apart; otherwise where they do not.
// Upright labels need their half widths between the ticks, turned ones their
// line height across the turn.
QString LabelsOverlap(const FieldChart& chart) {
    QCPAxis* axis = PlotOf(chart)->xAxis;
    const QFontMetrics metrics(axis->tickLabelFont());
    const double turn = qDegreesToRadians(axis->tickLabelRotation());
    const QMap<double, QString> ticks = CategoryTicks(chart);
    if (ticks.isEmpty()) return "no labels";
    double previousX = 0;
    QString previous;
    for (auto it = ticks.cbegin(); it != ticks.cend(); ++it) {
        const double x = axis->coordToPixel(it.key());
        if (!previous.isNull()) {
            const double apart = x - previousX;
            const double needed = turn == 0.0
                ? (metrics.horizontalAdvance(previous) + metrics.horizontalAdvance(it.value())) / 2.0
                : metrics.height() / std::sin(turn);
            if (apart < needed) return QString("%1 px apart, %2 needed at %3").arg(apart).arg(needed).arg(it.value());
        }
        previousX = x;
        previous = it.value();
    }
    return {};
}

} // namespace

void FieldChartTest::turnedLabelsStandApart_data() {
    QTest::addColumn<int>("rows");
    // The label step rule gives the most labels just below each rounding
    // boundary (59 rows: 59 labels; 99 rows: 50).
    for (int rows : {1, 8, 40, 41, 59, 60, 99, 100, 101, 139, 140, 500, 999, 1000})
        QTest::addRow("%d rows", rows) << rows;
}

void FieldChartTest::turnedLabelsStandApart() {
    QFETCH(int, rows);
    FieldChart chart;
    chart.resize(673, 273); // the chart's place in the window
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.PlotField(*MakeState(rows, 0), 1, true);
    PlotOf(chart)->replot();

    const QString overlap = LabelsOverlap(chart);
    QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    // Still a text to read, and whole within the chart.
    QCPAxis* axis = PlotOf(chart)->xAxis;
    const QFontMetrics metrics(axis->tickLabelFont());
    const double turn = qDegreesToRadians(axis->tickLabelRotation());
    QVERIFY(QFontInfo(axis->tickLabelFont()).pixelSize() >= 7);
    const int labelDepth = turn == 0.0 ? metrics.height() : metrics.horizontalAdvance("00:00:00");
    QVERIFY(PlotOf(chart)->axisRect()->bottom() + labelDepth < chart.height());
}

void FieldChartTest::labelsStandApartAtEveryRowCount() {
    const auto state = MakeState(0, 0);
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    for (int rows = 1; rows <= 1000; ++rows) {
        AddRows(*state, FrameKind::Stm, rows);
        chart.PlotField(*state, 1, true);
        PlotOf(chart)->replot();
        const QString overlap = LabelsOverlap(chart);
        QVERIFY2(overlap.isEmpty(), qPrintable(QString("%1 rows: %2").arg(rows).arg(overlap)));
    }
}

void FieldChartTest::emptyChartHasAxesOfTheFullWidth() {
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    PlotOf(chart)->replot();
    // Before any drawing the axes span the chart but for the value labels' margin.
    QVERIFY2(PlotOf(chart)->axisRect()->width() > chart.width() * 8 / 10,
             qPrintable(QString::number(PlotOf(chart)->axisRect()->width())));
    chart.PlotField(*MakeState(3, 0), 1, true);
    QCOMPARE(chart.LegendTexts(), QStringList{"Config"});
}

void FieldChartTest::valueAxisLabels_data() {
    QTest::addColumn<double>("tick");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("powerForm");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero") << 0.0 << 0.5 << false << "." << "0";
    QTest::newRow("zero by rounding") << 1e-17 << 0.1 << false << "." << "0";
    QTest::newRow("whole steps") << 250.0 << 50.0 << false << "." << "250";
    QTest::newRow("quarter steps") << 2.5 << 0.25 << false << "." << "2.50";
    QTest::newRow("comma") << -0.4 << 0.2 << false << "," << "-0,4";
    QTest::newRow("seven digits plain") << 5000000.0 << 1000000.0 << false << "." << "5000000";
    QTest::newRow("power form") << 5000000.0 << 2500000.0 << true << "." << QString::fromUtf8("5·10⁶");
    QTest::newRow("power mantissa") << 12500000.0 << 2500000.0 << true << "," << QString::fromUtf8("1,25·10⁷");
    QTest::newRow("negative power") << -4e9 << 1e9 << true << "." << QString::fromUtf8("-4·10⁹");
    QTest::newRow("small values") << 0.00025 << 0.00005 << true << "." << QString::fromUtf8("2.5·10⁻⁴");
    QTest::newRow("largest real") << 3e38 << 1e38 << true << "." << QString::fromUtf8("3·10³⁸");
}

void FieldChartTest::valueAxisLabels() {
    QFETCH(double, tick);
    QFETCH(double, step);
    QFETCH(bool, powerForm);
    QFETCH(QString, point);
    QFETCH(QString, label);
    QCOMPARE(ValueAxisLabel(tick, step, powerForm, point.front()), label);
}

void FieldChartTest::valueAxisLooksTheSameInEveryLocale() {
    // Runtime over a long pass: values up to fifteen million.
    auto state = MakeState(50, 50, [](FrameKind kind, int n, std::string&, TelemetryRecord& record) {
        if (kind == FrameKind::Avr) record.values[39] = 5012000.0 + 200000.0 * n;
    });
    QStringList labelsPerLocale;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        FieldChart chart;
        PlotOf(chart)->setLocale(locale);
        chart.resize(673, 273);
        chart.PlotField(*state, 39, true);
        QCPAxis* axis = PlotOf(chart)->yAxis;
        QVector<double> ticks;
        QVector<QString> labels;
        axis->ticker()->generate(axis->range(), locale, QLatin1Char('g'), 6, ticks, nullptr, &labels);
        QVERIFY(!labels.isEmpty());
        for (const QString& label : labels) {
            QVERIFY2(!label.contains('E') && !label.contains('e'), qPrintable(label));
            QVERIFY2(label == "0" || label.contains(QString::fromUtf8("·10")), qPrintable(label));
        }
        labelsPerLocale << QStringList(labels.begin(), labels.end()).join(' ').replace(',', '.');
    }
    QCOMPARE(labelsPerLocale[1], labelsPerLocale[0]);
    QCOMPARE(labelsPerLocale[2], labelsPerLocale[0]);
}

void FieldChartTest::savesPicturesOfThousandRecords() {
    // A pass-like history: a slow swing with a little ripple, one record per 10 s.
    const Shape pass = [](FrameKind, int n, std::string& rxTime, TelemetryRecord& record) {
        record.values[9] = 7.4 + 0.6 * std::sin(n / 90.0) + 0.05 * std::sin(n * 1.7);
        record.values[11] = 7.2 + 0.5 * std::cos(n / 110.0);
        rxTime = KissTime(n * 10);
    };
    auto state = MakeState(1000, 0, pass);
    const auto value = [&](int field, int row) { return state->Record(FrameKind::Stm, row).values[field]; };
    FieldChart chart;
    chart.resize(673, 273); // the chart's place in the window
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const int rows[] = {10, 250, 500, 750, 990}; // clear of the axes

    // A thousand bars of less than a pixel: each row's column is the series'
    // colour (fill or outline) from the bar's top down to the axis.
    chart.PlotField(*state, 9, true);
    QImage picture = SaveAndRead(chart, "chart-bar-1000.png");
    QCOMPARE(picture.size(), chart.size());
    const QColor fill = chart.SeriesColor(0);
    for (int row : rows) {
        const QPoint top = PixelOf(chart, row, value(9, row));
        const QPoint bottom = PixelOf(chart, row, PlotOf(chart)->yAxis->range().lower);
        const QPoint middle(top.x(), (top.y() + bottom.y()) / 2);
        const QColor seen = picture.pixelColor(middle);
        QVERIFY2(Near(seen, fill) || Near(seen, fill.darker(115)),
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(seen.name())));
    }
    CheckLegend(picture, chart);
    if (QTest::currentTestFailed()) return;

    // The heavy line passes through every row's value.
    chart.PlotField(*state, 9, false);
    picture = SaveAndRead(chart, "chart-line-1000.png");
    QCOMPARE(picture.size(), chart.size());
    for (int row : rows)
        QVERIFY2(PixelsOfColor(picture, PixelOf(chart, row, value(9, row)), 1, fill) > 0, qPrintable(QString::number(row)));
    CheckLegend(picture, chart);
    if (QTest::currentTestFailed()) return;

    chart.PlotFieldPair(*state, 9, 11);
    picture = SaveAndRead(chart, "chart-pair-line-1000.png");
    for (int row : rows) {
        QVERIFY(PixelsOfColor(picture, PixelOf(chart, row, value(9, row)), 1, chart.SeriesColor(0)) > 0);
        QVERIFY(PixelsOfColor(picture, PixelOf(chart, row, value(11, row)), 1, chart.SeriesColor(1)) > 0);
    }
    CheckLegend(picture, chart);
    if (QTest::currentTestFailed()) return;

    // Few rows: a pair's bars side by side, the lower field on the left.
    const auto first30 = MakeState(30, 0, pass);
    chart.PlotField(*first30, 9, true);
    chart.PlotFieldPair(*first30, 9, 11);
    picture = SaveAndRead(chart, "chart-pair-bar-30.png");
    for (int row : {1, 15, 30}) {
        const double floor = PlotOf(chart)->yAxis->range().lower;
        const QPoint left = PixelOf(chart, row - 0.2, (value(9, row) + floor) / 2);
        const QPoint right = PixelOf(chart, row + 0.2, (value(11, row) + floor) / 2);
        QCOMPARE(picture.pixelColor(left), chart.SeriesColor(0));
        QCOMPARE(picture.pixelColor(right), chart.SeriesColor(1));
    }
    CheckLegend(picture, chart);
    if (QTest::currentTestFailed()) return;
}

// Records out of time order, across a day change, in both readers' time
// layouts, one without a readable time: the points stand at their times in
// time order, the unreadable one is counted in the legend, and the tip of a
// point gives its record's date and time.
void FieldChartTest::timeAxisPlacesRecordsAtTheirTimes() {
    const char* times[] = {"21.07.2020 23:59:50.000", "--.--.---- --:--:--.---", "2020-07-22 00:00:10",
                           "21.07.2020 12:00:00.500", "22.07.2020 06:00:00.000"};
    auto state = MakeState(5, 0, [&](FrameKind, int n, std::string& rxTime, TelemetryRecord& record) {
        rxTime = times[n - 1];
        record.values[6] = n * 10.0;
    });
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.SetTimeAxis(true);
    chart.PlotField(*state, 6, false);
    PlotOf(chart)->replot();

    QVERIFY(qSharedPointerDynamicCast<QCPAxisTickerDateTime>(PlotOf(chart)->xAxis->ticker()));
    QCOMPARE(chart.UnreadableTimes(), 1);
    QCOMPARE(chart.LegendTexts(), QStringList{Caption(6) + " (1 record without a readable time left out)"});
    const double noon = 1595332800.5; // 21.07.2020 12:00:00.500 UTC
    const QVector<double> keys = {noon, noon + 43190.0 - 0.5, noon + 43210.0 - 0.5, noon + 64800.0 - 0.5};
    const QVector<double> values = {40.0, 10.0, 30.0, 50.0};
    const auto* points = PlotOf(chart)->graph(0)->interface1D();
    QCOMPARE(points->dataCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(points->dataMainKey(i), keys[i]);
        QCOMPARE(points->dataMainValue(i), values[i]);
    }
    const QCPRange range = PlotOf(chart)->xAxis->range();
    QVERIFY(range.lower < keys.first() && range.upper > keys.last());

    const QPoint at(qRound(PlotOf(chart)->xAxis->coordToPixel(keys[2])), qRound(PlotOf(chart)->yAxis->coordToPixel(30.0)));
    QHelpEvent help(QEvent::ToolTip, at, PlotOf(chart)->mapToGlobal(at));
    QApplication::sendEvent(PlotOf(chart), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Record 3\n2020-07-22 00:00:10\n%1: 30 mA").arg(Caption(6)));

    // Bars on the time axis: one per readable record, as wide as the mean gap allows.
    chart.PlotField(*state, 6, true);
    QCOMPARE(PlotOf(chart)->plottable(0)->interface1D()->dataCount(), 4);
    // Back to the record axis: every row, category labels, a plain legend.
    chart.SetTimeAxis(false);
    chart.PlotField(*state, 6, false);
    QVERIFY(qSharedPointerDynamicCast<QCPAxisTickerText>(PlotOf(chart)->xAxis->ticker()));
    QCOMPARE(chart.LegendTexts(), QStringList{Caption(6)});
    QCOMPARE(PlotOf(chart)->graph(0)->interface1D()->dataCount(), 5);
}

void FieldChartTest::timeAxisLineBreaksAtLongSilences_data() {
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("secondsApart"); // between the starts of two passes
    QTest::addColumn<bool>("broken");
    QTest::newRow("three passes two hours apart") << 3 << 7200 << true;
    QTest::newRow("a minute's silence after ten seconds") << 2 << 70 << true;
    QTest::newRow("a silence of eight records' spacing") << 2 << 17 << false;
    QTest::newRow("one record a pass, evenly spread") << 1 << 0 << false;
}

// Passes of ten records a second apart: on the time axis the line runs
// through each pass and stops where nothing was received for much longer
// than the usual spacing. Records spread evenly are joined however far apart.
void FieldChartTest::timeAxisLineBreaksAtLongSilences() {
    QFETCH(int, passes);
    QFETCH(int, secondsApart);
    QFETCH(bool, broken);
    const int perPass = passes == 1 ? 5 : 10;
    const std::uint64_t start = 1595340000000ULL; // 21.07.2020 14:00:00
    auto state = MakeState(passes * perPass, 0, [&](FrameKind, int n, std::string& rxTime, TelemetryRecord& record) {
        const int pass = (n - 1) / perPass;
        const int second = passes == 1 ? (n - 1) * 3600 : pass * secondsApart + (n - 1) % perPass;
        rxTime = TimeTextFromMillis(start + static_cast<std::uint64_t>(second) * 1000);
        record.values[6] = 5.0;
    });
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.SetTimeAxis(true);
    chart.PlotField(*state, 6, false);
    PlotOf(chart)->replot();
    const QImage picture = chart.grab().toImage();
    const QColor color = chart.SeriesColor(0);
    const double startSeconds = start / 1000.0;
    // Between the first two passes (or records), and within the first pass.
    const double between = passes == 1 ? startSeconds + 1800 : startSeconds + (perPass - 1 + secondsApart) / 2.0;
    QCOMPARE(PixelsOfColor(picture, PixelOf(chart, between, 5.0), 1, color) == 0, broken);
    if (passes > 1) QVERIFY(PixelsOfColor(picture, PixelOf(chart, startSeconds + 4.5, 5.0), 1, color) > 0);
}

void FieldChartTest::timeAxisShowsFirstAndLastBarWhole_data() {
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<bool>("pair");
    QTest::newRow("one record") << QStringList{"21.07.2020 14:00:00.000"} << false;
    QTest::newRow("two records an hour apart")
        << QStringList{"21.07.2020 14:00:00.000", "21.07.2020 15:00:00.000"} << false;
    QTest::newRow("a pass, then one record a day later")
        << QStringList{"21.07.2020 14:00:00.000", "21.07.2020 14:00:10.000", "21.07.2020 14:00:20.000",
                       "22.07.2020 14:00:00.000"} << false;
    QTest::newRow("a pair side by side")
        << QStringList{"21.07.2020 14:00:00.000", "21.07.2020 15:00:00.000", "21.07.2020 15:30:00.000"} << true;
}

// Bars on the time axis are as wide as the mean gap allows: the range leaves
// room for half a bar beyond the first and the last record.
void FieldChartTest::timeAxisShowsFirstAndLastBarWhole() {
    QFETCH(QStringList, times);
    QFETCH(bool, pair);
    auto state = MakeState(static_cast<int>(times.size()), 0, [&](FrameKind, int n, std::string& rxTime, TelemetryRecord&) {
        rxTime = times[n - 1].toStdString();
    });
    FieldChart chart;
    chart.resize(673, 273);
    chart.SetTimeAxis(true);
    chart.PlotField(*state, 9, true);
    if (pair) chart.PlotFieldPair(*state, 9, 11);

    const QCPRange range = PlotOf(chart)->xAxis->range();
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        auto* bars = qobject_cast<QCPBars*>(PlotOf(chart)->plottable(s));
        QVERIFY(bars);
        // A pair's bars stand side by side, each half as wide, together as wide as one.
        const double halfRow = bars->width() * chart.SeriesCount() / 2;
        const double first = bars->interface1D()->dataMainKey(0);
        const double last = bars->interface1D()->dataMainKey(bars->interface1D()->dataCount() - 1);
        QVERIFY2(range.lower < first - halfRow, qPrintable(QStringLiteral("%1 < %2").arg(range.lower, 0, 'f').arg(first - halfRow, 0, 'f')));
        QVERIFY2(range.upper > last + halfRow, qPrintable(QStringLiteral("%1 > %2").arg(range.upper, 0, 'f').arg(last + halfRow, 0, 'f')));
    }
    // Zoomed out as far as it goes, the view is that same range.
    PlotOf(chart)->xAxis->setRange(range.lower - 1e6, range.upper + 1e6);
    QCOMPARE(PlotOf(chart)->xAxis->range(), range);
}

void FieldChartTest::appendedRecordsDrawAsAWholeDrawing_data() {
    QTest::addColumn<bool>("bars");
    QTest::addColumn<bool>("timeAxis");
    QTest::addColumn<bool>("pair");
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<bool>("olderTime"); // a new record received before the last one drawn
    QTest::newRow("bars, record axis, full view") << true << false << false << false << false;
    QTest::newRow("line, record axis, zoomed") << false << false << false << true << false;
    QTest::newRow("bars, time axis, zoomed") << true << true << false << true << false;
    QTest::newRow("line, time axis, full view") << false << true << false << false << false;
    QTest::newRow("pair of bars, time axis, full view") << true << true << true << false << false;
    QTest::newRow("pair of lines, record axis, zoomed") << false << false << true << true << false;
    QTest::newRow("line, time axis, an older time") << false << true << false << true << true;
}

// Records appended after a drawing and added with PlotAppended give the
// drawing a new PlotField of all records gives, but for the view, which stays
// where it was unless it showed all rows. An unreadable time and a gap among
// the new records are counted and left out as in a whole drawing.
void FieldChartTest::appendedRecordsDrawAsAWholeDrawing() {
    QFETCH(bool, bars);
    QFETCH(bool, timeAxis);
    QFETCH(bool, pair);
    QFETCH(bool, zoomed);
    QFETCH(bool, olderTime);
    const Shape shape = [&](FrameKind, int n, std::string& rxTime, TelemetryRecord& record) {
        if (n == 102) rxTime = "--.--.---- --:--:--.---";
        if (n == 103) record.values[9] = kNaN;
        if (n == 104 && olderTime) rxTime = KissTime(50);
    };
    auto state = MakeState(100, 0, shape);
    const auto draw = [&](FieldChart& chart) {
        chart.resize(673, 273);
        chart.SetTimeAxis(timeAxis);
        chart.PlotField(*state, 9, bars);
        if (pair) chart.PlotFieldPair(*state, 9, 11);
    };
    FieldChart chart;
    draw(chart);
    QCPAxis* keys = PlotOf(chart)->xAxis;
    if (zoomed) {
        const auto* points = PlotOf(chart)->plottable(0)->interface1D();
        keys->setRange(points->dataMainKey(19), points->dataMainKey(39));
    }
    const QCPRange view = keys->range();

    AddRows(*state, FrameKind::Stm, 105, shape);
    chart.PlotAppended(*state);
    FieldChart whole;
    draw(whole);

    QCOMPARE(chart.SeriesCount(), whole.SeriesCount());
    QCOMPARE(chart.RowCount(), 105);
    QCOMPARE(chart.RowLabels(), whole.RowLabels());
    QCOMPARE(chart.LegendTexts(), whole.LegendTexts());
    QCOMPARE(chart.LabelStep(), whole.LabelStep());
    QCOMPARE(chart.UnreadableTimes(), whole.UnreadableTimes());
    QCOMPARE(PlotOf(chart)->yAxis->range(), PlotOf(whole)->yAxis->range());
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        QCOMPARE(PlotOf(chart)->plottable(s)->metaObject(), PlotOf(whole)->plottable(s)->metaObject());
        const auto* appended = PlotOf(chart)->plottable(s)->interface1D();
        const auto* expected = PlotOf(whole)->plottable(s)->interface1D();
        QCOMPARE(appended->dataCount(), expected->dataCount());
        for (int i = 0; i < expected->dataCount(); ++i) {
            QCOMPARE(appended->dataMainKey(i), expected->dataMainKey(i));
            const double value = expected->dataMainValue(i);
            QVERIFY(std::isnan(value) ? std::isnan(appended->dataMainValue(i)) : appended->dataMainValue(i) == value);
        }
        if (auto* appendedBars = qobject_cast<QCPBars*>(PlotOf(chart)->plottable(s)))
            QCOMPARE(appendedBars->width(), qobject_cast<QCPBars*>(PlotOf(whole)->plottable(s))->width());
    }
    // An older time puts the points in a new order: that is a new drawing, with a full view.
    QCOMPARE(keys->range(), zoomed && !olderTime ? view : PlotOf(whole)->xAxis->range());

    // The style switched since: a new drawing in the new style.
    chart.SetBarStyle(!bars);
    chart.PlotAppended(*state);
    QCOMPARE(qobject_cast<QCPBars*>(PlotOf(chart)->plottable(0)) != nullptr, !bars);
    QCOMPARE(chart.RowCount(), 105);
}

void FieldChartTest::aWideLabelOutOfViewStillTurnsTheLabels_data() {
    QTest::addColumn<bool>("wideLabel");
    QTest::addColumn<double>("rotation");
    QTest::newRow("all labels hh:mm:ss: upright") << false << 0.0;
    QTest::newRow("one far wider label out of view: turned") << true << 90.0;
}

// Labels turn when the widest label of all rows would not fit, also when
// that label is not in view.
void FieldChartTest::aWideLabelOutOfViewStillTurnsTheLabels() {
    QFETCH(bool, wideLabel);
    QFETCH(double, rotation);
    auto state = MakeState(1000, 0, [&](FrameKind, int n, std::string& rxTime, TelemetryRecord&) {
        if (wideLabel && n == 700) rxTime = "21.07.2020 WWWWWWWWWWWW";
    });
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.PlotField(*state, 1, true);
    PlotOf(chart)->replot();
    QCOMPARE(PlotOf(chart)->xAxis->tickLabelRotation(), 90.0); // a thousand rows: turned either way

    PlotOf(chart)->xAxis->setRange(0.5, 8.5);
    PlotOf(chart)->replot();
    QCOMPARE(CategoryTicks(chart).size(), 8);
    QCOMPARE(PlotOf(chart)->xAxis->tickLabelRotation(), rotation);
}

QTEST_MAIN(FieldChartTest)
#include "chart_field_chart_test.moc"
