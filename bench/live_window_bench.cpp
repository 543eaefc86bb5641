// The window's live path, measured: the delay from a frame's arrival to its
// value on screen, the frames per second the window takes from a source that
// floods it, and the longest time the window's thread was held (the gap
// between two ticks of a 5 ms timer). A KISS TCP server on 127.0.0.1 runs on
// a thread of its own; the window runs as the program does, so run it under a
// display (Xvfb) or QT_QPA_PLATFORM=offscreen.
//
//   zelvora-live-window-bench [PASS.kss]   (default: the sample pass)
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/kiss_framing.h"
#include "tests/support/kiss_tcp_server.h"
#include "ui/connect_dialog.h"
#include "ui/form1.h"
#include "ui/live_command.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelvora::LiveCommand;

// Answers the connect question with whatever target Bench::Connect stored last, ignoring the
// target it is offered, so no dialog waits for a person.
struct FixedTarget : zelvora::ConnectQuestion {
    zelvora::KissTcpTarget target;
    std::optional<zelvora::KissTcpTarget> Ask(QWidget*, const zelvora::KissTcpTarget&) override { return target; }
};

struct PrintedMessages : zelvora::UserMessages {
    // AskNumber hands back this value. Flood sets it to its record limit just before it calls
    // MnuRecordLimit_Click.
    std::optional<int> number;
    void ShowMessage(QWidget*, const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    void ShowError(QWidget*, const QString& text, const QString&) override { std::printf("error: %s\n", qPrintable(text)); }
    std::optional<int> AskNumber(QWidget*, const QString&, const QString&, int) override { return number; }
};

// The pass cut before each command-9 frame: what a decoder sends per received frame.
std::vector<QByteArray> FrameGroups(const QByteArray& pass) {
    std::vector<qsizetype> starts;
    // A group starts at a FEND followed by the time stamp command, but only when that FEND is the
    // pass's first byte or follows another FEND. A closing FEND therefore stays with the group
    // before it.
    for (qsizetype i = 0; i + 1 < pass.size(); ++i)
        if (static_cast<unsigned char>(pass[i]) == zelvora::kFend && pass[i + 1] == zelvora::kTimeStampCommand &&
            (i == 0 || static_cast<unsigned char>(pass[i - 1]) == zelvora::kFend))
            starts.push_back(i);
    // Bytes before the first stamp frame form a group of their own. An empty pass gives starts {0,
    // 0} and so one empty group.
    if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
    // This end mark lets each group span from starts[i] up to starts[i + 1].
    starts.push_back(pass.size());
    std::vector<QByteArray> groups;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) groups.push_back(pass.mid(starts[i], starts[i + 1] - starts[i]));
    return groups;
}

// Sends the whole of `bytes` to the server's connection.
bool SendAll(zelvora::testing::KissTcpServer& server, const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return server.Send(data, data + bytes.size(), [] { return std::size_t{1} << 20; });
}

// The condition is checked again only after processEvents has handled at least one event.
void RunUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Delay takes groups k % groups.size(), so groups must not be empty.
struct Bench {
    zelvora::Form1& window;
    FixedTarget& target;
    PrintedMessages& messages;
    std::vector<QByteArray> groups;
    QByteArray pass;

    LiveCommand& Live() { return window.Live(); }
    // The window's connect menu action asks FixedTarget, which returns this port. The loop runs
    // events until the live command reports Connected.
    void Connect(int port) {
        target.target = {"127.0.0.1", port, {}};
        window.findChild<QAction*>("MnuConnectKissTcp")->trigger();
        RunUntil([this] { return Live().CurrentPhase() == LiveCommand::Phase::Connected; });
    }

    // One frame group every `spacingMs`: from the server's send to the window
    // repainted after showing it.
    void Delay(int count, int spacingMs) {
        zelvora::testing::KissTcpServer server("127.0.0.1");
        std::vector<Clock::time_point> sent(static_cast<std::size_t>(count));
        std::vector<qint64> endOf(static_cast<std::size_t>(count));
        qint64 total = 0;
        // endOf[k] is the byte count by the end of group k. With groups of 100 and 120 bytes that
        // alternate, it runs 100, 220, 320, 440…
        for (int k = 0; k < count; ++k) endOf[k] = total += groups[k % groups.size()].size();
        std::atomic<bool> start{false};
        std::thread sender([&] {
            if (!server.Accept(std::chrono::seconds(10))) return;
            while (!start) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int k = 0; k < count; ++k) {
                sent[k] = Clock::now();
                SendAll(server, groups[k % groups.size()]);
                std::this_thread::sleep_for(std::chrono::milliseconds(spacingMs));
            }
            server.DropClient();
        });
        // Received bytes are counted from this point on, so bytes counted before it are not
        // attributed to these groups.
        const qint64 before = Live().Connection().BytesReceived();
        std::vector<double> delays;
        int next = 0;
        // At each arrivalsShown the window is repainted at once. Every group whose last byte lies
        // within the bytes received so far gets its delay from its send time to now.
        const QMetaObject::Connection shown = QObject::connect(&Live(), &LiveCommand::arrivalsShown, [&] {
            window.repaint(); // the new values and the chart on screen now
            const Clock::time_point now = Clock::now();
            const qint64 got = Live().Connection().BytesReceived() - before;
            for (; next < count && endOf[next] <= got; ++next)
                delays.push_back(std::chrono::duration<double, std::milli>(now - sent[next]).count());
        });
        Connect(server.Port());
        start = true;
        RunUntil([&] { return next >= count; });
        // The handler is disconnected before the locals it captures go out of scope.
        QObject::disconnect(shown);
        sender.join();
        const int records = window.State().Count(zelvora::FrameKind::Stm);
        Live().Disconnect();
        std::sort(delays.begin(), delays.end());
        // With 300 delays the median is entry 150, the 95th percentile entry 285, and the longest
        // entry 299.
        std::printf("delay, frame to screen, %d frame groups %d ms apart (%d STM32 records at the end): "
                    "median %.1f ms, 95th percentile %.1f ms, longest %.1f ms\n",
                    count, spacingMs, records, delays[delays.size() / 2], delays[delays.size() * 95 / 100], delays.back());
    }

    // The pass sent `copies` times as fast as the socket takes it.
    void Flood(int copies, int recordLimit) {
        // The limit reaches the window through the record-limit menu handler and the number
        // PrintedMessages returns.
        messages.number = recordLimit;
        window.MnuRecordLimit_Click();
        QByteArray flood;
        for (int i = 0; i < copies; ++i) flood += pass;
        zelvora::testing::KissTcpServer server("127.0.0.1");
        std::thread sender([&] {
            if (!server.Accept(std::chrono::seconds(10))) return;
            SendAll(server, flood);
            // The connection is dropped 200 ms after the last byte was sent.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            server.DropClient();
        });
        const qint64 before = Live().Connection().BytesReceived();
        Connect(server.Port());
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // restart returns the time since the previous tick and starts timing again, so longestGap
        // is the longest wait between two ticks.
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        QElapsedTimer elapsed;
        elapsed.start();
        sinceTick.start();
        ticker.start();
        // The flood is done once all its bytes have arrived and no arrival still waits to be
        // shown.
        RunUntil([&] { return Live().Connection().BytesReceived() - before >= flood.size() && !Live().ShowPending(); });
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        ticker.stop();
        const auto frames = static_cast<double>(Live().Frames());
        const int records = window.State().Count(zelvora::FrameKind::Stm);
        Live().Disconnect();
        sender.join();
        std::printf("flood, MAX_RECORDS %d: %.1f MB, %.0f frames in %.2f s: %.0f frames/s (%.1f MB/s), %d STM32 records; "
                    "longest hold of the window's thread %lld ms\n",
                    recordLimit, static_cast<double>(flood.size()) / 1e6, frames, seconds, frames / seconds,
                    static_cast<double>(flood.size()) / seconds / 1e6, records, static_cast<long long>(longestGap));
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString passPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ZELVORA_SAMPLE_PASS);
    QFile file(passPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(passPath));
        return 1;
    }
    QTemporaryDir settings; // conf.ini of the run, never the user's
    zelvora::Form1Options options;
    auto target = std::make_unique<FixedTarget>();
    auto messages = std::make_unique<PrintedMessages>();
    // References are taken before the unique_ptrs move into options, because the pointers are
    // empty after the move.
    FixedTarget& targetRef = *target;
    PrintedMessages& messagesRef = *messages;
    options.connectQuestion = std::move(target);
    options.messages = std::move(messages);
    options.programFolder = settings.path();
    options.configHome = settings.path();
    options.picturesFolder = settings.path();
    zelvora::Form1 window(std::move(options));
    window.show();
    window.Option1_Click(13);

    // The groups are filled after construction because they are cut from the pass read here.
    Bench bench{window, targetRef, messagesRef, {}, file.readAll()};
    bench.groups = FrameGroups(bench.pass);
    // The run measures 300 groups sent 60 ms apart. It then floods with 2000 copies of the pass
    // under a record limit of 1000, and with 400 copies under a limit of 0.
    bench.Delay(300, 60);
    bench.Flood(2000, 1000);
    bench.Flood(400, 0);
    return 0;
}
