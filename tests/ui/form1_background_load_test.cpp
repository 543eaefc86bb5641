// Loads on their own thread: the window handles its events while a load
// runs, the Stop button and Esc end a load after the current frame and keep
// what was read, the progress bar counts the bytes of all the command's
// files, and a window destroyed during a load ends it first. Logs fed through
// a named pipe let a test act at a known point of a load.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "field_grid.h"
#include "hex_dump_view.h"
#include "live_command.h"
#include "load_commands.h"
#include "load_progress.h"
#include "log_tab.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

std::string Nul() { return std::string(1, '\0'); }

// A named pipe that the test writes while the window reads it. Opened for
// reading and writing, so that neither side waits for the other to open it.
class Pipe {
public:
    explicit Pipe(const QString& path) {
        if (::mkfifo(Bytes(path).c_str(), 0600) == 0) fd_ = ::open(Bytes(path).c_str(), O_RDWR | O_NONBLOCK);
    }
    ~Pipe() { Close(); }
    bool IsOpen() const { return fd_ >= 0; }
    // Writes what the pipe takes now, up to `most` bytes of `bytes` from `at`; the new `at`.
    qsizetype WriteSome(const QByteArray& bytes, qsizetype at, qsizetype most) {
        const qsizetype count = std::min(most, bytes.size() - at);
        const ssize_t written = ::write(fd_, bytes.constData() + at, static_cast<std::size_t>(count));
        return written > 0 ? at + written : at;
    }
    bool WriteAll(const QByteArray& bytes) {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype next = WriteSome(bytes, at, bytes.size() - at);
            if (next == at && errno != EAGAIN) return false;
            at = next;
        }
        return true;
    }
    // The reader then sees the end of the log.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Hex-dump lines a file gives when read alone.
int HexLinesOf(const QString& path) {
    struct Lines : ReaderEvents {
        int count = 0;
        void HexDumpLine(std::string_view) override { ++count; }
    } lines;
    TelemetryState state;
    ReadKissLog(state, Bytes(path), lines);
    return lines.count;
}

QByteArray Repeated(const QByteArray& bytes, qsizetype atLeast) {
    QByteArray out;
    while (out.size() < atLeast) out += bytes;
    return out;
}

} // namespace

class Form1BackgroundLoadTest : public QObject {
    Q_OBJECT
private slots:
    void stopEndsTheLoadAfterTheCurrentFrame_data();
    void stopEndsTheLoadAfterTheCurrentFrame();
    void timerTicksWhileALogArrivesThroughAPipe();
    void progressBarCountsTheBytesOfAllFiles();
    void destroyingTheWindowDuringALoadEndsItFirst();
    void stopEndsALoadWaitingOnASilentPipe_data();
    void stopEndsALoadWaitingOnASilentPipe();
    void connectIsRefusedWhileALoadRuns();
};

void Form1BackgroundLoadTest::stopEndsTheLoadAfterTheCurrentFrame_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Stop button") << false;
    QTest::newRow("Esc") << true;
}

// The log arrives through a pipe: the stop is asked for when the window
// shows the first part and the reader waits for more; the rest that follows
// is not read, nor is the next file.
void Form1BackgroundLoadTest::stopEndsTheLoadAfterTheCurrentFrame() {
    QFETCH(bool, byEscape);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray sample = ReadAll(SampleKiss());
    QVERIFY(QFile::copy(SampleKiss(), dir.path() + "/b.kss"));
    const TelemetryState once = ReadAlone({{OpenKind::Kiss, SampleKiss()}});
    const int lines = HexLinesOf(SampleKiss());
    Pipe pipe(dir.path() + "/a.kss");
    QVERIFY(pipe.IsOpen());
    QVERIFY(pipe.WriteAll(sample));

    TestWindow window;
    ShowActive(window.form.get());
    window.dialog->Select(Bytes(dir.path()) + Nul() + "a.kss" + Nul() + "b.kss");
    window->MenuFileOpen_Click();
    QTRY_COMPARE(LogOf(window).Text3->LineCount(), lines);
    QVERIFY(window->IsLoading());
    QVERIFY(StopButtonOf(window)->isVisible());
    QVERIFY(!GridOf(window).Option1[1]->isEnabled()); // the records wait for the file's end
    if (byEscape) QTest::keyClick(window.form.get(), Qt::Key_Escape);
    else QTest::mouseClick(StopButtonOf(window), Qt::LeftButton);
    QCOMPARE(WidgetsOf(window).Text4->text(), QString(kStoppingLoad));

    QVERIFY(pipe.WriteAll(sample));
    pipe.Close();
    QVERIFY(WaitForLoad(window));
    QVERIFY(!window->IsLoading()); // the reading thread is joined before
    QVERIFY(window->isVisible());
    QCOMPARE(LogOf(window).Text3->LineCount(), lines);
    QCOMPARE(window->State().Count(FrameKind::Stm), once.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), once.Count(FrameKind::Avr));
    QCOMPARE(WidgetsOf(window).Text4->text(), QString(kLoadStoppedByUser));
    // What was read is shown as after any load.
    QCOMPARE(WidgetsOf(window).Text2->text(), QString("#1 / %1").arg(once.Count(FrameKind::Stm)));
    QVERIFY(GridOf(window).Option1[1]->isChecked() && GridOf(window).Option1[1]->isEnabled());
    QVERIFY(!LoadBarOf(window)->isVisible() && !StopButtonOf(window)->isVisible());
}

// The log reaches the pipe only from a timer of the window's thread, a piece
// per tick: the load can only end if the timer fired again and again while it
// ran, at least once for each piece.
void Form1BackgroundLoadTest::timerTicksWhileALogArrivesThroughAPipe() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray sample = ReadAll(SampleKiss());
    const QByteArray log = Repeated(sample, 4 << 20);
    const int copies = static_cast<int>(log.size() / sample.size());
    const int lines = HexLinesOf(SampleKiss());
    Pipe pipe(dir.path() + "/live.kss");
    QVERIFY(pipe.IsOpen());

    constexpr qsizetype kPiece = 16 << 10;
    qsizetype written = 0;
    int ticksWhileLoading = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (written == log.size()) return;
        ++ticksWhileLoading;
        written = pipe.WriteSome(log, written, kPiece);
        if (written == log.size()) pipe.Close();
    });
    TestWindow window;
    window.dialog->Select(Bytes(dir.path() + "/live.kss"));
    feeder.start(0);
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    feeder.stop();

    QCOMPARE(written, log.size());
    QVERIFY(ticksWhileLoading >= log.size() / kPiece);
    QCOMPARE(LogOf(window).Text3->LineCount(), qsizetype(copies) * lines);
    QCOMPARE(LogOf(window).Text3->Line(qsizetype(copies) * lines - 1), LogOf(window).Text3->Line(lines - 1));
}

// At the end of the first file the bar stands at that file's share of the
// bytes of both; after the load it is gone.
void Form1BackgroundLoadTest::progressBarCountsTheBytesOfAllFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray sample = ReadAll(SampleKiss());
    QVERIFY(WriteAll(dir.path() + "/a.kss", sample));
    QVERIFY(WriteAll(dir.path() + "/b.kss", sample + sample + sample));
    TestWindow window;
    window->show();
    int barAtFirstEnd = -1;
    bool barShown = false;
    auto* once = new QObject(window.form.get());
    QObject::connect(GridOf(window).Option1[1], &QRadioButton::toggled, once, [&, once](bool on) {
        if (!on) return;
        delete once;
        barAtFirstEnd = LoadBarOf(window)->value();
        barShown = LoadBarOf(window)->isVisible();
    });
    window.dialog->Select(Bytes(dir.path()) + Nul() + "a.kss" + Nul() + "b.kss");
    window->MenuFileOpen_Click();
    QCOMPARE(LoadBarOf(window)->maximum(), 1000);
    QVERIFY(WaitForLoad(window));
    QVERIFY(barShown);
    QCOMPARE(barAtFirstEnd, 250);
    QVERIFY(!LoadBarOf(window)->isVisible());
}

// The window owns the records the load writes: destroyed during a load, it
// stops the load and waits for its thread before anything goes.
void Form1BackgroundLoadTest::destroyingTheWindowDuringALoadEndsItFirst() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteAll(dir.path() + "/big.kss", Repeated(ReadAll(SampleKiss()), 16 << 20)));
    auto window = std::make_unique<TestWindow>();
    (*window)->show();
    window->dialog->Select(Bytes(dir.path() + "/big.kss"));
    (*window)->MenuFileOpen_Click();
    QVERIFY((*window)->IsLoading());
    QCoreApplication::processEvents();
    window.reset();
    // Events the load had queued for the window are gone with it.
    QCoreApplication::processEvents();
}

// How many descriptors of this process name the file.
int DescriptorsOpenOn(const QString& path) {
    int count = 0;
    for (const QFileInfo& entry : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (entry.symLinkTarget() == path) ++count;
    return count;
}

void Form1BackgroundLoadTest::stopEndsALoadWaitingOnASilentPipe_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("writerHolds");
    QTest::newRow("Stop button, writer silent") << "stop" << true;
    QTest::newRow("Esc, writer silent") << "escape" << true;
    QTest::newRow("closing the window, writer silent") << "close" << true;
    QTest::newRow("Stop button, no writer yet") << "stop" << false;
    QTest::newRow("closing the window, no writer yet") << "close" << false;
}

// A FIFO that never gives a byte: the reader waits for input, and the stop
// must wake it, not the next bytes (none come while the test checks).
void Form1BackgroundLoadTest::stopEndsALoadWaitingOnASilentPipe() {
    QFETCH(QString, how);
    QFETCH(bool, writerHolds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + "/quiet.kss";
    std::optional<Pipe> pipe;
    if (writerHolds) {
        pipe.emplace(path);
        QVERIFY(pipe->IsOpen());
    } else {
        QCOMPARE(::mkfifo(Bytes(path).c_str(), 0600), 0);
    }

    TestWindow window;
    ShowActive(window.form.get());
    window->OpenFiles({path});
    // The file is named before it is read; the reader waits once it holds
    // the FIFO open beside the test's writer (a stop before that skips the
    // file, with nothing to report about it).
    QTRY_COMPARE(WidgetsOf(window).Text4->toolTip(), path);
    if (writerHolds) QTRY_VERIFY(DescriptorsOpenOn(path) >= 2);
    QVERIFY(window->IsLoading());
    if (how == "stop") QTest::mouseClick(window->findChild<QPushButton*>("LoadStop"), Qt::LeftButton);
    else if (how == "escape") QTest::keyClick(window.form.get(), Qt::Key_Escape);
    else window->close();

    QVERIFY(QTest::qWaitFor([&] { return !window->IsLoading(); }, 30000));
    QVERIFY(!window->IsLoading()); // the reading thread is joined before
    QCOMPARE(window->isVisible(), how != "close");
    // The stopped file gave nothing, and the report says so as for any file.
    if (how != "close")
        QCOMPARE(WidgetsOf(window).Text4->toolTip(),
                 QString(kLoadStoppedByUser) + "; " + path + " held no telemetry: no frames");
    QCOMPARE(window->State().Count(FrameKind::Stm), 0);
}

QTEST_MAIN(Form1BackgroundLoadTest)
// A live session would append records to the tables the load's thread is
// filling: "Connect KISS TCP..." waits for the load's end, asking nothing.
void Form1BackgroundLoadTest::connectIsRefusedWhileALoadRuns() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray sample = ReadAll(SampleKiss());
    const TelemetryState once = ReadAlone({{OpenKind::Kiss, SampleKiss()}});
    Pipe pipe(dir.path() + "/a.kss");
    QVERIFY(pipe.IsOpen());
    QVERIFY(pipe.WriteAll(sample));

    TestWindow window;
    window.dialog->Select(Bytes(dir.path() + "/a.kss"));
    window->MenuFileOpen_Click();
    QTRY_COMPARE(LogOf(window).Text3->LineCount(), HexLinesOf(SampleKiss()));
    QVERIFY(window->IsLoading());
    window.connectQuestion->answers.push_back({"127.0.0.1", 8100, {}});
    window->findChild<QAction*>("MnuConnectKissTcp")->trigger();
    QCOMPARE(WidgetsOf(window).Text4->text(), QString(kLoadRunningLiveRefusal));
    QVERIFY(window.connectQuestion->offered.empty());
    QCOMPARE(window->Live().CurrentPhase(), LiveCommand::Phase::Idle);

    pipe.Close();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), once.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), once.Count(FrameKind::Avr));
}

#include "form1_background_load_test.moc"
