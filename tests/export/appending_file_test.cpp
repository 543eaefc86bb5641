#include "export/appending_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/support/faulty_writes.h"
#include "tests/support/temp_folder.h"

namespace zelvora {
namespace {

using testing::NoProgress;
using testing::ReadBytes;
using testing::ShortAndInterrupted;
using testing::TempFolder;
using testing::WriteBytes;

// Each piece reaches the file when Write returns, not at Close: a reader
// following the file sees it at once. An existing file is emptied first.
TEST(AppendingFile, EmptiesTheFileAndWritesEachPieceAtOnce) {
    TempFolder folder;
    const std::string path = folder / "live 'a' $(b).csv";
    WriteBytes(path, "an older and longer content");
    AppendingFile file;
    ASSERT_TRUE(file.Open(path).ok);
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_TRUE(file.Write("time;a\r\n").ok);
    EXPECT_EQ(ReadBytes(path), "time;a\r\n");
    EXPECT_TRUE(file.Write("1;2\r\n").ok);
    EXPECT_EQ(ReadBytes(path), "time;a\r\n1;2\r\n");
    EXPECT_TRUE(file.Close().ok);
    EXPECT_FALSE(file.IsOpen());
}

TEST(AppendingFile, NewFileGetsTheUmaskMode) {
    TempFolder folder;
    const mode_t old = ::umask(027);
    AppendingFile file;
    const WriteResult opened = file.Open(folder / "new.kss");
    ::umask(old);
    ASSERT_TRUE(opened.ok) << opened.error;
    struct stat info {};
    ASSERT_EQ(::stat((folder / "new.kss").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Failures that come the same way for root: each is reported with the path
// and the reason, the first one is kept and nothing is written after it.
struct FailureCase {
    const char* name;
    std::string path; // below the test's folder unless absolute
    bool failsOnOpen;
    int error;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AppendingFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AppendingFileFailure, ReportsThePathAndTheReasonOnce) {
    TempFolder folder;
    WriteBytes(folder / "a file", "old");
    const FailureCase& c = GetParam();
    const std::string path = c.path.front() == '/' ? c.path : folder / c.path;
    AppendingFile file;
    const WriteResult opened = file.Open(path);
    EXPECT_EQ(opened.ok, !c.failsOnOpen);
    const WriteResult written = file.Write("time;a\r\n");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, "cannot write " + path + ": " + std::strerror(c.error));
    EXPECT_EQ(written.reason, std::strerror(c.error));
    EXPECT_EQ(file.Write("more").error, written.error);
    EXPECT_EQ(file.Close().error, written.error);
    EXPECT_EQ(ReadBytes(folder / "a file"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendingFileFailure,
    ::testing::Values(FailureCase{"DiskFull", "/dev/full", false, ENOSPC},
                      FailureCase{"BelowARegularFile", "a file/live.csv", true, ENOTDIR},
                      FailureCase{"MissingFolder", "no such folder/live.csv", true, ENOENT},
                      FailureCase{"Folder", ".", true, EISDIR}),
    [](const auto& info) { return std::string(info.param.name); });


// Short writes and interrupted calls go on until the piece is whole.
TEST(AppendingFile, ShortWritesAndInterruptionsWriteEveryPieceWhole) {
    TempFolder folder;
    AppendingFile file;
    ASSERT_TRUE(file.Open(folder / "log.kss", ShortAndInterrupted).ok);
    std::string expected;
    for (int piece = 0; piece < 20; ++piece) {
        std::string bytes;
        for (int i = 0; i < 50 + piece; ++i) bytes += static_cast<char>((piece * 31 + i) % 256);
        ASSERT_TRUE(file.Write(bytes).ok);
        expected += bytes;
        ASSERT_EQ(ReadBytes(folder / "log.kss"), expected);
    }
}

TEST(AppendingFile, WriteWithoutProgressFailsAsDiskFull) {
    TempFolder folder;
    AppendingFile file;
    ASSERT_TRUE(file.Open(folder / "log.kss", NoProgress).ok);
    EXPECT_EQ(file.Write("x").reason, std::strerror(ENOSPC));
}

TEST(AppendingFile, NothingIsWrittenBeforeAnOpen) {
    AppendingFile file;
    EXPECT_TRUE(file.Write("lost").ok);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close().ok);
}

} // namespace
} // namespace zelvora
