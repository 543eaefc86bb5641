#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/kiss_reader.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/recording_events.h"

namespace zelvora {
namespace {

// A log written by gr-satellites' KISS file sink: 15 frames of 81 data bytes,
// each after a command-9 time stamp, both escaped.
TEST(PeerLog, GrSatellitesKissFileSink) {
    const std::string path = std::string(ZELVORA_TEST_FIXTURES) + "/gr-satellites-kiss-file-sink.kss";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;

    TelemetryState state;
    testing::RecordingEvents events;
    ReadKissLog(state, path, events);

    ASSERT_EQ(events.hexLines.size(), 15u);
    EXPECT_EQ(events.hexLines.front().substr(0, 25), "28.05.2024 16:19:37.112: ");
    std::string previous = "28.05.2024 16:19:37.000";
    int stmByText = 0, avrByText = 0, telemetryByText = 0;
    for (const std::string& line : events.hexLines) {
        ASSERT_EQ(line.size(), 23u + 2 + 82 * 3 + 2);
        EXPECT_EQ(line.substr(0, 11), "28.05.2024 ");
        EXPECT_GE(line.substr(0, 23), previous); // same day: text order is time order
        previous = line.substr(0, 23);
        EXPECT_EQ(line.substr(line.size() - 3), " \r\n");
        // The signature test on the dump's text must agree with the reader's byte search.
        const bool stm = line.find(testing::DumpText(testing::SignatureBytes(FrameKind::Stm))) != std::string::npos;
        const bool avr = line.find(testing::DumpText(testing::SignatureBytes(FrameKind::Avr))) != std::string::npos;
        stmByText += stm;
        avrByText += avr;
        telemetryByText += stm || avr;
    }
    EXPECT_EQ(state.Count(FrameKind::Stm), stmByText);
    EXPECT_EQ(state.Count(FrameKind::Avr), avrByText);
    EXPECT_EQ(state.Count(FrameKind::Stm), 10);
    EXPECT_EQ(state.Count(FrameKind::Avr), 10);
    EXPECT_EQ(state.RxTime(), "28.05.2024 16:19:38.707");
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).rxTime, "28.05.2024 16:19:37.112");
    EXPECT_EQ(events.log.back(), "file done");
    // The time stamps are no frames: the 15 telemetry frames are all it held.
    EXPECT_EQ(events.CountOf("counted 15 " + std::to_string(telemetryByText)), 1);
}

} // namespace
} // namespace zelvora
