// Fuzzes the live session: the bytes fed in pieces of random sizes (a socket)
// give the records, time texts, hex-dump lines and counts of a file load of
// the same bytes up to their last FEND (a live session drops a frame that the
// end leaves open), with the clock at 0, the time a file starts with; and the
// session's log, which holds its clock stamps, loads to exactly the session's
// state, frame buffer included.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/kiss_framing.h"
#include "core/kiss_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/state_checks.h"
#include "live/live_session.h"
#include "tests/support/kiss_pieces.h"
#include "tests/support/recording_events.h"

using namespace zelvora;

namespace {

std::vector<std::string> WithoutLoadFrame(const std::vector<std::string>& log) {
    std::vector<std::string> kept;
    for (const std::string& entry : log)
        if (entry != "busy begins" && entry != "busy ends" && entry != "file done") kept.push_back(entry);
    return kept;
}

std::vector<std::uint8_t> ReadAll(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t seed = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    testing::PieceSizes sizes(1 + seed % 64, seed);

    // The log goes to a file in memory.
    const int logFd = ::memfd_create("live-log", 0);
    FUZZ_CHECK(logFd >= 0, "no memory file");
    TelemetryState live;
    testing::RecordingEvents liveEvents;
    {
        LiveSession session(live, liveEvents, [] { return std::uint64_t{0}; });
        FUZZ_CHECK(session.StartLog("/proc/self/fd/" + std::to_string(logFd), ExistingFile::Replace).ok, "log not opened");
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(sizes.Next(), size - done);
            session.Feed({data + done, piece});
            done += piece;
        }
        session.End();
        FUZZ_CHECK(session.LogStatus().ok, "%s", session.LogStatus().error.c_str());
    }

    std::size_t lastFend = size;
    while (lastFend > 0 && data[lastFend - 1] != kFend) --lastFend;
    TelemetryState file;
    testing::RecordingEvents fileEvents;
    ReadKissBytes(file, data, lastFend, fileEvents);
    fuzz::ExpectSameEvents(WithoutLoadFrame(liveEvents.log), WithoutLoadFrame(fileEvents.log));
    // The frame buffer aside: a frame the end leaves open has placed bytes in the file load's.
    fuzz::ExpectSameRecords(live, file);

    const std::vector<std::uint8_t> log = ReadAll(logFd);
    ::close(logFd);
    TelemetryState reloaded;
    testing::RecordingEvents reloadedEvents;
    ReadKissBytes(reloaded, log.data(), log.size(), reloadedEvents);
    fuzz::ExpectSameState(reloaded, live);
    fuzz::ExpectSameEvents(WithoutLoadFrame(reloadedEvents.log), WithoutLoadFrame(liveEvents.log));
    return 0;
}
