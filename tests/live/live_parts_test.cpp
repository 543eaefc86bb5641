/*
 * Tests three helpers of the live connection: the delay schedule between reconnect attempts, the
 * parsing of address text into host and port, and the choice of a log file name not yet taken in a
 * folder. Address and log-name checks are table-driven parameterized suites. Each case's `what`
 * field names its test instance and is what gtest prints for it. The log-name test fills a fresh
 * temporary folder with the case's existing files before asking for a free name.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "live/host_port.h"
#include "live/log_names.h"
#include "live/reconnect_schedule.h"
#include "tests/support/temp_folder.h"

namespace zelvora {
namespace {

using std::chrono::milliseconds;

TEST(ReconnectSchedule, DoublesUpToAMinuteAndStartsAfreshAfterAGoodConnection) {
    ReconnectSchedule schedule;
    std::vector<long> seconds;
    // Integer division turns each millisecond delay into whole seconds, so the sequence can be
    // compared as plain numbers.
    for (int i = 0; i < 9; ++i) seconds.push_back(static_cast<long>(schedule.NextDelay().count() / 1000));
    // The delay doubles from 1 s; after 32 the next doubling would give 64, so it is held at 60
    // and stays there.
    EXPECT_EQ(seconds, (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    // After Reset, doubling starts again from the first delay, as the next two lines show.
    schedule.Reset();
    EXPECT_EQ(schedule.NextDelay(), milliseconds(1000));
    EXPECT_EQ(schedule.NextDelay(), milliseconds(2000));
}

struct AddressCase {
    const char* what;
    const char* text;
    const char* host; // nullptr: refused
    int port;
    // Text that the refusal's error must contain; nullptr for cases that parse.
    const char* errorPart;
};
// Lets gtest print a failing case by its name instead of its raw fields.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.what; }

class HostPortParsing : public ::testing::TestWithParam<AddressCase> {};

TEST_P(HostPortParsing, GivesTheAddressOrSaysWhatIsWrong) {
    const AddressCase& c = GetParam();
    const HostPortParse parsed = ParseHostPort(c.text);
    // A refused case checks only that the error contains errorPart, not the whole message.
    if (c.host == nullptr) {
        EXPECT_FALSE(parsed.address);
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
        return;
    }
    // ASSERT stops the test here, so the optional is never dereferenced after a failed parse; the
    // error is shown.
    ASSERT_TRUE(parsed.address) << parsed.error;
    EXPECT_EQ(parsed.address->host, c.host);
    EXPECT_EQ(parsed.address->port, c.port);
}

// Zero, a sign, an empty port and a port with leading zeros are each refused as out of range, as
// 70000 is.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostPortParsing,
    ::testing::Values(AddressCase{"ipv4", "127.0.0.1:8100", "127.0.0.1", 8100, nullptr},
                      AddressCase{"name", "localhost:8001", "localhost", 8001, nullptr},
                      AddressCase{"ipv6_in_brackets", "[::1]:8100", "::1", 8100, nullptr},
                      AddressCase{"highest_port", "h:65535", "h", 65535, nullptr},
                      AddressCase{"port_out_of_range", "h:70000", nullptr, 0, "port out of range"},
                      AddressCase{"port_zero", "h:0", nullptr, 0, "port out of range"},
                      AddressCase{"port_with_sign", "h:+80", nullptr, 0, "port out of range"},
                      AddressCase{"port_empty", "h:", nullptr, 0, "port out of range"},
                      AddressCase{"port_long_digits", "h:0000080", nullptr, 0, "port out of range"},
                      AddressCase{"no_port", "localhost", nullptr, 0, "HOST:PORT"},
                      AddressCase{"no_host", ":8100", nullptr, 0, "no host"},
                      AddressCase{"ipv6_without_brackets", "::1:8100", nullptr, 0, "brackets"},
                      AddressCase{"bracket_not_closed", "[::1:8100", nullptr, 0, "[ADDRESS]:PORT"},
                      AddressCase{"bracket_without_port", "[::1]", nullptr, 0, "[ADDRESS]:PORT"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.what); });

struct LogNameCase {
    const char* what;
    std::vector<std::string> existing; // names in the folder
    const char* given;
    const char* expected;
};
void PrintTo(const LogNameCase& c, std::ostream* os) { *os << c.what; }

class FreeLogNames : public ::testing::TestWithParam<LogNameCase> {};

TEST_P(FreeLogNames, NamesNoExistingFile) {
    const LogNameCase& c = GetParam();
    testing::TempFolder folder;
    for (const std::string& name : c.existing) testing::WriteBytes(folder / name, "x");
    // For example, with live.kss, live-2.kss and live-3.kss present, asking for live.kss gives
    // live-4.kss.
    EXPECT_EQ(FreeLogName(folder / c.given), folder / c.expected);
}

// A trailing -N is counted on from, while a date's trailing number starts a new -2. Dots in a
// folder name or at the start of a name are not taken as an extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeLogNames,
    ::testing::Values(LogNameCase{"second", {"live.kss"}, "live.kss", "live-2.kss"},
                      LogNameCase{"counts_on_from_a_number", {"live.kss", "live-2.kss"}, "live-2.kss", "live-3.kss"},
                      LogNameCase{"skips_taken_names", {"live.kss", "live-2.kss", "live-3.kss"}, "live.kss", "live-4.kss"},
                      LogNameCase{"a_date_is_no_count", {"pass-2020-07-21.kss"}, "pass-2020-07-21.kss",
                                  "pass-2020-07-21-2.kss"},
                      LogNameCase{"no_extension", {"live"}, "live", "live-2"},
                      LogNameCase{"dot_in_a_folder_only", {}, "v1.2/live", "v1.2/live-2"},
                      LogNameCase{"hidden_name", {".kss"}, ".kss", ".kss-2"}),
    [](const ::testing::TestParamInfo<LogNameCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace zelvora
