// A mission archive in the window: Open Archive creates or opens one and
// shows it (its name in the title bar, the range bar), every open command
// adds its files to it and shows everything merged in time order with what
// was added on the status line, the range bar and the chart's time range
// choose what is shown, the value boxes name a record's stations, a file that
// is no archive is refused untouched, and Close Archive returns to plain files.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

#include "archive/mission_archive.h"
#include "archive_commands.h"
#include "archive_range_bar.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

QString StatusOf(const TestWindow& window) { return WidgetsOf(window).Text4->toolTip(); }
ArchiveRangeBar* BarOf(const TestWindow& window) { return Control<ArchiveRangeBar>(window.form.get(), "archiveBar"); }

// Open Archive answered with `path`, until the archive is shown.
bool OpenArchive(TestWindow& window, const QString& path) {
    window.messages->archivePaths.push_back(path);
    Control<QAction>(window.form.get(), "MnuOpenArchive")->trigger();
    return WaitForLoad(window);
}

bool OpenFile(TestWindow& window, OpenKind kind, const QString& path) {
    window.dialog->Select(Bytes(path));
    if (kind == OpenKind::Kiss) window->MenuFileOpen_Click();
    else window->MnuOpenServerlog_Click();
    return WaitForLoad(window);
}

bool ShowRange(TestWindow& window, const QString& from, const QString& to) {
    ArchiveRangeBar* bar = BarOf(window);
    bar->archiveFrom->setText(from);
    bar->archiveTo->setText(to);
    bar->archiveShow->click();
    return WaitForLoad(window);
}

} // namespace

class Form1ArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void newArchiveIsCreatedNamedAndShown();
    void openedFilesAreAddedOnceAndShownMergedInTimeOrder();
    void rangeBarChoosesTheRecordsShown();
    void chartRangeIsTakenIntoTheBar();
    void valueBoxesNameTheStationsOfTheirRecord();
    void fileThatIsNoArchiveIsRefusedUntouched();
    void closeArchiveReturnsToPlainFiles();
    void exportsNeverReplaceTheArchive();

private:
    QTemporaryDir folder_;
};

void Form1ArchiveTest::newArchiveIsCreatedNamedAndShown() {
    TestWindow window;
    const QString path = folder_.path() + "/new-mission.db";
    QVERIFY(!QFile::exists(path));
    QVERIFY(OpenArchive(window, path));
    QVERIFY(QFile::exists(path));
    QVERIFY(window->windowTitle().endsWith("Archive " + path));
    QVERIFY(!BarOf(window)->isHidden());
    QVERIFY(Control<QAction>(window.form.get(), "MnuCloseArchive")->isEnabled());
    QCOMPARE(window->State().Count(FrameKind::Stm), 0);
    QCOMPARE(StatusOf(window), QString("new-mission.db: 0 STM32 and 0 AVR records"));
}

void Form1ArchiveTest::openedFilesAreAddedOnceAndShownMergedInTimeOrder() {
    TestWindow window;
    const QString path = folder_.path() + "/merged.db";
    QVERIFY(OpenArchive(window, path));
    // The SatNOGS pass (14:07) first, the KISS pass (09:41) after: the
    // window shows them in time order, as a load of both in that order would.
    QVERIFY(OpenFile(window, OpenKind::Satnogs, SampleSatnogs()));
    QCOMPARE(StatusOf(window), QString("24 frames added, 0 already kept (other stations)"));
    QVERIFY(OpenFile(window, OpenKind::Kiss, SampleKiss()));
    QCOMPARE(StatusOf(window), QString("58 frames added, 0 already kept (other stations)"));
    CompareRecords(window->State(), ReadAlone({{OpenKind::Kiss, SampleKiss()}, {OpenKind::Satnogs, SampleSatnogs()}}));
    if (QTest::currentTestFailed()) return;

    // The same files again add nothing, and a drop is added as a command is:
    // its KISS and SatNOGS loads are told together.
    window->OpenFiles({SampleKiss(), SampleSatnogs()});
    QVERIFY(WaitForLoad(window));
    QCOMPARE(StatusOf(window), QString("0 frames added, 0 already kept (other stations), 82 already in the archive"));
    CompareRecords(window->State(), ReadAlone({{OpenKind::Kiss, SampleKiss()}, {OpenKind::Satnogs, SampleSatnogs()}}));
    std::string error;
    const auto archive = archive::MissionArchive::Open(Bytes(path), error);
    QVERIFY2(archive, error.c_str());
    QCOMPARE(archive->FrameCount(), std::optional<std::int64_t>(82));
}

void Form1ArchiveTest::rangeBarChoosesTheRecordsShown() {
    TestWindow window;
    QVERIFY(OpenArchive(window, folder_.path() + "/ranges.db"));
    QVERIFY(OpenFile(window, OpenKind::Kiss, SampleKiss()));
    QVERIFY(OpenFile(window, OpenKind::Satnogs, SampleSatnogs()));

    // The morning pass only: To is not included.
    QVERIFY(ShowRange(window, "2020-07-21", "2020-07-21T12:00:00"));
    CompareRecords(window->State(), ReadAlone({{OpenKind::Kiss, SampleKiss()}}));
    QCOMPARE(StatusOf(window), QString("ranges.db: %1 STM32 and %2 AVR records in 2020-07-21 to "
                                       "2020-07-21T12:00:00 UTC")
                                   .arg(window->State().Count(FrameKind::Stm))
                                   .arg(window->State().Count(FrameKind::Avr)));
    QVERIFY(ShowRange(window, "2020-07-21T12:00:00", ""));
    CompareRecords(window->State(), ReadAlone({{OpenKind::Satnogs, SampleSatnogs()}}));
    QVERIFY(ShowRange(window, "", "2020-07-21"));
    QCOMPARE(window->State().Count(FrameKind::Stm), 0);

    // A text that is no time, or a range that ends before it begins, changes nothing.
    QVERIFY(ShowRange(window, "", ""));
    const int all = window->State().Count(FrameKind::Stm);
    for (const auto& [from, to] : {std::pair<QString, QString>{"21.07.2020", ""}, {"2020-07-21", "2020-07-20"},
                                   {"2020-07-21", "2020-07-21"}, {"", "2020-02-30"}}) {
        QVERIFY(ShowRange(window, from, to));
        QCOMPARE(window->State().Count(FrameKind::Stm), all);
        QVERIFY2(window.form->findChild<QLineEdit*>("Text4")->isEnabled(), "");
    }
    QVERIFY(StatusOf(window).startsWith("\"2020-02-30\" is no time"));

    BarOf(window)->archiveWhole->click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), all);
    QVERIFY(BarOf(window)->archiveFrom->text().isEmpty());
}

void Form1ArchiveTest::chartRangeIsTakenIntoTheBar() {
    TestWindow window;
    QVERIFY(OpenArchive(window, folder_.path() + "/chart-range.db"));
    QVERIFY(OpenFile(window, OpenKind::Kiss, SampleKiss()));
    QVERIFY(OpenFile(window, OpenKind::Satnogs, SampleSatnogs()));

    // Record numbers on the axis: there is no time range to take.
    BarOf(window)->archiveChartRange->click();
    QVERIFY(StatusOf(window).startsWith("The chart's horizontal axis shows record numbers"));

    WidgetsOf(window).CheckTimeAxis->click();
    auto* plot = window.form->findChild<QCustomPlot*>();
    QVERIFY(plot);
    // A zoom inside the morning pass, between the 3rd and the 10th record:
    // the bar takes the whole seconds that hold it.
    const TelemetryState whole = window->State();
    const auto secondsOf = [&](FrameKind kind, int n) { return ReceptionTime::Of(whole.Record(kind, n).rxTime).Seconds(); };
    const double first = secondsOf(FrameKind::Stm, 3) - 0.3;
    const double last = secondsOf(FrameKind::Stm, 10) + 0.3;
    plot->xAxis->setRange(first, last);
    BarOf(window)->archiveChartRange->click();
    QVERIFY(WaitForLoad(window));
    const auto from = static_cast<std::int64_t>(std::floor(first)) * 1000;
    const auto to = static_cast<std::int64_t>(std::floor(last) + 1) * 1000;
    QCOMPARE(BarOf(window)->archiveFrom->text(), RangeBoundText(from));
    QCOMPARE(BarOf(window)->archiveTo->text(), RangeBoundText(to));
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        int inRange = 0;
        for (int n = 1; n <= whole.Count(kind); ++n) {
            const double millis = secondsOf(kind, n) * 1000;
            inRange += millis >= static_cast<double>(from) && millis < static_cast<double>(to) ? 1 : 0;
        }
        QCOMPARE(window->State().Count(kind), inRange);
    }
    QVERIFY(window->State().Count(FrameKind::Stm) >= 8);
}

void Form1ArchiveTest::valueBoxesNameTheStationsOfTheirRecord() {
    // The same pass from two stations, and the SatNOGS pass from one.
    const QString path = folder_.path() + "/stations.db";
    {
        std::string error;
        const auto archive = archive::MissionArchive::Open(Bytes(path), error);
        QVERIFY2(archive, error.c_str());
        QVERIFY(archive::AddInputFile(*archive, OpenKind::Kiss, Bytes(SampleKiss()), "OK1KPI"));
        QVERIFY(archive::AddInputFile(*archive, OpenKind::Kiss, Bytes(SampleKiss()), "DK0ZEL"));
        QVERIFY(archive::AddInputFile(*archive, OpenKind::Satnogs, Bytes(SampleSatnogs()), "W1AW"));
    }
    TestWindow window;
    QVERIFY(OpenArchive(window, path));
    const GridControls grid = GridOf(window);
    const int stmField = kFields[1].source == FrameKind::Stm ? 1 : 2;
    QVERIFY(grid.Text1[static_cast<std::size_t>(stmField)]->toolTip().contains("Received by DK0ZEL and OK1KPI"));
    QCOMPARE(WidgetsOf(window).Label6->toolTip(), QString("Received by DK0ZEL and OK1KPI"));
    window->findChild<QScrollBar*>("HScroll1")->setValue(window->State().Count(FrameKind::Stm));
    QCOMPARE(WidgetsOf(window).Label6->toolTip(), QString("Received by W1AW"));

    // Without an archive no tip names a station.
    Control<QAction>(window.form.get(), "MnuCloseArchive")->trigger();
    QVERIFY(OpenFile(window, OpenKind::Kiss, SampleKiss()));
    QVERIFY(WidgetsOf(window).Label6->toolTip().isEmpty());
    QVERIFY(!grid.Text1[static_cast<std::size_t>(stmField)]->toolTip().contains("Received by"));
}

void Form1ArchiveTest::fileThatIsNoArchiveIsRefusedUntouched() {
    TestWindow window;
    const QString notOurs = folder_.path() + "/not-an-archive.kss";
    QVERIFY(QFile::copy(SampleKiss(), notOurs));
    const QByteArray before = ReadAll(notOurs);
    QVERIFY(OpenArchive(window, notOurs));
    QCOMPARE(ReadAll(notOurs), before);
    QVERIFY(!window->Archive().IsOpen());
    QVERIFY(BarOf(window)->isHidden());
    QCOMPARE(window->windowTitle(), QString(kForm1Caption));
    QVERIFY(StatusOf(window).contains(notOurs));
    QVERIFY(StatusOf(window).endsWith("; no archive is open"));

    // With an archive open, a refused one leaves it open.
    QVERIFY(OpenArchive(window, folder_.path() + "/kept-open.db"));
    QVERIFY(OpenArchive(window, notOurs));
    QVERIFY(window->Archive().IsOpen());
    QVERIFY(StatusOf(window).endsWith("kept-open.db stays open"));
}

void Form1ArchiveTest::closeArchiveReturnsToPlainFiles() {
    TestWindow window;
    const QString path = folder_.path() + "/closed.db";
    QVERIFY(OpenArchive(window, path));
    Control<QAction>(window.form.get(), "MnuCloseArchive")->trigger();
    QVERIFY(!window->Archive().IsOpen());
    QVERIFY(BarOf(window)->isHidden());
    QVERIFY(!Control<QAction>(window.form.get(), "MnuCloseArchive")->isEnabled());
    QCOMPARE(window->windowTitle(), QString(kForm1Caption));
    QVERIFY(OpenFile(window, OpenKind::Kiss, SampleKiss()));
    QVERIFY(!StatusOf(window).contains("added"));
    std::string error;
    const auto archive = archive::MissionArchive::Open(Bytes(path), error);
    QVERIFY2(archive, error.c_str());
    QCOMPARE(archive->FrameCount(), std::optional<std::int64_t>(0));
}

void Form1ArchiveTest::exportsNeverReplaceTheArchive() {
    // An archive named like the CSV export of its records.
    TestWindow window;
    const QString path = folder_.path() + "/pass.csv";
    QVERIFY(OpenArchive(window, path));
    QVERIFY(OpenFile(window, OpenKind::Kiss, SampleKiss()));
    const QByteArray before = ReadAll(path);
    Control<QAction>(window.form.get(), "WriteCSVFile")->trigger();
    QCOMPARE(ReadAll(path), before);
    QVERIFY(QFile::exists(folder_.path() + "/pass-decoded.csv"));
}

QTEST_MAIN(Form1ArchiveTest)
#include "form1_archive_test.moc"
