// One field against another: the points are the records' values, record by
// record; hovering names the record, its time and both values; the dialog
// offers only fields of one frame kind, the RSSI fields first.
#include <QApplication>
#include <QComboBox>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <qcustomplot.h>
#include <set>

#include "core/field_table.h"
#include "core/telemetry_state.h"
#include "tests/support/made_records.h"
#include "ui/chart/field_chart.h"
#include "ui/chart/xy_fields_dialog.h"
#include "ui/chart/xy_plot.h"
#include "ui/chart/xy_points.h"

using namespace zelvora;

namespace {

constexpr int kX = 25; // RSSI FM TC
constexpr int kY = 26; // RSSI FM HAM
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Row {
    double x;
    double y;
};

// STM32 records a second apart from 14:00:00.250, the two RSSI fields as given.
std::unique_ptr<TelemetryState> MakeState(const std::vector<Row>& rows) {
    auto state = std::make_unique<TelemetryState>();
    state->SetMaxRecords(0);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        char time[32];
        std::snprintf(time, sizeof time, "21.07.2020 14:00:%02d.250", static_cast<int>(n));
        TelemetryRecord& record = zelvora::testing::AddRecord(*state, FrameKind::Stm, time);
        record.values[kX] = rows[n].x;
        record.values[kY] = rows[n].y;
        record.values[9] = 7.0 + static_cast<double>(n) / 100;
    }
    return state;
}

// A cloud of many points: a dense band, a sparse scatter, points repeated
// (ties: the first record is the one named), an empty hole in the middle and
// records without a point among them, so that a point's data index is not
// its record's.
std::vector<Row> Cloud(int count) {
    std::vector<Row> rows;
    for (int n = 0; n < count; ++n) {
        if (n % 61 == 5) {
            rows.push_back({kNaN, 1000.0});
            continue;
        }
        if (n % 89 == 7) {
            rows.push_back({2000.0, kInf});
            continue;
        }
        const double t = n * 0.37;
        double x = 2000.0 + 1500.0 * std::sin(t / 50.0) + 200.0 * std::sin(t * 7.7);
        double y = 0.8 * x + 250.0 * std::sin(t * 13.1);
        if (std::abs(x - 2000.0) < 300.0 && std::abs(y - 1600.0) < 200.0) x += 700.0; // the hole
        if (n % 97 == 0) {
            x = std::round(x / 100.0) * 100.0; // many records on one point
            y = std::round(y / 100.0) * 100.0;
        }
        rows.push_back({x, y});
    }
    return rows;
}

// Every other record moved far right of the rest. The grid's cells come
// from a sample of every (count / 1024)-th record: with an even step it
// misses half the points, and the grid is made again over the whole extents.
std::vector<Row> HalfBeyondTheSample(std::vector<Row> rows, double right) {
    for (std::size_t n = 1; n < rows.size(); n += 2) rows[n].x += right;
    return rows;
}

// Shown at the size of the window's chart, so that a million-record cloud
// would fall on as many pixels as there.
bool ShowAtChartSize(XyPlot& plot) {
    plot.resize(673, 273);
    plot.show();
    return QTest::qWaitForWindowExposed(&plot);
}

XyPoints& PointsOf(XyPlot& plot) {
    auto* points = qobject_cast<XyPoints*>(plot.findChild<QCustomPlot*>(kXyPlotName)->plottable(0));
    if (!points) qFatal("the X-Y plot has no points");
    return *points;
}

// The axes' ranges of a view, the X axis reversed or not, and whether points lie in it.
struct View {
    const char* name;
    QCPRange x, y;
    bool reversed = false;
    bool holdsPoints = true;
};

// The rows' points drawn at the chart's size, and the full view's ranges.
struct DrawnRows {
    explicit DrawnRows(const std::vector<Row>& rows) : state(MakeState(rows)) {}
    bool Draw() {
        if (!ShowAtChartSize(plot) || !plot.PlotFields(*state, kX, kY)) return false;
        custom = plot.findChild<QCustomPlot*>(kXyPlotName);
        fullX = custom->xAxis->range();
        fullY = custom->yAxis->range();
        return true;
    }
    XyPoints& Points() { return PointsOf(plot); }
    View TenthAroundTheMiddle() const {
        return {"a tenth around the middle", QCPRange(fullX.center() - fullX.size() / 20, fullX.center() + fullX.size() / 20),
                QCPRange(fullY.center() - fullY.size() / 20, fullY.center() + fullY.size() / 20)};
    }
    void Show(const View& view) {
        custom->xAxis->setRangeReversed(view.reversed);
        custom->xAxis->setRange(view.x);
        custom->yAxis->setRange(view.y);
        custom->replot();
    }

    std::unique_ptr<TelemetryState> state;
    XyPlot plot;
    QCustomPlot* custom = nullptr;
    QCPRange fullX, fullY;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Row>)
Q_DECLARE_METATYPE(std::vector<XyPoint>)

class XyPlotTest : public QObject {
    Q_OBJECT
private slots:
    void pointsAreTheRecordsValues_data();
    void pointsAreTheRecordsValues();
    void hoverNamesTheRecordItsTimeAndBothValues();
    void axesNameCaptionAndUnit();
    void fieldsOfTwoKindsAreRefused();
    void dialogOffersFieldsOfOneKindRssiFirst();
    void hoverFindsTheNearestPointAsAScanDoes_data();
    void hoverFindsTheNearestPointAsAScanDoes();
    void everyPointIsDrawnAndNothingElse();
    void cellsMarkWhatAScanMarks_data();
    void cellsMarkWhatAScanMarks();
    void answersAsACurveHoldingThePoints();
};

void XyPlotTest::pointsAreTheRecordsValues_data() {
    QTest::addColumn<std::vector<Row>>("rows");
    QTest::addColumn<std::vector<XyPoint>>("points");
    QTest::addColumn<int>("leftOut");
    QTest::newRow("every record a point, in record order, x not sorted")
        << std::vector<Row>{{30, 1}, {10, 2}, {20, 3}, {10, 4}}
        << std::vector<XyPoint>{{1, 30, 1}, {2, 10, 2}, {3, 20, 3}, {4, 10, 4}} << 0;
    QTest::newRow("a value not finite leaves its record out")
        << std::vector<Row>{{1, 2}, {kNaN, 3}, {4, kInf}, {5, 6}, {-kInf, kNaN}}
        << std::vector<XyPoint>{{1, 1, 2}, {4, 5, 6}} << 3;
    QTest::newRow("no records") << std::vector<Row>{} << std::vector<XyPoint>{} << 0;
}

void XyPlotTest::pointsAreTheRecordsValues() {
    QFETCH(std::vector<Row>, rows);
    QFETCH(std::vector<XyPoint>, points);
    QFETCH(int, leftOut);
    const auto state = MakeState(rows);
    XyPlot plot;
    QVERIFY(plot.PlotFields(*state, kX, kY));
    const std::vector<XyPoint> seen = plot.Points();
    QCOMPARE(seen.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        QCOMPARE(seen[i].record, points[i].record);
        QCOMPARE(seen[i].x, points[i].x);
        QCOMPARE(seen[i].y, points[i].y);
    }
    QCOMPARE(plot.LeftOut(), leftOut);
    QCOMPARE(plot.Title().startsWith(QString("%1 STM32 records").arg(rows.size())), true);
    QCOMPARE(plot.Title().contains("left out"), leftOut > 0);
    // Points only: no line joins them.
    auto* curve = plot.findChild<QCustomPlot*>(kXyPlotName)->plottable(0);
    QCOMPARE(qobject_cast<QCPCurve*>(curve)->lineStyle(), QCPCurve::lsNone);
}

void XyPlotTest::hoverNamesTheRecordItsTimeAndBothValues() {
    const auto state = MakeState({{10, 40}, {20, 30}, {30, 20}, {40, 10}});
    XyPlot plot;
    plot.resize(500, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QVERIFY(plot.PlotFields(*state, kX, kY));
    for (const XyPoint& point : plot.Points()) {
        const QPoint at = plot.PointPosition(point);
        const QString expected = QString("Record %1\n21.07.2020 14:00:%2.250\nRSSI FM TC: %3\nRSSI FM HAM: %4")
                                     .arg(point.record)
                                     .arg(point.record - 1, 2, 10, QChar('0'))
                                     .arg(point.x)
                                     .arg(point.y);
        QCOMPARE(plot.PointToolTip(at), expected);
        QCOMPARE(plot.PointToolTip(at + QPoint(2, -2)), expected); // near is enough
    }
    // Far from any point: nothing to name.
    const QPoint between = (plot.PointPosition(plot.Points()[0]) + plot.PointPosition(plot.Points()[1])) / 2 + QPoint(0, -60);
    QCOMPARE(plot.PointToolTip(between), QString());
    // The tip as the user gets it, from the plot's tool tip event.
    auto* widget = plot.findChild<QCustomPlot*>(kXyPlotName);
    const QPoint at = widget->mapFrom(&plot, plot.PointPosition(plot.Points()[2]));
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("Record 3\n21.07.2020 14:00:02.250\nRSSI FM TC: 30\nRSSI FM HAM: 20"));
    QToolTip::hideText();
}

void XyPlotTest::axesNameCaptionAndUnit() {
    const auto state = MakeState({{1, 2}, {3, 4}});
    XyPlot plot;
    QVERIFY(plot.PlotFields(*state, kX, 9));
    QCOMPARE(plot.XAxisLabel(), QString("RSSI FM TC"));
    QCOMPARE(plot.YAxisLabel(), QString("Battery Volt TX (V)"));
    XyPlotWindow window;
    QVERIFY(window.PlotFields(*state, 9, kY));
    QCOMPARE(window.windowTitle(), QString("Plot X-Y: RSSI FM HAM against Battery Volt TX"));
    QCOMPARE(window.Plot().XAxisLabel(), QString("Battery Volt TX (V)"));
}

void XyPlotTest::fieldsOfTwoKindsAreRefused() {
    const auto state = MakeState({{1, 2}});
    XyPlot plot;
    QVERIFY(plot.PlotFields(*state, kX, kY));
    QVERIFY(!plot.PlotFields(*state, 9, 39)); // STM32 against AVR: no record pairs them
    QVERIFY(!plot.PlotFields(*state, -1, 9));
    QCOMPARE(plot.XField(), kX); // what was drawn stays
    QCOMPARE(plot.Points().size(), std::size_t{1});
}

void XyPlotTest::dialogOffersFieldsOfOneKindRssiFirst() {
    const auto listed = [](const QComboBox* list) {
        std::vector<int> fields;
        for (int i = 0; i < list->count(); ++i) fields.push_back(list->itemData(i).toInt());
        return fields;
    };
    XyFieldsDialog first(-1, -1);
    QCOMPARE(first.XField(), kX);
    QCOMPARE(first.YField(), kY);
    QCOMPARE(first.XList()->count(), kFieldCount);
    // Choosing an AVR field across offers the other AVR fields up.
    first.XList()->setCurrentIndex(first.XList()->findData(40));
    std::vector<int> expected;
    for (int f = 31; f < kFieldCount; ++f)
        if (f != 40) expected.push_back(f);
    QCOMPARE(listed(first.YList()), expected);
    // A Y field that still fits stays chosen.
    first.YList()->setCurrentIndex(first.YList()->findData(41));
    first.XList()->setCurrentIndex(first.XList()->findData(39));
    QCOMPARE(first.YField(), 41);
    QCOMPARE(first.YList()->itemText(first.YList()->currentIndex()), QString("RSSI Const Count  [rssi_const_count]"));
    // The last choice comes back; one that does not fit gives the RSSI fields.
    XyFieldsDialog again(9, 8);
    QCOMPARE(again.XField(), 9);
    QCOMPARE(again.YField(), 8);
    XyFieldsDialog mixed(9, 39);
    QCOMPARE(mixed.XField(), kX);
    QCOMPARE(mixed.YField(), kY);
}

void XyPlotTest::hoverFindsTheNearestPointAsAScanDoes_data() {
    QTest::addColumn<std::vector<Row>>("rows");
    QTest::newRow("cloud") << Cloud(30000);
    QTest::newRow("half the cloud beyond the sample") << HalfBeyondTheSample(Cloud(30720), 5000.0);
}

// The point named under the pointer is the one a look at every point finds:
// the nearest in pixels, the first record of equally near ones; over the
// full view, zoomed in, and zoomed into an empty part.
void XyPlotTest::hoverFindsTheNearestPointAsAScanDoes() {
    QFETCH(std::vector<Row>, rows);
    DrawnRows drawn(rows);
    QVERIFY(drawn.Draw());
    XyPoints& points = drawn.Points();
    QCustomPlot* custom = drawn.custom;
    XyPlot& plot = drawn.plot;
    const std::vector<View> views = {
        {"full view", drawn.fullX, drawn.fullY},
        drawn.TenthAroundTheMiddle(),
        {"the hole", QCPRange(1950.0, 2050.0), QCPRange(1550.0, 1650.0)},
        {"far beside all points", QCPRange(-9000.0, -8000.0), QCPRange(-9000.0, -8000.0)},
    };
    for (const View& view : views) {
        drawn.Show(view);
        const QRect area = custom->axisRect()->rect();
        int compared = 0;
        std::vector<QPointF> cursors;
        for (int y = area.top(); y <= area.bottom(); y += 9)
            for (int x = area.left(); x <= area.right(); x += 9) cursors.emplace_back(x + 0.5, y + 0.5);
        // On repeated points: ties.
        for (const XyPoint& point : plot.Points())
            if (point.x == std::round(point.x / 100.0) * 100.0 && point.y == std::round(point.y / 100.0) * 100.0)
                cursors.emplace_back(custom->xAxis->coordToPixel(point.x), custom->yAxis->coordToPixel(point.y));
        for (const QPointF cursor : cursors) {
            if (!area.contains(cursor.toPoint())) continue;
            QVariant details;
            const double distance = points.selectTest(cursor, false, &details);
            const auto [index, squared] = points.NearestByScan(cursor);
            QVERIFY(index >= 0);
            QCOMPARE(distance, std::sqrt(squared));
            const QCPDataSelection selection = details.value<QCPDataSelection>();
            QVERIFY2(selection.dataRange().begin() == index,
                     qPrintable(QString("%1 at %2,%3").arg(view.name).arg(cursor.x()).arg(cursor.y())));
            ++compared;
        }
        QVERIFY(compared > 500);
    }
}

// However many points there are, every point's pixel is drawn, and nothing
// is drawn farther than a dot's reach from a point: after the first drawing,
// a drawing of the same fields again (which keeps what it read), a pan and a zoom.
void XyPlotTest::everyPointIsDrawnAndNothingElse() {
    const auto state = MakeState(Cloud(20000));
    XyPlot plot;
    QVERIFY(ShowAtChartSize(plot));
    QCustomPlot* custom = plot.findChild<QCustomPlot*>(kXyPlotName);
    const auto check = [&](const char* step, std::size_t leastInView = 200) {
        const QRect area = custom->axisRect()->rect();
        const QImage image = custom->toPixmap().toImage().copy(area);
        const QRgb dot = kChartSeriesColors[0].rgb() & 0xFFFFFF;
        std::set<std::pair<int, int>> occupied;
        for (const XyPoint& point : plot.Points()) {
            const double px = std::floor(custom->xAxis->coordToPixel(point.x)) - area.left();
            const double py = std::floor(custom->yAxis->coordToPixel(point.y)) - area.top();
            if (px >= 0 && px < area.width() && py >= 0 && py < area.height())
                occupied.emplace(static_cast<int>(px), static_cast<int>(py));
        }
        QVERIFY2(occupied.size() >= leastInView, step);
        // The axes and their ticks (five pixels into the rect) are drawn over the left and bottom edge.
        for (const auto& [x, y] : occupied)
            if (x > 5 && y < area.height() - 6)
                QVERIFY2((image.pixel(x, y) & 0xFFFFFF) == dot, qPrintable(QString("%1: %2,%3 not drawn").arg(step).arg(x).arg(y)));
        // Each drawn pixel lies within a dot's reach (two pixels, and one of
        // the painter's rounding) of an occupied one.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) != dot) continue;
                bool near = false;
                for (int dy = -3; dy <= 3 && !near; ++dy)
                    for (int dx = -3; dx <= 3 && !near; ++dx) near = occupied.count({x + dx, y + dy}) > 0;
                QVERIFY2(near, qPrintable(QString("%1: %2,%3 drawn without a point").arg(step).arg(x).arg(y)));
            }
        }
    };
    QVERIFY(plot.PlotFields(*state, kX, kY));
    const std::size_t pointsBefore = plot.Points().size();
    check("first drawing");
    QVERIFY(plot.PlotFields(*state, kX, kY));
    check("drawn again");
    const QCPRange x = custom->xAxis->range();
    custom->xAxis->setRange(x.lower - x.size() / 10, x.upper - x.size() / 10);
    custom->replot();
    check("panned");
    custom->xAxis->setRange(x.center() - x.size() / 20, x.center() + x.size() / 20);
    custom->replot();
    check("zoomed");
    custom->yAxis->setRange(1150.0, 1450.0); // below the hole
    custom->replot();
    check("zoomed on both axes");
    custom->xAxis->setRange(-9000.0, -8000.0);
    custom->replot();
    check("beside all points", 0);
    // More records: drawn again, the new points among them.
    for (int n = 0; n < 50; ++n) {
        TelemetryRecord& record = zelvora::testing::AddRecord(*state, FrameKind::Stm, "21.07.2020 15:00:00.250");
        record.values[kX] = 100.0 + n;
        record.values[kY] = 5000.0 - n;
    }
    QVERIFY(plot.PlotFields(*state, kX, kY));
    QCOMPARE(plot.Points().size(), pointsBefore + 50);
    check("with more records");
    // A first drawing that makes the grid over the whole extents.
    const auto beyond = MakeState(HalfBeyondTheSample(Cloud(20480), 5000.0));
    QVERIFY(plot.PlotFields(*beyond, kX, kY));
    check("half the points beyond the sample");
}

void XyPlotTest::cellsMarkWhatAScanMarks_data() {
    // 6,200 records on whole numbers from 0 to 100 each way (x every one,
    // y 62 of them); 5,952 points at about sixteen to a cell make 20 x 20
    // cells 5 wide and high, many points on their edges. Every seventh point
    // lies a quarter left of its number, some of them just inside a cell's right edge.
    std::vector<Row> rows;
    for (int n = 0; n < 6200; ++n) {
        const double x = n % 101;
        rows.push_back({n % 7 == 0 && x > 0 ? x - 0.25 : x, static_cast<double>(n / 101 * 37 % 101)});
    }
    for (int n = 3; n < 6200; n += 50) rows[static_cast<std::size_t>(n)].x = kNaN;
    for (int n = 11; n < 6200; n += 50) rows[static_cast<std::size_t>(n)].y = -kInf;
    QTest::addColumn<std::vector<Row>>("rows");
    QTest::newRow("points on whole numbers") << rows;
    QTest::newRow("half of them beyond the sample") << HalfBeyondTheSample(rows, 100.5);
}

// The pixels marked from the cells that meet a view are those a look at
// every point marks: points on the cells' edges and on the view's edges,
// views inside one cell, beside all points, on a reversed axis, at two
// device pixel ratios, with records without a point among the points; with
// the cells from a sample of the records and from the whole extents.
void XyPlotTest::cellsMarkWhatAScanMarks() {
    QFETCH(std::vector<Row>, rows);
    DrawnRows drawn(rows);
    QVERIFY(drawn.Draw());
    const QCPRange all(-10, 110);
    const std::vector<View> views = {
        {"full view", drawn.fullX, drawn.fullY},
        {"edges on points and on cells' edges", QCPRange(25, 75), QCPRange(10, 60)},
        {"edges just inside cells' edges", QCPRange(25.000001, 74.999999), QCPRange(9.999999, 60.000001)},
        {"the points at 100 a fraction of a pixel right of the view", QCPRange(50, 99.99), all},
        {"the right edge between points and a cell's edge", QCPRange(25, 74.6), all},
        {"inside one cell", QCPRange(30.5, 34.5), QCPRange(35.5, 39.5)}, // y = 37 among them
        {"between the points", QCPRange(30.2, 30.8), QCPRange(40.2, 40.8), false, false},
        {"one row of points on the bottom edge", all, QCPRange(100, 130)},
        drawn.TenthAroundTheMiddle(),
        {"moved by a tenth", QCPRange(drawn.fullX.lower - drawn.fullX.size() / 10, drawn.fullX.upper - drawn.fullX.size() / 10),
         drawn.fullY},
        {"beside all points", QCPRange(500, 600), QCPRange(-600, -500), false, false},
        {"reversed", QCPRange(20, 45), QCPRange(20, 45), true},
    };
    for (const View& view : views) {
        drawn.Show(view);
        for (const qreal ratio : {1.0, 2.0}) {
            const std::vector<std::uint8_t> byScan = drawn.Points().MarkedByScan(ratio);
            const std::vector<std::uint8_t> byCells = drawn.Points().MarkedByCells(ratio);
            const QString where = QString("%1 at %2").arg(view.name).arg(ratio);
            QVERIFY2(byCells == byScan, qPrintable(where));
            QVERIFY2((std::count(byScan.begin(), byScan.end(), 1) > 0) == view.holdsPoints, qPrintable(where));
        }
    }
}

// What the rest of the chart library asks of a plottable's points (its 1D
// interface, ranges, points in a rectangle) is answered as a QCPCurve
// holding the plot's points answers it, records without a point left out.
void XyPlotTest::answersAsACurveHoldingThePoints() {
    DrawnRows drawn({{3, 1}, {kNaN, 2}, {-1, 5}, {2, kInf}, {5, -4}, {4, 4}, {-kInf, kNaN}, {2, 3}, {-2, -3}});
    QVERIFY(drawn.Draw());
    XyPoints& points = drawn.Points();
    QCustomPlot* custom = drawn.custom;
    auto* curve = new QCPCurve(custom->xAxis, custom->yAxis);
    for (const XyPoint& point : drawn.plot.Points()) curve->addData(point.record, point.x, point.y);
    custom->replot();
    QCPPlottableInterface1D* held = points.interface1D();
    QCPPlottableInterface1D* expected = curve->interface1D();
    QCOMPARE(held->dataCount(), 6);
    QCOMPARE(held->dataCount(), expected->dataCount());
    QCOMPARE(held->sortKeyIsMainKey(), expected->sortKeyIsMainKey());
    for (int i = 0; i < expected->dataCount(); ++i) {
        QCOMPARE(held->dataMainKey(i), expected->dataMainKey(i));
        QCOMPARE(held->dataSortKey(i), expected->dataSortKey(i));
        QCOMPARE(held->dataMainValue(i), expected->dataMainValue(i));
        QCOMPARE(held->dataValueRange(i), expected->dataValueRange(i));
        QCOMPARE(held->dataPixelPosition(i), expected->dataPixelPosition(i));
    }
    for (const double sortKey : {-1.0, 1.0, 1.5, 2.0, 3.0, 7.0, 9.0, 10.0}) {
        for (const bool expanded : {false, true}) {
            QCOMPARE(held->findBegin(sortKey, expanded), expected->findBegin(sortKey, expanded));
            QCOMPARE(held->findEnd(sortKey, expanded), expected->findEnd(sortKey, expanded));
        }
    }
    for (const QCP::SignDomain domain : {QCP::sdBoth, QCP::sdNegative, QCP::sdPositive}) {
        bool heldFound = false, expectedFound = false;
        QCOMPARE(points.getKeyRange(heldFound, domain), curve->getKeyRange(expectedFound, domain));
        QCOMPARE(heldFound, expectedFound);
        for (const QCPRange keys : {QCPRange(), QCPRange(1.5, 4.5)}) {
            QCOMPARE(points.getValueRange(heldFound, domain, keys), curve->getValueRange(expectedFound, domain, keys));
            QCOMPARE(heldFound, expectedFound);
        }
    }
    const QRect area = custom->axisRect()->rect();
    for (const QRectF rect : {QRectF(area), QRectF(area.topLeft(), area.center()), QRectF(area.center(), area.bottomRight())})
        QCOMPARE(held->selectTestRect(rect, false), expected->selectTestRect(rect, false));
}

QTEST_MAIN(XyPlotTest)
#include "chart_xy_plot_test.moc"
