// Exports under failure: a missing folder, a directory as target, a path
// below a regular file, a full disk, odd characters in paths. The input is
// never overwritten, the other outputs are still written, and the exit status
// and message say what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "frame_bytes.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

std::string ThousandRecordLog() {
    std::string log;
    for (int i = 0; i < 1000; ++i)
        log += KissTimeStamp(1595340239250ULL + 1000ULL * i) + KissFrame(0, StmBody(static_cast<std::uint8_t>(i)));
    return log;
}

TEST(ExportFailure, MissingFolderAndDirectoryTargetFailClearly) {
    TempDir dir;
    WriteFileBytes(dir / "in.kss", ThousandRecordLog());
    fs::create_directory(dir / "a folder");
    const DecoderRun run = RunDecoder({"--kiss", dir / "in.kss", "--csv", dir / "no/such/folder/out.csv", "--tlm",
                                       dir / "a folder", "--summary", dir / "summary.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no/such/folder/out.csv"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("a folder"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_directory(dir / "a folder"));
    EXPECT_TRUE(fs::exists(dir / "summary.txt")) << "the other outputs are still written";
}

TEST(ExportFailure, OddCharactersInPathsAreJustNames) {
    TempDir dir;
    const std::string folder = dir / "pass 12 'quoted' \"double\" $(touch pwned) ; & | * ? Zelvöra ÄÖÜ";
    fs::create_directory(folder);
    const std::string input = folder + "/orbit 12 $HOME `id`.kss";
    WriteFileBytes(input, ThousandRecordLog());
    const std::string output = folder + "/out; rm -rf x.csv";
    const DecoderRun run = RunDecoder({"--kiss", input, "--csv", output}, "C", dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string exported = ReadFileBytes(output);
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 1001);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(ExportFailure, InputIsNeverOverwritten) {
    TempDir dir;
    const std::string log = ThousandRecordLog();
    WriteFileBytes(dir / "in.kss", log);
    const DecoderRun run = RunDecoder({"--kiss", dir / "in.kss", "--csv", dir / "in.kss"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("input"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "in.kss"), log);
}

// One output cannot be written: the message names it and the reason, the
// run ends with status 1, nothing is left at a new name, and the other output
// is still written whole. Every target fails for root as well: /dev/full is
// a full disk, a path below a regular file has no folder.
struct FailingTargetCase {
    const char* name;
    std::function<std::string(const TempDir&)> target; // prepares and returns it
    int error;
    bool leavesNothing; // the target does not exist afterwards
};
void PrintTo(const FailingTargetCase& c, std::ostream* os) { *os << c.name; }

const FailingTargetCase kFailingTargets[] = {
    {"MissingFolder", [](const TempDir& d) { return d / "no-such-folder/out.csv"; }, ENOENT, true},
    {"DirectoryTarget",
     [](const TempDir& d) {
         fs::create_directory(d / "a folder");
         return d / "a folder";
     },
     EISDIR, false},
    {"BelowARegularFile",
     [](const TempDir& d) {
         WriteFileBytes(d / "a file", "old");
         return d / "a file/out.csv";
     },
     ENOTDIR, true},
    {"FullDisk", [](const TempDir&) { return std::string("/dev/full"); }, ENOSPC, false},
};

class FailingTarget : public ::testing::TestWithParam<FailingTargetCase> {};

TEST_P(FailingTarget, IsReportedAndTheOtherOutputWritten) {
    const FailingTargetCase& c = GetParam();
    TempDir dir;
    const std::string target = c.target(dir);
    const DecoderRun run = RunDecoder(
        {"--kiss", FixturePath("edge-cases.kss").string(), "--csv", target, "--record", "3", "--tlm", dir / "r.tlm"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("zelvora-decode: CSV export not written: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(target), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::strerror(c.error)), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    if (c.leavesNothing) EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(ReadFileBytes(dir / "r.tlm"), ReadFileBytes(GoldenPath("edge-kiss-record-3.tlm")));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingTarget, ::testing::ValuesIn(kFailingTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// (That an older file keeps its content when the disk fills up is the file
// writer's disk-full case, with its fault injection.)

} // namespace
} // namespace zelvora::testing
