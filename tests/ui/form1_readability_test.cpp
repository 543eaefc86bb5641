// What a person reads in the window: every value whole in its box at the
// window's real sizes (the widest value of every field, in both decimal
// separators), the record counter at any count, status messages that keep
// the file name and the reason, and a load that finds no telemetry.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/field_table.h"
#include "log_tab.h"
#include "window_reader_events.h"
#include "core/record_view.h"
#include "core/value_text.h"
#include "field_grid.h"
#include "fitted_text.h"
#include "status_line.h"
#include "window_fonts.h"
#include "log_tab.h"
#include "window_reader_events.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// The raw values at the ends of each extractor's range, and for the real
// numbers the values whose texts are longest (the largest magnitudes, the
// smallest step below zero, the texts of NaN and infinities).
std::vector<double> RangeEnds(Extractor extractor) {
    switch (extractor) {
    case Extractor::U8: return {0, 255};
    case Extractor::U16BE: return {0, 65535};
    case Extractor::S16BE: return {-32768, -1, 32767};
    case Extractor::U32BE: return {0, 4294967295.0};
    case Extractor::F32BE:
        return {-FLT_MAX, FLT_MAX, -FLT_TRUE_MIN, -123456.789f, std::numeric_limits<double>::quiet_NaN(),
                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
    return {};
}

// Every text a field can show at the ends of its range, in both separators.
QStringList ExtremeTexts(const FieldSpec& field) {
    QStringList texts;
    for (double raw : RangeEnds(field.extractor))
        for (char separator : {'.', ','})
            texts << QString::fromStdString(ValueText(field.format, ApplyConversion(field.conversion, raw), separator));
    return texts;
}

// Pixels the box lets its text take: its contents rectangle less the frame
// and the two pixels a line edit keeps free on each side.
int Room(const QLineEdit* box) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    return box->contentsRect().width() - 2 * frame - 4;
}

// What the box draws at its real width is what it draws with room to spare:
// had it scrolled or cut the text, the two pictures would differ. A
// right-aligned box (the counter) grows to the left.
bool DrawnWhole(QLineEdit* box) {
    constexpr int kExtra = 600;
    const QSize real = box->size();
    const QImage narrow = box->grab().toImage();
    box->resize(real.width() + kExtra, real.height());
    const QImage wide = box->grab().toImage();
    box->resize(real);
    const int shift = (box->alignment() & Qt::AlignRight) ? kExtra : 0;
    const int frame = box->hasFrame() ? 2 : 0;
    for (int y = frame; y < real.height() - frame; ++y) {
        for (int x = frame + 1; x < wide.width() - frame - 1; ++x) {
            const int inBox = x - shift;
            const bool inside = inBox >= frame + 1 && inBox < real.width() - frame - 1;
            if (inside && narrow.pixel(inBox, y) != wide.pixel(x, y)) return false;
            if (!inside && qGray(wide.pixel(x, y)) < 160) return false; // ink beyond the box
        }
    }
    return true;
}

} // namespace

class Form1ReadabilityTest : public QObject {
    Q_OBJECT
private slots:
    void widestValueOfEveryFieldFitsItsBox();
    void counterFitsAtAnyCount_data();
    void counterFitsAtAnyCount();
    void failedExportKeepsFileNameAndReason();
    void statusTextShortensPathsFirst_data();
    void statusTextShortensPathsFirst();
    void loadReportSaysWhatWentWrong_data();
    void loadReportSaysWhatWentWrong();
    void emptyFileLoadedThroughTheWindowSaysSo();
};

void Form1ReadabilityTest::widestValueOfEveryFieldFitsItsBox() {
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    // A grid as the window builds it, on the window's own page and with its
    // fonts, given the texts directly.
    const Form1Widgets w = WidgetsOf(window);
    FieldGrid grid(w.telemetryPage, w.SSTab1->PageOrigin(), w.central);
    grid.ResetTexts();

    // Each round puts the k-th extreme text of every field into the grid at once.
    int rounds = 0;
    for (const FieldSpec& field : kFields) rounds = std::max(rounds, static_cast<int>(ExtremeTexts(field).size()));
    for (int round = 0; round < rounds; ++round) {
        std::array<std::string, kFieldCount> texts;
        for (const FieldSpec& field : kFields) {
            const QStringList extremes = ExtremeTexts(field);
            texts[static_cast<std::size_t>(field.index)] = extremes.value(round % extremes.size()).toStdString();
        }
        grid.SetValueTexts(texts);
        for (const FieldSpec& field : kFields) {
            QLineEdit* box = grid.Text1[static_cast<std::size_t>(field.index)];
            const QString text = QString::fromStdString(texts[static_cast<std::size_t>(field.index)]);
            const QString where = QString("field %1 \"%2\"").arg(field.index).arg(text);
            // The box keeps the full text (the TLM report reads it), starts
            // at its first character and draws all of it.
            QCOMPARE(box->text(), text);
            QCOMPARE(box->cursorPosition(), 0);
            QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(text) <= Room(box), qPrintable(where));
            QVERIFY2(DrawnWhole(box), qPrintable(where));
            QVERIFY2(box->font().pointSizeF() >= kSmallestFittedPointSize, qPrintable(where));
            const QString unit = grid.Label2[static_cast<std::size_t>(field.index)]->text();
            QCOMPARE(box->toolTip(), unit.isEmpty() ? text : text + " " + unit);
        }
    }
    // A text that fits keeps the window's font; emptied boxes get it back.
    std::array<std::string, kFieldCount> small;
    small.fill("7");
    grid.SetValueTexts(small);
    QCOMPARE(grid.Text1[22]->font(), SansFont());
    grid.SetValueTexts(std::array<std::string, kFieldCount>{});
    QCOMPARE(grid.Text1[39]->toolTip(), QString());
}

void Form1ReadabilityTest::counterFitsAtAnyCount_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("a full table") << 1000 << 1000;
    QTest::newRow("seven digits") << 1000000 << 1000000;
    QTest::newRow("first of a million") << 1 << 1000000;
}

void Form1ReadabilityTest::counterFitsAtAnyCount() {
    QFETCH(int, position);
    QFETCH(int, maximum);
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    QLineEdit* counter = WidgetsOf(window).Text2;
    const QString text = QString::fromStdString(CounterText(position, maximum));
    // Put as the record view puts it.
    SetFittedText(counter, SansFont(), text);
    QCOMPARE(counter->text(), text);
    QVERIFY(QFontMetrics(counter->font()).horizontalAdvance(text) <= Room(counter));
    QVERIFY(DrawnWhole(counter));
}

void Form1ReadabilityTest::failedExportKeepsFileNameAndReason() {
    // A folder name far wider than the status line, and below it a regular
    // file in place of a folder: reading and writing there fail for root too.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/" + QString(160, 'f') + "/readonly";
    QVERIFY(QDir().mkpath(folder));
    QFile blocker(folder + "/not-a-folder");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString input = blocker.fileName() + "/pass-2020-07-21.kss";

    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    window.dialog->Select(Bytes(input));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    window->WriteCSVFile_Click();

    QLineEdit* status = WidgetsOf(window).Text4;
    const QString whole = "Could not write " + blocker.fileName() + "/pass-2020-07-21.csv: not a directory";
    QCOMPARE(status->toolTip(), whole);
    // Said once, plainly: the beginning, the file name and the reason stay in view.
    const QString shown = status->text();
    QVERIFY2(shown.startsWith("Could not write /"), qPrintable(shown));
    QVERIFY2(shown.endsWith("/pass-2020-07-21.csv: not a directory"), qPrintable(shown));
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown)); // the folder shortened in the middle
    QCOMPARE(shown.count("pass-2020-07-21"), 1);
    QVERIFY(QFontMetrics(status->font()).horizontalAdvance(shown) <= Room(status));
    QVERIFY(DrawnWhole(status));
    // Readable on the window colour.
    QVERIFY(qGray(status->palette().color(QPalette::Text).rgb()) < 64);
}

void Form1ReadabilityTest::statusTextShortensPathsFirst_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("alsoShown");
    const QString longPath = "/data/" + QString(200, 'x') + "/orbit.kss";
    const QString shortPath = "/data/" + QString(8, 'y') + "/orbit2.kss";
    QTest::newRow("fits as it is") << "Could not read /a/b.kss: no such file" << QStringList{"/a/b.kss"}
                                   << "Could not read /a/b.kss: no such file" << "" << "";
    QTest::newRow("one long path") << "Could not read " + longPath + ": permission denied" << QStringList{longPath}
                                   << "Could not read /data/" << "/orbit.kss: permission denied" << "";
    QTest::newRow("longest path first") << shortPath + " held no telemetry: no frames; Could not read " + longPath +
                                               ": input/output error"
                                        << QStringList{shortPath, longPath} << shortPath + " held no telemetry"
                                        << "/orbit.kss: input/output error" << "";
    QTest::newRow("every path keeps its name")
        << "Could not read " + longPath + ": permission denied; Could not read " + longPath.toUpper() + ": no such file"
        << QStringList{longPath, longPath.toUpper()} << "Could not read " << "/ORBIT.KSS: no such file"
        << "/orbit.kss: permission denied; Could not read ";
    // Words and numbers are never cut in the middle: what does not fit once
    // the paths are short is cut at the end (the tool tip has it whole).
    QTest::newRow("no path: cut at the end") << QString(300, 'm') + " the end" << QStringList{}
                                             << "mmm" << QString(QChar(0x2026)) << "";
    QTest::newRow("full table: only the path gives way")
        << "a table was full (MAX_RECORDS 1000) from " + longPath + " on: 12345 STM32 and 339964 AVR frames dropped"
        << QStringList{longPath} << "a table was full (MAX_RECORDS 1000) from /data/"
        << "/orbit.kss on: 12345 STM32 and 339964 AVR frames dropped" << "";
    const QString server = "Connection to " + QString(60, 'h') + ".example:8100 lost (the server closed the connection)";
    QTest::newRow("no path: the beginning stays whole")
        << server + ", 12 frames; retrying in 4 s" << QStringList{} << server.left(74) << QString(QChar(0x2026)) << "";
    QTest::newRow("a path at its least, then cut at the end")
        << "Could not read " + longPath + ": " + QString(200, 'r') << QStringList{longPath}
        << QString("Could not read ") + QChar(0x2026) + "/orbit.kss: rrr" << QString(QChar(0x2026)) << "";
}

void Form1ReadabilityTest::statusTextShortensPathsFirst() {
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFETCH(QString, alsoShown);
    const QFontMetrics metrics(SansFont());
    const int room = 600;
    const QString shown = ElidedStatusText(text, paths, metrics, room);
    QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(shown));
    QVERIFY2(shown.startsWith(head), qPrintable(shown));
    QVERIFY2(shown.endsWith(tail), qPrintable(shown));
    QVERIFY2(shown.contains(alsoShown), qPrintable(shown));
    if (metrics.horizontalAdvance(text) <= room) QCOMPARE(shown, text);
    // Cut at the end means a beginning of the text with its paths shortened,
    // so the line never shows words run together from two places.
    if (tail == QChar(0x2026) && paths.isEmpty()) QVERIFY2(text.startsWith(shown.chopped(1)), qPrintable(shown));
}

void Form1ReadabilityTest::loadReportSaysWhatWentWrong_data() {
    QTest::addColumn<qint64>("seen");
    QTest::addColumn<qint64>("withTelemetry");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<qint64>("shrankTo"); // bytes read of a file that shrank; -1 for none
    QTest::addColumn<QString>("report");
    QTest::newRow("frames of other stations") << qint64(412) << qint64(0) << false << qint64(-1)
                                              << "/logs/pass.kss held no telemetry: 412 frames, none from this satellite";
    QTest::newRow("one foreign frame") << qint64(1) << qint64(0) << false << qint64(-1)
                                       << "/logs/pass.kss held no telemetry: 1 frame, none from this satellite";
    QTest::newRow("empty or garbage") << qint64(0) << qint64(0) << false << qint64(-1)
                                      << "/logs/pass.kss held no telemetry: no frames";
    QTest::newRow("telemetry found") << qint64(412) << qint64(3) << false << qint64(-1) << "";
    QTest::newRow("unreadable, named once") << qint64(0) << qint64(0) << true << qint64(-1)
                                            << "Could not read /logs/pass.kss: permission denied";
    QTest::newRow("shrank while read") << qint64(412) << qint64(3) << false << qint64(262144)
                                       << "/logs/pass.kss shrank while it was read (truncated or rotated?): "
                                          "262144 of its 1048576 bytes were read";
}

void Form1ReadabilityTest::loadReportSaysWhatWentWrong() {
    QFETCH(qint64, seen);
    QFETCH(qint64, withTelemetry);
    QFETCH(bool, unreadable);
    QFETCH(qint64, shrankTo);
    QFETCH(QString, report);
    QWidget page;
    LogTab log(&page, QPoint());
    // The notifications as a reader sends them for one file of a load.
    WindowReaderEvents events(log, {}, {});
    events.BeginLoad();
    events.BeginFile("/logs/other.kss");
    events.FramesCounted(10, 10);
    events.BeginFile("/logs/pass.kss");
    events.BusyBegins();
    if (unreadable) events.InputUnreadable("/logs/pass.kss", "Permission denied");
    if (shrankTo >= 0) events.InputShrank("/logs/pass.kss", 1048576, shrankTo);
    events.FramesCounted(seen, withTelemetry);
    events.BusyEnds();
    events.FileDone();
    QCOMPARE(events.LoadReport(kTableCapacity), report);
    QCOMPARE(events.ReportPaths(), report.isEmpty() ? QStringList{} : QStringList{"/logs/pass.kss"});
    // A new load starts a new report.
    events.BeginLoad();
    QCOMPARE(events.LoadReport(kTableCapacity), QString());
}

void Form1ReadabilityTest::emptyFileLoadedThroughTheWindowSaysSo() {
    // Needs readers that count frames; until they do there is nothing to show.
    struct Counted : ReaderEvents {
        bool sent = false;
        void FramesCounted(std::int64_t, std::int64_t) override { sent = true; }
    } counted;
    QTemporaryDir dir;
    const QString empty = dir.path() + "/empty.kss";
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TelemetryState state;
    ReadKissLog(state, Bytes(empty), counted);
    if (!counted.sent) QSKIP("the KISS reader does not count frames yet");

    TestWindow window;
    window.dialog->Select(Bytes(empty));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(WidgetsOf(window).Text4->toolTip(), empty + " held no telemetry: no frames");
}

QTEST_MAIN(Form1ReadabilityTest)
#include "form1_readability_test.moc"
