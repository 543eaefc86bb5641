// The field chart at many rows: bars drawn as the span of each pixel column,
// lines sampled per column with their gaps kept, the time axis' gaps between
// passes, and the record under the pointer named as at few rows.
#include <QApplication>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <qcustomplot.h>

#include "chart_test_support.h"

#include "core/field_table.h"
#include "core/telemetry_state.h"
#include "core/time_text.h"
#include "ui/chart/chart_view_rules.h"
#include "ui/chart/column_bars.h"
#include "ui/chart/field_chart.h"
#include "tests/support/made_records.h"
#include "ui/chart/sampled_line.h"

using namespace zelvora;
using zelvora::testing::PlotOf;

namespace {

constexpr int kRows = 100000;
constexpr int kField = 9; // Battery Volt TX
constexpr int kSpikeRow = 61234;
constexpr double kSpike = 20.0;
constexpr int kPassRecords = 1000;
constexpr std::uint64_t kFirstMillis = 1595324462250ULL; // 21.07.2020 09:41:02.250
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kBackground = Qt::white;

// Record n's time: passes of 1000 records a second apart, one every two hours.
std::string TimeOf(int n) {
    const auto pass = static_cast<std::uint64_t>(n - 1) / kPassRecords;
    const auto inPass = static_cast<std::uint64_t>(n - 1) % kPassRecords;
    return TimeTextFromMillis(kFirstMillis + pass * 7'200'000 + inPass * 1000);
}

// Values 1 to 5 over and over, and one spike.
std::unique_ptr<TelemetryState> MakeHistory(int rows = kRows) {
    auto state = std::make_unique<TelemetryState>();
    state->SetMaxRecords(0);
    for (int n = 1; n <= rows; ++n)
        zelvora::testing::AddRecord(*state, FrameKind::Stm, TimeOf(n)).values[kField] = n == kSpikeRow ? kSpike : 1 + n % 5;
    return state;
}

QString Caption(int field) {
    const auto caption = kFields[static_cast<std::size_t>(field)].caption;
    return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
}

// The key of row n as drawn.
double KeyOf(bool timeAxis, int n) {
    return timeAxis ? *EpochSecondsOfTimeText(TimeOf(n)) : static_cast<double>(n);
}

// The same colour but for the rounding of antialiased edges.
bool Near(QColor seen, QColor expected) {
    return std::abs(seen.red() - expected.red()) <= 4 && std::abs(seen.green() - expected.green()) <= 4 &&
           std::abs(seen.blue() - expected.blue()) <= 4;
}

} // namespace

class ManyRowsChartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void barsShowTheSpanOfEachPixelColumn_data();
    void barsShowTheSpanOfEachPixelColumn();
    void fewRowsAndCloseZoomKeepSingleBars();
    void pairOfBarsShowsBothSeriesSideBySide();
    void lineKeepsColumnsAfterGapsAndLoneValues();
    void lineOnTheTimeAxisBreaksBetweenPasses();
    void hoverNamesTheRecordUnderThePointer_data();
    void hoverNamesTheRecordUnderThePointer();
    void lineHoverFindsWhatAFullScanFinds_data();
    void lineHoverFindsWhatAFullScanFinds();
    void zoomedViewIsDrawnAndHitAsAllPointsWould_data();
    void zoomedViewIsDrawnAndHitAsAllPointsWould();

private:
    // The chart as the window shows it, and its picture after a drawing.
    void Draw(bool bars, bool timeAxis);
    // The picture after a replot and the replot it may queue when the labels turn.
    void Grab();
    QColor PixelAt(int column, double value);
    // Whether a pixel next to (column, value), or that one, is exactly `color`.
    bool ColorAround(int column, double value, QColor color);
    int ColumnOf(double key) const { return PixelColumnOf(*PlotOf(chart_)->xAxis, key); }

    std::unique_ptr<TelemetryState> state_;
    std::unique_ptr<FieldChart> chart_;
    QImage picture_;
};

void ManyRowsChartTest::initTestCase() { state_ = MakeHistory(); }

void ManyRowsChartTest::Draw(bool bars, bool timeAxis) {
    chart_ = std::make_unique<FieldChart>();
    chart_->setToolTip(QStringLiteral("graphical value"));
    chart_->resize(673, 273); // the chart's place in the window
    chart_->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart_.get()));
    chart_->SetTimeAxis(timeAxis);
    chart_->PlotField(*state_, kField, bars);
    Grab();
}

void ManyRowsChartTest::Grab() {
    PlotOf(chart_)->replot();
    QCoreApplication::processEvents();
    picture_ = chart_->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor ManyRowsChartTest::PixelAt(int column, double value) {
    const QCustomPlot* plot = PlotOf(chart_);
    const QPoint inPlot(column, qRound(plot->yAxis->coordToPixel(value)));
    return picture_.pixelColor(plot->mapTo(chart_.get(), inPlot));
}

bool ManyRowsChartTest::ColorAround(int column, double value, QColor color) {
    const QCustomPlot* plot = PlotOf(chart_);
    const QPoint centre = plot->mapTo(chart_.get(), QPoint(column, qRound(plot->yAxis->coordToPixel(value))));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (picture_.valid(centre + QPoint(dx, dy)) && picture_.pixelColor(centre + QPoint(dx, dy)) == color) return true;
    return false;
}

void ManyRowsChartTest::barsShowTheSpanOfEachPixelColumn_data() {
    QTest::addColumn<bool>("timeAxis");
    QTest::newRow("record axis") << false;
    QTest::newRow("time axis") << true;
}

// The spike's column reaches the spike and no other column does; below the
// highest value of a column the fill shows, as the bars' colours do at few
// rows; columns without records (between passes) stay empty.
void ManyRowsChartTest::barsShowTheSpanOfEachPixelColumn() {
    QFETCH(bool, timeAxis);
    Draw(true, timeAxis);
    auto* bars = qobject_cast<ColumnBars*>(PlotOf(chart_)->plottable(0));
    QVERIFY(bars);
    QVERIFY(bars->DrawsColumns());
    QCOMPARE(bars->interface1D()->dataCount(), kRows);
    const QColor fill = chart_->SeriesColor(0);
    const QColor outline = fill.darker(115);
    const auto isBar = [&](QColor seen) { return Near(seen, fill) || Near(seen, outline); };

    const int spike = ColumnOf(KeyOf(timeAxis, kSpikeRow));
    for (const double value : {0.5, 3.0, 10.0, 19.0})
        QVERIFY2(isBar(PixelAt(spike, value)), qPrintable(QStringLiteral("spike at %1: %2").arg(value).arg(PixelAt(spike, value).name())));
    QCOMPARE(PixelAt(spike, kSpike * 1.02), kBackground);

    // A column of a pass in the middle of the record axis, or of the next pass on the time axis.
    const int row = kSpikeRow + (timeAxis ? kPassRecords : 200);
    const int column = ColumnOf(KeyOf(timeAxis, row));
    QVERIFY(column != spike);
    QVERIFY2(isBar(PixelAt(column, 3.0)), qPrintable(PixelAt(column, 3.0).name()));
    if (!timeAxis) QCOMPARE(PixelAt(column, 3.0), fill); // inside a run of columns: the fill
    QVERIFY2(isBar(PixelAt(column, 0.2)), qPrintable(PixelAt(column, 0.2).name()));
    QCOMPARE(PixelAt(column, 6.0), kBackground);
    QCOMPARE(PixelAt(column, 10.0), kBackground);
    if (timeAxis) {
        // Halfway between two passes nothing was received.
        const int gap = ColumnOf((KeyOf(true, row - kPassRecords) + KeyOf(true, row)) / 2 + kPassRecords / 2.0);
        QVERIFY(gap != column && gap != spike);
        for (const double value : {0.2, 3.0}) QCOMPARE(PixelAt(gap, value), kBackground);
    }
}

// A chart of a thousand rows, and a close view of many rows, draw single bars as they always have.
void ManyRowsChartTest::fewRowsAndCloseZoomKeepSingleBars() {
    Draw(true, false);
    auto* bars = qobject_cast<ColumnBars*>(PlotOf(chart_)->plottable(0));
    QVERIFY(bars->DrawsColumns());
    PlotOf(chart_)->xAxis->setRange(kSpikeRow - 10, kSpikeRow + 10);
    QVERIFY(!bars->DrawsColumns());
    Grab();
    // Whole bars with room between them: the spike's bar and the space beside it.
    QCOMPARE(PixelAt(ColumnOf(kSpikeRow), 3.0), chart_->SeriesColor(0));
    QCOMPARE(PixelAt(ColumnOf(kSpikeRow + 0.5), 3.0), kBackground);

    const auto first1000 = MakeHistory(1000);
    chart_->PlotField(*first1000, kField, true);
    QVERIFY(!qobject_cast<ColumnBars*>(PlotOf(chart_)->plottable(0))->DrawsColumns());
}

// A pair's bars at many rows take turns in the pixel columns: the first
// series' column reaches its highest value, the second's beside it only its
// own, and the pointer on either names that series' record.
void ManyRowsChartTest::pairOfBarsShowsBothSeriesSideBySide() {
    constexpr int kSecond = 11; // Battery Volt RX: 2.5 throughout, below most of the first's values
    for (int n = 1; n <= kRows; ++n) zelvora::testing::ChangedBehindTheStatesBack(*state_, FrameKind::Stm, n).values[kSecond] = 2.5;
    Draw(true, false);
    chart_->PlotFieldPair(*state_, kField, kSecond);
    Grab();
    QCustomPlot* plot = PlotOf(chart_);
    for (int s = 0; s < 2; ++s) QVERIFY(qobject_cast<ColumnBars*>(plot->plottable(s))->DrawsColumns());
    const QColor first = chart_->SeriesColor(0);
    const QColor second = chart_->SeriesColor(1);

    const int left = plot->axisRect()->left();
    int firstColumns = 0, secondColumns = 0;
    for (int column = left; column <= plot->axisRect()->right(); ++column) {
        firstColumns += PixelAt(column, 1.0) == first;
        secondColumns += PixelAt(column, 1.0) == second;
    }
    QVERIFY2(std::abs(firstColumns - secondColumns) <= 2 && firstColumns > 250,
             qPrintable(QStringLiteral("%1 and %2 columns").arg(firstColumns).arg(secondColumns)));

    const int group = left + (ColumnOf(40000) - left) / 2 * 2;
    QCOMPARE(PixelAt(group, 4.5), first);
    QCOMPARE(PixelAt(group, 2.0), first);
    QCOMPARE(PixelAt(group + 1, 2.0), second);
    QCOMPARE(PixelAt(group + 1, 4.5), kBackground);

    const auto tipAt = [&](int column, double value) {
        const QPoint at(column, qRound(plot->yAxis->coordToPixel(value)));
        QHelpEvent help(QEvent::ToolTip, at, plot->mapToGlobal(at));
        QApplication::sendEvent(plot, &help);
        return QToolTip::text();
    };
    QTRY_VERIFY(tipAt(group + 1, 2.0).endsWith(Caption(kSecond) + ": 2.5 V"));
    QTRY_VERIFY(tipAt(group, 4.5).endsWith(Caption(kField) + ": 5 V"));
}

// Sampled per pixel column, a gap at a column's first record hides neither
// the column nor a peak within it, and a value alone between gaps keeps its dot.
void ManyRowsChartTest::lineKeepsColumnsAfterGapsAndLoneValues() {
    Draw(false, false);
    auto* line = qobject_cast<SampledLine*>(PlotOf(chart_)->plottable(0));
    QVERIFY(line);
    QVERIFY(line->SamplesColumns());

    // Every value 5; in each of 30 columns a gap at the first record and a
    // peak of 9 thirty records later; a lone 3 amid 4000 gaps.
    constexpr int kLoneRow = 80000;
    const int firstColumn = ColumnOf(20000);
    std::vector<std::pair<int, double>> saved;
    int columnStart = 1;
    for (int n = 1; n <= kRows; ++n) {
        double& value = zelvora::testing::ChangedBehindTheStatesBack(*state_, FrameKind::Stm, n).values[kField];
        saved.emplace_back(n, value);
        const int column = ColumnOf(n);
        if (column != ColumnOf(n - 1)) columnStart = n;
        const bool marked = column >= firstColumn && column < firstColumn + 30;
        const bool nearLone = std::abs(n - kLoneRow) <= 2000;
        if ((marked && n == columnStart) || (nearLone && n != kLoneRow))
            value = kNaN;
        else
            value = marked && n == columnStart + 30 ? 9.0 : n == kLoneRow ? 3.0 : 5.0;
    }
    Draw(false, false); // a new chart: the one drawn kept the values it read
    for (const auto& [n, value] : saved) zelvora::testing::ChangedBehindTheStatesBack(*state_, FrameKind::Stm, n).values[kField] = value;

    const QColor color = chart_->SeriesColor(0);
    for (int column = firstColumn + 5; column < firstColumn + 25; column += 5) {
        QVERIFY2(ColorAround(column, 5.0, color), qPrintable(QStringLiteral("column %1").arg(column)));
        QVERIFY2(ColorAround(column, 9.0, color), qPrintable(QStringLiteral("peak of column %1").arg(column)));
    }
    QVERIFY(ColorAround(ColumnOf(kLoneRow), 3.0, color));
    QCOMPARE(PixelAt(ColumnOf(kLoneRow - 1000), 5.0), kBackground); // the gap shows
}

// Drawn per pixel column, the heavy line still climbs to the spike and back,
// and runs through every pass; the silence between two passes, far longer
// than a second, is a gap rather than a straight line across it.
void ManyRowsChartTest::lineOnTheTimeAxisBreaksBetweenPasses() {
    Draw(false, true);
    auto* line = qobject_cast<SampledLine*>(PlotOf(chart_)->plottable(0));
    QVERIFY(line);
    QVERIFY(line->SamplesColumns());
    const QColor color = chart_->SeriesColor(0);
    const int spike = ColumnOf(KeyOf(true, kSpikeRow));
    for (const double value : {8.0, 14.0, 19.5}) QVERIFY2(ColorAround(spike, value, color), qPrintable(QString::number(value)));

    const QRect rect = PlotOf(chart_)->axisRect()->rect();
    const auto lineRows = [&](int column) {
        int rows = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (picture_.pixelColor(PlotOf(chart_)->mapTo(chart_.get(), QPoint(column, y))) == color) ++rows;
        return rows;
    };
    for (const int pass : {3, 40, 77}) {
        const int first = pass * kPassRecords + 1;
        const double lastOfPass = KeyOf(true, first - 1);
        const int gap = ColumnOf((lastOfPass + KeyOf(true, first)) / 2);
        QVERIFY(gap > ColumnOf(lastOfPass) + 1);
        QCOMPARE(lineRows(gap), 0);
        QVERIFY(lineRows(ColumnOf(KeyOf(true, first + kPassRecords / 2))) > 0);
    }
}

void ManyRowsChartTest::hoverNamesTheRecordUnderThePointer_data() {
    QTest::addColumn<bool>("bars");
    QTest::addColumn<bool>("timeAxis");
    QTest::newRow("bars, record axis") << true << false;
    QTest::newRow("line, record axis") << false << false;
    QTest::newRow("bars, time axis") << true << true;
    QTest::newRow("line, time axis") << false << true;
}

// The spike is the one record that reaches high in its column; above every
// record there is none and the chart's own tool tip shows.
void ManyRowsChartTest::hoverNamesTheRecordUnderThePointer() {
    QFETCH(bool, bars);
    QFETCH(bool, timeAxis);
    Draw(bars, timeAxis);
    QCustomPlot* plot = PlotOf(chart_);
    // The pointer on the pixel column where the key is drawn.
    const auto hoverAt = [&](double key, double value) {
        const QPoint at(ColumnOf(key), qRound(plot->yAxis->coordToPixel(value)));
        QHelpEvent help(QEvent::ToolTip, at, plot->mapToGlobal(at));
        QApplication::sendEvent(plot, &help);
    };
    // The whole reception time on either axis, the value with its unit.
    const QString when = QString::fromStdString(TimeOf(kSpikeRow));
    const QString expected = QStringLiteral("Record %1\n%2\n%3: 20 V").arg(kSpikeRow).arg(when, Caption(kField));

    hoverAt(KeyOf(timeAxis, kSpikeRow), bars ? 15.0 : kSpike);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), expected);

    hoverAt(KeyOf(timeAxis, kSpikeRow - 3 * kPassRecords), 15.0);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("graphical value"));

    // A record of the plain values: its row and value as the pointer finds them.
    hoverAt(KeyOf(timeAxis, 30000), bars ? 0.5 : 3.0);
    QTRY_VERIFY(QToolTip::text().startsWith("Record "));
    const QStringList parts = QToolTip::text().split('\n');
    const int row = parts.value(0).mid(7).toInt();
    QVERIFY2(std::abs(ColumnOf(KeyOf(timeAxis, row)) - ColumnOf(KeyOf(timeAxis, 30000))) <= 1, qPrintable(parts.value(0)));
    QCOMPARE(parts.value(2), QStringLiteral("%1: %2 V").arg(Caption(kField)).arg(1 + row % 5));
}

void ManyRowsChartTest::lineHoverFindsWhatAFullScanFinds_data() {
    QTest::addColumn<bool>("timeAxis");
    QTest::newRow("record axis") << false;
    QTest::newRow("time axis") << true;
}

// Hover over a line of many points looks into few of them. It must answer
// as a look at every point in the pointer's columns, give or take the
// selection tolerance, would: the nearest point in pixels (the first of
// equally near ones), at no distance within the span of the pointer's column
// and its neighbours, none beyond the tolerance.
void ManyRowsChartTest::lineHoverFindsWhatAFullScanFinds() {
    QFETCH(bool, timeAxis);
    // Some gaps, among them a whole column's worth around a lone value.
    std::vector<std::pair<int, double>> saved;
    for (int n = 40000; n <= 42000; ++n) {
        double& value = zelvora::testing::ChangedBehindTheStatesBack(*state_, FrameKind::Stm, n).values[kField];
        saved.emplace_back(n, value);
        if (n != 41000 && (n < 40500 || n % 7 != 0)) value = kNaN;
    }
    Draw(false, timeAxis);
    for (const auto& [n, value] : saved) zelvora::testing::ChangedBehindTheStatesBack(*state_, FrameKind::Stm, n).values[kField] = value;
    QCustomPlot* plot = PlotOf(chart_);
    auto* line = qobject_cast<SampledLine*>(plot->plottable(0));
    QVERIFY(line && line->SamplesColumns());
    const QCPPlottableInterface1D& points = *line->interface1D();
    const double tolerance = plot->selectionTolerance();

    const auto scan = [&](QPointF pos) -> std::pair<int, double> {
        const double column = std::floor(pos.x());
        const double fromKey = plot->xAxis->pixelToCoord(column - tolerance);
        const double toKey = plot->xAxis->pixelToCoord(column + 1 + tolerance);
        int nearest = -1;
        double nearestDistance = std::numeric_limits<double>::infinity();
        double top = std::numeric_limits<double>::infinity(), bottom = -top;
        for (int i = 0; i < points.dataCount(); ++i) {
            const double key = points.dataMainKey(i), value = points.dataMainValue(i);
            if (key < fromKey || key > toKey || std::isnan(value)) continue;
            const QPointF pixel = line->coordsToPixels(key, value);
            if (pixel.x() >= column - 1 && pixel.x() < column + 2) {
                top = std::min(top, pixel.y());
                bottom = std::max(bottom, pixel.y());
            }
            const double distance = std::hypot(pixel.x() - pos.x(), pixel.y() - pos.y());
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = i;
            }
        }
        if (nearest < 0) return {-1, -1.0};
        const double distance = pos.y() >= top && pos.y() <= bottom ? 0.0 : nearestDistance;
        return distance > tolerance ? std::pair{-1, -1.0} : std::pair{nearest, distance};
    };

    const QRect rect = plot->axisRect()->rect();
    int hits = 0;
    for (int step = 0; step <= 60; ++step) {
        const double x = rect.left() + (rect.width() - 2) * step / 60.0; // inside, with the 0.6 added below
        for (const double value : {-1.0, 0.9, 1.0, 2.5, 4.0, 5.0, 5.2, 5.6, 6.0, 12.0, 19.9, 20.5}) {
            const QPointF pos(x + 0.3 * (step % 3), plot->yAxis->coordToPixel(value));
            QVariant details;
            const double distance = line->selectTest(pos, false, &details);
            const int index = distance < 0 ? -1 : details.value<QCPDataSelection>().dataRange().begin();
            const auto [expectedIndex, expectedDistance] = scan(pos);
            const QString where = QStringLiteral("at %1, %2").arg(pos.x()).arg(value);
            QVERIFY2(index == expectedIndex, qPrintable(where + QStringLiteral(": %1, not %2").arg(index).arg(expectedIndex)));
            if (index >= 0) QVERIFY2(std::abs(distance - expectedDistance) < 1e-9, qPrintable(where));
            hits += index >= 0;
        }
    }
    QVERIFY(hits > 100);
    // The lone value amid gaps is found from beside it.
    const QPointF beside(line->coordsToPixels(KeyOf(timeAxis, 41000), 2.0) + QPointF(2.0, 3.0));
    QVariant details;
    QVERIFY(line->selectTest(beside, false, &details) >= 0);
    QCOMPARE(points.dataMainValue(details.value<QCPDataSelection>().dataRange().begin()), 2.0);
}

void ManyRowsChartTest::zoomedViewIsDrawnAndHitAsAllPointsWould_data() {
    QTest::addColumn<bool>("bars");
    QTest::addColumn<bool>("timeAxis");
    QTest::newRow("bars, record axis") << true << false;
    QTest::newRow("line, record axis") << false << false;
    QTest::newRow("bars, time axis") << true << true;
}

// Zoomed in to a few hundred records, QCustomPlot draws and hit-tests the
// points itself from those the chart hands it near the view. A plottable
// of QCustomPlot's own holding every point must draw the same pixels and
// find the same points, also at the view's edges (a wide bar whose key lies
// outside reaches in) and where a pass ends.
void ManyRowsChartTest::zoomedViewIsDrawnAndHitAsAllPointsWould() {
    QFETCH(bool, bars);
    QFETCH(bool, timeAxis);
    Draw(bars, timeAxis);
    QCustomPlot* plot = PlotOf(chart_);
    QCPAbstractPlottable* chartPoints = plot->plottable(0);
    const QCPPlottableInterface1D& points = *chartPoints->interface1D();
    // Over the end of the spike's pass and into the next: wide bars on the
    // time axis, a few records of the pass on the record axis.
    const int lastOfPass = (kSpikeRow / kPassRecords + 1) * kPassRecords;
    const double from = KeyOf(timeAxis, lastOfPass - 150) + (timeAxis ? 0.3 : 0.45);
    const double to = timeAxis ? KeyOf(true, lastOfPass) + 60.0 : KeyOf(false, lastOfPass + 20) + 0.3;
    plot->xAxis->setRange(from, to);
    QVERIFY(!qobject_cast<ColumnBars*>(chartPoints) || !qobject_cast<ColumnBars*>(chartPoints)->DrawsColumns());
    QVERIFY(!qobject_cast<SampledLine*>(chartPoints) || !qobject_cast<SampledLine*>(chartPoints)->SamplesColumns());

    // QCustomPlot's own plottable of the same look over every point.
    QCPAbstractPlottable* reference = nullptr;
    if (auto* chartBars = qobject_cast<QCPBars*>(chartPoints)) {
        auto* all = new QCPBars(plot->xAxis, plot->yAxis);
        all->setWidth(chartBars->width());
        all->setBaseValue(chartBars->baseValue());
        reference = all;
        for (int i = 0; i < points.dataCount(); ++i) all->addData(points.dataMainKey(i), points.dataMainValue(i));
    } else {
        auto* chartLine = qobject_cast<QCPGraph*>(chartPoints);
        auto* all = new QCPGraph(plot->xAxis, plot->yAxis);
        all->setLineStyle(chartLine->lineStyle());
        all->setScatterStyle(chartLine->scatterStyle());
        reference = all;
        for (int i = 0; i < points.dataCount(); ++i) all->addData(points.dataMainKey(i), points.dataMainValue(i));
    }
    reference->setPen(chartPoints->pen());
    reference->setBrush(chartPoints->brush());
    reference->removeFromLegend();
    const auto plotArea = [&](QCPAbstractPlottable* shown) {
        chartPoints->setVisible(shown == chartPoints);
        reference->setVisible(shown == reference);
        plot->replot();
        return plot->grab(plot->axisRect()->rect()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage drawn = plotArea(chartPoints);
    QCOMPARE(drawn, plotArea(reference));
    QVERIFY(drawn != plotArea(nullptr)); // something is drawn

    // The same point under the pointer, named by its index among all points.
    const QRect rect = plot->axisRect()->rect();
    chartPoints->setVisible(true);
    int hits = 0;
    for (int step = 0; step <= 80; ++step) {
        for (const double value : {0.5, 1.0, 2.2, 3.0, 4.5, 5.0, 7.0}) {
            const QPointF pos(rect.left() + 0.5 + (rect.width() - 1) * step / 80.0, plot->yAxis->coordToPixel(value));
            QVariant got, expected;
            const double distance = chartPoints->selectTest(pos, false, &got);
            QCOMPARE(distance, reference->selectTest(pos, false, &expected));
            if (distance < 0) continue;
            QCOMPARE(got.value<QCPDataSelection>(), expected.value<QCPDataSelection>());
            ++hits;
        }
    }
    QVERIFY(hits > 50);
}

QTEST_MAIN(ManyRowsChartTest)
#include "chart_many_rows_test.moc"
