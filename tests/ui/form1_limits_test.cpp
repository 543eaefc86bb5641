// Limits in the window: each value box shows its field's state (colour,
// a frame that needs no colour, readable text, the state and bound in its
// tool tip, a code's word after the number), the chart draws the bounds, the
// Limits tab lists what left green and goes there on a click, Load Limits
// keeps the limits before when a file has a fault, Clear Limits forgets the
// file, and conf.ini's LIMITS_FILE or --limits bring them back at start.
// Limits files are written by the tests from the values the sample holds,
// so that each state shows whatever the sample's numbers are.
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

#include "core/conf_ini.h"
#include "core/value_text.h"
#include "limits_tab.h"
#include "window_colors.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// A bound written so that it reads back as the very same double.
QByteArray Number(double value) {
    QByteArray text = QByteArray::number(value, 'g', 17);
    if (!text.contains('.') && !text.contains('e')) text += ".0";
    return text;
}

// WCAG's contrast ratio of two colours, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixel in the middle of the box's left edge, just inside its border,
// where the frame of a value out of limits is drawn.
QColor InnerEdgePixel(QLineEdit* box) { return box->grab().toImage().pixelColor(1, box->height() / 2); }

QTableWidget* LimitsTableOf(const TestWindow& window) { return Control<QTableWidget>(window.form.get(), "LimitsTable"); }

QStringList RowTexts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) texts << table->item(row, column)->text();
    return texts;
}

void ClickRow(QTableWidget* table, int row) {
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

double Value(const TelemetryState& state, int field, int record) {
    const FrameKind kind = kFields[static_cast<std::size_t>(field)].source;
    return state.Record(kind, record).values[static_cast<std::size_t>(field)];
}

// A field of `kind` whose value rises above its first record's later on;
// -1 when the sample has none.
int FieldThatRises(const TelemetryState& state, FrameKind kind) {
    for (const FieldSpec& field : kFields) {
        if (field.source != kind) continue;
        for (int n = 2; n <= state.Count(kind); ++n)
            if (Value(state, field.index, n) > Value(state, field.index, 1)) return field.index;
    }
    return -1;
}

// What the Limits tab must list for a field judged with persistence 1
// against one upper bound: the records above it.
struct ExpectedRow {
    int field;
    QString worst;
    int out = 0;
    int first = 0;
    int last = 0;
};

ExpectedRow Above(const TelemetryState& state, int field, double bound, const QString& worst) {
    ExpectedRow row{field, worst};
    const FrameKind kind = kFields[static_cast<std::size_t>(field)].source;
    for (int n = 1; n <= state.Count(kind); ++n) {
        if (!(Value(state, field, n) > bound)) continue;
        ++row.out;
        if (row.first == 0) row.first = n;
        row.last = n;
    }
    return row;
}

} // namespace

class Form1LimitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void valueBoxesShowStateFrameWordAndTip();
    void selectedBoxKeepsItsStateColour();
    void exportsKeepTheNumbers();
    void chartDrawsTheBounds();
    void limitsTabListsWhatLeftGreenAndGoesThere();
    void faultyFileKeepsTheLimitsBefore();
    void clearLimitsForgetsTheFile();
    void limitsFileAtStart_data();
    void limitsFileAtStart();

private:
    // Writes `text` as a limits file in the test's folder.
    QString LimitsFile(const QString& name, const QByteArray& text);
    // A window with the sample loaded and `limits` loaded through the File menu.
    void LoadSampleAndLimits(TestWindow& window, const QString& limits);

    QTemporaryDir dir_;
    QString kiss_; // the sample, copied so that exports land in the test's folder
    TelemetryState sample_;
    QString boxesLimits_; // limits that make field 6 red, 7 yellow, 9 green at record 1, and name tx_mode's code
    double redHigh6_ = 0, yellowHigh7_ = 0;
};

QString Form1LimitsTest::LimitsFile(const QString& name, const QByteArray& text) {
    const QString path = dir_.filePath(name);
    if (!WriteAll(path, text)) qFatal("cannot write %s", qPrintable(path));
    return path;
}

void Form1LimitsTest::LoadSampleAndLimits(TestWindow& window, const QString& limits) {
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    window.messages->openPaths.push_back(limits);
    WidgetsOf(window).MnuLoadLimits->trigger();
    QCOMPARE(window->Limits().Path(), Bytes(limits));
}

void Form1LimitsTest::initTestCase() {
    QVERIFY(dir_.isValid());
    kiss_ = dir_.filePath("pass.kss");
    QVERIFY(QFile::copy(SampleKiss(), kiss_));
    sample_ = ReadAlone({{OpenKind::Kiss, kiss_}});
    QVERIFY(sample_.Count(FrameKind::Stm) > 3);

    // Whole numbers, so that the tips read them plainly.
    redHigh6_ = std::floor(Value(sample_, 6, 1)) - 1;
    yellowHigh7_ = std::floor(Value(sample_, 7, 1)) - 1;
    const double volt9 = std::floor(Value(sample_, 9, 1));
    const int code4 = static_cast<int>(Value(sample_, 4, 1));
    boxesLimits_ = LimitsFile("boxes.toml", "# the window's boxes\n"
                                            "[current_3v3]\nred_high = " + Number(redHigh6_) + "\n"
                                            "[voltage_3v3]\nyellow_high = " + Number(yellowHigh7_) +
                                            "\nred_high = " + Number(yellowHigh7_ + 100) + "\n"
                                            "[battery_voltage_tx]\nred_low = " + Number(volt9 - 5) +
                                            "\nred_high = " + Number(volt9 + 5) + "\n"
                                            "[rssi_fm_tc]\nyellow_low = -1.0\n"
                                            "[tx_mode.states]\n" + QByteArray::number(code4) + " = \"Beacon\"\n");
}

void Form1LimitsTest::valueBoxesShowStateFrameWordAndTip() {
    TestWindow window;
    LoadSampleAndLimits(window, boxesLimits_);
    window->show();
    const GridControls grid = GridOf(window);
    QCOMPARE(WidgetsOf(window).HScroll1->value(), 1);

    // Red: dark red under white text, a black frame, the bound in the tip.
    QLineEdit* red = grid.Text1[6];
    QCOMPARE(red->palette().color(QPalette::Base), kLimitRedColor);
    QCOMPARE(red->palette().color(QPalette::Text), QColor(Qt::white));
    const QString value6 = QString::fromStdString(ValueText(DisplayFormat::TwoDecimals, Value(sample_, 6, 1), '.'));
    QCOMPARE(red->text(), value6);
    QCOMPARE(red->toolTip(), value6 + " mA\nred: above red_high " + QString::number(redHigh6_));
    QCOMPARE(red->accessibleDescription(), "red: above red_high " + QString::number(redHigh6_));

    // Yellow: strong yellow under black text.
    QLineEdit* yellow = grid.Text1[7];
    QCOMPARE(yellow->palette().color(QPalette::Base), kLimitYellowColor);
    QCOMPARE(yellow->palette().color(QPalette::Text), QColor(Qt::black));
    QVERIFY(yellow->toolTip().endsWith("V\nyellow: above yellow_high " + QString::number(yellowHigh7_)));

    // Green: the box as without limits, the tip says so.
    QLineEdit* green = grid.Text1[9];
    QCOMPARE(green->palette().color(QPalette::Base), kOtherValueColor);
    QVERIFY(green->toolTip().endsWith(" V\ngreen: within limits"));

    // Readable text on both colours, and the two states differ without hue too.
    for (QLineEdit* box : {red, yellow})
        QVERIFY2(Contrast(box->palette().color(QPalette::Base), box->palette().color(QPalette::Text)) >= 4.5,
                 qPrintable(box->toolTip()));
    QVERIFY(Contrast(kLimitRedColor, kLimitYellowColor) >= 3.0);

    // The cue without colour: a heavy black frame inside the border, none on green.
    for (QLineEdit* box : {red, yellow}) QCOMPARE(InnerEdgePixel(box), kLimitFrameColor);
    QVERIFY(InnerEdgePixel(green) != kLimitFrameColor);

    // A code's word after its number, in the box and its tip; the field's
    // own tip follows what the limits say.
    const QString code = QString::number(static_cast<int>(Value(sample_, 4, 1)));
    QCOMPARE(grid.Text1[4]->text(), code + " Beacon");
    QCOMPARE(grid.Text1[4]->toolTip(), code + " Beacon");
    QVERIFY(!grid.Text1[25]->toolTip().isEmpty());
    QVERIFY(grid.Text1[25]->toolTip().endsWith("green: within limits\n" + grid.Option1[25]->toolTip()));
    // A field without limits: its tip as before.
    QCOMPARE(grid.Text1[8]->toolTip(), grid.Text1[8]->text() + " mA");
}

void Form1LimitsTest::selectedBoxKeepsItsStateColour() {
    TestWindow window;
    LoadSampleAndLimits(window, boxesLimits_);
    const GridControls grid = GridOf(window);
    window->Option1_Click(6);
    QCOMPARE(grid.Text1[6]->palette().color(QPalette::Base), kLimitRedColor);
    window->Option1_Click(9); // a green field selected: the usual light yellow
    QCOMPARE(grid.Text1[9]->palette().color(QPalette::Base), kSelectedValueColor);
    QCOMPARE(grid.Text1[6]->palette().color(QPalette::Base), kLimitRedColor);
}

// The word is the window's: the TLM report and the CSV export write the number.
void Form1LimitsTest::exportsKeepTheNumbers() {
    TestWindow window;
    LoadSampleAndLimits(window, boxesLimits_);
    QVERIFY(GridOf(window).Text1[4]->text().endsWith(" Beacon"));
    window->WriteTLMFile_Click();
    window->WriteCSVFile_Click();
    const QByteArray report = ReadAll(dir_.filePath("pass.tlm"));
    const QByteArray csv = ReadAll(dir_.filePath("pass.csv"));
    QVERIFY(!report.isEmpty() && !csv.isEmpty());
    QVERIFY(!report.contains("Beacon"));
    QVERIFY(!csv.contains("Beacon"));
}

void Form1LimitsTest::chartDrawsTheBounds() {
    const double v9 = std::floor(Value(sample_, 9, 1));
    const QString path = LimitsFile("chart.toml", "[battery_voltage_tx]\nred_low = " + Number(v9 - 20) +
                                                      "\nyellow_low = " + Number(v9 - 10) + "\nyellow_high = " +
                                                      Number(v9 + 10) + "\nred_high = " + Number(v9 + 20) +
                                                      "\n[battery_voltage_rx]\nred_low = " + Number(v9 - 20) +
                                                      "\nyellow_low = " + Number(v9 - 10) + "\nyellow_high = " +
                                                      Number(v9 + 10) + "\nred_high = " + Number(v9 + 20) +
                                                      "\n[battery_current_tx]\nred_high = 1000000.0\n");
    TestWindow window;
    LoadSampleAndLimits(window, path);
    auto* plot = WidgetsOf(window).MSChart2->findChild<QCustomPlot*>(kChartPlotName);
    QVERIFY(plot);
    const auto lines = [plot] {
        QList<std::pair<double, QPen>> found;
        for (int i = 0; i < plot->itemCount(); ++i)
            if (auto* line = qobject_cast<QCPItemStraightLine*>(plot->item(i)))
                found.append({line->point1->coords().y(), line->pen()});
        return found;
    };

    window->Option1_Click(9);
    const auto drawn = lines();
    QCOMPARE(drawn.size(), 4);
    const QList<double> values{v9 - 20, v9 - 10, v9 + 10, v9 + 20};
    for (int i = 0; i < 4; ++i) {
        const bool red = i == 0 || i == 3;
        QCOMPARE(drawn[i].first, values[i]);
        QCOMPARE(drawn[i].second.color(), red ? kChartLimitRedColor : kChartLimitYellowColor);
        QCOMPARE(drawn[i].second.style(), red ? Qt::SolidLine : Qt::DashLine); // told apart without colour
    }
    // Each named at the edge, and in view: the value axis reaches to them.
    QStringList names;
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot->item(i))) names << text->text();
    QCOMPARE(names, (QStringList{"red_low " + QString::number(v9 - 20), "yellow_low " + QString::number(v9 - 10),
                                 "yellow_high " + QString::number(v9 + 10), "red_high " + QString::number(v9 + 20)}));
    QVERIFY(plot->yAxis->range().lower <= v9 - 20 && plot->yAxis->range().upper >= v9 + 20);

    // A field without limits draws none; the pair of two fields with the
    // same bounds draws them once; a pair whose bounds differ draws none.
    window->Option1_Click(0);
    QCOMPARE(lines().size(), 0);
    QTest::mouseClick(GridOf(window).Option1[11], Qt::RightButton); // battery voltages TX and RX
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 2);
    QCOMPARE(lines().size(), 4);
    QTest::mouseClick(GridOf(window).Option1[10], Qt::RightButton); // battery currents: only TX has a bound
    QCOMPARE(WidgetsOf(window).MSChart2->SeriesCount(), 2);
    QCOMPARE(lines().size(), 0);

    // Cleared limits leave the chart without lines.
    window->Option1_Click(9);
    QCOMPARE(lines().size(), 4);
    WidgetsOf(window).MnuClearLimits->trigger();
    QCOMPARE(lines().size(), 0);
}

void Form1LimitsTest::limitsTabListsWhatLeftGreenAndGoesThere() {
    const int stmField = FieldThatRises(sample_, FrameKind::Stm);
    const int avrField = FieldThatRises(sample_, FrameKind::Avr);
    QVERIFY(stmField >= 0 && avrField >= 0);
    const double stmBound = Value(sample_, stmField, 1);
    const double avrBound = Value(sample_, avrField, 1);
    const QString path = LimitsFile(
        "tab.toml", "[" + QByteArray(kFields[static_cast<std::size_t>(stmField)].key.data()) + "]\nred_high = " +
                        Number(stmBound) + "\n[" + QByteArray(kFields[static_cast<std::size_t>(avrField)].key.data()) +
                        "]\nyellow_high = " + Number(avrBound) + "\n");
    const QList<ExpectedRow> expected{Above(sample_, stmField, stmBound, "red"),
                                      Above(sample_, avrField, avrBound, "yellow")};
    QVERIFY(expected[0].first > 1); // record 1 itself is green

    TestWindow window;
    LoadSampleAndLimits(window, path);
    QTableWidget* table = LimitsTableOf(window);
    QCOMPARE(Control<QLabel>(window.form.get(), "LimitsFileLabel")->text(), "Limits from " + path);
    QCOMPARE(table->rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        const ExpectedRow& e = expected[row];
        const FieldSpec& field = kFields[static_cast<std::size_t>(e.field)];
        QCOMPARE(RowTexts(table, row),
                 (QStringList{QString::fromLatin1(field.key), QString::fromLatin1(field.caption), e.worst,
                              QString::number(e.out), QString::fromLatin1(sample_.Record(field.source, e.first).rxTime),
                              QString::fromLatin1(sample_.Record(field.source, e.last).rxTime)}));
    }
    QCOMPARE(table->item(0, LimitsTab::kWorstColumn)->background().color(), kLimitRedColor);

    // A click on a row selects the field and shows its first record out of limits.
    const Form1Widgets w = WidgetsOf(window);
    w.SSTab1->setCurrentWidget(w.limitsPage);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    ClickRow(table, 0);
    QCOMPARE(ChosenFieldOf(window), stmField);
    QCOMPARE(w.HScroll1->value(), expected[0].first);
    QCOMPARE(w.Label6->text(), QString::fromLatin1(sample_.Record(FrameKind::Stm, expected[0].first).rxTime));
    QVERIFY(w.Frame1->title().startsWith(QString::fromLatin1(kFields[static_cast<std::size_t>(stmField)].caption)));
    QCOMPARE(GridOf(window).Text1[stmField]->palette().color(QPalette::Base), kLimitRedColor);
    QCOMPARE(w.SSTab1->currentWidget(), w.limitsPage); // the list stays in view for the next row

    ClickRow(table, 1);
    QCOMPARE(ChosenFieldOf(window), avrField);
    QCOMPARE(w.HScroll1->value(), std::min(expected[1].first, sample_.Count(FrameKind::Stm)));
}

void Form1LimitsTest::faultyFileKeepsTheLimitsBefore() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString conf = program.filePath("conf.ini");
    QVERIFY(WriteAll(conf, "SCREENSHOT=NO\r\n"));
    const QString faulty = LimitsFile("faulty.toml", "[current_3v3]\nred_high = 1.0\nred_hihg = 2.0\n");
    TestWindow window(program.path());
    LoadSampleAndLimits(window, boxesLimits_);
    QCOMPARE(window.messages->openFilters, (QStringList{"Limits Files (*.toml)", "All Files (*)"}));
    QCOMPARE(ParseConfIni(ReadAll(conf).toStdString()).limitsFile, Bytes(boxesLimits_));
    const QLineEdit* status = WidgetsOf(window).Text4;
    QVERIFY(status->toolTip().startsWith("Limits loaded from " + boxesLimits_));

    // The next dialog starts in the folder of the limits in force.
    window.messages->openPaths.push_back(faulty);
    WidgetsOf(window).MnuLoadLimits->trigger();
    QCOMPARE(window.messages->openFolders.back(), dir_.path());
    QCOMPARE(window->Limits().Path(), Bytes(boxesLimits_));
    QVERIFY2(status->toolTip().startsWith(faulty + ":3:"), qPrintable(status->toolTip()));
    QVERIFY(status->toolTip().endsWith("the limits of " + boxesLimits_ + " stay"));
    QCOMPARE(GridOf(window).Text1[6]->palette().color(QPalette::Base), kLimitRedColor);
    QCOMPARE(ParseConfIni(ReadAll(conf).toStdString()).limitsFile, Bytes(boxesLimits_));

    // A cancelled dialog changes nothing either.
    WidgetsOf(window).MnuLoadLimits->trigger();
    QCOMPARE(window->Limits().Path(), Bytes(boxesLimits_));
}

void Form1LimitsTest::clearLimitsForgetsTheFile() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString conf = program.filePath("conf.ini");
    QVERIFY(WriteAll(conf, "LIMITS_FILE=" + QFile::encodeName(boxesLimits_) + "\r\nSCREENSHOT=NO\r\n"));
    {
        TestWindow window(program.path());
        QCOMPARE(window->Limits().Path(), Bytes(boxesLimits_));
        window.dialog->Select(Bytes(kiss_));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
        QCOMPARE(GridOf(window).Text1[6]->palette().color(QPalette::Base), kLimitRedColor);
        QVERIFY(LimitsTableOf(window)->rowCount() > 0);

        WidgetsOf(window).MnuClearLimits->trigger();
        QVERIFY(!window->Limits().Loaded());
        const GridControls grid = GridOf(window);
        QCOMPARE(grid.Text1[6]->palette().color(QPalette::Base), kOtherValueColor);
        QVERIFY(InnerEdgePixel(grid.Text1[6]) != kLimitFrameColor);
        QCOMPARE(grid.Text1[4]->text(), QString::number(static_cast<int>(Value(sample_, 4, 1))));
        QCOMPARE(LimitsTableOf(window)->rowCount(), 0);
        QCOMPARE(Control<QLabel>(window.form.get(), "LimitsFileLabel")->text(),
                 QString("No limits loaded (File > Load Limits...)."));
        // Only its own line changes (the load added the last folder).
        QCOMPARE(ReadAll(conf), "LIMITS_FILE=\r\nSCREENSHOT=NO\r\nLAST_FOLDER=" + QFile::encodeName(dir_.path()) + "\r\n");
    }
    TestWindow again(program.path());
    QVERIFY(!again->Limits().Loaded());
    QVERIFY(WidgetsOf(again).Text4->text().isEmpty());
}

void Form1LimitsTest::limitsFileAtStart_data() {
    QTest::addColumn<QString>("remembered"); // LIMITS_FILE, "" for none
    QTest::addColumn<QString>("given");      // --limits, "" for none
    QTest::addColumn<QString>("loaded");     // the limits in force, "" for none
    QTest::addColumn<QString>("status");     // how the status line begins, "" for empty
    QTest::addColumn<QString>("statusEnd");
    const QString gone = QDir::tempPath() + "/zelvora-limits-gone/limits.toml";
    QTest::newRow("remembered") << "boxes" << "" << "boxes" << "" << "";
    QTest::newRow("remembered, gone") << gone << "" << "" << gone << "(LIMITS_FILE in conf.ini): no limits are in force";
    QTest::newRow("given wins") << gone << "tab" << "tab" << "" << "";
    QTest::newRow("given with a fault") << "boxes" << "faulty" << "" << "faulty:3:"
                                        << "(--limits): no limits are in force";
}

void Form1LimitsTest::limitsFileAtStart() {
    QFETCH(QString, remembered);
    QFETCH(QString, given);
    QFETCH(QString, loaded);
    QFETCH(QString, status);
    QFETCH(QString, statusEnd);
    const QMap<QString, QString> files{
        {"boxes", boxesLimits_},
        {"tab", LimitsFile("start.toml", "[tx_mode]\nred_high = 1000.0\n")},
        {"faulty", LimitsFile("start-faulty.toml", "[tx_mode]\nred_high = 1.0\nbogus = 2\n")}};
    const auto path = [&files](const QString& name) { return files.value(name, name); };
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QByteArray confText = remembered.isEmpty() ? QByteArray() : "LIMITS_FILE=" + QFile::encodeName(path(remembered)) + "\r\n";
    QVERIFY(WriteAll(program.filePath("conf.ini"), confText));

    TestWindow window(program.path(), {}, {}, given.isEmpty() ? std::nullopt : std::optional(Bytes(path(given))));
    QCOMPARE(QString::fromStdString(window->Limits().Path()), loaded.isEmpty() ? QString() : path(loaded));
    const QString text = WidgetsOf(window).Text4->toolTip();
    if (status.isEmpty()) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
    } else {
        QVERIFY2(text.startsWith(status.startsWith("faulty") ? path("faulty") + status.mid(6) : status), qPrintable(text));
        QVERIFY2(text.endsWith(statusEnd), qPrintable(text));
    }
    // The file of one run never replaces the one remembered.
    QCOMPARE(ReadAll(program.filePath("conf.ini")), confText);
}

QTEST_MAIN(Form1LimitsTest)
#include "form1_limits_test.moc"
