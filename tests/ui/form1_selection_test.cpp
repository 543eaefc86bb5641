// Field clicks: the highlight, the frame caption with the unit, the one
// exclusive group across both frames, and the pair gesture (Shift or the
// right button pressed for this click; a key held from an earlier click does
// not count; the selection after a finished file never draws a pair).
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include "chart_test_support.h"

#include "chart/field_chart.h"
#include "field_grid.h"
#include "log_tab.h"
#include "field_selection.h"
#include "window_colors.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

class Form1SelectionTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest always calls initTestCase first, wherever it stands in this list, so this slot still
    // runs after the sample file has been checked.
    void timeAxisSwitchIsRememberedInTheSettings();
    void initTestCase();
    // QtTest pairs this with the slot of the same name without the suffix, so the click test runs
    // once for each row added here.
    void clickSelectsHighlightsAndCaptions_data();
    void clickSelectsHighlightsAndCaptions();
    void oneExclusiveGroupAcrossBothFrames();
    void shiftPressedForTheClickDrawsThePair();
    void shiftHeldFromAnEarlierClickDoesNotCount();
    void shiftPressedBeforeTheButtonIsReleasedCounts();
    void rightButtonSelectsAndDrawsThePair();
    void pairGestureOnAFieldWithoutPairKeepsTheChart();
    void fileDoneNeverDrawsAPair();
    void styleSwitchRedrawsTheSelectedField();
    void styleSwitchBeforeAnySelectionDrawsTheFirstField();

private:
    // A failed QVERIFY here only leaves this helper; the calling slot keeps running, but the test
    // is already marked failed.
    void Load(TestWindow& window);
    // Returns the legend entries in series order, so the pair checks below also pin which field of
    // a pair is drawn first.
    QStringList Legend(TestWindow& window) { return WidgetsOf(window).MSChart2->LegendTexts(); }
};

// Fails once at the start instead of in every slot that loads the sample.
void Form1SelectionTest::initTestCase() { QVERIFY(QFile::exists(SampleKiss())); }

void Form1SelectionTest::Load(TestWindow& window) {
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    // A non-empty table keeps the row-count comparisons from passing with zero on both sides.
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);
}

// Each row is a grid index and the expected frame caption: the field name, plus its unit in
// parentheses when it has one, as rows 0 and 44 show.
void Form1SelectionTest::clickSelectsHighlightsAndCaptions_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no unit") << 0 << "ID";
    QTest::newRow("current") << 8 << "Battery Curr TX (mA)";
    QTest::newRow("runtime") << 39 << "Runtime (ms)";
    QTest::newRow("unit beyond the edge") << 34 << QString::fromUtf8("CTCSS Detection (\u00B5T)");
    QTest::newRow("AVR frame") << 44 << "Reset Count";
}

void Form1SelectionTest::clickSelectsHighlightsAndCaptions() {
    QFETCH(int, field);
    QFETCH(QString, caption);
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    // A plain left click: no modifier and no earlier Shift press, so only one series is expected.
    QTest::mouseClick(grid.Option1[field], Qt::LeftButton);

    QCOMPARE(ChosenFieldOf(window), field);
    QCOMPARE(WidgetsOf(window).Frame1->title(), caption);
    int yellow = 0;
    for (int i = 0; i < kFieldCount; ++i) {
        const QColor color = grid.Text1[i]->palette().color(QPalette::Base);
        // Each value box is checked one by one: only the clicked field's box takes the selected
        // colour.
        QCOMPARE(color, i == field ? kSelectedValueColor : kOtherValueColor);
        yellow += color == kSelectedValueColor;
        QCOMPARE(grid.Option1[i]->isChecked(), i == field);
    }
    QCOMPARE(yellow, 1);
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 1);
    QCOMPARE(Legend(window), QStringList{grid.Option1[field]->text()});
    // Fields 0 to 30 chart the STM table's rows and higher indices the AVR table's; for example,
    // row 39 expects the AVR count.
    const int rows = field <= 30 ? window->State().Count(FrameKind::Stm) : window->State().Count(FrameKind::Avr);
    QCOMPARE(WidgetsOf(window).MSChart2->RowCount(), rows);
}

void Form1SelectionTest::oneExclusiveGroupAcrossBothFrames() {
    // No file is loaded: the grid exists on an empty window, so the radio group can be tested on
    // its own.
    TestWindow window;
    const GridControls grid = GridOf(window);
    QTest::mouseClick(grid.Option1[40], Qt::LeftButton); // frame "AVR"
    // Choosing field 2 after field 40 clears 40, so the buttons of both frames form a single
    // exclusive group.
    QTest::mouseClick(grid.Option1[2], Qt::LeftButton);  // frame "STM32"
    QVERIFY(grid.Option1[2]->isChecked());
    QVERIFY(!grid.Option1[40]->isChecked());
    // A second click on the chosen button keeps it chosen.
    QTest::mouseClick(grid.Option1[2], Qt::LeftButton);
    QVERIFY(grid.Option1[2]->isChecked());
}

void Form1SelectionTest::shiftPressedForTheClickDrawsThePair() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    // The Shift press is sent to the form as a key event, and the click also carries the modifier;
    // the pair needs a fresh press for this click.
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    QTest::mouseClick(grid.Option1[11], Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyRelease(window.form.get(), Qt::Key_Shift);

    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 2);
    // The legend starts with the TX field, although field 11 (RX) was clicked; the caption still
    // names the clicked field.
    QCOMPARE(Legend(window), (QStringList{"Battery Volt TX", "Battery Volt RX"}));
    QCOMPARE(WidgetsOf(window).Frame1->title(), QString("Battery Volt RX (V)"));
    QCOMPARE(WidgetsOf(window).MSChart2->RowCount(), window->State().Count(FrameKind::Stm));

    // Pressed again for the next click: again a pair.
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    QTest::mouseClick(grid.Option1[13], Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(Legend(window), (QStringList{"STM32 Temp", "PA Temp"}));
}

void Form1SelectionTest::shiftHeldFromAnEarlierClickDoesNotCount() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    QTest::mouseClick(grid.Option1[25], Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 2);
    // Still held, not pressed again.
    QTest::mouseClick(grid.Option1[26], Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 1);
    QCOMPARE(Legend(window), QStringList{"RSSI FM HAM"});
    // A Shift pressed and let go before the click does not count either.
    QTest::keyRelease(window.form.get(), Qt::Key_Shift);
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    QTest::keyRelease(window.form.get(), Qt::Key_Shift);
    // Shift was pressed and let go before this click, so nothing is pending and field 24 draws one
    // series.
    QTest::mouseClick(grid.Option1[24], Qt::LeftButton);
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 1);
    // A plain click after all that draws one field.
    QTest::mouseClick(grid.Option1[23], Qt::LeftButton);
    QCOMPARE(Legend(window), QStringList{"DC RM TC"});
}

void Form1SelectionTest::shiftPressedBeforeTheButtonIsReleasedCounts() {
    // A click happens when the button is let go; the keys are asked then.
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    QTest::mousePress(grid.Option1[9], Qt::LeftButton);
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    // Shift arrives between the button's press and its release and still gives a pair, because the
    // keys are read at release time.
    QTest::mouseRelease(grid.Option1[9], Qt::LeftButton, Qt::ShiftModifier);
    // Clicking field 9 gives the same TX-then-RX pair as clicking field 11.
    QCOMPARE(Legend(window), (QStringList{"Battery Volt TX", "Battery Volt RX"}));
    QTest::keyRelease(window.form.get(), Qt::Key_Shift);

    // Shift let go before the release: a plain click.
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    QTest::mousePress(grid.Option1[8], Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyRelease(window.form.get(), Qt::Key_Shift);
    // Shift is already up when the button is released, so field 8 is drawn alone.
    QTest::mouseRelease(grid.Option1[8], Qt::LeftButton);
    QCOMPARE(Legend(window), QStringList{"Battery Curr TX"});

    // A press that ended off the button leaves nothing behind for a click
    // made with the keyboard.
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    QTest::mousePress(grid.Option1[10], Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyRelease(window.form.get(), Qt::Key_Shift);
    // The release happens outside the button, so field 10 gets no click; the Shift press from this
    // attempt must not carry over to the keyboard click below.
    QTest::mouseRelease(grid.Option1[10], Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
    grid.Option1[13]->setFocus();
    QTest::keyClick(grid.Option1[13], Qt::Key_Space);
    QCOMPARE(ChosenFieldOf(window), 13);
    QCOMPARE(Legend(window), QStringList{"PA Temp"});
}

void Form1SelectionTest::rightButtonSelectsAndDrawsThePair() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    // The right button both checks the radio button and asks for the pair, with no key pressed.
    QTest::mouseClick(grid.Option1[12], Qt::RightButton);
    QVERIFY(grid.Option1[12]->isChecked());
    QCOMPARE(ChosenFieldOf(window), 12);
    QCOMPARE(WidgetsOf(window).Frame1->title(), QString("STM32 Temp (C)"));
    QCOMPARE(Legend(window), (QStringList{"STM32 Temp", "PA Temp"}));
    // The next left click is a plain one.
    QTest::mouseClick(grid.Option1[10], Qt::LeftButton);
    QCOMPARE(Legend(window), QStringList{"Battery Curr RX"});
    // A right click on the field that is already chosen still redraws the chart as a pair.
    QTest::mouseClick(grid.Option1[10], Qt::RightButton);
    QCOMPARE(Legend(window), (QStringList{"Battery Curr TX", "Battery Curr RX"}));
}

void Form1SelectionTest::pairGestureOnAFieldWithoutPairKeepsTheChart() {
    TestWindow window;
    Load(window);
    const GridControls grid = GridOf(window);
    QTest::mouseClick(grid.Option1[6], Qt::LeftButton);
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    // Field 5 has no pair: the selection, caption and highlight move to it, but the chart keeps
    // showing field 6.
    QTest::mouseClick(grid.Option1[5], Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(WidgetsOf(window).Frame1->title(), QString("TX Gain"));
    QCOMPARE(grid.Text1[5]->palette().color(QPalette::Base), kSelectedValueColor);
    QCOMPARE(Legend(window), QStringList{"3v3 Current"});
}

void Form1SelectionTest::fileDoneNeverDrawsAPair() {
    TestWindow window;
    // Shift pressed and held while the load's files finish.
    QTest::keyPress(window.form.get(), Qt::Key_Shift);
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 1);
    QCOMPARE(Legend(window), QStringList{"Config"});
    // The press still counts for the user's own next click.
    QTest::mouseClick(GridOf(window).Option1[9], Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 2);
}

void Form1SelectionTest::styleSwitchRedrawsTheSelectedField() {
    TestWindow window;
    Load(window);
    FieldChart* chart = WidgetsOf(window).MSChart2;
    QCheckBox* check = WidgetsOf(window).Check1;
    QTest::mouseClick(GridOf(window).Option1[8], Qt::RightButton);
    QCOMPARE(chart->SeriesCount(), 2);
    // Check1 starts checked; clicking it clears bar style and redraws only the clicked field 8 in
    // place of the pair.
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!check->isChecked());
    QVERIFY(!chart->BarStyle());
    QCOMPARE(chart->SeriesCount(), 1); // the pair gives way to the field clicked
    QCOMPARE(Legend(window), QStringList{"Battery Curr TX"});
    // Clicking again brings bar style back.
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(chart->BarStyle());
}

void Form1SelectionTest::styleSwitchBeforeAnySelectionDrawsTheFirstField() {
    TestWindow window;
    // With nothing loaded or chosen, the switch draws field 0 with zero rows.
    QTest::mouseClick(WidgetsOf(window).Check1, Qt::LeftButton);
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 1);
    QCOMPARE(Legend(window), QStringList{"ID"});
    QCOMPARE(WidgetsOf(window).MSChart2->RowCount(), 0);
    QVERIFY(!WidgetsOf(window).MSChart2->BarStyle());
}

// The "T" switch beside the style switch puts reception times on the chart's
// axis, redraws the selected field and is kept in conf.ini for the next run.
void Form1SelectionTest::timeAxisSwitchIsRememberedInTheSettings() {
    // The settings live in a temporary program folder, so the real configuration is never touched.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString conf = program.filePath("conf.ini");
    {
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SCREENSHOT=NO\r\n");
    }
    // Returns an empty array when the file can't be opened, so later comparisons fail instead of
    // reading stale data.
    const auto readConf = [&conf] {
        QFile file(conf);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        TestWindow window(program.path());
        QCheckBox* timeSwitch = WidgetsOf(window).CheckTimeAxis;
        QVERIFY(!timeSwitch->isChecked()); // the record axis is the default
        window.dialog->Select(Bytes(SampleKiss()));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
        // Selects field 6 directly through the slot, with no mouse event and so no pair gesture.
        window->Option1_Click(6);
        FieldChart* chart = WidgetsOf(window).MSChart2;
        QVERIFY(!chart->TimeAxis());

        timeSwitch->click();
        QVERIFY(chart->TimeAxis());
        // In time-axis mode the x axis uses a date-time ticker; the cast gives null for any other
        // ticker.
        QVERIFY(qSharedPointerDynamicCast<QCPAxisTickerDateTime>(PlotOf(chart)->xAxis->ticker()));
        QCOMPARE(chart->RowCount(), window->State().Count(FrameKind::Stm)); // field 6 is drawn again
        QCOMPARE(chart->UnreadableTimes(), 0);
        const QByteArray folderLine = "LAST_FOLDER=" + QFile::encodeName(SamplesDir()) + "\r\n";
        // The load added LAST_FOLDER after the existing line, and the switch added TIME_AXIS after
        // that; SCREENSHOT is kept unchanged.
        QCOMPARE(readConf(), "SCREENSHOT=NO\r\n" + folderLine + "TIME_AXIS=YES\r\n");
    }
    {
        TestWindow next(program.path());
        QVERIFY(WidgetsOf(next).CheckTimeAxis->isChecked());
        QVERIFY(WidgetsOf(next).MSChart2->TimeAxis());
        WidgetsOf(next).CheckTimeAxis->click();
        QVERIFY(!WidgetsOf(next).MSChart2->TimeAxis());
        QVERIFY(readConf().endsWith("\r\nTIME_AXIS=NO\r\n"));
        // Switching off rewrites the existing line to NO instead of adding a second TIME_AXIS
        // line.
        QCOMPARE(readConf().count("TIME_AXIS"), 1);
    }
}

QTEST_MAIN(Form1SelectionTest)
#include "form1_selection_test.moc"
