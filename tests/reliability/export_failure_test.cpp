// Exports under failure: a missing folder, a directory as target, a full
// disk, odd characters in paths. The older file is never replaced by a
// truncated one, the input is never overwritten, and the exit status and
// message say what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "frame_bytes.h"
#include "run_decoder.h"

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

// A full disk, as root sees it too: /dev/full takes no byte. The failure is
// reported with the output's name and the reason, the run ends with status 1
// and the other outputs are still written whole. (That an older file keeps
// its content when the disk fills up is file_writer_test's disk-full case.)
TEST(ExportFailure, FullDiskIsReportedAndTheOtherOutputsWritten) {
    TempDir dir;
    WriteFileBytes(dir / "in.kss", ThousandRecordLog());
    const DecoderRun run = RunDecoder({"--kiss", dir / "in.kss", "--csv", "/dev/full", "--tlm", dir / "report.tlm"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    const std::string report = ReadFileBytes(dir / "report.tlm");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 50);
}

} // namespace
} // namespace zelvora::testing
