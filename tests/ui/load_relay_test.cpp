// The relay between a reader on its own thread and the window's events: the
// window gets every notification in the order the reader sent it (hex-dump
// lines joined into larger pieces), and a reader waiting for the window is
// let go when the window goes away.
#include <QObject>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/kiss_reader.h"
#include "load_relay.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/recording_events.h"

using namespace zelvora;

namespace {

// Consecutive hex-dump notifications as one, so that logs whose lines came
// in pieces of different sizes compare equal.
std::vector<std::string> JoinedHexDumps(const std::vector<std::string>& log) {
    std::vector<std::string> joined;
    for (const std::string& entry : log) {
        const bool hex = entry.rfind("hex ", 0) == 0;
        if (hex && !joined.empty() && joined.back().rfind("hex ", 0) == 0) joined.back() += entry.substr(4);
        else joined.push_back(entry);
    }
    return joined;
}

} // namespace

class LoadRelayTest : public QObject {
    Q_OBJECT
private slots:
    void windowGetsWhatTheReaderSentInOrder();
    void aReaderWaitingForTheWindowIsLetGoWhenItGoes();
    void aDrainCutShortKeepsItsRestBeforeLaterWork();
};

void LoadRelayTest::windowGetsWhatTheReaderSentInOrder() {
    // More than a piece's worth of dump (some 270 bytes a frame), and full
    // tables, so that dropped frames are reported too.
    std::vector<testing::Bytes> frames;
    for (int i = 0; i < 12000; ++i)
        frames.push_back(testing::TelemetryFrame(i % 3 == 0 ? FrameKind::Avr : FrameKind::Stm));
    testing::Bytes log;
    for (const auto& frame : frames) {
        const testing::Bytes one = testing::KissLog({frame});
        log.insert(log.end(), one.begin(), one.end());
    }

    TelemetryState alone;
    testing::RecordingEvents direct;
    ReadKissBytes(alone, log.data(), log.size(), direct);

    QObject window;
    testing::RecordingEvents relayed;
    auto relay = std::make_shared<LoadRelay>(relayed, &window);
    TelemetryState state;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        ReadKissBytes(state, log.data(), log.size(), *relay);
        relay->Enqueue([&] { done = true; });
        relay->Sync();
    });
    QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 60000));
    reader.join();

    QVERIFY(relayed.CountOf("hex") > 1); // the dump came in several pieces
    QCOMPARE(JoinedHexDumps(relayed.log), JoinedHexDumps(direct.log));
    QCOMPARE(state.Count(FrameKind::Stm), alone.Count(FrameKind::Stm));
    QCOMPARE(state.Count(FrameKind::Avr), alone.Count(FrameKind::Avr));
}

// A drain that gives the window back after its time keeps the steps it did
// not run ahead of the work queued meanwhile.
void LoadRelayTest::aDrainCutShortKeepsItsRestBeforeLaterWork() {
    QObject window;
    testing::RecordingEvents relayed;
    auto relay = std::make_shared<LoadRelay>(relayed, &window);
    std::vector<char> order;
    std::thread reader([&] {
        relay->Enqueue([&] {
            order.push_back('A');
            // Outlasts the drain's turn, and queues work of its own meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(LoadRelay::kDrainMilliseconds + 10));
            relay->Enqueue([&] { order.push_back('C'); });
        });
        relay->Enqueue([&] { order.push_back('B'); });
        relay->Sync();
    });
    const bool ran = QTest::qWaitFor([&] { return order.size() == 3; }, 10000);
    reader.join();
    QVERIFY(ran);
    QCOMPARE(QString::fromLatin1(order.data(), static_cast<qsizetype>(order.size())), QString("ABC"));
}

void LoadRelayTest::aReaderWaitingForTheWindowIsLetGoWhenItGoes() {
    QObject window;
    testing::RecordingEvents relayed;
    auto relay = std::make_shared<LoadRelay>(relayed, &window);
    std::atomic<bool> returned = false;
    // No event loop runs: the window never takes the file's end.
    std::thread reader([&] {
        relay->FileDone();
        returned = true;
    });
    relay->Abandon();
    reader.join();
    QVERIFY(returned);
    QVERIFY(relay->StopRequested());
    QCoreApplication::processEvents();
    QVERIFY(relayed.log.empty()); // nothing runs for a window that has gone
}

QTEST_MAIN(LoadRelayTest)
#include "load_relay_test.moc"
