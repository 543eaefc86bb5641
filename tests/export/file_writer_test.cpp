/*
 * Checks WriteFileReplacing and StreamedFile, which write an export so that an existing regular
 * file changes only once all its bytes are written: a second name shows in the folder while
 * streaming, and none is left after success or failure. A new file gets 0666 less the umask, a
 * replaced file keeps its mode, symbolic links are followed to their target, and devices and pipes
 * are written directly. Both take an optional write function shaped like write(2);
 * FailAfterTenBytes and RecordingWrite keep thread-local state that a call with null data resets.
 * StreamedFile is used as Open, then Append calls, then Commit or Abandon, and it reports open and
 * write failures at Commit.
 */
#include "export/file_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/support/faulty_writes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_child.h"

namespace zelvora {
namespace {

using testing::NoProgress;
using testing::ReadBytes;
using testing::RunAsUnprivilegedUser;
using testing::ShortAndInterrupted;
using testing::TempFolder;
using testing::WriteBytes;

// Only the permission bits are kept; on a failed stat the failure is recorded and 0 is returned,
// since info starts zeroed.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The umask is process-wide, so the guard puts it back when it ends, on each loop turn and on an
// early return from a failed ASSERT.
class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(old_); }
private:
    mode_t old_;
};

// A file name with a space, quotes, shell characters and a non-ASCII letter.
const std::string kOddName = "orbit 'a' \"b\" $(c);\xC3\xBC.csv";

TEST(FileWriter, NewFileGetsTheUmaskMode) {
    TempFolder folder;
    const std::string path = folder / kOddName;
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        ::unlink(path.c_str());
        UmaskGuard guard(mask);
        const WriteResult result = WriteFileReplacing(path, "time;\r\n");
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadBytes(path), "time;\r\n");
        EXPECT_EQ(ModeOf(path), 0666 & ~mask);
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{kOddName}); // no temporary file left
}

TEST(FileWriter, ReplacingKeepsTheModeOfTheExistingFile) {
    TempFolder folder;
    const std::string path = folder / kOddName;
    // The old content is longer than the new, so a file that was only overwritten in place would
    // show leftovers; 0640 also differs from what the umask gives a new file.
    WriteBytes(path, "old content that is longer than the new one");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const WriteResult result = WriteFileReplacing(path, "new");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(folder.Names().size(), 1u);
}

TEST(FileWriter, EmptyContentGivesAnEmptyFile) {
    TempFolder folder;
    WriteBytes(folder / "a.csv", "old");
    ASSERT_TRUE(WriteFileReplacing(folder / "a.csv", "").ok);
    EXPECT_EQ(ReadBytes(folder / "a.csv"), "");
}

TEST(FileWriter, SymbolicLinkIsFollowedAndItsTargetReplaced) {
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "real place").c_str(), 0755), 0);
    const std::string target = folder / "real place/orbit.csv";
    WriteBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_EQ(::symlink("real place/orbit.csv", (folder / "link.csv").c_str()), 0);
    // A chain of two links, the first with a relative target read from the folder; afterwards both
    // must still be links, and the final file must keep its 0604 mode.
    ASSERT_EQ(::symlink((folder / "link.csv").c_str(), (folder / "link to link.csv").c_str()), 0);

    const WriteResult result = WriteFileReplacing(folder / "link to link.csv", "new");
    ASSERT_TRUE(result.ok) << result.error;
    struct stat info {};
    ASSERT_EQ(::lstat((folder / "link.csv").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat((folder / "link to link.csv").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ModeOf(target), 0604u);
}

// Each relative link is read from its own folder: a/link1 -> ../b/link2,
// and b/link2 -> real.csv names b/real.csv, not a/real.csv.
TEST(FileWriter, RelativeLinksAcrossFoldersAreReadFromTheirOwnFolder) {
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "b").c_str(), 0755), 0);
    WriteBytes(folder / "b/real.csv", "old");
    ASSERT_EQ(::symlink("real.csv", (folder / "b/link2").c_str()), 0);
    ASSERT_EQ(::symlink("../b/link2", (folder / "a/link1").c_str()), 0);

    const WriteResult result = WriteFileReplacing(folder / "a/link1", "new");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(folder / "b/real.csv"), "new");
    struct stat info {};
    // No file may appear under a/ with the last link's target name.
    EXPECT_NE(::lstat((folder / "a/real.csv").c_str(), &info), 0);
    ASSERT_EQ(::lstat((folder / "a/link1").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(FileWriter, DanglingLinkCreatesItsTarget) {
    TempFolder folder;
    // The link points at a name that does not exist; writing creates that name beside the link and
    // leaves the link as a link.
    ASSERT_EQ(::symlink("created.csv", (folder / "dangling.csv").c_str()), 0);
    const WriteResult result = WriteFileReplacing(folder / "dangling.csv", "data");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(folder / "created.csv"), "data");
    struct stat info {};
    ASSERT_EQ(::lstat((folder / "dangling.csv").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(FileWriter, LinkLoopFails) {
    TempFolder folder;
    // a and b point at each other, so the path never reaches a file; the test only checks that the
    // message contains the path.
    ASSERT_EQ(::symlink("b", (folder / "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (folder / "b").c_str()), 0);
    const WriteResult result = WriteFileReplacing(folder / "a", "data");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(folder / "a"), std::string::npos) << result.error;
}

TEST(FileWriter, CharacterDeviceIsWrittenDirectly) {
    const WriteResult result = WriteFileReplacing("/dev/null", "data\r\n");
    ASSERT_TRUE(result.ok) << result.error;
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    // The path is still a character device afterwards, so the bytes went to it and no regular file
    // took its place.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(FileWriter, PipeIsWrittenDirectly) {
    TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening the reading end first, without blocking, lets the writer's open for writing find a
    // reader instead of waiting for one.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const WriteResult result = WriteFileReplacing(fifo, "through the pipe");
    ASSERT_TRUE(result.ok) << result.error;
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // got is -1 when nothing could be read; that case becomes an empty string.
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe");
}

struct FailureCase {
    const char* name;
    std::string relativePath;
    int error;
};
// Test names, not bytes, in failure messages.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FileWriterFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FileWriterFailure, ReportsThePathAndTheReason) {
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "a folder").c_str(), 0755), 0);
    WriteBytes(folder / "a file", "old");
    const std::string path = folder / GetParam().relativePath;
    const WriteResult result = WriteFileReplacing(path, "data");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(std::strerror(GetParam().error)), std::string::npos) << result.error;
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    // Exactly the two names made above remain, so no temporary file stays after a failure.
    EXPECT_EQ(names, (std::vector<std::string>{"a file", "a folder"}));
    EXPECT_EQ(ReadBytes(folder / "a file"), "old");
}

// Each path fails for its own reason: the ".." cases pass through an existing folder, one to a
// folder that does not exist, and one through the regular file "a file", which cannot hold names.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterFailure,
    ::testing::Values(FailureCase{"DirectoryTarget", "a folder", EISDIR},
                      FailureCase{"MissingFolder", "no such folder/out.csv", ENOENT},
                      FailureCase{"MissingFolderBelowDotDot", "a folder/../missing/x/out.csv", ENOENT},
                      FailureCase{"BelowARegularFile", "a folder/../a file/out.csv", ENOTDIR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileWriter, EmptyPathFails) {
    const WriteResult result = WriteFileReplacing("", "data");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

// The disk fills up part-way: the old file keeps its content and no
// temporary file is left behind.
long FailAfterTenBytes(int fd, const void* data, unsigned long size) {
    // Counts the bytes written since the last reset, per thread; a null data pointer resets the
    // count.
    static thread_local unsigned long writtenSoFar = 0;
    if (data == nullptr) { writtenSoFar = 0; return 0; } // reset between tests
    if (writtenSoFar >= 10) {
        errno = ENOSPC;
        return -1;
    }
    // For a 100000-byte write, the first call writes 10 bytes and every later call fails with
    // ENOSPC.
    const unsigned long chunk = std::min(size, 10 - writtenSoFar);
    const long written = static_cast<long>(::write(fd, data, chunk));
    if (written > 0) writtenSoFar += static_cast<unsigned long>(written);
    return written;
}

TEST(FileWriter, DiskFullLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder / kOddName;
    WriteBytes(path, "old content");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Resets the count, since an earlier test in this thread may have left it at 10.
    FailAfterTenBytes(-1, nullptr, 0);
    const WriteResult result = WriteFileReplacing(path, std::string(100000, 'x'), FailAfterTenBytes);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(std::strerror(ENOSPC)), std::string::npos) << result.error;
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(ModeOf(path), 0644u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{kOddName});
}

TEST(FileWriter, DiskFullOnANewNameCreatesNothing) {
    TempFolder folder;
    FailAfterTenBytes(-1, nullptr, 0);
    const WriteResult result = WriteFileReplacing(folder / "new.csv", std::string(100, 'x'), FailAfterTenBytes);
    EXPECT_FALSE(result.ok);
    // Not even an empty file stays under the new name.
    EXPECT_TRUE(folder.Names().empty());
}

// Short writes and interrupted calls go on until every byte is written.
TEST(FileWriter, ShortWritesAndInterruptionsWriteEverything) {
    TempFolder folder;
    std::string bytes;
    // The 1000 bytes run through every byte value, zero included, so a write that stopped at a
    // zero byte or lost the rest of a short write would show.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 256);
    const WriteResult result = WriteFileReplacing(folder / "out.csv", bytes, ShortAndInterrupted);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(folder / "out.csv"), bytes);
}

TEST(FileWriter, WriteWithoutProgressFailsInsteadOfLooping) {
    TempFolder folder;
    WriteBytes(folder / "out.csv", "old");
    // The old content stays and the folder holds one name, so the stalled write was given up
    // rather than retried without end.
    EXPECT_FALSE(WriteFileReplacing(folder / "out.csv", "new", NoProgress).ok);
    EXPECT_EQ(ReadBytes(folder / "out.csv"), "old");
    EXPECT_EQ(folder.Names().size(), 1u);
}

// A user's permissions, checked in a child that is not root (root passes them).
TEST(FileWriter, ReadOnlyFileStaysAsItIs) {
    RunAsUnprivilegedUser([] {
        TempFolder folder;
        WriteBytes(folder / "ro.csv", "old");
        // The file is read-only for everyone, and the child is not root, so the write is refused.
        ASSERT_EQ(::chmod((folder / "ro.csv").c_str(), 0444), 0);
        const WriteResult result = WriteFileReplacing(folder / "ro.csv", "new");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(std::strerror(EACCES)), std::string::npos) << result.error;
        EXPECT_EQ(ReadBytes(folder / "ro.csv"), "old");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"ro.csv"});
    });
}

TEST(FileWriter, FolderWithoutWritePermissionFails) {
    RunAsUnprivilegedUser([] {
        TempFolder folder;
        // Without write permission on the folder, neither the target nor a temporary file beside
        // it can be created.
        ASSERT_EQ(::mkdir((folder / "locked").c_str(), 0555), 0);
        const WriteResult result = WriteFileReplacing(folder / "locked/out.csv", "new");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(std::strerror(EACCES)), std::string::npos) << result.error;
    });
}

// Records the size of every write call, to check the writer's blocks.
long RecordingWrite(int fd, const void* data, unsigned long size) {
    // Holds the largest size asked for since the last reset; a call with null data returns that
    // size and resets it.
    static thread_local unsigned long largest = 0;
    if (data == nullptr) {
        const long result = static_cast<long>(largest);
        largest = 0;
        return result;
    }
    largest = std::max(largest, size);
    return static_cast<long>(::write(fd, data, size));
}

// Bytes appended while they are made, from single lines to pieces larger than
// a block, arrive whole and in order, in writes of at most one block; the
// target keeps its old content until the commit.
TEST(StreamedFile, AppendsArriveWholeInBoundedWritesAndReplaceOnCommit) {
    TempFolder folder;
    const std::string path = folder / kOddName;
    WriteBytes(path, "old content");
    RecordingWrite(-1, nullptr, 0);
    StreamedFile file(RecordingWrite);
    ASSERT_TRUE(file.Open(path));
    std::string expected;
    // The first piece goes out uncopied, with nothing pending before it.
    const std::size_t sizes[] = {StreamedFile::kDirectBytes, 273, 1, StreamedFile::kBlockBytes - 5, 10,
                                 3 * StreamedFile::kBlockBytes + 7, 0, StreamedFile::kDirectBytes + 1, 500};
    char fill = 'a';
    for (const std::size_t size : sizes) {
        const std::string piece(size, fill++);
        file.Append(piece);
        expected += piece;
    }
    EXPECT_EQ(ReadBytes(path), "old content") << "the target changes only at the commit";
    EXPECT_EQ(folder.Names().size(), 2u) << "the temporary file lies beside the target";
    const WriteResult result = file.Commit();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{kOddName});
    // Even the piece of over three blocks must have reached write in calls of at most kBlockBytes
    // each.
    EXPECT_LE(static_cast<std::size_t>(RecordingWrite(-1, nullptr, 0)), StreamedFile::kBlockBytes);
}

// A disk that fills up part-way through a streamed export: later bytes are
// dropped, the commit reports the failure, and the old file stays whole.
TEST(StreamedFile, DiskFullWhileStreamingLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder / "out-hexdump.txt";
    WriteBytes(path, "old content");
    FailAfterTenBytes(-1, nullptr, 0);
    StreamedFile file(FailAfterTenBytes);
    ASSERT_TRUE(file.Open(path));
    // Append returns nothing; 10000 lines of 273 bytes run far past the 10 bytes the disk takes,
    // and the failure shows only at Commit.
    for (int line = 0; line < 10000; ++line) file.Append(std::string(273, 'x'));
    const WriteResult result = file.Commit();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(std::strerror(ENOSPC)), std::string::npos) << result.error;
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out-hexdump.txt"});
}

// An export given up before its commit (its target turned out to be an
// input) leaves nothing behind, and a failed open is reported at the commit.
TEST(StreamedFile, AbandonLeavesNothingAndAFailedOpenIsReported) {
    TempFolder folder;
    WriteBytes(folder / "in.kss", "log");
    {
        StreamedFile file;
        ASSERT_TRUE(file.Open(folder / "in.kss"));
        file.Append("dump");
        // Abandon leaves the input as it was and no temporary file; the next block shows that an
        // object ending without Commit leaves no file either.
        file.Abandon();
    }
    {
        StreamedFile file;
        ASSERT_TRUE(file.Open(folder / "new.txt"));
        file.Append("dump"); // and the object ends without a commit
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"in.kss"});
    EXPECT_EQ(ReadBytes(folder / "in.kss"), "log");

    StreamedFile below;
    // Open fails below a regular file, but Append is still accepted, and Commit returns the open's
    // error with the path and the reason.
    EXPECT_FALSE(below.Open(folder / "in.kss/out.txt"));
    below.Append("dump");
    const WriteResult result = below.Commit();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cannot write " + (folder / "in.kss/out.txt") + ": " + std::strerror(ENOTDIR));

    // Opened again on a good name, it writes: nothing of the failed open is kept.
    ASSERT_TRUE(below.Open(folder / "again.txt"));
    below.Append("dump");
    const WriteResult again = below.Commit();
    EXPECT_TRUE(again.ok) << again.error;
    EXPECT_EQ(ReadBytes(folder / "again.txt"), "dump");
}

TEST(StreamedFile, OnlyRegularFilesAndNewNamesAreReplaced) {
    TempFolder folder;
    WriteBytes(folder / "old.txt", "x");
    // Only existing regular files and names that do not yet exist are replaced; a device, a
    // folder, a path below a regular file and the empty path are not.
    EXPECT_TRUE(IsReplacedOnWrite(folder / "old.txt"));
    EXPECT_TRUE(IsReplacedOnWrite(folder / "new.txt"));
    EXPECT_FALSE(IsReplacedOnWrite("/dev/null"));
    EXPECT_FALSE(IsReplacedOnWrite(folder.path()));
    EXPECT_FALSE(IsReplacedOnWrite(folder / "old.txt/below"));
    EXPECT_FALSE(IsReplacedOnWrite(""));
}

} // namespace
} // namespace zelvora
