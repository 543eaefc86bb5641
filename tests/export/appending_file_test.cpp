#include "export/appending_file.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    ASSERT_TRUE(file.Open(path, ExistingFile::Replace).ok);
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_TRUE(file.Write("time;a\r\n").ok);
    EXPECT_EQ(ReadBytes(path), "time;a\r\n");
    EXPECT_TRUE(file.Write("1;2\r\n").ok);
    EXPECT_EQ(ReadBytes(path), "time;a\r\n1;2\r\n");
    EXPECT_TRUE(file.Close().ok);
    EXPECT_FALSE(file.IsOpen());
}

// A file of the name is emptied, written after, or left whole as asked; a
// device is never refused, since writing to it destroys nothing.
struct ExistingCase {
    const char* name;
    ExistingFile existing;
    const char* path; // below the test's folder unless absolute; "old" holds "old"
    bool opens;
    const char* contentAfter; // of "old", whatever path was opened
};
void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.name; }

class AppendingFileExisting : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(AppendingFileExisting, TreatsAFileOfTheNameAsAsked) {
    TempFolder folder;
    WriteBytes(folder / "old", "old");
    const ExistingCase& c = GetParam();
    const std::string path = c.path[0] == '/' ? std::string(c.path) : folder / c.path;
    AppendingFile file;
    const WriteResult opened = file.Open(path, c.existing);
    ASSERT_EQ(opened.ok, c.opens) << opened.error;
    if (!c.opens) {
        EXPECT_EQ(opened.error, "cannot write " + path + ": " + std::strerror(EEXIST));
        EXPECT_FALSE(file.IsOpen());
    }
    file.Write("new");
    file.Close();
    EXPECT_EQ(ReadBytes(folder / "old"), c.contentAfter);
    if (std::string(c.path) == "fresh") EXPECT_EQ(ReadBytes(path), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendingFileExisting,
    ::testing::Values(ExistingCase{"ReplaceEmptiesIt", ExistingFile::Replace, "old", true, "new"},
                      ExistingCase{"AppendWritesAfterIt", ExistingFile::Append, "old", true, "oldnew"},
                      ExistingCase{"RefuseLeavesItWhole", ExistingFile::Refuse, "old", false, "old"},
                      ExistingCase{"RefuseCreatesANewName", ExistingFile::Refuse, "fresh", true, "old"},
                      ExistingCase{"RefuseWritesToADevice", ExistingFile::Refuse, "/dev/null", true, "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// Prepare changes nothing until Begin; Discard leaves an existing file as it
// was and removes one that Prepare created.
TEST(AppendingFile, PreparedFileChangesOnlyWhenBegun) {
    TempFolder folder;
    WriteBytes(folder / "old", "old");
    AppendingFile existing;
    ASSERT_TRUE(existing.Prepare(folder / "old", ExistingFile::Replace).ok);
    EXPECT_EQ(ReadBytes(folder / "old"), "old");
    existing.Discard();
    EXPECT_EQ(ReadBytes(folder / "old"), "old");

    AppendingFile fresh;
    ASSERT_TRUE(fresh.Prepare(folder / "new", ExistingFile::Replace).ok);
    fresh.Discard();
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));

    AppendingFile begun;
    ASSERT_TRUE(begun.Prepare(folder / "old", ExistingFile::Replace).ok);
    ASSERT_TRUE(begun.Begin().ok);
    EXPECT_EQ(ReadBytes(folder / "old"), "");
    EXPECT_TRUE(begun.Write("new").ok);
    begun.Discard(); // not created by it: stays
    EXPECT_EQ(ReadBytes(folder / "old"), "new");
}

TEST(AppendingFile, NewFileGetsTheUmaskMode) {
    TempFolder folder;
    const mode_t old = ::umask(027);
    AppendingFile file;
    const WriteResult opened = file.Open(folder / "new.kss", ExistingFile::Refuse);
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
    const WriteResult opened = file.Open(path, ExistingFile::Replace);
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
    ASSERT_TRUE(file.Open(folder / "log.kss", ExistingFile::Refuse, ShortAndInterrupted).ok);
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
    ASSERT_TRUE(file.Open(folder / "log.kss", ExistingFile::Refuse, NoProgress).ok);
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
