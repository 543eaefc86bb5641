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

#include "core/field_table.h"
#include "core/telemetry_state.h"
#include "tests/support/made_records.h"
#include "ui/chart/xy_fields_dialog.h"
#include "ui/chart/xy_plot.h"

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

QTEST_MAIN(XyPlotTest)
#include "chart_xy_plot_test.moc"
