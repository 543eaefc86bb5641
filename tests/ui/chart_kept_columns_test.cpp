// What the field chart keeps between drawings: the rows' times and values,
// read once and extended by the records added since. A drawing after any
// change of the table shows the table as it stands, as a new chart would;
// between drawings the chart shows what it read, whatever is written to the
// table meanwhile (a load's thread writes it while the window shows the
// chart); times come back as the readers wrote them.
#include <QApplication>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <memory>
#include <qcustomplot.h>

#include "core/field_table.h"
#include "core/telemetry_state.h"
#include "ui/chart/chart_view_rules.h"
#include "ui/chart/field_chart.h"
#include "tests/support/made_records.h"
#include "chart_test_support.h"
#include "ui/chart/row_times.h"

using namespace zelvora;
using zelvora::testing::PlotOf;
using zelvora::testing::ShowAtWindowSize;

namespace {

constexpr int kRows = 200;
constexpr int kUnreadableRow = 17;

// Record n's time, one a minute, in the KISS form or (every third record)
// the SatNOGS form; record kUnreadableRow has none. `shift` moves all times.
std::string TimeOf(int n, int shift) {
    if (n == kUnreadableRow) return "--.--.---- --:--:--.---";
    const int minutes = n + shift;
    char text[64];
    if (n % 3 == 0)
        std::snprintf(text, sizeof text, "2020-07-2%d %02d:%02d:07", 1 + minutes / 1440, minutes / 60 % 24, minutes % 60);
    else
        std::snprintf(text, sizeof text, "2%d.07.2020 %02d:%02d:07.%03d", 1 + minutes / 1440, minutes / 60 % 24,
                      minutes % 60, n % 1000);
    return text;
}

double ValueOf(int field, int n, int shift) { return field * 100000.0 + n + shift * 1000.0; }

// Records 1..count made as a load makes them.
void AddRecords(TelemetryState& state, int from, int to, int shift) {
    for (int n = from; n <= to; ++n) {
        state.SetRxTimeText(TimeOf(n, shift));
        TelemetryRecord* record = state.NewRecord(FrameKind::Stm);
        for (int f = 0; f < kFieldCount; ++f) record->values[static_cast<std::size_t>(f)] = ValueOf(f, n, shift);
    }
}

std::unique_ptr<TelemetryState> MakeLoaded(int count) {
    auto state = std::make_unique<TelemetryState>();
    AddRecords(*state, 1, count, 0);
    return state;
}

// Everything a drawing put into the chart.
struct Drawing {
    int series = 0;
    int rows = 0;
    QStringList labels;
    QStringList legend;
    int unreadable = 0;
    QVector<QVector<double>> keys, values; // of the plottables, per series
    QVector<std::vector<double>> columns;  // SeriesValues

    static Drawing Of(const FieldChart& chart) {
        Drawing drawing;
        drawing.series = chart.SeriesCount();
        drawing.rows = chart.RowCount();
        drawing.labels = chart.RowLabels();
        drawing.legend = chart.LegendTexts();
        drawing.unreadable = chart.UnreadableTimes();
        for (int s = 0; s < drawing.series; ++s) {
            const auto* points = PlotOf(chart)->plottable(s)->interface1D();
            QVector<double> keys, values;
            for (int i = 0; i < points->dataCount(); ++i) {
                keys.append(points->dataMainKey(i));
                values.append(points->dataMainValue(i));
            }
            drawing.keys.append(keys);
            drawing.values.append(values);
            drawing.columns.append(chart.SeriesValues(s));
        }
        return drawing;
    }
};

// Equal but for NaN, which equals NaN here (a line's gap).
bool SameValues(const QVector<double>& a, const QVector<double>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

void CompareDrawings(const Drawing& seen, const Drawing& expected) {
    QCOMPARE(seen.series, expected.series);
    QCOMPARE(seen.rows, expected.rows);
    QCOMPARE(seen.labels, expected.labels);
    QCOMPARE(seen.legend, expected.legend);
    QCOMPARE(seen.unreadable, expected.unreadable);
    QCOMPARE(seen.keys, expected.keys);
    for (int s = 0; s < expected.series; ++s) QVERIFY2(SameValues(seen.values[s], expected.values[s]), qPrintable(QString::number(s)));
    QCOMPARE(seen.columns, expected.columns);
}

// How the table or the drawing changes between two drawings of one chart.
enum class Change {
    None,
    EmptiedAndRefilled, // a new load of as many records
    RecordsAdded,
    FewerRecords,
    FewerThenRewritten, // emptied, then fewer records and other ones after them
    OtherField,
    PairSharingAField,
    OtherAxis,
};

} // namespace

Q_DECLARE_METATYPE(Change)

class KeptColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void receptionTimeTextsComeBackAsWritten_data();
    void receptionTimeTextsComeBackAsWritten();
    void redrawShowsTheTableAsItStands_data();
    void redrawShowsTheTableAsItStands();
    void drawingKeepsItsRowsWhileTheTableIsRewritten_data();
    void drawingKeepsItsRowsWhileTheTableIsRewritten();
    void drawingTheSameRowsAgainReadsNoRecord();
    void truncatedRowsKeepTheLabelsOfTheRowsLeft();
};

// Rows whose text is no time keep their own labels; cutting the rows back
// keeps those of the rows left, the last one included, and drops the rest.
void KeptColumnsTest::truncatedRowsKeepTheLabelsOfTheRowsLeft() {
    RowTimes rows;
    const std::vector<std::string> texts{"--.--.---- aa:aa:aa.---", "21.07.2020 14:03:59.250", "--.--.---- bb:bb:bb.---",
                                         "--.--.---- cc:cc:cc.---"};
    for (const std::string& text : texts) rows.Append(ReceptionTime::Of(text), text);
    rows.Truncate(3);
    QCOMPARE(rows.Count(), 3);
    QCOMPARE(QString::fromStdString(rows.Label(1)), QString("aa:aa:aa"));
    QCOMPARE(QString::fromStdString(rows.Label(2)), QString("14:03:59"));
    QCOMPARE(QString::fromStdString(rows.Label(3)), QString("bb:bb:bb"));
    rows.Append(ReceptionTime(), "--.--.---- dd:dd:dd.---");
    QCOMPARE(QString::fromStdString(rows.Label(4)), QString("dd:dd:dd"));
    rows.Truncate(0);
    QCOMPARE(rows.Count(), 0);
    QVERIFY(rows.DistinctLabels().empty());
}

void KeptColumnsTest::receptionTimeTextsComeBackAsWritten_data() {
    QTest::addColumn<QString>("text");
    for (const char* text : {"21.07.2020 14:03:59.250", "01.01.1970 00:00:00.000", "31.12.1969 23:59:59.999",
                             "29.02.2000 12:00:00.001", "01.03.1900 07:08:09.010", "31.12.9999 23:59:59.999",
                             "29.02.0000 00:00:00.500", "2020-07-21 14:03:59", "1969-12-31 23:59:59",
                             "2024-02-29 00:00:00", "0001-01-01 01:02:03"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// A tool tip on the time axis gives the whole text and a row label its time
// of day, both made from the time the engine read: they must be the text.
void KeptColumnsTest::receptionTimeTextsComeBackAsWritten() {
    QFETCH(QString, text);
    const std::string bytes = text.toStdString();
    const ReceptionTime time = ReceptionTime::Of(bytes);
    QVERIFY(time.Readable());
    QCOMPARE(QString::fromStdString(ReceptionTimeText(time)), text);
    QCOMPARE(QString::fromStdString(TimeOfDayText(time)), QString::fromStdString(RowLabelOf(bytes)));
}

void KeptColumnsTest::redrawShowsTheTableAsItStands_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("timeAxis");
    QTest::addColumn<bool>("bars");
    const std::pair<const char*, Change> changes[] = {
        {"unchanged", Change::None},
        {"emptied and refilled", Change::EmptiedAndRefilled},
        {"records added", Change::RecordsAdded},
        {"fewer records", Change::FewerRecords},
        {"fewer, then made again", Change::FewerThenRewritten},
        {"another field", Change::OtherField},
        {"a pair sharing the field", Change::PairSharingAField},
        {"the other axis", Change::OtherAxis},
    };
    for (const auto& [name, change] : changes) {
        QTest::newRow(qPrintable(QStringLiteral("%1, record axis, line").arg(name))) << change << false << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, time axis, bars").arg(name))) << change << true << true;
    }
}

// The chart drawn, the table changed, the chart drawn again: it shows what
// a new chart shows for the table as it stands.
void KeptColumnsTest::redrawShowsTheTableAsItStands() {
    QFETCH(Change, change);
    QFETCH(bool, timeAxis);
    QFETCH(bool, bars);
    auto state = MakeLoaded(kRows);
    FieldChart chart;
    chart.resize(673, 273);
    chart.SetTimeAxis(timeAxis);
    chart.PlotField(*state, 9, bars);

    int field = 9;
    bool pair = false;
    switch (change) {
    case Change::None:
        break;
    case Change::EmptiedAndRefilled:
        state->EmptyTable(FrameKind::Stm);
        AddRecords(*state, 1, kRows, 500);
        break;
    case Change::RecordsAdded:
        AddRecords(*state, kRows + 1, kRows + 30, 0);
        break;
    case Change::FewerRecords:
        state->EmptyTable(FrameKind::Stm);
        AddRecords(*state, 1, kRows - 40, 0);
        break;
    case Change::FewerThenRewritten:
        state->EmptyTable(FrameKind::Stm);
        AddRecords(*state, 1, kRows - 40, 0);
        AddRecords(*state, kRows - 39, kRows, 700);
        break;
    case Change::OtherField:
        field = 11;
        break;
    case Change::PairSharingAField:
        pair = true;
        break;
    case Change::OtherAxis:
        timeAxis = !timeAxis;
        break;
    }
    const auto draw = [&](FieldChart& target) {
        target.SetTimeAxis(timeAxis);
        target.SetBarStyle(bars); // a pair takes the style of the drawing before
        if (pair)
            target.PlotFieldPair(*state, 11, 9);
        else
            target.PlotField(*state, field, bars);
    };
    draw(chart);
    FieldChart fresh;
    fresh.resize(673, 273);
    draw(fresh);
    CompareDrawings(Drawing::Of(chart), Drawing::Of(fresh));
    QCOMPARE(PlotOf(chart)->xAxis->range(), PlotOf(fresh)->xAxis->range());
    QCOMPARE(PlotOf(chart)->yAxis->range(), PlotOf(fresh)->yAxis->range());
}

void KeptColumnsTest::drawingKeepsItsRowsWhileTheTableIsRewritten_data() {
    QTest::addColumn<bool>("timeAxis");
    QTest::newRow("record axis") << false;
    QTest::newRow("time axis") << true;
}

// A load empties the table and writes new records on its own thread while
// the window shows the last drawing: the labels, the view and the tool tips
// stay those of the records drawn until the next drawing.
void KeptColumnsTest::drawingKeepsItsRowsWhileTheTableIsRewritten() {
    QFETCH(bool, timeAxis);
    auto state = MakeLoaded(kRows);
    FieldChart chart;
    QVERIFY(ShowAtWindowSize(chart));
    chart.SetTimeAxis(timeAxis);
    chart.PlotField(*state, 9, false);
    const Drawing before = Drawing::Of(chart);
    const std::string drawnTime = TimeOf(40, 0);

    state->EmptyTable(FrameKind::Stm);
    for (int n = 1; n <= kRows + 50; ++n) zelvora::testing::AddRecord(*state, FrameKind::Stm, "rewritten").values.fill(-1.0);

    CompareDrawings(Drawing::Of(chart), before);
    // A closer view labels its rows from what was drawn.
    QCustomPlot* plot = PlotOf(chart);
    const double key = timeAxis ? ReceptionTime::Of(drawnTime).Seconds() : 40.0;
    plot->xAxis->setRange(key - (timeAxis ? 300 : 3), key + (timeAxis ? 300 : 3));
    plot->replot();
    if (!timeAxis) {
        auto ticker = qSharedPointerCast<QCPAxisTickerText>(plot->xAxis->ticker());
        QCOMPARE(ticker->ticks().value(40.0), QString::fromStdString(RowLabelOf(drawnTime)));
    }
    const QPoint at(qRound(plot->xAxis->coordToPixel(key)), qRound(plot->yAxis->coordToPixel(ValueOf(9, 40, 0))));
    QHelpEvent help(QEvent::ToolTip, at, plot->mapToGlobal(at));
    QApplication::sendEvent(plot, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    const auto caption = kFields[9].caption;
    QCOMPARE(QToolTip::text(), QStringLiteral("Record 40\n%1\n%2: %3 V")
                                   .arg(QString::fromStdString(drawnTime))
                                   .arg(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())))
                                   .arg(ValueOf(9, 40, 0), 0, 'f', 0));
}

// While the table's revision stays, its records 1..count are as the chart
// read them: a drawing of the same rows reads none of them again (at a
// million records that is most of a drawing's cost), and more records are
// read from the first new one on. A record changed behind the table's back
// shows that.
void KeptColumnsTest::drawingTheSameRowsAgainReadsNoRecord() {
    auto state = MakeLoaded(kRows);
    FieldChart chart;
    chart.resize(673, 273);
    chart.PlotField(*state, 9, true);
    zelvora::testing::ChangedBehindTheStatesBack(*state, FrameKind::Stm, 5).values[9] = -7.0;
    chart.PlotField(*state, 9, true);
    QCOMPARE(chart.SeriesValues(0)[4], ValueOf(9, 5, 0));
    zelvora::testing::AddRecord(*state, FrameKind::Stm, TimeOf(kRows + 1, 0)).values[9] = -8.0;
    chart.PlotField(*state, 9, true);
    QCOMPARE(chart.SeriesValues(0)[4], ValueOf(9, 5, 0));
    QCOMPARE(chart.SeriesValues(0)[kRows], -8.0);
    QCOMPARE(chart.RowCount(), kRows + 1);
}

QTEST_MAIN(KeptColumnsTest)
#include "chart_kept_columns_test.moc"
