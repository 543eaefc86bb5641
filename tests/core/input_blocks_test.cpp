// InputBlocks with a stop descriptor: a reader waiting for the next bytes of
// a quiet FIFO wakes at once when the stop is raised; bytes and the end of
// the input come through as without a stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "core/input_blocks.h"
#include "core/kiss_reader.h"
#include "tests/support/kiss_bytes.h"

namespace zelvora {
namespace {

// Long enough for any machine; a reader that does not wake fails instead of hanging.
constexpr auto kGenerousWait = std::chrono::seconds(30);

class FifoTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/zelvora-input-blocks-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        path_ = folder_ + "/log.kss";
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    void TearDown() override {
        if (writer_ >= 0) ::close(writer_);
        std::filesystem::remove_all(folder_);
    }
    // A writer that holds the FIFO open; it writes only when told.
    void OpenWriter() { writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK); }
    void Write(const std::string& bytes) { ASSERT_EQ(::write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void CloseWriter() {
        ::close(writer_);
        writer_ = -1;
    }
    // The next block, read on a thread of its own as a load reads.
    static std::future<std::string> NextOnThread(InputBlocks& input) {
        return std::async(std::launch::async, [&input] {
            const auto block = input.Next();
            return std::string(block.begin(), block.end());
        });
    }

    std::string folder_;
    std::string path_;
    int writer_ = -1;
};

TEST_F(FifoTest, StopWakesAReaderWaitingOnASilentFifo) {
    StopSignal stop;
    InputBlocks input;
    ASSERT_TRUE(input.Open(path_, stop.Descriptor()));
    OpenWriter();
    ASSERT_GE(writer_, 0);
    Write("ab");
    EXPECT_EQ(NextOnThread(input).get(), "ab");

    std::future<std::string> waiting = NextOnThread(input);
    stop.Raise();
    ASSERT_EQ(waiting.wait_for(kGenerousWait), std::future_status::ready);
    EXPECT_EQ(waiting.get(), "");
    EXPECT_TRUE(input.Stopped());
    EXPECT_EQ(input.error(), "");
    // Stopped stays stopped, even when bytes come after.
    Write("cd");
    EXPECT_TRUE(input.Next().empty());
}

// Opening a FIFO no one writes yet does not wait for a writer, so a stop
// reaches a load that waits for the first one too.
TEST_F(FifoTest, StopWakesAReaderOfAFifoThatNeverGotAWriter) {
    StopSignal stop;
    InputBlocks input;
    std::future<bool> opened = std::async(std::launch::async, [&] { return input.Open(path_, stop.Descriptor()); });
    ASSERT_EQ(opened.wait_for(kGenerousWait), std::future_status::ready);
    ASSERT_TRUE(opened.get());
    std::future<std::string> waiting = NextOnThread(input);
    stop.Raise();
    ASSERT_EQ(waiting.wait_for(kGenerousWait), std::future_status::ready);
    EXPECT_EQ(waiting.get(), "");
    EXPECT_TRUE(input.Stopped());
}

// A writer that comes late is waited for; its bytes and its end come through.
TEST_F(FifoTest, LateWriterIsReadToItsEnd) {
    StopSignal stop;
    InputBlocks input;
    ASSERT_TRUE(input.Open(path_, stop.Descriptor()));
    std::future<std::string> first = NextOnThread(input);
    OpenWriter();
    ASSERT_GE(writer_, 0);
    Write("frame");
    EXPECT_EQ(first.get(), "frame");
    CloseWriter();
    EXPECT_TRUE(input.Next().empty());
    EXPECT_FALSE(input.Stopped());
    EXPECT_EQ(input.error(), "");
}

// A load's events as the window's: the stop is asked for and raised together.
struct StoppableEvents : ReaderEvents {
    explicit StoppableEvents(const StopSignal& stop) : stop_(stop) {}
    bool StopRequested() const override { return stop_.Raised(); }
    int StopDescriptor() const override { return stop_.Descriptor(); }
    void BytesRead(std::int64_t count) override { bytesRead_ += count; }
    std::int64_t BytesReadSoFar() const { return bytesRead_; }
    const StopSignal& stop_;
    std::atomic<std::int64_t> bytesRead_{0};
};

// A stop that wakes the wait for the rest of a frame leaves that frame
// unhandled, as a stop between frames does: no record from half a pass.
TEST_F(FifoTest, AStopWhileAFrameIsOpenHandlesNoPartOfIt) {
    StopSignal stop;
    StoppableEvents events(stop);
    TelemetryState state;
    std::future<void> load = std::async(std::launch::async, [&] { ReadKissLog(state, path_, events); });
    // The writer can open once the load has opened its end.
    for (int tries = 0; tries < 3000 && writer_ < 0; ++tries) {
        OpenWriter();
        if (writer_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const testing::Bytes log = testing::KissLog({testing::TelemetryFrame(FrameKind::Stm)});
    const std::string open(log.begin(), log.end() - 1); // every byte but the closing FEND
    const bool written = writer_ >= 0 && ::write(writer_, open.data(), open.size()) == ssize_t(open.size());
    // Until the load has taken the bytes, a stop would end it before the frame.
    for (int tries = 0; tries < 3000 && written && events.BytesReadSoFar() == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.Raise();
    ASSERT_EQ(load.wait_for(kGenerousWait), std::future_status::ready);
    ASSERT_TRUE(written);
    EXPECT_EQ(events.BytesReadSoFar(), static_cast<std::int64_t>(open.size()));
    EXPECT_EQ(state.Count(FrameKind::Stm), 0);
}

TEST(StopSignalTest, RaisedStaysRaised) {
    StopSignal stop;
    ASSERT_GE(stop.Descriptor(), 0);
    EXPECT_FALSE(stop.Raised());
    stop.Raise();
    stop.Raise();
    EXPECT_TRUE(stop.Raised());
    EXPECT_TRUE(stop.Raised());
}

} // namespace
} // namespace zelvora
