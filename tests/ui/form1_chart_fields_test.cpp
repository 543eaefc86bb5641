// Fields added to the chart and taken out with Ctrl+click on their option
// buttons, the ninth refused on the status line, a plain click back to one
// field; "Plot X-Y..." from the Record menu and the chart's context menu.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "ui/chart/field_chart.h"
#include "ui/chart/xy_plot.h"
#include "ui/form1.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// Holding Ctrl is what turns a click on an option button from choosing one field into adding or
// taking out a field, so every Ctrl+click in these tests goes through here.
void CtrlClick(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, Qt::ControlModifier); }

// Answers the next modal dialog once it shows, with `answer` run on it first.
void AnswerDialog(const std::function<void(QDialog&)>& answer) {
    // The timer has to be set before the action that opens the dialog. Its zero-delay call only
    // runs on a later pass of the event loop, and the modal dialog's own loop provides that pass,
    // so by then the dialog is the active modal widget.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // qFatal ends the whole test run. A test that expected a dialog and got none therefore
        // fails at once instead of running on.
        if (!dialog) qFatal("no dialog to answer");
        answer(*dialog);
    });
}

} // namespace

// Each test builds its own window and loads the same sample pass. Chart state therefore never
// carries over from one test to the next.
class Form1ChartFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ctrlClickAddsAndTakesOutFields();
    void ninthFieldAndLastFieldAreRefused();
    void plainClickGoesBackToOneField();
    void switchesKeepTheChosenFields();
    void fieldsOfBothFramesShareTheTimeAxis();
    void plotXyFromTheRecordMenuAndTheChart();

private:
    // Loads the sample KISS log through File Open and waits for the load to end. It checks that
    // STM32 records arrived, because the chart checks compare row counts with them.
    void Load(TestWindow& window);
};

// Every test loads this sample, so a missing file is reported once here, before any window is
// built.
void Form1ChartFieldsTest::initTestCase() { QVERIFY(QFile::exists(SampleKiss())); }

void Form1ChartFieldsTest::Load(TestWindow& window) {
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);
}

// Starting from a plain click on field 9 (Battery Volt TX, in V), each Ctrl+click adds or takes
// out one field. A second unit (mA, then C) goes to the right axis, and its label joins the units,
// as in "mA, C". Once only volts are left, the right axis goes away. The legend shows units while
// more than one field is charted.
void Form1ChartFieldsTest::ctrlClickAddsAndTakesOutFields() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    FieldChart* chart = WidgetsOf(window).MSChart2;
    // A plain click leaves the chart with field 9 alone, so the first step starts from one known
    // series.
    QTest::mouseClick(grid.Option1[9], Qt::LeftButton);
    struct Step {
        int field;
        QStringList legend;
        QString rightAxis;
    };
    // Each Ctrl+click and the chart after it.
    const std::vector<Step> steps = {
        {8, {"Battery Volt TX (V)", "Battery Curr TX (mA, right axis)"}, "mA"},
        {11, {"Battery Volt TX (V)", "Battery Curr TX (mA, right axis)", "Battery Volt RX (V)"}, "mA"},
        {12, {"Battery Volt TX (V)", "Battery Curr TX (mA, right axis)", "Battery Volt RX (V)", "STM32 Temp (C, right axis)"}, "mA, C"},
        {8, {"Battery Volt TX (V)", "Battery Volt RX (V)", "STM32 Temp (C, right axis)"}, "C"},
        {12, {"Battery Volt TX (V)", "Battery Volt RX (V)"}, ""}, // the second unit gone, its axis too
        {9, {"Battery Volt RX (V)"}, ""},
    };
    for (const Step& step : steps) {
        CtrlClick(grid.Option1[step.field]);
        QCOMPARE(chart->LegendTexts(), step.legend);
        QCOMPARE(chart->SeriesCount(), static_cast<int>(step.legend.size()));
        QCOMPARE(chart->HasRightAxis(), !step.rightAxis.isEmpty());
        QCOMPARE(chart->RightAxisLabel(), step.rightAxis);
        // The chart has one row per STM32 record, whatever number of fields it shows.
        QCOMPARE(chart->RowCount(), window->State().Count(FrameKind::Stm));
    }
    QCOMPARE(chart->ChartFieldKeys(), std::vector<std::string>{"battery_voltage_rx"});
    QCOMPARE(WidgetsOf(window).Frame1->title(), QString("Battery Volt RX (V)"));
    // The frame's title lists every charted field with its unit, joined by ", ". Here that is the
    // remaining RX voltage and the newly added field 13.
    CtrlClick(grid.Option1[13]);
    QCOMPARE(WidgetsOf(window).Frame1->title(), QString("Battery Volt RX (V), PA Temp (C)"));
    QCOMPARE(ChosenFieldOf(window), 13); // the record view follows the field clicked
    // Ctrl+Space on the focused button does what Ctrl+click does.
    grid.Option1[13]->setFocus();
    // Field 13 was added by the Ctrl+click just above. Ctrl+Space takes it out again and leaves
    // only the RX voltage.
    QTest::keyClick(grid.Option1[13], Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(chart->LegendTexts(), QStringList{"Battery Volt RX (V)"});
}

// The chart holds kMaxChartFields series. One more is refused without changing the chart and the
// refusal is reported. After a field is taken out there is room again. A Ctrl+click on the only
// charted field is refused as well.
void Form1ChartFieldsTest::ninthFieldAndLastFieldAreRefused() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    FieldChart* chart = WidgetsOf(window).MSChart2;
    QTest::mouseClick(grid.Option1[0], Qt::LeftButton);
    // Field 0 comes from the plain click and fields 1 up to kMaxChartFields - 1 are added, which
    // fills the chart to its limit.
    for (int field = 1; field < kMaxChartFields; ++field) CtrlClick(grid.Option1[field]);
    QCOMPARE(chart->SeriesCount(), kMaxChartFields);
    const QStringList legend = chart->LegendTexts();
    // Field 20 is the ninth field: the series count and the legend must stay exactly as they were.
    CtrlClick(grid.Option1[20]);
    QCOMPARE(chart->SeriesCount(), kMaxChartFields);
    QCOMPARE(chart->LegendTexts(), legend);
    // The whole message: the line itself may shorten it.
    QCOMPARE(WidgetsOf(window).Text4->toolTip(),
             QString("TX Err CAN not added: a chart shows at most 8 fields (Ctrl+click one of them to take it out)"));
    // Taking one out makes room again.
    CtrlClick(grid.Option1[3]);
    // With field 3 taken out, field 20 now goes in, and it is appended as the last charted key.
    CtrlClick(grid.Option1[20]);
    QCOMPARE(chart->SeriesCount(), kMaxChartFields);
    QCOMPARE(chart->ChartFieldKeys().back(), std::string("tx_err_can"));

    // The chart's only field stays.
    QTest::mouseClick(grid.Option1[9], Qt::LeftButton);
    // Field 9 is the only charted field, so this Ctrl+click is refused. Its legend entry carries
    // no unit, as any single-field chart shows it.
    CtrlClick(grid.Option1[9]);
    QCOMPARE(chart->LegendTexts(), QStringList{"Battery Volt TX"});
    QVERIFY(WidgetsOf(window).Text4->toolTip().startsWith("Battery Volt TX is the chart's only field"));
}

// A right click shows a pair of fields, Ctrl+click adds to the pair, a plain click goes back to
// one field, and a new load starts from the first field again.
void Form1ChartFieldsTest::plainClickGoesBackToOneField() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    FieldChart* chart = WidgetsOf(window).MSChart2;
    // A pair shown, then fields added to it.
    QTest::mouseClick(grid.Option1[9], Qt::RightButton);
    QCOMPARE(chart->SeriesCount(), 2);
    CtrlClick(grid.Option1[8]);
    QCOMPARE(chart->LegendTexts(),
             (QStringList{"Battery Volt TX (V)", "Battery Volt RX (V)", "Battery Curr TX (mA, right axis)"}));
    // A plain click on a field that is already charted still drops the others. With volts gone,
    // the right axis goes too.
    QTest::mouseClick(grid.Option1[8], Qt::LeftButton);
    QCOMPARE(chart->LegendTexts(), QStringList{"Battery Curr TX"});
    QVERIFY(!chart->HasRightAxis());
    QCOMPARE(WidgetsOf(window).Frame1->title(), QString("Battery Curr TX (mA)"));
    // A file's end starts again from field 1.
    CtrlClick(grid.Option1[9]);
    // The reload comes after the chart was changed. Afterwards only the first field, whose legend
    // reads "Config", is left.
    Load(window);
    QCOMPARE(chart->LegendTexts(), QStringList{"Config"});
}

// The bar-style and time-axis switches redraw the chart but keep the two chosen fields and the
// right axis that their units need.
void Form1ChartFieldsTest::switchesKeepTheChosenFields() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    const Form1Widgets w = WidgetsOf(window);
    QTest::mouseClick(grid.Option1[9], Qt::LeftButton);
    CtrlClick(grid.Option1[8]);
    const QStringList legend = w.MSChart2->LegendTexts();
    // The current state is read first so that the check holds whichever way the switch starts.
    const bool bars = w.Check1->isChecked();
    w.Check1->click();
    QCOMPARE(w.MSChart2->BarStyle(), !bars);
    QCOMPARE(w.MSChart2->LegendTexts(), legend);
    w.CheckTimeAxis->click();
    QVERIFY(w.MSChart2->TimeAxisInUse());
    QCOMPARE(w.MSChart2->SeriesCount(), 2);
    QVERIFY(w.MSChart2->HasRightAxis());
}

// The AVR count check makes sure the sample has records of the second frame kind for field 39 to
// draw from.
void Form1ChartFieldsTest::fieldsOfBothFramesShareTheTimeAxis() {
    TestWindow window;
    Load(window);
    QVERIFY(window->State().Count(FrameKind::Avr) > 0);
    const GridControls grid = GridOf(window);
    const Form1Widgets w = WidgetsOf(window);
    QVERIFY(!w.CheckTimeAxis->isChecked());
    QTest::mouseClick(grid.Option1[9], Qt::LeftButton);
    // Adding field 39 (Runtime) to an STM32 field puts the chart on the time axis by itself,
    // without touching the user's time-axis switch.
    CtrlClick(grid.Option1[39]);
    QVERIFY(w.MSChart2->TimeAxisInUse());
    QVERIFY(!w.CheckTimeAxis->isChecked()); // the user's switch stays as it was
    QCOMPARE(w.MSChart2->LegendTexts(), (QStringList{"Battery Volt TX (V)", "Runtime (ms, right axis)"}));
    QVERIFY(w.MSChart2->VisibleTimeRange());
    CtrlClick(grid.Option1[39]);
    // Once field 39 is taken out again, the chart goes back off the time axis.
    QVERIFY(!w.MSChart2->TimeAxisInUse());
}

// The Record menu's "Plot X-Y..." opens a dialog and fills one X-Y window. The chart's context
// menu opens the same dialog. Cancel leaves the last plot in place.
void Form1ChartFieldsTest::plotXyFromTheRecordMenuAndTheChart() {
    TestWindow window;
    Load(window);
    const Form1Widgets w = WidgetsOf(window);
    // The dialog offers the RSSI fields; OK plots them.
    QString offered;
    AnswerDialog([&offered](QDialog& dialog) {
        offered = dialog.findChild<QComboBox*>("XyXField")->currentText() + " / " +
                  dialog.findChild<QComboBox*>("XyYField")->currentText();
        dialog.accept();
    });
    w.MnuPlotXy->trigger();
    // With no choice made yet, the dialog preselects the two RSSI fields, shown as "frame: label
    // [key]".
    QCOMPARE(offered, QString("STM32: RSSI FM TC  [rssi_fm_tc] / RSSI FM HAM  [rssi_fm_ham]"));
    auto* xy = window->findChild<XyPlotWindow*>("XyPlotWindow");
    QVERIFY(xy);
    QVERIFY(xy->isVisible());
    QCOMPARE(xy->Plot().XField(), 25);
    QCOMPARE(xy->Plot().YField(), 26);
    const int records = window->State().Count(FrameKind::Stm);
    // Each STM32 record is either a point or counted as left out, so the two together equal the
    // record count.
    QCOMPARE(static_cast<int>(xy->Plot().Points().size()) + xy->Plot().LeftOut(), records);
    for (const XyPoint& point : xy->Plot().Points()) {
        const TelemetryRecord& record = window->State().Record(FrameKind::Stm, point.record);
        // Each point keeps the index of its record, so its x and y can be checked against that
        // record's values at fields 25 and 26.
        QCOMPARE(point.x, record.values[25]);
        QCOMPARE(point.y, record.values[26]);
    }

    // From the chart's context menu, another choice; Cancel keeps what is shown.
    auto* plotXy = WidgetsOf(window).MSChart2->ContextMenu()->findChild<QAction*>("ChartPlotXy");
    QVERIFY(plotXy);
    AnswerDialog([](QDialog& dialog) {
        auto* x = dialog.findChild<QComboBox*>("XyXField");
        // The combo items carry field indices as data, so findData picks fields 39 and 33 by
        // index.
        x->setCurrentIndex(x->findData(39));
        auto* y = dialog.findChild<QComboBox*>("XyYField");
        y->setCurrentIndex(y->findData(33));
        dialog.accept();
    });
    plotXy->trigger();
    QCOMPARE(xy->Plot().XField(), 39);
    QCOMPARE(xy->Plot().YField(), 33);
    // Fields 39 and 33 are counted against the AVR records, not the STM32 ones.
    QCOMPARE(static_cast<int>(xy->Plot().Points().size()) + xy->Plot().LeftOut(), window->State().Count(FrameKind::Avr));
    // Rejecting the dialog leaves the plot on fields 39 and 33.
    AnswerDialog([](QDialog& dialog) { dialog.reject(); });
    w.MnuPlotXy->trigger();
    QCOMPARE(xy->Plot().XField(), 39);
    // One X-Y window, drawn again for each choice.
    QCOMPARE(window->findChildren<XyPlotWindow*>().size(), 1);
}

// QTEST_MAIN supplies main(): it creates the application object and runs every private slot in
// order.
QTEST_MAIN(Form1ChartFieldsTest)
#include "form1_chart_fields_test.moc"
