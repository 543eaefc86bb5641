// The live path's speed: how many frames a second a live session takes (in
// this process, and through zelvora-decode --kiss-tcp over a loopback
// socket), and the delay from a frame's arrival to its CSV line.
//
// Usage: zelvora-live-bench PATH/TO/zelvora-decode [FRAMES]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_kind.h"
#include "core/kiss_reader.h"
#include "export/csv_export.h"
#include "live/live_session.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/kiss_tcp_server.h"

extern char** environ;

namespace {

using namespace zelvora;
using Clock = std::chrono::steady_clock;

// An unstamped source (each frame takes the session's clock stamp): a third
// STM32 frames, a third AVR, a third neither, escapes in every frame.
std::vector<std::uint8_t> UnstampedFrame(std::size_t i) {
    testing::Bytes inside;
    if (i % 3 != 2) inside = testing::SignatureBytes(i % 3 == 0 ? FrameKind::Stm : FrameKind::Avr);
    testing::Bytes frame = testing::Frame82(0x00, 1, inside, static_cast<std::uint8_t>(0x20 + i % 50));
    frame[70] = 0xC0;
    return testing::KissLog({frame});
}

std::vector<std::uint8_t> UnstampedPass(std::size_t frames) {
    std::vector<std::uint8_t> pass;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto frame = UnstampedFrame(i);
        pass.insert(pass.end(), frame.begin(), frame.end());
    }
    return pass;
}

// The CLI's work for each record in this process: its CSV line.
struct CsvLines : ReaderEvents {
    const TelemetryState* state = nullptr;
    std::string line;
    std::size_t lines = 0;
    void RecordAdded(FrameKind kind, int n) override {
        if (kind != FrameKind::Stm) return;
        line.clear();
        AppendCsvLine(*state, AllFieldColumns(), n, '.', line);
        ++lines;
    }
};

void InProcess(std::size_t frames) {
    const auto pass = UnstampedPass(frames);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        TelemetryState state;
        state.SetMaxRecords(0);
        CsvLines events;
        events.state = &state;
        const auto start = Clock::now();
        {
            LiveSession session(state, events);
            for (std::size_t done = 0; done < pass.size(); done += LiveSession::kFeedSliceBytes)
                session.Feed({pass.data() + done, std::min(LiveSession::kFeedSliceBytes, pass.size() - done)});
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    // The same bytes as a file load, beside it: what the live path adds
    // (a clock stamp for every frame, the CSV lines) shows as the difference.
    double bestFile = 1e9;
    for (int run = 0; run < 5; ++run) {
        TelemetryState state;
        state.SetMaxRecords(0);
        ReaderEvents none;
        const auto start = Clock::now();
        ReadKissBytes(state, pass.data(), pass.size(), none);
        bestFile = std::min(bestFile, std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("live session in process: %zu frames (%.1f MB) in %.3f s: %.0f frames/s (best of 5)\n", frames,
                pass.size() / 1e6, best, frames / best);
    std::printf("file load of the same bytes:            %.3f s: %.0f frames/s (best of 5)\n", bestFile,
                frames / bestFile);
}

// zelvora-decode --kiss-tcp with its CSV on a pipe that this process reads.
struct Decoder {
    pid_t pid = -1;
    int csv = -1;
    std::string pending;

    Decoder(const char* path, int port) {
        int ends[2];
        if (::pipe(ends) != 0) std::exit(1);
        const std::string address = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> args{path, "--kiss-tcp", address, "--max-records", "0"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        if (posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        csv = ends[0];
    }
    ~Decoder() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        ::close(csv);
    }
    // Reads until `count` more lines have come; false when 30 s passed without any.
    bool ReadLines(std::size_t count) {
        char buffer[1 << 16];
        while (count > 0) {
            for (std::size_t at = pending.find('\n'); at != std::string::npos && count > 0; at = pending.find('\n')) {
                pending.erase(0, at + 1);
                --count;
            }
            if (count == 0) break;
            pollfd fd{csv, POLLIN, 0};
            if (::poll(&fd, 1, 30000) <= 0) return false;
            const ssize_t got = ::read(csv, buffer, sizeof buffer);
            if (got <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
};

void ThroughSocket(const char* decoderPath, std::size_t frames) {
    testing::KissTcpServer server("127.0.0.1");
    if (!server.Ok()) return;
    Decoder decoder(decoderPath, server.Port());
    if (!server.Accept(std::chrono::seconds(10)) || !decoder.ReadLines(1)) { // the header
        std::printf("zelvora-decode did not connect\n");
        return;
    }
    // Delay: one STM32 frame sent, its CSV line read back.
    const auto frame = UnstampedFrame(0);
    std::vector<double> delays;
    for (int i = 0; i < 300; ++i) {
        const auto start = Clock::now();
        server.Send(frame.data(), frame.data() + frame.size(), [] { return std::size_t{1} << 20; });
        if (!decoder.ReadLines(1)) return;
        delays.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(delays.begin(), delays.end());
    std::printf("frame sent to its CSV line read (loopback, pipe): median %.0f us, 99th percentile %.0f us, max %.0f us\n",
                delays[delays.size() / 2], delays[delays.size() * 99 / 100], delays.back());

    // Throughput: a burst of frames, sent from another thread while the CSV is read.
    const auto pass = UnstampedPass(frames);
    const std::size_t stmFrames = (frames + 2) / 3;
    const auto start = Clock::now();
    std::thread sender([&] { server.Send(pass.data(), pass.data() + pass.size(), [] { return std::size_t{1} << 16; }); });
    const bool all = decoder.ReadLines(stmFrames);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sender.join();
    if (!all) {
        std::printf("zelvora-decode stopped writing lines\n");
        return;
    }
    std::printf("zelvora-decode --kiss-tcp: %zu frames (%.1f MB) to %zu CSV lines in %.3f s: %.0f frames/s\n", frames,
                pass.size() / 1e6, stmFrames, seconds, frames / seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH/TO/zelvora-decode [FRAMES]\n", argv[0]);
        return 2;
    }
    const std::size_t frames = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 300000;
    std::signal(SIGPIPE, SIG_IGN);
    InProcess(frames);
    ThroughSocket(argv[1], frames);
    return 0;
}
